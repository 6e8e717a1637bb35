// Transitions and changes of state: every next-state code, the lists a
// state runs on entry and exit, suspend and resume.
#include <algorithm>

#include "kernel/atn/atn_test_support.h"

namespace {

using namespace atn_test;

// Actions of the logged states: 10 + s ENTER list, 20 + s exit list, 30 + s
// NILEVENT list, 40 + s fifth list, 50 + s first-visit list, 60 + s suspend
// list, 70 + s resume list, of state s; 1 the "GO" transition, 2 "BACK".
const char* const kListNames[] = {"enter", "exit", "nil", "fifth", "first", "suspend", "resume"};
// Parallel to kListNames: position l gives both the list kind and the name logged for it, and
// logged_state gives that list's transition the action 10 * (l + 1) + s. Reordering one array
// without the other mislabels the log.
const atn_list_kind kLogged[] = {ATN_LIST_ENTER, ATN_LIST_EXIT, ATN_LIST_NILEVENT, ATN_LIST_FIFTH,
                                 ATN_LIST_FIRST_VISIT, ATN_LIST_SUSPEND, ATN_LIST_RESUME};
// Must equal the length of both arrays above. build also uses it as the size of each state's
// logging block when it works out where the next state's block starts.
constexpr int kLoggedLists = 7;

// A state whose seven lists each run one transition that logs; extra
// transitions come first in its block. first_index is where its block
// starts in the ATN's transition array.
state_spec logged_state(const char* name, int32_t s, int32_t first_index, std::vector<transition_spec> extra = {}) {
  // The extra transitions take the first slots of the block, so the seven logging transitions come
  // after them.
  state_spec spec{name, std::move(extra), {}, {}, {}, -1};
  for (int l = 0; l < kLoggedLists; ++l) {
    // Each list points at exactly one transition, by its index in the whole ATN. The size is read
    // before the push, so it is the slot about to be filled. For A with one extra GO and
    // first_index 0, the enter list gets 1 and the resume list gets 7.
    spec.lists[kLogged[l]] = {first_index + static_cast<int32_t>(spec.transitions.size())};
    // The third field is the condition, and 0 there means none, as
    // FailedConditionLetsTheNextTransitionBeTried shows by putting 99 in it. NO_CHANGE keeps the
    // lists from moving the instance, so the log shows only their order. For l = 2 (nil) and s = 1
    // (B) the action is 31, which the dispatcher logs as "nil B".
    spec.transitions.push_back({{kListNames[l]}, 1, 0, 10 * (l + 1) + s, ATN_NO_CHANGE});
  }
  return spec;
}

// Fixture for the three-state ATN that logs every list run. Its knobs let a parameterized case
// choose what GO's action and a computed next state return.
class Transitions : public engine_test {
 protected:
  // Builds ATN "MAIN" with states A, B, C in unit "U" (file "F"); A has "GO"
  // (action 1) with the given next state, B has "BACK" (action 2) with
  // PREVIOUS_STATE.
  atn_descriptor* build(int32_t go_next, int32_t go_argument = 0, std::vector<transition_spec> more_a = {}) {
    // GO sits at index 0 of the transition array. go_argument is the dispatcher index consulted
    // when go_next is ATN_COMPUTED_STATE.
    std::vector<transition_spec> a = {{{"GO"}, 1, 0, 1, go_next, go_argument}};
    for (auto& m : more_a) a.push_back(m);
    // Blocks are laid out A, B, C in the transition array, so each first_index is the sum of the
    // blocks before it. With no more_a, a_size is 8, B starts at 8 and C at 8 + 1 + 7 = 16. Giving
    // B more transitions means changing C's offset too.
    const int32_t a_size = static_cast<int32_t>(a.size()) + kLoggedLists;
    std::vector<state_spec> states = {
        logged_state("A", 0, 0, a),
        logged_state("B", 1, a_size, {{{"BACK"}, 1, 0, 2, ATN_PREVIOUS_STATE}}),
        logged_state("C", 2, a_size + 1 + kLoggedLists),
    };
    // The dispatcher gets the context, the state and the action index. Only for index kComputed
    // does the return value matter; for the other actions the log entry is the effect.
    atn_descriptor* m = t.atn("MAIN", states, [this](atn_context*, int32_t, int32_t index) -> intptr_t {
      const char* names[] = {"A", "B", "C"};
      // The pointer to a state name or keyword becomes the computed next state. With computed_
      // null it returns 0, which ComputedNull expects to leave A untouched.
      if (index == kComputed) return reinterpret_cast<intptr_t>(computed_);
      if (index == 1) {
        log.push_back("go");
        // Picks the target that ATN_NEXT_STATE will use, from inside the transition's own action.
        if (set_next_) Set_Next_State(set_next_);
      } else if (index == 2) {
        log.push_back("back");
      } else if (index >= 10 && index < 80) {
        // Decodes the action: 72 gives kListNames[6] and names[2], "resume C". This only works for
        // single-digit state numbers and the three names here.
        log.push_back(std::string(kListNames[index / 10 - 1]) + " " + names[index % 10]);
      }
      return 0;
    });
    // The second list names file F for KX_init_load_atns, which calls Get_Atn("", "F") for it.
    // Tests that pass no such list start their instances themselves.
    t.register_units({t.unit("U", "F", {m})}, {"F"});
    return m;
  }

