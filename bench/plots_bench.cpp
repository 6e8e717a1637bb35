// Points into data sets and into a plot's ring store, per point, at sizes
// from a thousand to a million; and a full redraw of a trace against the
// same segments drawn straight through the graphics layer, on the WinGDI
// back-end off-screen.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "graphics/gl2win/graphics_system.h"
#include "bench/wingdi_bench_driver.h"
#include "display/classes/plot/plot_private.h"
#include "graphics/gil/gil.h"
#include "support/data_set/data_set.h"

namespace {

// Adding n points to a data set of capacity n, a thousand at a time. The set
// is made (and its memory first touched) once, as a program makes it once.
void BM_DataSetAdd(benchmark::State& state) {
  const auto n = static_cast<int32_t>(state.range(0));
  std::vector<float> x(1000), y(1000);
  std::vector<uint32_t> c(1000, 1);
  for (int i = 0; i < 1000; ++i) x[i] = y[i] = static_cast<float>(i);
  const uint32_t set = data_set_create(0, 0, 0, n);
  for (int32_t done = 0; done < n; done += 1000) data_set_add_points(set, 1000, x.data(), y.data(), c.data());
  for (auto _ : state) {
    for (int32_t done = 0; done < n; done += 1000) data_set_add_points(set, 1000, x.data(), y.data(), c.data());
  }
  data_set_delete(set);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DataSetAdd)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// A plot's ring store of n points, full, outside any frame.
struct bench_plot {
  std::vector<float> xy;
  std::vector<uint32_t> colors;
  plot_point_store store{};
  plot_axis x{}, y{};
  plot_axis_pair pair{};
  plot_object plot{};
  explicit bench_plot(int32_t n) : xy(2 * static_cast<size_t>(n)), colors(static_cast<size_t>(n)) {
    store.xy = xy.data();
    store.colors = colors.data();
    store.filled = n;
    x.range = y.range = 10;
    x.scroll_forward = 1;
    pair.x = &x;
    pair.y = &y;
    plot.pairs = &pair;
    plot.pair_count = 1;
    plot.node0.capacity = n;
    plot.node0.store = &store;
    plot.optimised = 1;
  }
};

// 100 points appended to a full ring: the cost must not grow with the ring.
void BM_AppendToFullRing(benchmark::State& state) {
  bench_plot b(static_cast<int32_t>(state.range(0)));
  std::vector<float> y(100, 1.0f);
  for (auto _ : state) {
    KX_plot_add_points(&b.plot, 1, 0, 1, 100, nullptr, y.data(), nullptr, 10, nullptr);
    b.store.redraw[0] = plot_redraw_record{};
  }
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_AppendToFullRing)->Arg(1000)->Arg(1000000);

constexpr int kPixels = 600;

void open_drawing_once() {
  static bool open = false;
  if (open) return;
  open = true;
  bench_open_wingdi_driver(kPixels, kPixels);
  kxgl_set_setting(KXGL_KEY_RGB_MODE, 1);
  KX_init_gil_tables();
  KX_def_color(0, 0, 0, 0);
  KX_def_color(1, 0, 255, 0);
  KX_init_device_attributes();
  KX_set_default_layers(0, 1, 2);
  KX_update_colormap();
}

// A trace of n points across the whole data area of 500 x 500 pixels,
// drawn as lines: a wave that crosses many pixel rows, so that neither side
// profits from segments collapsing to a point.
struct drawn_plot : bench_plot {
  plot_descriptor desc{};
  plot_trace_style lines{1, 0, -1, -1};
  explicit drawn_plot(int32_t n) : bench_plot(n) {
    desc.box[0] = desc.box[2] = 50;
    desc.box[1] = desc.box[3] = 550;
    plot.desc = &desc;
    plot.node0.lines = &lines;
    plot.optimised = 0;
    x.range = 10;
    y.range = 10;
    for (int32_t i = 0; i < n; ++i) {
      xy[2 * static_cast<size_t>(i)] = 10.0f * static_cast<float>(i) / static_cast<float>(n);
      xy[2 * static_cast<size_t>(i) + 1] = 5.0f + 4.5f * std::sin(static_cast<float>(i) * 0.05f);
    }
  }
};

// A full redraw of n points.
void BM_RedrawTrace(benchmark::State& state) {
  open_drawing_once();
  drawn_plot b(static_cast<int32_t>(state.range(0)));
  for (auto _ : state) {
    KX_prim_reset_matrices();
    b.plot.draw_flags = KX_DRAW_FULL_UPDATE;
    KX_plot_draw_points(&b.plot);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RedrawTrace)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The same segments in the same viewport, mapped and drawn by hand: the
// floor a redraw is measured against.
void BM_StraightSegments(benchmark::State& state) {
  open_drawing_once();
  drawn_plot b(static_cast<int32_t>(state.range(0)));
  const int32_t n = b.plot.node0.capacity;
  const float s = 500.0f / 10.0f;
  for (auto _ : state) {
    KX_prim_reset_matrices();
    Pixel_Rect viewport;
    Matrix_2D matrix;
    uint8_t valid = 0;
    KX_prim_compute_viewport(50, 550, 50, 550, &viewport, &valid, &matrix);
    KX_prim_begin_viewport(&viewport, &matrix);
    KX_prim_translate(50, 50);
    const float* p = b.xy.data();
    for (int32_t i = 1; i < n; ++i) {
      KX_prim_draw_line(p[2 * i - 2] * s, p[2 * i - 1] * s, p[2 * i] * s, p[2 * i + 1] * s);
    }
    KX_prim_end_viewport();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StraightSegments)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
