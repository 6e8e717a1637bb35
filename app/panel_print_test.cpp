// The panel printed at scale 1 on paper that holds it, as Ghostscript shows
// the file, against the panel as WinGDI draws it off-screen at the same tick
// of the clock, in the same viewport and world window. PostScript draws no
// images: the logo is compared apart.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "actions/appearance.h"
#include "actions/printing.h"
#include "channels/table/stimulation.h"
#include "app/panel_in_process.h"
#include "display/frames/crt.h"
#include "display/frames/window_crts.h"
#include "display/classes/adi_private.h"
#include "display/classes/dial_private.h"
#include "display/classes/tape_private.h"
#include "display/model/class_record.h"
#include "display/model/lookup.h"
#include "graphics/kxgl/flat_api.h"
#include "graphics/kxgl/postscript/ps_test_support.h"
#include "app/wingdi_picture_test_support.h"

namespace {

using ps_test::Picture;

bool alike(const Picture& a, const Picture& b, int x, int y) {
  const uint8_t* p = a.at(x, y);
  const uint8_t* q = b.at(x, y);
  for (int c = 0; c < 3; c++)
    if (std::abs(int(p[c]) - int(q[c])) > 8) return false;
  return true;
}

void write_ppm(const std::string& name, const Picture& p) {
  std::ofstream f(name, std::ios::binary);
  f << "P6\n" << p.width << " " << p.height << "\n255\n";
  f.write(reinterpret_cast<const char*>(p.rgb.data()), std::streamsize(p.rgb.size()));
}

// The in-process panel after its first 2.5 seconds, printing into a folder
// of the test's own.
class PanelPrint : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ps_test::have_ghostscript()) GTEST_SKIP() << "Ghostscript is not installed";
    ASSERT_TRUE(panel_in_process::start_once());
    panel_in_process::run_for(2500);
  }
  // Emptied first: a file an earlier run printed must not pass for this one's.
  static std::string empty_dir(const char* name) {
    const std::string dir = std::string(KIVO_BINARY_DIR) + "/" + name;
    std::error_code error;
    std::filesystem::remove_all(dir, error);
    std::filesystem::create_directories(dir, error);
    return dir;
  }
};

TEST_F(PanelPrint, GhostscriptShowsThePrintAsWinGdiDrawsIt) {
  const std::string dir = empty_dir("panel_print");

  // The logo's place: what changes when it is hidden.
  Hide_Object("MAIN", "TQX_logo");
  KX_refresh_crt(KX_root_crt, 1);
  panel_in_process::step(0);
  const Picture without_logo = shown_by_wingdi(dir + "/scratch.bmp");
  Appear_Object("MAIN", "TQX_logo");
  KX_refresh_crt(KX_root_crt, 1);
  panel_in_process::step(0);
  const Picture gdi = shown_by_wingdi(dir + "/scratch.bmp");
  ASSERT_GT(gdi.width, 0);
  ASSERT_EQ(gdi.width, without_logo.width);
  ASSERT_EQ(gdi.height, without_logo.height);
  int logo_left = gdi.width, logo_top = gdi.height, logo_right = -1, logo_bottom = -1;
  for (int y = 0; y < gdi.height; y++)
    for (int x = 0; x < gdi.width; x++)
      if (!alike(gdi, without_logo, x, y)) {
        logo_left = std::min(logo_left, x);
        logo_right = std::max(logo_right, x);
        logo_top = std::min(logo_top, y);
        logo_bottom = std::max(logo_bottom, y);
      }
  ASSERT_GE(logo_right, logo_left) << "the logo was not found";

  // Paper of the window's size and the margins, at one point a pixel;
  // then two numbered prints at the same tick.
  Set_Print_Options(0, 1);
  Set_Print_Options(1, 5, (gdi.width + 72) / 72.0 + 0.002, (gdi.height + 72) / 72.0 + 0.002);
  Set_Print_Options(2, 1.0);
  Set_Print_Options(3, 0.0, 0.0);
  Print_Crt("", dir.c_str(), "panel", 1);
  Print_Crt("", dir.c_str(), "panel", 1);
  ASSERT_EQ(access((dir + "/panel0.eps").c_str(), F_OK), 0);
  ASSERT_EQ(access((dir + "/panel1.eps").c_str(), F_OK), 0);
  Set_Print_Options(1, 0);
  Set_Print_Options(2, 0.0);

  std::string log;
  const Picture printed = ps_test::render(dir + "/panel0.eps", &log);
  ASSERT_EQ(printed.width, gdi.width) << log;
  ASSERT_EQ(printed.height, gdi.height) << log;
  Picture difference = printed;
  size_t same = 0, all = 0, same_outside = 0, outside = 0;
  for (int y = 0; y < gdi.height; y++)
    for (int x = 0; x < gdi.width; x++) {
      const bool in_logo = x >= logo_left && x <= logo_right && y >= logo_top && y <= logo_bottom;
      const bool ok = alike(gdi, printed, x, y);
      all++;
      same += ok;
      if (!in_logo) {
        outside++;
        same_outside += ok;
      }
      uint8_t* d = &difference.rgb[(size_t(y) * size_t(gdi.width) + size_t(x)) * 3];
      d[0] = d[1] = d[2] = ok ? 0 : 255;
    }
  write_ppm(dir + "/wingdi.ppm", gdi);
  write_ppm(dir + "/printed.ppm", printed);
  write_ppm(dir + "/difference.ppm", difference);
  const double share_outside = double(same_outside) / double(outside), share = double(same) / double(all);
  printf("pixels alike outside the logo (%d..%d x %d..%d): %.4f, the whole frame: %.4f (pictures in %s)\n",
         logo_left, logo_right, logo_top, logo_bottom, share_outside, share, dir.c_str());
  RecordProperty("alike_outside_logo", std::to_string(share_outside));
  RecordProperty("alike_whole_frame", std::to_string(share));
  // Measured 0.975 outside the logo (0.937 for the whole frame, the logo
  // being paper). The rest are edges: paper paints a point whose centre a
  // shape covers, thin slanted lines step where the screen's do not, and
  // the bevels' shaded outlines are a pixel wider or narrower.
  EXPECT_GE(share_outside, 0.90);
}