  // Kept below 10 and apart from 1 and 2, so the dispatcher never mistakes it for a logged action.
  static constexpr int32_t kComputed = 5;  // dispatcher argument of a computed next state
  // Every action in the order the engine ran it. Tests clear it after start_up so that it shows
  // one event alone.
  std::vector<std::string> log;
  // Returned for kComputed; null makes the dispatcher return 0.
  const char* computed_ = nullptr;
  // When set, GO's action passes it to Set_Next_State; null means no call.
  const char* set_next_ = nullptr;
};

// Starting an instance runs the resume, first-visit, enter, NILEVENT and fifth lists of state 0 in
// that order, with no exit list, and leaves previous_state at 0.
TEST_F(Transitions, StartRunsResumeFirstVisitEnterNileventFifth) {
  atn_descriptor* m = build(ATN_NO_CHANGE);
  start_up();
  EXPECT_EQ(log, (std::vector<std::string>{"resume A", "first A", "enter A", "nil A", "fifth A"}));
  ASSERT_NE(m->first_instance, nullptr);
  EXPECT_EQ(m->first_instance->previous_state, 0);
}

// One row of the table below. what names the test, next is GO's code, and computed and set_next
// feed the fixture. state, active, log and errors are the expected outcome, with errors compared
// as a whole.
struct next_state_case {
  const char* what;
  int32_t next;
  const char* computed;
  const char* set_next;
  int32_t state;
  int32_t active;
  std::vector<std::string> log;
  std::string errors;
};

// A taken again: exit, then enter, with no first-visit list because A was already entered at
// start.
const std::vector<std::string> kReenterA = {"go", "exit A", "enter A", "nil A", "fifth A"};
// First entry into B, so its first-visit list runs before its enter list.
const std::vector<std::string> kToB = {"go", "exit A", "first B", "enter B", "nil B", "fifth B"};

class NextStateCodes : public Transitions, public ::testing::WithParamInterface<next_state_case> {};

TEST_P(NextStateCodes, FromStateAOnGo) {
  const next_state_case& c = GetParam();
  // Only computed codes need the dispatcher argument; the others get 0.
  atn_descriptor* m = build(c.next, c.next == ATN_COMPUTED_STATE ? kComputed : 0);
  computed_ = c.computed;
  set_next_ = c.set_next;
  start_up();
  // Drops the start sequence so the log holds only GO's effects.
  log.clear();
  __atn_post_event(0, 1, "GO");
  KX_execute_actions();
  const atn_instance* i = m->first_instance;
  EXPECT_EQ(i->current_state, c.state);
  EXPECT_EQ(i->active, c.active);
  EXPECT_EQ(log, c.log);
  EXPECT_EQ(errors, c.errors);
  // previous_state is checked only when the instance left A for another state; it must then name
  // A.
  if (c.state != 0) {
    EXPECT_EQ(i->previous_state, 0);
  }
}

// Exact message for a next-state code that is neither a keyword nor the index of one of the three
// states.
const std::string kStays =
    "Run error : ATN MAIN: the next state of state <A> is not a state of the automaton; it stays in <A>.\n";

// NO_CHANGE runs only the action, while SAME_STATE re-runs exit and enter. EXIT and RETURN of a
// top-level instance deactivate it without running the exit list. PREVIOUS_STATE right after start
// re-enters A, since previous_state is 0. A computed or chosen name may be a state or a keyword.
// An unknown name falls back to A, with a re-entry and two messages. NEXT_STATE with no choice
// re-enters A. Codes 7 and -5 leave A untouched and report kStays.
INSTANTIATE_TEST_SUITE_P(
    Codes, NextStateCodes,
    ::testing::Values(
        next_state_case{"StateIndex", 1, nullptr, nullptr, 1, 1, kToB, ""},
        next_state_case{"SameState", ATN_SAME_STATE, nullptr, nullptr, 0, 1, kReenterA, ""},
        next_state_case{"NoChange", ATN_NO_CHANGE, nullptr, nullptr, 0, 1, {"go"}, ""},
        next_state_case{"Exit", ATN_EXIT, nullptr, nullptr, 0, 0, {"go"}, ""},
        next_state_case{"ReturnOfTopLevelInstance", ATN_RETURN, nullptr, nullptr, 0, 0, {"go"}, ""},
        next_state_case{"PreviousStateAfterStart", ATN_PREVIOUS_STATE, nullptr, nullptr, 0, 1, kReenterA, ""},
        next_state_case{"ComputedStateName", ATN_COMPUTED_STATE, "B", nullptr, 1, 1, kToB, ""},
        next_state_case{"ComputedKeyword", ATN_COMPUTED_STATE, "EXIT", nullptr, 0, 0, {"go"}, ""},
        next_state_case{"ComputedNoChange", ATN_COMPUTED_STATE, "NO_CHANGE", nullptr, 0, 1, {"go"}, ""},
        next_state_case{"ComputedNull", ATN_COMPUTED_STATE, nullptr, nullptr, 0, 1, {"go"}, ""},
        next_state_case{"ComputedUnknownName", ATN_COMPUTED_STATE, "ZZZ", nullptr, 0, 1, kReenterA,
                        "ATN: State Identifyer <ZZZ> is not defined in automaton <MAIN>."
                        "ATN: State Transition is defaulted to state <A>."},
        next_state_case{"NextStateWithoutChoice", ATN_NEXT_STATE, nullptr, nullptr, 0, 1, kReenterA, ""},
        next_state_case{"NextStateChosen", ATN_NEXT_STATE, nullptr, "C", 2, 1,
                        {"go", "exit A", "first C", "enter C", "nil C", "fifth C"}, ""},
        next_state_case{"NextStateChosenKeyword", ATN_NEXT_STATE, nullptr, "EXIT", 0, 0, {"go"}, ""},
        next_state_case{"IndexPastTheStates", 7, nullptr, nullptr, 0, 1, {"go"}, kStays},
        next_state_case{"UnusedCode", -5, nullptr, nullptr, 0, 1, {"go"}, kStays}),
    [](const ::testing::TestParamInfo<next_state_case>& info) { return std::string(info.param.what); });

// A second visit to A: after GO to B and BACK with PREVIOUS_STATE, A's first-visit list stays
// silent and previous_state records B.
TEST_F(Transitions, PreviousStateGoesBack) {
  atn_descriptor* m = build(1);
  start_up();
  __atn_post_event(0, 1, "GO");
  KX_execute_actions();
  log.clear();
  __atn_post_event(0, 1, "BACK");
  KX_execute_actions();
  EXPECT_EQ(m->first_instance->current_state, 0);
  EXPECT_EQ(m->first_instance->previous_state, 1);
  EXPECT_EQ(log, (std::vector<std::string>{"back", "exit B", "enter A", "nil A", "fifth A"}))
      << "A was visited before: no first-visit list";
}

// Set_Next_State is called outside any action, with the current context pointed at MAIN's instance
// by hand. It shows that a refused name keeps the choice made before it.
TEST_F(Transitions, SetNextStateRefusalsLeaveTheEarlierChoice) {
  atn_descriptor* m = build(ATN_NEXT_STATE);
  start_up();
  __atn_current_context.instance = m->first_instance;
  // A valid choice that the later refusals must not overwrite. GO then uses it, because set_next_
  // is null and the action makes no new choice.
  Set_Next_State("B");
  errors.clear();
  // A keyword such as NEXT_STATE is refused here, while EXIT is accepted in
  // NextStateChosenKeyword.
  Set_Next_State("NEXT_STATE");
  EXPECT_EQ(errors,
            "ATN: Error in Action Routine Call: Set_Next_State(\"NEXT_STATE\")."
            "ATN: Can't set next state to \"NEXT_STATE\"."
            "ATN: Next State Transition is defaulted to state <B>.");
  errors.clear();
  Set_Next_State("Nowhere");
  EXPECT_EQ(errors,
            "ATN: Error in Action Routine Call: Set_Next_State(\"Nowhere\")."
            "ATN: State Identifier <Nowhere> is not defined in automaton <MAIN>."
            "ATN: State Transition is defaulted to state <B>.");
  log.clear();
  __atn_post_event(0, 1, "GO");
  KX_execute_actions();
  // GO's ATN_NEXT_STATE takes the earlier choice, B.
  EXPECT_EQ(m->first_instance->current_state, 1);
}

// D's enter list asks for SAME_STATE during D's own entry. The log shows the exit list running
// once and the enter list not running again before NILEVENT and fifth; the modes are the c->mode
// values each action sees.
TEST_F(Transitions, EnterListSameStateDoesNotRunTheEnterListAgain) {
  // D's ENTER list transition logs and asks for SAME_STATE.
  std::vector<state_spec> states = {
      {"D",
       {{{"ENTER"}, 1, 0, 1, ATN_SAME_STATE}, {{"EXIT"}, 1, 0, 2, ATN_NO_CHANGE},
        {{"NILEVENT"}, 1, 0, 3, ATN_NO_CHANGE}, {{"FIFTH"}, 1, 0, 4, ATN_NO_CHANGE}},
       {{ATN_LIST_ENTER, {0}}, {ATN_LIST_EXIT, {1}}, {ATN_LIST_NILEVENT, {2}}, {ATN_LIST_FIFTH, {3}}}},
  };
  // Actions are 1 to 4, so names[0] is never read.
  atn_descriptor* d = t.atn("MAIN", states, [this](atn_context* c, int32_t, int32_t index) -> intptr_t {
    const char* names[] = {"", "enter", "exit", "nil", "fifth"};
    log.push_back(std::string(names[index]) + " mode " + std::to_string(c->mode));
    return 0;
  });
  t.register_units({t.unit("U", "F", {d})}, {"F"});
  start_up();
  EXPECT_EQ(log, (std::vector<std::string>{"enter mode 4", "exit mode 2", "nil mode 4", "fifth mode 5"}));
}

TEST_F(Transitions, NileventListChangeOfStateEndsTheOuterEntry) {
  // A's NILEVENT list goes to B at once: A's fifth list never runs.
  std::vector<state_spec> states = {
      {"A", {{{"NILEVENT"}, 1, 0, 1, 1}, {{"FIFTH"}, 1, 0, 2, ATN_NO_CHANGE}},
       {{ATN_LIST_NILEVENT, {0}}, {ATN_LIST_FIFTH, {1}}}},
      {"B", {{{"ENTER"}, 1, 0, 3, ATN_NO_CHANGE}}, {{ATN_LIST_ENTER, {2}}}},
  };
  atn_descriptor* a = t.atn("MAIN", states, [this](atn_context*, int32_t state, int32_t index) -> intptr_t {
    log.push_back(std::to_string(state) + "/" + std::to_string(index));
    return 0;
  });
  t.register_units({t.unit("U", "F", {a})}, {"F"});
  start_up();
  // Entries are "state/action": action 1 in A, then B's enter list (action 3). A's fifth action 2
  // never appears, and B has no other lists.
  EXPECT_EQ(log, (std::vector<std::string>{"0/1", "1/3"}));
  EXPECT_EQ(a->first_instance->current_state, 1);
}

TEST_F(Transitions, ListsThatAlwaysLeaveTheirStateAreCutWithARunError) {
  // A's NILEVENT list goes to B, whose NILEVENT list comes straight back:
  // the chain is cut with a message instead of running out of stack.
  std::vector<state_spec> states = {
      {"A", {{{"NILEVENT"}, 1, 0, 1, 1}}, {{ATN_LIST_NILEVENT, {0}}}},
      {"B", {{{"NILEVENT"}, 1, 0, 2, 0}}, {{ATN_LIST_NILEVENT, {1}}}},
  };
  // Counts every action of both states; it is the only sign of how long the loop ran.
  int runs = 0;
  atn_descriptor* a = t.atn("MAIN", states, [&runs](atn_context*, int32_t, int32_t) -> intptr_t {
    ++runs;
    return 0;
  });
  t.register_units({t.unit("U", "F", {a})}, {"F"});
  start_up();
  EXPECT_NE(errors.find("Run error : ATN MAIN: state <"), std::string::npos);
  EXPECT_NE(errors.find("keeps changing state from its own lists"), std::string::npos);
  // The cut comes after more than 100 and fewer than 1000 actions, without the test pinning the
  // exact bound.
  EXPECT_GT(runs, 100);
  EXPECT_LT(runs, 1000);
  // The cut does not deactivate the instance.
  EXPECT_EQ(a->first_instance->active, 1);
}

// A second instance named "second" enters A again, but the first-visit list still has one run,
// since it runs once per ATN.
TEST_F(Transitions, FirstVisitListRunsOncePerAtnNotPerInstance) {
  atn_descriptor* m = build(ATN_NO_CHANGE);
  start_up();
  EXPECT_EQ(std::count(log.begin(), log.end(), "first A"), 1);
  // 1 reports that the start succeeded; start_up already started the first instance.
  EXPECT_EQ(__atn_start_instance_by_unit("U", "MAIN", "second", 1), 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "first A"), 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "enter A"), 2);
  EXPECT_NE(m->first_instance, m->last_instance);
}

