// The memory presenter: shows nothing, keeps a count of the snapshots it was handed and a copy
// of the newest, so tests can watch the hand-over.
#include <cstring>
#include <mutex>

#include "presenters/memory.h"

namespace {
std::mutex record_lock;
int64_t frames_shown = 0;
std::vector<uint8_t> last_frame;

class memory_presenter final : public presenter {
 public:
  bool open() override { return true; }
  void show(const snapshot& frame) override {
    std::lock_guard<std::mutex> held(record_lock);
    const auto* pixels = &frame.pixels[0][0];
    last_frame.assign(pixels, pixels + sizeof frame.pixels);
    ++frames_shown;
  }
};
}  // namespace

std::unique_ptr<presenter> make_memory_presenter() { return std::make_unique<memory_presenter>(); }

int64_t memory_frames_shown() {
  std::lock_guard<std::mutex> held(record_lock);
  return frames_shown;
}

std::vector<uint8_t> memory_last_frame() {
  std::lock_guard<std::mutex> held(record_lock);
  return last_frame;
}
