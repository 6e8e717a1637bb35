// A frame on a real window of the window layer (SDL's offscreen driver, or
// an X window under Xvfb), drawn through the WinGDI back-end and fed by the
// shell's window procedure.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "display/frames/crt.h"
#include "display/start/display_install.h"
#include "display/input/help_mode.h"
#include "display/frames/named_windows.h"
#include "display/test_support/probe_panel_test_support.h"
#include "display/update/redraw.h"
#include "display/update/static_pictures.h"
#include "display/test_support/test_panel_test_support.h"
#include "display/update/update_cycle.h"
#include "display/frames/window_crts.h"
#include "graphics/gl2win/graphics_install.h"
#include "graphics/gl2win/graphics_system.h"
#include "display/frames/window_glue.h"
#include "graphics/kxgl/flat_api.h"
#include "kernel/input/input.h"
#include "kernel/main/service_test_support.h"
#include "kernel/main/options.h"
#include "kernel/main/runtime_flags.h"
#include "kernel/shell/shell.h"
#include "platform/win/window.h"
#include "support/util/msg_capture.h"

namespace {

using lines = std::vector<std::string>;

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlack = 0;
int quits = 0;
lines helped;

class WindowDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    // A real X window when the test runs under Xvfb for it, else offscreen.
    if (!getenv("KIVO_TEST_X11")) {
      unsetenv("DISPLAY");
      unsetenv("SDL_VIDEODRIVER");
    }
    ASSERT_EQ(win_init(), 1);
    if (getenv("KIVO_TEST_X11")) {
      // A server started just before may not take connections yet.
      for (int tries = 0; tries < 50 && strcmp(win_driver_name(), "x11") != 0; ++tries) {
        win_shutdown();
        usleep(100 * 1000);
        ASSERT_EQ(win_init(), 1);
      }
      ASSERT_STREQ(win_driver_name(), "x11");
    }
    ASSERT_NE(main_register_class(), 0);
    // The probes count their routines' calls, which kept pictures make more
    // (to find what they draw) or fewer.
    KX_set_static_pictures(false);
    KX_program_title = "probe";
    KX_set_default_window_name("probe");
    KX_options.norefresh = 1;
    // The display model and the window glue as the program installs them;
    // of the rest of the graphics system only a fixed window geometry.
    graphics_install();
    display_install();
    kx_gil = nullptr;
    // No auto-repeat of a held button: each test's clicks are its own.
    static kx_window_glue_service glue;
    glue = *kx_window_glue;
    glue.ntwnd_repeat_captured_mouse = kernel_test::nothing;
    kx_window_glue = &glue;
    static kx_graphics_service fixed_geometry;
    fixed_geometry = kernel_test::quiet_graphics;
    fixed_geometry.graphics_parse_geometry = [](int* x, int* y, int* w, int* h, const char*) {
      *x = *y = 0;
      *w = 320;
      *h = 200;
      return 1;
    };
    kx_graphics = &fixed_geometry;
    kx_display->install_window_functions();
    KX_set_window_create_fct(main_create_window);
    KX_set_quit_fct([] { ++quits; });
    quits = 0;
    helped.clear();
    register_probes();
    KX_def_color(0, 0, 0, 0);
    KX_def_color(1, 255, 0, 0);
    KX_def_color(2, 0, 255, 0);
  }
  void TearDown() override {
    KX_set_static_pictures(true);
    while (crt_record* c = KX_first_crt()) ntwnd_destroy_window(c->window->window_name);
    display_modules_reset_for_tests();
    KX_input_reset_for_tests();
    main_reset_for_tests();
    kernel_test::no_services();
    kx_ntwnd_display = nullptr;
    KX_set_default_window_name("");
    KX_options.norefresh = 0;
    kxgl_terminate();
    win_shutdown();
  }
  win_window* window() const { return static_cast<win_window*>(KX_root_crt->window->os_window); }
  // The colour (0xRRGGBB) of the window pixel where a point of the object's
  // frame is drawn; the runtime's y goes up, the window's down.
  uint32_t color_at(gobject* o, float x, float y) {
    int px = 0, py = 0;
    probe_pixel(o, x, y, &px, &py);
    const crt_window_info* info = KX_root_crt->window;
    std::vector<uint32_t> pixels(static_cast<size_t>(info->width) * info->height);
    if (!win_read_pixels(window(), pixels.data(), info->width, info->height)) return 0xDEAD;
    const int row = info->height - 1 - py;
    if (px < 0 || row < 0 || px >= info->width || row >= info->height) return 0xDEAD;
    return pixels[static_cast<size_t>(row) * info->width + px] & 0xFFFFFF;
  }
  // A mouse message at the window pixel of a point of the object's frame.
  void mouse(uint32_t message, uint32_t keys, gobject* o, float x, float y) {
    int px = 0, py = 0;
    probe_pixel(o, x, y, &px, &py);
    const int row = KX_root_crt->window->height - 1 - py;
    win_send_message(window(), message, keys, win_make_lparam(px, row));
  }
};

