/*
 * Tests the shell by filling the kernel_test service tables with lambdas that append a line to
 * calls, then driving the window layer with sent or posted messages and comparing the lines in
 * their order. Each test starts from SetUp's reset hooks, an initialised window layer and the
 * registered window class. TearDown kills both timers, shuts the window layer down and drains its
 * queue, so no message reaches the next test. The unit tests call single shell functions. The
 * whole-program tests run kx_shell_main, with record_startup clearing the shared globals and with
 * hooks that steer chosen iterations until the loop ends.
 */
#include "kernel/shell/shell.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "kernel/main/kernel_test_support.h"
#include "kernel/main/kernel_services.h"
#include "kernel/main/options.h"
#include "platform/win/window_internal.h"
#include "support/util/msg_capture.h"

namespace {

// Every hook the tests install appends one line here; tests clear it just before the step they
// check, so lines from window creation or start-up are not compared.
std::vector<std::string> calls;
void note(const std::string& s) { calls.push_back(s); }
// The recorded lines that begin with kind, in order; rfind at position 0 matches only at the
// start, so "key" picks "key FF0B" but not a line that merely contains the word.
std::vector<std::string> calls_of(const char* kind) {
  std::vector<std::string> out;
  for (const std::string& c : calls) {
    if (c.rfind(kind, 0) == 0) out.push_back(c);
  }
  return out;
}

// A fixed address the tests bind to windows and compare; the hooks shown here only cast it and
// pass it on.
crt_record* const the_crt = reinterpret_cast<crt_record*>(0x5000);

// A display model for one CRT in one window named "panel - WinGDI".
void install_display() {
  // The window info of a CRT is the same pointer cast, so the name, minimised and zoom hooks below
  // all answer for the_crt's one window.
  kernel_test::display().crt_window_info_of = [](crt_record* c) {
    return reinterpret_cast<crt_window_info*>(c);
  };
  kernel_test::display().window_info_name = [](crt_window_info*) { return "panel - WinGDI"; };
  kernel_test::display().window_info_set_minimised = [](crt_window_info*, int m) {
    note("minimised " + std::to_string(m));
  };
  kernel_test::display().window_info_set_zoom = [](crt_window_info*, float z) {
    // The zoom is recorded in hundredths, so a -zoom of 150 read as 1.5 is recorded as "zoom 150".
    note("zoom " + std::to_string(static_cast<int>(z * 100)));
  };
  kernel_test::display().KX_set_crt_viewport = [](crt_record*, float x1, float x2, float y1, float y2) {
    // Corners are truncated to int; a 640x480 geometry gives "viewport 0,639,0,479", each far
    // corner one less than the size.
    note("viewport " + std::to_string(static_cast<int>(x1)) + "," +
         std::to_string(static_cast<int>(x2)) + "," + std::to_string(static_cast<int>(y1)) +
         "," + std::to_string(static_cast<int>(y2)));
  };
  kernel_test::display().KX_set_gnode_dirty = [](gnode*, int request) {
    note("dirty " + std::to_string(request));
  };
  kernel_test::display().KX_make_root_crt = [](crt_record*) { note("root"); };
  kernel_test::window_glue().ntwnd_make_window_current = [](crt_window_info*) -> void* {
    note("current");
    return nullptr;
  };
  // Key codes are recorded in hexadecimal, the form the Delete test compares; the hook answers 0
  // for every key.
  kernel_test::display().KX_keyboard_dispatch_key = [](uint32_t k) {
    char hex[16];
    snprintf(hex, sizeof hex, "key %X", k);
    note(hex);
    return 0;
  };
  // Records the held-button mask and the coordinates as given; the last argument is not recorded.
  kernel_test::display().KX_pointer_button_event = [](crt_record*, uint8_t held, int x, int y, int) {
    note("pointer " + std::to_string(held) + " " + std::to_string(x) + "," +
         std::to_string(y));
    return 1;
  };
  kernel_test::display().Enable_Help_Mode = [](int on) {
    note("help " + std::to_string(on));
    return 0;
  };
  kernel_test::display().KX_next_help_page = [] { note("next help page"); };
}

class Shell : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("DISPLAY");  // never a real display in a test
    unsetenv("SDL_VIDEODRIVER");
    // Puts every service hook back to its start state, so no lambda from an earlier test still
    // answers in this one.
    kernel_test::reset();
    calls.clear();
    // Every test needs the window layer up and the shell's class registered before it makes a
    // window; a failure stops the test here.
    ASSERT_EQ(win_init(), 1);
    ASSERT_NE(main_register_class(), 0);
  }
  void TearDown() override {
    // Removes any test tick source, so a later test's timers do not read this test's clock.
    win_set_tick_source(nullptr);
    win_kill_timer(nullptr, main_timer_id);
    win_kill_timer(nullptr, main_poll_timer_id);
    win_shutdown();
    win_msg m;
    // Drains what is still queued, such as timer or posted messages the test did not dispatch, so
    // none leaks into the next test.
    while (win_peek_message(&m)) {
    }
  }
  // A display window showing the_crt, as the display model binds it.
  static win_window* bound_window() {
    win_window* w = main_create_window();
    // The long at MAIN_LONG_CRT carries the CRT that the display hooks are called with for this
    // window.
    win_set_window_long(w, MAIN_LONG_CRT, reinterpret_cast<intptr_t>(the_crt));
    return w;
  }
  // A bound window over the installed display, its calls counted from here.
  static win_window* fresh_window() {
    install_display();
    win_window* w = bound_window();
    // Drops the lines recorded while the window was made, so a test sees only what its own
    // messages cause.
    calls.clear();
    return w;
  }
};

