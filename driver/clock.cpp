// The time-of-day clock. GETTIME runs after every particle, so it must cost nanoseconds:
// it reads CLOCK_REALTIME_COARSE (a vDSO read of the last tick, a third of the fine clock's
// cost here, and a few milliseconds is ample for whole seconds and the seed's hundredths) and
// turns the epoch second into local hour, minute and second with the hour it cached, calling
// localtime_r only when the reading leaves that hour.
//
// Called from the drawing thread only; the cache and the test seam are plain statics.
#include "driver/clock.h"

#include <ctime>

namespace {

// The cached local hour: readings in [VALID_FROM, VALID_UNTIL) are CACHED_HOUR, and
// HOUR_BASE is the epoch second that reads HH:00:00 under that hour's offset.
// An empty range forces the first refresh.
int64_t VALID_FROM = 1;
int64_t VALID_UNTIL = 0;
int64_t HOUR_BASE = 0;
uint16_t CACHED_HOUR = 0;

bool USE_SET_TIME = false;
TIME_OF_DAY SET_TIME{};

long OFFSET_AT(time_t t) {
  tm local{};
  localtime_r(&t, &local);
  return local.tm_gmtoff;
}

void REFRESH(int64_t now) {
  tzset();  // localtime_r need not look at TZ again by itself; once an hour costs nothing
  time_t t = static_cast<time_t>(now);
  tm local{};
  localtime_r(&t, &local);
  int second_of_hour = local.tm_min * 60 + (local.tm_sec > 59 ? 59 : local.tm_sec);
  HOUR_BASE = now - second_of_hour;
  CACHED_HOUR = static_cast<uint16_t>(local.tm_hour);
  // The whole hour can be served from the cache only if its offset holds from end to end.
  // An offset change inside the hour (a half-hour daylight-saving shift, a zone moving its
  // offset at an odd minute) falls back to one localtime_r per second for that hour.
  long offset = local.tm_gmtoff;
  if (OFFSET_AT(static_cast<time_t>(HOUR_BASE)) == offset &&
      OFFSET_AT(static_cast<time_t>(HOUR_BASE + 3599)) == offset) {
    VALID_FROM = HOUR_BASE;
    VALID_UNTIL = HOUR_BASE + 3600;
  } else {
    VALID_FROM = now;
    VALID_UNTIL = now + 1;
  }
}

}  // namespace

TIME_OF_DAY CLOCK_CONVERT(int64_t SECONDS, int32_t NANOSECONDS) {
  if (SECONDS < VALID_FROM || SECONDS >= VALID_UNTIL) [[unlikely]]
    REFRESH(SECONDS);
  int32_t into_hour = static_cast<int32_t>(SECONDS - HOUR_BASE);
  return TIME_OF_DAY{CACHED_HOUR, static_cast<uint16_t>(into_hour / 60),
                     static_cast<uint16_t>(into_hour % 60),
                     static_cast<uint16_t>(NANOSECONDS / 10'000'000)};
}

void GETTIME(uint16_t& HOUR, uint16_t& MINUTE, uint16_t& SECOND, uint16_t& HUNDREDTHS) {
  TIME_OF_DAY now;
  if (USE_SET_TIME) [[unlikely]] {
    now = SET_TIME;
  } else {
    timespec ts;
    clock_gettime(CLOCK_REALTIME_COARSE, &ts);
    now = CLOCK_CONVERT(ts.tv_sec, static_cast<int32_t>(ts.tv_nsec));
  }
  HOUR = now.HOUR;
  MINUTE = now.MINUTE;
  SECOND = now.SECOND;
  HUNDREDTHS = now.HUNDREDTHS;
}

void CLOCK_SET_TIME(TIME_OF_DAY TIME) {
  SET_TIME = TIME;
  USE_SET_TIME = true;
}

void CLOCK_USE_REAL_TIME() {
  USE_SET_TIME = false;
  VALID_FROM = 1;  // read the zone afresh, in case a test changed TZ meanwhile
  VALID_UNTIL = 0;
}
