// The time-of-day clock.
#pragma once
#include <cstdint>

void GETTIME(uint16_t& HOUR, uint16_t& MINUTE, uint16_t& SECOND, uint16_t& HUNDREDTHS);
// The same reading with its local date, as a count of days: the day after a date is one more.
void clock_read(uint16_t& HOUR, uint16_t& MINUTE, uint16_t& SECOND, uint16_t& HUNDREDTHS,
                int32_t& DAY);