// The window layer prints nothing; what its last call met reaches the user
// through the shell, one line per failure.
TEST_F(Shell, WindowSystemFailuresArePrintedThroughTheErrorHook) {
  win_shutdown();
  // The window layer is restarted with DISPLAY naming a display this test cannot open, so win_init
  // still answers 1 but keeps the failure for the report.
  setenv("DISPLAY", ":7331", 1);
  ASSERT_EQ(win_init(), 1);
  // DISPLAY is removed again at once, so the rest of this test and later tests run without it.
  unsetenv("DISPLAY");
  msg_capture errors(msg_error_hook);
  main_report_window_errors();
  // The report starts with the fixed prefix, ends in a newline and holds exactly one line for the
  // one failure.
  EXPECT_EQ(errors.text().rfind("Window system: cannot open the x11 driver (", 0), 0u) << errors.text();
  EXPECT_EQ(errors.text().back(), '\n');
  EXPECT_EQ(std::count(errors.text().begin(), errors.text().end(), '\n'), 1);
  errors.clear();
  // Making a window prints nothing of its own, even with a failure from win_init still kept.
  ASSERT_NE(main_create_window(), nullptr);
  EXPECT_EQ(errors.text(), "");
}

// The window gets an OpenGL context when the back-end selected is OpenGL,
// whichever way it was selected: the -OpenGL flag alone does not decide.
TEST_F(Shell, TheWindowFollowsTheBackEndSelected) {
  // Static so the capture-less lambda installed as graphics_backend_index reads the case under
  // test.
  static int backend = 0;
  static kx_graphics_service graphics{};
  graphics.graphics_backend_index = [] { return backend; };
  graphics.graphics_parse_geometry = [](int*, int*, int*, int*, const char*) { return 0; };
  const kx_graphics_service* saved = kx_graphics;
  // The global graphics service and the -OpenGL flag are saved here and put back at the end, since
  // later tests share both.
  const uint8_t saved_flag = KX_options.opengl;
  kx_graphics = &graphics;
  const struct {
    int backend;
    uint8_t flag;
    bool opengl;
  } cases[] = {{1, 0, true}, {0, 1, false}, {1, 1, true}, {0, 0, false}};
  for (auto c : cases) {
    backend = c.backend;
    KX_options.opengl = c.flag;
    win_window* w = main_create_window();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ((w->style & WIN_STYLE_OPENGL) != 0, c.opengl) << c.backend << " " << int(c.flag);
    win_destroy_window(w);
  }
  kx_graphics = saved;
  KX_options.opengl = saved_flag;
}

