// The travel order: the store's lines merged into strokes, the strokes' end points as the nodes
// of a graph, and a greedy walk that lifts the pen only to reach the nearest node with a stroke
// still to draw, found in a grid of cells about one node each.
#include "paper/travel_order.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace {

// A stretch of a row (at = y) or of a column (at = x), from lo to hi.
struct stretch {
  uint16_t at, lo, hi;
};

// Stretches that overlap or meet end to end on one row become one.
std::vector<stretch> merged(std::vector<stretch> all) {
  std::sort(all.begin(), all.end(), [](const stretch& a, const stretch& b) {
    return a.at != b.at ? a.at < b.at : a.lo < b.lo;
  });
  std::vector<stretch> out;
  for (const stretch& s : all) {
    if (!out.empty() && out.back().at == s.at && s.lo <= out.back().hi)
      out.back().hi = std::max(out.back().hi, s.hi);
    else
      out.push_back(s);
  }
  return out;
}

// The strokes to draw, each once: the merged rows and columns, then every other line (a
// slanted one, or a dot) as it came.
std::vector<plot_line> strokes_of(const line_store& lines) {
  std::vector<stretch> rows, columns;
  std::vector<plot_line> strokes;
  for (const plot_line& l : lines.lines()) {
    if (l.y1 == l.y2 && l.x1 != l.x2)
      rows.push_back({l.y1, std::min(l.x1, l.x2), std::max(l.x1, l.x2)});
    else if (l.x1 == l.x2 && l.y1 != l.y2)
      columns.push_back({l.x1, std::min(l.y1, l.y2), std::max(l.y1, l.y2)});
    else
      strokes.push_back(l);
  }
  for (const stretch& r : merged(std::move(rows))) strokes.push_back({r.lo, r.at, r.hi, r.at});
  for (const stretch& c : merged(std::move(columns))) strokes.push_back({c.at, c.lo, c.at, c.hi});
  return strokes;
}

uint32_t key_of(uint16_t x, uint16_t y) { return uint32_t(x) << 16 | y; }

// The strokes as a graph: nodes at their end points, each stroke an edge (a dot's edge goes
// from its node to itself), and for each node the edges that meet there.
struct graph {
  std::vector<plot_point> nodes;
  std::vector<uint32_t> ends;            // edge e goes from ends[2e] to ends[2e + 1]
  std::vector<uint32_t> first, meeting;  // node n's edges: meeting[first[n] .. first[n + 1])
  std::vector<uint32_t> next;            // node n's first edge that may still be undrawn
  std::vector<bool> drawn;

  explicit graph(const std::vector<plot_line>& strokes) {
    std::unordered_map<uint32_t, uint32_t> index;
    index.reserve(strokes.size() * 2);
    auto node = [&](uint16_t x, uint16_t y) {
      auto [at, added] = index.try_emplace(key_of(x, y), uint32_t(nodes.size()));
      if (added) nodes.push_back({x, y});
      return at->second;
    };
    for (const plot_line& s : strokes) {
      ends.push_back(node(s.x1, s.y1));
      ends.push_back(node(s.x2, s.y2));
    }
    first.assign(nodes.size() + 1, 0);
    for (size_t i = 0; i < ends.size(); ++i)
      if (i % 2 == 0 || ends[i] != ends[i - 1]) ++first[ends[i] + 1];
    for (size_t n = 0; n < nodes.size(); ++n) first[n + 1] += first[n];
    meeting.resize(first.back());
    next.assign(first.begin(), first.end() - 1);
    for (size_t i = 0; i < ends.size(); ++i)
      if (i % 2 == 0 || ends[i] != ends[i - 1]) meeting[next[ends[i]]++] = uint32_t(i / 2);
    next.assign(first.begin(), first.end() - 1);
    drawn.assign(strokes.size(), false);
  }

  // An edge at node n not drawn yet, or -1.
  int64_t undrawn_at(uint32_t n) {
    while (next[n] < first[n + 1] && drawn[meeting[next[n]]]) ++next[n];
    return next[n] < first[n + 1] ? int64_t(meeting[next[n]]) : -1;
  }
};

