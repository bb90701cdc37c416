// The clocks on Windows: the time of day with its local date for GETTIME and the run clock, and
// the monotonic clock of the frame pace. The run clock reads the time of day after every
// particle, so a reading must cost nanoseconds. The system time is read (GetSystemTimeAsFileTime)
// only when the tick count has moved on since the last reading, and otherwise that reading is
// given again: the tick count is a read of memory the system keeps current, where the system
// time costs a call into the kernel under wine (95 ns, a quarter of the walk's speed), and a
// tick (1 to 16 ms) is ample for whole seconds and the seed's hundredths. The second is turned
// into the local hour, minute and second with the hour cached as on Linux
// (platform/local_hour.h), so the run clock counts days by the local date there too.
//
// Drawing thread only (monotonic_ns excepted); the caches and the test seam are plain statics.
#include "windows/win32.h"

#include "platform/clock_testing.h"
#include "platform/local_hour.h"
#include "platform/platform.h"

namespace {

// FILETIME counts 100 ns from 1601-01-01; the epoch is 1970-01-01.
constexpr int64_t epoch_in_filetime_seconds = 11'644'473'600;
constexpr int64_t ticks_per_second = 10'000'000;

bool use_set_time = false;
time_of_day set_time{};

uint64_t read_at_tick = ~uint64_t(0);  // the tick count of the last system time read
time_of_day last_read{};
}  // namespace

// The local wall-clock reading of an epoch second, as seconds since 1970-01-01 local: the
// zone's rules for that moment, daylight saving included.
int64_t clock_local_seconds(int64_t seconds) {
  ULARGE_INTEGER ticks;
  ticks.QuadPart = uint64_t(seconds + epoch_in_filetime_seconds) * ticks_per_second;
  FILETIME utc{ticks.LowPart, ticks.HighPart};
  SYSTEMTIME utc_time, local_time;
  FileTimeToSystemTime(&utc, &utc_time);
  if (!SystemTimeToTzSpecificLocalTime(nullptr, &utc_time, &local_time)) local_time = utc_time;
  FILETIME local;
  SystemTimeToFileTime(&local_time, &local);
  ticks.LowPart = local.dwLowDateTime;
  ticks.HighPart = local.dwHighDateTime;
  return int64_t(ticks.QuadPart / ticks_per_second) - epoch_in_filetime_seconds;
}

time_of_day clock_convert(int64_t seconds, int32_t nanoseconds) {
  return local_hour_convert(seconds, nanoseconds);
}

void clock_read(uint16_t& HOUR, uint16_t& MINUTE, uint16_t& SECOND, uint16_t& HUNDREDTHS,
                int32_t& DAY) {
  time_of_day now;
  if (use_set_time) [[unlikely]] {
    now = set_time;
  } else {
    const uint64_t tick = GetTickCount64();
    if (tick != read_at_tick) {
      read_at_tick = tick;
      FILETIME t;
      GetSystemTimeAsFileTime(&t);
      const uint64_t ticks = (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime;
      last_read = local_hour_convert(int64_t(ticks / ticks_per_second) - epoch_in_filetime_seconds,
                                     int32_t(ticks % ticks_per_second) * 100);
    }
    now = last_read;
  }
  HOUR = now.hour;
  MINUTE = now.minute;
  SECOND = now.second;
  HUNDREDTHS = now.hundredths;
  DAY = now.day;
}

void clock_set_time(time_of_day time) {
  set_time = time;
  use_set_time = true;
}

void clock_use_real_time() {
  use_set_time = false;
  local_hour_forget();
  read_at_tick = ~uint64_t(0);
}

int64_t monotonic_ns() {
  static const int64_t frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return int64_t(f.QuadPart);
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  // Whole seconds and the rest apart, so that the product never overflows.
  return now.QuadPart / frequency * 1'000'000'000 + now.QuadPart % frequency * 1'000'000'000 / frequency;
}
