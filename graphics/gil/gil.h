// The graphics interface layer: the one door through which the object
// runtime, the action routines and the generated draw routines reach the
// graphics library. The application's colour table with its layers and
// colour sets, the current drawing attributes with their override stacks,
// textures, line styles and fonts, the primitives, circles and arcs, and the
// matrix, viewport and projection steps.
//
// Everything here is process-wide and runs on the GUI thread; every call
// draws through the graphics library's current driver and does nothing
// visible without one.
#pragma once

#include <cstdint>

struct gnode;
struct frame_instance;

// A 2-D affine matrix: (x, y) maps to (a x + c y + tx, b x + d y + ty).
struct Matrix_2D {
  float a, b, c, d, tx, ty;
};
// Whether the matrix folds the plane onto a line or a point (a scale of 0),
// so that nothing drawn through it shows and it has no inverse.
inline bool KX_matrix_degenerate(const Matrix_2D& m) { return (m.a == 0 && m.b == 0) || (m.c == 0 && m.d == 0); }

// A pixel rectangle, all bounds inclusive, y growing upwards.
struct Pixel_Rect {
  int16_t x1, x2, y1, y2;
};

// One row of the application's colour table.
struct Color_Entry {
  int16_t red, green, blue;
  uint8_t layer_sets;  // 1 under set, 2 animation set, 4 over set
  uint8_t state;       // 0 undefined, 1 defined (not used yet), 2 used
};

// One row of a frame's colour table.
struct Frame_Color {
  int16_t red, green, blue;
  uint32_t flags;       // 1 under set, 2 animation set, 4 over set, 8 released
  int16_t color_index;  // run-time index, -1 before the frame is loaded
};

// One palette entry of a raster image; a raster frame's colour table is
// made from them.
struct KX_Palette_Entry {
  int32_t device_color;  // packed 0x00BBGGRR in RGB mode, else the colour index
  int32_t color_index;
  int16_t red, green, blue;
  uint16_t allocated;  // 1 when found or added in the colour table
};

// The layer id that names no layer.
constexpr uint32_t KX_LAYER_NONE = 1024;

// ---------------------------------------------------------------------------
// Start-up and colour mode.

void KX_init_gil_tables();
void KX_init_device_attributes();
// The function that writes one entry of the display colour map.
using KX_colormap_hook = void (*)(int32_t device_index, uint16_t red, uint16_t green, uint16_t blue);
void KX_set_colormap_hook(KX_colormap_hook hook);
int32_t KX_gopen(const char* signature);
void KX_set_rgb_mode();
int KX_is_rgb_mode();
uint32_t KX_get_plane_mask();
void KX_get_plane_info(uint16_t* mask, uint32_t* free_colors);
void KX_gclose();

// ---------------------------------------------------------------------------
// Colour table.

void KX_def_color(int16_t index, int32_t red, int32_t green, int32_t blue);
int KX_get_color(int32_t index, int16_t* red, int16_t* green, int16_t* blue);
int KX_get_color_rgb(int32_t index, uint16_t* red, uint16_t* green, uint16_t* blue);
int32_t KX_match_color(int32_t red, int32_t green, int32_t blue, int32_t preferred);
int32_t KX_find_or_add_color(int32_t red, int32_t green, int32_t blue);
void KX_restore_colormap();
void KX_reset_dynamic_colors();
void KX_update_colormap();
void KX_refresh_colormap(int32_t first, int32_t count);
void KX_dump_colors(uint8_t all);
// Rows in the table (it only grows), and the highest defined index.
int32_t KX_color_table_size();
int32_t KX_highest_color();

// ---------------------------------------------------------------------------
// Colour sets and layers.

