/*
 * Drives start-up, iteration and exit through parsed options. Slot tables and stubs append the
 * name of each call to calls, so the tests can compare call orders. SetUp resets kernel test state
 * and reinstalls every stub, and it sets the comm_init and shmem_init answers and the ATN pending
 * flag to 1. Death tests check the exit code and the exit handler's output in a child process.
 */
#include "kernel/main/body.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/main/kernel_test_support.h"

namespace {

using kernel_test::parse;

std::vector<std::string> calls;
void note(const std::string& s) { calls.push_back(s); }

// Set to 0 to make the matching init fail.
int comm_init_answer = 1, shmem_init_answer = 1;

// Initialised by position in the order of Comm_Table's members; the fourth slot is left null.
const Comm_Table full_table = {
    [](const char*) { note("def_chan_path"); },
    [](const char* name) {
      note(std::string("comm_init ") + name);
      return comm_init_answer;
    },
    [](uint8_t clean, int32_t size) {
      note("shmem_init " + std::to_string(clean) + " " + std::to_string(size));
      return shmem_init_answer;
    },
    nullptr,
    [] {
      note("receive");
      return 0;
    },
    [] { note("send_all"); },
    [] { note("comm_close"); },
    [](int remove) { note("shmem_close " + std::to_string(remove)); },
};
// Holds only the shared-memory init and close, so a run with shared memory only cannot reach any
// networking slot.
const Comm_Table shmem_table = {nullptr, nullptr, full_table.shmem_init, nullptr, nullptr,
                                nullptr, nullptr, full_table.shmem_close};
const Remote_Ar_Table remote_table = {[] { note("register_remote_handlers"); }, nullptr,
                                      [] { note("enable_event_broadcast"); }, nullptr};
const KX_Obl_Table object_log = {
    [](const char* title) { note(std::string("obl_read ") + title); }, nullptr, nullptr,
    [] { note("obl_write"); }, nullptr};

// Handed over as KX_atn_pending; the ATN stub clears it, so one execution serves one request.
int32_t atn_pending = 1;

void install() {
  calls.clear();
  comm_init_answer = shmem_init_answer = 1;
  atn_pending = 1;
  kernel_test::comm().full_comm_table = &full_table;
  kernel_test::comm().shmem_comm_table = &shmem_table;
  kernel_test::comm().remote_ar_table = &remote_table;
  kernel_test::display().object_log_table = &object_log;
  kernel_test::events().KX_atn_pending = &atn_pending;
  kernel_test::events().KX_execute_actions = [] {
    note("atn");
    atn_pending = 0;
  };
  kernel_test::channels().stimulation_in_use = [] { return 1; };
  kernel_test::channels().KX_update_stimulation = [] { note("stimulation"); };
  kernel_test::window_glue().ntwnd_repeat_captured_mouse = [] { note("repeat_mouse"); };
  kernel_test::display().KX_update_objects = [] { note("update_objects"); };
  kernel_test::display().KX_update_all_crts = [] {
    note("update_crts");
    return 0;
  };
  kernel_test::channels().KX_cycle_queued_chans = [] { note("cycle_chans"); };
}

class Body : public ::testing::Test {
 protected:
  void SetUp() override {
    kernel_test::reset();
    install();
  }
  // argv starts with the program name "panel" and ends with a null that argc does not count.
  static void start(std::vector<const char*> words) {
    std::vector<char*> argv{const_cast<char*>("panel")};
    for (const char* w : words) argv.push_back(const_cast<char*>(w));
    argv.push_back(nullptr);
    KX_parse_options(static_cast<int>(argv.size()) - 1, argv.data());
    KX_body_start();
    KX_body_comm_setup();
  }
};

// With atn_pending at 0 and no communication, an iteration touches only the local slots, and exit
// calls none of the recording stubs.
TEST_F(Body, WithoutCommunicationOptionsNoSlotIsEverCalled) {
  start({});
  EXPECT_EQ(KX_comm_table, nullptr);
  EXPECT_EQ(KX_remote_ar_table, nullptr);
  atn_pending = 0;
  calls.clear();
  KX_main_iteration();
  KX_body_exit();
  EXPECT_EQ(calls, (std::vector<std::string>{"stimulation", "repeat_mouse", "update_objects",
                                             "update_crts", "cycle_chans"}));
}

TEST_F(Body, CommunicationsStartRunEachIterationAndCloseAtExit) {
  start({"-comm", "-broadcast_atn"});
  EXPECT_EQ(KX_comm_table, &full_table);
  EXPECT_EQ(KX_remote_ar_table, &remote_table);
  EXPECT_STREQ(KX_process_name, "panel");
  // Broadcast is enabled in KX_body_start, so it comes before comm_init.
  EXPECT_EQ(calls, (std::vector<std::string>{"enable_event_broadcast", "comm_init panel",
                                             "register_remote_handlers"}));
  calls.clear();
  KX_main_iteration();
  // receive leads the pass, and send_all follows the redraw.
  EXPECT_EQ(calls, (std::vector<std::string>{"receive", "stimulation", "repeat_mouse", "atn",
                                             "update_objects", "update_crts", "send_all",
                                             "cycle_chans"}));
  calls.clear();
  KX_body_exit();
  EXPECT_EQ(calls, std::vector<std::string>{"comm_close"});
}

TEST_F(Body, SharedMemorySizeTurnsSharedMemoryOn) {
  start({"-shmem_size", "16", "-broadcast_atn"});
  EXPECT_EQ(KX_comm_table, &shmem_table);
  // -shmem_size 16 reaches shmem_init as 16384, with clean set to 0.
  EXPECT_EQ(calls, std::vector<std::string>{"shmem_init 0 16384"});  // no broadcast alone
  calls.clear();
  KX_body_exit();
  EXPECT_EQ(calls, std::vector<std::string>{"shmem_close 0"});
}

TEST_F(Body, AFailedCommunicationStartIsFatal) {
  comm_init_answer = 0;
  start({"-ethernet"});
  // The test's fatal hook returns, so registration still follows the close.
  EXPECT_EQ(calls, (std::vector<std::string>{"comm_init panel", "comm_close",
                                             "register_remote_handlers"}));
  EXPECT_EQ(kernel_test::fatals, "Couldn't set up communications, aborting...\n");
}

TEST_F(Body, AFailedSharedMemoryStartEndsTheRunWithCode1) {
  shmem_init_answer = 0;
  // A death test: KX_body_comm_setup calls exit(1) in the child.
  EXPECT_EXIT(start({"-clean_shmem"}), ::testing::ExitedWithCode(1), "");
}

TEST_F(Body, ANestedIterationRunsInputRedrawAndOutputButNoAtnLogic) {
  start({"-comm"});
  static bool nested = false;
  nested = false;
  // A modal box shown during a pass runs a loop of its own, and a timer tick
  // there runs a whole iteration inside the pass.
  kernel_test::display().KX_update_objects = [] {
    note("update_objects");
    if (!nested) {
      nested = true;
      atn_pending = 1;
      KX_main_iteration();
    }
  };
  atn_pending = 0;
  calls.clear();
  KX_main_iteration();
  // The outer pass reaches update_objects, which runs a whole iteration at depth 2. That inner
  // pass skips ATN although atn_pending is 1, and its redraw and output come before the outer
  // ones.
  EXPECT_EQ(calls, (std::vector<std::string>{
                       "receive", "stimulation", "repeat_mouse", "update_objects",  // outer
                       "receive", "stimulation", "repeat_mouse", "update_objects",  // nested
                       "update_crts", "send_all", "cycle_chans",                    // nested
                       "update_crts", "send_all", "cycle_chans"}));                 // outer
  // Each pass lowered the depth it raised.
  EXPECT_EQ(KX_pass_depth, 0);
  // The next ordinary pass runs the engine that the nested one left waiting.
  calls.clear();
  KX_main_pass();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "atn"), 1);
}

