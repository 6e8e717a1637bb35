// The instrument panel's main iteration drawn through OpenGL, against the
// same through WinGDI (panel_bench, a process of its own: a process starts
// the panel once). Off-screen, OpenGL is Mesa's software renderer on
// OSMesa, so the ratio measures software rasterising, not a graphics card.
// OpenGL redraws the whole window at every iteration: it is compared with
// WinGDI's full redraw as well as with its usual dirty-only one.
//
// cpu_ms is the whole process's CPU time per iteration, every thread's;
// gdi_full_ms the same of WinGDI's full redraw, measured in the same run by
// panel_bench (beside this program), and vs_gdi_full the ratio of the two.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "app/panel_in_process.h"
#include "display/frames/crt.h"
#include "display/frames/window_crts.h"
#include "platform/os/process.h"

namespace {

bool panel_started() {
  static char name[] = "panel", opengl[] = "-OpenGL", geometry[] = "-geometry", size[] = "1280x1024+0+0";
  static char* argv[] = {name, opengl, geometry, size, nullptr};
  return panel_in_process::start_and_settle(4, argv);
}

// WinGDI's full redraw's CPU ms per iteration, from panel_bench run beside
// this program; 0 when it cannot be had.
double gdi_full_redraw_ms() {
  char self[PATH_MAX] = {};
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return 0;
  std::string bench(self, size_t(n));
  bench = bench.substr(0, bench.rfind('/') + 1) + "panel_bench";
  char dir[] = "/tmp/panel_opengl_bench.XXXXXX";
  if (!mkdtemp(dir)) return 0;
  const std::string out = std::string(dir) + "/gdi.json";
  const char* argv[] = {bench.c_str(), "--benchmark_filter=BM_PanelIterationFullRedraw$", "--benchmark_format=json",
                        nullptr};
  os_process child{};
  double ms = 0;
  if (os_process_start(argv, out.c_str(), &child) && os_process_wait(child) == 0) {
    if (FILE* f = std::fopen(out.c_str(), "rb")) {
      std::string text;
      char buffer[4096];
      for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, got);
      std::fclose(f);
      const std::string key = "\"cpu_ms\": ";
      const size_t at = text.find(key);
      if (at != std::string::npos) ms = std::strtod(text.c_str() + at + key.size(), nullptr);
    }
  }
  std::remove(out.c_str());
  rmdir(dir);
  return ms;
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
  state.counters["cpu_ms"] = per_iteration * 1000.0;
  state.counters["core_at_60Hz_%"] = per_iteration * 60.0 * 100.0;
  static const double gdi_ms = gdi_full_redraw_ms();
  if (gdi_ms > 0) {
    state.counters["gdi_full_ms"] = gdi_ms;
    state.counters["vs_gdi_full"] = per_iteration * 1000.0 / gdi_ms;
  }
}
BENCHMARK(BM_PanelIterationOpenGl)->Unit(benchmark::kMicrosecond);

}  // namespace
