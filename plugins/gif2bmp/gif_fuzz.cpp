// Any bytes as a file for the converter's reader: it takes the picture or
// refuses it, and a picture it takes is whole.
#include <cstdlib>

#include "plugins/gif2bmp/gif2bmp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  raster_picture picture;
  if (gif_read(data, size, picture, uint64_t{1} << 20) && !raster_picture_is_whole(picture)) abort();
  return 0;
}
