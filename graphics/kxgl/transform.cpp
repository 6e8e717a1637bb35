// The base renderer's point buffer, software matrix stack and coordinate
// conversions.
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "graphics/kxgl/renderer.h"
#include "graphics/kxgl/sin_cos.h"

namespace {

// Points at the top of the state's matrix stack. It is null without a renderer or state, which
// makes every matrix call below do nothing.
float* current_matrix(Kxgl_Renderer* renderer) {
  return renderer && renderer->state ? renderer->state->matrix : nullptr;
}

// x' = m0·x + m4·y + m12, y' = m1·x + m5·y + m13, skipping the factors of 1
// and terms of 0 that the usual matrices are made of.
void apply(const float* m, float* x, float* y) {
  // Both inputs are copied first because y' needs the original x. Matrices are column-major with
  // the translation in m12 and m13, and only the 2D part is used here.
  float x0 = *x, y0 = *y;
  float tx = m[0] == 1.0f ? x0 : m[0] * x0;
  float ty = m[5] == 1.0f ? y0 : m[5] * y0;
  if (m[4] != 0.0f) tx += m[4] * y0;
  if (m[1] != 0.0f) ty += m[1] * x0;
  if (m[12] != 0.0f) tx += m[12];
  if (m[13] != 0.0f) ty += m[13];
  *x = tx;
  *y = ty;
}

}  // namespace

void kxgl_renderer_add_vertices(Kxgl_Renderer* renderer, const Kxgl_Point* points, int32_t count) {
  if (!renderer || !points || count <= 0) return;
  // Keep one free place at the end; grow in steps of 500 points, as many
  // steps as a large primitive needs.
  int64_t needed = int64_t{renderer->point_start} + renderer->point_count + count;
  if (needed >= renderer->point_capacity) {
    // For example, with capacity 500, start 0 and 480 points, adding 100 needs 580. That gives
    // (580-500)/500+1 = 1 step, so the capacity becomes 1000. A need exactly equal to the capacity
    // still takes a step, which keeps the free place.
    int64_t steps = (needed - renderer->point_capacity) / KXGL_POINT_STEP + 1;
    int64_t capacity = renderer->point_capacity + steps * KXGL_POINT_STEP;
    // Past the byte limit, or when realloc fails, the new points are dropped and the buffer stays
    // as it was.
    if (capacity > INT32_MAX / static_cast<int64_t>(sizeof(Kxgl_Point))) return;
    auto* grown = static_cast<Kxgl_Point*>(realloc(renderer->points, sizeof(Kxgl_Point) * capacity));
    if (!grown) return;
    renderer->points = grown;
    renderer->point_capacity = static_cast<int32_t>(capacity);
  }
  memcpy(renderer->points + renderer->point_start + renderer->point_count, points, sizeof(Kxgl_Point) * count);
  renderer->point_count += count;
}

void kxgl_renderer_begin_primitive(Kxgl_Renderer* renderer) {
  if (!renderer) return;
  // keep_start makes the next primitive start at the beginning of the buffer, once. Otherwise the
  // new primitive is written from the existing point_start.
  if (renderer->keep_start) {
    renderer->point_start = 0;
    renderer->keep_start = 0;
  }
  renderer->point_count = 0;
}

void kxgl_identity_matrix(float* out) {
  if (!out) return;
  memset(out, 0, 16 * sizeof(float));
  out[0] = out[5] = out[10] = out[15] = 1.0f;
}

bool kxgl_matrix_stack_grow(Kxgl_Render_State* state) {
  if (!state) return false;
  int32_t capacity = state->matrix_capacity + KXGL_MATRIX_STEP;
  // Kept as an offset because realloc may move the block.
  ptrdiff_t current = state->matrix - state->matrices;
  auto* grown = static_cast<float*>(realloc(state->matrices, sizeof(float) * 16 * capacity));
  if (!grown) return false;
  memset(grown + 16 * state->matrix_capacity, 0, sizeof(float) * 16 * KXGL_MATRIX_STEP);
  state->matrices = grown;
  state->matrix = grown + current;
  state->matrix_capacity = capacity;
  return true;
}

