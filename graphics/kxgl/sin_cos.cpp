/*
 * Sine and cosine from one 901-entry quarter-wave table, folding any angle in tenths of a degree
 * into a quadrant and an index.
 */
#include "graphics/kxgl/sin_cos.h"

#include <cmath>

namespace {

// sin(i / 10 degrees) for i = 0..900: the runtime's quarter-wave table.
struct quarter_wave {
  float value[901];
  quarter_wave() {
    for (int i = 0; i <= 900; ++i) value[i] = static_cast<float>(std::sin(i * M_PI / 1800.0));
    value[900] = 1.0f;
  }
};
const quarter_wave sines;

}  // namespace

void kxgl_sin_cos(int32_t a, float* sine, float* cosine) {
  // Worked case: 1350 gives q = 1, an odd quadrant, so i = 1800 - 1350 = 450. The sine is positive
  // and the cosine negative, giving cos 135 = -sin 45.
  int32_t q = a / 900;
  if (a < 0) q -= 1;
  int32_t i = (q % 2 == 0) ? a - 900 * q : 900 * (q + 1) - a;
  if (sine) *sine = (q & 2) ? -sines.value[i] : sines.value[i];
  if (cosine) *cosine = ((q + 1) & 2) ? -sines.value[900 - i] : sines.value[900 - i];
}
