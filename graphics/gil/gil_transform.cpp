// Matrix steps, viewports, world windows and projections between model and
// pixel coordinates. The state lives in the current renderer's matrix,
// viewport and clip stacks; this module keeps none of its own.
#include <algorithm>
#include <cmath>

#include "graphics/gil/gil.h"
#include "graphics/kxgl/flat_api.h"

namespace {

// The library's 4 x 4 form of a 2-D affine matrix (columns first).
void to_library(const Matrix_2D& m, float out[16]) {
  // Zeroing first leaves every element outside the 2-D part at 0 except element 15, so {2, 0, 0,
  // 3, 5, 7} becomes 2 0 0 0 0 3 0 0 0 0 0 0 5 7 0 1, as the log in the tests shows.
  std::fill(out, out + 16, 0.0f);
  out[0] = m.a;
  out[1] = m.b;
  out[4] = m.c;
  out[5] = m.d;
  out[12] = m.tx;
  out[13] = m.ty;
  out[15] = 1.0f;
}

// Replaces the current matrix; m is dereferenced, so callers check it for null first.
void load(const Matrix_2D* m) {
  float full[16];
  to_library(*m, full);
  kxgl_load_matrix(full);
}

// A pixel rectangle from the library's (x, y, width, height).
Pixel_Rect to_rect(int32_t x, int32_t y, int32_t width, int32_t height) {
  // Width and height become inclusive last pixels: x 10 with width 100 gives x1 10 and x2 109.
  return {static_cast<int16_t>(x), static_cast<int16_t>(x + width - 1), static_cast<int16_t>(y),
          static_cast<int16_t>(y + height - 1)};
}

// The current clip as an inclusive pixel rectangle, against which projected boxes are held.
Pixel_Rect current_clip() {
  int32_t x = 0, y = 0, width = 0, height = 0;
  kxgl_get_clip(&x, &y, &width, &height);
  return to_rect(x, y, width, height);
}

// A projected coordinate as a pixel: out-of-range values are held to the
// 16-bit range before the conversion instead of wrapping.
int16_t to_pixel(double v) {
  // NaN has no order for clamp, so it becomes 0; other values are held, then truncated, so 1e9
  // gives 32767.
  if (std::isnan(v)) return 0;
  return static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0));
}

using point_fn = void (*)(float* x, float* y);

// The bounding box of a box's four corners under a point mapping.
void map_box(point_fn map, float* x1, float* x2, float* y1, float* y2) {
  // All four corners are mapped because under rotation or shear two opposite corners no longer
  // bound the result; a quarter turn takes 0..10 by 0..5 to x -5..0 and y 0..10.
  float xs[4] = {*x1, *x1, *x2, *x2};
  float ys[4] = {*y1, *y2, *y1, *y2};
  for (int k = 0; k < 4; k++) map(&xs[k], &ys[k]);
  *x1 = *std::min_element(xs, xs + 4);
  *x2 = *std::max_element(xs, xs + 4);
  *y1 = *std::min_element(ys, ys + 4);
  *y2 = *std::max_element(ys, ys + 4);
}

}  // namespace

// Matrix steps.

void KX_prim_push_matrix() { kxgl_push_matrix(); }
void KX_prim_pop_matrix() { kxgl_pop_matrix(); }

// Pop then push drops every change since the last push and leaves a fresh copy of the saved matrix
// on top, so the depth stays the same; a push must come first.
void KX_prim_restore_matrix() {
  kxgl_pop_matrix();
  kxgl_push_matrix();
}

void KX_prim_load_identity() { kxgl_load_identity(); }

void KX_prim_translate(float x, float y) { kxgl_translate(x, y, 0.0f); }

void KX_prim_restore_translate(float x, float y) {
  KX_prim_restore_matrix();
  kxgl_translate(x, y, 0.0f);
}

// The push variants leave one more level on the stack for the caller to pop.
void KX_prim_push_translate_scale(float x, float y, float sx, float sy) {
  kxgl_push_matrix();
  kxgl_translate(x, y, 0.0f);
  kxgl_scale(sx, sy, 1.0f);
}

// An angle of 0 makes no library call, while the restore variant always rotates.
void KX_prim_rotate(int16_t angle) {
  if (angle != 0) kxgl_rotate(angle, 'z');
}

void KX_prim_restore_rotate(int16_t angle) {
  KX_prim_restore_matrix();
  kxgl_rotate(angle, 'z');
}

void KX_prim_push_rotate_scale(int16_t angle, float sx, float sy) {
  kxgl_push_matrix();
  kxgl_rotate(angle, 'z');
  kxgl_scale(sx, sy, 1.0f);
}

void KX_prim_scale(float sx, float sy) { kxgl_scale(sx, sy, 1.0f); }

void KX_prim_push_scale(float sx, float sy) {
  kxgl_push_matrix();
  kxgl_scale(sx, sy, 1.0f);
}

void KX_prim_restore_scale(float sx, float sy) {
  KX_prim_restore_matrix();
  kxgl_scale(sx, sy, 1.0f);
}