// The name is the last path component with only its last extension cut and lower-cased:
// "/x/panel.tar.gz" keeps "panel.tar", and a dot in a directory, as in "/home/a.b/panel", is not
// an extension.
TEST_F(Shell, ArgumentZeroIsTheExecutablesNameInLowerCase) {
  const struct {
    const char* module;
    const char* name;
  } cases[] = {{"/opt/kivo/Panel.EXE", "panel"},
               {"/home/a.b/panel", "panel"},
               {"PANEL", "panel"},
               {"/x/panel.tar.gz", "panel.tar"},
               {"", ""}};
  for (auto c : cases) {
    // The caller's argv[0] is ignored; entry 0 comes from the module path alone.
    const char* argv[] = {"ignored", nullptr};
    main_build_argv(c.module, 1, const_cast<char**>(argv));
    EXPECT_EQ(main_argc, 1);
    EXPECT_STREQ(main_argv[0], c.name) << c.module;
    // A null entry follows the last word.
    EXPECT_EQ(main_argv[1], nullptr);
  }
  // Without a module path: the running executable.
  main_build_argv(nullptr, 0, nullptr);
  // With a null module the name comes from the running executable, the test binary here.
  EXPECT_STREQ(main_argv[0], "kivo_kernel_tests");
}

TEST_F(Shell, TheOtherArgumentsAreTheWordsAsGiven) {
  const char* argv[] = {"./panel", "-zoom", "150", "a b", nullptr};
  main_build_argv("/bin/panel", 4, const_cast<char**>(argv));
  ASSERT_EQ(main_argc, 4);
  EXPECT_STREQ(main_argv[1], "-zoom");
  EXPECT_STREQ(main_argv[3], "a b");
  // The entries are copies rather than the caller's pointers.
  EXPECT_NE(main_argv[1], argv[1]);  // copies
}

TEST_F(Shell, WordsBeyondTheVectorAreRefused) {
  // 300 words after the name make 301 entries; the vector keeps entry 0 and 254 words, so
  // main_argc is 255 and 300 - 254 = 46 words are reported as ignored.
  std::vector<std::string> words(300, "-comm");
  std::vector<char*> argv{const_cast<char*>("panel")};
  for (std::string& w : words) argv.push_back(w.data());
  main_build_argv("/bin/panel", static_cast<int>(argv.size()), argv.data());
  EXPECT_EQ(main_argc, kMainArgvSlots);
  EXPECT_EQ(kernel_test::errors, "Too many arguments: the last 46 of 300 are ignored\n");
  // The words kept still parse as options without error.
  EXPECT_EQ(KX_parse_options(main_argc, main_argv), 0);
}

// The period is 1000 divided by the rate, truncated: 50 gives 20, 60 gives 16, 3 gives 333, 1000
// gives 1; a rate of 0 or less gives 10.
TEST_F(Shell, TheMainTimerPeriodFollowsTheRefreshRate) {
  const struct {
    int rate;
    uint32_t period;
  } table[] = {{50, 20}, {0, 10}, {3, 333}, {-1, 10}, {60, 16}, {1000, 1}};
  for (auto row : table) EXPECT_EQ(main_timer_period(row.rate), row.period) << row.rate;
}

// The clock the window layer reads once a test installs it as tick source; tests move it by hand
// to make timers come due.
uint32_t fake_now = 0;

