/*
 * Implements the graphics interface calls for tests by recording them in the global fake_gil.
 * Drawing and attribute calls append text lines to fake_gil.log, while matrix, viewport, world
 * window and clip state are kept and computed for real. The matrix is affine, mapping x' = a·x +
 * c·y + tx and y' = b·x + d·y + ty. Translate, rotate, scale and multiply each post onto the
 * right, so the newest transform reaches a point first. Projection applies the matrix and then
 * maps the world window onto the viewport; unprojection undoes both steps.
 */
#include <cmath>
#include <cstdio>

#include "display/objects/fake_gil.h"

fake_gil_state fake_gil;

namespace {

// Example: m = translate(5,0) and n = scale(2,2) give a = d = 2 and tx = 5, so point (1,0) is
// scaled to (2,0) and then moved to (7,0).
Matrix_2D multiply(const Matrix_2D& m, const Matrix_2D& n) {
  // m then n applied first: (m * n)(p) = m(n(p)).
  return Matrix_2D{m.a * n.a + m.c * n.b, m.b * n.a + m.d * n.b, m.a * n.c + m.c * n.d,
                   m.b * n.c + m.d * n.d, m.a * n.tx + m.c * n.ty + m.tx, m.b * n.tx + m.d * n.ty + m.ty};
}

// Right-multiplies, so n acts on points before everything already in the matrix.
void post(const Matrix_2D& n) { fake_gil.matrix = multiply(fake_gil.matrix, n); }

// A zero determinant returns false and leaves out untouched. Otherwise this is the 2×2 inverse,
// with translation -(inverse · t). For a = d = 2 and tx = 5 the result has a = 0.5 and tx = -2.5.
bool invert(const Matrix_2D& m, Matrix_2D* out) {
  const float det = m.a * m.d - m.b * m.c;
  if (det == 0) return false;
  const float ia = m.d / det, ib = -m.b / det, ic = -m.c / det, id = m.a / det;
  *out = Matrix_2D{ia, ib, ic, id, -(ia * m.tx + ic * m.ty), -(ib * m.tx + id * m.ty)};
  return true;
}

// The viewport width counts pixels inclusively (x2 - x1 + 1). With the defaults, world x = 999
// maps to 0 + 999/999 · 1000 = 1000.
void world_to_device(float* x, float* y) {
  const auto& v = fake_gil.viewport;
  const float* w = fake_gil.world;
  *x = v.x1 + (*x - w[0]) / (w[1] - w[0]) * static_cast<float>(v.x2 - v.x1 + 1);
  *y = v.y1 + (*y - w[2]) / (w[3] - w[2]) * static_cast<float>(v.y2 - v.y1 + 1);
}

// The exact inverse of world_to_device, using the same inclusive pixel count.
void device_to_world(float* x, float* y) {
  const auto& v = fake_gil.viewport;
  const float* w = fake_gil.world;
  *x = w[0] + (*x - v.x1) / static_cast<float>(v.x2 - v.x1 + 1) * (w[1] - w[0]);
  *y = w[2] + (*y - v.y1) / static_cast<float>(v.y2 - v.y1 + 1) * (w[3] - w[2]);
}

// Every argument arrives as a double, so formats use %g even for integer values. Output is cut at
// 159 characters.
std::string fmt(const char* format, double a = 0, double b = 0, double c = 0, double d = 0) {
  char line[160];
  snprintf(line, sizeof line, format, a, b, c, d);
  return line;
}

// Matrix calls reach the log only while record_matrix_calls is set.
void matrix_call(const std::string& line) {
  if (fake_gil.record_matrix_calls) fake_gil.log.push_back(line);
}

}  // namespace

void fake_gil_reset() { fake_gil = fake_gil_state{}; }
void fake_gil_note(const std::string& line) { fake_gil.log.push_back(line); }

// compare(0, size) fails for a line shorter than the prefix, so such a line is not returned.
std::vector<std::string> fake_gil_lines(const std::string& prefix) {
  std::vector<std::string> out;
  for (const auto& l : fake_gil.log) {
    if (l.compare(0, prefix.size(), prefix) == 0) out.push_back(l);
  }
  return out;
}

// The inputs are copied first, so the new y is computed from the original x and not the updated
// one.
void fake_gil_apply(const Matrix_2D& m, float* x, float* y) {
  const float px = *x, py = *y;
  *x = m.a * px + m.c * py + m.tx;
  *y = m.b * px + m.d * py + m.ty;
}