TEST_F(Transitions, FailedConditionLetsTheNextTransitionBeTried) {
  // A: a consuming "GO" whose condition fails, then a "GO" without one.
  std::vector<state_spec> states = {
      {"A", {{{"GO"}, 1, 99, 1, 1}, {{"GO"}, 1, 0, 2, ATN_SAME_STATE}}},
      {"B", {}},
  };
  atn_descriptor* a = t.atn("MAIN", states, [this](atn_context*, int32_t, int32_t index) -> intptr_t {
    // Condition 99 returns 0, which counts as failed, so the first GO is skipped without its
    // action or its move to B.
    if (index == 99) return 0;
    log.push_back("action " + std::to_string(index));
    return 0;
  });
  t.register_units({t.unit("U", "F", {a})}, {"F"});
  start_up();
  __atn_post_event(0, 1, "GO");
  KX_execute_actions();
  EXPECT_EQ(log, (std::vector<std::string>{"action 2"}));
  EXPECT_EQ(a->first_instance->current_state, 0);
}

TEST_F(Transitions, SuspendListCannotChangeStateResumeListCan) {
  // A's suspend list asks for B (ignored); its resume list asks for C.
  std::vector<state_spec> states = {
      {"A", {{{"SUSPEND"}, 1, 0, 1, 1}, {{"RESUME"}, 1, 0, 2, 2}},
       {{ATN_LIST_SUSPEND, {0}}, {ATN_LIST_RESUME, {1}}}},
      {"B", {}},
      {"C", {}},
  };
  atn_descriptor* a = t.atn("A", states, [this](atn_context* c, int32_t, int32_t index) -> intptr_t {
    log.push_back(std::to_string(index) + " mode " + std::to_string(c->mode));
    return 0;
  });
  // No init list, so nothing starts until the explicit start below.
  t.register_units({t.unit("U", "F", {a})});
  KX_init_load_atns();
  KX_execute_actions();
  // Before the first start the resume list already runs in start mode.
  EXPECT_EQ(__atn_start_instance_by_unit("U", "A", "", 1), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"2 mode 11"}));
  // The resume list's request for C (2) took effect at start.
  EXPECT_EQ(a->first_instance->current_state, 2);
  log.clear();
  EXPECT_EQ(__atn_suspend_instance("U", "A", "", 1), 1);
  // Suspend clears active even though no list ran.
  EXPECT_EQ(a->first_instance->active, 0);
  EXPECT_EQ(a->first_instance->current_state, 2) << "C has an empty suspend list";
}

