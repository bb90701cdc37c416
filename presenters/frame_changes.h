// What a presenter must send to bring the display from the frame it showed last to a new one:
// the rectangles that changed, nothing when nothing did. In steady state only the status line
// changes, a few digits of it; sending the whole picture 60 times a second costs most of a core
// under software rendering and makes a display over a slow link unusable. No display here, so
// the tests can look at every rectangle.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/screen.h"

struct pixel_rect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const pixel_rect&) const = default;
};

// Pixels are compared eight at a time, so rectangles start and end on columns that are
// multiples of this; text cells are eight pixels wide too.
constexpr int change_cell = 8;

// Compares FRAME with SHOWN, copies the changed pixels into SHOWN and lists in RECTS
// (cleared first) rectangles that together cover every pixel that changed. Changed cells a
// little apart on a row go in one rectangle, as a rectangle of its own costs more to send
// than the few unchanged pixels between; rows with the same changed columns share one.
void find_changes(const uint8_t (&frame)[screen_height][screen_width],
                  uint8_t (&shown)[screen_height][screen_width], std::vector<pixel_rect>& rects);
