// The icon's aggregate, grown by the program's own walk (DO_PARTICLE) from a fixed seed, so
// that every build draws the same one. Called by the icon tool's main.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// A square of the screen around the seed pixel, row by row: 1 where the aggregate is.
struct icon_aggregate {
  int side = 0;  // pixels a side; the seed is the middle one
  std::vector<uint8_t> pixels;
  int64_t particles = 0, held = 0;
  bool at(int x, int y) const {
    return x >= 0 && y >= 0 && x < side && y < side && pixels[size_t(y) * side + x];
  }
};

// Grows from the seed pixel until a particle sticks `reach` pixels or more from it.
// Run once per process: the walk keeps its state in the system's globals.
icon_aggregate grow_icon_aggregate(uint64_t seed, int reach);
