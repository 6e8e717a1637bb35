// The per-pass plug update over 10,000 objects, each with one receive plug
// bound to its own element of one channel: the pass when the channel was
// written (every plug reads and converts) and when it was not (every plug
// finds nothing new). Items per second are plug updates per second.
#include <benchmark/benchmark.h>

#include <vector>

#include "channels/table/channel.h"
#include "channels/table/channels_install.h"
#include "display/plugs/plugs.h"
#include "display/model/class_record.h"
#include "display/update/update_state.h"

namespace {

constexpr int kPlugs = 10000;

float sink = 0.0f;

// What an instrument's receive operation does: one float on plug 0.
void receive(gobject* object) {
  float v;
  if (KX_plug_get_float(object->plugs->receive_entries, object->plugs->last_receive_iteration, &v) ==
      KX_PLUG_READ) {
    sink += v;
  }
}

const int32_t directions[] = {1};
const class_record bench_class = {
    .class_code = KX_CLASS_DIAL,
    .class_name = "Bench",
    .own_viewport = 0,
    .plug_count = 1,
    .plug_directions = directions,
    .receive_plugs = receive,
};

const Chan_Member_Row rows[] = {{"values", KX_CHAN_FLOAT, 0, kPlugs, 1, {kPlugs, 0, 0}}};
Chan_Static<kPlugs * 4> channel = KX_chan_static<kPlugs * 4>("Bench", 0, 0, rows, 1);

struct fixture {
  std::vector<gobject> objects = std::vector<gobject>(kPlugs);

  fixture() {
    channels_install();
    KX_reset_chan_table_for_tests();
    KX_reset_plugs_for_tests();
    Chan_Record* records[] = {&channel.head, nullptr};
    KX_init_chan_table(records);
    for (int i = 0; i < kPlugs; ++i) {
      objects[i].kind = KX_NODE_OBJECT;
      objects[i].cls = &bench_class;
      KX_connect_plug(&objects[i], 0, KX_CHAN_FLOAT, kPlugs - i, &channel.head, i * 4, 2.0f, 1.0f);
    }
  }
  ~fixture() {
    // The records and entries of objects outside frames come from the
    // allocator; the benchmark keeps them for the process.
    KX_clear_receive_chain();
  }
};

void write_all() {
  static std::vector<float> values(kPlugs, 0.5f);
  KX_write_chan_member(values.data(), KX_CHAN_FLOAT, kPlugs, 1.0f, 0.0f, &channel.head, 0,
                       KX_CHAN_FLOAT, kPlugs, KX_CHAN_WRITE_RELEASE, 0);
}

void BM_PlugUpdateChannelWritten(benchmark::State& state) {
  fixture f;
  for (auto _ : state) {
    write_all();
    KX_update_receive_plugs();
    KX_iteration_counter += 1;
  }
  state.SetItemsProcessed(state.iterations() * kPlugs);
  benchmark::DoNotOptimize(sink);
}
BENCHMARK(BM_PlugUpdateChannelWritten)->Unit(benchmark::kMicrosecond);

void BM_PlugUpdateNothingNew(benchmark::State& state) {
  fixture f;
  write_all();
  KX_update_receive_plugs();
  KX_iteration_counter += 1;
  for (auto _ : state) {
    KX_update_receive_plugs();
    KX_iteration_counter += 1;
  }
  state.SetItemsProcessed(state.iterations() * kPlugs);
}
BENCHMARK(BM_PlugUpdateNothingNew)->Unit(benchmark::kMicrosecond);

}  // namespace
