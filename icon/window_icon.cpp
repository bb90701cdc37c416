// The window's icon: the same picture as a small square of ARGB pixels, written as a header
// that presenters/window.cpp includes and hands to SDL. Each pixel is the average of 8 x 8
// samples of the layout, so edges are smoothed as an SVG renderer would smooth them.
#include <cstdio>

#include "icon/picture.h"

namespace {

constexpr int samples = 8;

uint32_t average_pixel(const icon_picture& p, int px, int py, int size) {
  const double step = double(p.canvas()) / size / samples;
  double r = 0, g = 0, b = 0, a = 0;  // premultiplied sums
  for (int sy = 0; sy < samples; ++sy)
    for (int sx = 0; sx < samples; ++sx) {
      double u = (px * samples + sx + 0.5) * step, v = (py * samples + sy + 0.5) * step;
      // As the SVG paints: the square, then the aggregate over it.
      bool set = p.set_at(u, v);
      if (!set && !p.inside_square(u, v)) continue;
      uint32_t rgb = set ? p.colour : p.background;
      r += rgb >> 16 & 0xFF, g += rgb >> 8 & 0xFF, b += rgb & 0xFF, a += 1;
    }
  if (a == 0) return 0;
  auto channel = [&](double sum) { return uint32_t(sum / a + 0.5); };
  uint32_t alpha = uint32_t(a * 255 / (samples * samples) + 0.5);
  return alpha << 24 | channel(r) << 16 | channel(g) << 8 | channel(b);
}

}  // namespace

std::string window_icon_header(const icon_picture& p, int size) {
  std::string text =
      "// Made by the icon tool (icon/) at build time: the window's icon, the picture of the\n"
      "// menu's icon as " + std::to_string(size) + " x " + std::to_string(size) +
      " pixels, 0xAARRGGBB, not premultiplied, row by row.\n"
      "#pragma once\n#include <cstdint>\n\n"
      "constexpr int window_icon_size = " + std::to_string(size) + ";\n"
      "constexpr uint32_t window_icon_pixels[window_icon_size * window_icon_size] = {\n";
  char word[16];
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      std::snprintf(word, sizeof word, "%s0x%08x,", x % 8 ? " " : "    ",
                    unsigned(average_pixel(p, x, y, size)));
      text += word;
      if (x % 8 == 7) text += '\n';
    }
  }
  text += "};\n";
  return text;
}