void KX_add_under_color(int16_t index);
int KX_add_anim_color(int16_t index);
void KX_add_over_color(int16_t index);
int32_t KX_planes_for_colors(int32_t count, uint8_t set_bit);
int32_t KX_bits_for_count(int32_t n);
void KX_set_anim_planes(int32_t planes);
void KX_create_default_layers();
void KX_get_default_layers(uint32_t* under, uint32_t* animation, uint32_t* over);
// What the layer action routines write: the frame-layering switch and the
// default layer ids a new frame takes.
void KX_set_frame_layering(uint8_t on);
void KX_set_default_layers(uint32_t under, uint32_t animation, uint32_t over);
void KX_reset_layers();
int KX_frame_layering_in_use();
int KX_layering_needed();
uint32_t KX_layer_bit(int32_t layer);
uint32_t KX_mark_layer_used(int32_t layer);
uint32_t KX_test_layers_used(uint32_t mask);
void KX_select_layer(uint32_t layer_id);
uint32_t KX_get_current_layer();
void KX_def_user_underlay(int32_t planes);
// Planes of the user underlay (0 while none was made) and its layer id
// (KX_LAYER_NONE while none was made).
int32_t KX_get_user_underlay_planes();
uint32_t KX_get_user_underlay_layer();
void KX_select_user_underlay();
void KX_set_overlay_back_color();
void KX_set_overlay_text_color();
void KX_prepare_overlay();
// -1 (all bits) clears layer 0; bit 30 alone clears nothing.
void KX_clear_layers(uint32_t layer_mask);
void KX_flush_if_enabled();
void KX_set_auto_flush(uint8_t on);
void KX_set_field_overflow_char(char c);
char KX_get_field_overflow_char();

// ---------------------------------------------------------------------------
// Current colours and their override stacks.

void KX_set_fill_color(int16_t index);
void KX_set_pen_color(int16_t index);
void KX_set_haloing_color(int16_t index);
void KX_push_fill_color(uint16_t index);
void KX_push_pen_color(uint16_t index);
void KX_push_haloing_color(uint16_t index);
void KX_pop_fill_color();
void KX_pop_pen_color();
void KX_pop_haloing_color();
int16_t KX_color_index_or_zero(int16_t index);
uint32_t KX_color_value(uint16_t index);
// The colour index last made current, -1 when forgotten.
int32_t KX_get_current_color();

// ---------------------------------------------------------------------------
// Textures.

void KX_def_texture(int32_t index, const uint16_t rows[16]);
void KX_set_base_gl_texture(int32_t id);
int KX_texture_is_solid(const uint16_t rows[16]);
int32_t KX_match_texture(const uint16_t rows[16], int32_t preferred);
int32_t KX_find_or_add_texture(const uint16_t rows[16]);
void KX_set_texture(int32_t index);
void KX_push_texture(int32_t index);
void KX_pop_texture();
int32_t KX_get_texture();
int KX_get_texture_def(int32_t index, uint16_t rows[16]);
void KX_use_solid_texture(uint8_t push);
int32_t KX_texture_count();

// ---------------------------------------------------------------------------
// Line styles.

void KX_def_linestyle(int32_t index, int32_t mask, float width);
void KX_set_base_gl_linestyle(int32_t id);
int32_t KX_match_linestyle(int32_t mask, float width, int32_t preferred);
int32_t KX_find_or_add_linestyle(int32_t mask, float width);
void KX_set_pen_linestyle(int32_t index);
void KX_set_haloing_linestyle(int32_t index);
void KX_push_pen_linestyle(int32_t index);
void KX_push_haloing_linestyle(int32_t index);
void KX_pop_pen_linestyle();
void KX_pop_haloing_linestyle();
int32_t KX_get_linestyle();
float KX_get_line_width();
int KX_get_linestyle_def(int32_t index, uint16_t* mask, float* width);
void KX_use_solid_linestyle(uint8_t push);
int32_t KX_linestyle_count();

// ---------------------------------------------------------------------------
// Fonts, anti-aliasing, resets, object overrides and opacity.

// The font front end (graphics/port): font lookup by name and the
// lockable font selection. Installed when the front end starts; while none
// is installed fonts are neither found nor selected.
struct kx_font_front_end_service {
  int32_t (*font_id_by_name)(const char* spec);  // -1 when unknown
  void (*select_font)(int32_t font_id, uint16_t size);  // -1 selects the default font
  void (*lock_font_selection)();
  void (*unlock_font_selection)();
};
// Installed at start-up from the font front end; without it every font is
// the default one.
extern const kx_font_front_end_service* kx_font_front_end;