TEST_F(Shell, MaxRefreshGivesTheMainTimerItsPeriod) {
  // Static so the capture-less set and get hooks share it; only setting key 62 is stored, every
  // other key reads -1.
  static int rate = 0;
  kernel_test::graphics().graphics_has_settings = [] { return 1; };
  kernel_test::graphics().kxgl_set_setting = [](int key, int value) {
    if (key == 62) rate = value;
  };
  kernel_test::graphics().kxgl_get_setting = [](int key) { return key == 62 ? rate : -1; };
  kernel_test::display().KX_update_objects = [] { note("iteration"); };
  const char* argv[] = {"panel", "-max_refresh", "50", nullptr};
  // -max_refresh 50 goes through kxgl_set_setting, giving the main timer a period of 1000 / 50 =
  // 20.
  ASSERT_EQ(KX_parse_options(3, const_cast<char**>(argv)), 0);
  win_set_tick_source([] { return fake_now; });
  fake_now = 1000;
  // The timers start at tick 1000, so the main timer is first due at 1000 + 20 = 1020.
  main_start_timers();
  win_msg m;
  fake_now = 1019;
  // At 1019 the timer is one tick short and nothing is queued.
  EXPECT_EQ(win_peek_message(&m), 0);
  fake_now = 1020;
  ASSERT_EQ(win_peek_message(&m), 1);
  EXPECT_EQ(m.message, WIN_TIMER);
  EXPECT_EQ(m.wparam, main_timer_id);
  win_dispatch_message(&m);
  // Dispatching the main timer's message runs exactly one iteration.
  EXPECT_EQ(calls, std::vector<std::string>{"iteration"});
  fake_now = 1300;  // the poll timer reads the input devices, not an iteration
  calls.clear();
  // By tick 1300 the main timer is due again as well; only poll timer messages are dispatched
  // here, and none of them records an iteration.
  while (win_peek_message(&m)) {
    if (m.wparam == main_poll_timer_id) win_dispatch_message(&m);
  }
  EXPECT_TRUE(calls.empty());
}

// Each key flag becomes one bit: left 1, middle 2, right 4, Shift 8, Control 16; left, right and
// Shift together give 1 + 4 + 8 = 13.
TEST_F(Shell, MouseKeyFlagsBecomeTheButtonMask) {
  const struct {
    win_wparam flags;
    uint8_t mask;
  } table[] = {{0, 0},
               {WIN_MK_LBUTTON, 1},
               {WIN_MK_MBUTTON, 2},
               {WIN_MK_RBUTTON, 4},
               {WIN_MK_SHIFT, 8},
               {WIN_MK_CONTROL, 16},
               {WIN_MK_LBUTTON | WIN_MK_RBUTTON | WIN_MK_SHIFT, 13}};
  for (auto row : table) EXPECT_EQ(main_map_mouse_keys(row.flags), row.mask) << row.flags;
}

// Navigation keys map to fixed codes, Delete to one code alone and another with Shift, and keys
// outside the set, such as 'A' or Return even with Shift, to 0.
TEST_F(Shell, KeysBecomeSpecialCodes) {
  const struct {
    uint32_t key;
    bool shift;
    uint16_t code;
  } table[] = {{WIN_VK_PRIOR, false, 163}, {WIN_VK_NEXT, false, 165},  {WIN_VK_END, false, 164},
               {WIN_VK_HOME, false, 162},  {WIN_VK_LEFT, false, 73},   {WIN_VK_UP, false, 81},
               {WIN_VK_RIGHT, false, 80},  {WIN_VK_DOWN, false, 74},   {WIN_VK_INSERT, false, 161},
               {WIN_VK_DELETE, false, 62}, {WIN_VK_DELETE, true, 99},  {'A', false, 0},
               {WIN_VK_RETURN, true, 0}};
  for (auto row : table) {
    EXPECT_EQ(main_special_key_code(row.key, row.shift), row.code) << row.key;
  }
}

