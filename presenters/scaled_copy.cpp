// Called by the window presenter on the presenter thread, for each changed rectangle.
#include "presenters/scaled_copy.h"

#include <algorithm>
#include <cstring>

namespace {
// One screen row's part, widened by the scale, into one display row from column X1 to X2.
template <int BYTES>
void widen_row(const uint8_t* from, const pixel_rect& rect, const pixel_target& t, int x1, int x2,
               uint8_t* to) {
  for (int sx = rect.x; sx < rect.x + rect.width; ++sx) {
    uint32_t value = t.colours[from[sx] & 15];
    for (int s = 0, x = t.left + sx * t.scale; s < t.scale; ++s, ++x)
      if (x >= x1 && x < x2) std::memcpy(to + size_t(x - x1) * BYTES, &value, BYTES);
  }
}
}  // namespace

void fit_target(pixel_target& target, int width, int height) {
  target.width = width;
  target.height = height;
  target.scale = std::max(1, std::min(width / screen_width, height / screen_height));
  target.left = (width - screen_width * target.scale) / 2;
  target.top = (height - screen_height * target.scale) / 2;
}

pixel_rect scaled_rect(const pixel_rect& rect, const pixel_target& t) {
  int x1 = std::max(0, t.left + rect.x * t.scale);
  int y1 = std::max(0, t.top + rect.y * t.scale);
  int x2 = std::min(t.width, t.left + (rect.x + rect.width) * t.scale);
  int y2 = std::min(t.height, t.top + (rect.y + rect.height) * t.scale);
  if (x2 <= x1 || y2 <= y1) return {};
  return {x1, y1, x2 - x1, y2 - y1};
}

void scaled_copy(const uint8_t (&frame)[screen_height][screen_width], const pixel_rect& rect,
                 const pixel_target& t) {
  pixel_rect out = scaled_rect(rect, t);
  if (out.width == 0) return;
  const size_t bytes = size_t(t.bytes_per_pixel), row_bytes = size_t(out.width) * bytes;
  auto row_at = [&](int y) { return t.pixels + size_t(y) * size_t(t.pitch) + size_t(out.x) * bytes; };
  for (int sy = rect.y; sy < rect.y + rect.height; ++sy) {
    // The display rows of this screen row that lie inside: the first is drawn, the rest copied.
    int y1 = std::max(out.y, t.top + sy * t.scale), y2 = std::min(out.y + out.height, t.top + (sy + 1) * t.scale);
    if (y1 >= y2) continue;
    uint8_t* first = row_at(y1);
    switch (t.bytes_per_pixel) {
      case 4: widen_row<4>(frame[sy], rect, t, out.x, out.x + out.width, first); break;
      case 3: widen_row<3>(frame[sy], rect, t, out.x, out.x + out.width, first); break;
      default: widen_row<2>(frame[sy], rect, t, out.x, out.x + out.width, first); break;
    }
    for (int y = y1 + 1; y < y2; ++y) std::memcpy(row_at(y), first, row_bytes);
  }
}

void clear_target(const pixel_target& t) {
  for (int y = 0; y < t.height; ++y) {
    uint8_t* row = t.pixels + size_t(y) * size_t(t.pitch);
    for (int x = 0; x < t.width; ++x)
      std::memcpy(row + size_t(x) * size_t(t.bytes_per_pixel), &t.colours[0], size_t(t.bytes_per_pixel));
  }
}
