// The drawing layer's primitives drawn straight with the 2-D library under
// it, with no device context in between: the yardstick the benchmarks
// measure the layer against.
#pragma once

#include "platform/gdi/gdi.h"

struct gdi_ref_canvas;

// Colour canvases hold 32-bit pixels, mask canvases one alpha byte per pixel.
gdi_ref_canvas* gdi_ref_new(int width, int height, bool mask);
void gdi_ref_free(gdi_ref_canvas* canvas);

void gdi_ref_polyline(gdi_ref_canvas* c, const gdi_point* points, int count, int width,
                      uint32_t pen_style, const uint32_t* dashes, int dash_count, gdi_color color);
void gdi_ref_fill(gdi_ref_canvas* c, const gdi_point* points, int count, bool even_odd, gdi_color color);
void gdi_ref_rect(gdi_ref_canvas* c, int x, int y, int width, int height, gdi_color color);
void gdi_ref_copy(gdi_ref_canvas* dst, int x, int y, int width, int height, gdi_ref_canvas* src,
                  int sx, int sy);
// The source rectangle mapped onto a parallelogram, nearest pixel, through an
// optional mask canvas.
void gdi_ref_parallelogram(gdi_ref_canvas* dst, const gdi_point points[3], gdi_ref_canvas* src,
                           int sx, int sy, int width, int height, gdi_ref_canvas* mask);
