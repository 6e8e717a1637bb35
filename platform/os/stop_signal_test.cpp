#include "platform/os/stop_signal.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <ctime>
#include <cstdlib>
#include <cstring>

namespace {

void say(const char* text) {
  ssize_t ignored = write(STDERR_FILENO, text, strlen(text));
  (void)ignored;
}

// The window system's handler: it only leaves a quit for a loop that, here,
// never comes back to read it.
void quit_for_the_loop(int) { say("quit left for the loop\n"); }

void exit_handler() { say("exit handlers ran\n"); }
void hanging_exit_handler() {
  for (;;) pause();
}

// Set while the exit handlers take down what a busy run works on.
std::atomic<bool> taking_down{false};
void exit_handler_taking_down() {
  taking_down.store(true);
  // Long enough for a main thread still running to see it.
  const timespec window{0, 300 * 1000 * 1000};
  nanosleep(&window, nullptr);
  say("exit handlers ran\n");
}

// A run stuck outside its event loop: the signals arrive and it goes on,
// waiting or (busy) working on what the exit handlers take down.
[[noreturn]] void stuck_run(bool earlier_handler, uint32_t grace_ms, int second_signal,
                            void (*at_exit)() = exit_handler, bool busy = false) {
  if (earlier_handler) signal(SIGTERM, quit_for_the_loop);
  atexit(at_exit);  // registered before the watchdog, as the run's are
  if (!os_stop_signal_install(grace_ms, 500)) _exit(3);
  raise(SIGTERM);
  if (second_signal) raise(second_signal);
  for (;;) {
    if (!busy) pause();
    if (taking_down.load()) {
      say("the run went on while the exit handlers ran\n");
      _exit(7);
    }
  }
}

class StopSignal : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// The first signal goes to the earlier handler; the run gets its grace, then
// the watchdog ends it through the exit handlers.
TEST_F(StopSignal, AStuckRunEndsThroughItsExitHandlersAfterTheGrace) {
  EXPECT_EXIT(stuck_run(true, 50, 0), ::testing::ExitedWithCode(128 + SIGTERM),
              "quit left for the loop\n(.|\n)*The run did not end after the signal; it is ended now\nexit handlers ran\n");
}

// The run, busy elsewhere, is held while the exit handlers run.
TEST_F(StopSignal, ABusyRunIsHeldWhileTheExitHandlersRun) {
  EXPECT_EXIT(stuck_run(true, 50, 0, exit_handler_taking_down, true), ::testing::ExitedWithCode(128 + SIGTERM),
              "The run did not end after the signal; it is ended now\nexit handlers ran\n");
}

// The grace is far longer than any test waits: only the second signal can
// end the run here, the same one or the other.
TEST_F(StopSignal, ASecondSignalEndsTheRunAtOnce) {
  for (int second : {SIGTERM, SIGINT}) {
    EXPECT_EXIT(stuck_run(true, 24 * 3600 * 1000u, second), ::testing::ExitedWithCode(128 + second),
                "quit left for the loop\n(.|\n)*The run is ended by a signal\nexit handlers ran\n");
  }
}

// Without an earlier handler the signal's default would end the process
// without its exit handlers; the watchdog ends it with them.
TEST_F(StopSignal, ASignalNobodyHandledEndsTheRunThroughItsExitHandlers) {
  EXPECT_EXIT(stuck_run(false, 24 * 3600 * 1000u, 0), ::testing::ExitedWithCode(128 + SIGTERM),
              "The run is ended by a signal\nexit handlers ran\n");
}

// Exit handlers that hang cannot hold the process: the fuse ends it.
TEST_F(StopSignal, ExitHandlersThatHangAreCutByTheFuse) {
  EXPECT_EXIT(stuck_run(false, 0, 0, hanging_exit_handler), ::testing::KilledBySignal(SIGALRM),
              "The run is ended by a signal\n");
}

}  // namespace
