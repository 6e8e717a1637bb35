// The ".jpg" raster converter: JPEG pictures, baseline or progressive, grey
// or colour, decoded by libjpeg to 24-bit BMPs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plugins/raster_bmp/raster_bmp.h"

// The "RASTER" row's entry: the BMP's name (malloc'd, the caller's) or null.
char* jpg2bmp(const char* name);

// Decodes a whole JPEG file held in memory. False when the file breaks before
// its picture starts, or has four components; a picture that breaks part-way
// is kept with its undecoded rows black.
bool jpeg_read(const uint8_t* data, size_t size, raster_picture& image, uint64_t max_pixels = RASTER_MAX_PIXELS);
