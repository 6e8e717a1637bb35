// The map descriptions behind the geographic conversion: a small text file
// that gives a raster map's geographic bounds and its size in pixels.
//
// Kept apart from the routine so that the reader can be fuzzed on its own.
#pragma once

#include <cstdint>
#include <cstdio>

struct ogdi_description {
  double north = 0.0;
  double east = 0.0;
  double south = 0.0;
  double west = 0.0;
  int32_t width = 0;
  int32_t height = 0;
};

// Reads the lines of f into desc (fields no line sets keep their values).
// True when width and height are non-zero and exactly four lines named a
// coordinate; reading stops after the line that makes it so.
bool ogdi_parse_description(FILE* f, ogdi_description& desc);

// The description in the file of that name, or the one last read with
// success when the name is the same. On failure desc may have been changed
// by the lines read and the remembered description stays.
bool ogdi_read_description(const char* name, ogdi_description& desc);

// Forgets the remembered description, so that the next read opens its file.
void ogdi_forget_description();

// The pixel of the position on the map: column from the west edge, row from
// the south edge, each clamped to 0 .. width (height). False, with column
// and row untouched, when the map has no extent or the position is NaN.
bool ogdi_geo_to_pixel(const ogdi_description& desc, double latitude, double longitude, int32_t& column,
                       int32_t& row);
