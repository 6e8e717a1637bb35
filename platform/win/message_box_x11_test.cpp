// A message box on a real X server must not keep the program alive against
// SIGTERM. Run under Xvfb by the test message_box_signal_xvfb; skipped
// elsewhere.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/os/file_bytes_test_support.h"
#include "platform/win/window.h"

namespace {

constexpr const char* kCaption = "Kivo box under a signal";

std::string exit_mark;

// A directory of the test's own for the two files it reads back.
struct scratch_dir {
  std::string path;
  scratch_dir() {
    char pattern[] = "/tmp/message_box_XXXXXX";
    if (mkdtemp(pattern)) path = pattern;
  }
  ~scratch_dir() {
    for (const char* name : {"/exit_handlers_ran", "/stderr"}) remove((path + name).c_str());
    rmdir(path.c_str());
  }
};

// Whether a window of the box's caption is on the display.
bool box_on_screen() {
  const std::string command = std::string("xwininfo -root -tree 2>/dev/null | grep -qF '\"") + kCaption + "\"'";
  return system(command.c_str()) == 0;
}

// The program side: a box, then the message loop, as the panel has them.
[[noreturn]] void run_box_program(const std::string& errors_path) {
  const int errors = open(errors_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (errors >= 0) dup2(errors, 2);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  if (win_init() != 1) _exit(3);
  // The handler notes when it ran, on the clock the test reads too: what the
  // sanitizers do after it at exit is not the program's time.
  atexit([] {
    if (FILE* f = fopen(exit_mark.c_str(), "w")) {
      fprintf(f, "%lld\n", static_cast<long long>(std::chrono::steady_clock::now().time_since_epoch().count()));
      fclose(f);
    }
  });
  win_message_box(nullptr, "The box text that only the box shows", kCaption, WIN_MB_ICON_ERROR);
  win_msg m;
  while (win_get_message(&m) == 1) {
  }
  win_shutdown();
  exit(7);
}

TEST(MessageBoxX11, SigtermEndsTheRunWithItsExitHandlersWhileABoxIsOpen) {
  if (!getenv("KIVO_TEST_X11")) GTEST_SKIP() << "needs an X server (run under Xvfb)";
  if (system("command -v xwininfo >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs xwininfo";
  scratch_dir dir;
  ASSERT_FALSE(dir.path.empty());
  exit_mark = dir.path + "/exit_handlers_ran";
  const std::string errors = dir.path + "/stderr";

  const pid_t program = fork();
  ASSERT_GE(program, 0);
  if (program == 0) run_box_program(errors);

  bool shown = false;
  for (int i = 0; i < 300 && !shown; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    shown = box_on_screen();
  }
  EXPECT_TRUE(shown) << "the box never appeared; the program said: " << os_test::file_bytes<std::string>(errors);

  const auto sent = std::chrono::steady_clock::now();
  ASSERT_EQ(kill(program, SIGTERM), 0);
  int status = 0;
  pid_t done = 0;
  while ((done = waitpid(program, &status, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() - sent < std::chrono::seconds(30)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (done == 0) {
    kill(program, SIGKILL);
    waitpid(program, &status, 0);
    FAIL() << "the program was still running 30 s after SIGTERM";
  }
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 7) << "the message loop did not end with the quit";
  const std::string ran = os_test::file_bytes<std::string>(exit_mark);
  ASSERT_FALSE(ran.empty()) << "the exit handlers did not run";
  const std::chrono::steady_clock::time_point handlers{std::chrono::steady_clock::duration(std::stoll(ran))};
  EXPECT_LT(handlers - sent, std::chrono::seconds(1));
  // The box was a real one (its text did not fall back to standard error),
  // and it went with the program.
  EXPECT_EQ(os_test::file_bytes<std::string>(errors).find("The box text"), std::string::npos) << os_test::file_bytes<std::string>(errors);
  // The server drops the window once it has seen the connection close.
  const auto ended = std::chrono::steady_clock::now();
  while (box_on_screen() && std::chrono::steady_clock::now() - ended < std::chrono::seconds(30)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_FALSE(box_on_screen());
}

}  // namespace
