// The panel printed at scale 1 on paper that holds it, as Ghostscript shows
// the file, against the panel as WinGDI draws it off-screen at the same tick
// of the clock, in the same viewport and world window. PostScript draws no
// images: the logo is compared apart.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "actions/appearance.h"
#include "actions/printing.h"
#include "app/panel_in_process.h"
#include "display/frames/crt.h"
#include "display/frames/window_crts.h"
#include "graphics/kxgl/flat_api.h"
#include "graphics/kxgl/postscript/ps_test_support.h"

namespace {

using ps_test::Picture;

// WinGDI's back buffer, rows from the top.
Picture shown_by_wingdi(const std::string& scratch) {
  if (!kxgl_save_image(scratch.c_str())) return {};
  std::ifstream f(scratch, std::ios::binary);
  std::vector<uint8_t> bmp((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  remove(scratch.c_str());
  if (bmp.size() < 54) return {};
  Picture p;
  p.width = int32_t(bmp[18] | bmp[19] << 8 | bmp[20] << 16 | bmp[21] << 24);
  p.height = int32_t(bmp[22] | bmp[23] << 8 | bmp[24] << 16 | bmp[25] << 24);
  const size_t stride = (size_t(p.width) * 3 + 3) & ~size_t(3);
  if (p.width <= 0 || p.height <= 0 || bmp.size() < 54 + stride * size_t(p.height)) return {};
  p.rgb.resize(size_t(p.width) * size_t(p.height) * 3);
  for (int y = 0; y < p.height; y++)
    for (int x = 0; x < p.width; x++) {
      const uint8_t* q = &bmp[54 + size_t(p.height - 1 - y) * stride + size_t(x) * 3];
      uint8_t* o = &p.rgb[(size_t(y) * size_t(p.width) + size_t(x)) * 3];
      o[0] = q[2];
      o[1] = q[1];
      o[2] = q[0];
    }
  return p;
}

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

TEST(PanelPrint, GhostscriptShowsThePrintAsWinGdiDrawsIt) {
  if (!ps_test::have_ghostscript()) GTEST_SKIP() << "Ghostscript is not installed";
  ASSERT_TRUE(panel_in_process::start_once());
  panel_in_process::run_for(2500);
  const std::string dir = std::string(KIVO_BINARY_DIR) + "/panel_print";
  std::string out;
  ps_test::run("rm -rf '" + dir + "' && mkdir -p '" + dir + "'", &out);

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

}  // namespace
