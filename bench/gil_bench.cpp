// The graphics interface layer as the draw routines use it: attributes made
// current through the caches and override stacks, and circles, sectors,
// arcs and polygons drawn through the WinGDI back-end into an off-screen
// back buffer of 1024 x 768 pixels.
#include <benchmark/benchmark.h>

#include "graphics/gil/gil.h"
#include "graphics/gl2win/graphics_system.h"
#include "graphics/kxgl/driver.h"
#include "graphics/kxgl/flat_api.h"
#include "graphics/kxgl/settings.h"
#include "graphics/kxgl/system.h"
#include "bench/wingdi_bench_driver.h"

namespace {

// A WinGDI driver without a window, current, with the layer started in
// colour-index mode and a few colours and line styles defined.
struct Bench_Display {
  Bench_Display() {
    bench_open_wingdi_driver(1024, 768);
    KX_init_gil_tables();
    for (int16_t i = 0; i < 16; i++) KX_def_color(i, 16 * i, 255 - 16 * i, 8 * i);
    KX_def_linestyle(0, 0xFFFF, 1.0f);
    KX_def_linestyle(1, 0x0F0F, 2.0f);
    KX_gopen("");
    KX_init_device_attributes();
    KX_update_colormap();
    KX_reset_draw_attributes();
    KX_prim_set_world_window(0, 1024, 0, 768);
  }
  ~Bench_Display() {
    KX_gil_reset_for_tests();
    kxgl_terminate();
    kxgl_clear_current_driver();
  }
};

void BM_FillCircle(benchmark::State& state) {
  Bench_Display display;
  KX_prim_set_circle_resolution(static_cast<int32_t>(state.range(0)));
  KX_set_fill_color(3);
  for (auto _ : state) KX_prim_fill_circle(512, 384, 60);
  state.counters["circles/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FillCircle)->Arg(8)->Arg(40)->Arg(120);

void BM_FillSector(benchmark::State& state) {
  Bench_Display display;
  KX_set_fill_color(5);
  const float span = static_cast<float>(state.range(0));
  for (auto _ : state) KX_prim_fill_sector(512, 384, 60, 10, 10 + span);
  state.counters["sectors/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FillSector)->Arg(45)->Arg(180)->Arg(359);

void BM_DrawDashedArc(benchmark::State& state) {
  Bench_Display display;
  KX_set_pen_color(7);
  KX_set_pen_linestyle(1);
  for (auto _ : state) KX_prim_draw_arc(512, 384, 60, 30, 300);
  state.counters["arcs/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DrawDashedArc);

// One object part as a generated draw routine draws it, under an override
// pushed by the object runtime: colours and line styles through the caches,
// a turned needle and a tick mark.
void BM_OverriddenObjectPart(benchmark::State& state) {
  Bench_Display display;
  static const float needle[8] = {-3, 0, 0, 80, 3, 0, 0, -10};
  int16_t angle = 0;
  for (auto _ : state) {
    KX_push_fill_color(9);
    KX_prim_push_matrix();
    KX_prim_translate(512, 384);
    KX_prim_rotate(angle);
    KX_set_fill_color(2);
    KX_prim_fill_polygon4(needle);
    KX_set_pen_color(4);
    KX_set_pen_linestyle(0);
    KX_prim_draw_line(0, 90, 0, 100);
    KX_prim_pop_matrix();
    KX_pop_fill_color();
    angle = static_cast<int16_t>((angle + 7) % 3600);
  }
  state.counters["parts/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OverriddenObjectPart);

// The attribute caches alone: the same colour again costs a comparison.
void BM_SetColourCached(benchmark::State& state) {
  Bench_Display display;
  int16_t i = 0;
  for (auto _ : state) {
    KX_set_fill_color(static_cast<int16_t>(state.range(0) ? i++ & 15 : 3));
    KX_set_pen_linestyle(0);
  }
  state.counters["sets/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SetColourCached)->Arg(0)->Arg(1);

}  // namespace
