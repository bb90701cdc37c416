// A finished stream's sheet in the order a pen plotter draws it fastest. In arrival order the
// pen crosses the sheet between one square and the next, as the particles stuck far apart; here
// it goes on to the nearest square still to draw. mirvane-paper's --order=travel calls it once
// the input has ended, for the HP-GL and the SVG alike.
#pragma once
#include <vector>

#include "paper/line_store.h"

struct plot_point {
  uint16_t x, y;
};

// Every point the store's lines cover, drawn once, as strokes in drawing order: a stroke that
// starts where the one before it ended is drawn on without lifting the pen, any other starts
// with a pen-up move. Horizontal and vertical lines that overlap or meet end to end on one row
// or column become one stroke (the parts of a line drawn twice, once); other lines stay as
// they are. From `start`, the pen goes each time to the nearest end point of a stroke not yet
// drawn and draws on from there while a stroke goes on from where it stands, until it is back
// where it began (a square) or no stroke goes on.
std::vector<plot_line> travel_order(const line_store& lines, plot_point start);
