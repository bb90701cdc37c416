// The sixel and kitty presenters' pure parts: fitting the screen to a terminal's pixels, the
// tiles a change touches, and the two encoders, each read back by a small decoder here.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/palette.h"
#include "presenters/kitty_encode.h"
#include "presenters/pixel_layout.h"
#include "presenters/sixel_encode.h"

namespace {
uint8_t frame[screen_height][screen_width];

// Paints what the image says into a picture of WIDTH x HEIGHT, 255 where nothing was painted.
std::vector<int> decode_sixel(const std::string& s, int& width, int& height) {
  size_t at = s.find('q');
  EXPECT_EQ(s.substr(0, at + 1), "\033P0;1;0q");
  EXPECT_EQ(s.substr(s.size() - 2), "\033\\");
  ++at;
  auto number = [&] {
    int v = 0;
    while (at < s.size() && isdigit(static_cast<unsigned char>(s[at]))) v = v * 10 + (s[at++] - '0');
    return v;
  };
  EXPECT_EQ(s[at++], '"');
  number(), ++at, number(), ++at;
  width = number(), ++at, height = number();
  std::vector<int> out(size_t(width) * height, 255);
  int colour = 0, x = 0, band = 0;
  int defined[16] = {};
  while (at < s.size() - 2) {
    char c = s[at++];
    if (c == '#') {
      colour = number();
      if (s[at] == ';') {  // a definition: ;2;r;g;b in per cent
        ++at;
        EXPECT_EQ(number(), 2);
        ++at;
        int r = number(); ++at; int g = number(); ++at; int b = number();
        EXPECT_EQ(r, int(((palette[colour] >> 16) & 255) * 100 / 255.0 + 0.5));
        EXPECT_EQ(g, int(((palette[colour] >> 8) & 255) * 100 / 255.0 + 0.5));
        EXPECT_EQ(b, int((palette[colour] & 255) * 100 / 255.0 + 0.5));
        defined[colour] = 1;
      } else {
        EXPECT_TRUE(defined[colour]) << colour;
      }
    } else if (c == '$') {
      x = 0;
    } else if (c == '-') {
      x = 0, band += 6;
      EXPECT_LT(band, height) << "a band below the image's last row";
    } else {
      int repeat = 1;
      if (c == '!') repeat = number(), c = s[at++];
      EXPECT_GE(c, '?');
      for (int i = 0; i < repeat; ++i, ++x)
        for (int dy = 0; dy < 6; ++dy)
          if ((c - '?') >> dy & 1) {
            EXPECT_LT(band + dy, height);
            EXPECT_LT(x, width);
            if (band + dy < height && x < width) out[size_t(band + dy) * width + x] = colour;
          }
    }
  }
  return out;
}

std::vector<uint8_t> random_picture(int width, int height, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> pixels(size_t(width) * height);
  for (auto& p : pixels) p = random() % 4 == 0 ? uint8_t(random() % 16) : 0;  // mostly black
  return pixels;
}
}  // namespace

