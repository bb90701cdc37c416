// The pseudo-random generator: xoshiro256**, seeded once per run by RANDSEED.
#pragma once
#include <cstdint>

void RANDSEED(uint64_t SEED);

// A uniformly distributed whole number from 0 to N - 1 (N > 0), without bias.
uint16_t random_below(uint16_t N);

// Draws below 4 come in blocks, two bits each, so the walk can keep them in registers:
// bits holds draws draws, the next one in its lowest two bits.
struct random_block {
  uint64_t bits;
  int32_t draws;
};
random_block random_below_4_block();
// The walk takes the draws left of the last block when a particle starts and gives back the
// ones it did not use when it ends, so no random bits are thrown away.
random_block random_take_leftover();
void random_keep_leftover(random_block left);
