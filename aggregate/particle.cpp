// DO_PARTICLE: launch one particle on the ring and walk it until it sticks or is lost.
//
// The walk is the program's hot path, a few nanoseconds a step, and is written for the
// compiler: everything the loop touches is a local, kept in registers (a store into screen
// may alias any global, which would then be reloaded and stored after every pixel); the
// direction comes from a table, not from a branch that a random draw would mispredict three
// times in four; the pixel calls are inline and their bounds tests fold away; the launch
// point comes from a table, not from libm.
#include "aggregate/particle.h"

#include <cmath>
#include <numbers>

#include "aggregate/particle_testing.h"
#include "aggregate/random.h"
#include "display/graph.h"
#include "plotter/plotter.h"
#include "run_state.h"

int64_t PARTICLES = 0;
int64_t HELD = 0;

namespace {
constexpr double CONVERT = std::numbers::pi / 180;
int64_t steps_taken = 0;  // every step of every walk: one draw below 4 each

// The launch point of every whole degree, from the same sine, cosine and truncation toward
// zero that a launch would work out (-49.9 gives -49), once, when the program starts.
struct LAUNCH_POINT {
  int16_t OFFSET_X, OFFSET_Y;
};
struct LAUNCH_RING {
  LAUNCH_POINT AT[360];
  LAUNCH_RING() {
    for (int degree = 0; degree < 360; ++degree) {
      double angle = degree * CONVERT;
      AT[degree] = {static_cast<int16_t>(100 * std::sin(angle)),
                    static_cast<int16_t>(100 * std::cos(angle))};
    }
  }
};
const LAUNCH_RING RING;

// Draws 0 to 3: right, down, left, up.
constexpr int STEP_X[4] = {1, 0, -1, 0};
constexpr int STEP_Y[4] = {0, 1, 0, -1};

// The eight neighbours in their order, stopping at the first set one. The walker never
// stands on a set pixel, and the pixel it has just left was erased, so any set neighbour is
// the aggregate.
inline bool TOUCHES_AGGREGATE(int x, int y) {
  return GETPIXEL(x - 1, y - 1) || GETPIXEL(x, y - 1) || GETPIXEL(x + 1, y - 1) ||
         GETPIXEL(x - 1, y) || GETPIXEL(x + 1, y) ||
         GETPIXEL(x - 1, y + 1) || GETPIXEL(x, y + 1) || GETPIXEL(x + 1, y + 1);
}
}  // namespace

void DO_PARTICLE() {
  LAUNCH_POINT launch = RING.AT[random_below(360)];
  // Plain ints for the walk's arithmetic: its values lie between -102 and 10201, where
  // 16-bit arithmetic gives the same results.
  int OFFSET_X = launch.OFFSET_X;
  int OFFSET_Y = launch.OFFSET_Y;
  bool LOST = false;

  random_block leftover = random_take_leftover();  // kept in registers while walking
  uint64_t bits = leftover.bits;
  int32_t left = leftover.draws;
  int64_t draws_at_hand = left;  // plus each block fetched; what is left over was not walked

  // Inside the disc neither offset exceeds 100. Told so, the compiler drops the bounds tests
  // of the pixel calls, which all fall within a pixel of the disc.
  auto inside = [&]() __attribute__((always_inline)) {
    if (OFFSET_X < -100 || OFFSET_X > 100 || OFFSET_Y < -100 || OFFSET_Y > 100)
      __builtin_unreachable();
  };
  // Erase the walker, step, and test the new position; false when it lies outside.
  auto step = [&]() __attribute__((always_inline)) {
    PUTPIXEL(OFFSET_X + CENTRE_X, OFFSET_Y + CENTRE_Y, 0);
    if (left == 0) [[unlikely]] {
      random_block block = random_below_4_block();
      bits = block.bits;
      left = block.draws;
      draws_at_hand += block.draws;
      frame_spend(2 * block.draws);  // the pixels drawn for these draws, roughly
    }
    unsigned direction = bits & 3;
    bits >>= 2;
    --left;
    OFFSET_X += STEP_X[direction];
    OFFSET_Y += STEP_Y[direction];
    return OFFSET_X * OFFSET_X + OFFSET_Y * OFFSET_Y <= RADIUS_SQUARED;
  };

  // Each pass is a neighbour test, an erase, a step and a draw. The loop below turns them
  // so that one turn works at one position, whose address is then worked out once: the
  // draw after a step, the next pass's neighbour test there, its erase and its step.
  // A step outside ends the walk at once: the neighbour test that would follow only reads
  // pixels, and LOST alone decides the outcome.
  inside();  // a launch point lies on the circle or just inside it
  if (!TOUCHES_AGGREGATE(OFFSET_X + CENTRE_X, OFFSET_Y + CENTRE_Y)) {
    LOST = !step();
    while (!LOST) {
      inside();
      int SCREEN_X = OFFSET_X + CENTRE_X, SCREEN_Y = OFFSET_Y + CENTRE_Y;
      PUTPIXEL(SCREEN_X, SCREEN_Y, 1);
      if (TOUCHES_AGGREGATE(SCREEN_X, SCREEN_Y)) break;
      LOST = !step();
    }
  }
  random_keep_leftover({bits, left});
  int64_t steps = draws_at_hand - left;
  steps_taken += steps;

  if (!LOST) {
    // A particle that touches the aggregate where it was launched has taken no step and so
    // was never drawn; draw it, so that the screen shows every square the plotter gets.
    if (steps == 0) PUTPIXEL(OFFSET_X + CENTRE_X, OFFSET_Y + CENTRE_Y, 1);
    HELD += 1;
    if (PLOTTER == 'Y') PLOT_POINT(OFFSET_X, OFFSET_Y);
  }
  PARTICLES += 1;
}

int64_t walk_steps_taken() { return steps_taken; }