TEST_F(Shell, ShiftDeleteIsClearAndDeleteAloneIsDelete) {
  win_window* w = fresh_window();
  // A Shift key-down changes the code the following Delete dispatches; after Shift's key-up the
  // same Delete dispatches the other code.
  win_send_message(w, WIN_KEY_DOWN, WIN_VK_SHIFT, 0);
  win_send_message(w, WIN_KEY_DOWN, WIN_VK_DELETE, 0);
  win_send_message(w, WIN_KEY_UP, WIN_VK_SHIFT, 0);
  win_send_message(w, WIN_KEY_DOWN, WIN_VK_DELETE, 0);
  EXPECT_EQ(calls_of("key"), (std::vector<std::string>{"key FF0B", "key FFFF"}));
  // The window keeps the last message and wparam it handled in its longs.
  EXPECT_EQ(win_get_window_long(w, MAIN_LONG_MESSAGE), WIN_KEY_DOWN);
  EXPECT_EQ(win_get_window_long(w, MAIN_LONG_WPARAM), WIN_VK_DELETE);
}

TEST_F(Shell, F1TogglesHelpModeAndF2TurnsThePage) {
  win_window* w = fresh_window();
  // Each F1 toggles help mode, on then off; every key handled then makes the window current and
  // its CRT the root, after the key's own action.
  win_send_message(w, WIN_KEY_DOWN, WIN_VK_F1, 0);
  win_send_message(w, WIN_KEY_DOWN, WIN_VK_F1, 0);
  win_send_message(w, WIN_KEY_DOWN, WIN_VK_F2, 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"help 1", "current", "root", "help 0", "current",
                                             "root", "next help page", "current", "root"}));
}

TEST_F(Shell, ButtonsCaptureTheMouseAndHandTheirMask) {
  win_window* w = fresh_window();
  // A press takes the mouse capture, so the later move to x -5, outside the window, still reaches
  // it.
  win_send_message(w, WIN_LBUTTON_DOWN, WIN_MK_LBUTTON, win_make_lparam(10, 20));
  EXPECT_EQ(win_get_capture(), w);
  EXPECT_EQ(win_get_window_long(w, MAIN_LONG_MESSAGE), WIN_LBUTTON_DOWN);
  win_send_message(w, WIN_MOUSE_MOVE, WIN_MK_LBUTTON, win_make_lparam(-5, 22));
  EXPECT_EQ(win_get_window_long(w, MAIN_LONG_LPARAM), win_make_lparam(-5, 22));
  win_send_message(w, WIN_MOUSE_MOVE, 0, win_make_lparam(1, 1));  // nothing held: ignored
  // The release hands the mask without the released button.
  win_send_message(w, WIN_LBUTTON_UP, 0, win_make_lparam(11, 21));
  // A release with no buttons held frees the capture and clears the stored message, while the
  // lparam long keeps the last move's position.
  EXPECT_EQ(win_get_capture(), nullptr);
  EXPECT_EQ(win_get_window_long(w, MAIN_LONG_MESSAGE), 0);
  EXPECT_EQ(win_get_window_long(w, MAIN_LONG_LPARAM), win_make_lparam(-5, 22));
  // No window glue in the test to flip y.
  EXPECT_EQ(calls_of("pointer"),
            (std::vector<std::string>{"pointer 1 10,20", "pointer 1 -5,22", "pointer 0 11,21"}));
  // A press and a release make the window current and its CRT the root
  // before the pointer's event; a move only makes it current.
  EXPECT_EQ(calls, (std::vector<std::string>{"current", "root", "pointer 1 10,20", "current", "pointer 1 -5,22",
                                             "current", "root", "pointer 0 11,21"}));
}

TEST_F(Shell, ShowingAWindowGivesItsCrtTheViewportAndZoom) {
  install_display();
  kernel_test::graphics().graphics_parse_geometry = [](int* x, int* y, int* w, int* h, const char* text) {
    EXPECT_STREQ(text, "640x480");
    *x = *y = 0;
    *w = 640;
    *h = 480;
    return 1;
  };
  // The show applies these options in order: zoom, not minimised, the viewport from the parsed
  // 640x480, then a redraw request.
  const char* argv[] = {"panel", "-zoom", "150", "-geometry", "640x480", nullptr};
  KX_parse_options(5, const_cast<char**>(argv));
  win_window* w = bound_window();
  calls.clear();
  win_show_window(w, WIN_SW_SHOWNA);
  // Only the first four lines are compared; showing may record more after them.
  ASSERT_GE(calls.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 4),
            (std::vector<std::string>{"zoom 150", "minimised 0", "viewport 0,639,0,479",
                                      "dirty 1"}));
  calls.clear();
  // Minimising only marks the window info minimised; no viewport or redraw follows.
  win_send_message(w, WIN_SIZE, WIN_SIZE_MINIMIZED, 0);
  EXPECT_EQ(calls, std::vector<std::string>{"minimised 1"});
  calls.clear();
  // A maximise to 800x600 gives viewport 0,799,0,599, then a redraw.
  win_send_message(w, WIN_SIZE, WIN_SIZE_MAXIMIZED, win_make_lparam(800, 600));
  EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 3),
            (std::vector<std::string>{"minimised 0", "viewport 0,799,0,599", "dirty 1"}));
}