int KX_is_rgb_mode() { return 1; }
// Layers outside 0..31 give no bit.
uint32_t KX_layer_bit(int32_t layer) { return layer >= 0 && layer < 32 ? 1u << layer : 0u; }
void KX_select_layer(uint32_t layer_id) { fake_gil.log.push_back(fmt("select_layer(%g)", layer_id)); }
int KX_frame_layering_in_use() { return fake_gil.layering ? 1 : 0; }
// Counts its calls and replaces the 1024 defaults with 0, 1 and 2; KX_reset_layers restores 1024
// and turns layering off.
void KX_create_default_layers() {
  fake_gil.created_default_layers += 1;
  fake_gil.default_layers[0] = 0;
  fake_gil.default_layers[1] = 1;
  fake_gil.default_layers[2] = 2;
}
void KX_get_default_layers(uint32_t* under, uint32_t* animation, uint32_t* over) {
  *under = fake_gil.default_layers[0];
  *animation = fake_gil.default_layers[1];
  *over = fake_gil.default_layers[2];
}
void KX_reset_layers() {
  fake_gil.layering = false;
  fake_gil.default_layers[0] = fake_gil.default_layers[1] = fake_gil.default_layers[2] = 1024;
}
void KX_clear_layers(uint32_t layer_mask) {
  char line[40];
  snprintf(line, sizeof line, "clear_layers(0x%x)", layer_mask);
  fake_gil.log.push_back(line);
}
uint32_t KX_get_user_underlay_layer() { return 1024; }
void KX_alloc_frame_colors(frame_instance*) {}
void KX_free_frame_colors(frame_instance*) {}

// An index of -1 is ignored. While any override is pushed the call does nothing, so after push 5
// and then set 3 the fill colour stays 5.
void KX_set_fill_color(int16_t index) {
  if (index == -1 || !fake_gil.fill_overrides.empty()) return;
  fake_gil.fill_color = index;
}
void KX_push_fill_color(uint16_t index) {
  fake_gil.fill_overrides.push_back(index);
  fake_gil.fill_color = index;
  fake_gil.log.push_back(fmt("push_fill_color(%g)", index));
}
// Falls back to the previous override, or to -1 when none is left; popping an empty stack still
// logs.
void KX_pop_fill_color() {
  if (!fake_gil.fill_overrides.empty()) fake_gil.fill_overrides.pop_back();
  fake_gil.fill_color = fake_gil.fill_overrides.empty() ? -1 : fake_gil.fill_overrides.back();
  fake_gil.log.push_back("pop_fill_color");
}
void KX_push_pen_color(uint16_t index) { fake_gil.log.push_back(fmt("push_pen_color(%g)", index)); }
void KX_pop_pen_color() { fake_gil.log.push_back("pop_pen_color"); }
void KX_push_haloing_color(uint16_t index) { fake_gil.log.push_back(fmt("push_haloing_color(%g)", index)); }
void KX_pop_haloing_color() { fake_gil.log.push_back("pop_haloing_color"); }
void KX_push_pen_linestyle(int32_t index) { fake_gil.log.push_back(fmt("push_pen_linestyle(%g)", index)); }
void KX_pop_pen_linestyle() { fake_gil.log.push_back("pop_pen_linestyle"); }
void KX_push_haloing_linestyle(int32_t index) { fake_gil.log.push_back(fmt("push_haloing_linestyle(%g)", index)); }
void KX_pop_haloing_linestyle() { fake_gil.log.push_back("pop_haloing_linestyle"); }
void KX_set_texture(int32_t index) { fake_gil.texture = index; }
void KX_push_texture(int32_t index) { fake_gil.log.push_back(fmt("push_texture(%g)", index)); }
void KX_pop_texture() { fake_gil.log.push_back("pop_texture"); }
// The push argument is ignored; the texture simply becomes solid (0).
void KX_use_solid_texture(uint8_t push) { fake_gil.texture = 0; }
void KX_push_font(int32_t font_id, uint16_t) { fake_gil.log.push_back(fmt("push_font(%g)", font_id)); }
void KX_pop_font() { fake_gil.log.push_back("pop_font"); }
void KX_set_transparency(int16_t opacity) {
  fake_gil.transparency = opacity;
  fake_gil.log.push_back(fmt("set_transparency(%g)", opacity));
}
int32_t KX_get_transparency() { return fake_gil.transparency; }
void KX_reset_draw_attributes() {}
void KX_reset_draw_attributes_and_layer() {}

