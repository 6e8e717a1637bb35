// The engine against the tables of the instrument panel's ATN unit MAIN,
// written here as the code generator writes them.
#include "kernel/atn/atn_test_support.h"

namespace {

using namespace atn_test;

// The frames that the action routine "shows", collected so tests can count the Init entry actions.
std::vector<std::string> frames_shown;

// One pattern per transition: ENTER and NILEVENT for Init, and ANYEVENT for Wait.
atn_pattern P[3] = {{"ENTER", nullptr}, {"NILEVENT", nullptr}, {"ANYEVENT", nullptr}};
// Init owns T[0] and T[1], and Wait owns T[2]. The trace shows that T[2] keeps the state the same.
atn_transition T[3] = {
    {&P[0], 1, 1, 0, 2, ATN_NO_CHANGE, 0, nullptr},
    {&P[1], 1, 1, 0, 0, 1, 0, nullptr},
    {&P[2], 1, 1, 0, 0, ATN_SAME_STATE, 0, nullptr},
};
// The lists point into this storage: the one-entry lists at index 0 and index 1 name transitions 0
// and 1.
const int32_t index_storage[] = {0, 1};
atn_timer_def no_timers[1] = {};
const int32_t no_states[1] = {};

// The dispatcher publishes the context, then runs the only action: state 0, index 2, which records
// a Get_Frame call. Any other pair ends the process.
intptr_t atn_MAIN_actions(atn_context* context, int32_t state, int32_t index) {
  __atn_current_context = *context;
  if (state == 0 && index == 2) {
    frames_shown.push_back("Get_Frame(\"\", \"MAIN\", 0, 0)");
    return 0;
  }
  // A known state with an unknown index gets the "bad index" message; any other state gets the
  // "bad state" message.
  if (state == 0 || state == 1) __atn_fatal_error("Action routine called with bad index %d/%d.\n", state, index);
  __atn_fatal_error(" Action routine called with bad state index %d.\n", state);
}

// Init's third and fourth lists name transitions 0 and 1, and every other list is empty. A
// sub_atn_transition of -1 means the state has no sub-ATN transition.
atn_state S[2] = {
    {"Init", 2, &T[0], 0, 0, no_timers,
     {{0, index_storage}, {0, index_storage}, {1, &index_storage[0]}, {1, &index_storage[1]},
      {0, index_storage}, {0, index_storage}, {0, index_storage}},
     -1, 0, no_states},
    {"Wait", 1, &T[2], 0, 0, no_timers,
     {{0, index_storage}, {0, index_storage}, {0, index_storage}, {0, index_storage},
      {0, index_storage}, {0, index_storage}, {0, index_storage}},
     -1, 0, no_states},
};
// Declared ahead because atn_MAIN and unit_MAIN refer to each other.
extern atn_unit unit_MAIN;
atn_descriptor atn_MAIN = {"MAIN", &unit_MAIN, S, T, atn_MAIN_actions, 0, 2, nullptr, nullptr};
atn_descriptor* const atns[] = {&atn_MAIN};
atn_unit unit_MAIN = {"MAIN", "MAIN", 1, atns};
// The list ends in null because the test reset walks until it finds one.
atn_unit* const unit_list[] = {&unit_MAIN, nullptr};
const char* const init_list[] = {"MAIN", nullptr};

class MainUnit : public engine_test {
 protected:
  // Every test points the engine's globals at these tables afresh.
  void SetUp() override {
    engine_test::SetUp();
    frames_shown.clear();
    KX_atn_units = unit_list;
    KX_atn_init_list = init_list;
    kx_atn_engine = &atn_engine_hooks;
  }
  const atn_instance* instance() const { return atn_MAIN.first_instance; }
};

// Init's start is queued until the first iteration. It then shows the frame once and ends in Wait,
// with previous_state 0, index 1 and the name "" given by __atn_start_by_file.
TEST_F(MainUnit, StartShowsTheFrameOnceAndWaits) {
  KX_init_load_atns();
  EXPECT_TRUE(frames_shown.empty()) << "starts before the first iteration wait for it";
  KX_execute_actions();
  EXPECT_EQ(frames_shown, std::vector<std::string>{"Get_Frame(\"\", \"MAIN\", 0, 0)"});
  ASSERT_NE(instance(), nullptr);
  EXPECT_EQ(instance()->current_state, 1);
  EXPECT_EQ(instance()->previous_state, 0);
  EXPECT_EQ(instance()->active, 1);
  EXPECT_EQ(instance()->index, 1);
  EXPECT_STREQ(instance()->name, "");
  EXPECT_EQ(S[0].visited, 1);
  EXPECT_EQ(S[1].visited, 1);
  EXPECT_EQ(atn_MAIN.initialised, 1);
  EXPECT_STREQ(__atn_current_state_text(), "MAIN:Wait");
  EXPECT_STREQ(atn_engine_hooks.current_state_text(), "MAIN:Wait");
  EXPECT_STREQ(__atn_first_unit_name(), "MAIN");
  EXPECT_EQ(errors, "");
}

// Wait consumes events of every kind, including unknown ones, without changing state, and the
// queue is empty after each iteration.
TEST_F(MainUnit, WaitConsumesEveryEventWithoutChange) {
  KX_init_load_atns();
  KX_execute_actions();
  for (const char* kind : {"BUTTON", "ENTER", "NILEVENT", "ANYTHING"}) {
    __atn_post_event(0, 3, kind, "p1", "p2");
    KX_execute_actions();
    EXPECT_EQ(instance()->current_state, 1) << kind;
    EXPECT_EQ(__atn_events_queued(), 0) << kind;
  }
  EXPECT_EQ(frames_shown.size(), 1u);
}

// A second start while the instance is active is refused with an error. After Remove_ATN, a start
// through a full path reuses the same instance and runs Init again at once, since the engine is
// now running.
TEST_F(MainUnit, SecondStartIsRefusedAndSuspendedInstanceRestartsInInit) {
  KX_init_load_atns();
  KX_execute_actions();
  Get_Atn("", "MAIN");
  EXPECT_EQ(errors,
            "ATN Unit/File: MAIN  ATN: MAIN Instance: [1] is being started. \n"
            "However, it has already been started");
  EXPECT_EQ(frames_shown.size(), 1u);

  errors.clear();
  Remove_ATN("", "MAIN");
  EXPECT_EQ(instance()->active, 0);
  Get_Atn("", "/some/dir/MAIN");
  EXPECT_EQ(frames_shown.size(), 2u) << "ENTER list of Init runs again";
  EXPECT_EQ(instance()->current_state, 1);
  EXPECT_EQ(instance()->active, 1);
  EXPECT_EQ(atn_MAIN.last_instance, atn_MAIN.first_instance) << "the instance is reused";
  EXPECT_EQ(errors, "");
}

// With the full trace on, one BUTTON event shows the unit, ATN, state, matched event, SAME_STATE
// and consumption, each line under the "panel" prefix.
TEST_F(MainUnit, TraceOfTheWaitTransition) {
  KX_init_load_atns();
  KX_execute_actions();
  KX_trace_logic = KX_trace_logic_full = 1;
  KX_set_root_window_names("panel", "w");
  traces.clear();
  __atn_post_event(0, 6, "BUTTON", "b1", "ON", "0", "panel", "w");
  KX_execute_actions();
  EXPECT_EQ(traces,
            "\n"
            "panel: ATN TRACE ==> UNIT : MAIN\n"
            "panel:               ATN : MAIN\n"
            "panel:               STATE : Wait\n"
            "panel:               EVENT MATCHED : BUTTON b1 ON \n"
            "panel:               NEXT STATE : \"SAME_STATE\"\n"
            "panel:               EVENT CONSUMED\n");
}

using MainUnitDeathTest = MainUnit;

// The dispatcher's unknown pairs end the process with status 255, which comes from exit(-1) in
// __atn_fatal_error.
TEST_F(MainUnitDeathTest, UnknownDispatcherIndexEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  atn_context context = {};
  atn_instance instance = {};
  instance.atn = &atn_MAIN;
  context.instance = &instance;
  msg_error_hook = msg_print_to_stderr;
  EXPECT_EXIT(atn_MAIN_actions(&context, 0, 1), ::testing::ExitedWithCode(255),
              "Action routine called with bad index 0/1\\.");
  EXPECT_EXIT(atn_MAIN_actions(&context, 5, 0), ::testing::ExitedWithCode(255),
              " Action routine called with bad state index 5\\.");
}

}  // namespace