void kxgl_renderer_load_identity(Kxgl_Renderer* renderer) {
  float identity[16];
  kxgl_identity_matrix(identity);
  kxgl_renderer_load_matrix(renderer, identity);
}

void kxgl_renderer_load_matrix(Kxgl_Renderer* renderer, const float* m) {
  float* current = current_matrix(renderer);
  if (current && m) memcpy(current, m, 16 * sizeof(float));
}

void kxgl_renderer_get_matrix(Kxgl_Renderer* renderer, float* out) {
  float* current = current_matrix(renderer);
  if (current && out) memcpy(out, current, 16 * sizeof(float));
}

void kxgl_renderer_push_matrix(Kxgl_Renderer* renderer) {
  if (!current_matrix(renderer)) return;
  Kxgl_Render_State* state = renderer->state;
  // The stack grows when the next slot would be at or past the end. If growth fails the push is
  // skipped, so a later pop undoes an earlier push.
  if (state->matrix + 16 >= state->matrices + 16 * state->matrix_capacity && !kxgl_matrix_stack_grow(state)) return;
  memcpy(state->matrix + 16, state->matrix, 16 * sizeof(float));
  state->matrix += 16;
}

void kxgl_renderer_pop_matrix(Kxgl_Renderer* renderer) {
  if (!current_matrix(renderer)) return;
  Kxgl_Render_State* state = renderer->state;
  // At the bottom of the stack a pop does nothing.
  if (state->matrix != state->matrices) state->matrix -= 16;
}

void kxgl_renderer_multiply_matrix(Kxgl_Renderer* renderer, const float* a) {
  float* current = current_matrix(renderer);
  if (!current || !a) return;
  float product[16];
  // In the column-major layout this computes current × a, so a acts on points before the existing
  // transform. The product is built separately because current is read throughout.
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 4; c++) {
      float sum = 0.0f;
      for (int k = 0; k < 4; k++) sum += a[r * 4 + k] * current[k * 4 + c];
      product[r * 4 + c] = sum;
    }
  memcpy(current, product, sizeof product);
}

void kxgl_renderer_scale(Kxgl_Renderer* renderer, float sx, float sy, float) {
  float* m = current_matrix(renderer);
  if (!m) return;
  // Scales the 2D entries of the x and y columns, which matches multiplying by a scale on the
  // right. The z factor is ignored.
  m[0] *= sx;
  m[1] *= sx;
  m[4] *= sy;
  m[5] *= sy;
}

void kxgl_renderer_translate(Kxgl_Renderer* renderer, float tx, float ty, float) {
  float* m = current_matrix(renderer);
  if (!m) return;
  // Moves the origin through the current linear part: with m0 = 2 and m4 = 0, translate(1, 0) adds
  // 2 to m12.
  m[12] += tx * m[0] + ty * m[4];
  m[13] += tx * m[1] + ty * m[5];
}

void kxgl_renderer_rotate(Kxgl_Renderer* renderer, int16_t angle, uint8_t) {
  float* m = current_matrix(renderer);
  if (!m || angle == 0) return;
  float s = 0.0f, c = 1.0f;
  kxgl_sin_cos(angle, &s, &c);
  // About the axis perpendicular to the drawing plane, whatever is asked.
  float m0 = m[0], m1 = m[1], m4 = m[4], m5 = m[5];
  // Mixes the x and y columns by the sine and cosine, which leaves the translation and the z
  // entries unchanged.
  m[0] = c * m0 + s * m4;
  m[4] = c * m4 - s * m0;
  m[1] = c * m1 + s * m5;
  m[5] = c * m5 - s * m1;
}

void kxgl_renderer_transform(Kxgl_Renderer* renderer, float* x, float* y) {
  float* m = current_matrix(renderer);
  if (m && x && y) apply(m, x, y);
}

