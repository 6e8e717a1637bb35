// Circles, arcs, pie sectors and rounded rectangles from unit-circle tables:
// one table per resolution, built on first use and kept for the run. A
// circle is its table under a matrix that moves it to the centre and scales
// it by the radius; arcs and sectors take a run of table points and put the
// exact start and end points in place for the duration of the call.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "graphics/gil/gil.h"
#include "graphics/gil/gil_internal.h"
#include "graphics/kxgl/flat_api.h"
#include "graphics/kxgl/sin_cos.h"
#include "support/util/mem.h"

namespace {

constexpr int32_t min_resolution = 4;
constexpr int32_t max_resolution = 120;
constexpr int32_t default_resolution = 40;
constexpr int32_t turn = 3600;  // tenths of a degree
constexpr int32_t round_rect_capacity = 124;

struct Circle_Table {
  int32_t count;     // points of one full turn; 0 until built
  int32_t step;      // tenths of a degree between neighbours
  int32_t capacity;  // points the array holds
  float* points;     // (cos a, sin a) for a = 0, step, 2 step, ...
};

struct circle_state {
  Circle_Table rows[max_resolution + 1] = {};
  int32_t resolution = default_resolution;
  float round_rect[2 * round_rect_capacity] = {};
};

circle_state c;

// Every angle an arc can reach after its normalisation lies below two
// turns; the row holds each point up to there, and one beyond for the
// centre that a sector puts after its last arc point.
int32_t points_needed(int32_t step) { return (2 * turn + step - 1) / step + 2; }

Circle_Table& current_row() {
  Circle_Table& row = c.rows[c.resolution];
  if (row.count == 0) KX_prim_build_circle_table(c.resolution);
  return row;
}

void set_point(float* points, int32_t i, int32_t tenths) {
  kxgl_sin_cos(tenths, &points[2 * i + 1], &points[2 * i]);
}

// Degrees to tenths, the integer part towards zero of angle x 10 + 0.5.
// Angles too large for 16 bits are first taken modulo a turn.
int32_t to_tenths(float degrees) {
  double t = std::trunc(static_cast<double>(degrees) * 10.0 + 0.5);
  if (!std::isfinite(t)) return 0;
  if (t > INT16_MAX || t < INT16_MIN) t = std::fmod(t, turn);
  return static_cast<int16_t>(t);
}

// The run of table points an arc uses, with its exact end points put in
// place; restore() puts the table back.
struct arc_run {
  float* points = nullptr;
  int32_t i0 = 0, i1 = 0;
  int32_t step = 0;
  float saved_start[2] = {}, saved_end[2] = {};
  bool start_replaced = false, end_replaced = false;

  void replace(int32_t i, int32_t tenths, float* saved) {
    saved[0] = points[2 * i];
    saved[1] = points[2 * i + 1];
    set_point(points, i, tenths);
  }

  void restore() {
    // The end first: when both replaced the same point, the start's saved
    // value is the table's own.
    if (end_replaced) {
      points[2 * i1] = saved_end[0];
      points[2 * i1 + 1] = saved_end[1];
    }
    if (start_replaced) {
      points[2 * i0] = saved_start[0];
      points[2 * i0 + 1] = saved_start[1];
    }
  }
};

// Steps 1 to 4 of an arc: the matrix pushed, the angles normalised and the
// exact end points put in place.
arc_run begin_arc(float x, float y, float r, float start, float end) {
  int32_t s = to_tenths(start);
  int32_t e = to_tenths(end);
  Circle_Table& row = current_row();
  KX_prim_push_translate_scale(x, y, r, r);
  // The start is brought into the first turn and the end to within one turn
  // after it: an arc of more than a full turn covers the same points as a
  // full turn, and the table holds exactly two turns.
  if (s < 0 || s >= turn) {
    const int32_t shift = static_cast<int32_t>(std::floor(static_cast<double>(s) / turn)) * turn;
    s -= shift;
    e -= shift;
  }
  while (e < s) e += turn;
  if (e - s > turn) e = s + turn;
  arc_run run;
  run.points = row.points;
  run.step = row.step;
  run.i0 = s / row.step;
  run.i1 = (e + row.step - 1) / row.step;
  if (s % row.step != 0) {
    run.replace(run.i0, s, run.saved_start);
    run.start_replaced = true;
  }
  if (e % row.step != 0) {
    run.replace(run.i1, e, run.saved_end);
    run.end_replaced = true;
  }
  return run;
}

// Puts the centre at point i for one draw call.
template <typename Draw>
void with_centre_at(float* points, int32_t i, Draw draw) {
  const float saved[2] = {points[2 * i], points[2 * i + 1]};
  points[2 * i] = 0.0f;
  points[2 * i + 1] = 0.0f;
  draw();
  points[2 * i] = saved[0];
  points[2 * i + 1] = saved[1];
}

bool circle_culled(float x, float y, float r) {
  const float* box = KX_prim_get_cull_box();
  if (!box) return false;
  const float a = std::fabs(r);
  return box[1] < x - a || x + a < box[0] || box[3] < y - a || y + a < box[2];
}

bool rect_culled(float x1, float y1, float x2, float y2) {
  return !KX_prim_box_overlaps_clip(std::min(x1, x2), std::max(x1, x2), std::min(y1, y2), std::max(y1, y2));
}

}  // namespace