// Each refused call returns 0 and leaves the messages shown. A successful suspend runs the suspend
// list, and a successful resume runs the resume list.
TEST_F(Transitions, SuspendAndResumeRefusals) {
  atn_descriptor* m = build(ATN_NO_CHANGE);
  start_up();
  log.clear();
  EXPECT_EQ(__atn_resume_instance("U", "MAIN", "", 1), 0);
  EXPECT_EQ(errors, "Trying to resume ATN MAIN, but this ATN is already active.\n");
  errors.clear();
  EXPECT_EQ(__atn_suspend_instance("U", "MAIN", "", 1), 1);
  EXPECT_EQ(log, std::vector<std::string>{"suspend A"});
  EXPECT_EQ(__atn_suspend_instance("U", "MAIN", "", 1), 0);
  EXPECT_EQ(errors, "Trying to suspend ATN MAIN, but this ATN is not active.\n");
  errors.clear();
  EXPECT_EQ(__atn_resume_instance("U", "Nope", "", 1), 0);
  EXPECT_EQ(errors, "Trying to suspend ATN Nope, but this ATN is not active.\n");
  errors.clear();
  EXPECT_EQ(__atn_resume_instance("U", "MAIN", "other", 1), 0) << "no such instance: no message";
  EXPECT_EQ(errors, "");
  log.clear();
  EXPECT_EQ(__atn_resume_instance("", "", nullptr, 0), 1)
      << "any unit, ATN MAIN, and a null instance name takes the first instance";
  EXPECT_EQ(log, std::vector<std::string>{"resume A"});
  EXPECT_EQ(m->first_instance->active, 1);
}

