// The distinct-line store: a hash set of packed line keys beside the list of lines in order.
#include "paper/line_store.h"

#include <algorithm>

namespace {

// An end point packs into 32 bits, x high; a line's key puts its lower end point in the high
// half, so a line and its reverse share a key. No key has a high half above its low half, so
// this one never stands for a line.
constexpr uint64_t empty_slot = 0xFFFFFFFF00000000u;
constexpr size_t first_slots = 1024;

uint64_t key_of(plot_line line) {
  const uint32_t a = uint32_t(line.x1) << 16 | line.y1;
  const uint32_t b = uint32_t(line.x2) << 16 | line.y2;
  return a <= b ? uint64_t(a) << 32 | b : uint64_t(b) << 32 | a;
}

size_t slot_of(uint64_t key, unsigned shift) {
  return size_t((key * 0x9E3779B97F4A7C15u) >> shift);
}

}  // namespace

line_store::line_store() : slots_(first_slots, empty_slot), shift_(64 - 10) {}

bool line_store::add(plot_line line) {
  const uint64_t key = key_of(line);
  const size_t mask = slots_.size() - 1;
  for (size_t i = slot_of(key, shift_);; i = (i + 1) & mask) {
    if (slots_[i] == key) return false;
    if (slots_[i] == empty_slot) {
      slots_[i] = key;
      break;
    }
  }
  lines_.push_back(line);
  max_x_ = std::max({max_x_, line.x1, line.x2});
  max_y_ = std::max({max_y_, line.y1, line.y2});
  // At most half full, so a miss ends after a slot or two.
  if (lines_.size() * 2 > slots_.size()) grow();
  return true;
}

void line_store::grow() {
  std::vector<uint64_t> old(slots_.size() * 2, empty_slot);
  old.swap(slots_);
  --shift_;
  const size_t mask = slots_.size() - 1;
  for (uint64_t key : old) {
    if (key == empty_slot) continue;
    size_t i = slot_of(key, shift_);
    while (slots_[i] != empty_slot) i = (i + 1) & mask;
    slots_[i] = key;
  }
}
