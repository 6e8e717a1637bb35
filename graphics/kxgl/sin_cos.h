// Sine and cosine of an angle in tenths of a degree, as the runtime's
// quarter-wave table gives them (exact at multiples of 90 degrees).
#pragma once

#include <cstdint>

void kxgl_sin_cos(int32_t tenths, float* sine, float* cosine);
