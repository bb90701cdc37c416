// The sheet as a standalone SVG 1.1 document: still and black, coloured by age, or as a
// time-lapse of the growth. Called by mirvane-paper at end of input and by the icon tool; it
// writes only into a string, so it knows nothing of files.
#pragma once
#include <cstdint>
#include <string>

#include "paper/line_store.h"

// Blank plotter units right of and below the largest coordinate drawn.
constexpr uint16_t svg_margin = 40;

// The shortest and the longest time-lapse, in seconds, and mirvane-paper's default.
constexpr double svg_shortest_animation = 0.1;
constexpr double svg_longest_animation = 3600;
constexpr double svg_default_animation = 10;

struct svg_options {
  double units_per_mm = 40;  // > 0; 40 is the plotter's 0.025 mm
  // Each square filled and stroked in its colour of the age map (svg_age_colour), the oldest
  // darkest, with a legend "first ... last" in the lower left corner.
  bool age = false;
  // 0 for a still sheet; else the squares appear one after another over this many seconds.
  double animate_seconds = 0;
};

// Appends the document to `out`. Its viewBox is "0 0 W H" in plotter units, the stream's
// coordinates unchanged (y downwards, as the plotter's), with W = max_x() + svg_margin and
// H = max_y() + svg_margin; width and height are W and H divided by units_per_mm, in "mm",
// with seven significant digits. Every line in the store is drawn once, in the store's order,
// as a stroke 1 unit wide with square caps, black and unfilled unless `age`; lines that join
// are written as one run of path segments. The document is valid XML in UTF-8 (plain ASCII in
// fact) and ends with a line feed.
//
// The squares are the store's lines taken in order as chains: a line that starts where the
// one before it ended goes on its chain, and a chain that closes on its own first point ends
// (mirvane's four lines of a pixel). Animated, the chains are shown in G groups of
// consecutive arrivals, G = min(N, 30 a second), group g at g / (G - 1) of the time (so with
// few chains, chain k of N at k / (N - 1)), by a plain SVG <set> on its group's visibility;
// the first at once, the last at the end, and the whole sheet stays after that. A viewer that
// does not animate shows the whole sheet.
void write_svg(const line_store& lines, const svg_options& options, std::string& out);
inline void write_svg(const line_store& lines, double units_per_mm, std::string& out) {
  write_svg(lines, svg_options{units_per_mm}, out);
}

// The age map's colour at `where`, 0 (first) to 1 (last), as "#rrggbb": viridis from its
// dark violet start to its yellow-green at 0.85, perceptually uniform, its lightness rising
// all the way, readable with the common colour blindnesses; it stops short of viridis' pale
// yellow, which a white sheet swallows.
std::string svg_age_colour(double where);