// Null is ignored. The product is the current matrix times m, so m acts on points first: current
// {2, 0, 0, 3, 5, 7} with m {1, 0.5, 0.25, 1, 0, 0} reads back as {2, 1.5, 0.5, 3, 5, 7}.
void KX_prim_mult_matrix(const Matrix_2D* m) {
  if (!m) return;
  float full[16];
  to_library(*m, full);
  kxgl_multiply_matrix(full);
}

// The push happens even for null m, so the matching pop always balances.
void KX_prim_push_load_matrix(const Matrix_2D* m) {
  kxgl_push_matrix();
  if (m) load(m);
}

void KX_prim_get_matrix(Matrix_2D* out) {
  if (!out) return;
  // The identity stands when there is no renderer to ask.
  float full[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // Elements 0, 1, 4, 5, 12 and 13 are read back, the inverse of to_library.
  kxgl_get_matrix(full);
  *out = {full[0], full[1], full[4], full[5], full[12], full[13]};
}

void KX_prim_save_matrix(Matrix_2D* out) { KX_prim_get_matrix(out); }

// The same pointer, both null included, is equal; one null is not. Floats are compared exactly.
int KX_prim_matrix_equal(const Matrix_2D* a, const Matrix_2D* b) {
  if (a == b) return 1;
  if (!a || !b) return 0;
  return a->a == b->a && a->b == b->b && a->c == b->c && a->d == b->d && a->tx == b->tx && a->ty == b->ty;
}

// KX_prim_get_mmode returns 0 here, so only the selected matrix is loaded with the identity.
void KX_prim_reset_matrices() {
  if (KX_prim_get_mmode()) KX_prim_reset_projection();
  kxgl_load_identity();
}

// Slot 0 is selected afterwards whichever slot was selected before.
void KX_prim_reset_projection() {
  kxgl_select_matrix(1);
  kxgl_load_identity();
  kxgl_select_matrix(0);
}

// The matrix-mode switch is handed the -mmode option and has no effect.
void KX_prim_set_mmode(uint8_t) {}
uint8_t KX_prim_get_mmode() { return 0; }

// Viewports, windows and projections.

void KX_prim_set_viewport(int32_t left, int32_t right, int32_t bottom, int32_t top) {
  // Inclusive bounds become origin and size: 10..109 and 20..69 give (10, 20, 100, 50).
  kxgl_set_viewport(left, bottom, right - left + 1, top - bottom + 1);
}

void KX_prim_get_viewport(Pixel_Rect* out) {
  if (!out) return;
  int32_t x = 0, y = 0, width = 0, height = 0;
  kxgl_get_viewport(&x, &y, &width, &height);
  *out = to_rect(x, y, width, height);
}

void KX_prim_set_world_window(float left, float right, float bottom, float top) {
  kxgl_set_world_window(left, right, bottom, top);
}

// Moves the source centre to the origin, scales each axis by its own ratio, then moves to the
// target centre: -1..1 onto 0..100 and 0..50 scales by 50 and 25, so (0, 0) maps to (50, 25).
void KX_prim_map_window_to_rect(float tx1, float tx2, float ty1, float ty2, float sx1, float sx2, float sy1,
                                float sy2) {
  const float target_width = tx2 - tx1, target_height = ty2 - ty1;
  const float source_width = sx2 - sx1, source_height = sy2 - sy1;
  kxgl_translate((tx1 + tx2) / 2.0f, (ty1 + ty2) / 2.0f, 0.0f);
  kxgl_scale(target_width / source_width, target_height / source_height, 1.0f);
  kxgl_translate(-(sx1 + sx2) / 2.0f, -(sy1 + sy2) / 2.0f, 0.0f);
}

// Grows the rectangle around its centre until h/w equals the reference's, then adds the margin as
// a fraction of the size as given.
void KX_prim_fit_rect_aspect(float rx1, float rx2, float ry1, float ry2, float x1, float x2, float y1, float y2,
                             float margin, float out[4]) {
  if (!out) return;
  out[0] = x1;
  out[1] = x2;
  out[2] = y1;
  out[3] = y2;
  const float w = x2 - x1, h = y2 - y1;
  const float aspect = (ry2 - ry1) / (rx2 - rx1);
  // Too tall for the reference: the width grows to h/aspect; aspect 0.5 with a 10 square gives d =
  // 5 and x -5..15.
  if (h / w >= aspect) {
    const float d = (h / aspect - w) / 2.0f;
    out[1] += d;
    out[0] -= d;
  } else {
    // Too flat: the height grows to w*aspect; aspect 1 with 10 by 4 gives d = 3 and y -3..7.
    const float d = (w * aspect - h) / 2.0f;
    out[3] += d;
    out[2] -= d;
  }
  // The margin uses w and h from before the fit: 0.1 on a 10 square adds 1 on each side.
  if (margin > 0.0f) {
    out[1] += w * margin;
    out[0] -= w * margin;
    out[3] += h * margin;
    out[2] -= h * margin;
  }
}

// Clip and matrix are pushed even for null arguments, so the two pops of KX_prim_end_viewport
// always balance.
void KX_prim_begin_viewport(const Pixel_Rect* rect, const Matrix_2D* m) {
  kxgl_push_clip();
  if (rect) kxgl_set_clip(rect->x1, rect->y1, rect->x2 - rect->x1 + 1, rect->y2 - rect->y1 + 1);
  KX_prim_push_load_matrix(m);
}

void KX_prim_end_viewport() {
  kxgl_pop_clip();
  kxgl_pop_matrix();
}

// The matrix is saved so the contents can be drawn later under KX_prim_begin_viewport with the
// returned rectangle.
void KX_prim_compute_viewport(float x1, float x2, float y1, float y2, Pixel_Rect* out, uint8_t* non_empty,
                              Matrix_2D* matrix) {
  KX_prim_project_box_clipped(x1, x2, y1, y2, out, non_empty, nullptr);
  KX_prim_get_matrix(matrix);
}

void KX_prim_project_box_clipped(float x1, float x2, float y1, float y2, Pixel_Rect* out, uint8_t* non_empty,
                                 uint8_t* visible) {
  KX_prim_project_box(&x1, &x2, &y1, &y2);
  // Ceiling on low edges and floor on high ones round inwards: 10.2..30.5 gives 11..30.
  Pixel_Rect r = {to_pixel(std::ceil(x1)), to_pixel(std::floor(x2)), to_pixel(std::ceil(y1)),
                  to_pixel(std::floor(y2))};
  const Pixel_Rect clip = current_clip();
  // Each edge is held into the clip on its own, so a box wholly outside collapses onto the clip's
  // border: x 150..180 against 0..99 gives 99..99.
  auto hold = [](int16_t v, int16_t lo, int16_t hi) { return std::max(std::min(v, hi), lo); };
  r.x1 = hold(r.x1, clip.x1, clip.x2);
  r.x2 = hold(r.x2, clip.x1, clip.x2);
  r.y1 = hold(r.y1, clip.y1, clip.y2);
  r.y2 = hold(r.y2, clip.y1, clip.y2);
  // Strict comparison makes a rectangle of one pixel row or column count as empty; visible is
  // always set to 1.
  if (non_empty) *non_empty = r.y1 < r.y2 && r.x1 < r.x2 ? 1 : 0;
  if (visible) *visible = 1;
  if (out) *out = r;
}

void KX_prim_project_point(float* x, float* y) { kxgl_world_to_device(x, y); }
void KX_prim_unproject_point(float* x, float* y) { kxgl_device_to_world(x, y); }
void KX_prim_transform_point(float* x, float* y) { kxgl_transform_point(x, y); }

// The point is mapped under m and the current matrix comes back with the pop; null m maps by the
// current matrix.
void KX_prim_transform_point_by(float* x, float* y, const Matrix_2D* m) {
  KX_prim_push_load_matrix(m);
  kxgl_transform_point(x, y);
  kxgl_pop_matrix();
}

void KX_prim_untransform_point_by(float* x, float* y, const Matrix_2D* m) {
  KX_prim_push_load_matrix(m);
  kxgl_inverse_transform_point(x, y);
  kxgl_pop_matrix();
}

// A null viewport leaves the point unchanged. Both the viewport and the matrix are popped, so the
// current ones are unchanged afterwards.
void KX_prim_project_point_with(float* x, float* y, const Matrix_2D* m, const Pixel_Rect* viewport) {
  if (!viewport) return;
  kxgl_push_viewport();
  kxgl_set_viewport(viewport->x1, viewport->y1, viewport->x2 - viewport->x1 + 1, viewport->y2 - viewport->y1 + 1);
  KX_prim_push_load_matrix(m);
  kxgl_world_to_device(x, y);
  kxgl_pop_viewport();
  kxgl_pop_matrix();
}

void KX_prim_project_box(float* x1, float* x2, float* y1, float* y2) {
  map_box(kxgl_world_to_device, x1, x2, y1, y2);
}

void KX_prim_transform_box(float* x1, float* x2, float* y1, float* y2) {
  map_box(kxgl_transform_point, x1, x2, y1, y2);
}

// The clip's inclusive pixel corners go back through the inverse of the current matrix: clip
// 20..59 under translate 10 and scale 2 gives x 5..24.5. Null outputs are skipped.
void KX_prim_get_clip_box(float* x1, float* x2, float* y1, float* y2) {
  int32_t x = 0, y = 0, width = 0, height = 0;
  kxgl_get_clip(&x, &y, &width, &height);
  float bx1 = static_cast<float>(x), bx2 = static_cast<float>(x + width - 1);
  float by1 = static_cast<float>(y), by2 = static_cast<float>(y + height - 1);
  map_box(kxgl_inverse_transform_point, &bx1, &bx2, &by1, &by2);
  if (x1) *x1 = bx1;
  if (x2) *x2 = bx2;
  if (y1) *y1 = by1;
  if (y2) *y2 = by2;
}
