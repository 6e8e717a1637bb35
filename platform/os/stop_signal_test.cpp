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

// The window system's handler: it only leaves a quit for the loop.
std::atomic<bool> quit_left{false};
void quit_for_the_loop(int) {
  quit_left.store(true);
  say("quit left for the loop\n");
}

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
// blocked, or (busy) spinning on what the exit handlers take down.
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

int64_t ns_of(clockid_t clock) {
  timespec t;
  clock_gettime(clock, &t);
  return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void nap_ms(long ms) {
  const timespec t{0, ms * 1000 * 1000};
  nanosleep(&t, nullptr);
}

// The turns, of about 10 ms each, of a step under way when the signal comes.
// A draw on a machine busy with other work: it runs a tenth of the time.
void working_turn() {
  const int64_t until = ns_of(CLOCK_THREAD_CPUTIME_ID) + 1000 * 1000;
  while (ns_of(CLOCK_THREAD_CPUTIME_ID) < until) {
  }
  nap_ms(9);
}
// A wait for another thread, which ends by itself, said at each turn.
void said_wait_turn() {
  nap_ms(10);
  os_stop_signal_progress();
}
// The same wait unsaid: the main thread looks blocked.
void unsaid_wait_turn() { nap_ms(10); }

// The signal comes while a step of five graces is under way; the loop takes
// the quit once the step returns, and the run ends its own way.
[[noreturn]] void run_through_a_step(void (*turn)(), uint32_t grace_ms) {
  signal(SIGTERM, quit_for_the_loop);
  atexit(exit_handler);
  if (!os_stop_signal_install(grace_ms, 500)) _exit(3);
  raise(SIGTERM);
  const int64_t until = ns_of(CLOCK_MONOTONIC) + 5 * int64_t(grace_ms) * 1000 * 1000;
  while (ns_of(CLOCK_MONOTONIC) < until) turn();
  if (!quit_left.load()) _exit(4);
  say("the loop took the quit\n");
  exit(0);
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

// However long the step under way takes, a run that works through it, or
// waits and says so, ends its own way; one that neither runs nor says
// anything is stuck.
TEST_F(StopSignal, ASlowStepIsLetFinishAndAStuckOneIsNot) {
  const char* own_way = "quit left for the loop\nthe loop took the quit\nexit handlers ran\n";
  const char* ended = "quit left for the loop\n(.|\n)*The run did not end after the signal; it is ended now\nexit handlers ran\n";
  const struct {
    const char* step;
    void (*turn)();
    int code;
    const char* output;
  } cases[] = {
      {"a draw on a busy machine", working_turn, 0, own_way},
      {"a wait that says so", said_wait_turn, 0, own_way},
      {"a wait that says nothing", unsaid_wait_turn, 128 + SIGTERM, ended},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    EXPECT_EXIT(run_through_a_step(c.turn, 200), ::testing::ExitedWithCode(c.code), c.output);
  }
}

// A run that spins for the grace is stuck too; it is held while the exit
// handlers run.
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
