// Matching events to transitions: patterns, the walk over instances and
// inherited states, sub-ATNs, and the order in which queued events are
// offered.
#include "kernel/atn/atn_internal.h"
#include "kernel/atn/atn_test_support.h"

namespace {

using namespace atn_test;

// Fixture whose offer() posts one event at priority 0 and runs one iteration at once, and whose
// logger() records each action as it was dispatched.
class Matching : public engine_test {
 protected:
  // A dispatcher that logs "<instance name>:<state>/<index>" for every
  // action and answers conditions (index 99) with condition_.
  dispatch_fn logger() {
    // The state in each entry is the context's state, so a transition found in an inherited state
    // logs that state rather than the instance's current one; returning 0 for index 99 makes
    // __atn_execute_transition report ATN_CONDITION_FAILED.
    return [this](atn_context* c, int32_t state, int32_t index) -> intptr_t {
      if (index == 99) return condition_;
      log.push_back(std::string(atn_or_empty(c->instance->name)) + ":" + std::to_string(state) + "/" +
                    std::to_string(index));
      return 0;
    };
  }
  // Takes one to three strings: the first is the event kind and the rest follow it.
  void offer(std::vector<const char*> texts) {
    switch (texts.size()) {
      case 1: __atn_post_event(0, 1, texts[0]); break;
      case 2: __atn_post_event(0, 2, texts[0], texts[1]); break;
      default: __atn_post_event(0, 3, texts[0], texts[1], texts[2]); break;
    }
    KX_execute_actions();
  }
  std::vector<std::string> log;
  intptr_t condition_ = 1;
};

struct match_case {
  std::vector<const char*> patterns;
  std::vector<const char*> event;
  bool matches;
};

// The cases show that only as many event strings as patterns are compared, that a leading
// "ANYEVENT" ignores the rest, that only patterns starting with '^' are regexps, and that a null
// or absent pattern matches anything.
TEST_F(Matching, PatternsAgainstEventStrings) {
  const match_case cases[] = {
      {{"ANYEVENT", "never"}, {"KNOB", "k"}, true},
      {{"BUTTON", "b1"}, {"BUTTON", "b1", "ON", "win", "w"}, true},
      {{"BUTTON", "b1"}, {"BUTTON", "b2"}, false},
      {{"BUTTON", "b1"}, {"BUTTON"}, false},
      {{"BUTTON"}, {"BUTTON", "anything"}, true},
      {{"^BU"}, {"BUTTON"}, true},
      {{"BU"}, {"BUTTON"}, false},
      {{"^BU"}, {"SWITCH"}, false},
      {{nullptr, "b1"}, {"WHATEVER", "b1"}, true},
      {{}, {"ANY"}, true},
      {{"BUTTON"}, {}, false},
  };
  for (const auto& c : cases) {
    std::vector<atn_pattern> patterns;
    // Only '^' patterns need a compiled form; __atn_pattern_matches compares the others as plain
    // text.
    for (const char* p : c.patterns) patterns.push_back({p, p && p[0] == '^' ? atn_regexp_compile(p) : nullptr});
    atn_transition transition = {patterns.data(), static_cast<int32_t>(patterns.size()), 1, 0, 0, ATN_NO_CHANGE, 0,
                                 nullptr};
    // A node with no strings stands for the empty event, so the last case runs out of strings at
    // the first pattern.
    atn_event_node event = {nullptr, nullptr, 0};
    // The first string is passed apart as the kind and the others as the array that follows it.
    if (!c.event.empty())
      event.strings = __atn_string_list_from_array(static_cast<int32_t>(c.event.size()), c.event.data() + 1,
                                                   c.event[0]);
    EXPECT_EQ(__atn_transition_matches(&event, &transition), c.matches ? 1 : 0)
        << (c.patterns.empty() || !c.patterns[0] ? "(null)" : c.patterns[0]) << " vs " << strings_of(event.strings);
    __atn_free_string_list(event.strings);
    for (auto& p : patterns) atn_regexp_free(p.compiled);
  }
}

// "^(" does not compile, so an error is reported at start-up but nothing is fatal; the event "("
// "x" then runs nothing, while "E" still reaches the second transition.
TEST_F(Matching, BadPatternIsReportedAndNeverMatches) {
  std::vector<state_spec> states = {{"A", {{{"^(", "x"}, 1, 0, 1, ATN_NO_CHANGE}, {{"E"}, 1, 0, 2, ATN_NO_CHANGE}}}};
  atn_descriptor* m = t.atn("MAIN", states, logger());
  t.register_units({t.unit("U", "F", {m})}, {"F"});
  start_up();
  EXPECT_NE(errors.find("regexp(3): "), std::string::npos) << errors;
  EXPECT_EQ(fatals, "");
  offer({"(", "x"});
  offer({"E"});
  EXPECT_EQ(log, std::vector<std::string>{":0/2"});
}

// The ring starts with S1, and each examined state appends its parents, so the walk runs S1, S2,
// then both of S3's transitions; the consuming one (action 4) ends the offer.
TEST_F(Matching, OwnTransitionsFirstThenInheritedChainInOrder) {
  // S1 inherits S2, S2 inherits S3; every "E" transition is non-consuming.
  std::vector<state_spec> states = {
      {"S1", {{{"E"}, 0, 0, 1, ATN_NO_CHANGE}}, {}, {}, {1}},
      {"S2", {{{"E"}, 0, 0, 2, ATN_NO_CHANGE}}, {}, {}, {2}},
      {"S3", {{{"E"}, 0, 0, 3, ATN_NO_CHANGE}, {{"E"}, 1, 0, 4, ATN_NO_CHANGE}}},
  };
  atn_descriptor* m = t.atn("MAIN", states, logger());
  t.register_units({t.unit("U", "F", {m})}, {"F"});
  start_up();
  offer({"E"});
  EXPECT_EQ(log, (std::vector<std::string>{":0/1", ":1/2", ":2/3", ":2/4"}))
      << "the context names the inherited state a transition was found in";
}

// After a state change, offer passes ATN_STATE_CHANGED back, skip_state drops A's remaining
// transitions, and the walk moves on without offering the event to B.
TEST_F(Matching, ChangeOfStateByNonConsumingTransitionMovesOnToTheNextInstance) {
  // Instance one leaves A for B on "E" without consuming it; A's remaining
  // "E" transition is then skipped and instance two gets the event.
  std::vector<state_spec> states = {
      {"A", {{{"E"}, 0, 0, 1, 1}, {{"E"}, 1, 0, 2, ATN_NO_CHANGE}}},
      {"B", {{{"E"}, 1, 0, 3, ATN_NO_CHANGE}}},
  };
  atn_descriptor* m = t.atn("M", states, logger());
  t.register_units({t.unit("U", "F", {m})});
  KX_init_load_atns();
  KX_execute_actions();
  __atn_start_instance_by_unit("U", "M", "one", 1);
  __atn_start_instance_by_unit("U", "M", "two", 1);
  offer({"E"});
  EXPECT_EQ(log, (std::vector<std::string>{"one:0/1", "two:0/1"}));
}

// S1 and S2 inherit each other, so each examined state adds exactly one and the ring never fills;
// examined passes 100 on the 101st state, which is S1 because the odd-numbered ones are S1.
TEST_F(Matching, InheritanceCycleIsReportedWithoutHanging) {
  std::vector<state_spec> states = {
      {"S1", {{{"X"}, 1, 0, 1, ATN_NO_CHANGE}}, {}, {}, {1}},
      {"S2", {{{"X"}, 1, 0, 2, ATN_NO_CHANGE}}, {}, {}, {0}},
  };
  atn_descriptor* looping = t.atn("MAIN", states, logger());
  std::vector<state_spec> plain = {{"P", {{{"E"}, 1, 0, 7, ATN_NO_CHANGE}}}};
  atn_descriptor* other = t.atn("OTHER", plain, logger());
  t.register_units({t.unit("U", "F", {looping, other})}, {"F"});
  KX_init_load_atns();
  KX_execute_actions();
  __atn_start_instance_by_unit("U", "OTHER", "", 1);
  offer({"E"});
  EXPECT_EQ(fatals, "overly complex ANYSTATE in ATN MAIN STATE S1\n");
  // After the fatal, the matcher gives up on MAIN and goes on to OTHER, whose "E" runs action 7.
  EXPECT_EQ(log, std::vector<std::string>{":0/7"}) << "the next instance still gets the event";
}

// Builds MAIN and SUB in one unit; a transition with a sub-ATN is never matched against the event
// but called as soon as the walk reaches it, which is why A calls SUB on any event.
class SubAtns : public Matching {
 protected:
  // MAIN: state A calls SUB on any event (then goes to B); B logs "E".
  // SUB: S0 returns on "DONE", logs "E" without consuming.
  void build(const char* sub_name, std::vector<state_spec> sub_states) {
    std::vector<state_spec> main_states = {
        {"A", {{{"ANYEVENT"}, 1, 0, 1, 1, 0, sub_name}, {{"E"}, 1, 0, 2, ATN_NO_CHANGE}}},
        {"B", {{{"E"}, 1, 0, 3, ATN_NO_CHANGE}}},
    };
    main_ = t.atn("MAIN", main_states, logger());
    sub_ = t.atn("SUB", sub_states, logger());
    t.register_units({t.unit("U", "F", {main_, sub_})}, {"F"});
    start_up();
  }
  atn_descriptor* main_ = nullptr;
  atn_descriptor* sub_ = nullptr;
};

// On "E", the walk in A calls SUB and restarts at the new innermost instance, so SUB's
// non-consuming "E" runs in its state 0 and A's own "E" is not offered.
TEST_F(SubAtns, CallWaitAndReturn) {
  build("SUB", {{"S0", {{{"DONE"}, 1, 0, 5, ATN_RETURN}, {{"E"}, 1, 0, 6, ATN_NO_CHANGE}}}});
  offer({"E"});
  const atn_instance* caller = main_->first_instance;
  const atn_instance* sub = sub_->first_instance;
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(log, std::vector<std::string>{":0/6"}) << "the event goes on to the called instance";
  EXPECT_EQ(caller->active, 0);
  EXPECT_EQ(caller->called, sub);
  EXPECT_EQ(sub->caller, caller);
  EXPECT_EQ(sub->index, 0);

  // RETURN reactivates the caller and changes it to the calling transition's next state, 1.
  offer({"DONE"});
  EXPECT_EQ(caller->active, 1);
  EXPECT_EQ(caller->called, nullptr);
  EXPECT_EQ(sub->active, 0);
  EXPECT_EQ(caller->current_state, 1) << "the calling transition's next state is taken on return";
  log.clear();
  offer({"E"});
  EXPECT_EQ(log, std::vector<std::string>{":1/3"});
}

// Creation fails, so __atn_call_sub_atn returns 0 before deactivating the caller, and the walk
// goes on to A's own "E".
TEST_F(SubAtns, FailedCallPassesTheTransitionBy) {
  build("NOSUCH", {{"S0", {}}});
  errors.clear();
  offer({"E"});
  EXPECT_EQ(errors, "Cannot load U.ATN. It is not compiled into this prototype.\n");
  EXPECT_EQ(log, std::vector<std::string>{":0/2"});
  EXPECT_EQ(main_->first_instance->active, 1);
}

// SUB's ENTER list returns while it starts, so state_changes moves and the matcher skips A; the
// returned SUB instance no longer has a caller and is inactive, so B's "E" is not offered either.
TEST_F(SubAtns, SubAtnThatReturnsWhileStartingMovesItsCallerOn) {
  // The third field puts transition 0 in S0's ENTER list.
  build("SUB", {{"S0", {{{"ENTER"}, 1, 0, 5, ATN_RETURN}}, {{ATN_LIST_ENTER, {0}}}}});
  offer({"E"});
  EXPECT_EQ(main_->first_instance->current_state, 1);
  EXPECT_EQ(main_->first_instance->active, 1);
  EXPECT_EQ(log, std::vector<std::string>{":0/5"}) << "A's own E is not offered after the caller moved on";
}

// Entering B ends __atn_change_state with a call to B's sub-ATN transition; on return, that
// transition's next state 0 takes MAIN back to A.
TEST_F(SubAtns, StateSubAtnIsCalledOnEntry) {
  std::vector<state_spec> main_states = {
      {"A", {{{"GO"}, 1, 0, 0, 1}}},
      {"B", {{{"CALL"}, 1, 0, 0, 0, 0, "SUB"}}, {}, {}, {}, 1},
  };
  atn_descriptor* m = t.atn("MAIN", main_states, logger());
  atn_descriptor* s = t.atn("SUB", {{"S0", {{{"DONE"}, 1, 0, 0, ATN_RETURN}}}}, logger());
  t.register_units({t.unit("U", "F", {m, s})}, {"F"});
  start_up();
  offer({"GO"});
  ASSERT_NE(s->first_instance, nullptr);
  EXPECT_EQ(m->first_instance->called, s->first_instance);
  offer({"DONE"});
  EXPECT_EQ(m->first_instance->current_state, 0) << "the calling transition's next state 0";
}

// ---- The queue -------------------------------------------------------------------

class Queue : public Matching {
 protected:
  // Logs the kind of every event; "POSTS" posts another event from inside the iteration.
  void SetUp() override {
    Matching::SetUp();
    std::vector<state_spec> states = {{"A", {{{"ANYEVENT"}, 1, 0, 1, ATN_NO_CHANGE}}}};
    atn_descriptor* m = t.atn("MAIN", states, [this](atn_context* c, int32_t, int32_t) -> intptr_t {
      const std::string kind = c->event->strings->text;
      log.push_back(kind);
      if (kind == "POSTS") __atn_post_event(0, 1, "POSTED");
      return 0;
    });
    t.register_units({t.unit("U", "F", {m})}, {"F"});
    start_up();
  }
};

// take_next_event scans the queues from 0 upward, and each queue is FIFO.
TEST_F(Queue, PriorityThenPostingOrder) {
  __atn_post_event(1, 1, "P1-first");
  __atn_post_event(0, 1, "P0-first");
  __atn_post_event(1, 1, "P1-second");
  __atn_post_event(0, 1, "P0-second");
  KX_execute_actions();
  EXPECT_EQ(log, (std::vector<std::string>{"P0-first", "P0-second", "P1-first", "P1-second"}));
}

// The new event carries the current iteration number, which take_next_event skips until the
// counter has moved on.
TEST_F(Queue, EventPostedByAnActionWaitsForTheNextIteration) {
  __atn_post_event(0, 1, "POSTS");
  KX_execute_actions();
  EXPECT_EQ(log, std::vector<std::string>{"POSTS"});
  EXPECT_EQ(KX_atn_pending, 0) << "posting straight to the engine does not raise the work flag";
  EXPECT_EQ(__atn_events_queued(), 1);
  KX_execute_actions();
  EXPECT_EQ(log, (std::vector<std::string>{"POSTS", "POSTED"}));
}

// Priorities of 10 or more, including -1 turned into a large unsigned value, all go into queue 9
// in posting order.
TEST_F(Queue, HighPrioritiesGoToTheLastQueue) {
  __atn_post_event(10, 1, "ten");
  __atn_post_event(255, 1, "big");
  __atn_post_event(static_cast<uint32_t>(-1), 1, "minus");
  errors.clear();
  __atn_dump_event_queues();
  std::string want = "Current Iteration = 1\n";
  for (int q = 0; q < 9; ++q) want += "Event Queue " + std::to_string(q) + "\n";
  want += "Event Queue 9\n"
          "__atn_print_string_list():  ten \n"
          "__atn_print_string_list():  big \n"
          "__atn_print_string_list():  minus \n";
  EXPECT_EQ(errors, want);
}

// With no units, __atn_iterate returns after reading the clock and before raising the iteration
// count, so the event stays queued and the count stays 0.
TEST_F(Matching, WithoutUnitsIterationsOnlyReadTheClock) {
  kx_atn_engine = &atn_engine_hooks;
  KX_init_load_atns();
  __atn_post_event(0, 1, "E");
  KX_execute_actions();
  KX_execute_actions();
  EXPECT_EQ(__atn_events_queued(), 1) << "never offered";
  errors.clear();
  __atn_dump_event_queues();
  EXPECT_EQ(errors.substr(0, 22), "Current Iteration = 0\n");
}

}  // namespace
