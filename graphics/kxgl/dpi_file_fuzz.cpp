// Any bytes as a KIVO_HANDLE_DPI file: the resolution read is the default or
// a positive one within the bound, never infinite or not a number.
#include <cstdio>
#include <cstdlib>

#include "graphics/kxgl/system.h"
#include "support/util/msg.h"

namespace {

int quiet(const char*, ...) { return 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  msg_error_hook = quiet;
  if (size == 0) return 0;
  FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "r");
  if (!file) return 0;
  // The last byte picks the screen's width, so that narrow, wide and absent
  // screens are all read against.
  const int widths[] = {0, 1, 640, 1280, 3840, 1 << 20};
  const int width = widths[data[size - 1] % (sizeof widths / sizeof widths[0])];
  const float dpi = kxgl_dpi_from_stream(file, "fuzz", width, 96.0f);
  fclose(file);
  if (!(dpi > 0.0f) || dpi > KXGL_MAX_DPI) abort();
  return 0;
}