TEST(PixelLayout, TheLargestWholeScaleThatFitsBelowTheFirstLine) {
  struct {
    int cols, rows, cell_w, cell_h, spare;
    bool whole;
    int zoom, shrink, width, height, col, row;
  } cases[] = {
      {120, 45, 6, 13, 1, true, 1, 1, 640, 480, 6, 4},     // xterm 120x45: 720 x 559 below
      {240, 80, 6, 13, 1, true, 2, 1, 1280, 960, 13, 3},   // 1440 x 1014: twice
      {160, 28, 8, 16, 0, false, 2, 1, 1280, 428, 0, 1},   // 1280 x 432: the strip and square
      {100, 20, 8, 16, 0, false, 1, 1, 640, 214, 10, 3},   // 800 x 304
      {80, 24, 6, 13, 1, false, 1, 2, 320, 107, 13, 7},    // 480 x 286: halved
      {40, 10, 4, 8, 0, false, 1, 4, 160, 54, 0, 2},       // 160 x 72: a quarter
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cols << "x" << c.rows);
    pixel_layout l = fit_pixels(c.cols, c.rows, c.cell_w, c.cell_h, c.spare);
    EXPECT_EQ(l.whole, c.whole);
    EXPECT_EQ(l.zoom, c.zoom);
    EXPECT_EQ(l.shrink, c.shrink);
    EXPECT_EQ(l.width, c.width);
    EXPECT_EQ(l.height, c.height);
    EXPECT_EQ(l.col, c.col);
    EXPECT_EQ(l.row, c.row);
    EXPECT_LE(l.col * c.cell_w + l.width, c.cols * c.cell_w);
    EXPECT_LE(l.row * c.cell_h + l.height, (c.rows - c.spare) * c.cell_h);
  }
  EXPECT_EQ(fit_pixels(80, 1, 8, 16, 0).width, 0);  // no line below the first
  EXPECT_EQ(fit_pixels(80, 24, 0, 0, 0).width, 0);  // no cell size known
}

TEST(PixelLayout, ThePicturePixelsAreTheScreensAndAShrunkBranchStaysVisible) {
  std::memset(frame, 0, sizeof frame);
  for (int x = 0; x < 40; ++x) frame[3][x] = 15;         // a line of the status strip
  for (int y = 100; y < 200; ++y) frame[y][151] = 1;     // a one-pixel branch
  frame[150][150] = 4;
  struct { int cols, rows, cell; } sizes[] = {{120, 45, 12}, {120, 40, 8}, {40, 10, 4}};
  for (const auto& size : sizes) {
    pixel_layout l = fit_pixels(size.cols, size.rows, size.cell, size.cell * 2, 0);
    SCOPED_TRACE(testing::Message() << l.zoom << " " << l.shrink << " " << l.whole);
    int w = l.width, h = l.height;
    std::vector<uint8_t> out;
    render_pixels(frame, l, 0, 0, w, h, out);
    ASSERT_EQ(w, l.width);
    ASSERT_EQ(h, l.height);
    // Back to screen coordinates: each lit picture pixel over a lit screen pixel and back.
    auto view_row_of = [&](int y) { return l.whole || y < strip_rows ? y : y - square_top + strip_rows; };
    for (int y = 100; y < 200; ++y) {
      int py = view_row_of(y) / l.shrink * l.zoom, px = 151 / l.shrink * l.zoom;
      EXPECT_NE(out[size_t(py) * w + px], 0) << y;
    }
    EXPECT_EQ(out[size_t(3 / l.shrink * l.zoom) * w + 0], 15);
    EXPECT_EQ(out[size_t(100 * l.zoom / l.shrink) * w + (w - 1)], 0);
    if (l.shrink == 1) {
      int py = view_row_of(150) * l.zoom, px = 150 * l.zoom;
      EXPECT_EQ(out[size_t(py) * w + px], 4);
      EXPECT_EQ(out[size_t(py) * w + px - 1], 0);
    }
  }
}

TEST(PixelLayout, AChangeMarksOnlyTheTilesShowingIt) {
  pixel_layout l = fit_pixels(120, 45, 6, 13, 1);  // 1:1, tiles 24 x 13
  std::vector<uint8_t> dirty;
  mark_tiles(l, 150, 150, 8, 1, dirty);
  ASSERT_EQ(dirty.size(), size_t(l.tiles_across * l.tiles_down));
  for (int ty = 0; ty < l.tiles_down; ++ty)
    for (int tx = 0; tx < l.tiles_across; ++tx)
      EXPECT_EQ(dirty[size_t(ty) * l.tiles_across + tx], ty == 150 / 13 && tx == 150 / 24) << tx << "," << ty;
  // The strip and square view: rows between the strip and the square are never shown.
  l = fit_pixels(100, 20, 8, 16, 0);
  dirty.assign(dirty.size(), 0);
  mark_tiles(l, 0, 20, 640, 20, dirty);
  for (uint8_t d : dirty) EXPECT_EQ(d, 0);
  mark_tiles(l, 0, 0, 8, 1, dirty);
  EXPECT_EQ(dirty[0], 1);
}

