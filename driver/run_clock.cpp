// The run clock: whole seconds of the time of day, rising for as long as the run lasts.
//
// The first reading fixes OLD_HOUR. Each time a reading's hour is below the previous reading's
// hour the clock has passed midnight, and a day (86,400 s) is added from then on. Through the
// first day this gives the same values as carrying 24 hours whenever the hour is below
// OLD_HOUR, but it keeps rising past the moment the clock shows OLD_HOUR again, and past any
// later midnight.
//
// Limits: a midnight is seen only if two readings straddle it less than about 23 hours
// apart (the driver reads after every particle, so only a process stopped for a day misses
// one); a clock set back across an hour boundary counts as a midnight. Readings stay within
// signed 32 bits for about 68 years of run.
#include "driver/run_clock.h"

#include "driver/clock.h"
#include "run_state.h"

int16_t OLD_HOUR = -1;

namespace {
int16_t LAST_HOUR = 0;  // hour of the previous reading
int32_t DAYS = 0;       // midnights passed since the first reading
}  // namespace

int32_t SECS() {
  uint16_t hour, minute, second, hundredths;
  GETTIME(hour, minute, second, hundredths);  // the hundredths are dropped: whole seconds
  if (OLD_HOUR == -1) {  // first reading of the run
    OLD_HOUR = static_cast<int16_t>(hour);
    LAST_HOUR = OLD_HOUR;
    DAYS = 0;
  }
  if (static_cast<int16_t>(hour) < LAST_HOUR) ++DAYS;
  LAST_HOUR = static_cast<int16_t>(hour);
  int64_t total = (static_cast<int64_t>(DAYS) * 24 + hour) * 3600 + minute * 60 + second;
  return static_cast<int32_t>(total);
}
