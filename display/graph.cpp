// The graphics library's state and its operations other than the inline pixel calls.
#include <algorithm>
#include <cstring>
#include <string>

#include "display/font8x8.h"
#include "display/graph_testing.h"
#include "display/presenter.h"

alignas(64) uint8_t SCREEN[SCREEN_HEIGHT][SCREEN_WIDTH];

namespace {
enum class Choice { DETECT, MEMORY, NONE };
Choice choice = Choice::DETECT;
int16_t result = GROK;
int16_t cur_x = 0, cur_y = 0;
constexpr uint8_t DRAW_COLOUR = 15;

// What OUTTEXT drew on the top line since it was last cleared, for presenters that show the
// status line as text (the terminal) and for the tests.
char top_text[256];
size_t top_length = 0;

void clear_top_text() {
  top_length = 0;
  top_text[0] = '\0';
}

void note_top_text(const char* text, size_t length) {
  if (cur_y != 0) return;
  if (cur_x == 0) top_length = 0;
  size_t room = sizeof top_text - 1 - top_length;
  length = std::min(length, room);
  std::memcpy(top_text + top_length, text, length);
  top_length += length;
  top_text[top_length] = '\0';
}

// A glyph row's eight bits as eight byte masks, leftmost pixel first in memory.
struct RowMasks {
  uint64_t mask[256];
  constexpr RowMasks() : mask() {
    for (int bits = 0; bits < 256; ++bits)
      for (int i = 0; i < 8; ++i)
        if (bits & (0x80 >> i)) mask[bits] |= uint64_t(0xFF) << (8 * i);
  }
};
constexpr RowMasks ROW_MASKS;

void draw_glyph(int x, int y, const uint8_t* glyph) {
  if (x >= 0 && x + 8 <= SCREEN_WIDTH && y >= 0 && y + 8 <= SCREEN_HEIGHT) {
    constexpr uint64_t colour = 0x0101010101010101ull * DRAW_COLOUR;
    for (int row = 0; row < 8; ++row) {
      uint64_t m = ROW_MASKS.mask[glyph[row]], span;
      std::memcpy(&span, &SCREEN[y + row][x], 8);
      span = (span & ~m) | (colour & m);
      std::memcpy(&SCREEN[y + row][x], &span, 8);
    }
    return;
  }
  for (int row = 0; row < 8; ++row)  // cut off at the screen's edges
    for (int i = 0; i < 8; ++i)
      if ((glyph[row] & (0x80 >> i)) && x + i >= 0 && x + i < SCREEN_WIDTH && y + row >= 0 &&
          y + row < SCREEN_HEIGHT)
        SCREEN[y + row][x + i] = DRAW_COLOUR;
}

struct Rect {
  int x1, y1, x2, y2;
  int width() const { return x2 - x1 + 1; }
  int height() const { return y2 - y1 + 1; }
};
Rect ordered(int16_t X1, int16_t Y1, int16_t X2, int16_t Y2) {
  return {std::min(X1, X2), std::min(Y1, Y2), std::max(X1, X2), std::max(Y1, Y2)};
}
constexpr size_t IMAGE_HEADER = 4;
size_t image_bytes(const Rect& r) { return IMAGE_HEADER + size_t(r.width()) * size_t(r.height()); }
bool on_screen(int x, int y) { return x >= 0 && x < SCREEN_WIDTH && y >= 0 && y < SCREEN_HEIGHT; }

void clear_screen() {
  std::memset(SCREEN, 0, sizeof SCREEN);
  cur_x = cur_y = 0;
  clear_top_text();
}
}  // namespace

void INITGRAPH(int16_t& /*GRAPHDRIVER*/, int16_t& /*GRAPHMODE*/, const char* /*PATHTODRIVER*/) {
  clear_screen();
  std::vector<std::unique_ptr<Presenter>> candidates;
  if (choice == Choice::MEMORY) candidates.push_back(make_memory_presenter());
  if (choice == Choice::DETECT) {
    candidates.push_back(make_window_presenter());
    candidates.push_back(make_terminal_presenter());
  }
  result = FRAMES_START(std::move(candidates)) ? GROK : GRNOTDETECTED;
}

