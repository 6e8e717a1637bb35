// The graphics library's point buffer and transform path: primitives built
// through the flat API into the base renderer, and points taken through its
// matrix to device coordinates.
#include <benchmark/benchmark.h>

#include <vector>

#include "graphics/gl2win/graphics_system.h"
#include "graphics/kxgl/display_colors.h"
#include "graphics/kxgl/driver.h"
#include "graphics/kxgl/flat_api.h"
#include "graphics/kxgl/renderer.h"
#include "graphics/kxgl/settings.h"
#include "graphics/kxgl/surface.h"
#include "graphics/kxgl/system.h"

namespace {

void resize_surface(Kxgl_Surface* s, int32_t x, int32_t y, int32_t width, int32_t height, int32_t) {
  s->x = x, s->y = y, s->width = width, s->height = height;
}
void copy_nothing(Kxgl_Surface*, Kxgl_Surface*, Kxgl_Renderer*) {}

Kxgl_Surface* bench_surface(Kxgl_Driver* driver, Kxgl_Display_Colors* colors, uint8_t kind, int32_t x, int32_t y,
                            int32_t width, int32_t height, uint32_t mask, intptr_t spare) {
  Kxgl_Surface* s = kxgl_surface_new(sizeof(Kxgl_Surface), driver, colors, kind, x, y, width, height, mask, spare);
  if (s) {
    s->resize = resize_surface;
    s->copy_to = copy_nothing;
  }
  return s;
}

// The base renderer: its draw slots draw nothing, so what is measured is
// the library's own work.
Kxgl_Renderer* bench_renderer(Kxgl_Driver* driver, Kxgl_Display_Colors* colors, int32_t level, uint32_t mask) {
  Kxgl_Renderer* r = kxgl_renderer_new(sizeof(Kxgl_Renderer), driver, colors, level, mask, &kxgl_renderer_defaults);
  if (!r) return nullptr;
  r->state = kxgl_render_state_new(driver, colors, sizeof(Kxgl_Render_State));
  kxgl_renderer_init(r);
  return r;
}

// A base driver of 1024 x 768 pixels, current, with a world window of
// 0..100 in both directions turned by 30 degrees.
struct Bench_Driver {
  Kxgl_Driver* driver = nullptr;
  Bench_Driver() {
    Kxgl_System* system = debugw_get_graphics_system();
    Kxgl_Settings* settings = system->settings;
    settings->set(settings, KXGL_KEY_WIDTH, 1024);
    settings->set(settings, KXGL_KEY_HEIGHT, 768);
    driver = kxgl_driver_new(system->driver_list, sizeof(Kxgl_Driver), system->display_colors, settings);
    driver->make_surface = bench_surface;
    driver->make_renderer = bench_renderer;
    kxgl_driver_open(driver);
    kxgl_make_current(driver);
    kxgl_set_world_window(0, 100, 0, 100);
    kxgl_rotate(300, 'z');
  }
  ~Bench_Driver() { kxgl_terminate(); }
};

std::vector<Kxgl_Point> ring(int64_t count) {
  std::vector<Kxgl_Point> points(count);
  for (int64_t i = 0; i < count; i++) points[i] = {float(i % 97), float(i % 89)};
  return points;
}

// Primitives a second, and points a second when each primitive has some.
void count_rates(benchmark::State& state, int64_t points_each) {
  state.counters["primitives/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  if (points_each > 0) {
    state.counters["points/s"] =
        benchmark::Counter(double(state.iterations() * points_each), benchmark::Counter::kIsRate);
  }
}

void BM_PolygonPointByPoint(benchmark::State& state) {
  Bench_Driver bench;
  std::vector<Kxgl_Point> points = ring(state.range(0));
  for (auto _ : state) {
    kxgl_begin_polygon();
    for (const Kxgl_Point& p : points) kxgl_add_point(p.x, p.y);
    kxgl_end_polygon();
  }
  count_rates(state, state.range(0));
}
BENCHMARK(BM_PolygonPointByPoint)->Arg(4)->Arg(32)->Arg(1000);

void BM_ShapeInOneCall(benchmark::State& state) {
  Bench_Driver bench;
  std::vector<Kxgl_Point> points = ring(state.range(0));
  for (auto _ : state) kxgl_draw_shape(int32_t(points.size()), points.data(), 1);
  count_rates(state, 0);
}
BENCHMARK(BM_ShapeInOneCall)->Arg(4)->Arg(32)->Arg(1000);

// A primitive as a back-end draws it: build it, then take every point
// through the current matrix and the device mapping.
void BM_PrimitiveToDevice(benchmark::State& state) {
  Bench_Driver bench;
  std::vector<Kxgl_Point> points = ring(state.range(0));
  Kxgl_Renderer* r = bench.driver->current_renderer;
  for (auto _ : state) {
    kxgl_draw_shape(int32_t(points.size()), points.data(), 0);
    for (int32_t i = 0; i < r->point_count; i++) {
      Kxgl_Point p = r->points[r->point_start + i];
      r->ops->world_to_device(r, &p.x, &p.y);
      benchmark::DoNotOptimize(p);
    }
  }
  count_rates(state, state.range(0));
}
BENCHMARK(BM_PrimitiveToDevice)->Arg(4)->Arg(32)->Arg(1000);

// A frame's worth of object transforms: push, translate, rotate, scale, one
// rectangle, pop.
void BM_TransformedRectangles(benchmark::State& state) {
  Bench_Driver bench;
  int16_t angle = 0;
  for (auto _ : state) {
    kxgl_push_matrix();
    kxgl_translate(50, 50, 0);
    kxgl_rotate(angle, 'z');
    kxgl_scale(2, 2, 1);
    kxgl_draw_rect(-5, -5, 5, 5, 1);
    kxgl_pop_matrix();
    angle = int16_t((angle + 7) % 3600);
  }
  count_rates(state, 0);
}
BENCHMARK(BM_TransformedRectangles);

}  // namespace
