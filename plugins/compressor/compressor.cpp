/*
 * Wraps zlib's one-shot compress2 and uncompress behind a Compressor_Desc table of function
 * pointers. Compressor_Zlib refills one static descriptor and returns it, so every call yields the
 * same object. The caller passes the destination capacity in *destination_length and gets back the
 * written length, with 1 for success and 0 for any failure.
 */
#include "plugins/compressor/compressor.h"

#include <zlib.h>

#include <cstring>

namespace {

Compressor_Desc zlib_descriptor;

int32_t zlib_compress(Compressor_Desc*, uint8_t* destination, uint32_t* destination_length, const uint8_t* source,
                      uint32_t source_length) {
  // A null source is accepted only when its length is zero.
  if (!destination || !destination_length || (!source && source_length)) return 0;
  uLongf length = *destination_length;
  if (compress2(destination, &length, source, source_length, Z_DEFAULT_COMPRESSION) != Z_OK) return 0;
  *destination_length = static_cast<uint32_t>(length);
  return 1;
}

int32_t zlib_uncompress(Compressor_Desc*, uint8_t* destination, uint32_t* destination_length, const uint8_t* source,
                        uint32_t source_length) {
  if (!destination || !destination_length || (!source && source_length)) return 0;
  uLongf length = *destination_length;
  if (uncompress(destination, &length, source, source_length) != Z_OK) return 0;
  *destination_length = static_cast<uint32_t>(length);
  return 1;
}

void zlib_release(Compressor_Desc*) {}

}  // namespace

Compressor_Desc* Compressor_Zlib() {
  // Clearing first undoes whatever a caller changed earlier, private_data included, before the
  // defaults go back in.
  memset(&zlib_descriptor, 0, sizeof zlib_descriptor);
  // The test sizes its destination from these two fields: 1000 input bytes get 1000 * 1.1 + 12 =
  // 1112 bytes of room.
  zlib_descriptor.overhead = 12;
  zlib_descriptor.size_factor = 1.1f;
  zlib_descriptor.compress = zlib_compress;
  zlib_descriptor.release = zlib_release;
  zlib_descriptor.uncompress = zlib_uncompress;
  return &zlib_descriptor;
}
