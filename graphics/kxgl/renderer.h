// The renderer: the drawing state machine of a driver. Its 61 operation slots
// are the whole drawing vocabulary of the library; the base implementations
// here (and in transform.cpp for the point buffer and matrices) are the
// defaults every back-end keeps unless it replaces a slot. The slots live in
// one record per back-end, which every renderer of it points at: callers
// call renderer->ops->slot(renderer, ...).
//
// The render state holds the current attributes, the software matrix stack
// and the viewport and clip stacks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/kxgl/object.h"

struct Kxgl_Driver;
struct Kxgl_Renderer;
struct Kxgl_Surface;
struct Kxgl_Display_Colors;
struct Kxgl_Line_Style;
struct Kxgl_Pattern;
struct Kxgl_Font;
struct Kxgl_Rect;

struct Kxgl_Point {
  float x, y;
};

// What a back-end's to_device fills: its device points (their form is the
// back-end's: integer or float pairs) and the box of the last conversion.
struct Kxgl_Device_Points {
  void* points;
  int32_t capacity;
  int32_t count;
  int32_t min_x, min_y, max_x, max_y;
};
// Room for count points of point_size bytes, grown a step beyond so that a
// run of slightly longer shapes does not grow it each time; false when the
// room cannot be had (the points stay as they were).
bool kxgl_device_points_reserve(Kxgl_Device_Points* points, int32_t count, size_t point_size);

// Viewport and clip records: device coordinates, y growing upward.
struct Kxgl_Box {
  int32_t left, top, right, bottom;
};

constexpr int32_t KXGL_STACK_DEPTH = 15;  // viewport and clip records
constexpr int32_t KXGL_MATRIX_STEP = 16;  // matrices added at a time
constexpr int32_t KXGL_POINT_STEP = 500;  // points added at a time
constexpr int32_t KXGL_LAYER_SLOTS = 33;
constexpr int32_t KXGL_TOP_LAYER_SLOT = 32;

struct Kxgl_Render_State : Kxgl_Object {
  uint32_t line_kind;  // 0 solid, 7 patterned
  uint32_t outline_flag;
  float line_width;
  Kxgl_Line_Style* line_style;  // record of the pattern table
  Kxgl_Pattern* fill_pattern;   // record of the pattern table
  uint32_t color;
  uint32_t smoothing;  // 0 off, 1 lines, 2 lines and polygons
  uint16_t alpha;
  Kxgl_Font* font;  // not referenced
  float* matrices;  // 16 floats each, by columns
  float* matrix;    // the current one
  int32_t matrix_capacity;
  Kxgl_Box viewports[KXGL_STACK_DEPTH];
  Kxgl_Box* viewport;
  float x_scale, y_scale, x_offset, y_offset;  // device mapping
  uint8_t normalised;
  Kxgl_Box clips[KXGL_STACK_DEPTH];
  Kxgl_Box* clip;
};

