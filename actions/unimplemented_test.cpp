/*
 * Tests the not-carried-out routines. Each message must be followed by a bell on the first call
 * only, with one bell per routine, and the five single-process routines must use their own
 * wording. Variadic calls with any arguments must return 0. Every table row in the range must have
 * the expected number, no flags, an i32 result and no trace output. Remote slot 3 must hold
 * Save_Screen. The fixture re-arms the bells and drains leftover errors before each test, and
 * clears trace logic afterwards.
 */
#include "actions/unimplemented.h"

#include <gtest/gtest.h>

#include <cstring>

#include "actions/core/dispatch.h"
#include "display/test_support/test_panel_test_support.h"
#include "kernel/main/runtime_flags.h"

namespace {

using lines = std::vector<std::string>;

// Builds the exact texts of the two format strings, trailing newline included, so the comparisons
// are against whole error lines.
std::string unimplemented(const char* name) { return std::string("Unimplemented AR ") + name + " is accessed\n"; }
std::string single_process(const char* name) {
  return std::string("The AR ") + name + " is not applicable to single process YRT.\n";
}

class NotCarriedOut : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    // Without this, bells already rung by earlier tests in the same process would be missing from
    // the expected lines.
    KX_reset_unimplemented_bells();
    take_errors();
  }
  void TearDown() override {
    // The row test turns trace logic on; clearing it here keeps that from leaking into later
    // tests.
    KX_trace_logic = 0;
    DisplayTest::TearDown();
  }
};

TEST_F(NotCarriedOut, TheFirstCallRingsTheBellAfterItsMessageAndLaterCallsDoNot) {
  EXPECT_EQ(Save_Screen("crt", "shot"), 0);
  EXPECT_EQ(Save_Screen("crt", "shot"), 0);
  // Two calls give three lines: message, bell, message. The second call rings no bell.
  EXPECT_EQ(take_errors(), (lines{unimplemented("Save_Screen"), "\a", unimplemented("Save_Screen")}));
}

TEST_F(NotCarriedOut, EachRoutineHasABellOfItsOwn) {
  Save_Screen("", "");
  // Draining here discards the first Save_Screen's message and bell, so the Flash_Color check
  // below proves it still has a bell of its own.
  take_errors();
  EXPECT_EQ(Flash_Color("PANEL.lamp", 5), 0);
  EXPECT_EQ(take_errors(), (lines{unimplemented("Flash_Color"), "\a"}));
}

TEST_F(NotCarriedOut, TheSingleProcessRoutinesSaySoByName) {
  EXPECT_EQ(Set_Warehouse("store"), 0);
  EXPECT_EQ(Set_AR_Call_Lock("", 1), 0);
  EXPECT_EQ(Set_AR_Call_Limit("", 10), 0);
  // Channel_Shmem_Lock is one of the variadic routines, yet it still gets the single-process
  // wording because the decision is made by id.
  EXPECT_EQ(Channel_Shmem_Lock(1), 0);
  EXPECT_EQ(Set_Xapp_Mode(), 0);
  EXPECT_EQ(take_errors(),
            (lines{single_process("Set_Warehouse"), "\a", single_process("Set_AR_Call_Lock"), "\a",
                   single_process("Set_AR_Call_Limit"), "\a", single_process("Channel_Shmem_Lock"), "\a",
                   single_process("Set_Xapp_Mode"), "\a"}));
}

TEST_F(NotCarriedOut, GeneratedCodeMayPassAnythingAndGetsZero) {
  EXPECT_EQ(Store_ZUL_Value("zul", 3, 2.5), 0);
  EXPECT_EQ(Retrieve_String_Sim(nullptr), 0);
  EXPECT_EQ(Remove_Gbl_Shm(), 0);
  // A null frame and object and INT32_MIN are accepted, because the routine only reports and
  // returns 0.
  EXPECT_EQ(Drive_XY_Object(nullptr, nullptr, INT32_MIN, -1, 0, 0, 0, 0), 0);
  EXPECT_EQ(take_errors(), (lines{unimplemented("Store_ZUL_Value"), "\a", unimplemented("Retrieve_String_Sim"),
                                  "\a", unimplemented("Remove_Gbl_Shm"), "\a",
                                  unimplemented("Drive_XY_Object"), "\a"}));
}

