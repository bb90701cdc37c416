// The growth, as the driver runs it, without graphics: the walk draws into the screen, which
// needs no presenter, and the plotter stays off.
#include "icon/aggregate.h"

#include "platform/graph.h"
#include "platform/random.h"
#include "system/driver.h"
#include "system/particle.h"
#include "system/run_state.h"

icon_aggregate grow_icon_aggregate(uint64_t seed, int reach) {
  icon_aggregate grown;
  // A particle sticks beside the aggregate, so nothing lands more than reach + 2 out.
  const int half = reach + 2;
  grown.side = 2 * half + 1;
  grown.pixels.assign(size_t(grown.side) * grown.side, 0);
  auto drawn = [&](int x, int y) { return GETPIXEL(CENTRE_X - half + x, CENTRE_Y - half + y); };

  PLOTTER = 'N';
  RANDSEED(seed);
  START_GROWTH();
  grown.pixels[size_t(half) * grown.side + half] = 1;

  for (bool far_enough = false; !far_enough;) {
    int64_t held = HELD;
    DO_PARTICLE();
    if (HELD == held) continue;
    // The walker is erased as it goes, so the one new pixel in the square is where it stuck.
    for (int y = 0; y < grown.side; ++y)
      for (int x = 0; x < grown.side; ++x) {
        uint8_t& known = grown.pixels[size_t(y) * grown.side + x];
        if (known || !drawn(x, y)) continue;
        known = 1;
        int dx = x - half, dy = y - half;
        if (dx * dx + dy * dy >= reach * reach) far_enough = true;
      }
  }
  grown.particles = PARTICLES;
  grown.held = HELD;
  return grown;
}