TEST_F(Body, TheObjectLogIsReadAtStartAndWrittenAtExit) {
  start({"-oblog"});
  // The log is read under the full title, while the process name is cut at " - ".
  EXPECT_EQ(calls, std::vector<std::string>{"obl_read panel - WinGDI"});
  calls.clear();
  KX_body_exit();
  EXPECT_EQ(calls, std::vector<std::string>{"obl_write"});
}

// The exit handler, registered at start-up, runs when the process exits.
TEST_F(Body, TheExitHandlerRunsAtExit) {
  // The handler writes to stderr, which the death test matches; the comm_close note goes to calls
  // in the child and is not checked.
  EXPECT_EXIT(
      {
        kernel_test::gdi_objects().KX_gdi_close = [](gnode* frame, int all) {
          fprintf(stderr, "gdi close %s %d\n", frame ? "frame" : "null", all);
        };
        kernel_test::gil().KX_gclose = [] { fprintf(stderr, "gclose\n"); };
        start({"-comm", "-hardinput"});
        exit(0);
      },
      ::testing::ExitedWithCode(0), "gdi close null 1\ngclose\n");
  // A nonzero exit runs the handler as well.
  EXPECT_EXIT(
      {
        kernel_test::gil().KX_gclose = [] { fprintf(stderr, "gclose\n"); };
        start({});
        exit(3);
      },
      ::testing::ExitedWithCode(3), "gclose");
}

