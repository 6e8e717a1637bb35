// The player's frames in a real window under Xvfb: a loop calls the slots as
// the video controller does (open, play, then an update and the latest frame
// each pass), draws each frame into the window at its size, and the screen
// must hold exactly the frame's pixels.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/win/window.h"
#include "plugins/mpgplayer/mpeg_player.h"
#include "plugins/mpgplayer/mpeg_test_support.h"

extern char** environ;

namespace {

std::string find_program(const char* name) {
  for (const char* dir : {"/usr/bin", "/bin", "/usr/local/bin"}) {
    std::string full = std::string(dir) + "/" + name;
    if (access(full.c_str(), X_OK) == 0) return full;
  }
  return "";
}

int spawn(std::vector<std::string> args, pid_t* pid, const posix_spawn_file_actions_t* actions = nullptr) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return posix_spawn(pid, args[0].c_str(), actions, nullptr, argv.data(), environ);
}

// An X server of the test's own, on the display number it picks.
struct xvfb {
  pid_t pid = -1;
  std::string display;
  bool start(const std::string& program) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const bool ok = spawn({program, "-displayfd", std::to_string(fds[1]), "-screen", "0", "320x240x24",
                           "-nolisten", "tcp"},
                          &pid, &actions) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (ok && poll(&p, 1, 10000) > 0) {
      char c;
      if (read(fds[0], &c, 1) != 1 || c == '\n') break;
      number += c;
    }
    close(fds[0]);
    if (!number.empty()) display = ":" + number;
    return !display.empty();
  }
  ~xvfb() {
    if (pid > 0) kill(pid, SIGTERM), waitpid(pid, nullptr, 0);
  }
};

struct screen_rgb {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

bool grab(const std::string& import, const std::string& file, screen_rgb* out) {
  pid_t pid;
  if (spawn({import, "-window", "root", "-depth", "8", "ppm:" + file}, &pid) != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  FILE* f = fopen(file.c_str(), "rb");
  if (!f) return false;
  int max = 0;
  bool ok = fscanf(f, "P6 %d %d %d", &out->width, &out->height, &max) == 3 && max == 255 && out->width > 0 &&
            out->height > 0 && out->width <= 4096 && out->height <= 4096;
  fgetc(f);
  if (ok) out->rgb.resize(size_t(out->width) * out->height * 3);
  ok = ok && fread(out->rgb.data(), 1, out->rgb.size(), f) == out->rgb.size();
  fclose(f);
  unlink(file.c_str());
  return ok;
}

// True when the screen shows the 24-bit bottom-up frame with its upper-left
// corner at (x, y).
bool shows(const screen_rgb& s, const uint8_t* dib, int x, int y) {
  int32_t w, h;
  memcpy(&w, dib + 4, 4);
  memcpy(&h, dib + 8, 4);
  if (x + w > s.width || y + h > s.height) return false;
  const uint8_t* pixels = dib + 44;
  for (int r = 0; r < h; r++) {
    const uint8_t* src = pixels + size_t(h - 1 - r) * w * 3;
    const uint8_t* scr = &s.rgb[(size_t(y + r) * s.width + x) * 3];
    for (int c = 0; c < w; c++) {
      if (scr[3 * c] != src[3 * c + 2] || scr[3 * c + 1] != src[3 * c + 1] || scr[3 * c + 2] != src[3 * c])
        return false;
    }
  }
  return true;
}

win_result plain_proc(win_window* w, uint32_t m, win_wparam wp, win_lparam lp) {
  return win_def_window_proc(w, m, wp, lp);
}

TEST(MpegPlayerXvfb, FramesDrawnAsTheControllerDrawsThemReachTheScreenExactly) {
  // Its own run (with the system libraries' leaks known) starts it.
  if (!getenv("KIVO_TEST_X11")) GTEST_SKIP() << "runs as the test mpeg_player_xvfb";
  const std::string server = find_program("Xvfb"), import = find_program("import");
  if (server.empty() || import.empty()) GTEST_SKIP() << "Xvfb or ImageMagick's import is not installed";
  const std::string dir = mpeg_test::media_dir(), film = dir + "/shown.mpg";
  ASSERT_TRUE(mpeg_test::ffmpeg("-f lavfi -i testsrc2=size=96x64:rate=25 -frames 12 -c:v mpeg1video -q:v 3 " + film));
  xvfb x;
  ASSERT_TRUE(x.start(server)) << "Xvfb did not start";
  const char* old = getenv("DISPLAY");
  const std::string saved = old ? old : "";
  setenv("DISPLAY", x.display.c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  ASSERT_EQ(win_init(), 1);
  win_class cls{};
  cls.name = "MpegFrames";
  cls.proc = plain_proc;
  win_register_class(&cls);
  win_window* window = win_create_window("MpegFrames", "MPEG", WIN_STYLE_POPUP | WIN_STYLE_VISIBLE, 0, 0, 96, 64,
                                         nullptr);
  ASSERT_NE(window, nullptr);

  mpeg_player_forget_movies();
  Video_Player* table = MVP_init(nullptr, nullptr);
  ASSERT_NE(table, nullptr);
  auto* handle = static_cast<Video_Player*>(calloc(1, sizeof(Video_Player)));
  memcpy(handle, table, sizeof(Video_Player));
  ASSERT_EQ(handle->open(handle, window, film.c_str(), 0, 0, 96, 64, 0, 0), 0);
  handle->set_loop(handle, 0);
  handle->play(handle);

  // One controller pass: the next frame, copied as the controller copies
  // it, drawn at its size.
  std::vector<uint8_t> frame;
  auto draw = [&] {
    gdi_dc* dc = gdi_get_dc(window);
    ASSERT_NE(dc, nullptr);
    const auto* header = reinterpret_cast<const gdi_dib_header*>(frame.data());
    EXPECT_EQ(gdi_stretch_dib_bits(dc, 0, 0, 96, 64, 0, 0, 96, 64, frame.data() + 44, frame.size() - 44, header,
                                   nullptr, GDI_SRCCOPY),
              64);
    gdi_release_dc(window, dc);
  };
  auto pass = [&] {
    handle->update(handle, 0);
    void* latest = nullptr;
    handle->latest_frame(handle, &latest);
    ASSERT_NE(latest, nullptr);
    frame.assign(static_cast<uint8_t*>(latest), static_cast<uint8_t*>(latest) + 44 + 96 * 64 * 3);
    draw();
  };
  auto seen = [&](const std::vector<uint8_t>& want) {
    const std::string shot = dir + "/screen.ppm";
    for (int attempt = 0; attempt < 50; attempt++) {
      win_msg m;
      while (win_peek_message(&m)) win_dispatch_message(&m);
      // The window may be mapped after the first drawing: the frame is drawn
      // again, as a repaint would.
      draw();
      screen_rgb s;
      if (grab(import, shot, &s) && shows(s, want.data(), 0, 0)) return true;
      usleep(20000);
    }
    return false;
  };
  pass();
  const std::vector<uint8_t> early = frame;
  EXPECT_TRUE(seen(early)) << "the frame never appeared exactly";
  for (int i = 0; i < 6; i++) pass();
  EXPECT_NE(frame, early);
  EXPECT_TRUE(seen(frame)) << "the later frame never appeared exactly";

  handle->stop(handle);
  handle->destroy(handle);
  free(handle);
  table->terminate(nullptr);
  free(table);
  mpeg_player_forget_movies();
  win_destroy_window(window);
  win_shutdown();
  if (old) setenv("DISPLAY", saved.c_str(), 1); else unsetenv("DISPLAY");
  unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
