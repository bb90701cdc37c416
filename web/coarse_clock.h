// Forced into platform/clock.cpp for the browser build only: the browser has one wall clock
// (Date.now, to the millisecond) and refuses the coarse clock id, so the coarse reading is the
// wall clock itself there.
#pragma once
#include <time.h>
#undef CLOCK_REALTIME_COARSE
#define CLOCK_REALTIME_COARSE CLOCK_REALTIME
