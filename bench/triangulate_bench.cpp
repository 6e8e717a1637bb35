// Triangulating random simple polygons with and without holes: the
// classification's concavity and validity tests and the triangulation, at
// 100, 1,000 and 10,000 vertices. The triangulation is expected to grow
// little faster than linearly; the validity test is quadratic by nature.
#include <benchmark/benchmark.h>

#include <vector>

#include "support/polygon_util/polygon_util.h"
#include "support/polygon_util/random_polygon_test_support.h"

namespace {

// n vertices in all; with holes, a tenth of them go into holes of 10.
random_polygon shape(int n, bool holes) {
  const int hole_count = holes ? n / 100 : 0;
  const int outer = n - 10 * hole_count;
  for (uint32_t seed = 1;; ++seed) {
    random_polygon p = make_random_polygon(seed, outer, hole_count, 10, 1e6);
    // The larger shapes are checked once here; the test is quadratic.
    if (n > 5000 || poly_is_valid(p.points.data(), int32_t(p.counts.size()), p.counts.data())) return p;
  }
}

void BM_Triangulate(benchmark::State& state) {
  const random_polygon p = shape(int(state.range(0)), state.range(1) != 0);
  const int32_t n = p.total(), c = int32_t(p.counts.size());
  std::vector<poly_point> d(static_cast<size_t>(n));
  std::vector<int32_t> tris(static_cast<size_t>(3 * (n + 2 * c - 4)));
  for (auto _ : state) {
    for (int32_t i = 0; i < n; ++i) d[size_t(i)] = {p.points[size_t(i)].x, p.points[size_t(i)].y};
    if (!poly_triangulate(c, p.counts.data(), d.data(), tris.data())) state.SkipWithError("not triangulated");
    benchmark::DoNotOptimize(tris.data());
  }
  state.counters["vertices"] = n;
}
BENCHMARK(BM_Triangulate)
    ->ArgsProduct({{100, 1000, 10000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

void BM_IsConcave(benchmark::State& state) {
  const random_polygon p = shape(int(state.range(0)), false);
  for (auto _ : state) benchmark::DoNotOptimize(poly_is_concave(p.total(), p.points.data()));
}
BENCHMARK(BM_IsConcave)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_IsValid(benchmark::State& state) {
  const random_polygon p = shape(int(state.range(0)), state.range(1) != 0);
  for (auto _ : state) {
    benchmark::DoNotOptimize(poly_is_valid(p.points.data(), int32_t(p.counts.size()), p.counts.data()));
  }
}
BENCHMARK(BM_IsValid)->ArgsProduct({{100, 1000, 10000}, {0, 1}})->Unit(benchmark::kMicrosecond);

}  // namespace
