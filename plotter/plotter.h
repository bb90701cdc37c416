// The plotter command stream on the printer channel LST.
#pragma once
#include <cstdint>

void INIT_PLOTTER();
void PLOT_LINE(uint16_t X1, uint16_t Y1, uint16_t X2, uint16_t Y2);
void PLOT_POINT(int16_t X, int16_t Y);
