// The run clock: whole seconds of the time of day, rising across midnight.
#pragma once
#include <cstdint>

int32_t SECS();
