// The instrument panel's main iteration, fully animated: every instrument
// follows the Stimulation channel, whose clock moves on by one 1/60 s tick
// per iteration. The whole program runs in this process on SDL's offscreen
// driver in a 1280 x 1024 window: the pass, the redraw of the root CRT
// through WinGDI and the copy to the window. Dirty-only is the usual redraw;
// full redraw repaints the whole panel every iteration.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>

#include "app/panel_in_process.h"
#include "display/frames/crt.h"
#include "display/update/damage.h"
#include "display/update/static_pictures.h"
#include "display/frames/window_crts.h"

namespace {

bool panel_started() {
  static char name[] = "panel", geometry[] = "-geometry", size[] = "1280x1024+0+0";
  static char* argv[] = {name, geometry, size, nullptr};
  return panel_in_process::start_and_settle(3, argv);
}

void run(benchmark::State& state, bool full) {
  if (!panel_started()) {
    state.SkipWithError("no window system");
    return;
  }
  const static_picture_counts before = KX_static_picture_counts();
  const damage_counts damage_before = KX_damage_counts();
  const std::clock_t cpu_start = std::clock();
  for (auto _ : state) {
    if (full) KX_refresh_crt(KX_root_crt, 1);
    panel_in_process::step(17);
  }
  const double cpu_seconds = double(std::clock() - cpu_start) / CLOCKS_PER_SEC;
  const double per_iteration = cpu_seconds / double(state.iterations());
  // The whole process's CPU time per iteration (every thread's), and the
  // share of one core the panel takes when it iterates 60 times a second.
  state.counters["cpu_ms"] = per_iteration * 1000.0;
  state.counters["core_at_60Hz_%"] = per_iteration * 60.0 * 100.0;
  // How the static nodes were drawn: from kept pictures, recorded, drawn.
  const static_picture_counts after = KX_static_picture_counts();
  const double n = double(state.iterations());
  state.counters["shown"] = double(after.shown - before.shown) / n;
  state.counters["recorded"] = double(after.recorded - before.recorded) / n;
  state.counters["drawn"] = double(after.drawn - before.drawn) / n;
  // How the redraws went: limited to the damage, with a second pass.
  const damage_counts damage_after = KX_damage_counts();
  state.counters["limited"] = double(damage_after.limited - damage_before.limited) / n;
  state.counters["second_pass"] = double(damage_after.second_passes - damage_before.second_passes) / n;
}

// KIVO_BENCH_ITERATIONS fixes the number of iterations, so that two runs
// under an instruction counter differ only by the iterations they add.
void fixed_iterations(benchmark::internal::Benchmark* b) {
  const char* n = std::getenv("KIVO_BENCH_ITERATIONS");
  if (n && std::atoll(n) > 0) b->Iterations(std::atoll(n));
}

void BM_PanelIterationDirtyOnly(benchmark::State& state) { run(state, false); }
BENCHMARK(BM_PanelIterationDirtyOnly)->Unit(benchmark::kMicrosecond)->Apply(fixed_iterations);

void BM_PanelIterationFullRedraw(benchmark::State& state) { run(state, true); }
BENCHMARK(BM_PanelIterationFullRedraw)->Unit(benchmark::kMicrosecond)->Apply(fixed_iterations);

}  // namespace