// The nodes with strokes still to draw, in cells of a grid over their extent, so that the
// nearest one is found by looking at the cells around the pen, ring by ring.
class nearest_finder {
 public:
  explicit nearest_finder(graph& g) : g_(g) {
    uint16_t min_x = UINT16_MAX, min_y = UINT16_MAX, max_x = 0, max_y = 0;
    for (const plot_point& p : g.nodes) {
      min_x = std::min(min_x, p.x), max_x = std::max(max_x, p.x);
      min_y = std::min(min_y, p.y), max_y = std::max(max_y, p.y);
    }
    x0_ = min_x, y0_ = min_y;
    const double area = (double(max_x - min_x) + 1) * (double(max_y - min_y) + 1);
    side_ =
        std::max(1, int(std::ceil(std::sqrt(area / double(std::max<size_t>(1, g.nodes.size()))))));
    columns_ = (max_x - min_x) / side_ + 1;
    rows_ = (max_y - min_y) / side_ + 1;
    cells_.resize(size_t(columns_) * size_t(rows_));
    for (uint32_t n = 0; n < g.nodes.size(); ++n) cells_[cell_of(g.nodes[n])].push_back(n);
  }

  // The nearest node to p with a stroke still to draw, or -1 when all are drawn.
  int64_t nearest(plot_point p) {
    const int cx = std::clamp((int(p.x) - x0_) / side_, 0, columns_ - 1);
    const int cy = std::clamp((int(p.y) - y0_) / side_, 0, rows_ - 1);
    // Off the grid (the pen's first position) the rings bound nothing: every cell is looked at.
    const bool inside =
        p.x >= x0_ && p.y >= y0_ && (p.x - x0_) / side_ < columns_ && (p.y - y0_) / side_ < rows_;
    const int last_ring = std::max(columns_, rows_);
    best_ = -1;
    for (int r = 0; r <= last_ring; ++r) {
      for (int y = cy - r; y <= cy + r; ++y) {
        if (y < 0 || y >= rows_) continue;
        const bool edge_row = y == cy - r || y == cy + r;
        for (int x = cx - r; x <= cx + r; x += edge_row ? 1 : 2 * r) {
          if (x >= 0 && x < columns_) look_in(size_t(y) * size_t(columns_) + size_t(x), p);
          if (r == 0) break;
        }
      }
      // Every node in a farther ring is at least r cells' sides away.
      const double reach = double(r) * side_;
      if (inside && best_ >= 0 && best_distance_ <= reach * reach) break;
    }
    return best_;
  }

 private:
  size_t cell_of(plot_point p) const {
    return size_t((p.y - y0_) / side_) * size_t(columns_) + size_t((p.x - x0_) / side_);
  }

  // Drops the cell's nodes that have nothing left to draw, and keeps the nearest of the rest.
  void look_in(size_t cell, plot_point p) {
    std::vector<uint32_t>& in = cells_[cell];
    for (size_t i = 0; i < in.size();) {
      if (g_.undrawn_at(in[i]) < 0) {
        in[i] = in.back();
        in.pop_back();
        continue;
      }
      const double dx = double(g_.nodes[in[i]].x) - p.x, dy = double(g_.nodes[in[i]].y) - p.y;
      const double d = dx * dx + dy * dy;
      if (best_ < 0 || d < best_distance_ || (d == best_distance_ && in[i] < best_)) {
        best_ = in[i];
        best_distance_ = d;
      }
      ++i;
    }
  }

  graph& g_;
  int x0_ = 0, y0_ = 0, side_ = 1, columns_ = 1, rows_ = 1;
  std::vector<std::vector<uint32_t>> cells_;
  int64_t best_ = -1;
  double best_distance_ = 0;
};

}  // namespace

std::vector<plot_line> travel_order(const line_store& lines, plot_point start) {
  const std::vector<plot_line> strokes = strokes_of(lines);
  if (strokes.empty()) return {};
  graph g(strokes);
  nearest_finder finder(g);
  std::vector<plot_line> out;
  out.reserve(strokes.size());
  plot_point pen = start;
  for (int64_t begin; (begin = finder.nearest(pen)) >= 0;) {
    uint32_t at = uint32_t(begin);
    for (int64_t e; (e = g.undrawn_at(at)) >= 0;) {
      g.drawn[size_t(e)] = true;
      const uint32_t to = g.ends[2 * e] == at ? g.ends[2 * e + 1] : g.ends[2 * e];
      out.push_back({g.nodes[at].x, g.nodes[at].y, g.nodes[to].x, g.nodes[to].y});
      at = to;
      if (at == uint32_t(begin)) break;  // back where it began: the pen lifts, as for a square
    }
    pen = g.nodes[at];
  }
  return out;
}
