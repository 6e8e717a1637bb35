// The panel through OpenGL against the panel through WinGDI: one process
// per back-end on an X server of the test's own, each at the same tick of
// the injected clock, the window read back as it is shown. The pictures
// differ at the edges of lines and fills: the shapes frame MAIN asks to
// smooth are smoothed by OpenGL alone, OpenGL's projection stretches the
// window by up to one pixel, and WinGDI truncates coordinates to whole
// pixels and fills the outline pixels of a polygon too, where OpenGL fills
// the pixels whose centres lie inside.
#include "platform/gl/gl_api.h"
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/panel_in_process.h"
#include "app/wingdi_picture_test_support.h"
#include "display/frames/crt.h"
#include "display/frames/window_crts.h"
#include "graphics/kxgl/driver.h"
#include "graphics/kxgl/flat_api.h"

namespace {

constexpr int kWidth = 1280, kHeight = 1024;

// RGB rows from the top.
using Rgb = std::vector<uint8_t>;

bool write_rgb(const std::string& name, const Rgb& rgb) {
  std::ofstream f(name, std::ios::binary);
  f << "P6\n" << kWidth << " " << kHeight << "\n255\n";
  f.write(reinterpret_cast<const char*>(rgb.data()), std::streamsize(rgb.size()));
  return bool(f);
}

Rgb read_rgb(const std::string& name) {
  std::ifstream f(name, std::ios::binary);
  std::string magic;
  int w = 0, h = 0, max = 0;
  f >> magic >> w >> h >> max;
  f.get();
  Rgb rgb(size_t(kWidth) * kHeight * 3);
  if (magic != "P6" || w != kWidth || h != kHeight) return {};
  f.read(reinterpret_cast<char*>(rgb.data()), std::streamsize(rgb.size()));
  return f ? rgb : Rgb{};
}

// The back buffer of the OpenGL window (read before a swap: a window that
// no event loop has mapped shows nothing in its front buffer).
Rgb shown_by_opengl() {
  Rgb bottom_up(size_t(kWidth) * kHeight * 3), rgb(bottom_up.size());
  glFinish();
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, kWidth, kHeight, GL_RGB, GL_UNSIGNED_BYTE, bottom_up.data());
  for (int y = 0; y < kHeight; y++)
    std::copy_n(&bottom_up[size_t(kHeight - 1 - y) * kWidth * 3], size_t(kWidth) * 3, &rgb[size_t(y) * kWidth * 3]);
  return rgb;
}

Rgb captured;

// WinGDI's back buffer, the panel's corner of it.
Rgb shown_by_wingdi_panel(const std::string& scratch) {
  const ps_test::Picture p = shown_by_wingdi(scratch);
  if (p.width < kWidth || p.height < kHeight) return {};
  Rgb rgb(size_t(kWidth) * kHeight * 3);
  for (int y = 0; y < kHeight; y++) std::copy_n(p.at(0, y), size_t(kWidth) * 3, &rgb[size_t(y) * kWidth * 3]);
  return rgb;
}

// Runs the panel in a child with the back-end's option; its picture at
// 2.5 s of the clock goes to the file. True when the child wrote it.
bool picture_of(const char* option, const std::string& file) {
  fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    static char name[] = "panel", geometry[] = "-geometry", size[] = "1280x1024+0+0";
    char* argv[] = {name, const_cast<char*>(option), geometry, size, nullptr};
    panel_in_process::on_display = true;
    if (!panel_in_process::start(4, argv)) _exit(2);
    panel_in_process::run_for(2500);
    const bool opengl = std::string(option) == "-OpenGL";
    Kxgl_Driver* driver = kxgl_current_driver();
    if (opengl && driver) {
      // The picture is taken as it is shown, just before the swap.
      static void (*show)(Kxgl_Driver*) = driver->show_back_buffer;
      driver->show_back_buffer = [](Kxgl_Driver* d) {
        captured = shown_by_opengl();
        show(d);
      };
    }
    KX_refresh_crt(KX_root_crt, 1);
    panel_in_process::step(0);
    const Rgb rgb = opengl ? captured : shown_by_wingdi_panel(file + ".bmp");
    _exit(!rgb.empty() && write_rgb(file, rgb) ? 0 : 3);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(PanelBackends, OpenGlLooksAsWinGdiButForEdges) {
  if (!getenv("KIVO_TEST_X11") || !getenv("DISPLAY")) GTEST_SKIP() << "needs an X server of its own";
  const std::string dir = KIVO_BINARY_DIR;
  const std::string gdi_file = dir + "/panel_wingdi.ppm", gl_file = dir + "/panel_opengl.ppm";
  ASSERT_TRUE(picture_of("-WinGdi", gdi_file));
  ASSERT_TRUE(picture_of("-OpenGL", gl_file));
  const Rgb gdi = read_rgb(gdi_file), gl = read_rgb(gl_file);
  ASSERT_FALSE(gdi.empty());
  ASSERT_FALSE(gl.empty());
  // The differences, white where a channel differs by more than 8.
  Rgb diff(gdi.size(), 0);
  size_t alike = 0;
  for (size_t i = 0; i < gdi.size(); i += 3) {
    bool same = true;
    for (int c = 0; c < 3; c++) same = same && std::abs(int(gdi[i + c]) - int(gl[i + c])) <= 8;
    alike += same;
    if (!same) diff[i] = diff[i + 1] = diff[i + 2] = 255;
  }
  write_rgb(dir + "/panel_difference.ppm", diff);
  const double share = double(alike) / double(kWidth * kHeight);
  printf("pixels alike: %.4f (difference in %s/panel_difference.ppm)\n", share, dir.c_str());
  // Both show the panel: a good part of the picture is not black.
  size_t lit = 0;
  for (size_t i = 0; i < gl.size(); i += 3) lit += gl[i] + gl[i + 1] + gl[i + 2] > 60;
  EXPECT_GT(lit, size_t(kWidth) * kHeight / 4);
  // Measured 0.9266: 96,268 pixels differ. Built without the smoothing
  // the share is 0.9376, without the stretch 0.9382, without both 0.9569:
  // the two overlap, and the rules for edges alone (nearly all of their
  // 56,000 pixels one pixel apart) keep the pictures within 0.95.
  EXPECT_GE(share, 0.92);
}

}  // namespace
