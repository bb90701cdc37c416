// The time-of-day clock. GETTIME runs after every particle, so it must cost nanoseconds:
// it reads CLOCK_REALTIME_COARSE (a vDSO read of the last tick, a third of the fine clock's
// cost here, and a few milliseconds is ample for whole seconds and the seed's hundredths) and
// turns the epoch second into local hour, minute and second with the hour it cached, calling
// localtime_r only when the reading leaves that hour. The hour's date is cached with it: a
// local hour never holds a midnight but at its start.
//
// Called from the drawing thread only; the cache and the test seam are plain statics.
#include "platform/clock_testing.h"
#include "platform/platform.h"

#include <ctime>

namespace {

// The cached local hour: readings in [valid_from, valid_until) are cached_hour, and
// hour_base is the epoch second that reads HH:00:00 under that hour's offset.
// An empty range forces the first refresh.
int64_t valid_from = 1;
int64_t valid_until = 0;
int64_t hour_base = 0;
uint16_t cached_hour = 0;
int32_t cached_day = 0;

bool use_set_time = false;
time_of_day set_time{};

long offset_at(time_t t) {
  tm local{};
  localtime_r(&t, &local);
  return local.tm_gmtoff;
}

void refresh(int64_t now) {
  tzset();  // localtime_r need not look at TZ again by itself; once an hour costs nothing
  time_t t = static_cast<time_t>(now);
  tm local{};
  localtime_r(&t, &local);
  int second_of_hour = local.tm_min * 60 + (local.tm_sec > 59 ? 59 : local.tm_sec);
  hour_base = now - second_of_hour;
  cached_hour = static_cast<uint16_t>(local.tm_hour);
  int64_t local_seconds = now + local.tm_gmtoff;  // days since 1970-01-01, rounded down
  cached_day = static_cast<int32_t>(local_seconds >= 0 ? local_seconds / 86400
                                                       : (local_seconds - 86399) / 86400);
  // The whole hour can be served from the cache only if its offset holds from end to end.
  // An offset change inside the hour (a half-hour daylight-saving shift, a zone moving its
  // offset at an odd minute) falls back to one localtime_r per second for that hour.
  long offset = local.tm_gmtoff;
  if (offset_at(static_cast<time_t>(hour_base)) == offset &&
      offset_at(static_cast<time_t>(hour_base + 3599)) == offset) {
    valid_from = hour_base;
    valid_until = hour_base + 3600;
  } else {
    valid_from = now;
    valid_until = now + 1;
  }
}

}  // namespace

time_of_day clock_convert(int64_t seconds, int32_t nanoseconds) {
  if (seconds < valid_from || seconds >= valid_until) [[unlikely]]
    refresh(seconds);
  int32_t into_hour = static_cast<int32_t>(seconds - hour_base);
  return time_of_day{cached_hour, static_cast<uint16_t>(into_hour / 60),
                     static_cast<uint16_t>(into_hour % 60),
                     static_cast<uint16_t>(nanoseconds / 10'000'000), cached_day};
}

void clock_read(uint16_t& HOUR, uint16_t& MINUTE, uint16_t& SECOND, uint16_t& HUNDREDTHS,
                int32_t& DAY) {
  time_of_day now;
  if (use_set_time) [[unlikely]] {
    now = set_time;
  } else {
    timespec ts;
    // The browser has no coarse clock: its build forces web/coarse_clock.h in, which makes this
    // the wall clock as of the page's last tick of drawing work.
    clock_gettime(CLOCK_REALTIME_COARSE, &ts);
    now = clock_convert(ts.tv_sec, static_cast<int32_t>(ts.tv_nsec));
  }
  HOUR = now.hour;
  MINUTE = now.minute;
  SECOND = now.second;
  HUNDREDTHS = now.hundredths;
  DAY = now.day;
}

// For the frame pace, the terminal's waits and the port's bound: never set back.
int64_t monotonic_ns() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

void clock_set_time(time_of_day time) {
  set_time = time;
  use_set_time = true;
}

void clock_use_real_time() {
  use_set_time = false;
  valid_from = 1;  // read the zone afresh, in case a test changed TZ meanwhile
  valid_until = 0;
}
