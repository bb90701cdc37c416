// Test seam of the generator; the program itself never calls it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// The next draws, in order, come from this list (each below its bound) before the generator
// takes over again. Scripted draws below 4 come one to a block; draws left over from the
// generator are dropped.
void random_script(const std::vector<uint16_t>& draws);
size_t random_script_left();
