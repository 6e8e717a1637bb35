// The WinGDI renderer: the generic renderer with the slots that turn
// vertices into pixels replaced by drawing-layer calls.
#pragma once

#include <cstdint>

#include "graphics/kxgl/renderer.h"
#include "graphics/kxgl/settings.h"
#include "platform/gdi/gdi.h"

struct Dc_Surface;

// The WinGDI renderer's operations, shared by all its renderers.
const Kxgl_Renderer_Ops* dc_renderer_ops();
// The WinGDI driver's make_renderer slot.
Kxgl_Renderer* dc_renderer_new(Kxgl_Driver* driver, Kxgl_Display_Colors* colors, int32_t level, uint32_t full_mask);

void dc_renderer_set_color(Kxgl_Renderer* renderer, uint32_t index);
// The outline setting (64 and above bracket each outline stroke with round
// pen ends), which the drawing of lines reads.
kxgl_setting dc_outline_setting(Kxgl_Renderer* renderer);
// Device points are gdi_point pairs, top-down, each value held to 16 bits.
void dc_renderer_to_device(Kxgl_Renderer* renderer, Kxgl_Device_Points* buffer, const Kxgl_Point* vertices,
                           int32_t count);
void dc_renderer_draw_polyline(Kxgl_Renderer* renderer, Kxgl_Surface* surface);
void dc_renderer_draw_closed_polyline(Kxgl_Renderer* renderer, Kxgl_Surface* surface);
void dc_renderer_draw_polygon(Kxgl_Renderer* renderer, Kxgl_Surface* surface);
void dc_renderer_flush(Kxgl_Renderer* renderer);
void dc_renderer_draw_point(Kxgl_Renderer* renderer, Kxgl_Surface* surface, float x, float y);
// x, y: the world position of the image's lower-left corner; width and
// height: the drawn size in pixels; image: a 40-byte information header
// followed by its rows (each padded to 4 bytes).
void dc_renderer_draw_image(Kxgl_Renderer* renderer, Kxgl_Surface* surface, float x, float y, int32_t width,
                            int32_t height, const void* image);

void dc_draw_styled_segment(Kxgl_Renderer* renderer, Dc_Surface* surface, int32_t x0, int32_t y0, int32_t x1,
                            int32_t y1);
// 1 when (x, y) lies outside the box spanned by the two corners (edges inside).
int32_t dc_point_outside_box(int32_t x, int32_t y, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// 1 when the four points make an axis-aligned rectangle; its box (inclusive
// right and bottom) goes to `box`.
int32_t dc_polygon_is_rectangle(const gdi_point* points, int32_t count, gdi_rect* box);

// The device points of the last conversion.
inline gdi_point* dc_device_points(Kxgl_Renderer* renderer) {
  return static_cast<gdi_point*>(renderer->device_points.points);
}
