// The time-of-day clock.
#pragma once
#include <cstdint>

struct TIME_OF_DAY {
  uint16_t HOUR, MINUTE, SECOND, HUNDREDTHS;
};
void GETTIME(uint16_t& HOUR, uint16_t& MINUTE, uint16_t& SECOND, uint16_t& HUNDREDTHS);

// Test seam: GETTIME gives this time until CLOCK_USE_REAL_TIME.
void CLOCK_SET_TIME(TIME_OF_DAY TIME);
void CLOCK_USE_REAL_TIME();
// The conversion GETTIME applies to a CLOCK_REALTIME reading, cache included: local time of
// the given epoch second. Exposed so tests can walk it across hours and offset changes.
// CLOCK_USE_REAL_TIME also drops the cached hour, so a test that changed TZ is seen.
TIME_OF_DAY CLOCK_CONVERT(int64_t SECONDS, int32_t NANOSECONDS);
