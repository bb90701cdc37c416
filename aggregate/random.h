// The pseudo-random generator: xoshiro256**, seeded once per run by RANDSEED.
#pragma once
#include <cstdint>
#include <cstddef>
#include <vector>

void RANDSEED(uint64_t SEED);

// A uniformly distributed whole number from 0 to N - 1 (N > 0), without bias.
uint16_t RANDOM(uint16_t N);

// Draws below 4 come in blocks, two bits each, so the walk can keep them in registers:
// BITS holds DRAWS draws, the next one in its lowest two bits.
struct RANDOM_BLOCK {
  uint64_t BITS;
  int32_t DRAWS;
};
RANDOM_BLOCK RANDOM_BELOW_4_BLOCK();
// The walk takes the draws left of the last block when a particle starts and gives back the
// ones it did not use when it ends, so no random bits are thrown away.
RANDOM_BLOCK RANDOM_TAKE_LEFTOVER();
void RANDOM_KEEP_LEFTOVER(RANDOM_BLOCK LEFT);

// Test seam: the next draws, in order, come from this list (each below its bound) before
// the generator takes over again. Scripted draws below 4 come one to a block; draws left
// over from the generator are dropped.
void RANDOM_SCRIPT(const std::vector<uint16_t>& DRAWS);
size_t RANDOM_SCRIPT_LEFT();
