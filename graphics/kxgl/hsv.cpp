/*
 * Converts 8-bit RGB to hue in degrees, with saturation and value from 0 to 1, and back again.
 */
#include "graphics/kxgl/hsv.h"

#include <algorithm>

void kxgl_rgb_to_hsv(uint16_t red, uint16_t green, uint16_t blue, float* hue, float* saturation, float* value) {
  float r = red, g = green, b = blue;
  float max = std::max({r, g, b});
  float min = std::min({r, g, b});
  float h = 0.0f;
  // A black input has a max of 0, so saturation is set to 0 instead of dividing.
  float s = max == 0.0f ? 0.0f : (max - min) / max;
  if (s != 0.0f) {
    float d = max - min;
    // Each colour's sector adds 0, 2 or 4 before scaling by 60. For example, (255, 128, 0) gives
    // 128/255 times 60, about 30.1 degrees.
    if (r == max)
      h = (g - b) / d;
    else if (g == max)
      h = 2.0f + (b - r) / d;
    else
      h = 4.0f + (r - g) / d;
    h *= 60.0f;
    // For example, (255, 0, 128) gives about -30.1, which wraps to 329.9.
    if (h < 0.0f) h += 360.0f;
  }
  if (hue) *hue = h;
  if (saturation) *saturation = s;
  if (value) *value = max / 255.0f;
}

void kxgl_hsv_to_rgb(float hue, float saturation, float value, uint16_t* red, uint16_t* green, uint16_t* blue) {
  float h = (hue >= 0.0f && hue < 360.0f) ? hue : 0.0f;
  float s = std::clamp(saturation, 0.0f, 1.0f);
  float v = std::clamp(value, 0.0f, 1.0f);
  float r = v, g = v, b = v;
  if (s != 0.0f) {
    int i = static_cast<int>(h / 60.0f);
    // This guards against a quotient that rounds up to 6.
    if (i > 5) i = 5;
    float f = h / 60.0f - i;
    float p = v - v * s;
    float q = v - v * s * f;
    float t = p + v * s * f;
    switch (i) {
      case 0: r = v, g = t, b = p; break;
      case 1: r = q, g = v, b = p; break;
      case 2: r = p, g = v, b = t; break;
      case 3: r = p, g = q, b = v; break;
      case 4: r = t, g = p, b = v; break;
      default: r = v, g = p, b = q; break;
    }
  }
  // Channels are truncated, not rounded, so 0.5 gives 127.
  if (red) *red = static_cast<uint16_t>(r * 255.0f);
  if (green) *green = static_cast<uint16_t>(g * 255.0f);
  if (blue) *blue = static_cast<uint16_t>(b * 255.0f);
}
