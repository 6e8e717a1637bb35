// Points into data sets and into a plot's ring store, per point, at sizes
// from a thousand to a million.
#include <benchmark/benchmark.h>

#include <vector>

#include "display/classes/plot/plot.h"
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

}  // namespace
