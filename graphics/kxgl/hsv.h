// Colour conversions between 8-bit RGB and hue (degrees), saturation and
// value (0 to 1), as the display colours and the pattern images keep them.
#pragma once

#include <cstdint>

void kxgl_rgb_to_hsv(uint16_t red, uint16_t green, uint16_t blue, float* hue, float* saturation, float* value);
void kxgl_hsv_to_rgb(float hue, float saturation, float value, uint16_t* red, uint16_t* green, uint16_t* blue);