int32_t KX_find_font(const char* name);
void KX_push_font(int32_t font_id, uint16_t size);
void KX_pop_font();
void KX_set_antialias(uint32_t on);
void KX_reset_draw_attributes();
void KX_reset_draw_attributes_and_layer();
int KX_check_flex_color(frame_instance* frame, int32_t index, int32_t old_index);
void KX_set_transparency(int16_t opacity);
int32_t KX_get_transparency();

// ---------------------------------------------------------------------------
// Primitives. Points are consecutive (x, y) pairs of floats in model
// coordinates, read in place.

// The cull box: four floats x min, x max, y min, y max in model coordinates,
// or null for none. The redraw walk sets it around each child it draws with
// clipping; the caller keeps the box alive while it is set.
void KX_prim_set_cull_box(const float* box);
const float* KX_prim_get_cull_box();
void KX_prim_set_quad_split(uint8_t on);

void KX_prim_draw_line(float x1, float y1, float x2, float y2);
void KX_prim_draw_rect(float x1, float y1, float x2, float y2);
void KX_prim_fill_rect(float x1, float y1, float x2, float y2);
void KX_prim_draw_line_culled(float x1, float y1, float x2, float y2);
void KX_prim_draw_rect_culled(float x1, float y1, float x2, float y2);
void KX_prim_fill_rect_culled(float x1, float y1, float x2, float y2);
void KX_prim_draw_polyline(int32_t count, const float* points);
void KX_prim_draw_polyline1(const float* points);
void KX_prim_draw_polyline2(const float* points);
void KX_prim_draw_polyline3(const float* points);
void KX_prim_draw_polyline4(const float* points);
void KX_prim_draw_polyline5(const float* points);
void KX_prim_draw_polyline6(const float* points);
void KX_prim_draw_polyline7(const float* points);
void KX_prim_draw_polyline8(const float* points);
void KX_prim_draw_polygon(int32_t count, const float* points);
void KX_prim_draw_polygons(int32_t contours, const int32_t* counts, const float* points);
void KX_prim_draw_polygon3(const float* points);
void KX_prim_draw_polygon4(const float* points);
void KX_prim_draw_polygon5(const float* points);
void KX_prim_draw_polygon6(const float* points);
void KX_prim_draw_polygon7(const float* points);
void KX_prim_draw_polygon8(const float* points);
void KX_prim_fill_polygon(int32_t count, const float* points);
void KX_prim_fill_polygon3(const float* points);
void KX_prim_fill_polygon4(const float* points);
void KX_prim_fill_polygon5(const float* points);
void KX_prim_fill_polygon6(const float* points);
void KX_prim_fill_polygon7(const float* points);
void KX_prim_fill_polygon8(const float* points);
// A polygon with holes from its triangulation: triangles holds three point
// indices per triangle, counting into the whole point array.
void KX_prim_fill_triangulated(int32_t contours, const int32_t* counts, const float* points,
                               const int32_t* triangles);
uint8_t KX_prim_xrange_overlaps_clip(float xmin, float xmax);
uint8_t KX_prim_yrange_overlaps_clip(float ymin, float ymax);
uint8_t KX_prim_box_overlaps_clip(float xmin, float xmax, float ymin, float ymax);

// ---------------------------------------------------------------------------
// Circles, arcs, sectors and rounded rectangles. Angles in degrees.

void KX_prim_set_circle_resolution(int32_t segments);
int32_t KX_prim_get_circle_resolution();
void KX_prim_build_circle_table(int32_t resolution);
void KX_prim_draw_circle(float x, float y, float r);
void KX_prim_fill_circle(float x, float y, float r);
void KX_prim_draw_circle_culled(float x, float y, float r);
void KX_prim_fill_circle_culled(float x, float y, float r);
void KX_prim_draw_arc(float x, float y, float r, float start, float end);
void KX_prim_draw_sector(float x, float y, float r, float start, float end);
void KX_prim_fill_sector(float x, float y, float r, float start, float end);
// (x1, y1) is the bottom-left corner, (x2, y2) the top-right one; the radii
// are those of the bottom-left, top-left, top-right and bottom-right corners.
int32_t KX_prim_build_round_rect(float x1, float y1, float x2, float y2, float bottom_left, float top_left,
                                 float top_right, float bottom_right);
