// The panel's banner image: RGBA pixels, top row first, zlib-compressed.
#pragma once

#include <cstdint>

extern const int32_t kx_logo_width;
extern const int32_t kx_logo_height;
extern const int32_t kx_logo_size;  // uncompressed bytes
extern const int32_t kx_logo_compressed_size;
extern const uint8_t kx_logo_compressed[];
