// The time-of-day clock as the old PC's call gives it: the platform's reading (clock_read,
// platform/platform.h) without its date.
#pragma once
#include <cstdint>

void GETTIME(uint16_t& HOUR, uint16_t& MINUTE, uint16_t& SECOND, uint16_t& HUNDREDTHS);