// The points of the last rounded rectangle built (x, y pairs).
const float* KX_prim_round_rect_points();
void KX_prim_draw_round_rect(float x1, float y1, float x2, float y2, float bottom_left, float top_left,
                             float top_right, float bottom_right);
void KX_prim_fill_round_rect(float x1, float y1, float x2, float y2, float bottom_left, float top_left,
                             float top_right, float bottom_right);
void KX_prim_draw_round_rect_culled(float x1, float y1, float x2, float y2, float bottom_left, float top_left,
                                    float top_right, float bottom_right);
void KX_prim_fill_round_rect_culled(float x1, float y1, float x2, float y2, float bottom_left, float top_left,
                                    float top_right, float bottom_right);

// ---------------------------------------------------------------------------
// Matrices.

void KX_prim_push_matrix();
void KX_prim_pop_matrix();
void KX_prim_restore_matrix();
void KX_prim_load_identity();
void KX_prim_translate(float x, float y);
void KX_prim_restore_translate(float x, float y);
void KX_prim_push_translate_scale(float x, float y, float sx, float sy);
// Angles in tenths of a degree about the z axis.
void KX_prim_rotate(int16_t angle);
void KX_prim_restore_rotate(int16_t angle);
void KX_prim_push_rotate_scale(int16_t angle, float sx, float sy);
void KX_prim_scale(float sx, float sy);
void KX_prim_push_scale(float sx, float sy);
void KX_prim_restore_scale(float sx, float sy);
void KX_prim_mult_matrix(const Matrix_2D* m);
void KX_prim_push_load_matrix(const Matrix_2D* m);
void KX_prim_get_matrix(Matrix_2D* out);
void KX_prim_save_matrix(Matrix_2D* out);
int KX_prim_matrix_equal(const Matrix_2D* a, const Matrix_2D* b);
void KX_prim_reset_matrices();
void KX_prim_reset_projection();
void KX_prim_set_mmode(uint8_t flag);
uint8_t KX_prim_get_mmode();

// ---------------------------------------------------------------------------
// Viewports, world windows and projections.

void KX_prim_set_viewport(int32_t left, int32_t right, int32_t bottom, int32_t top);
void KX_prim_get_viewport(Pixel_Rect* out);
void KX_prim_set_world_window(float left, float right, float bottom, float top);
// Multiplies the current matrix so that the source rectangle lands on the
// target one; x and y scale apart, so the aspect is not kept.
void KX_prim_map_window_to_rect(float tx1, float tx2, float ty1, float ty2, float sx1, float sx2, float sy1,
                                float sy2);
// The rectangle widened or heightened to the reference's aspect, then grown
// by the margin; out receives x1, x2, y1, y2.
void KX_prim_fit_rect_aspect(float rx1, float rx2, float ry1, float ry2, float x1, float x2, float y1, float y2,
                             float margin, float out[4]);
void KX_prim_begin_viewport(const Pixel_Rect* rect, const Matrix_2D* m);
void KX_prim_end_viewport();
void KX_prim_compute_viewport(float x1, float x2, float y1, float y2, Pixel_Rect* out, uint8_t* non_empty,
                              Matrix_2D* matrix);
void KX_prim_project_box_clipped(float x1, float x2, float y1, float y2, Pixel_Rect* out, uint8_t* non_empty,
                                 uint8_t* visible);
void KX_prim_project_point(float* x, float* y);
void KX_prim_unproject_point(float* x, float* y);
void KX_prim_transform_point(float* x, float* y);
void KX_prim_transform_point_by(float* x, float* y, const Matrix_2D* m);
void KX_prim_untransform_point_by(float* x, float* y, const Matrix_2D* m);
void KX_prim_project_point_with(float* x, float* y, const Matrix_2D* m, const Pixel_Rect* viewport);
void KX_prim_project_box(float* x1, float* x2, float* y1, float* y2);
void KX_prim_transform_box(float* x1, float* x2, float* y1, float* y2);
void KX_prim_get_clip_box(float* x1, float* x2, float* y1, float* y2);

// ---------------------------------------------------------------------------
// Tests only: every table, cache, stack and switch of the layer back to its
// state before start-up.
void KX_gil_reset_for_tests();
