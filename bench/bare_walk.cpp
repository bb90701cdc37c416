// The reference: the same walk on a bare 640x480 byte array, written for speed and nothing
// else. The walker is one address, moved by a table of four address steps; the eight
// neighbours are single-byte reads at constant offsets from it, OR-ed and tested once; each
// step takes two bits of one 64-bit draw, and the generator is inline, its state in registers. It uses the generator's algorithm and seeding, and the
// launch points of the same sine, cosine and truncation, so from the same seed it grows the
// very aggregate the library's walk grows; the bench checks that it does.
#include <cmath>
#include <cstddef>
#include <cstring>
#include <numbers>

#include "bench/bench.h"

namespace {
constexpr int width = 640, height = 480, centre = 150;
alignas(64) uint8_t grid[height][width];

// xoshiro256**, seeded through splitmix64, with Lemire's unbiased draw below n.
struct Generator {
  uint64_t s[4];
  explicit Generator(uint64_t seed) {
    for (auto& word : s) {
      uint64_t z = (seed += 0x9E3779B97F4A7C15ull);
      z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
      z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
      word = z ^ (z >> 31);
    }
  }
  static uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  uint64_t next() {
    uint64_t result = rotl(s[1] * 5, 7) * 9, t = s[1] << 17;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = rotl(s[3], 45);
    return result;
  }
  uint32_t below(uint32_t n) {
    __extension__ typedef unsigned __int128 u128;
    u128 m = u128(next()) * n;
    if (uint64_t(m) < n) {
      uint64_t threshold = (0 - uint64_t(n)) % n;
      while (uint64_t(m) < threshold) m = u128(next()) * n;
    }
    return uint32_t(m >> 64);
  }
};

struct Launch {
  int x, y;
};
struct Ring {
  Launch at[360];
  Ring() {
    for (int degree = 0; degree < 360; ++degree) {
      double angle = degree * (std::numbers::pi / 180);
      at[degree] = {int(int16_t(100 * std::sin(angle))), int(int16_t(100 * std::cos(angle)))};
    }
  }
};
const Ring ring;

// Right, down, left, up.
constexpr int step_x[4] = {1, 0, -1, 0};
constexpr int step_y[4] = {0, 1, 0, -1};
constexpr std::ptrdiff_t step_at[4] = {1, width, -1, -width};
}  // namespace

Growth bare_growth(uint64_t seed) {
  std::memset(grid, 0, sizeof grid);
  grid[centre][centre] = 1;
  Generator generator(seed);
  uint64_t bits = 0;
  int left = 0;
  Growth g;
  double start = seconds_now();
  for (;;) {
    Launch launch = ring.at[generator.below(360)];
    int x = launch.x, y = launch.y;
    uint8_t* p = &grid[centre + y][centre + x];
    bool lost = false;
    int64_t at_hand = left;
    // All eight neighbours OR-ed and one test, which also takes the LOST test: after a step
    // outside the reads change nothing. The fastest form we found; stopping at the first set
    // neighbour with || is about a quarter slower, and wider reads over the bytes just
    // stored stall on store forwarding.
    for (;;) {
      if ((p[-width - 1] | p[-width] | p[-width + 1] | p[-1] | p[1] | p[width - 1] | p[width] |
           p[width + 1]) |
          lost)
        break;
      *p = 0;
      if (left == 0) {
        bits = generator.next();
        left = 32;
        at_hand += 32;
      }
      unsigned direction = bits & 3;
      bits >>= 2;
      --left;
      x += step_x[direction];
      y += step_y[direction];
      p += step_at[direction];
      if (x * x + y * y > 10000)
        lost = true;
      else
        *p = 1;
    }
    int64_t steps = at_hand - left;
    g.steps += steps;
    ++g.particles;
    if (!lost) {
      ++g.held;
      if (steps == 0) {
        *p = 1;
        break;
      }
    }
  }
  g.seconds = seconds_now() - start;
  return g;
}

bool bare_grid_equals(const uint8_t* pixels, int first_row) {
  return std::memcmp(grid[first_row], pixels + size_t(first_row) * width,
                     size_t(height - first_row) * width) == 0;
}