// The renderer's operations: one constant record per back-end, shared by all
// its renderers. A back-end writes only the slots it replaces; every slot it
// leaves empty is taken from kxgl_renderer_defaults.
struct Kxgl_Renderer_Ops {
  /* 0 */ void (*compose_layers)(Kxgl_Renderer* renderer, Kxgl_Surface* target) = nullptr;
  /* 1 */ void (*resize)(Kxgl_Renderer* renderer, int32_t width, int32_t height, Kxgl_Driver* driver) = nullptr;
  /* 2 */ void (*clear_layer)(Kxgl_Renderer* renderer) = nullptr;
  /* 3 */ void (*realize_palette)(Kxgl_Renderer* renderer, uint8_t flag) = nullptr;
  /* 4 */ int32_t (*add_layer)(Kxgl_Renderer* renderer, uint32_t id) = nullptr;
  /* 5 */ void (*remove_layer)(Kxgl_Renderer* renderer, uint32_t id) = nullptr;
  /* 6 */ void (*set_viewport)(Kxgl_Renderer* renderer, int32_t x, int32_t y, int32_t width, int32_t height) = nullptr;
  /* 7 */ void (*get_viewport)(Kxgl_Renderer* renderer, int32_t* x, int32_t* y, int32_t* width, int32_t* height) = nullptr;
  /* 8 */ void (*push_viewport)(Kxgl_Renderer* renderer) = nullptr;
  /* 9 */ void (*pop_viewport)(Kxgl_Renderer* renderer) = nullptr;
  /* 10 */ void (*set_clip)(Kxgl_Renderer* renderer, int32_t x, int32_t y, int32_t width, int32_t height) = nullptr;
  /* 11 */ void (*get_clip)(Kxgl_Renderer* renderer, int32_t* x, int32_t* y, int32_t* width, int32_t* height) = nullptr;
  /* 12 */ void (*push_clip)(Kxgl_Renderer* renderer) = nullptr;
  /* 13 */ void (*pop_clip)(Kxgl_Renderer* renderer) = nullptr;
  /* 14 */ bool (*clip_rect)(Kxgl_Renderer* renderer, Kxgl_Rect* rect) = nullptr;
  /* 15 */ void (*select_layer)(Kxgl_Renderer* renderer, uint32_t id) = nullptr;
  /* 16 */ void (*set_smoothing)(Kxgl_Renderer* renderer, uint32_t mode) = nullptr;
  /* 17 */ void (*set_alpha)(Kxgl_Renderer* renderer, uint16_t alpha) = nullptr;
  /* 18 */ void (*set_color)(Kxgl_Renderer* renderer, uint32_t color) = nullptr;
  /* 19 */ void (*set_line_width)(Kxgl_Renderer* renderer, float width) = nullptr;
  /* 20 */ void (*set_line_style)(Kxgl_Renderer* renderer, Kxgl_Line_Style* style) = nullptr;
  /* 21 */ void (*set_fill_pattern)(Kxgl_Renderer* renderer, Kxgl_Pattern* pattern) = nullptr;
  /* 22 */ void (*set_dash_bits)(Kxgl_Renderer* renderer, uint32_t value) = nullptr;
  /* 23 */ void (*set_outline_flag)(Kxgl_Renderer* renderer, uint32_t value) = nullptr;
  /* 24 */ void (*load_identity)(Kxgl_Renderer* renderer) = nullptr;
  /* 25 */ void (*load_matrix)(Kxgl_Renderer* renderer, const float* m) = nullptr;
  /* 26 */ void (*push_matrix)(Kxgl_Renderer* renderer) = nullptr;
  /* 27 */ void (*pop_matrix)(Kxgl_Renderer* renderer) = nullptr;
  /* 28 */ void (*get_matrix)(Kxgl_Renderer* renderer, float* out) = nullptr;
  /* 29 */ void (*to_device)(Kxgl_Renderer* renderer, Kxgl_Device_Points* buffer, const Kxgl_Point* points,
                             int32_t count) = nullptr;
  /* 30 */ void (*device_to_world)(Kxgl_Renderer* renderer, float* x, float* y) = nullptr;
  /* 31 */ void (*world_to_device)(Kxgl_Renderer* renderer, float* x, float* y) = nullptr;
  /* 32 */ void (*inverse_transform)(Kxgl_Renderer* renderer, float* x, float* y) = nullptr;
  /* 33 */ void (*transform)(Kxgl_Renderer* renderer, float* x, float* y) = nullptr;
  /* 34 */ void (*scale)(Kxgl_Renderer* renderer, float sx, float sy, float sz) = nullptr;
  /* 35 */ void (*rotate)(Kxgl_Renderer* renderer, int16_t angle, uint8_t axis) = nullptr;
  /* 36 */ void (*translate)(Kxgl_Renderer* renderer, float tx, float ty, float tz) = nullptr;
  /* 37 */ void (*multiply_matrix)(Kxgl_Renderer* renderer, const float* m) = nullptr;
  /* 38 */ void (*set_world_window)(Kxgl_Renderer* renderer, float x0, float x1, float y0, float y1) = nullptr;
  /* 39 */ void (*add_vertices)(Kxgl_Renderer* renderer, const Kxgl_Point* points, int32_t count) = nullptr;
  /* 40 */ void (*compute_tex_coords)(Kxgl_Renderer* renderer) = nullptr;
  /* 41 */ void (*begin_polyline)(Kxgl_Renderer* renderer) = nullptr;
  /* 42 */ void (*draw_polyline)(Kxgl_Renderer* renderer, Kxgl_Surface* surface) = nullptr;
  /* 43 */ void (*begin_closed_polyline)(Kxgl_Renderer* renderer) = nullptr;
  /* 44 */ void (*draw_closed_polyline)(Kxgl_Renderer* renderer, Kxgl_Surface* surface) = nullptr;
  /* 45 */ void (*begin_polygon)(Kxgl_Renderer* renderer) = nullptr;
  /* 46 */ void (*draw_polygon)(Kxgl_Renderer* renderer, Kxgl_Surface* surface) = nullptr;
  /* 47 */ void (*flush)(Kxgl_Renderer* renderer) = nullptr;
  /* 48 */ void (*draw_point)(Kxgl_Renderer* renderer, Kxgl_Surface* surface, float x, float y) = nullptr;
  // The image is a device-independent bitmap: a 40-byte information header
  // followed by its pixels.
  /* 49 */ void (*draw_image)(Kxgl_Renderer* renderer, Kxgl_Surface* surface, float x, float y, int32_t width,
                              int32_t height, const void* image) = nullptr;
  /* 50 */ void (*set_font)(Kxgl_Renderer* renderer, Kxgl_Font* font) = nullptr;
  /* 51 */ Kxgl_Font* (*get_font)(Kxgl_Renderer* renderer) = nullptr;
  /* 52 */ void (*begin_mask)(Kxgl_Renderer* renderer) = nullptr;
  /* 53 */ void (*disable_mask)(Kxgl_Renderer* renderer) = nullptr;
  /* 54 */ void (*enable_color_writes)(Kxgl_Renderer* renderer) = nullptr;
  /* 55 */ void (*set_mask_mode)(Kxgl_Renderer* renderer, uint8_t inside) = nullptr;
  /* 56 */ void (*keep_mask)(Kxgl_Renderer* renderer) = nullptr;
  /* 57 */ void (*reserved)(Kxgl_Renderer* renderer) = nullptr;
  /* 58 */ int32_t (*set_layer_visible)(Kxgl_Renderer* renderer, int32_t slot, int32_t flag) = nullptr;
  /* 59 */ int32_t (*set_layer_priority)(Kxgl_Renderer* renderer, int32_t slot, int32_t priority) = nullptr;
  /* 60 */ int32_t (*layer_priority_used)(Kxgl_Renderer* renderer, int32_t priority) = nullptr;
};