void gil_reset_circles_for_tests() {
  for (Circle_Table& row : c.rows) {
    if (row.points) free_marked_memory(nullptr, row.points, sizeof(float) * 2 * row.capacity);
  }
  c = circle_state{};
}

void KX_prim_set_circle_resolution(int32_t segments) {
  c.resolution = segments >= min_resolution && segments <= max_resolution ? segments : default_resolution;
}

int32_t KX_prim_get_circle_resolution() { return c.resolution; }

void KX_prim_build_circle_table(int32_t resolution) {
  if (resolution < 0 || resolution > max_resolution) return;
  Circle_Table& row = c.rows[resolution];
  int32_t count = std::clamp(resolution / 4 * 4, min_resolution, max_resolution);
  const int32_t step = turn / count;
  count = turn / step;
  const int32_t needed = points_needed(step);
  if (row.capacity < needed) {
    int32_t floats = 2 * row.capacity;
    auto* grown = static_cast<float*>(
        grow_marked_array(nullptr, row.points, sizeof(float), 2 * (needed - row.capacity), &floats));
    if (!grown) return;
    row.points = grown;
    row.capacity = floats / 2;
  }
  for (int32_t i = 0; i < row.capacity; i++) set_point(row.points, i, i * step);
  row.step = step;
  row.count = count;
}

namespace {

// The unit circle of the current resolution, placed and scaled to the circle.
void unit_circle_as(float x, float y, float r, void (*polygon)(int32_t count, const float* points)) {
  if (r == 0.0f) return;
  Circle_Table& row = current_row();
  if (row.count == 0) return;
  KX_prim_push_translate_scale(x, y, r, r);
  polygon(row.count, row.points);
  KX_prim_pop_matrix();
}

}  // namespace

void KX_prim_draw_circle(float x, float y, float r) { unit_circle_as(x, y, r, KX_prim_draw_polygon); }
void KX_prim_fill_circle(float x, float y, float r) { unit_circle_as(x, y, r, KX_prim_fill_polygon); }

void KX_prim_draw_circle_culled(float x, float y, float r) {
  if (!circle_culled(x, y, r)) KX_prim_draw_circle(x, y, r);
}

void KX_prim_fill_circle_culled(float x, float y, float r) {
  if (!circle_culled(x, y, r)) KX_prim_fill_circle(x, y, r);
}

void KX_prim_draw_arc(float x, float y, float r, float start, float end) {
  if (current_row().count == 0) return;
  arc_run run = begin_arc(x, y, r, start, end);
  KX_prim_draw_polyline(run.i1 - run.i0 + 1, &run.points[2 * run.i0]);
  run.restore();
  KX_prim_pop_matrix();
}