void kxgl_renderer_world_to_device(Kxgl_Renderer* renderer, float* x, float* y) {
  float* m = current_matrix(renderer);
  if (!m || !x || !y) return;
  apply(m, x, y);
  const Kxgl_Render_State* state = renderer->state;
  // In normalised mode, each axis gets a scale and an offset after the matrix. device_to_world
  // undoes them in the reverse order.
  if (state->normalised) {
    *x = *x * state->x_scale + state->x_offset;
    *y = *y * state->y_scale + state->y_offset;
  }
}

void kxgl_matrix_inverse_point(float* out_x, float* out_y, const float* m, float x, float y) {
  float rx, ry;
  if (m[0] == 0.0f && m[1] == 0.0f && m[4] == 0.0f && m[5] == 0.0f) {
    rx = ry = 0.0f;
  } else if (m[1] == 0.0f && m[4] == 0.0f) {
    rx = (x - m[12]) / m[0];
    ry = (y - m[13]) / m[5];
  } else {
    // d is the negated determinant of the 2x2 part, and the numerators carry matching signs. A
    // singular part answers 1,1.
    float d = m[1] * m[4] - m[0] * m[5];
    if (d == 0.0f) {
      rx = ry = 1.0f;
    } else {
      rx = ((m[12] - x) * m[5] + (y - m[13]) * m[4]) / d;
      ry = ((x - m[12]) * m[1] + (m[13] - y) * m[0]) / d;
    }
  }
  // The inputs are taken by value, so callers may pass their own x and y as the outputs.
  if (out_x) *out_x = rx;
  if (out_y) *out_y = ry;
}

void kxgl_renderer_inverse_transform(Kxgl_Renderer* renderer, float* x, float* y) {
  float* m = current_matrix(renderer);
  if (m && x && y) kxgl_matrix_inverse_point(x, y, m, *x, *y);
}

void kxgl_renderer_device_to_world(Kxgl_Renderer* renderer, float* x, float* y) {
  float* m = current_matrix(renderer);
  if (!m || !x || !y) return;
  const Kxgl_Render_State* state = renderer->state;
  if (state->normalised) {
    *x = (*x - state->x_offset) / state->x_scale;
    *y = (*y - state->y_offset) / state->y_scale;
  }
  kxgl_matrix_inverse_point(x, y, m, *x, *y);
}

void kxgl_renderer_set_world_window(Kxgl_Renderer* renderer, float x0, float x1, float y0, float y1) {
  if (!renderer || !renderer->state || !renderer->state->viewport) return;
  const Kxgl_Render_State* state = renderer->state;
  // These calls go through the ops table. With the base ops each call multiplies on the right, so
  // the last call acts first on points.
  renderer->ops->load_identity(renderer);
  if (state->normalised) {
    // Maps x0..x1 to -1..1 by scaling by 2/(x1-x0) and then shifting. x0 gives (2·x0 - x1 -
    // x0)/(x1-x0) = -1.
    renderer->ops->translate(renderer, -(x1 + x0) / (x1 - x0), -(y1 + y0) / (y1 - y0), 0.0f);
    renderer->ops->scale(renderer, 2.0f / (x1 - x0), 2.0f / (y1 - y0), 0.0f);
  } else {
    const Kxgl_Box& v = *state->viewport;
    // The window's centre goes to the viewport's centre, scaled by viewport size over window size.
    // A window of 0..10 on a viewport running from 0 to 99 scales by 100/10 = 10 and sends x 5 to
    // 49.5.
    renderer->ops->translate(renderer, (v.right + v.left) / 2.0f, (v.top + v.bottom) / 2.0f, 0.0f);
    renderer->ops->scale(renderer, (v.right - v.left + 1) / (x1 - x0), (v.top - v.bottom + 1) / (y1 - y0), 1.0f);
    renderer->ops->translate(renderer, -(x1 + x0) / 2.0f, -(y1 + y0) / 2.0f, 0.0f);
  }
}
