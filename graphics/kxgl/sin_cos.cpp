#include "graphics/kxgl/sin_cos.h"

#include <cmath>

namespace {

// Sine of 0 .. 90 degrees in tenths, as a float.
float quarter_sine(int32_t i) {
  if (i == 0) return 0.0f;
  if (i == 900) return 1.0f;
  return static_cast<float>(std::sin(i * M_PI / 1800.0));
}

}  // namespace

void kxgl_sin_cos(int32_t a, float* sine, float* cosine) {
  int32_t q = a / 900;
  if (a < 0) q -= 1;
  int32_t i = (q % 2 == 0) ? a - 900 * q : 900 * (q + 1) - a;
  if (sine) *sine = (q & 2) ? -quarter_sine(i) : quarter_sine(i);
  if (cosine) *cosine = ((q + 1) & 2) ? -quarter_sine(900 - i) : quarter_sine(900 - i);
}