namespace {
// The terminal pixels of the picture (along one axis) that show screen coordinate AT, found
// the long way: each terminal pixel, the view pixels it stands for, their screen coordinates.
std::vector<int> showing(const pixel_layout& l, int at, bool rows) {
  const int size = rows ? l.height : l.width, view = rows ? view_height(l) : screen_width;
  std::vector<int> found;
  for (int p = 0; p < size; ++p) {
    int first = p / l.zoom * l.shrink;
    for (int v = first; v < std::min(first + l.shrink, view); ++v)
      if ((rows ? screen_row_of(l, v) : v) == at) {
        found.push_back(p);
        break;
      }
  }
  return found;
}
}  // namespace

TEST(PixelLayout, AOneRowChangeMarksEveryTileShowingItAndNoOther) {
  // Each layout kind: 1:1, twice, the strip and the square twice, and shrunk by two (an 80 x 24
  // terminal of 6 x 13 cells, where a change on a tile's top edge is easily lost) and by four.
  struct { int cols, rows, cell_w, cell_h, spare; } sizes[] = {
      {120, 45, 6, 13, 1}, {240, 80, 6, 13, 1}, {160, 28, 8, 16, 0}, {80, 24, 6, 13, 1},
      {40, 10, 4, 8, 0}};
  for (const auto& size : sizes) {
    const pixel_layout l = fit_pixels(size.cols, size.rows, size.cell_w, size.cell_h, size.spare);
    SCOPED_TRACE(testing::Message() << size.cols << "x" << size.rows << " zoom " << l.zoom
                                    << " shrink " << l.shrink);
    const size_t tiles = size_t(l.tiles_across) * size_t(l.tiles_down);
    for (int y = 0; y < screen_height; ++y) {
      std::vector<uint8_t> want(tiles, 0);
      for (int py : showing(l, y, true))
        for (int tx = 0; tx < l.tiles_across; ++tx) want[size_t(py / l.cell_height) * l.tiles_across + tx] = 1;
      std::vector<uint8_t> dirty(tiles, 0);
      mark_tiles(l, 0, y, screen_width, 1, dirty);  // the whole row, as the status line changes
      ASSERT_EQ(dirty, want) << "row " << y;
      for (int x : {0, 151, 639}) {  // and one pixel of it
        std::fill(want.begin(), want.end(), 0);
        for (int py : showing(l, y, true))
          for (int px : showing(l, x, false))
            want[size_t(py / l.cell_height) * l.tiles_across + px / l.tile_width] = 1;
        std::fill(dirty.begin(), dirty.end(), 0);
        mark_tiles(l, x, y, 1, 1, dirty);
        ASSERT_EQ(dirty, want) << "pixel " << x << "," << y;
      }
    }
  }
}

TEST(SixelEncode, EveryPixelIsPaintedInItsColourAndNothingElse) {
  for (auto [w, h] : {std::pair{96, 13}, {1, 1}, {7, 6}, {300, 20}, {24, 12}}) {
    auto pixels = random_picture(w, h, unsigned(w * h));
    std::string out;
    sixel_encode(pixels.data(), w, h, out);
    int dw, dh;
    std::vector<int> back = decode_sixel(out, dw, dh);
    ASSERT_EQ(dw, w);
    ASSERT_EQ(dh, h);
    for (size_t i = 0; i < pixels.size(); ++i) ASSERT_EQ(back[i], pixels[i]) << i;
  }
  // Long runs are repeats: an empty tile costs a few bytes.
  std::vector<uint8_t> black(96 * 13, 0);
  std::string out;
  sixel_encode(black.data(), 96, 13, out);
  EXPECT_LT(out.size(), 64u) << out;
}

