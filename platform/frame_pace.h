// The pace of the frames, the same on every platform: how much drawing work passes between two
// looks at the clock, what a key poll costs of it, and the gap between two frames. Each
// platform's frame_tick and graph_key_waiting (platform/platform.h) spend and wait by these.
#pragma once
#include <cstdint>

// A few tens of microseconds of walking between two looks at the clock.
constexpr int32_t work_per_tick = 1 << 14;
constexpr int32_t work_per_key_poll = 64;
// About 60 frames a second; never synchronised with the display.
constexpr int64_t frame_ns = 1'000'000'000 / 60;
