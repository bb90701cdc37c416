// The memory presenter's record, for tests and the benchmark: it shows nothing and keeps a
// count of the snapshots it was handed and a copy of the newest.
#pragma once
#include <cstdint>
#include <vector>

int64_t memory_frames_shown();
std::vector<uint8_t> memory_last_frame();