namespace {
// The base64 data of one kitty transfer, its chunks checked: each ESC _ G keys ; data ESC
// backslash, at most 4096 of data, marked m=1 until the last, which is marked m=0 (a terminal
// waits for more until it sees that one). CHUNKS gets their number.
std::string kitty_data(const std::string& out, int& chunks) {
  std::string data;
  size_t at = 0;
  chunks = 0;
  while (at < out.size()) {
    EXPECT_EQ(out.compare(at, 3, "\033_G"), 0);
    size_t semi = out.find(';', at), end = out.find("\033\\", at);
    if (semi == std::string::npos || end == std::string::npos) {
      ADD_FAILURE() << "a command not ended";
      break;
    }
    std::string keys = out.substr(at + 3, semi - at - 3);
    std::string part = out.substr(semi + 1, end - semi - 1);
    EXPECT_LE(part.size(), 4096u);
    bool last = end + 2 == out.size();
    EXPECT_NE(keys.find(last ? "m=0" : "m=1"), std::string::npos) << keys << " of chunk " << chunks;
    if (chunks > 0) {
      EXPECT_EQ(keys, last ? "q=2,m=0" : "q=2,m=1");
    }
    data += part;
    at = end + 2;
    ++chunks;
  }
  return data;
}
}  // namespace

TEST(KittyEncode, TheImageIsThePicturesColoursCompressedInChunks) {
  const int w = 200, h = 40;
  auto pixels = random_picture(w, h, 7);
  std::string out;
  kitty_encode(42, pixels.data(), w, h, out);
  ASSERT_EQ(out.rfind("\033_Ga=T,q=2,C=1,f=24,i=42,p=1,s=200,v=40,o=z,m=", 0), 0u) << out.substr(0, 60);
  int chunks;
  std::string data = kitty_data(out, chunks);
  // Base64 back to bytes, then inflate.
  std::string table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::vector<uint8_t> packed;
  uint32_t bits = 0;
  int count = 0;
  for (char c : data) {
    if (c == '=') break;
    bits = bits << 6 | uint32_t(table.find(c));
    if ((count += 6) >= 8) packed.push_back(uint8_t(bits >> (count -= 8)));
  }
  std::vector<uint8_t> rgb(size_t(w) * h * 3);
  uLongf size = uLongf(rgb.size());
  ASSERT_EQ(uncompress(rgb.data(), &size, packed.data(), uLong(packed.size())), Z_OK);
  ASSERT_EQ(size, rgb.size());
  for (size_t i = 0; i < pixels.size(); ++i)
    ASSERT_EQ(uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2],
              palette[pixels[i]]) << i;
}

TEST(KittyEncode, EveryTransferEndsWithALastChunkWhateverItsLength) {
  // Four rows of 1000 to 3999 pixels: the data runs from one chunk to three, and some lengths
  // come out an exact multiple of the chunk, where the last full chunk must say it is the last.
  int exact = 0;
  const auto pixels = random_picture(4000, 4, 14);
  for (int w = 1000; w < 4000; ++w) {
    std::string out;
    kitty_encode(1, pixels.data(), w, 4, out);
    int chunks;
    std::string data = kitty_data(out, chunks);
    ASSERT_FALSE(testing::Test::HasFailure()) << "width " << w;
    ASSERT_EQ(size_t(chunks), std::max<size_t>(1, (data.size() + 4095) / 4096)) << "width " << w;
    if (data.size() % 4096 == 0) ++exact;
  }
  EXPECT_GT(exact, 0) << "no width gave an exact multiple of 4096: the case is not tried";
}

TEST(KittyEncode, Base64OfEachLength) {
  struct { const char* in; const char* out; } cases[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}};
  for (const auto& c : cases) {
    std::string out;
    base64_append(reinterpret_cast<const uint8_t*>(c.in), strlen(c.in), out);
    EXPECT_EQ(out, c.out);
  }
}
