// The plotter command stream: two start-up commands, then every pixel of the aggregate as
// the outline of a small square, four line commands to a pixel.
#include "system/plotter.h"

#include <charconv>
#include <string_view>

#include "platform/platform.h"

namespace {

char* APPEND(char* AT, char* END, uint16_t VALUE, char AFTER) {
  AT = std::to_chars(AT, END, VALUE).ptr;
  *AT++ = AFTER;
  return AT;
}

}  // namespace

void INIT_PLOTTER() {
  lst_writeln("RE;");
  lst_writeln("HO;");
}

void PLOT_LINE(uint16_t X1, uint16_t Y1, uint16_t X2, uint16_t Y2) {
  char TEXT[32] = "LN ";  // at most 27 characters: four five-digit numbers
  char* const END = TEXT + sizeof TEXT;
  char* AT = TEXT + 3;
  AT = APPEND(AT, END, X1, ',');
  AT = APPEND(AT, END, Y1, ',');
  AT = APPEND(AT, END, X2, ',');
  AT = APPEND(AT, END, Y2, ';');
  lst_writeln(std::string_view(TEXT, size_t(AT - TEXT)));
}

void PLOT_POINT(int16_t X, int16_t Y) {
  // 16-bit arithmetic, as the plotter's own: inside the disc nothing overflows, and an
  // offset outside it wraps instead of trapping. The plotter reads the result unsigned.
  const int16_t CX = int16_t(PLOTTER_SCALE * X + PLOTTER_CENTRE_X);
  const int16_t CY = int16_t(PLOTTER_SCALE * Y + PLOTTER_CENTRE_Y);
  const uint16_t XL = uint16_t(CX - PLOTTER_HALF_SIDE), XH = uint16_t(CX + PLOTTER_HALF_SIDE);
  const uint16_t YL = uint16_t(CY - PLOTTER_HALF_SIDE), YH = uint16_t(CY + PLOTTER_HALF_SIDE);
  PLOT_LINE(XL, YL, XH, YL);
  PLOT_LINE(XH, YL, XH, YH);
  PLOT_LINE(XH, YH, XL, YH);
  PLOT_LINE(XL, YH, XL, YL);
}