constexpr int KXGL_RENDERER_SLOT_COUNT = 61;
static_assert(sizeof(Kxgl_Renderer_Ops) == KXGL_RENDERER_SLOT_COUNT * sizeof(void (*)()),
              "the renderer's operations are its slots and nothing else");

struct Kxgl_Renderer : Kxgl_Object {
  const Kxgl_Renderer_Ops* ops;  // never null
  // Point buffer: the primitive being built is points[start .. start + count).
  Kxgl_Point* points;
  int32_t point_capacity;
  int32_t point_start;
  uint8_t keep_start;
  int32_t point_count;
  uintptr_t backend_words[8];  // the back-ends' own (pointers, capacities, counts)
  Kxgl_Device_Points device_points;
  Kxgl_Surface* surface;  // own drawing surface, referenced
  Kxgl_Driver* driver;    // not referenced
  int32_t layer_count;
  Kxgl_Surface* layers[KXGL_LAYER_SLOTS];  // each referenced
  Kxgl_Surface* current_surface;           // a layer or the own surface
  uint32_t layer_selector;
  uint32_t background_color;
  uint32_t full_mask;
  Kxgl_Render_State* state;  // referenced
};

// The defaults of every slot.
extern const Kxgl_Renderer_Ops kxgl_renderer_defaults;
// `base` with each slot that `overrides` fills replaced: how a back-end's
// record is made, once, from the defaults and the slots it writes.
Kxgl_Renderer_Ops kxgl_renderer_ops_over(const Kxgl_Renderer_Ops& base, const Kxgl_Renderer_Ops& overrides);
// The record a renderer of `ops` changes to when it draws on more than one
// layer: layered drawing needs the default clear_layer and select_layer,
// whatever a back-end writes for drawing on one surface. Made once per
// record and kept for the run; `ops` itself when it has them already.
const Kxgl_Renderer_Ops* kxgl_renderer_layered_ops(const Kxgl_Renderer_Ops* ops);
// The same for any set of replaced slots: one record per (ops, overrides)
// pair, kept for the run.
const Kxgl_Renderer_Ops* kxgl_renderer_ops_derived(const Kxgl_Renderer_Ops* ops, const Kxgl_Renderer_Ops* overrides);

