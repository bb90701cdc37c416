// The coarse clock's reading, kept between the moments that forget it (web/coarse_clock.h).
#include "web/coarse_clock.h"

namespace {
timespec last{};
bool fresh = false;
}  // namespace

int coarse_clock_read(timespec* ts) {
  if (!fresh) {
    clock_gettime(CLOCK_REALTIME, &last);
    fresh = true;
  }
  *ts = last;
  return 0;
}

void coarse_clock_forget() { fresh = false; }