// A clip window's pixels (bottom-up, as the library keeps them) as the
// picture's rows from the top.
struct Window_Area {
  const char* name;
  int left, right, top, bottom;
  double alike = 0.85;  // the share of its pixels that must print as they show
  bool holds(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

Window_Area area_of(const char* name, const clip_window& w, int picture_height) {
  return {name, w.rect.x1, w.rect.x2, picture_height - 1 - w.rect.y2, picture_height - 1 - w.rect.y1};
}

Window_Area area_of(const char* name, const clip_window& w, int picture_height, double alike) {
  Window_Area a = area_of(name, w, picture_height);
  a.alike = alike;
  return a;
}

uint32_t color_at(const Picture& p, int x, int y) {
  const uint8_t* c = p.at(x, y);
  return uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
}

bool near_color(const Picture& p, int x, int y, uint32_t color) {
  const uint8_t* c = p.at(x, y);
  for (int i = 0; i < 3; i++)
    if (std::abs(int(c[i]) - int(color >> (16 - 8 * i) & 0xFF)) > 8) return false;
  return true;
}

// Printed at half a point a pixel and read at 144 dots an inch, the page has
// the window's pixels again: the moving parts drawn inside clip windows (the
// attitude ball, the tapes) show there as on the screen, and nothing of them
// leaks outside their windows.
TEST_F(PanelPrint, MovingPartsInClipWindowsPrintAsTheyShowAtAnotherScale) {
  const std::string dir = empty_dir("panel_print_scaled");

  // The shares below hang on what the windows show: the air speed drum's
  // ranges from 0.77 to 0.94 as the clock goes on. The instruments hold
  // still at one attitude, speed and altitude whatever ran in the process
  // before, the stimulation paused so that no plug moves them on.
  struct Still_Stimulation {
    Still_Stimulation() { KX_pause_stimulation(1); }
    ~Still_Stimulation() { KX_pause_stimulation(0); }
  } still;
  auto* adi = static_cast<adi_object*>(KX_find_object("MAIN", "adi_adi", KX_CLASS_ADI));
  ASSERT_NE(adi, nullptr);
  KX_adi_set_attitude(adi, 0, 10);
  // The air speed needles pass over the speed drum's window: they stand
  // clear of it.
  for (const auto& [name, value] : {std::pair{"air_spd_dl1", 357.8f}, {"air_spd_dl2", 397.5f}}) {
    auto* needle = static_cast<dial_object*>(KX_find_object("MAIN", name, KX_CLASS_DIAL));
    ASSERT_NE(needle, nullptr) << name;
    KX_dialknob_set_value(needle, value);
  }
  // (The altimeter's drum window holds only small digits, whose strokes
  // step differently at half scale: its share says nothing either way.)
  struct Tape_Case {
    const char* name;
    float value;
    double alike;
  };
  const Tape_Case tapes[] = {{"air_spd_tp3", 1.25f, 0.85}, {"alt_tp1", 895.075f, 0.84}};
  std::vector<tape_object*> tape_objects;
  for (const Tape_Case& c : tapes) {
    auto* t = static_cast<tape_object*>(KX_find_object("MAIN", c.name, KX_CLASS_TAPE));
    ASSERT_NE(t, nullptr) << c.name;
    KX_tape_set_value(t, c.value);
    tape_objects.push_back(t);
  }
  KX_refresh_crt(KX_root_crt, 1);
  panel_in_process::step(0);
  const Picture gdi = shown_by_wingdi(dir + "/scratch.bmp");
  ASSERT_GT(gdi.width, 0);
  ASSERT_EQ(adi->roll, 10) << "a plug moved the ball on";
  for (size_t i = 0; i < tape_objects.size(); ++i) ASSERT_EQ(tape_objects[i]->value, tapes[i].value) << tapes[i].name;

  std::vector<Window_Area> windows = {area_of("adi_adi", adi->window, gdi.height)};
  for (size_t i = 0; i < tape_objects.size(); ++i)
    windows.push_back(area_of(tapes[i].name, tape_objects[i]->window, gdi.height, tapes[i].alike));

  // The ball's two colours: the commonest two inside its window on screen.
  const Window_Area& ball = windows[0];
  ASSERT_GT(ball.right - ball.left, 20);
  ASSERT_GT(ball.bottom - ball.top, 20);
  std::map<uint32_t, int> histogram;
  for (int y = ball.top; y <= ball.bottom; y++)
    for (int x = ball.left; x <= ball.right; x++) histogram[color_at(gdi, x, y)]++;
  std::vector<std::pair<int, uint32_t>> by_count;
  for (const auto& [color, count] : histogram) by_count.push_back({count, color});
  std::sort(by_count.rbegin(), by_count.rend());
  ASSERT_GE(by_count.size(), 2u);
  const uint32_t ball_colors[2] = {by_count[0].second, by_count[1].second};
  const int ball_pixels = (ball.right - ball.left + 1) * (ball.bottom - ball.top + 1);
  ASSERT_GT(by_count[0].first + by_count[1].first, ball_pixels / 2) << "no sky and ground on the screen";

  Set_Print_Options(0, 1);
  Set_Print_Options(1, 5, (gdi.width / 2 + 72) / 72.0 + 0.002, (gdi.height / 2 + 72) / 72.0 + 0.002);
  Set_Print_Options(2, 0.5);
  Set_Print_Options(3, 0.0, 0.0);
  Print_Crt("", dir.c_str(), "panel", 0);
  Set_Print_Options(1, 0);
  Set_Print_Options(2, 0.0);
  // The print leaves the screen's windows as they were.
  EXPECT_EQ(area_of("adi_adi", adi->window, gdi.height).left, ball.left);
  EXPECT_EQ(area_of("adi_adi", adi->window, gdi.height).bottom, ball.bottom);

  std::string log;
  const Picture printed = ps_test::render(dir + "/panel.eps", &log, 144);
  ASSERT_GE(printed.width, gdi.width - 2) << log;
  ASSERT_GE(printed.height, gdi.height - 2) << log;
  const int width = std::min(gdi.width, printed.width), height = std::min(gdi.height, printed.height);
  write_ppm(dir + "/wingdi.ppm", gdi);
  write_ppm(dir + "/printed.ppm", printed);

  for (const Window_Area& w : windows) {
    size_t same = 0, all = 0;
    for (int y = std::max(w.top, 0); y <= std::min(w.bottom, height - 1); y++)
      for (int x = std::max(w.left, 0); x <= std::min(w.right, width - 1); x++) {
        all++;
        same += alike(gdi, printed, x, y);
      }
    ASSERT_GT(all, 0u) << w.name;
    printf("%s: %.3f of its window's pixels alike\n", w.name, double(same) / double(all));
    // Edges of the ladder's lines and marks step differently on paper. (A
    // clip scaled twice left 0.05 of the ball's window alike.)
    EXPECT_GE(double(same) / double(all), w.alike) << w.name << ": its window prints unlike the screen (" << dir << ")";
  }
  for (int k = 0; k < 2; k++) {
    int inside_gdi = 0, inside_printed = 0, outside_gdi = 0, outside_printed = 0;
    for (int y = 0; y < height; y++)
      for (int x = 0; x < width; x++) {
        const bool in = ball.holds(x, y);
        const bool on_gdi = near_color(gdi, x, y, ball_colors[k]), on_paper = near_color(printed, x, y, ball_colors[k]);
        (in ? inside_gdi : outside_gdi) += on_gdi;
        (in ? inside_printed : outside_printed) += on_paper;
      }
    EXPECT_GE(inside_printed, inside_gdi * 9 / 10) << "ball colour " << std::hex << ball_colors[k];
    // At most a line of pixels round the window more than the screen has.
    EXPECT_LE(outside_printed, outside_gdi + 2 * (ball.right - ball.left + ball.bottom - ball.top + 2))
        << "ball colour " << std::hex << ball_colors[k];
  }
}

}  // namespace
