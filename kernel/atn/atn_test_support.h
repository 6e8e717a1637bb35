// Test support for the ATN engine: small tables built from a compact
// description, a dispatcher per ATN given as a lambda, captured print hooks
// and an injected clock.
#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/os/time_base.h"
#include "kernel/atn/atn.h"
#include "kernel/main/kernel_services.h"
#include "kernel/atn/atn_globals.h"
#include "kernel/events/events.h"
#include "kernel/main/runtime_flags.h"
#include "support/util/msg.h"
#include "support/util/msg_capture.h"

namespace atn_test {

// Output gathered by the hook scopes of engine_test: the error, trace and fatal hooks each append
// here, and SetUp empties all three, so a test reads only what it caused.
inline std::string errors, traces, fatals;
// Milliseconds returned by test_clock, the tick source SetUp installs; tests move it by assignment
// or advance_ms, and the engine sees the new value the next time it reads the clock.
inline int64_t clock_ms = 0;

inline int64_t test_clock() { return clock_ms; }

// Brace-initialised as {patterns, consume, condition, action, next}, so {{"GO"}, 0, 0, 0, 1}
// matches "GO" with consume 0, runs action 0 and goes to state 1; atn() copies the fields into an
// atn_transition in the same order.
struct transition_spec {
  std::vector<const char*> patterns;
  int32_t consume = 1;
  int32_t condition = 0;
  int32_t action = 0;
  int32_t next = ATN_NO_CHANGE;
  int32_t argument = 0;
  const char* sub_atn = nullptr;
};

// Read as {transition, periodic, absolute, sec, usec}. The transition index counts through the
// whole ATN: when each of four states has one transition, the third state's own transition is 2.
struct timer_spec {
  int32_t transition;  // index into the ATN's transition array
  int32_t periodic;
  int32_t absolute;
  int32_t sec;
  int32_t usec;
};

// Brace-initialised as {name, transitions, lists, timers, inherited}; inherited holds state
// indexes, and sub_atn_transition stays -1 unless set.
struct state_spec {
  const char* name;
  std::vector<transition_spec> transitions;
  std::map<atn_list_kind, std::vector<int32_t>> lists;
  std::vector<timer_spec> timers;
  std::vector<int32_t> inherited;
  int32_t sub_atn_transition = -1;
};

using dispatch_fn = std::function<intptr_t(atn_context* context, int32_t state, int32_t index)>;

// Owns tables built for one test; they stay put while the engine reads them.
class tables {
 public:
  // Every state's transitions go into one shared array in state order, and each row points at its
  // own slice. With states of 2 and 0 transitions, the second row starts at index 2. The array
  // gets at least one element even when no state has a transition.
  atn_descriptor* atn(const char* name, const std::vector<state_spec>& states, dispatch_fn dispatch = {}) {
    auto& d = descriptors_.emplace_back();
    d.name = name;
    auto& transitions = transitions_.emplace_back();
    size_t total = 0;
    for (const auto& s : states) total += s.transitions.size();
    transitions.resize(total ? total : 1);
    auto& state_rows = states_.emplace_back(states.size());
    size_t t = 0;
    for (size_t i = 0; i < states.size(); ++i) {
      const state_spec& spec = states[i];
      atn_state& row = state_rows[i];
      row.name = spec.name;
      row.transition_count = static_cast<int32_t>(spec.transitions.size());
      row.transitions = &transitions[t];
      for (const auto& ts : spec.transitions) {
        auto& patterns = patterns_.emplace_back();
        for (const char* text : ts.patterns) patterns.push_back({text, nullptr});
        // A transition without patterns gets a null pattern pointer and a count of 0 rather than
        // the address of an empty vector.
        transitions[t++] = {patterns.empty() ? nullptr : patterns.data(), static_cast<int32_t>(patterns.size()),
                            ts.consume, ts.condition, ts.action, ts.next, ts.argument, ts.sub_atn};
      }
      for (const auto& [kind, indexes] : spec.lists) {
        row.lists[kind].count = static_cast<int32_t>(indexes.size());
        row.lists[kind].index = ints_.emplace_back(indexes).data();
      }
      // Timer rows start with a null transition; their pairing with the specs is kept in
      // timer_links_ and resolved after the loop. The spec pointer refers into the caller's
      // vector, which is why the links are cleared before returning.
      auto& timers = timers_.emplace_back();
      for (const auto& ts : spec.timers)
        timers.push_back({nullptr, ts.periodic, ts.absolute, ts.sec, ts.usec});
      timer_links_.push_back({&timers, &spec.timers});
      row.timer_count = static_cast<int32_t>(timers.size());
      row.timers = timers.empty() ? nullptr : timers.data();
      row.inherited_count = static_cast<int32_t>(spec.inherited.size());
      row.inherited = ints_.emplace_back(spec.inherited).data();
      row.sub_atn_transition = spec.sub_atn_transition;
    }
    for (auto& [rows, specs] : timer_links_)
      for (size_t i = 0; i < rows->size(); ++i) (*rows)[i].transition = &transitions[(*specs)[i].transition];
    timer_links_.clear();
    d.states = state_rows.data();
    d.transitions = transitions.data();
    d.state_count = static_cast<int32_t>(states.size());
    // Every descriptor gets the same static dispatcher, which looks up the lambda by descriptor
    // address; an empty dispatch is stored too and makes every action return 0.
    d.dispatcher = dispatcher;
    dispatchers()[&d] = dispatch;
    return &d;
  }

