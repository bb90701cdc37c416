// The sheet as a standalone SVG 1.1 document. Called by mirvane-paper at end of input and by the
// icon tool; it writes only into a string, so it knows nothing of files.
#pragma once
#include <cstdint>
#include <string>

#include "paper/line_store.h"

// Blank plotter units right of and below the largest coordinate drawn.
constexpr uint16_t svg_margin = 40;

// Appends the document to `out`. Its viewBox is "0 0 W H" in plotter units, the stream's
// coordinates unchanged (y downwards, as the plotter's), with W = max_x() + svg_margin and
// H = max_y() + svg_margin; width and height are W and H divided by units_per_mm, in "mm"
// (units_per_mm > 0; 40 is the plotter's 0.025 mm). Every line in the store is drawn once,
// in the store's order, as a black stroke 1 unit wide with square caps and no fill; lines
// that join are written as one run of path segments. The document is valid XML in UTF-8
// (plain ASCII in fact) and ends with a line feed.
void write_svg(const line_store& lines, double units_per_mm, std::string& out);
