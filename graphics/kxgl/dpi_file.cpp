// The screen resolution a KIVO_HANDLE_DPI file states.
#include <cmath>
#include <cstdio>

#include "graphics/kxgl/system.h"
#include "support/util/msg.h"

float kxgl_dpi_from_stream(FILE* file, const char* name, int screen_width, float default_dpi) {
  if (!file) return default_dpi;
  if (!name) name = "";
  float inches = 0.0f;
  int pixels = 0;
  if (fscanf(file, "inches = %f\n", &inches) != 1 || fscanf(file, "pixels = %d", &pixels) != 1) {
    KX_PRINT_ERROR("KIVO_HANDLE_DPI: %s does not state \"inches = ...\" and \"pixels = ...\", "
                   "the measured resolution is used\n", name);
    return default_dpi;
  }
  // In double: a tiny width in inches would overflow a float quotient to
  // infinity, and a resolution that large is no resolution either.
  const double dpi = pixels > 0 && inches > 0.0f && std::isfinite(inches)
                         ? double(pixels) / double(inches) * (double(screen_width) / double(pixels))
                         : 0.0;
  if (!(dpi > 0.0) || dpi > double(KXGL_MAX_DPI)) {
    KX_PRINT_ERROR("KIVO_HANDLE_DPI: %s states %g inches for %d pixels, which gives no resolution; "
                   "the measured resolution is used\n", name, double(inches), pixels);
    return default_dpi;
  }
  return float(dpi);
}