  atn_unit* unit(const char* name, const char* file, std::vector<atn_descriptor*> atns) {
    auto& list = atn_lists_.emplace_back(std::move(atns));
    auto& u = units_.emplace_back(atn_unit{name, file, static_cast<int32_t>(list.size()), list.data()});
    for (atn_descriptor* d : list) d->unit = &u;
    return &u;
  }

  // Registers the units and the initial ATN files as the generated
  // registration does, with the engine's own hook table.
  void register_units(std::vector<atn_unit*> units, std::vector<const char*> init = {}) {
    // Both lists end with a null entry, and the engine's globals point into these vectors, so the
    // registration holds only while this object lives; TearDown clears those globals.
    unit_list_ = std::move(units);
    unit_list_.push_back(nullptr);
    init_list_ = std::move(init);
    init_list_.push_back(nullptr);
    KX_atn_units = unit_list_.data();
    KX_atn_init_list = init_list_.data();
    kx_atn_engine = &atn_engine_hooks;
  }

  // Drops this object's entries from the shared static map, so no lambda of a finished test stays
  // reachable through a descriptor address a later test may use again.
  ~tables() {
    for (auto& d : descriptors_) dispatchers().erase(&d);
  }

  // The generated dispatchers record the context before anything else.
  static intptr_t dispatcher(atn_context* context, int32_t state, int32_t index) {
    __atn_current_context = *context;
    __atn_current_context.next = nullptr;
    // operator[] inserts an empty entry for a descriptor that was never registered, and that entry
    // answers 0.
    auto& fn = dispatchers()[context->instance->atn];
    return fn ? fn(context, state, index) : 0;
  }
  static std::map<const atn_descriptor*, dispatch_fn>& dispatchers() {
    static std::map<const atn_descriptor*, dispatch_fn> map;
    return map;
  }

 private:
  // Deques, because emplace_back on a deque leaves existing elements in place: pointers already
  // handed to the engine for earlier ATNs stay valid while later ones are added.
  std::deque<atn_descriptor> descriptors_;
  std::deque<std::vector<atn_transition>> transitions_;
  std::deque<std::vector<atn_state>> states_;
  std::deque<std::vector<atn_pattern>> patterns_;
  std::deque<std::vector<int32_t>> ints_;
  std::deque<std::vector<atn_timer_def>> timers_;
  std::vector<std::pair<std::vector<atn_timer_def>*, const std::vector<timer_spec>*>> timer_links_;
  std::deque<std::vector<atn_descriptor*>> atn_lists_;
  std::deque<atn_unit> units_;
  std::vector<atn_unit*> unit_list_;
  std::vector<const char*> init_list_;
};

// Every engine test starts from a process-start state: hooks captured,
// clock at 0, no registration, empty store.
class engine_test : public ::testing::Test {
 protected:
  // The test clock is installed before the time base is reset; the timer tests then read this
  // moment, 1000000 ms, as 0:0 on the ATN clock.
  void SetUp() override {
    errors.clear();
    traces.clear();
    fatals.clear();
    clock_ms = 1000000;
    saved_clock_ = KX_set_tick_source(test_clock);
    KX_reset_time_base();
    atn_globals_reset_for_tests();
    KX_events_reset_for_tests();
    KX_trace_logic = KX_trace_logic_full = 0;
  }
  // Undoes what tests and start_up set in the engine's globals, then restores the tick source
  // saved in SetUp, so the next test starts from the same state.
  void TearDown() override {
    __atn_reset_for_tests();
    __atn_suppress_trace(0);
    __atn_set_event_hook(nullptr);
    kx_display = nullptr;
    KX_atn_units = nullptr;
    KX_atn_init_list = nullptr;
    kx_atn_engine = nullptr;
    KX_atn_unit_count = 0;
    KX_remote_ar_table = nullptr;
    KX_trace_logic = KX_trace_logic_full = 0;
    KX_events_reset_for_tests();
    KX_set_tick_source(saved_clock_);
    KX_reset_time_base();
  }

  // Start-up as the runtime does it: count the units, initialise the engine,
  // start the initial ATNs; the first iteration runs the deferred starts.
  void start_up() {
    KX_init_load_atns();
    KX_execute_actions();
  }
  void advance_ms(int64_t ms) { clock_ms += ms; }

  tables t;

 private:
  msg_hook_scope<msg_print_fn> error_hook_{msg_error_hook, msg_collect_into<errors>};
  msg_hook_scope<msg_print_fn> trace_hook_{msg_trace_hook, msg_collect_into<traces>};
  // The fatal hook is pointed at a collector too, so a fatal report is appended to fatals.
  msg_hook_scope<msg_fatal_fn> fatal_hook_{msg_fatal_hook, msg_collect_into<fatals, void>};
  KX_tick_source saved_clock_ = nullptr;
};

// Joins the texts with '|', and a null text prints as "(null)": the list FIRST, x gives "FIRST|x".
inline std::string strings_of(const atn_string_list* list) {
  std::string out;
  for (; list; list = list->next) {
    if (!out.empty()) out += '|';
    out += list->text ? list->text : "(null)";
  }
  return out;
}

}  // namespace atn_test
