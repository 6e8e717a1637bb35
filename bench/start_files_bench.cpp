// Start-up files at 10^4, 10^5 and 10^6 lines: font.map through both of its
// readers, and the object option file. Loading must stay linear: the 10^6
// figure within about ten times the 10^5 one.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "display/model/object_log.h"
#include "graphics/kxgl/font_manager.h"
#include "graphics/port/font_front.h"
#include "support/util/msg.h"

namespace {

// A folder of the benchmark's own with one file of each kind and size;
// the working directory is a folder beside it with no font.map.
const std::string& folder() {
  static std::string path;
  if (path.empty()) {
    char pattern[] = "/tmp/start_files_bench_XXXXXX";
    if (!mkdtemp(pattern)) abort();
    path = pattern;
    atexit([] { system(("rm -rf '" + path + "'").c_str()); });
  }
  return path;
}

std::string font_map_of(int64_t lines) {
  const std::string dir = folder() + "/font_map_" + std::to_string(lines);
  const std::string path = dir + "/font.map";
  if (access(path.c_str(), R_OK) != 0) {
    mkdir(dir.c_str(), 0700);
    FILE* f = fopen(path.c_str(), "w");
    for (int64_t i = 0; i < lines; ++i) fprintf(f, "font%lld = mapping%lld\n", (long long)i, (long long)i);
    fclose(f);
  }
  return dir;
}

std::string object_log_of(int64_t lines) {
  const std::string base = folder() + "/log_" + std::to_string(lines);
  const std::string path = base + ".OBL";
  if (access(path.c_str(), R_OK) != 0) {
    FILE* f = fopen(path.c_str(), "w");
    // Names in falling order, the worst case for a sorted list.
    const int64_t per_frame = 10000;
    for (int64_t i = lines - 1; i >= 0; --i) {
      if ((i + 1) % per_frame == 0 || i == lines - 1) fprintf(f, "frame F%06lld\n", (long long)(i / per_frame));
      fprintf(f, "   object o%08lld  -nr\n", (long long)i);
    }
    fclose(f);
  }
  return base;
}

void quiet() {
  msg_error_hook = nullptr;
  // Every size on memory fresh from the system, as a run's one read at
  // start-up has it: left to itself the allocator keeps freed blocks below
  // 32 MB for the next iteration, and only the largest size would be
  // measured on memory it must first fault in.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  mallopt(M_TRIM_THRESHOLD, 128 * 1024);
  static const bool moved = [] {
    const std::string empty = folder() + "/empty";
    mkdir(empty.c_str(), 0700);
    return chdir(empty.c_str()) == 0;
  }();
  if (!moved) abort();
}

void BM_FontMapRuntimeTable(benchmark::State& state) {
  quiet();
  setenv("KIVO_DATA", font_map_of(state.range(0)).c_str(), 1);
  for (auto _ : state) {
    KX_read_font_map();
    if (KX_font_map_count() != state.range(0)) state.SkipWithError("rows missing");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FontMapRuntimeTable)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);

void BM_FontMapAliasTable(benchmark::State& state) {
  quiet();
  const std::string path = font_map_of(state.range(0)) + "/font.map";
  for (auto _ : state) {
    Kxgl_Font_Map* map = kxgl_font_map_read(path.c_str());
    if (!map || map->count != state.range(0)) state.SkipWithError("pairs missing");
    if (map) map->destroy(map);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FontMapAliasTable)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);

void BM_ObjectOptionFile(benchmark::State& state) {
  quiet();
  const std::string base = object_log_of(state.range(0));
  for (auto _ : state) {
    KX_obl_read(base.c_str());
    state.PauseTiming();
    KX_obl_write();  // writes the same text back and frees the log
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ObjectOptionFile)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);

}  // namespace