TEST_F(WindowDisplay, AFrameIsShownRedrawnWhereDirtyResizedAndClosed) {
  {
    // The first frame shown with no window makes the default window.
    msg_capture traces(msg_trace_hook);
    KX_trace_logic = 1;
    KX_get_frame("", "PROBES", 0, FOREGROUND_FRAME);
    KX_trace_logic = 0;
    const size_t creating = traces.text().find(">>> Creating default window\n");
    EXPECT_NE(creating, std::string::npos) << traces.text();
    EXPECT_GT(traces.text().find("Appear_Window( \"probe\")\n"), creating) << traces.text();
  }
  ASSERT_NE(KX_root_crt, nullptr);
  ASSERT_NE(KX_root_crt->window->os_window, nullptr);
  EXPECT_EQ(KX_named_window_count(), 1);
  EXPECT_TRUE(KX_root_crt->viewport_valid) << "sized and shown right after creation";
  EXPECT_EQ(KX_root_crt->window->width, 320);
  EXPECT_EQ(KX_root_crt->window->height, 200);
  probe_block* b = probes();

  EXPECT_EQ(KX_update_all_crts(), 1);
  EXPECT_EQ(probe_draws, "button knob sw pot");
  // The button (colour 1) low in the frame shows low in the window.
  EXPECT_EQ(color_at(&b->button, 20, 20), kRed);
  EXPECT_EQ(color_at(&b->knob, 70, 20), kGreen);
  EXPECT_EQ(color_at(&b->button, 50, 50), kBlack);

  probe_draws.clear();
  EXPECT_EQ(KX_update_all_crts(), 0);
  KX_set_gnode_dirty(&b->knob, KX_REDRAW_LAYERS);
  EXPECT_EQ(KX_update_all_crts(), 1);
  EXPECT_EQ(probe_draws, "knob");

  win_send_message(window(), WIN_SIZE, WIN_SIZE_RESTORED, win_make_lparam(200, 100));
  EXPECT_EQ(KX_root_crt->viewport.x2, 199);
  EXPECT_EQ(KX_root_crt->viewport.y2, 99);
  EXPECT_EQ(KX_root_crt->window->width, 200);
  KX_update_all_crts();
  EXPECT_EQ(color_at(&b->button, 20, 20), kRed);
  EXPECT_EQ(color_at(&b->knob, 70, 20), kGreen);

  win_window* w = window();
  win_send_message(w, WIN_SYS_COMMAND, WIN_SC_CLOSE, 0);
  EXPECT_FALSE(win_is_window(w));
  EXPECT_EQ(KX_first_crt(), nullptr);
  EXPECT_EQ(KX_named_window_count(), 0);
  EXPECT_EQ(quits, 1) << "the last window closed ends the run";
}

TEST_F(WindowDisplay, PointerInputReachesTheClassInWorldCoordinates) {
  KX_get_frame("", "PROBES", 0, FOREGROUND_FRAME);
  KX_update_all_crts();
  probe_block* b = probes();
  mouse(WIN_LBUTTON_DOWN, WIN_MK_LBUTTON, &b->knob, 70, 22);
  mouse(WIN_MOUSE_MOVE, WIN_MK_LBUTTON, &b->knob, 72, 22);
  mouse(WIN_MOUSE_MOVE, WIN_MK_LBUTTON, &b->sw, 20, 70);  // onto the switch
  mouse(WIN_LBUTTON_UP, 0, &b->sw, 20, 70);
  ASSERT_EQ(probe_calls.size(), 5u);
  // Rounded world positions: a pixel spans about half a unit here.
  EXPECT_EQ(probe_calls[0].substr(0, 10), "knob 1/1/0");
  EXPECT_EQ(probe_calls[1].substr(0, 10), "knob 1/1/0");
  EXPECT_EQ(probe_calls[2], "knob 0/0/1 0 0 0");  // a leave ends a knob
  EXPECT_EQ(probe_calls[3].substr(0, 8), "sw 1/1/0");  // entered
  EXPECT_EQ(probe_calls[4].substr(0, 8), "sw 0/0/1");  // released over it: that ends it
  int x = 0, y = 0;
  sscanf(probe_calls[0].c_str(), "knob 1/1/0 %d %d", &x, &y);
  EXPECT_NEAR(x, 70, 1);
  EXPECT_NEAR(y, 22, 1);
}

TEST_F(WindowDisplay, InHelpModeAClickShowsTheObjectsHelpDocument) {
  static const help_row rows[] = {{"knob", 1, "knob.htm", nullptr}};
  probe_template.help_count = 1;
  probe_template.help_rows = rows;
  KX_get_frame("", "PROBES", 0, FOREGROUND_FRAME);
  KX_update_all_crts();
  probe_block* b = probes();
  KX_set_help_display_fct([](const char* document) {
    helped.push_back(document);
    return 0;
  });
  win_send_message(window(), WIN_KEY_DOWN, WIN_VK_F1, 0);
  EXPECT_TRUE(KX_help_mode_on());
  mouse(WIN_LBUTTON_DOWN, WIN_MK_LBUTTON, &b->knob, 70, 20);
  mouse(WIN_LBUTTON_UP, 0, &b->knob, 70, 20);
  win_send_message(window(), WIN_KEY_DOWN, WIN_VK_F1, 0);
  EXPECT_FALSE(KX_help_mode_on());
  probe_template.help_count = 0;
  probe_template.help_rows = nullptr;
  EXPECT_EQ(helped, lines{"knob.htm"});
  EXPECT_TRUE(probe_calls.empty());
}

}  // namespace
