// The PostScript renderer: every drawing call becomes PostScript text in the
// page's file. The viewport, clips and projections are in the drawing's
// pixels, bottom-up, as on the screen; the page's points (scaled and offset
// so that the printed CRT sits where the print options put it) are reached
// only where a point or a clip is written.
// Layers, points, images and colour-image fills are not drawn on paper.
#pragma once

#include <cstdint>

#include "graphics/kxgl/renderer.h"

struct Kxgl_Pattern;

struct Ps_Render_State : Kxgl_Render_State {
  float saturation;  // setting 54 / 1000; 0 and 1 leave colours alone
  float scale;       // points per pixel of the drawing
  int32_t page_x, page_y;  // where the drawing's origin lies on the page, in points
  // The state's colour whose SRGB the page has: a direct colour set without
  // the colour slot is written before the next primitive.
  uint32_t written_color;
};

Kxgl_Renderer* ps_renderer_new(Kxgl_Driver* driver, Kxgl_Display_Colors* colors, int32_t level, uint32_t full_mask);
Ps_Render_State* ps_render_state_new(Kxgl_Driver* driver, Kxgl_Display_Colors* colors);
// The state, or null when the renderer is not a PostScript one.
Ps_Render_State* ps_render_state_of(Kxgl_Renderer* renderer);
const Kxgl_Renderer_Ops* ps_renderer_ops();

void ps_renderer_clear_layer(Kxgl_Renderer* renderer);
int32_t ps_renderer_add_layer(Kxgl_Renderer* renderer, uint32_t id);
void ps_renderer_remove_layer(Kxgl_Renderer* renderer, uint32_t id);
void ps_renderer_set_viewport(Kxgl_Renderer* renderer, int32_t x, int32_t y, int32_t width, int32_t height);
void ps_renderer_pop_viewport(Kxgl_Renderer* renderer);
void ps_renderer_set_clip(Kxgl_Renderer* renderer, int32_t x, int32_t y, int32_t width, int32_t height);
void ps_renderer_get_clip(Kxgl_Renderer* renderer, int32_t* x, int32_t* y, int32_t* width, int32_t* height);
void ps_renderer_pop_clip(Kxgl_Renderer* renderer);
bool ps_renderer_clip_rect(Kxgl_Renderer* renderer, Kxgl_Rect* box);
void ps_renderer_select_layer(Kxgl_Renderer* renderer, uint32_t id);
void ps_renderer_set_color(Kxgl_Renderer* renderer, uint32_t index);
void ps_renderer_set_line_width(Kxgl_Renderer* renderer, float width);
void ps_renderer_set_line_style(Kxgl_Renderer* renderer, Kxgl_Line_Style* style);
// A point of the drawing's pixels as a point of the page.
void ps_page_point(Kxgl_Renderer* renderer, float* x, float* y);
void ps_renderer_to_device(Kxgl_Renderer* renderer, Kxgl_Device_Points* buffer, const Kxgl_Point* vertices,
                           int32_t count);
void ps_renderer_draw_polyline(Kxgl_Renderer* renderer, Kxgl_Surface* surface);
void ps_renderer_draw_closed_polyline(Kxgl_Renderer* renderer, Kxgl_Surface* surface);
void ps_renderer_draw_polygon(Kxgl_Renderer* renderer, Kxgl_Surface* surface);

void ps_fill_stipple(Kxgl_Surface* surface, Kxgl_Renderer* renderer, Kxgl_Pattern* pattern);
void ps_pattern_surface_prepare(Kxgl_Surface* pattern_surface, int32_t width, int32_t height, Kxgl_Pattern* pattern);
void ps_expand_stipple(uint32_t* bits, int32_t width, int32_t height, const uint32_t* pattern_rows, bool flip);
