// Any bytes as a movie file shown in any output form: the first byte picks
// the output type, the second the depth, and every picture goes through the
// conversion and the frame output into the ring of bitmaps.
#include "plugins/mpgplayer/mpeg_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // Types past the table and odd depths are in the draw: they must convert
  // nothing, not something wrong.
  static const int kDepths[8] = {0, 1, 8, 12, 16, 24, 32, -8};
  // Image files (type 15) would land in the working directory: that form
  // plays as full colour at double size instead.
  int type = data[0] % 21 - 1;
  if (type == 15) type = 16;
  mpeg_fuzz_one(data + 2, size - 2, nullptr, 0, type, kDepths[data[1] % 8]);
  return 0;
}
