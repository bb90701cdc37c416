// The SVG writer: a header sized from the store's extent, then the lines as path data.
#include "paper/svg.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string_view>

namespace {

// Lines per <path> element: keeps every attribute far below the size XML parsers accept by
// default, however many distinct lines a stream has.
constexpr size_t lines_per_path = 1000;

void append(std::string& out, unsigned value) {
  char text[8];
  out.append(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// Millimetres with up to four decimals and no trailing zeros.
std::string millimetres(double units, double units_per_mm) {
  char text[64];
  int size = std::snprintf(text, sizeof text, "%.4f", units / units_per_mm);
  std::string_view s(text, size_t(size > 0 ? size : 0));
  while (s.size() > 1 && s.back() == '0') s.remove_suffix(1);
  if (!s.empty() && s.back() == '.') s.remove_suffix(1);
  return std::string(s) + "mm";
}

}  // namespace

void write_svg(const line_store& lines, double units_per_mm, std::string& out) {
  const unsigned width = unsigned(lines.max_x()) + svg_margin;
  const unsigned height = unsigned(lines.max_y()) + svg_margin;
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"";
  out += millimetres(width, units_per_mm);
  out += "\" height=\"";
  out += millimetres(height, units_per_mm);
  out += "\" viewBox=\"0 0 ";
  append(out, width);
  out += ' ';
  append(out, height);
  out += "\">\n<g fill=\"none\" stroke=\"#000\" stroke-width=\"1\" stroke-linecap=\"square\">\n";

  const std::vector<plot_line>& all = lines.lines();
  for (size_t first = 0; first < all.size(); first += lines_per_path) {
    out += "<path d=\"";
    const size_t last = std::min(all.size(), first + lines_per_path);
    for (size_t i = first; i < last; ++i) {
      const plot_line& l = all[i];
      // A line that starts where the one before ended goes on from there.
      if (i == first || l.x1 != all[i - 1].x2 || l.y1 != all[i - 1].y2) {
        out += 'M';
        append(out, l.x1);
        out += ' ';
        append(out, l.y1);
      }
      if (l.y1 == l.y2) {
        out += 'H';
        append(out, l.x2);
      } else if (l.x1 == l.x2) {
        out += 'V';
        append(out, l.y2);
      } else {
        out += 'L';
        append(out, l.x2);
        out += ' ';
        append(out, l.y2);
      }
    }
    out += "\"/>\n";
  }
  out += "</g>\n</svg>\n";
}
