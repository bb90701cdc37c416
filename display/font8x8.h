// The 8x8 font of the graphics library.
#pragma once
#include <cstdint>

// Glyphs for ASCII 32..126; row 0 is the top, bit 7 of a row the leftmost pixel.
constexpr int FONT_FIRST = 32, FONT_LAST = 126;
extern const uint8_t FONT_8X8[FONT_LAST - FONT_FIRST + 1][8];
