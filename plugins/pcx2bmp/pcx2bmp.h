// The ".pcx" raster converter: 256-colour PaintBrush pictures to 8-bit BMPs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plugins/raster_bmp/raster_bmp.h"

// The "RASTER" row's entry: the BMP's name (malloc'd, the caller's) or null.
char* pcx2bmp(const char* name);

// Reads a whole PCX file held in memory; false for a file this converter
// does not take (not 8-bit single-plane, sizes that do not add up, a file
// shorter than its header and palette).
bool pcx_read(const uint8_t* data, size_t size, raster_picture& image, uint64_t max_pixels = RASTER_MAX_PIXELS);
