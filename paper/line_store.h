// The distinct lines of a plotter stream. A line and its reverse are one line: it is kept once,
// in the direction and at the place in the order where it was first drawn. mirvane-paper's
// converters fill it; the SVG writer (and the icon tool) read it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// One line command's end points, in plotter units, as the stream gives them.
struct plot_line {
  uint16_t x1, y1, x2, y2;
  bool operator==(const plot_line&) const = default;
};

class line_store {
 public:
  line_store();

  // Adds the line unless it, or its reverse, is already there; true when it was new.
  bool add(plot_line line);

  // Every distinct line, as first drawn, in the order first drawn.
  const std::vector<plot_line>& lines() const { return lines_; }
  size_t size() const { return lines_.size(); }
  bool empty() const { return lines_.empty(); }

  // The largest x and the largest y of any end point; 0 while the store is empty.
  uint16_t max_x() const { return max_x_; }
  uint16_t max_y() const { return max_y_; }

 private:
  void grow();

  // Open addressing with linear probing over packed 64-bit keys (the line's lower end point
  // in the high half), so memory follows the distinct lines however long the stream is.
  std::vector<uint64_t> slots_;
  unsigned shift_;  // 64 - log2(slots_.size()), for the multiplicative hash
  std::vector<plot_line> lines_;
  uint16_t max_x_ = 0, max_y_ = 0;
};
