// The time-of-day clock.
#pragma once
#include <cstdint>

void GETTIME(uint16_t& HOUR, uint16_t& MINUTE, uint16_t& SECOND, uint16_t& HUNDREDTHS);
