// ATN engine: events dispatched per second with 100 active instances.
//
// Each batch posts 100 BUTTON events (kind, device, code, state, window,
// widget) and runs one engine iteration, which offers them all. The event
// hook fills the event variables before every action, as in the running
// panel. Scenarios differ in how far the walk goes before an event is done.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "kernel/atn/atn.h"
#include "kernel/events/events.h"

namespace {

constexpr int kInstances = 100;
constexpr int kBatch = 100;

std::string numbered(const char* prefix, size_t n) {
  char text[32];
  snprintf(text, sizeof text, "%s%zu", prefix, n);
  return text;
}

int64_t actions = 0;
intptr_t count_action(atn_context* context, int32_t, int32_t) {
  __atn_current_context = *context;
  ++actions;
  return 0;
}

// A unit of ATNs with one state "Wait" each, holding one transition whose
// patterns are the kind and, when given, a device name.
class bench_unit {
 public:
  struct atn_spec {
    const char* device;  // null: the kind alone
    int instances;
  };

  bench_unit(const char* kind, std::vector<atn_spec> specs, int32_t consume, int32_t next) {
    for (const atn_spec& spec : specs) {
      auto& names = names_.emplace_back(numbered("A", atns_.size()));
      auto& patterns = patterns_.emplace_back();
      patterns.push_back({kind, nullptr});
      if (spec.device) patterns.push_back({spec.device, nullptr});
      auto& transition = transitions_.emplace_back(atn_transition{
          patterns.data(), static_cast<int32_t>(patterns.size()), consume, 0, 1, next, 0, nullptr});
      auto& state = states_.emplace_back();
      state.name = "Wait";
      state.transition_count = 1;
      state.transitions = &transition;
      state.sub_atn_transition = -1;
      auto& atn = atns_.emplace_back(
          atn_descriptor{names.c_str(), &unit_, &state, &transition, count_action, 0, 1, nullptr, nullptr});
      pointers_.push_back(&atn);
      counts_.push_back(spec.instances);
    }
    unit_ = {"BENCH", "BENCH", static_cast<int32_t>(pointers_.size()), pointers_.data()};
    units_[0] = &unit_;
    KX_atn_units = units_;
    KX_atn_init_list = nullptr;
    kx_atn_engine = &atn_engine_hooks;
    KX_init_load_atns();
    KX_execute_actions();
    for (size_t a = 0; a < atns_.size(); ++a)
      for (int i = 0; i < counts_[a]; ++i)
        __atn_start_instance_by_unit("BENCH", atns_[a].name, numbered("i", static_cast<size_t>(i)).c_str(), 1);
  }
  ~bench_unit() {
    __atn_reset_for_tests();
    KX_atn_units = nullptr;
    kx_atn_engine = nullptr;
  }

 private:
  std::deque<std::string> names_;
  std::deque<std::vector<atn_pattern>> patterns_;
  std::deque<atn_transition> transitions_;
  std::deque<atn_state> states_;
  std::deque<atn_descriptor> atns_;
  std::vector<atn_descriptor*> pointers_;
  std::vector<int> counts_;
  atn_unit unit_ = {};
  atn_unit* units_[2] = {};
};

void run_batches(benchmark::State& state, const std::vector<std::string>& devices) {
  actions = 0;
  size_t next = 0;
  for (auto _ : state) {
    for (int e = 0; e < kBatch; ++e) {
      const char* device = devices[next].c_str();
      next = next + 1 == devices.size() ? 0 : next + 1;
      __atn_post_event(0, 6, "BUTTON", device, "ON", "0", "panel", "main");
    }
    __atn_iterate();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
  state.counters["actions/event"] =
      static_cast<double>(actions) / static_cast<double>(state.iterations() * kBatch);
}

// 100 instances of one ATN that takes any event; the first consumes it, as
// the panel's Wait state does.
void BM_FirstOfAHundredConsumes(benchmark::State& state) {
  bench_unit unit("ANYEVENT", {{nullptr, kInstances}}, 1, ATN_SAME_STATE);
  run_batches(state, {"dev"});
}
BENCHMARK(BM_FirstOfAHundredConsumes);

// 100 ATNs with one instance each; instance k consumes the events of device
// k, so the walk passes the instances before it: 50 on average.
void BM_AddressedToOneOfAHundred(benchmark::State& state) {
  std::vector<std::string> devices;
  for (size_t k = 0; k < kInstances; ++k) devices.push_back(numbered("dev", k));
  std::vector<bench_unit::atn_spec> specs;
  for (const auto& d : devices) specs.push_back({d.c_str(), 1});
  bench_unit unit("BUTTON", specs, 1, ATN_NO_CHANGE);
  run_batches(state, devices);
}
BENCHMARK(BM_AddressedToOneOfAHundred);

// 100 instances whose transition does not consume: each event runs 100
// actions, one per instance.
void BM_OfferedToAllHundred(benchmark::State& state) {
  bench_unit unit("BUTTON", {{nullptr, kInstances}}, 0, ATN_NO_CHANGE);
  run_batches(state, {"dev"});
}
BENCHMARK(BM_OfferedToAllHundred);

}  // namespace
