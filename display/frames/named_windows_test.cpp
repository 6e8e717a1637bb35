/*
 * Tests the named-window registry against fake creators. Windows are made on first use and counted
 * only when creation succeeds. Destroying a window takes its window CRTs along, and the quit
 * function runs once the last made window goes. Action routines are checked for their error text
 * and, in death tests, for their trace and exit status.
 */
#include "display/frames/named_windows.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "display/frames/crt.h"
#include "display/test_support/test_panel_test_support.h"
#include "display/frames/window_crts.h"
#include "kernel/input/input.h"
#include "kernel/main/runtime_flags.h"
#include "support/util/msg.h"

namespace {

// made counts calls to the create-window functions below, failed ones included; quits counts calls
// of the quit function set in SetUp.
int made = 0;
int quits = 0;
// Gives each n its own non-null fake handle, so tests can compare handles without a window system.
win_window* fake_window(int n) { return reinterpret_cast<win_window*>(static_cast<intptr_t>(0x1000 + n)); }
win_window* make_window() { return fake_window(++made); }
// A creator that fails: the attempt is counted but no handle comes back.
win_window* fail_window() {
  ++made;
  return nullptr;
}

// Sends trace output to stderr, where EXPECT_EXIT matches its pattern against the child's output.
int trace_to_stderr(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = vfprintf(stderr, format, args);
  va_end(args);
  return n;
}

class NamedWindows : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    made = quits = 0;
    KX_set_default_window_name("panel");
    // Quitting only counts here, so destroying the last window does not end the test process.
    KX_set_quit_fct([] { ++quits; });
  }
  void TearDown() override {
    KX_input_reset_for_tests();
    while (crt_record* c = KX_first_crt()) KX_free_root_crt(c);
    KX_root_crt = root;
    KX_set_default_window_name("");
    DisplayTest::TearDown();
  }
};

TEST_F(NamedWindows, AWindowIsMadeOnFirstUseAndFoundByNameOrDefaultTitle) {
  EXPECT_EQ(KX_get_named_window("panel"), nullptr);  // nothing to make it with
  EXPECT_EQ(KX_named_window_count(), 0);
  KX_set_window_create_fct(make_window);
  win_window* w = KX_get_named_window("");
  EXPECT_EQ(w, fake_window(1));
  EXPECT_EQ(KX_get_named_window("panel"), w);
  EXPECT_EQ(KX_named_window_handle(nullptr), w);
  EXPECT_STREQ(KX_find_named_window("")->name, "panel");
  KX_set_window_creator("map", [] { return fake_window(99); });
  EXPECT_EQ(KX_get_named_window("map"), fake_window(99));
  // The map window came from its own creator, so the create-window function ran once though two
  // windows are counted.
  EXPECT_EQ(made, 1);
  EXPECT_EQ(KX_named_window_count(), 2);
  EXPECT_EQ(KX_find_named_window("elsewhere"), nullptr);
}

TEST_F(NamedWindows, AFailedCreationIsNotCountedAndIsTriedAgain) {
  KX_set_window_create_fct(fail_window);
  EXPECT_EQ(KX_get_named_window("a"), nullptr);
  EXPECT_EQ(KX_get_named_window("a"), nullptr);
  EXPECT_EQ(made, 2);
  EXPECT_EQ(KX_named_window_count(), 0);
  KX_set_window_create_fct(make_window);
  KX_get_named_window("b");
  EXPECT_EQ(KX_destroy_named_window("b"), 1);
  EXPECT_EQ(quits, 1);  // the one real window is gone
}

TEST_F(NamedWindows, DestroyingTheLastWindowQuitsAndTakesItsCrtsWithIt) {
  KX_set_window_create_fct(make_window);
  KX_get_named_window("a");
  KX_get_named_window("b");
  KX_create_window_crt("a", "", fake_window(1), nullptr, 0, 10, 0, 10);
  crt_record* b = KX_create_window_crt("b", "", fake_window(2), nullptr, 0, 10, 0, 10);
  KX_create_window_crt("a", "second", fake_window(1), nullptr, 0, 10, 0, 10);
  EXPECT_EQ(KX_destroy_named_window("a"), 1);
  EXPECT_EQ(quits, 0);
  // Both CRTs of window a went with it, leaving b alone in the list and made root.
  EXPECT_EQ(KX_first_crt(), b);
  EXPECT_EQ(KX_next_crt(b), nullptr);
  EXPECT_EQ(KX_root_crt, b);
  EXPECT_EQ(KX_find_named_window("a"), nullptr);
  EXPECT_EQ(KX_destroy_named_window("a"), 0);
  EXPECT_EQ(KX_destroy_named_window("b"), 1);
  EXPECT_EQ(quits, 1);
  EXPECT_EQ(KX_first_crt(), nullptr);
}

TEST_F(NamedWindows, DestroyingAnUnknownWindowIsReported) {
  EXPECT_EQ(Destroy_Window("nowhere"), 0);
  EXPECT_EQ(take_errors(), (std::vector<std::string>{"Unable to delete window <nowhere>\n"}));
}

TEST_F(NamedWindows, ExitReTracesAndEndsTheProcessWithStatusZero) {
  KX_trace_logic = 1;
  // The hook is set inside the block so it is in place in the child process the death test runs.
  EXPECT_EXIT(
      {
        msg_trace_hook = trace_to_stderr;
        Exit_Re("bye");
      },
      ::testing::ExitedWithCode(0), "Exit_Re\\( \"bye\"\\)");
  EXPECT_EXIT(
      {
        msg_trace_hook = trace_to_stderr;
        KX_quit_no_windows();
      },
      ::testing::ExitedWithCode(0), ">>> Quitting because no windows left\n");
  KX_trace_logic = 0;
}

}  // namespace
