// The ".tif" raster converter: bilevel, 8-bit palette and 8-bit RGB(A) TIFF
// pictures read by libtiff, to 1-, 8- and 24-bit BMPs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plugins/raster_bmp/raster_bmp.h"

// The "RASTER" row's entry: the BMP's name (malloc'd, the caller's) or null.
// Only names containing ".tif" or ".TIF" are taken.
char* tif2bmp(const char* name);

// Reads a whole TIFF file held in memory; false for a form this converter
// does not take or a scan line that cannot be read.
bool tiff_read(const uint8_t* data, size_t size, raster_picture& image, uint64_t max_pixels = RASTER_MAX_PIXELS);
