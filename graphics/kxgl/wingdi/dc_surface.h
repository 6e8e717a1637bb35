// WinGDI surfaces: a device context with, for the off-screen kinds, a bitmap
// selected into it; one-bit companion masks record where a layer was drawn.
#pragma once

#include <cstdint>

#include "graphics/kxgl/display_colors.h"
#include "graphics/kxgl/renderer.h"
#include "graphics/kxgl/surface.h"
#include "platform/gdi/gdi.h"

struct Dc_Pen_Entry;
struct Dc_Brush_Entry;

struct Dc_Surface : Kxgl_Surface {
  gdi_dc* dc;
  gdi_bitmap* previous_bitmap;  // what the context held before the own bitmap
  gdi_bitmap* own_bitmap;
  int32_t mask_tracking;  // with full refresh: primitives are drawn again into the companion
  Kxgl_Surface* companion;  // one-bit mask (kind 5) or mask holder (kind 7); referenced
  Dc_Pen_Entry* pen;
  Dc_Brush_Entry* brush;
  gdi_region* clip;
  uint8_t one_bit;
};

// The WinGDI driver's make_surface slot; kinds 1 to 7 (Kxgl surface kinds).
Kxgl_Surface* dc_surface_new(Kxgl_Driver* driver, Kxgl_Display_Colors* colors, uint8_t kind, int32_t x,
                             int32_t y, int32_t width, int32_t height, uint32_t plane_mask, intptr_t spare);
// 1 when a new bitmap was made, else 0.
int32_t dc_surface_resize(Kxgl_Surface* surface, int32_t x, int32_t y, int32_t width, int32_t height,
                          int32_t flag);
void dc_surface_destroy(Kxgl_Object* surface);
// A rectangle in the library's bottom-up pixel coordinates.
void dc_surface_set_clip_region(Kxgl_Surface* surface, int32_t x, int32_t y, int32_t width, int32_t height);
int32_t dc_surface_realize_palette(Kxgl_Surface* surface, uint8_t foreground);
int32_t dc_surface_no_palette(Kxgl_Surface* surface, uint8_t foreground);
void dc_surface_clear(Kxgl_Surface* surface, Kxgl_Renderer* renderer);
void dc_surface_copy_to(Kxgl_Surface* destination, Kxgl_Surface* source, Kxgl_Renderer* renderer);
// The rectangle is inclusive, in the source.
void dc_surface_copy_area(Kxgl_Surface* destination, int32_t x, int32_t y, Kxgl_Renderer* renderer,
                          Kxgl_Surface* source, const Kxgl_Rect* rect);
int32_t dc_surface_save_image(Kxgl_Surface* surface, Kxgl_Renderer* renderer, const char* file_name);
int32_t dc_surface_save_image_scaled(Kxgl_Surface* surface, Kxgl_Renderer* renderer, const char* file_name,
                                     float x_scale, float y_scale);
void dc_surface_set_mask_tracking(Kxgl_Surface* surface, int32_t on);

// A packed 24-bit DIB of a bitmap: header followed by bottom-up BGR rows.
// Freed with dc_free_dib.
struct Dc_Dib {
  gdi_dib_header header;
  uint8_t* pixels;
  size_t size;
};
Dc_Dib* dc_bitmap_to_dib(gdi_bitmap* bitmap, gdi_palette* palette);
void dc_free_dib(Dc_Dib* dib);

// The WinGDI surface of a Kxgl surface, or null when it is of another kind.
inline Dc_Surface* dc_surface_of(Kxgl_Surface* surface) {
  return surface && surface->type_tag == KXGL_TAG_WINGDI_SURFACE ? static_cast<Dc_Surface*>(surface) : nullptr;
}
// The DC of the driver's front surface, which the others are made compatible
// with; null while it has none.
gdi_dc* dc_front_dc(Kxgl_Driver* driver);

// Text drawn while the surface's mask is tracked is drawn once more, in the
// mask's colour, into the companion: draw(companion, x, y) draws it there
// from the same pen.
template <typename Draw>
void dc_text_on_companion(Dc_Surface* s, Kxgl_Render_State* state, float x, float y, Draw draw) {
  if (!(s->full_refresh && s->mask_tracking && s->companion && s->display_colors)) return;
  Kxgl_Display_Colors* colors = s->display_colors;
  const uint32_t saved = state->color;
  state->color = colors->device_color(colors, -2);
  draw(s->companion, x, y);
  state->color = saved;
}