TEST_F(Body, StartInstallsTheApplicationAndTheTraceFlags) {
  // A marker pointer that is only compared, never read.
  static const KX_proto_desc* const proto = reinterpret_cast<const KX_proto_desc*>(0x10);
  kernel_test::app().KX_get_proto_description = [] { return proto; };
  kernel_test::app().KX_register_atn_units = [] { note("register_atn_units"); };
  kernel_test::gil().KX_prim_set_mmode = [](uint8_t m) { note("mmode " + std::to_string(m)); };
  // Answers 1 for setting 8, which turns quad split on.
  kernel_test::graphics().kxgl_get_setting = [](int key) { return key == 8 ? 1 : 0; };
  kernel_test::gil().KX_prim_set_quad_split = [](uint8_t f) { note("quad_split " + std::to_string(f)); };
  kernel_test::display().KX_register_prototype = [](const KX_proto_desc* d) {
    note(d == proto ? "register_prototype" : "?");
  };
  kernel_test::gil().KX_init_gil_tables = [] { note("gil_tables"); };
  kernel_test::app().KX_init_color_table = [] { note("color_table"); };
  kernel_test::display().KX_load_init_frames = [](const KX_proto_desc*) { note("load_init_frames"); };
  // The test expects -trace_logic_full to raise KX_trace_logic too, and -mmode to reach the GIL as
  // 1.
  start({"-trace_logic_full", "-mmode"});
  KX_body_init_load();
  EXPECT_EQ(calls, (std::vector<std::string>{"register_atn_units", "mmode 1", "quad_split 1",
                                             "register_prototype", "gil_tables", "color_table",
                                             "load_init_frames"}));
  EXPECT_EQ(KX_trace_logic, 1);
  EXPECT_EQ(KX_trace_logic_full, 1);
  EXPECT_EQ(KX_trace_colors, 0);
  EXPECT_EQ(KX_proto_description, proto);

  // Without a description, nothing is registered or loaded.
  SetUp();
  // After SetUp the application gives no description, so registration and the initial load are
  // skipped.
  kernel_test::display().KX_register_prototype = [](const KX_proto_desc*) { note("register_prototype"); };
  kernel_test::display().KX_load_init_frames = [](const KX_proto_desc*) { note("load_init_frames"); };
  start({});
  KX_body_init_load();
  EXPECT_TRUE(calls.empty());
}

}  // namespace
