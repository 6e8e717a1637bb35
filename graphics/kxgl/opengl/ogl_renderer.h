// The OpenGL renderer: the generic renderer whose attribute, matrix, clip
// and drawing slots also reach the current OpenGL context.
#pragma once

#include <cstdint>

#include "graphics/kxgl/renderer.h"

struct Ogl_Tile_Set;
struct Kxgl_Pattern;

struct Ogl_Render_State : Kxgl_Render_State {
  float miter_factor;              // times the line width: the miter limit
  int32_t line_polygon_threshold;  // lines at least this wide are polygons
  uint8_t shade_model;             // the clip also sets the shade model
};

// One joint of a wide line: offsets towards the previous point (0-3), the
// next point (4-7) and the corners the segments meeting there use (8-15).
struct Ogl_Join {
  float r[16];
};

// The OpenGL driver's renderer factory.
Kxgl_Renderer* ogl_create_renderer(Kxgl_Driver* driver, Kxgl_Display_Colors* colors, int32_t level,
                                   uint32_t plane_mask);
Kxgl_Renderer* ogl_renderer_new(uint32_t size, Kxgl_Driver* driver, Kxgl_Display_Colors* colors, int32_t level,
                                uint32_t plane_mask);
void ogl_renderer_init(Kxgl_Renderer* renderer);
Kxgl_Render_State* ogl_render_state_new(Kxgl_Driver* driver, Kxgl_Display_Colors* colors);
const Kxgl_Renderer_Ops* ogl_renderer_ops(bool rgba);

void ogl_renderer_set_viewport(Kxgl_Renderer* renderer, int32_t x, int32_t y, int32_t width, int32_t height);
void ogl_renderer_push_viewport(Kxgl_Renderer* renderer);
void ogl_renderer_pop_viewport(Kxgl_Renderer* renderer);
void ogl_renderer_set_clip(Kxgl_Renderer* renderer, int32_t x, int32_t y, int32_t width, int32_t height);
void ogl_renderer_set_smoothing(Kxgl_Renderer* renderer, uint32_t mode);
void ogl_renderer_set_alpha(Kxgl_Renderer* renderer, uint16_t alpha);
void ogl_renderer_set_color_rgba(Kxgl_Renderer* renderer, uint32_t color);
void ogl_renderer_set_color_index(Kxgl_Renderer* renderer, uint32_t color);
void ogl_renderer_set_line_width(Kxgl_Renderer* renderer, float width);
void ogl_renderer_set_line_style(Kxgl_Renderer* renderer, Kxgl_Line_Style* style);
void ogl_renderer_set_fill_pattern(Kxgl_Renderer* renderer, Kxgl_Pattern* pattern);
void ogl_renderer_load_identity(Kxgl_Renderer* renderer);
void ogl_renderer_load_matrix(Kxgl_Renderer* renderer, const float* m);
void ogl_renderer_push_matrix(Kxgl_Renderer* renderer);
void ogl_renderer_pop_matrix(Kxgl_Renderer* renderer);
void ogl_renderer_to_device(Kxgl_Renderer* renderer, Kxgl_Device_Points* buffer, const Kxgl_Point* points,
                            int32_t count);
void ogl_renderer_scale(Kxgl_Renderer* renderer, float sx, float sy, float sz);
void ogl_renderer_rotate(Kxgl_Renderer* renderer, int16_t angle, uint8_t axis);
void ogl_renderer_translate(Kxgl_Renderer* renderer, float tx, float ty, float tz);
void ogl_renderer_multiply_matrix(Kxgl_Renderer* renderer, const float* m);
void ogl_renderer_draw_image(Kxgl_Renderer* renderer, Kxgl_Surface* surface, float x, float y, int32_t width,
                             int32_t height, const void* image);
void ogl_renderer_begin_mask(Kxgl_Renderer* renderer);
void ogl_renderer_disable_mask(Kxgl_Renderer* renderer);
void ogl_renderer_enable_color_writes(Kxgl_Renderer* renderer);
void ogl_renderer_set_mask_mode(Kxgl_Renderer* renderer, uint8_t inside);
void ogl_renderer_keep_mask(Kxgl_Renderer* renderer);
void ogl_renderer_clear_rgba(Kxgl_Surface* surface, Kxgl_Renderer* renderer);
void ogl_renderer_clear_index(Kxgl_Surface* surface, Kxgl_Renderer* renderer);

// The drawing slots.
void ogl_renderer_draw_polygon(Kxgl_Renderer* renderer, Kxgl_Surface* surface);
void ogl_renderer_draw_closed_polyline(Kxgl_Renderer* renderer, Kxgl_Surface* surface);
void ogl_renderer_draw_polyline(Kxgl_Renderer* renderer, Kxgl_Surface* surface);
void ogl_renderer_flush(Kxgl_Renderer* renderer);
void ogl_renderer_draw_point(Kxgl_Renderer* renderer, Kxgl_Surface* surface, float x, float y);
void ogl_renderer_compute_tex_coords(Kxgl_Renderer* renderer);

// Builds the texture tiles of an RGBA pattern; null when a tile cannot be made.
Ogl_Tile_Set* ogl_build_tile_set(const Kxgl_Pattern* pattern, int32_t tile_size_setting);
// Sends the state's colour and opacity: RGBA colours set without the
// colour slot reach OpenGL this way before each primitive.
void ogl_send_color(Kxgl_Renderer* renderer);
// Sets the raster position to a world point, also when it lies outside the
// viewport, where glRasterPos alone would drop what is drawn there.
void ogl_raster_pos(float x, float y);

// Wide-line geometry.
// Where the lines through (a1, a2) and (b1, b2) meet; false when parallel
// (opposite slopes count as parallel) or both vertical.
bool ogl_line_intersection(const Kxgl_Point& a1, const Kxgl_Point& a2, const Kxgl_Point& b1,
                           const Kxgl_Point& b2, Kxgl_Point* out);
// The joint records of a wide line of `count` points and width `width`.
void ogl_compute_joins(const Kxgl_Point* points, int32_t count, bool closed, float width, float miter_limit,
                       Ogl_Join* joins);
// The stipple of one segment given the phase at its start; returns the
// phase at its end. The pattern to draw the segment with goes to `pattern`.
int32_t ogl_segment_stipple(uint16_t bits, float length, int32_t phase, uint16_t* pattern);
// Points drawn since the last glFlush.
int32_t ogl_flush_counter();