// The exit command asks the window glue to destroy the first CRT's window exactly once, and the
// command's answer is 0.
TEST_F(Shell, TheExitCommandStopsWhenAWindowStays) {
  install_display();
  static int destroys = 0;
  destroys = 0;
  kernel_test::display().KX_first_crt = [] { return the_crt; };
  kernel_test::window_glue().ntwnd_destroy_window = [](const char*) { return ++destroys; };
  win_window* w = bound_window();
  EXPECT_EQ(win_send_message(w, WIN_COMMAND, MAIN_CMD_EXIT, 0), 0);
  EXPECT_EQ(destroys, 1);
}

TEST_F(Shell, ControllersAreStoppedAndWaitedFor) {
  // Static so the capture-less thread lambda sees the stop set by audio_controller_stop.
  static bool stop = false;
  kernel_test::media().audio_controller_stop = [] { stop = true; };
  pthread_create(
      &main_audio_thread.thread, nullptr,
      [](void*) -> void* {
        while (!stop) usleep(1000);
        return nullptr;
      },
      nullptr);
  main_audio_thread.set = 1;
  // This returns only because the controller is stopped before its thread is waited for; the
  // thread loops until stop is set.
  main_wait_for_controllers();
  EXPECT_TRUE(stop);
  // The record is cleared once its thread has been waited for.
  EXPECT_EQ(main_audio_thread.set, 0);
}

// ---- The whole program ----

int32_t exit_flag = 0;
// The window-making function the shell hands to KX_set_window_create_fct, kept so hooks can make
// windows as the display model would.
win_window* (*create_window)() = nullptr;
win_window* made = nullptr;
int iterations = 0;

// Resets the shared globals and installs a recording hook for each start-up step, so each
// whole-program test begins with the same ordered record; exit_flag becomes the loop's flag
// through the display service.
void record_startup() {
  exit_flag = 0;
  create_window = nullptr;
  made = nullptr;
  iterations = 0;
  kernel_test::app().KX_init_mosk = [] {
    note("init_mosk");
    return 0;
  };
  // Debug output collects into kernel_test::errors; start-up is expected to make this printer the
  // error and trace hook.
  kernel_test::graphics().debugw_printf = msg_collect_into<kernel_test::errors>;
  kernel_test::display().KX_set_default_window_title = [](const char* t) {
    note(std::string("default title ") + t);
  };
  kernel_test::graphics().kxgl_init = [] { note("kxgl_init"); };
  kernel_test::app().KX_register_atn_units = [] { note("register_atn_units"); };
  kernel_test::gil().KX_init_gil_tables = [] { note("gil_tables"); };
  kernel_test::app().KX_init_color_table = [] { note("color_table"); };
  kernel_test::display().KX_set_window_create_fct = [](win_window* (*f)()) {
    note("set_window_create_fct");
    create_window = f;
  };
  kernel_test::display().install_window_functions = [] { note("window_functions"); };
  kernel_test::display().KX_init_display_once = [] { note("init_display_once"); };
  kernel_test::display().exit_flag = &exit_flag;
}

// A prototype for the display model to show (its first frame makes the
// first window).
void with_prototype() {
  // A non-null description is what the shell takes as a prototype being present; without this hook
  // the shell opens its own window.
  kernel_test::app().KX_get_proto_description = [] { return reinterpret_cast<const KX_proto_desc*>(0x10); };
}

