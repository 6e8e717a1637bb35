// Containers, value conversion and the definition reader.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "support/util/data_type.h"
#include "support/util/def_reader.h"
#include "support/util/hash_tbl.h"
#include "support/util/list.h"
#include "support/util/msg.h"
#include "support/util/name_hash.h"

namespace {

// Builds n distinct keys "CHANNEL_0" to "CHANNEL_<n-1>", so every table and hash benchmark hashes
// strings of the same shape and similar length.
std::vector<std::string> channel_names(int n) {
  std::vector<std::string> names;
  for (int i = 0; i < n; ++i) names.push_back("CHANNEL_" + std::to_string(i));
  return names;
}

void BM_NameHash(benchmark::State& state) {
  const auto names = channel_names(1024);
  size_t i = 0;
  // Masking with 1023 cycles through the 1,024 names without a branch, which works only because
  // the count is a power of two: i = 1024 maps back to name 0.
  for (auto _ : state) benchmark::DoNotOptimize(KX_name_hash(names[i++ & 1023].c_str()));
}
BENCHMARK(BM_NameHash);

void BM_HashTblFind(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const auto names = channel_names(n);
  hash_tbl* table = hash_tbl_create('/');
  for (int i = 0; i < n; ++i) {
    // Each stored value is the key's index cast to a pointer; the benchmark never dereferences it.
    void* w = reinterpret_cast<void*>(static_cast<intptr_t>(i));
    hash_tbl_insert(table, nullptr, names[static_cast<size_t>(i)].c_str(), &w);
  }
  size_t i = 0;
  // Lookups walk the names in insertion order and wrap at n, so every lookup finds its key and all
  // keys are visited equally.
  for (auto _ : state) {
    benchmark::DoNotOptimize(hash_tbl_find(table, names[i].c_str(), nullptr, nullptr));
    if (++i == names.size()) i = 0;
  }
  hash_tbl_destroy(table, nullptr);
}
BENCHMARK(BM_HashTblFind)->Arg(64)->Arg(1024)->Arg(16384);

void BM_HashTblFindPath(benchmark::State& state) {
  hash_tbl* table = hash_tbl_create('/');
  void* w = nullptr;
  // Each level is inserted under the path of its parent, joined by the '/' the table was created
  // with, so the full three-level path below has an entry to find.
  hash_tbl_insert(table, nullptr, "network", &w);
  hash_tbl_insert(table, "network", "process", &w);
  hash_tbl_insert(table, "network/process", "port", &w);
  for (auto _ : state) benchmark::DoNotOptimize(hash_tbl_find(table, "network/process/port", nullptr, nullptr));
  hash_tbl_destroy(table, nullptr);
}
BENCHMARK(BM_HashTblFindPath);

void BM_ListWalk(benchmark::State& state) {
  list_rec* list = list_create();
  for (intptr_t i = 0; i < state.range(0); ++i) list_prepend(list, reinterpret_cast<void*>(i));
  // Static so the capture-less lambda, passed to list_for_each, can reach the sum.
  static intptr_t sum;
  for (auto _ : state) {
    list_for_each(list, [](void* d) { sum += reinterpret_cast<intptr_t>(d); });
    benchmark::DoNotOptimize(sum);
  }
  // Items count one per element per walk: 1,000 per iteration with the registered argument.
  state.SetItemsProcessed(state.iterations() * state.range(0));
  list_destroy(list, nullptr);
}
BENCHMARK(BM_ListWalk)->Arg(1000);

void BM_ConvertArray(benchmark::State& state) {
  const int src_code = static_cast<int>(state.range(0));
  const int dst_code = static_cast<int>(state.range(1));
  // 8 KiB buffers hold 1,024 elements of up to 8 bytes each, the widest here being a double; every
  // source byte is 1.
  std::vector<unsigned char> src(8 * 1024, 1), dst(8 * 1024, 0);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        data_type_convert_array(src_code, src.data(), 1024, dst_code, dst.data(), 1024, DT_MUL));
  }
  state.SetItemsProcessed(state.iterations() * 1024);
}
// Each pair is a source and a destination type code for data_type_convert_array.
BENCHMARK(BM_ConvertArray)->Args({DT_S, DT_L})->Args({DT_F, DT_D})->Args({DT_D, DT_S})->Args({DT_VL, DT_L});

void BM_DefinitionReader(benchmark::State& state) {
  std::string text;
  // Fifty set lines come first, then 1,000 channel lines, each using one of them through $NAME<i %
  // 50> and ending in a comment; line i = 73 uses $NAME23.
  for (int i = 0; i < 50; ++i) text += "set NAME" + std::to_string(i) + " = value" + std::to_string(i) + "\n";
  for (int i = 0; i < 1000; ++i) {
    text += "channel CH" + std::to_string(i) + " $NAME" + std::to_string(i % 50) +
            " # trailing comment\n";
  }
  for (auto _ : state) {
    // fmemopen reads the string in place, so the timing holds no disk access.
    FILE* f = fmemopen(text.data(), text.size(), "r");
    int lines = 0;
    while (me_read_line(f, true)) ++lines;
    fclose(f);
    // Called after each pass so definitions read in one pass are not carried into the next.
    me_free_definitions();
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_DefinitionReader);

}  // namespace
