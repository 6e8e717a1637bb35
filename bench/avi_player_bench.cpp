// The AVI player's processor time per frame against the ffmpeg tool
// decoding the same file to the same 24-bit pictures on one thread:
//   ffmpeg -threads 1 -i same.avi -pix_fmt bgr24 -f null -
// The player takes every frame in turn as a controller's forced updates do
// (decoding, conversion to a bottom-up DIB, the copy into its ring). The
// counters give both times and their ratio; the aim is a ratio of at most
// 1.2. The tool's own start (loading, probing: about half a second of
// processor time) is measured by a run that stops after the first frame and
// taken off, so that both sides count the frames alone; the ratio with the
// start left in is given too.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "plugins/aviplayer/aviplayer.h"

namespace {

constexpr int kFrames = 600;

double cpu_seconds(int who) {
  rusage u{};
  getrusage(who, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The file, made once: 320 x 240 MPEG-4 at 25 frames a second, no sound.
const std::string& bench_file() {
  static const std::string path = [] {
    std::string p = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/kivo_avi_bench_" +
                    std::to_string(getpid()) + ".avi";
    const std::string cmd = "ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i testsrc=s=320x240:r=25 -frames:v " +
                            std::to_string(kFrames) + " -c:v mpeg4 -q:v 4 -g 25 " + p + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0 ? p : std::string();
  }();
  return path;
}

// The processor time of the tool decoding the file to 24-bit pixels in one
// thread, with its further output options; below 0 when it fails.
double tool_seconds(const std::string& path, const char* options) {
  const double before = cpu_seconds(RUSAGE_CHILDREN);
  const std::string cmd = "ffmpeg -hide_banner -loglevel error -nostdin -threads 1 -i " + path + options +
                          " -pix_fmt bgr24 -f null - >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) return -1;
  return cpu_seconds(RUSAGE_CHILDREN) - before;
}

void BM_AviPlayerAgainstTool(benchmark::State& state) {
  const std::string& path = bench_file();
  if (path.empty()) {
    state.SkipWithError("the ffmpeg tool is not installed");
    return;
  }
  sound_holder holder = nullptr;
  Video_Player* table = KX_init(nullptr, &holder);
  double player = 0, tool = 0, tool_start = 0;
  int64_t frames = 0;
  for (auto _ : state) {
    Video_Player h = *table;
    h.player_state = nullptr;
    const double before = cpu_seconds(RUSAGE_SELF);
    if (h.open(&h, nullptr, path.c_str(), 0, 0, 320, 240, 0, 0) != 0) {
      state.SkipWithError("the player cannot open the file");
      break;
    }
    for (int n = 0; n < kFrames; ++n) {
      h.seek(&h, n, PLAYER_UNITS_FRAME);
      h.update(&h, 1);
      void* frame = nullptr;
      h.latest_frame(&h, &frame);
      benchmark::DoNotOptimize(frame);
    }
    h.destroy(&h);
    player += cpu_seconds(RUSAGE_SELF) - before;
    const double whole = tool_seconds(path, "");
    const double first = tool_seconds(path, " -frames:v 1");
    if (whole < 0 || first < 0) {
      state.SkipWithError("the ffmpeg tool failed");
      break;
    }
    tool += whole;
    tool_start += first;
    frames += kFrames;
  }
  table->terminate(&holder);
  free(table);
  if (frames > 0) {
    state.counters["player_us_per_frame"] = player * 1e6 / double(frames);
    const double runs = double(frames) / kFrames;
    const double tool_frames = tool - tool_start;  // the first frame is in both runs
    state.counters["tool_us_per_frame"] = tool_frames * 1e6 / (double(frames) - runs);
    state.counters["ratio"] = tool_frames > 0 ? (player / double(frames)) / (tool_frames / (double(frames) - runs)) : 0;
    state.counters["ratio_with_tool_start"] = tool > 0 ? player / tool : 0;
  }
}
BENCHMARK(BM_AviPlayerAgainstTool)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