TEST_F(Shell, StartUpRunsInItsOrder) {
  record_startup();
  kernel_test::app().KX_get_proto_description = [] {
    note("proto");
    return reinterpret_cast<const KX_proto_desc*>(0x10);
  };
  kernel_test::display().KX_load_init_frames = [](const KX_proto_desc*) {
    note("load_init_frames");
    // The first frame makes the default window through the shell.
    made = create_window();
    // Quit code 7 ends the loop, and kx_shell_main returns that code.
    win_post_quit_message(7);
  };
  const char* argv[] = {"panel", "-comm", nullptr};
  EXPECT_EQ(kx_shell_main(2, const_cast<char**>(argv)), 7);
  // The default title is set twice, around kxgl_init, and is built from the test binary's name,
  // not the "panel" in argv.
  EXPECT_EQ(calls, (std::vector<std::string>{
                       "init_mosk", "default title kivo_kernel_tests - WinGDI", "kxgl_init",
                       "default title kivo_kernel_tests - WinGDI", "proto", "register_atn_units",
                       "gil_tables", "color_table", "set_window_create_fct",
                       "window_functions", "init_display_once", "load_init_frames"}));
  EXPECT_EQ(msg_error_hook, kernel_test::graphics().debugw_printf);
  EXPECT_EQ(msg_trace_hook, kernel_test::graphics().debugw_printf);
  EXPECT_STREQ(main_argv[0], "kivo_kernel_tests");
  EXPECT_EQ(KX_options.comm, 1);
  // Start-up installs main_quit as the quit function and starts both timers.
  EXPECT_EQ(KX_get_quit_fct(), main_quit);
  EXPECT_NE(main_timer_id, 0u);
  EXPECT_NE(main_poll_timer_id, 0u);
  EXPECT_EQ(main_own_window, nullptr) << "the prototype's first frame makes the window";
}

TEST_F(Shell, ClosingTheLastWindowEndsTheLoop) {
  install_display();
  record_startup();
  with_prototype();
  // Here the window is made and shown during display start-up, before the loop begins.
  kernel_test::display().KX_init_display_once = [] {
    made = create_window();
    win_set_window_long(made, MAIN_LONG_CRT, reinterpret_cast<intptr_t>(the_crt));
    win_show_window(made, WIN_SW_SHOW);
  };
  // The window glue destroys the window; the display model's last window
  // gone calls the quit function.
  kernel_test::window_glue().ntwnd_destroy_window = [](const char* name) {
    note(std::string("destroy ") + name);
    // The CRT binding is removed before the window is destroyed, then the quit function is called
    // as for a last window.
    win_set_window_long(made, MAIN_LONG_CRT, 0);
    win_destroy_window(made);
    KX_call_quit_fct();
    return 1;
  };
  kernel_test::display().KX_update_objects = [] {
    // On the first iteration a posted close command goes through the window's system-command
    // handling to the glue's destroy.
    if (++iterations == 1) win_post_message(made, WIN_SYS_COMMAND, WIN_SC_CLOSE, 0);
  };
  kernel_test::graphics().kxgl_terminate = [] { note("kxgl_terminate"); };
  const char* argv[] = {"panel", nullptr};
  EXPECT_EQ(kx_shell_main(1, const_cast<char**>(argv)), 0);
  ASSERT_GE(calls.size(), 2u);
  // Terminating the graphics layer is the last recorded step, after the window's destruction.
  EXPECT_EQ(std::vector<std::string>(calls.end() - 2, calls.end()),
            (std::vector<std::string>{"destroy panel - WinGDI", "kxgl_terminate"}));
  EXPECT_FALSE(win_is_window(made));
}