int16_t GRAPHRESULT() { return result; }
int16_t GETMAXX() { return SCREEN_WIDTH - 1; }
int16_t GETMAXY() { return SCREEN_HEIGHT - 1; }
void CLOSEGRAPH() { FRAMES_STOP(); }

uint16_t IMAGESIZE(int16_t X1, int16_t Y1, int16_t X2, int16_t Y2) {
  size_t bytes = image_bytes(ordered(X1, Y1, X2, Y2));
  return bytes > 0xFFFF ? 0 : uint16_t(bytes);
}

void GETIMAGE(int16_t X1, int16_t Y1, int16_t X2, int16_t Y2, void* BITMAP) {
  Rect r = ordered(X1, Y1, X2, Y2);
  if (image_bytes(r) > 0xFFFF || !BITMAP) return;
  auto* out = static_cast<uint8_t*>(BITMAP);
  uint16_t size[2] = {uint16_t(r.width()), uint16_t(r.height())};
  std::memcpy(out, size, IMAGE_HEADER);
  out += IMAGE_HEADER;
  for (int y = r.y1; y <= r.y2; ++y)
    for (int x = r.x1; x <= r.x2; ++x) *out++ = on_screen(x, y) ? SCREEN[y][x] : 0;
}

void PUTIMAGE(int16_t X, int16_t Y, const void* BITMAP, uint16_t BITBLT) {
  if (!BITMAP || BITBLT != NORMALPUT) return;
  const auto* in = static_cast<const uint8_t*>(BITMAP);
  uint16_t size[2];
  std::memcpy(size, in, IMAGE_HEADER);
  in += IMAGE_HEADER;
  int width = size[0], height = size[1];
  int x_from = std::max(0, -int(X)), x_to = std::min(width, SCREEN_WIDTH - X);
  for (int row = 0; row < height; ++row) {
    int y = Y + row;
    if (y >= 0 && y < SCREEN_HEIGHT && x_from < x_to)
      std::memcpy(&SCREEN[y][X + x_from], in + size_t(row) * width + x_from, size_t(x_to - x_from));
  }
  if (Y <= 0 && Y + height > 0 && X <= 0 && X + width > 0) clear_top_text();
}

void MOVETO(int16_t X, int16_t Y) {
  cur_x = X;
  cur_y = Y;
}
int16_t GETX() { return cur_x; }
int16_t GETY() { return cur_y; }

void OUTTEXT(const char* TEXTSTRING) {
  size_t length = std::strlen(TEXTSTRING);
  note_top_text(TEXTSTRING, length);
  int x = cur_x;
  for (size_t i = 0; i < length && x < SCREEN_WIDTH; ++i, x += 8) {
    auto c = static_cast<unsigned char>(TEXTSTRING[i]);
    if (c > FONT_FIRST && c <= FONT_LAST && x > -8) draw_glyph(x, cur_y, FONT_8X8[c - FONT_FIRST]);
  }
  cur_x = int16_t(std::clamp<long>(cur_x + 8L * long(length), INT16_MIN, INT16_MAX));
}

void GRAPH_SIGNAL_RESTORE() { TERMINAL_SIGNAL_RESTORE(); }
void GRAPH_SIGNAL_CONTINUE() { TERMINAL_SIGNAL_CONTINUE(); }

const char* GRAPH_TOP_TEXT_NOW() { return top_text; }

// Test seams.
void GRAPH_USE_MEMORY_PRESENTER() { choice = Choice::MEMORY; }
void GRAPH_USE_NO_PRESENTER() { choice = Choice::NONE; }
int64_t GRAPH_FRAMES_SHOWN() { return MEMORY_FRAMES_SHOWN(); }
std::vector<uint8_t> GRAPH_LAST_FRAME() { return MEMORY_LAST_FRAME(); }
void GRAPH_FORCE_FRAME() { FRAMES_HAND_OVER(); }
void GRAPH_RESET_SCREEN() { clear_screen(); }
std::string GRAPH_TOP_TEXT() { return top_text; }
