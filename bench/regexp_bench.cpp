// Matching event texts against the kind of patterns ATN transitions carry.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "support/util/regexp.h"

namespace {

// Each pass compiles the event pattern anew and frees it, so the figure is the whole cost of
// compiling one pattern with an alternation and three groups.
void BM_CompileEventPattern(benchmark::State& state) {
  for (auto _ : state) {
    regexp* r = regexp_compile("^(BUTTON|SWITCH) ([A-Za-z_]+) ([0-9]+)$");
    benchmark::DoNotOptimize(r);
    free(r);
  }
}
BENCHMARK(BM_CompileEventPattern);

// The pattern is compiled once outside the loop, so only the match is timed.
void BM_MatchEventText(benchmark::State& state) {
  regexp* r = regexp_compile("^(BUTTON|SWITCH) ([A-Za-z_]+) ([0-9]+)$");
  for (auto _ : state) benchmark::DoNotOptimize(regexp_execute(r, "SWITCH landing_gear 2"));
  free(r);
}
BENCHMARK(BM_MatchEventText);

// The text is range(0) letters h followed by needle42, so the only match sits at its end; the
// bytes counted are the whole text, 1032 or 65544.
void BM_ScanLongText(benchmark::State& state) {
  regexp* r = regexp_compile("x*needle[0-9]+");
  std::string text(static_cast<size_t>(state.range(0)), 'h');
  text += "needle42";
  for (auto _ : state) benchmark::DoNotOptimize(regexp_execute(r, text.c_str()));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
  free(r);
}
BENCHMARK(BM_ScanLongText)->Arg(1 << 10)->Arg(1 << 16);

}  // namespace
