#include "display/graph.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "display/font8x8.h"
#include "display/graph_testing.h"

namespace {

int set_pixels() {
  int n = 0;
  for (auto& row : SCREEN)
    for (uint8_t p : row) n += p != 0;
  return n;
}

TEST(Graph, PixelsOffTheScreenReadZeroAndAreNotWritten) {
  GRAPH_RESET_SCREEN();
  const int16_t outside[][2] = {{-1, 0}, {0, -1}, {640, 0}, {0, 480}, {-32768, 5}, {32767, 32767}};
  for (auto& p : outside) {
    PUTPIXEL(p[0], p[1], 1);
    EXPECT_EQ(GETPIXEL(p[0], p[1]), 0);
  }
  EXPECT_EQ(set_pixels(), 0);
  PUTPIXEL(639, 479, 1);
  PUTPIXEL(0, 0, 15);
  EXPECT_EQ(GETPIXEL(639, 479), 1);
  EXPECT_EQ(GETPIXEL(0, 0), 15);
  EXPECT_EQ(GETMAXX(), 639);
}

TEST(Graph, ImageRoundTripRestoresTheStrip) {
  GRAPH_RESET_SCREEN();
  uint16_t size = IMAGESIZE(0, 0, GETMAXX(), 8);
  EXPECT_EQ(size, 4 + 640 * 9);
  std::vector<uint8_t> blank(size);
  GETIMAGE(0, 0, GETMAXX(), 8, blank.data());
  for (int x = 0; x < 640; ++x) PUTPIXEL(int16_t(x), int16_t(x % 10), 15);  // rows 0..9
  PUTIMAGE(0, 0, blank.data(), NORMALPUT);
  for (int x = 0; x < 640; ++x) EXPECT_EQ(GETPIXEL(int16_t(x), int16_t(x % 10)), x % 10 == 9 ? 15 : 0);
  // Too large for 16 bits: no size, and nothing copied.
  EXPECT_EQ(IMAGESIZE(0, 0, 639, 479), 0);
}

TEST(Graph, ImagePutPartlyOffTheScreenIsCut) {
  GRAPH_RESET_SCREEN();
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) PUTPIXEL(int16_t(x), int16_t(y), uint16_t(1 + (x + 4 * y) % 15));
  std::vector<uint8_t> image(IMAGESIZE(0, 0, 3, 3));
  GETIMAGE(0, 0, 3, 3, image.data());
  GRAPH_RESET_SCREEN();
  PUTIMAGE(638, 478, image.data(), NORMALPUT);
  PUTIMAGE(-2, -2, image.data(), NORMALPUT);
  EXPECT_EQ(GETPIXEL(639, 479), 1 + 1 + 4);
  EXPECT_EQ(GETPIXEL(0, 0), 1 + 2 + 8);
  EXPECT_EQ(set_pixels(), 8);
}

TEST(Graph, TextDrawsGlyphsAndMovesOn) {
  GRAPH_RESET_SCREEN();
  MOVETO(0, 0);
  OUTTEXT("Ab");
  EXPECT_EQ(GETX(), 16);
  OUTTEXT("c");
  EXPECT_EQ(GETX(), 24);
  EXPECT_EQ(GRAPH_TOP_TEXT(), "Abc");
  const char text[] = "Abc";
  for (int i = 0; i < 3; ++i)
    for (int row = 0; row < 8; ++row)
      for (int bit = 0; bit < 8; ++bit) {
        bool ink = FONT_8X8[text[i] - FONT_FIRST][row] & (0x80 >> bit);
        EXPECT_EQ(GETPIXEL(int16_t(8 * i + bit), int16_t(row)), ink ? 15 : 0);
      }
  EXPECT_EQ(GETPIXEL(0, 8), 0);
}

TEST(Graph, TextPastTheEdgeIsCut) {
  GRAPH_RESET_SCREEN();
  MOVETO(636, 476);  // half a glyph on the screen, both ways
  OUTTEXT("MMMM");
  EXPECT_EQ(GETX(), 636 + 32);
  MOVETO(-4, -4);
  OUTTEXT("M");
  int inside = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      if (SCREEN[y][x]) {
        bool corner = (x >= 636 && y >= 476) || (x < 4 && y < 4);
        EXPECT_TRUE(corner) << x << "," << y;
        ++inside;
      }
  EXPECT_GT(inside, 0);
}

// The drawing thread keeps drawing while the presenter thread copies; run under
// ThreadSanitizer, this is the test of the hand-over. The last frame handed over is shown.
TEST(FrameHandover, SnapshotsReachThePresenterWhole) {
  GRAPH_USE_MEMORY_PRESENTER();
  int16_t driver = DETECT, mode = 0;
  INITGRAPH(driver, mode, "");
  ASSERT_EQ(GRAPHRESULT(), GROK);
  int64_t before = GRAPH_FRAMES_SHOWN();
  for (int i = 0; i < 200000; ++i) PUTPIXEL(int16_t(i % 640), int16_t((i / 640) % 480), uint16_t(1 + i % 15));
  for (int round = 0; round < 20; ++round) {
    for (int x = 0; x < 640; ++x) PUTPIXEL(int16_t(x), int16_t(round), 2);
    GRAPH_FORCE_FRAME();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  GRAPH_FORCE_FRAME();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  std::vector<uint8_t> expected(&SCREEN[0][0], &SCREEN[0][0] + sizeof SCREEN);
  while (GRAPH_LAST_FRAME() != expected && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(GRAPH_LAST_FRAME(), expected);
  EXPECT_GT(GRAPH_FRAMES_SHOWN(), before);
  CLOSEGRAPH();
}

TEST(Graph, NoPresenterMeansNoGraphics) {
  GRAPH_USE_NO_PRESENTER();
  int16_t driver = DETECT, mode = 0;
  INITGRAPH(driver, mode, "");
  EXPECT_NE(GRAPHRESULT(), GROK);
  GRAPH_USE_MEMORY_PRESENTER();
}

}  // namespace
