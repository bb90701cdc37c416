// xoshiro256** (Blackman and Vigna), seeded through splitmix64.
#include "aggregate/random.h"
#include "aggregate/random_testing.h"

#include <deque>

namespace {
__extension__ typedef unsigned __int128 uint128;

uint64_t state[4] = {1, 2, 3, 4};
std::deque<uint16_t> script;
random_block leftover = {0, 0};

uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

uint64_t next64() {
  uint64_t result = rotl(state[1] * 5, 7) * 9;
  uint64_t t = state[1] << 17;
  state[2] ^= state[0];
  state[3] ^= state[1];
  state[1] ^= state[2];
  state[0] ^= state[3];
  state[2] ^= t;
  state[3] = rotl(state[3], 45);
  return result;
}

uint64_t splitmix64(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
}  // namespace

void RANDSEED(uint64_t SEED) {
  for (auto& word : state) word = splitmix64(SEED);
}

// Lemire's multiply-and-reject: the high half of x * N is uniform once the low half clears
// the threshold 2^64 mod N.
uint16_t random_below(uint16_t N) {
  if (!script.empty()) {
    uint16_t value = script.front();
    script.pop_front();
    return value;
  }
  uint128 m = static_cast<uint128>(next64()) * N;
  auto low = static_cast<uint64_t>(m);
  if (low < N) {
    uint64_t threshold = (0 - uint64_t(N)) % N;
    while (low < threshold) {
      m = static_cast<uint128>(next64()) * N;
      low = static_cast<uint64_t>(m);
    }
  }
  return static_cast<uint16_t>(m >> 64);
}

random_block random_below_4_block() {
  if (!script.empty()) {
    uint16_t value = script.front();
    script.pop_front();
    return {value, 1};
  }
  return {next64(), 32};
}

random_block random_take_leftover() { return leftover; }
void random_keep_leftover(random_block left) { leftover = left; }

void random_script(const std::vector<uint16_t>& draws) {
  script.assign(draws.begin(), draws.end());
  leftover = {0, 0};
}
size_t random_script_left() { return script.size(); }
