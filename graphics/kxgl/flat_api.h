// The flat drawing API: the procedural face of the graphics library. Every
// drawing call acts on the current driver's current renderer and does nothing
// (or returns its neutral value) when there is none; colour, pattern, setting
// and font calls reach the graphics system's objects. No entry prints.
#pragma once

#include <cstdint>

#include "graphics/kxgl/renderer.h"
#include "graphics/kxgl/settings.h"

struct Kxgl_Driver;
struct Kxgl_Colormap;
struct Kxgl_Font;
struct Kxgl_Damage;

// Library, driver and settings.
void kxgl_init();
void kxgl_terminate();
kxgl_setting kxgl_get_setting(int32_t key);
void kxgl_set_setting(int32_t key, kxgl_setting value);
Kxgl_Driver* kxgl_make_current(Kxgl_Driver* driver);
Kxgl_Driver* kxgl_current_driver();
void kxgl_clear_current_driver();
void kxgl_close_current_driver();
void kxgl_resize_driver(int32_t x, int32_t y, int32_t width, int32_t height);
void kxgl_get_window_size(int32_t* width, int32_t* height);
void kxgl_flush_current_driver();
int32_t kxgl_realize_palette();
int32_t kxgl_create_direct_renderer();
void kxgl_use_direct_renderer(uint8_t flag);
float kxgl_get_pixels_per_inch();
float kxgl_get_pixels_per_cm();
int32_t kxgl_query_front_surface();
int32_t kxgl_query_back_surface();
int16_t kxgl_next_raster_id();

// Layers.
int32_t kxgl_add_layer(uint32_t id);
int32_t kxgl_remove_layer(uint32_t id);
// Removes the layer in that slot, the first one included (a layer made on
// a renderer without layers takes slot 0, which kxgl_remove_layer keeps as
// the base layer): 1 when the slot held a layer and no longer does.
int32_t kxgl_remove_layer_slot(int32_t slot);
int32_t kxgl_get_layer_count();
void kxgl_select_layer(uint32_t id);
void kxgl_clear_layer();
int32_t kxgl_has_layer(int32_t slot);
int32_t kxgl_set_layer_visible(int32_t slot, int32_t flag);
int32_t kxgl_set_layer_priority(int32_t slot, int32_t priority);
int32_t kxgl_layer_priority_used(int32_t priority);

