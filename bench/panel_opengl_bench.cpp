// The instrument panel's main iteration drawn through OpenGL, against the
// same through WinGDI (panel_bench, a process of its own: a process starts
// the panel once). Off-screen, OpenGL is Mesa's software renderer on
// OSMesa, so the ratio measures software rasterising, not a graphics card.
// OpenGL redraws the whole window at every iteration: it is compared with
// WinGDI's full redraw as well as with its usual dirty-only one.
#include <benchmark/benchmark.h>

#include <ctime>

#include "app/panel_in_process.h"
#include "display/frames/crt.h"
#include "display/frames/window_crts.h"

namespace {

bool panel_started() {
  static bool tried = false, started = false;
  if (!tried) {
    tried = true;
    static char name[] = "panel", opengl[] = "-OpenGL", geometry[] = "-geometry", size[] = "1280x1024+0+0";
    static char* argv[] = {name, opengl, geometry, size, nullptr};
    started = panel_in_process::start(4, argv);
    if (started) panel_in_process::run_for(1000);
  }
  return started;
}

void BM_PanelIterationOpenGl(benchmark::State& state) {
  if (!panel_started()) {
    state.SkipWithError("no window system");
    return;
  }
  const std::clock_t cpu_start = std::clock();
  for (auto _ : state) {
    KX_refresh_crt(KX_root_crt, 1);
    panel_in_process::step(17);
  }
  const double per_iteration = double(std::clock() - cpu_start) / CLOCKS_PER_SEC / double(state.iterations());
  state.counters["core_at_60Hz_%"] = per_iteration * 60.0 * 100.0;
}
BENCHMARK(BM_PanelIterationOpenGl)->Unit(benchmark::kMicrosecond);

}  // namespace