TEST_F(NotCarriedOut, EveryRowHasItsNumberNoTraceAndItsMessage) {
  struct row_case {
    const char* name;
    int number;  // 0: reached from generated code only
    bool single;
  };
  const row_case cases[] = {
      {"Store_ZUL_Value", 0, false},
      {"Retrieve_ZUL_Value", 0, false},
      {"Increment_ZUL_Value", 0, false},
      {"Drive_XY_Object", 34, false},
      {"Flash_Color", 8, false},
      {"Save_Screen", 136, false},
      {"Set_AR_Call_Lock", 141, true},
      {"Set_AR_Call_Limit", 142, true},
      {"Set_Channel_Transfer_Threshold", 0, false},
      {"Channel_Shmem_Lock", 0, true},
      {"Store_Integer_Sim", 0, false},
      {"Retrieve_Integer_Sim", 0, false},
      {"Increment_Integer_Sim", 0, false},
      {"Store_Float_Sim", 0, false},
      {"Retrieve_Float_Sim", 0, false},
      {"Increment_Float_Sim", 0, false},
      {"Store_String_Sim", 0, false},
      {"Retrieve_String_Sim", 0, false},
      {"Append_String_Sim", 0, false},
      {"Mark_Message_Updated", 0, false},
      {"Set_Xapp_Mode", 0, true},
      {"Set_Warehouse", 162, true},
      {"Remove_Gbl_Shm", 0, false},
  };
  // The case list has to cover the whole id range, so a routine added to the range without a case
  // makes this fail.
  EXPECT_EQ(std::size(cases), static_cast<size_t>(AR_Remove_Gbl_Shm - AR_Store_ZUL_Value + 1));
  // Trace logic is on, yet the final check expects no traces at all: these rows stay silent even
  // when tracing.
  KX_trace_logic = 1;
  captured_traces.clear();
  for (const row_case& c : cases) {
    const ar_row* row = KX_find_ar_row(c.name);
    ASSERT_NE(row, nullptr) << c.name;
    EXPECT_EQ(row->numbers[0].number, c.number) << c.name;
    EXPECT_EQ(row->flags, 0) << c.name << ": no forwarding, no collections";
    EXPECT_EQ(row->result, ar_result::i32) << c.name;
    ar_value args[AR_MAX_ARGS] = {};
    // The first two arguments get non-null text, so rows that take strings there receive a
    // readable name.
    for (int i = 0; i < 2; ++i) args[i].text = "x";
    EXPECT_EQ(KX_call_ar_row(*row, args, true), 0) << c.name;
    // Each row rings its bell here because SetUp re-armed every bell and each routine is called
    // once.
    EXPECT_EQ(take_errors(), (lines{c.single ? single_process(c.name) : unimplemented(c.name), "\a"})) << c.name;
  }
  EXPECT_EQ(captured_traces, lines{});
}

TEST_F(NotCarriedOut, SlotThreeOfTheRemoteTableIsSaveScreen) {
  // Only save_screen is filled in; the other slots stay null because this test never calls them.
  const Remote_Ar_Table remote = {.register_remote_handlers = nullptr,
                                  .send_remote_event = nullptr,
                                  .enable_event_broadcast = nullptr,
                                  .save_screen = Save_Screen};
  EXPECT_EQ(remote.save_screen("crt", "shot"), 0);
  EXPECT_EQ(take_errors(), (lines{unimplemented("Save_Screen"), "\a"}));
  const ar_row* row = KX_find_ar_row("Save_Screen");
  ASSERT_NE(row, nullptr);
  EXPECT_TRUE(ar_has_number(*row, 136));
  // Save_Screen's row takes two arguments, matching its two const char* parameters.
  EXPECT_EQ(ar_arg_count(*row), 2) << "the logical unit and the name";
}

}  // namespace
