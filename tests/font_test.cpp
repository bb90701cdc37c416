#include "display/font8x8.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

constexpr int GLYPHS = FONT_LAST - FONT_FIRST + 1;

// A glyph left all blank by a slip in the table would print as a space.
TEST(Font, EveryPrintableGlyphButTheSpaceHasInk) {
  for (int c = FONT_FIRST + 1; c <= FONT_LAST; ++c) {
    int ink = 0;
    for (uint8_t row : FONT_8X8[c - FONT_FIRST]) ink |= row;
    EXPECT_NE(ink, 0) << "glyph '" << char(c) << "' is blank";
  }
  for (uint8_t row : FONT_8X8[' ' - FONT_FIRST]) EXPECT_EQ(row, 0);
}

// Column 7 (bit 0) is the gap between neighbouring characters.
TEST(Font, NoGlyphUsesTheGapColumn) {
  for (int c = FONT_FIRST; c <= FONT_LAST; ++c)
    for (int r = 0; r < 8; ++r)
      EXPECT_EQ(FONT_8X8[c - FONT_FIRST][r] & 1, 0) << "glyph '" << char(c) << "' row " << r;
}

// A copied entry that was never redrawn shows up as two identical glyphs.
TEST(Font, NoTwoGlyphsAreTheSame) {
  for (int a = 0; a < GLYPHS; ++a)
    for (int b = a + 1; b < GLYPHS; ++b)
      EXPECT_NE(std::memcmp(FONT_8X8[a], FONT_8X8[b], 8), 0)
          << "'" << char(FONT_FIRST + a) << "' and '" << char(FONT_FIRST + b) << "' are the same";
}

}  // namespace