// Constructors and life cycle. A renderer starts with `ops`; null gives the
// defaults.
Kxgl_Renderer* kxgl_renderer_new(uint32_t size, Kxgl_Driver* driver, Kxgl_Display_Colors* colors, int32_t level,
                                 uint32_t full_mask, const Kxgl_Renderer_Ops* ops);
// The render state holds one reference on return: the renderer that
// stores it owns that reference.
Kxgl_Render_State* kxgl_render_state_new(Kxgl_Driver* driver, Kxgl_Display_Colors* colors, uint32_t size);
void kxgl_render_state_destroy(Kxgl_Object* state);
void kxgl_renderer_init(Kxgl_Renderer* renderer);
void kxgl_renderer_destroy(Kxgl_Object* renderer);

// Layer helpers.
int32_t kxgl_renderer_slot_of_id(Kxgl_Renderer* renderer, uint32_t id);
int32_t kxgl_renderer_first_layer(Kxgl_Renderer* renderer);
// Removes the layer of that slot, slot 0 included (an id of 0 names the
// base layer, which remove_layer keeps).
void kxgl_renderer_remove_layer_slot(Kxgl_Renderer* renderer, int32_t slot);
uint32_t kxgl_renderer_layers_stamp(Kxgl_Renderer* renderer);
void kxgl_driver_update_refresh_modes(Kxgl_Driver* driver);

// Base slots.
void kxgl_renderer_compose_layers(Kxgl_Renderer* renderer, Kxgl_Surface* target);
void kxgl_renderer_resize(Kxgl_Renderer* renderer, int32_t width, int32_t height, Kxgl_Driver* driver);
void kxgl_renderer_clear_layer(Kxgl_Renderer* renderer);
void kxgl_renderer_realize_palette(Kxgl_Renderer* renderer, uint8_t flag);
int32_t kxgl_renderer_add_layer(Kxgl_Renderer* renderer, uint32_t id);
void kxgl_renderer_remove_layer(Kxgl_Renderer* renderer, uint32_t id);
void kxgl_renderer_set_viewport(Kxgl_Renderer* renderer, int32_t x, int32_t y, int32_t width, int32_t height);
void kxgl_renderer_get_viewport(Kxgl_Renderer* renderer, int32_t* x, int32_t* y, int32_t* width, int32_t* height);
void kxgl_renderer_push_viewport(Kxgl_Renderer* renderer);
void kxgl_renderer_pop_viewport(Kxgl_Renderer* renderer);
void kxgl_renderer_set_clip(Kxgl_Renderer* renderer, int32_t x, int32_t y, int32_t width, int32_t height);
void kxgl_renderer_get_clip(Kxgl_Renderer* renderer, int32_t* x, int32_t* y, int32_t* width, int32_t* height);
void kxgl_renderer_push_clip(Kxgl_Renderer* renderer);
void kxgl_renderer_pop_clip(Kxgl_Renderer* renderer);
bool kxgl_renderer_clip_rect(Kxgl_Renderer* renderer, Kxgl_Rect* rect);
void kxgl_renderer_select_layer(Kxgl_Renderer* renderer, uint32_t id);
void kxgl_renderer_set_smoothing(Kxgl_Renderer* renderer, uint32_t mode);
void kxgl_renderer_set_alpha(Kxgl_Renderer* renderer, uint16_t alpha);
void kxgl_renderer_set_color(Kxgl_Renderer* renderer, uint32_t color);
void kxgl_renderer_set_line_width(Kxgl_Renderer* renderer, float width);
void kxgl_renderer_set_line_style(Kxgl_Renderer* renderer, Kxgl_Line_Style* style);
void kxgl_renderer_set_fill_pattern(Kxgl_Renderer* renderer, Kxgl_Pattern* pattern);
void kxgl_renderer_set_dash_bits(Kxgl_Renderer* renderer, uint32_t value);
void kxgl_renderer_set_outline_flag(Kxgl_Renderer* renderer, uint32_t value);
void kxgl_renderer_load_identity(Kxgl_Renderer* renderer);
void kxgl_renderer_load_matrix(Kxgl_Renderer* renderer, const float* m);
void kxgl_renderer_push_matrix(Kxgl_Renderer* renderer);
void kxgl_renderer_pop_matrix(Kxgl_Renderer* renderer);
void kxgl_renderer_get_matrix(Kxgl_Renderer* renderer, float* out);
void kxgl_renderer_to_device(Kxgl_Renderer* renderer, Kxgl_Device_Points* buffer, const Kxgl_Point* points,
                             int32_t count);
