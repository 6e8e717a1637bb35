#include "platform/os/stop_signal.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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
  if (!os_stop_signal_install(grace_ms, 12 * grace_ms, 500)) _exit(3);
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

void work_us(long us) {
  const int64_t until = ns_of(CLOCK_THREAD_CPUTIME_ID) + us * 1000;
  while (ns_of(CLOCK_THREAD_CPUTIME_ID) < until) {
  }
}

std::atomic<bool> loops_go_on{true};
void* busy_loop(void*) {
  while (loops_go_on.load(std::memory_order_relaxed)) {
  }
  return nullptr;
}

// Busy loops on the calling thread's processor, where it stays.
void share_the_processor(int loops) {
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(sched_getcpu(), &one);
  if (sched_setaffinity(0, sizeof one, &one) != 0) _exit(5);
  for (int i = 0; i < loops; ++i) {
    pthread_t loop;
    if (pthread_create(&loop, nullptr, busy_loop, nullptr) != 0) _exit(5);
  }
}

int64_t signalled_at = 0;
uint32_t step_grace_ms = 0;
int64_t graces_since_signal() {
  return (ns_of(CLOCK_MONOTONIC) - signalled_at) / (int64_t(step_grace_ms) * 1000 * 1000);
}

void exit_handler_timing_the_end() {
  char line[64];
  snprintf(line, sizeof line, "exit handlers ran %lld graces after the signal\n",
           static_cast<long long>(graces_since_signal()));
  say(line);
}

// The steps under way when the signal comes; those that return do so well
// before the ceiling, whatever share of the processor they get, and well
// short of a grace of processor time.
// A draw that compiles its shaders: it wants the processor throughout.
void working_step() {
  share_the_processor(3);
  const int64_t needs = 300 * 1000 * 1000;
  const int64_t from = ns_of(CLOCK_THREAD_CPUTIME_ID);
  while (ns_of(CLOCK_THREAD_CPUTIME_ID) - from < needs && graces_since_signal() < 6) work_us(1000);
  loops_go_on.store(false);
}
// Draws that never return, on a processor of their own or shared.
[[noreturn]] void endless_step() {
  for (;;) work_us(1000);
}
[[noreturn]] void endless_shared_step() {
  share_the_processor(3);
  endless_step();
}
// A wait for another thread, which ends by itself, said at each turn.
void said_wait_step() {
  while (graces_since_signal() < 3) {
    nap_ms(10);
    os_stop_signal_progress();
  }
}
// A wait for a thread that has died, checking on it now and then.
[[noreturn]] void checking_wait_step() {
  for (;;) {
    work_us(500);
    nap_ms(10);
  }
}
[[noreturn]] void napping_step() {
  for (;;) nap_ms(10);
}
[[noreturn]] void deadlocked_step() {
  pthread_mutexattr_t normal;
  pthread_mutexattr_init(&normal);
  pthread_mutexattr_settype(&normal, PTHREAD_MUTEX_NORMAL);
  pthread_mutex_t lock;
  pthread_mutex_init(&lock, &normal);
  pthread_mutex_lock(&lock);
  pthread_mutex_lock(&lock);
  _exit(6);
}

// The signal comes while a step is under way; the loop takes the quit once
// the step returns, and the run ends its own way.
[[noreturn]] void run_through_a_step(void (*step)(), uint32_t grace_ms, uint32_t ceiling_ms) {
  signal(SIGTERM, quit_for_the_loop);
  atexit(exit_handler_timing_the_end);
  if (!os_stop_signal_install(grace_ms, ceiling_ms, 500)) _exit(3);
  step_grace_ms = grace_ms;
  signalled_at = ns_of(CLOCK_MONOTONIC);
  raise(SIGTERM);
  step();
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

// However long the step under way takes, and however little of the
// processor it gets, a run that works through it, or waits and says so,
// ends its own way; one asleep most of the time without saying anything, or
// deadlocked, is stuck, and is ended within four graces. One that works
// without end is ended once it has run for a grace, or at the ceiling.
TEST_F(StopSignal, ASlowStepIsLetFinishAndAStuckOneIsNot) {
  const uint32_t grace = 500, never = 24 * 3600 * 1000;
  const std::string own_way = "quit left for the loop\nthe loop took the quit\n";
  const std::string ended = "quit left for the loop\n(.|\n)*The run did not end after the signal; it is ended now\n";
  const struct {
    const char* step;
    void (*run)();
    uint32_t ceiling;
    int code;
    const char* graces;  // after the signal, when the run ended
  } cases[] = {
      {"a draw on a processor shared with three busy loops", working_step, 12 * grace, 0, "[0-9]+"},
      {"a wait of three graces that says so", said_wait_step, 12 * grace, 0, "[0-9]+"},
      {"a wait that says nothing", napping_step, 12 * grace, 128 + SIGTERM, "[0-3]"},
      {"a wait that checks on a dead thread", checking_wait_step, 12 * grace, 128 + SIGTERM, "[0-3]"},
      {"a deadlock", deadlocked_step, 12 * grace, 128 + SIGTERM, "[0-3]"},
      {"a draw that never returns", endless_step, never, 128 + SIGTERM, "[0-9]+"},
      // Sharing, it runs half a grace before the ceiling of two.
      {"a draw that never returns, sharing", endless_shared_step, 2 * grace, 128 + SIGTERM, "[23]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    const std::string output = (c.code == 0 ? own_way : ended) + "exit handlers ran " + c.graces + " graces after";
    EXPECT_EXIT(run_through_a_step(c.run, grace, c.ceiling), ::testing::ExitedWithCode(c.code), output);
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
