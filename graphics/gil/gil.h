// The graphics interface layer: the one door through which the object
// runtime, the action routines and the generated draw routines reach the
// graphics library. Colours, layers, attribute stacks, primitives and the
// matrix and viewport steps.
#pragma once

#include <cstdint>

struct frame_instance;

// A 2-D affine matrix: (x, y) maps to (a x + c y + tx, b x + d y + ty).
struct Matrix_2D {
  float a, b, c, d, tx, ty;
};

// A pixel rectangle, all bounds inclusive, y growing upwards.
struct Pixel_Rect {
  int16_t x1, x2, y1, y2;
};

// One row of a frame's colour table.
struct Frame_Color {
  int16_t red, green, blue;
  uint32_t flags;  // 1 under set, 2 animation set, 4 over set, 8 released
  int16_t color_index;  // run-time index, -1 before the frame is loaded
};

// Colour table, modes and layers.
int KX_is_rgb_mode();
uint32_t KX_layer_bit(int32_t layer);
void KX_select_layer(uint32_t layer_id);
int KX_frame_layering_in_use();
void KX_create_default_layers();
void KX_get_default_layers(uint32_t* under, uint32_t* animation, uint32_t* over);
void KX_reset_layers();
void KX_clear_layers(uint32_t layer_mask);
// The layer id of the user underlay, 1024 while none was made.
uint32_t KX_get_user_underlay_layer();
void KX_alloc_frame_colors(frame_instance* frame);
void KX_free_frame_colors(frame_instance* frame);

// Current attributes and their override stacks.
void KX_set_fill_color(int16_t index);
void KX_push_fill_color(uint16_t index);
void KX_pop_fill_color();
void KX_push_pen_color(uint16_t index);
void KX_pop_pen_color();
void KX_push_haloing_color(uint16_t index);
void KX_pop_haloing_color();
void KX_push_pen_linestyle(int32_t index);
void KX_pop_pen_linestyle();
void KX_push_haloing_linestyle(int32_t index);
void KX_pop_haloing_linestyle();
void KX_set_texture(int32_t index);
void KX_push_texture(int32_t index);
void KX_pop_texture();
void KX_use_solid_texture(uint8_t push);
void KX_push_font(int32_t font_id, uint16_t size);
void KX_pop_font();
void KX_set_transparency(int16_t opacity);
int32_t KX_get_transparency();
void KX_reset_draw_attributes();
void KX_reset_draw_attributes_and_layer();

// Primitives.
void KX_prim_fill_rect(float x1, float y1, float x2, float y2);
uint8_t KX_prim_box_overlaps_clip(float xmin, float xmax, float ymin, float ymax);
// The cull box of the culled primitives: four floats x min, x max, y min,
// y max in model coordinates, or null for none. The redraw walk sets it
// around each child it draws with clipping; the caller keeps the box alive.
void KX_prim_set_cull_box(const float* box);
const float* KX_prim_get_cull_box();

// Matrices, viewports and projections.
void KX_prim_push_matrix();
void KX_prim_pop_matrix();
void KX_prim_load_identity();
void KX_prim_translate(float x, float y);
void KX_prim_rotate(int16_t angle);
void KX_prim_scale(float sx, float sy);
void KX_prim_mult_matrix(const Matrix_2D* m);
void KX_prim_push_load_matrix(const Matrix_2D* m);
void KX_prim_get_matrix(Matrix_2D* out);
void KX_prim_save_matrix(Matrix_2D* out);
int KX_prim_matrix_equal(const Matrix_2D* a, const Matrix_2D* b);
void KX_prim_reset_matrices();
void KX_prim_set_viewport(int32_t left, int32_t right, int32_t bottom, int32_t top);
void KX_prim_get_viewport(Pixel_Rect* out);
void KX_prim_set_world_window(float left, float right, float bottom, float top);
void KX_prim_map_window_to_rect(float tx1, float tx2, float ty1, float ty2, float sx1, float sx2,
                                float sy1, float sy2);
void KX_prim_begin_viewport(const Pixel_Rect* rect, const Matrix_2D* m);
void KX_prim_end_viewport();
void KX_prim_compute_viewport(float x1, float x2, float y1, float y2, Pixel_Rect* out,
                              uint8_t* non_empty, Matrix_2D* matrix);
void KX_prim_project_point(float* x, float* y);
void KX_prim_unproject_point(float* x, float* y);
void KX_prim_transform_point(float* x, float* y);
void KX_prim_get_clip_box(float* x1, float* x2, float* y1, float* y2);
