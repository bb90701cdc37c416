// xoshiro256** (Blackman and Vigna), seeded through splitmix64. The state lives here; the walk
// borrows it for a particle at a time (random_take, random_keep, inline in platform/random.h).
#include "platform/random.h"
#include "platform/random_testing.h"

#include <deque>

random_stream random_state = {1, 2, 3, 4, {0, 0}, false};
bool random_lent_scripted = false;

namespace {
std::deque<uint16_t> script;

uint64_t splitmix64(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// The next scripted draw; random_state.scripted stays true until the script is used up, so that
// random_take has nothing to work out.
uint16_t next_scripted() {
  uint16_t value = script.front();
  script.pop_front();
  random_state.scripted = !script.empty();
  return value;
}
}  // namespace

void RANDSEED(uint64_t SEED) {
  for (uint64_t* word : {&random_state.s0, &random_state.s1, &random_state.s2, &random_state.s3})
    *word = splitmix64(SEED);
}

uint16_t random_below(uint16_t N) {
  if (!script.empty()) return next_scripted();
  random_stream own = random_state;
  own.scripted = false;
  uint16_t value = own.below(N);
  random_state.s0 = own.s0, random_state.s1 = own.s1;
  random_state.s2 = own.s2, random_state.s3 = own.s3;
  return value;
}

random_block random_scripted_block() {
  if (!script.empty()) return {next_scripted(), 1};
  random_stream own = random_state;
  uint64_t bits = own.next64();
  random_state.s0 = own.s0, random_state.s1 = own.s1;
  random_state.s2 = own.s2, random_state.s3 = own.s3;
  return {bits, 32};
}

void random_script(const std::vector<uint16_t>& draws) {
  script.assign(draws.begin(), draws.end());
  random_state.scripted = !script.empty();
  random_state.at_hand = {0, 0};
}
size_t random_script_left() { return script.size(); }