// Point buffer and primitives.
void kxgl_add_point(float x, float y);
void kxgl_add_vertex(const Kxgl_Point* point);
void kxgl_add_vertices(const Kxgl_Point* points, int32_t count);
void kxgl_begin_polyline();
void kxgl_end_polyline();
void kxgl_begin_closed_polyline();
void kxgl_end_closed_polyline();
void kxgl_begin_polygon();
void kxgl_end_polygon();
void kxgl_flush_renderer();
void kxgl_draw_point(float x, float y);
void kxgl_draw_image(float x, float y, int32_t width, int32_t height, const void* image);
int32_t kxgl_draw_line(float x0, float y0, float x1, float y1);
void kxgl_draw_rect(float x0, float y0, float x1, float y1, uint8_t filled);
void kxgl_draw_rect_outline(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void kxgl_draw_shape(int32_t count, const Kxgl_Point* points, uint8_t filled);

// Matrices and coordinates.
void kxgl_select_matrix(int32_t which);
void kxgl_load_identity();
void kxgl_load_matrix(const float* m);
void kxgl_get_matrix(float* out);
void kxgl_push_matrix();
void kxgl_pop_matrix();
void kxgl_multiply_matrix(const float* m);
void kxgl_scale(float sx, float sy, float sz);
void kxgl_rotate(int16_t angle, char axis);
void kxgl_translate(float tx, float ty, float tz);
void kxgl_world_to_device(float* x, float* y);
void kxgl_device_to_world(float* x, float* y);
void kxgl_transform_point(float* x, float* y);
void kxgl_inverse_transform_point(float* x, float* y);
void kxgl_set_world_window(float x0, float x1, float y0, float y1);

// Viewport and clip.
void kxgl_set_viewport(int32_t x, int32_t y, int32_t width, int32_t height);
void kxgl_get_viewport(int32_t* x, int32_t* y, int32_t* width, int32_t* height);
void kxgl_push_viewport();
void kxgl_pop_viewport();
void kxgl_set_clip(int32_t x, int32_t y, int32_t width, int32_t height);
void kxgl_get_clip(int32_t* x, int32_t* y, int32_t* width, int32_t* height);
// See kxgl_damage (surface.h); the current renderer's clip takes it at once.
void kxgl_set_damage(const Kxgl_Damage* damage);
// 1 when the current driver can redraw a damaged part alone: it draws into
// one off-screen surface whose changed part alone is copied to the window.
int32_t kxgl_damage_supported();
void kxgl_push_clip();
void kxgl_pop_clip();

// Attributes.
void kxgl_set_color(uint32_t color);
uint32_t kxgl_get_color();  // 0xFFFFFFFF (-1) without a render state
// A direct colour: the render state's colour becomes the packed red, green
// and blue (kxgl_packed_rgb), the opacity goes to the renderer's alpha.
void kxgl_set_rgba_color(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);
void kxgl_set_line_width(float width);
float kxgl_get_line_width();
void kxgl_define_line_style(int32_t id, uint16_t bits);
void kxgl_set_line_style(int32_t id);
int32_t kxgl_get_line_style();
void kxgl_set_dash_bits(uint32_t value);
void kxgl_set_outline_flag(uint32_t value);
void kxgl_set_smoothing(uint32_t mode);
uint32_t kxgl_get_smoothing();
void kxgl_set_alpha(uint16_t alpha);
void kxgl_set_fill_pattern(int32_t id);
int32_t kxgl_get_fill_pattern();
void kxgl_disable_line_styles();
void kxgl_enable_line_styles();
void kxgl_disable_line_widths();
void kxgl_enable_line_widths();

// Patterns.
bool kxgl_define_bitmap_pattern(int32_t id, uint16_t size, const uint16_t* rows);
bool kxgl_define_image_pattern(int32_t id, int32_t width, int32_t height, const uint8_t* pixels, Kxgl_Colormap* map);
bool kxgl_define_texture(int32_t id, int32_t width, int32_t height, void* rgba_pixels);
void kxgl_delete_pattern(int32_t id);
int32_t kxgl_modify_pattern_rgba(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height,
                                 const uint32_t* source, int32_t source_width, int32_t source_height,
                                 uint8_t channels, uint8_t operation);
int32_t kxgl_modify_pattern_hsv(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height, const float* source,
                                int32_t source_width, int32_t source_height, uint8_t channels, uint8_t operation);

// Display colours.
int32_t kxgl_get_color_count();
int32_t kxgl_get_last_user_color();
int32_t kxgl_first_reserved_color();
int32_t kxgl_second_reserved_color();
int32_t kxgl_third_reserved_color();
int32_t kxgl_fourth_reserved_color();
int32_t kxgl_get_color_depth();
int32_t kxgl_query_color_depth();
void kxgl_define_display_color(int32_t index, uint16_t red, uint16_t green, uint16_t blue);
int32_t kxgl_set_palette_colors(int32_t first, int32_t count, const uint8_t* colours);
int32_t kxgl_set_color_rgb(const uint8_t* colour, int32_t index);
int32_t kxgl_dim_colors(int32_t first, int32_t last, float percent);

// Fonts.
void kxgl_set_font(Kxgl_Font* font);
Kxgl_Font* kxgl_get_font();
void kxgl_draw_text(const char* text, int32_t length, float* x, float* y, uint8_t advance);
void kxgl_get_text_extent(const char* text, int32_t length, float* width, float* height);
void kxgl_get_char_advance(float* height, float* advance, float* descent, uint16_t code, uint8_t last);
const char* kxgl_find_font_file(const char* family);

// Cursor.
uint32_t kxgl_get_cursor_color();  // 0xFFFFFFFF (-1) without driver or cursor
void kxgl_set_cursor(int32_t shape, uint32_t color);
bool kxgl_prepare_cursor(int32_t shape, uint32_t color, intptr_t value);

// Output.
void kxgl_end_page();
void kxgl_clear_back_buffer();
int32_t kxgl_save_image(const char* file_name);
int32_t kxgl_save_image_scaled(const char* file_name, float x_scale, float y_scale);
int32_t kxgl_save_thumbnail(const char* file_name, int32_t size);
int32_t kxgl_scaled_image_size(float x_scale, float y_scale);

// The thumbnail's reduction of a saved 24-bit BMP file to 8 bits; none
// installed keeps the 24-bit file.
using kxgl_bmp_reduce_fn = int32_t (*)(const char* file_name);
void kxgl_set_thumbnail_reducer(kxgl_bmp_reduce_fn reduce);
