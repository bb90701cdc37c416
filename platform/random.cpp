// xoshiro256** (Blackman and Vigna), seeded through splitmix64. The state lives here; the
// walk borrows it for a particle at a time (random_take, random_keep).
#include "platform/random.h"
#include "platform/random_testing.h"

#include <deque>

namespace {
random_stream state = {1, 2, 3, 4, {0, 0}, false};
bool lent_scripted = false;  // the walk's copy was taken while a script was pending
std::deque<uint16_t> script;

uint64_t splitmix64(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// The next scripted draw; state.scripted stays true until the script is used up, so that
// random_take has nothing to work out.
uint16_t next_scripted() {
  uint16_t value = script.front();
  script.pop_front();
  state.scripted = !script.empty();
  return value;
}
}  // namespace

void RANDSEED(uint64_t SEED) {
  for (uint64_t* word : {&state.s0, &state.s1, &state.s2, &state.s3}) *word = splitmix64(SEED);
}

uint16_t random_below(uint16_t N) {
  if (!script.empty()) return next_scripted();
  random_stream own = state;
  own.scripted = false;
  uint16_t value = own.below(N);
  state.s0 = own.s0, state.s1 = own.s1, state.s2 = own.s2, state.s3 = own.s3;
  return value;
}

random_block random_scripted_block() {
  if (!script.empty()) return {next_scripted(), 1};
  random_stream own = state;
  uint64_t bits = own.next64();
  state.s0 = own.s0, state.s1 = own.s1, state.s2 = own.s2, state.s3 = own.s3;
  return {bits, 32};
}

random_stream random_take() {
  lent_scripted = state.scripted;
  return state;
}

// While a script was pending, the draws that went past its end advanced the state here, so
// the walk's copy of it is stale; only the draws at hand come back.
void random_keep(uint64_t s0, uint64_t s1, uint64_t s2, uint64_t s3, uint64_t bits, int32_t draws) {
  if (!lent_scripted) state.s0 = s0, state.s1 = s1, state.s2 = s2, state.s3 = s3;
  state.at_hand = {bits, draws};
}

void random_script(const std::vector<uint16_t>& draws) {
  script.assign(draws.begin(), draws.end());
  state.scripted = !script.empty();
  state.at_hand = {0, 0};
}
size_t random_script_left() { return script.size(); }
