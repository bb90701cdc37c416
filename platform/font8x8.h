// The 8x8 font of the graphics library, and its glyphs drawn into any buffer of colour
// indices: the screen (platform/graph.cpp) and a platform's own text screen (the page's).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

// Glyphs for ASCII 32..126; row 0 is the top, bit 7 of a row the leftmost pixel.
constexpr int font_first = 32, font_last = 126;
extern const uint8_t font_8x8[font_last - font_first + 1][8];

// A glyph row's eight bits as eight byte masks, leftmost pixel first in memory: a row is then
// one read, mask and write.
struct font_row_masks {
  uint64_t mask[256];
  constexpr font_row_masks() : mask() {
    for (int bits = 0; bits < 256; ++bits)
      for (int i = 0; i < 8; ++i)
        if (bits & (0x80 >> i)) mask[bits] |= uint64_t(0xFF) << (8 * i);
  }
};
inline constexpr font_row_masks font_masks;

// The set pixels of character C in COLOUR, its top-left corner at AT, rows STRIDE bytes apart;
// the other pixels stay. The caller keeps all eight rows and columns inside its buffer. A
// character the font lacks, and the blank, draw nothing.
inline void font_draw(uint8_t* at, std::ptrdiff_t stride, unsigned char c, uint8_t colour) {
  if (c <= font_first || c > font_last) return;
  const uint64_t fill = 0x0101010101010101ull * colour;
  const uint8_t* glyph = font_8x8[c - font_first];
  for (int row = 0; row < 8; ++row, at += stride) {
    uint64_t m = font_masks.mask[glyph[row]], span;
    std::memcpy(&span, at, 8);
    span = (span & ~m) | (fill & m);
    std::memcpy(at, &span, 8);
  }
}
