// The 8x8 font of the graphics library.
#pragma once
#include <cstdint>

// Glyphs for ASCII 32..126; row 0 is the top, bit 7 of a row the leftmost pixel.
constexpr int font_first = 32, font_last = 126;
extern const uint8_t font_8x8[font_last - font_first + 1][8];
