// The ".gif" raster converter: the first image of a GIF87a or GIF89a file,
// de-interlaced, to an 8-bit BMP with a 256-entry palette.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plugins/raster_bmp/raster_bmp.h"

// The "RASTER" row's entry: the BMP's name (malloc'd, the caller's) or null.
char* gif2bmp(const char* name);

// Reads the first image of a whole GIF file held in memory. False when there
// is no image to write; a short or corrupt data stream still gives the image,
// its undecoded pixels 0.
bool gif_read(const uint8_t* data, size_t size, raster_picture& image, uint64_t max_pixels = RASTER_MAX_PIXELS);