// Each fill is logged with the fill colour current at that moment, so tests can see which override
// applied.
void KX_prim_fill_rect(float x1, float y1, float x2, float y2) {
  fake_gil.log.push_back(fmt("fill_rect(%g,%g,%g,%g)", x1, y1, x2, y2) + fmt(" color=%g", fake_gil.fill_color));
}
// With no cull box everything overlaps. The box is read as xmin, xmax, ymin, ymax, and boxes that
// only touch at an edge count as overlapping.
uint8_t KX_prim_box_overlaps_clip(float xmin, float xmax, float ymin, float ymax) {
  const float* b = fake_gil.cull_box;
  if (!b) return 1;
  return !(b[1] < xmin || b[0] > xmax || b[3] < ymin || b[2] > ymax);
}
// Only the pointer is kept, so the caller's array must outlive the time it stays set.
void KX_prim_set_cull_box(const float* box) {
  fake_gil.cull_box = box;
  fake_gil.cull_log.push_back(box ? "set" : "clear");
}
const float* KX_prim_get_cull_box() { return fake_gil.cull_box; }

void KX_prim_push_matrix() {
  fake_gil.stack.push_back(fake_gil.matrix);
  matrix_call("push");
}
// A pop on an empty stack leaves the matrix as it is but is still logged.
void KX_prim_pop_matrix() {
  if (!fake_gil.stack.empty()) {
    fake_gil.matrix = fake_gil.stack.back();
    fake_gil.stack.pop_back();
  }
  matrix_call("pop");
}
void KX_prim_load_identity() { fake_gil.matrix = Matrix_2D{1, 0, 0, 1, 0, 0}; }
void KX_prim_translate(float x, float y) {
  post(Matrix_2D{1, 0, 0, 1, x, y});
  matrix_call(fmt("translate(%g,%g)", x, y));
}
// Angles are in tenths of a degree: 900 turns (1,0) into (0,1). An angle of 0 returns at once and
// is not logged.
void KX_prim_rotate(int16_t angle) {
  if (angle == 0) return;
  const double r = angle * M_PI / 1800.0;
  const auto c = static_cast<float>(std::cos(r)), s = static_cast<float>(std::sin(r));
  post(Matrix_2D{c, s, -s, c, 0, 0});
  matrix_call(fmt("rotate(%g)", angle));
}
void KX_prim_scale(float sx, float sy) {
  post(Matrix_2D{sx, 0, 0, sy, 0, 0});
  matrix_call(fmt("scale(%g,%g)", sx, sy));
}
void KX_prim_mult_matrix(const Matrix_2D* m) {
  if (m) post(*m);
}
// A null m keeps the current matrix, which has just been pushed.
void KX_prim_push_load_matrix(const Matrix_2D* m) {
  KX_prim_push_matrix();
  if (m) fake_gil.matrix = *m;
}
void KX_prim_get_matrix(Matrix_2D* out) {
  if (out) *out = fake_gil.matrix;
}
void KX_prim_save_matrix(Matrix_2D* out) { KX_prim_get_matrix(out); }
// The same pointer is equal without reading it; otherwise the six floats must match exactly.
int KX_prim_matrix_equal(const Matrix_2D* a, const Matrix_2D* b) {
  if (a == b) return 1;
  return a->a == b->a && a->b == b->b && a->c == b->c && a->d == b->d && a->tx == b->tx && a->ty == b->ty;
}
void KX_prim_reset_matrices() { KX_prim_load_identity(); }
void KX_prim_set_viewport(int32_t left, int32_t right, int32_t bottom, int32_t top) {
  // Coordinates are narrowed to int16_t.
  fake_gil.viewport = Pixel_Rect{static_cast<int16_t>(left), static_cast<int16_t>(right),
                                 static_cast<int16_t>(bottom), static_cast<int16_t>(top)};
  fake_gil.log.push_back(fmt("set_viewport(%g,%g,%g,%g)", left, right, bottom, top));
}
void KX_prim_get_viewport(Pixel_Rect* out) {
  if (out) *out = fake_gil.viewport;
}
void KX_prim_set_world_window(float left, float right, float bottom, float top) {
  fake_gil.world[0] = left;
  fake_gil.world[1] = right;
  fake_gil.world[2] = bottom;
  fake_gil.world[3] = top;
  fake_gil.log.push_back(fmt("set_world_window(%g,%g,%g,%g)", left, right, bottom, top));
}
// Because posts apply newest first, a point is centred on the source, scaled by the target/source
// ratio, then moved to the target centre. For source x 0..10 and target 0..20: 10 becomes 5, then
// 10, then 20.
void KX_prim_map_window_to_rect(float tx1, float tx2, float ty1, float ty2, float sx1, float sx2, float sy1,
                                float sy2) {
  post(Matrix_2D{1, 0, 0, 1, (tx1 + tx2) / 2, (ty1 + ty2) / 2});
  post(Matrix_2D{(tx2 - tx1) / (sx2 - sx1), 0, 0, (ty2 - ty1) / (sy2 - sy1), 0, 0});
  post(Matrix_2D{1, 0, 0, 1, -(sx1 + sx2) / 2, -(sy1 + sy2) / 2});
}
// Saves the clip and sets it only when rect is given, then pushes and loads the matrix;
// KX_prim_end_viewport restores both in reverse order.
void KX_prim_begin_viewport(const Pixel_Rect* rect, const Matrix_2D* m) {
  fake_gil.clip_stack.push_back(fake_gil.clip);
  if (rect) fake_gil.clip = *rect;
  KX_prim_push_load_matrix(m);
  fake_gil.log.push_back("begin_viewport");
}
void KX_prim_end_viewport() {
  if (!fake_gil.clip_stack.empty()) {
    fake_gil.clip = fake_gil.clip_stack.back();
    fake_gil.clip_stack.pop_back();
  }
  KX_prim_pop_matrix();
  fake_gil.log.push_back("end_viewport");
}
void KX_prim_project_point(float* x, float* y) {
  fake_gil_apply(fake_gil.matrix, x, y);
  world_to_device(x, y);
}
// If the matrix cannot be inverted, the point keeps its world-window coordinates.
void KX_prim_unproject_point(float* x, float* y) {
  device_to_world(x, y);
  Matrix_2D inv;
  if (invert(fake_gil.matrix, &inv)) fake_gil_apply(inv, x, y);
}
void KX_prim_transform_point(float* x, float* y) { fake_gil_apply(fake_gil.matrix, x, y); }
// Projects all four corners and rounds the bounding box inward: corners from 10.2 to 20.7 give
// 11..20. non_empty needs a strictly positive width and height. The current matrix is returned as
// well.
void KX_prim_compute_viewport(float x1, float x2, float y1, float y2, Pixel_Rect* out, uint8_t* non_empty,
                              Matrix_2D* matrix) {
  float xs[4] = {x1, x1, x2, x2}, ys[4] = {y1, y2, y1, y2};
  float lx = 1e30f, hx = -1e30f, ly = 1e30f, hy = -1e30f;
  for (int i = 0; i < 4; ++i) {
    KX_prim_project_point(&xs[i], &ys[i]);
    lx = std::fmin(lx, xs[i]);
    hx = std::fmax(hx, xs[i]);
    ly = std::fmin(ly, ys[i]);
    hy = std::fmax(hy, ys[i]);
  }
  Pixel_Rect r{static_cast<int16_t>(std::ceil(lx)), static_cast<int16_t>(std::floor(hx)),
               static_cast<int16_t>(std::ceil(ly)), static_cast<int16_t>(std::floor(hy))};
  if (out) *out = r;
  if (non_empty) *non_empty = r.x1 < r.x2 && r.y1 < r.y2;
  KX_prim_get_matrix(matrix);
}
// The clip corners are unprojected through the current matrix; under rotation the result is the
// box that encloses all four corners.
void KX_prim_get_clip_box(float* x1, float* x2, float* y1, float* y2) {
  const Pixel_Rect& c = fake_gil.clip;
  float xs[4] = {float(c.x1), float(c.x1), float(c.x2), float(c.x2)};
  float ys[4] = {float(c.y1), float(c.y2), float(c.y2), float(c.y1)};
  *x1 = *y1 = 1e30f;
  *x2 = *y2 = -1e30f;
  for (int i = 0; i < 4; ++i) {
    KX_prim_unproject_point(&xs[i], &ys[i]);
    *x1 = std::fmin(*x1, xs[i]);
    *x2 = std::fmax(*x2, xs[i]);
    *y1 = std::fmin(*y1, ys[i]);
    *y2 = std::fmax(*y2, ys[i]);
  }
}
