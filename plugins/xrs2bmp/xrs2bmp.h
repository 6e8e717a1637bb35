// The ".XRS" raster converter: X Window Dump files to BMPs. Colour-mapped
// dumps keep their depth and colours; true-colour dumps are converted by
// their byte order and masks to 24-bit (32-bit from 32-bit) BMPs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plugins/raster_bmp/raster_bmp.h"

// The "RASTER" row's entry: the BMP's name (malloc'd, the caller's) or null.
char* xrs2bmp(const char* name);

// Reads a whole dump held in memory; false for a dump this converter does not
// take or whose sizes pass the data.
bool xwd_read(const uint8_t* data, size_t size, raster_picture& image, uint64_t max_pixels = RASTER_MAX_PIXELS);
