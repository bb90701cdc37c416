// DO_PARTICLE: launch one particle on the ring and walk it until it sticks or is lost.
//
// The walk is the program's hot path, a few nanoseconds a step, and is written for the
// compiler: everything the loop touches is a local, kept in registers (a store into screen
// may alias any global, which would then be reloaded and stored after every pixel); the
// walker keeps its screen position and moves it by a table of four steps, so its nine pixel
// calls a pass are single bytes at constant offsets; the direction comes from a table, not
// from a branch that a random draw would mispredict three times in four; the launch point
// comes from a table, not from libm.
#include "system/particle.h"

#include <cmath>
#include <numbers>

#include "platform/graph.h"
#include "platform/random.h"
#include "system/particle_testing.h"
#include "system/plotter.h"
#include "system/run_state.h"

int64_t PARTICLES = 0;
int64_t HELD = 0;

// A walker stands at most 101 pixels out on an axis (one step past the circle), and its eight
// neighbours are read there: all of it inside the square the presenters know the walk keeps to.
static_assert(CENTRE_X - 102 >= walk_square_left && CENTRE_X + 102 < walk_square_left + walk_square_size);
static_assert(CENTRE_Y - 102 >= walk_square_top && CENTRE_Y + 102 < walk_square_top + walk_square_size);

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

// Draws 0 to 3: right, down, left, up; on the screen, and as a move of the walker's position.
constexpr int STEP_X[4] = {1, 0, -1, 0};
constexpr int STEP_Y[4] = {0, 1, 0, -1};
constexpr std::ptrdiff_t STEP_AT[4] = {screen_offset(1, 0), screen_offset(0, 1),
                                       screen_offset(-1, 0), screen_offset(0, -1)};

// The eight neighbours, all read and OR-ed, then one test: a read changes nothing, so this
// decides exactly as stopping at the first set one would, and it is one branch the predictor
// gets right instead of eight. The walker never stands on a set pixel, and the pixel it has
// just left was erased, so any set neighbour is the aggregate.
inline bool TOUCHES_AGGREGATE(screen_position AT) {
  return (GETPIXEL(AT.near(screen_offset(-1, -1))) | GETPIXEL(AT.near(screen_offset(0, -1))) |
          GETPIXEL(AT.near(screen_offset(1, -1))) | GETPIXEL(AT.near(screen_offset(-1, 0))) |
          GETPIXEL(AT.near(screen_offset(1, 0))) | GETPIXEL(AT.near(screen_offset(-1, 1))) |
          GETPIXEL(AT.near(screen_offset(0, 1))) | GETPIXEL(AT.near(screen_offset(1, 1)))) != 0;
}
}  // namespace

void DO_PARTICLE() {
  random_stream DRAWS = random_take();  // kept in registers while walking
  LAUNCH_POINT launch = RING.AT[DRAWS.below(360)];
  // Plain ints for the walk's arithmetic: its values lie between -101 and 10201, where
  // 16-bit arithmetic gives the same results. The offsets are kept for the circle test and
  // the plotter; AT is the same place on the screen, (OFFSET_X + 150, OFFSET_Y + 150).
  int OFFSET_X = launch.OFFSET_X;
  int OFFSET_Y = launch.OFFSET_Y;
  screen_position AT(int16_t(OFFSET_X + CENTRE_X), int16_t(OFFSET_Y + CENTRE_Y));
  bool LOST = false;

  int64_t draws_at_hand = DRAWS.at_hand.draws;  // plus each block; what is left was not walked

  // Each pass: the neighbour test, the LOST test, erase, step, and the escape test or the
  // draw. The two tests at the top are one branch: after a step outside, the neighbours read
  // there change nothing, and LOST alone decides the outcome.
  for (;;) {
    if (TOUCHES_AGGREGATE(AT) | LOST) break;
    PUTPIXEL(AT, 0);
    if (DRAWS.at_hand.draws == 0) [[unlikely]] {
      DRAWS.refill();
      draws_at_hand += DRAWS.at_hand.draws;
      frame_spend(2 * DRAWS.at_hand.draws);  // the pixels drawn for these draws, roughly
    }
    unsigned direction = DRAWS.at_hand.bits & 3;
    DRAWS.at_hand.bits >>= 2;
    --DRAWS.at_hand.draws;
    OFFSET_X += STEP_X[direction];
    OFFSET_Y += STEP_Y[direction];
    AT.move(STEP_AT[direction]);
    if (OFFSET_X * OFFSET_X + OFFSET_Y * OFFSET_Y > RADIUS_SQUARED)
      LOST = true;
    else
      PUTPIXEL(AT, 1);
  }
  int64_t steps = draws_at_hand - DRAWS.at_hand.draws;
  DRAWS.give_back();
  steps_taken += steps;

  if (!LOST) {
    // A particle that touches the aggregate where it was launched has taken no step and so
    // was never drawn; draw it, so that the screen shows every square the plotter gets.
    if (steps == 0) PUTPIXEL(AT, 1);
    HELD += 1;
    if (PLOTTER == 'Y') PLOT_POINT(int16_t(OFFSET_X), int16_t(OFFSET_Y));
  }
  PARTICLES += 1;
}

int64_t walk_steps_taken() { return steps_taken; }