void KX_prim_draw_sector(float x, float y, float r, float start, float end) {
  if (current_row().count == 0) return;
  arc_run run = begin_arc(x, y, r, start, end);
  with_centre_at(run.points, run.i1 + 1,
                 [&] { KX_prim_draw_polygon(run.i1 - run.i0 + 2, &run.points[2 * run.i0]); });
  run.restore();
  KX_prim_pop_matrix();
}

void KX_prim_fill_sector(float x, float y, float r, float start, float end) {
  if (to_tenths(start) == to_tenths(end) || current_row().count == 0) return;
  arc_run run = begin_arc(x, y, r, start, end);
  // Convex pieces of at most half the resolution's points, each closed by
  // the centre; neighbouring pieces share one arc point.
  const int32_t chunk = std::max(c.resolution / 2, 2);
  int32_t i0 = run.i0;
  int32_t n = run.i1 - i0 + 1;
  while (n > chunk) {
    with_centre_at(run.points, i0 + chunk, [&] { KX_prim_fill_polygon(chunk + 1, &run.points[2 * i0]); });
    i0 += chunk - 1;
    n = run.i1 - i0 + 1;
  }
  if (n > 0) with_centre_at(run.points, run.i1 + 1, [&] { KX_prim_fill_polygon(n + 1, &run.points[2 * i0]); });
  run.restore();
  KX_prim_pop_matrix();
}

int32_t KX_prim_build_round_rect(float x1, float y1, float x2, float y2, float bottom_left, float top_left,
                                 float top_right, float bottom_right) {
  const Circle_Table& row = current_row();
  if (row.count == 0) return 0;
  const int32_t q = 900 / row.step;
  struct corner {
    float radius, sharp_x, sharp_y, dx, dy;  // arc centre = sharp + radius * (dx, dy)
    int32_t k0;
  };
  const corner corners[4] = {
      {top_right, x2, y2, -1, -1, 0},
      {top_left, x1, y2, 1, -1, 900 / row.step},
      {bottom_left, x1, y1, 1, 1, 1800 / row.step},
      {bottom_right, x2, y1, -1, 1, 2700 / row.step},
  };
  int32_t n = 0;
  for (const corner& k : corners) {
    if (k.radius == 0.0f) {
      c.round_rect[2 * n] = k.sharp_x;
      c.round_rect[2 * n + 1] = k.sharp_y;
      n++;
      continue;
    }
    const float cx = k.sharp_x + k.radius * k.dx, cy = k.sharp_y + k.radius * k.dy;
    for (int32_t j = k.k0; j <= k.k0 + q; j++) {
      c.round_rect[2 * n] = cx + k.radius * row.points[2 * j];
      c.round_rect[2 * n + 1] = cy + k.radius * row.points[2 * j + 1];
      n++;
    }
  }
  return n;
}

const float* KX_prim_round_rect_points() { return c.round_rect; }

void KX_prim_draw_round_rect(float x1, float y1, float x2, float y2, float bottom_left, float top_left,
                             float top_right, float bottom_right) {
  const int32_t n = KX_prim_build_round_rect(x1, y1, x2, y2, bottom_left, top_left, top_right, bottom_right);
  KX_prim_draw_polygon(n, c.round_rect);
}

void KX_prim_fill_round_rect(float x1, float y1, float x2, float y2, float bottom_left, float top_left,
                             float top_right, float bottom_right) {
  const int32_t n = KX_prim_build_round_rect(x1, y1, x2, y2, bottom_left, top_left, top_right, bottom_right);
  KX_prim_fill_polygon(n, c.round_rect);
}

void KX_prim_draw_round_rect_culled(float x1, float y1, float x2, float y2, float bottom_left, float top_left,
                                    float top_right, float bottom_right) {
  if (!rect_culled(x1, y1, x2, y2))
    KX_prim_draw_round_rect(x1, y1, x2, y2, bottom_left, top_left, top_right, bottom_right);
}

void KX_prim_fill_round_rect_culled(float x1, float y1, float x2, float y2, float bottom_left, float top_left,
                                    float top_right, float bottom_right) {
  if (!rect_culled(x1, y1, x2, y2))
    KX_prim_fill_round_rect(x1, y1, x2, y2, bottom_left, top_left, top_right, bottom_right);
}
