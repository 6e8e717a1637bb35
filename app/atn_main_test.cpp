// ATN unit MAIN on the engine: the start shows frame MAIN once and waits in
// Wait, where every event is consumed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actions/core/collections.h"
#include "app/generated_app.h"
#include "display/frames/frames.h"
#include "display/model/lookup.h"
#include "kernel/atn/atn_test_support.h"

namespace {

using namespace atn_test;

// Get_Frame asks the collection hook about every name it is given before it
// shows a frame: the hook sees which frames the ATN asks for.
std::vector<std::string> frames_asked;
// Records every name that Get_Frame asks the hook about; returning nullptr means no collection
// member is found.
collection_member* note_frame(const char* frame_dot_object) {
  frames_asked.push_back(frame_dot_object);
  return nullptr;
}

class MainUnit : public engine_test {
 protected:
  void SetUp() override {
    engine_test::SetUp();
    frames_asked.clear();
    // The hook goes in before registration, so every frame request from the unit is seen.
    KX_collection_hook = note_frame;
    KX_register_atn_units();
  }
  void TearDown() override {
    KX_collection_hook = nullptr;
    // Puts the first-frame state back, so the next test's start behaves like this one's.
    KX_set_first_frame_pending();
    engine_test::TearDown();
  }
  // Valid because registration yields exactly one unit with one ATN, as the first test asserts.
  atn_descriptor* main_atn() const { return KX_atn_units[0]->atns[0]; }
};

TEST_F(MainUnit, RegistrationHandsOverTheUnitTheStartListAndTheEngine) {
  ASSERT_NE(KX_atn_units, nullptr);
  ASSERT_NE(KX_atn_units[0], nullptr);
  // The unit list and the start list are both null-terminated with one entry each.
  EXPECT_EQ(KX_atn_units[1], nullptr);
  EXPECT_STREQ(KX_atn_units[0]->name, "MAIN");
  EXPECT_STREQ(KX_atn_units[0]->file_name, "MAIN");
  ASSERT_EQ(KX_atn_units[0]->atn_count, 1);
  EXPECT_STREQ(main_atn()->name, "MAIN");
  EXPECT_EQ(main_atn()->unit, KX_atn_units[0]);
  EXPECT_EQ(main_atn()->dispatcher, atn_MAIN_actions);
  ASSERT_NE(KX_atn_init_list, nullptr);
  EXPECT_STREQ(KX_atn_init_list[0], "MAIN");
  EXPECT_EQ(KX_atn_init_list[1], nullptr);
  EXPECT_EQ(kx_atn_engine, &atn_engine_hooks);
}

TEST_F(MainUnit, StartShowsFrameMainOnceThenEveryEventIsConsumedInWait) {
  KX_init_load_atns();
  EXPECT_TRUE(frames_asked.empty()) << "a start before the first iteration waits for it";
  // The deferred start runs on this first iteration, which is when MAIN is asked for.
  KX_execute_actions();
  EXPECT_EQ(frames_asked, std::vector<std::string>{"MAIN"});
  const atn_instance* instance = main_atn()->first_instance;
  ASSERT_NE(instance, nullptr);
  // State 1 is the one the engine names MAIN:Wait.
  EXPECT_EQ(instance->current_state, 1);
  EXPECT_STREQ(__atn_current_state_text(), "MAIN:Wait");

  for (const char* kind : {"SWITCH", "ENTER", "NILEVENT", "KNOB"}) {
    // Each event kind is consumed in Wait: the state stays 1, the queue empties, and no further
    // frame is asked for.
    __atn_post_event(0, 3, kind, "MAIN.switch_sw1", "on");
    KX_execute_actions();
    EXPECT_EQ(instance->current_state, 1) << kind;
    EXPECT_EQ(__atn_events_queued(), 0) << kind;
  }
  EXPECT_EQ(frames_asked.size(), 1u);

  // A second start is refused; after a suspension the ENTER list runs again.
  Get_Atn("", "MAIN");
  EXPECT_EQ(frames_asked.size(), 1u);
  Remove_ATN("", "MAIN");
  // After removal the start runs the ENTER list again, which asks for MAIN a second time and comes
  // back to state 1.
  Get_Atn("", "MAIN");
  EXPECT_EQ(frames_asked.size(), 2u);
  EXPECT_EQ(main_atn()->first_instance->current_state, 1);
}

TEST_F(MainUnit, TheContextRecordHoldsTheRunningInstanceBeforeTheAction) {
  atn_instance instance{};
  instance.atn = main_atn();
  atn_context context{};
  context.instance = &instance;
  context.mode = ATN_MODE_ENTER;
  context.state = 0;
  // A valid state-and-index pair returns 0 and leaves the context in the global record that the
  // action reads.
  EXPECT_EQ(atn_MAIN_actions(&context, 0, 2), 0);
  EXPECT_EQ(__atn_current_context.instance, &instance);
  EXPECT_EQ(__atn_current_context.mode, ATN_MODE_ENTER);
}

using MainUnitDeathTest = MainUnit;

TEST_F(MainUnitDeathTest, BadIndexesEndTheProcess) {
  // The threadsafe style re-runs the test binary for each death check.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  atn_context context{};
  // Errors must reach stderr, because that is the stream EXPECT_EXIT matches its pattern against.
  msg_error_hook = msg_print_to_stderr;
  // Both bad index pairs and the bad state 5 end the process with exit code 255, each with its own
  // message.
  EXPECT_EXIT(atn_MAIN_actions(&context, 0, 1), ::testing::ExitedWithCode(255),
              "Action routine called with bad index 0/1\\.");
  EXPECT_EXIT(atn_MAIN_actions(&context, 1, 2), ::testing::ExitedWithCode(255),
              "Action routine called with bad index 1/2\\.");
  EXPECT_EXIT(atn_MAIN_actions(&context, 5, 0), ::testing::ExitedWithCode(255),
              " Action routine called with bad state index 5\\.");
}

}  // namespace