void kxgl_renderer_device_to_world(Kxgl_Renderer* renderer, float* x, float* y);
void kxgl_renderer_world_to_device(Kxgl_Renderer* renderer, float* x, float* y);
void kxgl_renderer_inverse_transform(Kxgl_Renderer* renderer, float* x, float* y);
void kxgl_renderer_transform(Kxgl_Renderer* renderer, float* x, float* y);
void kxgl_renderer_scale(Kxgl_Renderer* renderer, float sx, float sy, float sz);
void kxgl_renderer_rotate(Kxgl_Renderer* renderer, int16_t angle, uint8_t axis);
void kxgl_renderer_translate(Kxgl_Renderer* renderer, float tx, float ty, float tz);
void kxgl_renderer_multiply_matrix(Kxgl_Renderer* renderer, const float* m);
void kxgl_renderer_set_world_window(Kxgl_Renderer* renderer, float x0, float x1, float y0, float y1);
void kxgl_renderer_add_vertices(Kxgl_Renderer* renderer, const Kxgl_Point* points, int32_t count);
// The points of the primitive being built; null before any was added.
inline const Kxgl_Point* kxgl_renderer_vertices(const Kxgl_Renderer* renderer) {
  return renderer->points ? renderer->points + renderer->point_start : nullptr;
}
void kxgl_renderer_compute_tex_coords(Kxgl_Renderer* renderer);
void kxgl_renderer_begin_primitive(Kxgl_Renderer* renderer);
void kxgl_renderer_draw_polyline(Kxgl_Renderer* renderer, Kxgl_Surface* surface);
void kxgl_renderer_draw_closed_polyline(Kxgl_Renderer* renderer, Kxgl_Surface* surface);
void kxgl_renderer_draw_polygon(Kxgl_Renderer* renderer, Kxgl_Surface* surface);
void kxgl_renderer_flush(Kxgl_Renderer* renderer);
void kxgl_renderer_draw_point(Kxgl_Renderer* renderer, Kxgl_Surface* surface, float x, float y);
void kxgl_renderer_draw_image(Kxgl_Renderer* renderer, Kxgl_Surface* surface, float x, float y, int32_t width,
                              int32_t height, const void* image);
void kxgl_renderer_set_font(Kxgl_Renderer* renderer, Kxgl_Font* font);
Kxgl_Font* kxgl_renderer_get_font(Kxgl_Renderer* renderer);
void kxgl_renderer_begin_mask(Kxgl_Renderer* renderer);
void kxgl_renderer_disable_mask(Kxgl_Renderer* renderer);
void kxgl_renderer_enable_color_writes(Kxgl_Renderer* renderer);
void kxgl_renderer_set_mask_mode(Kxgl_Renderer* renderer, uint8_t inside);
void kxgl_renderer_keep_mask(Kxgl_Renderer* renderer);
void kxgl_renderer_reserved(Kxgl_Renderer* renderer);
int32_t kxgl_renderer_set_layer_visible(Kxgl_Renderer* renderer, int32_t slot, int32_t flag);
int32_t kxgl_renderer_set_layer_priority(Kxgl_Renderer* renderer, int32_t slot, int32_t priority);
int32_t kxgl_renderer_layer_priority_used(Kxgl_Renderer* renderer, int32_t priority);

// The inverse of the 2-D part of a matrix applied to one point.
void kxgl_matrix_inverse_point(float* out_x, float* out_y, const float* m, float x, float y);
void kxgl_identity_matrix(float* out);
bool kxgl_matrix_stack_grow(Kxgl_Render_State* state);
