// DO_PARTICLE: launch one particle on the ring and walk it until it sticks or is lost.
#include "aggregate/particle.h"

#include <cmath>
#include <numbers>

#include "aggregate/random.h"
#include "display/graph.h"
#include "plotter/plotter.h"
#include "run_state.h"

int64_t PARTICLES = 0;
int64_t HELD = 0;

namespace {
constexpr double CONVERT = std::numbers::pi / 180;

// The walker never stands on a set pixel, and the pixel it has just left was erased, so any
// set neighbour is the aggregate.
inline bool touches_aggregate(int16_t x, int16_t y) {
  return GETPIXEL(x - 1, y - 1) || GETPIXEL(x, y - 1) || GETPIXEL(x + 1, y - 1) ||
         GETPIXEL(x - 1, y) || GETPIXEL(x + 1, y) ||
         GETPIXEL(x - 1, y + 1) || GETPIXEL(x, y + 1) || GETPIXEL(x + 1, y + 1);
}
}  // namespace

void DO_PARTICLE() {
  double angle = RANDOM(360) * CONVERT;
  // Conversion to an integer truncates toward zero: -49.9 gives -49.
  auto OFFSET_X = static_cast<int16_t>(100 * std::sin(angle));
  auto OFFSET_Y = static_cast<int16_t>(100 * std::cos(angle));
  auto SCREEN_X = static_cast<int16_t>(OFFSET_X + CENTRE_X);
  auto SCREEN_Y = static_cast<int16_t>(OFFSET_Y + CENTRE_Y);
  bool LOST = false;
  bool stepped = false;

  RANDOM_BLOCK leftover = RANDOM_TAKE_LEFTOVER();  // kept in registers while walking
  uint64_t bits = leftover.BITS;
  int32_t left = leftover.DRAWS;
  for (;;) {
    if (touches_aggregate(SCREEN_X, SCREEN_Y)) break;
    if (LOST) break;
    PUTPIXEL(SCREEN_X, SCREEN_Y, 0);
    if (left == 0) {
      RANDOM_BLOCK block = RANDOM_BELOW_4_BLOCK();
      bits = block.BITS;
      left = block.DRAWS;
    }
    unsigned direction = bits & 3;
    bits >>= 2;
    --left;
    switch (direction) {
      case 0: ++OFFSET_X; break;  // right
      case 1: ++OFFSET_Y; break;  // down
      case 2: --OFFSET_X; break;  // left
      default: --OFFSET_Y; break; // up
    }
    SCREEN_X = static_cast<int16_t>(OFFSET_X + CENTRE_X);
    SCREEN_Y = static_cast<int16_t>(OFFSET_Y + CENTRE_Y);
    if (OFFSET_X * OFFSET_X + OFFSET_Y * OFFSET_Y > RADIUS_SQUARED)
      LOST = true;
    else
      PUTPIXEL(SCREEN_X, SCREEN_Y, 1);
    stepped = true;
  }
  RANDOM_KEEP_LEFTOVER({bits, left});

  if (!LOST) {
    // A particle that touches the aggregate where it was launched has taken no step and so
    // was never drawn; draw it, so that the screen shows every square the plotter gets.
    if (!stepped) PUTPIXEL(SCREEN_X, SCREEN_Y, 1);
    HELD += 1;
    if (PLOTTER == 'Y') PLOT_POINT(OFFSET_X, OFFSET_Y);
  }
  PARTICLES += 1;
}
