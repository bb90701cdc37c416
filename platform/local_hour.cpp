#include "platform/local_hour.h"

local_hour_cache local_hour;

namespace {
int64_t floor_div(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
}  // namespace

void local_hour_refresh(int64_t now) {
  const int64_t local = clock_local_seconds(now);
  const int64_t offset = local - now;
  const int64_t second_of_day = local - floor_div(local, 86400) * 86400;
  local_hour.hour_base = now - second_of_day % 3600;
  local_hour.hour = uint16_t(second_of_day / 3600);
  local_hour.day = int32_t(floor_div(local, 86400));
  // The whole hour can be served from the cache only if its offset holds from end to end. An
  // offset change inside the hour (a half-hour daylight-saving shift, a zone moving its offset
  // at an odd minute) falls back to asking once a second for that hour.
  const int64_t base = local_hour.hour_base;
  if (clock_local_seconds(base) - base == offset &&
      clock_local_seconds(base + 3599) - (base + 3599) == offset) {
    local_hour.valid_from = base;
    local_hour.valid_until = base + 3600;
  } else {
    local_hour.valid_from = now;
    local_hour.valid_until = now + 1;
  }
}
