// The colour-space conversions of the colour code.
#include <algorithm>

#include "support/osi/osi.h"

namespace {

uint16_t channel(float c) { return static_cast<uint16_t>(c * 255.0f); }

}  // namespace

void hsv_to_rgb(float h, float s, float v, uint16_t* r, uint16_t* g, uint16_t* b) {
  // Written so that a NaN lands on 0 too.
  if (!(h >= 0.0f && h < 360.0f)) h = 0.0f;
  s = s > 0.0f ? std::min(s, 1.0f) : 0.0f;
  v = v > 0.0f ? std::min(v, 1.0f) : 0.0f;
  float red, green, blue;
  if (s == 0.0f) {
    red = green = blue = v;
  } else {
    const float sector = h / 60.0f;
    const int i = std::min(static_cast<int>(sector), 5);
    const float f = sector - static_cast<float>(i);
    const float p = v - v * s;
    const float q = v - v * s * f;
    const float t = p + v * s * f;
    static const int pick[6][3] = {{0, 3, 1}, {2, 0, 1}, {1, 0, 3}, {1, 2, 0}, {3, 1, 0}, {0, 1, 2}};
    const float values[4] = {v, p, q, t};
    red = values[pick[i][0]];
    green = values[pick[i][1]];
    blue = values[pick[i][2]];
  }
  *r = channel(red);
  *g = channel(green);
  *b = channel(blue);
}

void rgb_to_hsv(uint16_t r, uint16_t g, uint16_t b, float* h, float* s, float* v) {
  const int max = std::max({r, g, b});
  const int min = std::min({r, g, b});
  *v = static_cast<float>(max) / 255.0f;
  *s = max == 0 ? 0.0f : static_cast<float>(max - min) / static_cast<float>(max);
  if (*s == 0.0f) {
    *h = 0.0f;
    return;
  }
  const float d = static_cast<float>(max - min);
  float hue;
  if (r == max) {
    hue = static_cast<float>(g - b) / d;
  } else if (g == max) {
    hue = 2.0f + static_cast<float>(b - r) / d;
  } else {
    hue = 4.0f + static_cast<float>(r - g) / d;
  }
  hue *= 60.0f;
  if (hue < 0.0f) hue += 360.0f;
  *h = hue;
}
