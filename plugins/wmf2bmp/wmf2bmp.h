// The ".emf" and ".wmf" raster converter: enhanced, Windows and placeable
// Windows metafiles played into a screen bitmap sized by their frame, written
// as 32-bit BMPs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/gdi/gdi.h"
#include "plugins/raster_bmp/raster_bmp.h"

// The "RASTER" rows' entry: the BMP's name (malloc'd, the caller's) or null.
char* wmf2bmp(const char* name);
// Points the metafile player's reports at the program's error printing.
void wmf2bmp_install();

// A frame in hundredths of a millimetre to pixels of a screen of `res`
// pixels over `size` millimetres, each edge truncated. False when a metric
// is not positive or an edge does not fit.
bool wmf_frame_pixels(const gdi_rect& frame, int res_x, int res_y, int size_x, int size_y, gdi_rect* out);

// Plays a whole metafile held in memory into a picture of (right, bottom)
// pixels of its frame on the screen, 32 bits a pixel. False for bytes that
// are no metafile, a frame of no pixels or of more than `max_pixels`.
bool wmf_render(const uint8_t* data, size_t size, raster_picture& picture, uint64_t max_pixels = RASTER_MAX_PIXELS);
