// Any bytes as a file for the converter's reader: it takes the picture or
// refuses it, and a picture it takes is whole.
#include <cstdlib>

#include "plugins/pcx2bmp/pcx2bmp.h"

// A short file can state a megapixel picture whose rows repeat one run; a
// small bound keeps the runs on the reader's own paths instead of on
// filling pixels.
constexpr uint64_t max_pixels = uint64_t{1} << 16;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  raster_picture picture;
  if (pcx_read(data, size, picture, max_pixels) && !raster_picture_is_whole(picture)) abort();
  return 0;
}
