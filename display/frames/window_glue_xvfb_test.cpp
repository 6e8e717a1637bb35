// A real window under Xvfb: a picture drawn through the WinGDI back-end is
// read back from the X server's screen.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "display/test_support/glue_test_support.h"
#include "graphics/kxgl/wingdi/dc_test_support.h"
#include "platform/win/window.h"

extern char** environ;

namespace {

using dc_test::WinGdiTest;

// The first directory of PATH that holds the program, or "".
std::string find_program(const char* name) {
  const char* path = getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    const size_t end = dirs.find(':', start);
    const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const std::string full = (dir.empty() ? "." : dir) + "/" + name;
    if (access(full.c_str(), X_OK) == 0) return full;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return "";
}

// An X server of its own for the test, on a display number it chooses.
class Xvfb {
 public:
  bool start(const std::string& program) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    const std::string fd = std::to_string(fds[1]);
    std::vector<std::string> args = {program, "-displayfd", fd, "-screen", "0", "400x300x24", "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const bool spawned = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (!spawned) {
      close(fds[0]);
      return false;
    }
    // The server writes its display number once it accepts clients.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (poll(&p, 1, 10000) > 0) {
      char c;
      if (read(fds[0], &c, 1) != 1 || c == '\n') break;
      number += c;
    }
    close(fds[0]);
    display_ = number.empty() ? "" : ":" + number;
    return !display_.empty();
  }
  ~Xvfb() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

struct screenshot {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  gdi_color at(int x, int y) const {
    const uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
    return gdi_rgb(p[0], p[1], p[2]);
  }
};

// The whole screen through ImageMagick's import, as a binary PPM.
bool grab(const std::string& import, const std::string& file, screenshot* out) {
  std::vector<std::string> args = {import, "-window", "root", "-depth", "8", "ppm:" + file};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawn(&pid, import.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  FILE* f = fopen(file.c_str(), "rb");
  if (!f) return false;
  int max = 0;
  const bool header = fscanf(f, "P6 %d %d %d", &out->width, &out->height, &max) == 3 && max == 255 &&
                      out->width > 0 && out->height > 0 && out->width <= 4096 && out->height <= 4096;
  fgetc(f);  // the single blank after the header
  if (header) out->rgb.resize(size_t(out->width) * out->height * 3);
  const bool ok = header && fread(out->rgb.data(), 1, out->rgb.size(), f) == out->rgb.size();
  fclose(f);
  return ok;
}

// The box of the pixels of one colour; false when there is none.
bool box_of(const screenshot& s, gdi_color c, gdi_rect* box) {
  *box = {s.width, s.height, -1, -1};
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x)
      if (s.at(x, y) == c) {
        box->left = std::min(box->left, int32_t(x));
        box->top = std::min(box->top, int32_t(y));
        box->right = std::max(box->right, int32_t(x + 1));
        box->bottom = std::max(box->bottom, int32_t(y + 1));
      }
  return box->right > 0;
}

