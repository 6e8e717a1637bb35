/*
 * Exercises the input layer against stubs of the display model, window glue and event services
 * that record each call as text. For example, "pointer(1,10,459)a2" is held mask 1 at (10, 459) on
 * crt_a with margin 2. Keyboard dispatch is recorded separately as a list of keysyms. The cases
 * cover special-code mapping, characters to keysyms, button routing under the touch, testdraw and
 * nodevice options, nodevice on motion, queue coalescing and stopping, resizes, close with trace,
 * and the quit slot.
 */
#include "kernel/input/input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/main/kernel_test_support.h"

namespace {

// Stand-ins for the display model: two CRTs, the root one of them, and
// records of what reaches the pointer state machine and the keyboard.
crt_record* const crt_a = reinterpret_cast<crt_record*>(0x1000);
// These are fake addresses that the stubs only compare or cast, never dereference.
crt_record* const crt_b = reinterpret_cast<crt_record*>(0x2000);
// Returned by the KX_root_crt stub. KX_make_root_crt changes it and logs root(1) or root(2).
crt_record* root = crt_a;
std::vector<std::string> calls;
// Sets the pointer stub's return value. With false, a press hits nothing, which is the case the
// nodevice option reports.
bool object_under_pointer = false;
// Sets the return value of keyboard dispatch, which KX_input_char passes back as its own result.
bool keyboard_uses_keys = false;
std::vector<uint32_t> keys;

// Formats a name and three numbers, so str("clear", 1) gives "clear(1,0,0)".
std::string str(const char* what, long a = 0, long b = 0, long c = 0) {
  return std::string(what) + "(" + std::to_string(a) + "," + std::to_string(b) + "," +
         std::to_string(c) + ")";
}

void install_display() {
  root = crt_a;
  calls.clear();
  keys.clear();
  object_under_pointer = false;
  keyboard_uses_keys = false;
  kernel_test::display().KX_root_crt = [] { return root; };
  kernel_test::display().KX_make_root_crt = [](crt_record* c) {
    root = c;
    calls.push_back(str("root", c == crt_a ? 1 : 2));
  };
  // Flips y for a 480-row window, so y 20 becomes 459 and y 479 becomes 0.
  kernel_test::window_glue().ntwnd_flip_y = [](int y) { return 479 - y; };
  kernel_test::display().KX_pointer_button_event = [](crt_record* c, uint8_t held, int x, int y, int margin) {
    calls.push_back(str("pointer", held, x, y) + (c == crt_b ? "b" : "a") +
                    std::to_string(margin));
    return object_under_pointer ? 1 : 0;
  };
  kernel_test::events().Generate_No_Device = [](const char* name, float x, float y) {
    calls.push_back(str("nodevice", static_cast<long>(x), static_cast<long>(y)) + name);
  };
  kernel_test::display().Destroy_Window = [](const char* name) {
    calls.push_back(std::string("destroy ") + name);
    return 1;
  };
  kernel_test::display().crt_window_info_of = [](crt_record* c) {
    return reinterpret_cast<crt_window_info*>(c);
  };
  kernel_test::display().window_info_name = [](crt_window_info*) { return "panel - WinGDI"; };
  kernel_test::display().KX_set_clear_before_redraw = [](crt_record*, uint8_t on) {
    calls.push_back(str("clear", on));
  };
  kernel_test::display().KX_keyboard_dispatch_key = [](uint32_t k) {
    keys.push_back(k);
    return keyboard_uses_keys ? 1 : 0;
  };
  kernel_test::display().KX_set_crt_viewport = [](crt_record*, float x1, float x2, float y1, float y2) {
    // Logs width and height truncated to whole numbers, so a width of 99.5 appears as 99.
    calls.push_back(str("viewport", static_cast<long>(x2 - x1), static_cast<long>(y2 - y1)));
  };
}

class Input : public ::testing::Test {
 protected:
  void SetUp() override {
    kernel_test::reset();
    install_display();
  }
};

TEST_F(Input, SpecialKeyCodesMapToKeysyms) {
  const struct {
    uint16_t code;
    uint32_t keysym;
  } table[] = {{62, 0xFFFF},   {73, 0xFF51},  {74, 0xFF54},  {80, 0xFF53},
               {81, 0xFF52},   {99, 0xFF0B},  {161, 0xFF63}, {162, 0xFF50},
               {163, 0xFF55},  {164, 0xFF57}, {165, 0xFF56}, {70, 0},
               {0, 0}};
  // Codes 70 and 0 map to 0. KX_input_vkey(70) returns 1 without reaching the keyboard, while code
  // 99 reaches it as 0xFF0B and returns the stub's 0.
  for (auto row : table) EXPECT_EQ(KX_map_key_code(row.code), row.keysym) << row.code;
  // An unmapped code reaches no object and counts as used.
  EXPECT_EQ(KX_input_vkey(70), 1);
  EXPECT_TRUE(keys.empty());
  EXPECT_EQ(KX_input_vkey(99), 0);
  EXPECT_EQ(keys, std::vector<uint32_t>{0xFF0B});
}

TEST_F(Input, CharactersReachTheKeyboardObjectsAsKeysyms) {
  const struct {
    uint16_t c;
    uint32_t keysym;
  } table[] = {{'a', 'a'},       {'7', '7'},     {' ', ' '},     {'~', '~'},
               {8, 0xFF08},      {13, 0xFF0D},   {27, 0xFF1B},   {0x7F, 0xFF7F},
               {0xE9, 0xE9}};
  for (auto row : table) {
    keys.clear();
    // Printable characters and 0xE9 pass through unchanged. Backspace, return, escape and delete
    // appear in the 0xFF00 range, for example 8 as 0xFF08.
    KX_input_char(row.c);
    EXPECT_EQ(keys, std::vector<uint32_t>{row.keysym}) << row.c;
  }
  keyboard_uses_keys = true;
  // With the keyboard stub answering 1, KX_input_char also returns 1.
  EXPECT_EQ(KX_input_char('a'), 1);
}

// The three option bytes are set before the masks are sent in order.
struct route_case {
  const char* what;
  uint8_t options_touch, options_testdraw, options_nodevice;
  std::vector<uint8_t> masks;  // the button masks in turn, at (10, 20)
  std::vector<std::string> calls;
};

TEST_F(Input, ButtonsGoToTheirRoles) {
  // y arrives top-down and leaves bottom-up: 479 - 20 = 459.
  const route_case cases[] = {
      {"left press and release select", 0, 0, 0, {1, 0},
       {"pointer(1,10,459)a2", "pointer(0,10,459)a2"}},
      {"middle press closes the root window", 0, 0, 0, {2}, {"destroy panel - WinGDI"}},
      {"right press does nothing without testdraw", 0, 0, 0, {4, 0}, {}},
      {"right presses toggle clearing with testdraw", 0, 1, 0, {4, 0, 4},
       {"clear(1,0,0)", "clear(0,0,0)"}},
      {"touch: no button selects", 1, 0, 0, {1, 0}, {}},
      {"nodevice: one event for a press on empty space", 0, 0, 1, {1, 1, 0},
       {"pointer(1,10,459)a2", "nodevice(10,459,0)", "pointer(1,10,459)a2",
        "pointer(0,10,459)a2"}},
      {"shift and control bits are no buttons", 0, 0, 0, {8 | 16}, {}},
  };
  for (const route_case& c : cases) {
    // Rebuilds the stubs and clears the recorded calls before each case.
    SetUp();
    KX_options.touch = c.options_touch;
    KX_options.testdraw = c.options_testdraw;
    KX_options.nodevice = c.options_nodevice;
    // Every button call in these cases returns 0.
    for (uint8_t m : c.masks) EXPECT_EQ(KX_input_button(m, 10, 20), 0);
    // With testdraw on, the first right press turns clearing on, the release does nothing, and the
    // next press turns it off. With nodevice on, a second press while held gives no second
    // nodevice.
    EXPECT_EQ(calls, c.calls) << c.what;
  }
}

TEST_F(Input, ButtonAtRoutesForTheGivenCrt) {
  // The given CRT is used instead of the root, and y 479 flips to 0.
  KX_input_button_at(crt_b, 1, 3, 479);
  EXPECT_EQ(calls, std::vector<std::string>{"pointer(1,3,0)b2"});
}

TEST_F(Input, MotionReportsNoDeviceOnlyWhenAButtonGoesDown) {
  KX_options.nodevice = 1;
  KX_input_motion(0, 1, 479);
  KX_input_motion(1, 2, 479);
  KX_input_motion(1, 3, 479);
  // Nodevice is reported only when the mask goes from 0 to 1, not while the button stays held on
  // the third move.
  EXPECT_EQ(calls, (std::vector<std::string>{"pointer(0,1,0)a2", "pointer(1,2,0)a2",
                                             "nodevice(2,0,0)", "pointer(1,3,0)a2"}));
}

TEST_F(Input, TheQueueKeepsTheLatestMoveAndStopsAtAFalseResult) {
  std::vector<std::string> seen;
  // A static pointer lets the captureless lambdas, which must convert to function pointers, reach
  // the local vector.
  static std::vector<std::string>* log;
  log = &seen;
  KX_set_motion_fct([](uint8_t m, int x, int y) -> uint8_t {
    log->push_back(str("motion", m, x, y));
    return 1;
  });
  KX_set_key_fct([](uint32_t k) -> uint8_t {
    log->push_back(str("key", k));
    return 0;  // the rest waits for the next pass
  });
  KX_set_user_word_fct([](uint32_t w) { log->push_back(str("word", w)); });
  KX_queue_motion(1, 1, 1);
  KX_queue_motion(1, 2, 2);  // same mask: replaces the position
  KX_queue_motion(0, 3, 3);
  root = crt_b;              // queued records carry the CRT that was root then
  KX_queue_key(0xFF0D);
  KX_queue_word(42);
  root = crt_a;
  EXPECT_FALSE(KX_input_queue_empty());
  KX_process_input_queue();
  // The two moves with mask 1 merge into the latest position, while the mask-0 move stays
  // separate. The key returns 0, so the word waits for the next pass.
  EXPECT_EQ(seen, (std::vector<std::string>{"motion(1,2,2)", "motion(0,3,3)", "key(65293,0,0)"}));
  EXPECT_EQ(root, crt_b);  // made root before the key was handed on
  seen.clear();
  KX_process_input_queue();
  EXPECT_EQ(seen, std::vector<std::string>{"word(42,0,0)"});
  EXPECT_TRUE(KX_input_queue_empty());
}

TEST_F(Input, QueuedResizesGoToTheirSlotsOnePerPass) {
  KX_queue_resize(0, 639, 0, 479);
  KX_queue_resize_float(0, 99.5f, 0, 9.5f);
  // A resize answers false: each pass handles one and leaves the rest.
  KX_process_input_queue();
  // The integer resize spans 0 to 639 by 0 to 479, so the viewport logs 639 by 479.
  EXPECT_EQ(calls, std::vector<std::string>{"viewport(639,479,0)"});
  KX_process_input_queue();
  EXPECT_EQ(calls, (std::vector<std::string>{"viewport(639,479,0)", "viewport(99,9,0)"}));
  EXPECT_TRUE(KX_input_queue_empty());
  // An absent slot counts as false; its record is used up all the same.
  KX_set_resize_fct(nullptr);
  KX_queue_resize(0, 1, 0, 1);
  KX_process_input_queue();
  EXPECT_EQ(calls.size(), 2u);
  EXPECT_TRUE(KX_input_queue_empty());
}

TEST_F(Input, CloseDestroysTheRootWindowAndTracesTheUserInput) {
  KX_trace_logic = 1;
  kernel_test::events().KX_print_trace_prefix = [] { kernel_test::traces += "W:"; };
  // Close returns 0, writes the trace prefix and the user-input banner, and destroys the root
  // window by its name.
  EXPECT_EQ(KX_input_close(), 0);
  EXPECT_EQ(kernel_test::traces, "W:\n== USER INPUT ==> ");
  EXPECT_EQ(calls, std::vector<std::string>{"destroy panel - WinGDI"});
}

TEST_F(Input, TheQuitSlotStartsAsTheDisplayModelsAndCanBeReplaced) {
  static int no_windows = 0, shell_quit = 0;
  // The quit slot starts as the display model's KX_quit_no_windows and calls the replacement once
  // one is set. The counters are static so captureless lambdas can reach them.
  kernel_test::display().KX_quit_no_windows = [] { ++no_windows; };
  KX_call_quit_fct();
  KX_set_quit_fct([] { ++shell_quit; });
  KX_call_quit_fct();
  EXPECT_EQ(no_windows, 1);
  EXPECT_EQ(shell_quit, 1);
}

}  // namespace