TEST_F(Shell, CtrlRRedrawsTheAcceleratorWindowsCrt) {
  install_display();
  record_startup();
  with_prototype();
  // The first window is made inside the first iteration, as the first frame
  // shown makes it, after the loop has started.
  kernel_test::display().KX_update_objects = [] {
    if (++iterations == 1) {
      made = create_window();
      win_set_window_long(made, MAIN_LONG_CRT, reinterpret_cast<intptr_t>(the_crt));
      calls.clear();
      // Ctrl+R is posted with the control flag in lparam; handled as the shell's accelerator, it
      // asks the window's CRT to redraw, recorded as "dirty 1".
      win_post_message(made, WIN_KEY_DOWN, 'R', WIN_KEY_CONTROL_HELD);
    } else if (iterations == 3) {
      // The quit comes two iterations after the key, so the loop has dispatched the key by then.
      win_post_quit_message(0);
    }
  };
  const char* argv[] = {"panel", nullptr};
  kx_shell_main(1, const_cast<char**>(argv));
  EXPECT_NE(std::find(calls.begin(), calls.end(), "dirty 1"), calls.end());
}

// The shell's own window shows, titled "KIVO", and closing it ends the run.
// The channels' work ends every iteration, with or without a display model.
void run_with_own_window() {
  kernel_test::channels().KX_cycle_queued_chans = [] {
    // On the first cycle the shell's own window is checked and closed; the run must then return 0,
    // clear main_own_window and leave no window behind.
    if (++iterations == 1) {
      EXPECT_TRUE(win_is_visible(main_own_window));
      char title[16];
      win_get_window_text(main_own_window, title, sizeof title);
      EXPECT_STREQ(title, "KIVO");
      win_post_message(main_own_window, WIN_SYS_COMMAND, WIN_SC_CLOSE, 0);
    }
  };
  const char* argv[] = {"panel", nullptr};
  EXPECT_EQ(kx_shell_main(1, const_cast<char**>(argv)), 0);
  EXPECT_EQ(main_own_window, nullptr);
  EXPECT_EQ(win_window_count(), 0);
}

TEST_F(Shell, WithoutADisplayModelTheShellOpensItsOwnWindow) {
  record_startup();
  // With no display service, nothing calls create_window, so the shell must open its own window.
  kx_display = nullptr;
  run_with_own_window();
}

TEST_F(Shell, WithoutAPrototypeTheShellOpensItsOwnWindow) {
  record_startup();  // a display model, but no prototype for it to show
  run_with_own_window();
}

// A stop signal ends the loop, with code 0, as the iteration under way
// returns, even when the window system leaves no quit for it: here the
// signal's earlier handler is not the window system's.
[[noreturn]] void signalled_in_the_first_iteration() {
  signal(SIGTERM, [](int) {});
  record_startup();
  kernel_test::display().KX_update_objects = [] {
    // Raised inside the first iteration; the loop must stop as that iteration returns, so the
    // count stays 1.
    if (++iterations == 1) raise(SIGTERM);
  };
  const char* argv[] = {"panel", nullptr};
  const int code = kx_shell_main(1, const_cast<char**>(argv));
  // Printed for the death test to match, since the child's code and count are otherwise not
  // visible to the parent.
  fprintf(stderr, "code %d after %d iterations\n", code, iterations);
  exit(code);
}

TEST_F(Shell, AStopSignalEndsTheLoopWithoutTheWindowSystemsQuit) {
  // The threadsafe style runs the test again in a fresh child process, so the signal and the
  // shell's start-up leave the parent's state untouched.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(signalled_in_the_first_iteration(), ::testing::ExitedWithCode(0), "code 0 after 1 iterations\n");
}

TEST_F(Shell, TheExitFlagEndsTheLoop) {
  record_startup();
  kernel_test::display().KX_update_objects = [] {
    // Each iteration sets the flag and posts a message, so the loop wakes to read the flag even
    // with nothing else queued.
    exit_flag = 1;
    win_post_message(nullptr, WIN_USER, 0, 0);
  };
  const char* argv[] = {"panel", nullptr};
  kx_shell_main(1, const_cast<char**>(argv));
  EXPECT_EQ(exit_flag, 1);
}

}  // namespace
