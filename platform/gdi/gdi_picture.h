// Pictures: the pixels one drawing sets on a bitmap, kept so that the same
// drawing again costs a copy. A drawing can be kept when every pixel it sets
// is a plain copy of a colour: it is drawn twice on a spare bitmap, once over
// black and once over white, and a pixel that differs between the two but is
// not the background in either was blended or combined with what lay below.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/gdi/gdi.h"

struct gdi_picture;

// Draws `draw` twice into a spare bitmap of the size of the 32-bit bitmap
// selected in the memory context `dc`, the context's clip as it stands, and
// selects the context's bitmap back. Null when the drawing cannot be kept
// (other contexts or depths, blending, no memory).
gdi_picture* gdi_picture_record(gdi_dc* dc, void (*draw)(void* arg), void* arg);
// Sets the picture's pixels on the context's bitmap inside its clip, and
// adds the rectangle it changed to `touched`.
void gdi_picture_show(gdi_dc* dc, const gdi_picture* picture, gdi_rect* touched);
void gdi_picture_free(gdi_picture* picture);
size_t gdi_picture_bytes(const gdi_picture* picture);
// The rectangle the picture covers (right and bottom exclusive).
gdi_rect gdi_picture_box(const gdi_picture* picture);
