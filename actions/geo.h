// The geographic conversion routine: a latitude and longitude as the pixel
// of a raster map whose extent a small description file gives.
#pragma once

#include <cstdint>

// 1 with column and row set when the map named (or, failing that, the name
// with its first ".ogdi" and what follows replaced by ".txt") has a usable
// description; 0 with column and row untouched otherwise.
int32_t Ogdi_Geo_To_Pixel(const char* name, int32_t* column, int32_t* row, float latitude, float longitude);
