// Test seams of the time-of-day clock; the program itself never calls these.
#pragma once
#include <cstdint>

struct time_of_day {
  uint16_t hour, minute, second, hundredths;
  int32_t day = 0;  // the local date, in days since 1970-01-01
};

// GETTIME and clock_read give this time until clock_use_real_time.
void clock_set_time(time_of_day time);
// Also drops the cached hour, so that a test that changed TZ is seen.
void clock_use_real_time();
// The conversion GETTIME applies to a CLOCK_REALTIME reading, cache included: local time of
// the given epoch second. Exposed so tests can walk it across hours and offset changes.
time_of_day clock_convert(int64_t seconds, int32_t nanoseconds);