TEST_F(Transitions, StartsFindUnitsByFileAndSuspendsByUnitName) {
  atn_descriptor* m = build(ATN_NO_CHANGE);
  KX_init_load_atns();
  KX_execute_actions();
  ASSERT_NE(m->first_instance, nullptr) << "Get_Atn(\"\", \"F\") starts the unit whose file name is F";
  errors.clear();
  Remove_ATN("", "F");
  EXPECT_EQ(m->first_instance->active, 1) << "suspend by file compares with unit names";
  EXPECT_EQ(errors, "Trying to suspend ATN MAIN, but this ATN is not active.\n");
  Remove_ATN("", "dir/U");
  EXPECT_EQ(m->first_instance->active, 0) << "the text after the last '/' names the unit";
}

// An unknown unit and an unknown ATN in a known unit both give the same message, which names the
// unit.
TEST_F(Transitions, UnknownUnitOrAtnIsReported) {
  build(ATN_NO_CHANGE);
  KX_init_load_atns();
  // Clears anything loading reported, so only the two failed starts are compared.
  errors.clear();
  EXPECT_EQ(__atn_start_instance_by_unit("NOUNIT", "M", "", 1), 0);
  EXPECT_EQ(__atn_start_instance_by_unit("U", "NOATN", "", 1), 0);
  EXPECT_EQ(errors,
            "Cannot load NOUNIT.ATN. It is not compiled into this prototype.\n"
            "Cannot load U.ATN. It is not compiled into this prototype.\n");
}

