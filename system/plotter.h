// The plotter command stream on the printer channel LST.
#pragma once
#include <cstdint>

// The plotter's grid: each screen pixel is a square of PLOTTER_SCALE units a side, the seed
// pixel's square centred at (PLOTTER_CENTRE_X, PLOTTER_CENTRE_Y); squares are 8 units wide
// (PLOTTER_HALF_SIDE each way), so one unit parts neighbours. Plotter y grows downwards, as
// the screen's does.
constexpr int16_t PLOTTER_SCALE = 9;
constexpr int16_t PLOTTER_CENTRE_X = 1250;
constexpr int16_t PLOTTER_CENTRE_Y = 919;
constexpr int16_t PLOTTER_HALF_SIDE = 4;

void INIT_PLOTTER();
void PLOT_LINE(uint16_t X1, uint16_t Y1, uint16_t X2, uint16_t Y2);
void PLOT_POINT(int16_t X, int16_t Y);