class XvfbWindow : public WinGdiTest {
 protected:
  void TearDown() override {
    ntwnd_display = nullptr;
    fake_display::windows().clear();
    WinGdiTest::TearDown();
    win_shutdown();
    if (had_display_) setenv("DISPLAY", saved_display_.c_str(), 1); else unsetenv("DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
  }
  bool had_display_ = false;
  std::string saved_display_;
  Xvfb server_;  // ends after the window system has closed its connection
};

TEST_F(XvfbWindow, APictureDrawnThroughWinGdiReachesTheScreen) {
  const std::string xvfb = find_program("Xvfb"), import = find_program("import");
  if (xvfb.empty() || import.empty()) GTEST_SKIP() << "Xvfb or ImageMagick's import is not installed";
  ASSERT_TRUE(server_.start(xvfb)) << "Xvfb did not start";
  if (const char* d = getenv("DISPLAY")) had_display_ = true, saved_display_ = d;
  setenv("DISPLAY", server_.display().c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  ASSERT_EQ(win_init(), 1);
  ASSERT_STREQ(win_driver_name(), "x11");
  fake_display::install();
  fake_display::size() = {160, 120};
  ASSERT_EQ(ntwnd_appear_window("Picture"), 1);
  Kxgl_Driver* driver = fake_display::windows()["Picture"].info->driver;
  ASSERT_NE(driver, nullptr);
  driver_ = driver;
  kxgl_define_display_color(RED, 255, 0, 0);
  kxgl_define_display_color(GREEN, 0, 255, 0);
  kxgl_define_display_color(BLUE, 0, 0, 255);
  kxgl_define_display_color(WHITE, 255, 255, 255);
  kxgl_load_identity();
  const int h = back()->height;  // world y counts from the back buffer's bottom row

  const std::string shot = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/kivo_xvfb_" +
                           std::to_string(getpid()) + ".ppm";
  screenshot s;
  gdi_rect blue{}, red{}, green{};
  bool seen = false;
  // The window may be mapped after the first picture is shown: draw, show
  // and look again until the picture is on the screen.
  for (int attempt = 0; attempt < 50 && !seen; ++attempt) {
    win_msg m;
    while (win_peek_message(&m)) win_dispatch_message(&m);
    kxgl_set_color(BLUE);
    kxgl_clear_back_buffer();
    kxgl_set_color(RED);
    polygon({{20, 10}, {60, 10}, {60, 40}, {20, 40}});  // 41 x 31 pixels
    kxgl_set_color(GREEN);
    kxgl_set_line_width(3.0f);
    kxgl_begin_polyline();
    kxgl_add_point(10, float(h - 1 - 90));
    kxgl_add_point(150, float(h - 1 - 90));
    kxgl_end_polyline();
    kxgl_set_line_width(1.0f);
    kxgl_flush_current_driver();
    seen = grab(import, shot, &s) && box_of(s, kBlue, &blue) && box_of(s, kRed, &red) && box_of(s, kGreen, &green);
  }
  if (!getenv("KEEP_SHOT")) unlink(shot.c_str());
  ASSERT_TRUE(seen) << "the picture never appeared on the screen";
  // The window's client area is blue, 160 x 120 pixels; the rest of the
  // screen is the server's background.
  EXPECT_EQ(blue.right - blue.left, 160);
  EXPECT_EQ(blue.bottom - blue.top, 120);
  EXPECT_EQ(red.left - blue.left, 20);
  EXPECT_EQ(red.top - blue.top, 10);
  EXPECT_EQ(red.right - red.left, 41);
  EXPECT_EQ(red.bottom - red.top, 31);
  EXPECT_EQ(green.top - blue.top, 89);
  EXPECT_EQ(green.bottom - green.top, 3);
  EXPECT_EQ(green.left - blue.left, 10);
  EXPECT_EQ(green.right - blue.left, 150);
  // The pointer over the window: a shape of the default set in its colour,
  // then the system arrow, each made a cursor of the X server.
  crt_window_info* info = fake_display::windows()["Picture"].info.get();
  kxgl_set_cursor(3, 0xFF000000u);
  ASSERT_EQ(ntwnd_show_cursor(info, 20, 20), 1);
  gdi_cursor* shape = gdi_get_cursor();
  EXPECT_TRUE(gdi_cursor_on_screen(shape));
  kxgl_set_cursor(0, 0x00FF0000u);
  ASSERT_EQ(ntwnd_show_cursor(info, 20, 20), 1);
  EXPECT_NE(gdi_get_cursor(), shape);
  EXPECT_TRUE(gdi_cursor_on_screen(gdi_get_cursor()));
  EXPECT_FALSE(gdi_cursor_on_screen(nullptr));
}

}  // namespace

// SDL's X11 driver keeps a D-Bus connection open until the process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