// Before the first KX_execute_actions a start is only queued: it returns 1 and runs nothing. The
// iteration then runs the init-loaded instance and "two" in that order, and only the first of them
// gets A's first-visit list.
TEST_F(Transitions, DeferredStartsRunInOrderAtTheFirstIteration) {
  atn_descriptor* m = build(ATN_NO_CHANGE);
  KX_init_load_atns();
  EXPECT_EQ(__atn_start_instance_by_unit("U", "MAIN", "two", 2), 1);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(m->first_instance->current_state, 0);
  KX_execute_actions();
  EXPECT_EQ(log, (std::vector<std::string>{"resume A", "first A", "enter A", "nil A", "fifth A",
                                           "resume A", "enter A", "nil A", "fifth A"}));
  log.clear();
  EXPECT_EQ(__atn_start_instance_by_unit("U", "MAIN", "three", 3), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"resume A", "enter A", "nil A", "fifth A"}))
      << "once iterations run, a start enters state 0 at once";
}

// Both refusals return 0 and report a run error instead of starting.
TEST_F(Transitions, ZeroStateAtnAndOutOfRangeTablesAreRefused) {
  atn_descriptor* empty = t.atn("E", {});
  // A has one transition, but its enter list points at index 5.
  std::vector<state_spec> bad = {{"A", {{{"X"}}}, {{ATN_LIST_ENTER, {5}}}}};
  atn_descriptor* b = t.atn("B", bad);
  t.register_units({t.unit("U", "F", {empty, b})});
  KX_init_load_atns();
  EXPECT_EQ(__atn_start_instance_by_unit("U", "E", "", 1), 0);
  EXPECT_EQ(__atn_start_instance_by_unit("U", "B", "", 1), 0);
  EXPECT_EQ(errors,
            "Run error : ATN E has no states and cannot be started.\n"
            "Run error : ATN B: state A has a table entry out of range; the ATN is not started.\n");
}

}  // namespace
