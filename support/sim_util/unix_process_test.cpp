/*
 * Tests the process, message-queue, worker, sleep and regular-expression calls declared in
 * unix_process.h, each against programs or threads the test starts itself. Programs are common
 * commands (touch, false, sleep) and are collected before their test ends. Message and worker
 * tests run a second thread against the test thread's queue or a runner thread's queue. wait_until
 * polls up to a one-minute ceiling, so slow timing delays a test rather than failing it, and the
 * shared counters passes and starts show where a worker routine is.
 */
#include "support/sim_util/unix_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/os/os.h"
#include "platform/os/process.h"
#include "support/osi/temp_dir_test_support.h"
#include "support/util/msg_capture.h"

namespace {

bool exists(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// A ceiling only a hung program reaches.
constexpr int64_t kCeilingMs = 60000;

// Polls condition every 5 ms; false only when kCeilingMs passes first.
template <typename Condition>
bool wait_until(Condition condition) {
  const int64_t deadline = os_tick_ms() + kCeilingMs;
  while (!condition()) {
    if (os_tick_ms() > deadline) return false;
    os_sleep_ms(5);
  }
  return true;
}

TEST(UnixSpawn, StartsTheProgramWithItsArgumentsAndGivesItsExitCode) {
  temp_dir_for_tests dir("unix_spawn");
  ASSERT_FALSE(dir.path().empty());
  // A word a shell would split reaches the program as it stands.
  const std::string made = dir.path() + "/made; touch shell_ran $(id)";
  const char *touch[] = {"touch", made.c_str()};
  const char *fails[] = {"false"};
  struct {
    int argc;
    const char *const *argv;
    int code;
  } cases[] = {{2, touch, 0}, {1, fails, 1}};
  for (const auto &c : cases) {
    const int32_t id = unix_spawn(c.argc, c.argv);
    ASSERT_GT(id, 0) << c.argv[0];
    EXPECT_TRUE(unix_find_spawned(id));
    EXPECT_EQ(unix_wait_spawned(id), c.code) << c.argv[0];
    EXPECT_FALSE(unix_find_spawned(id)) << "collected programs are forgotten";
  }
  EXPECT_TRUE(exists(made));
  EXPECT_FALSE(exists(dir.path() + "/made"));
}

TEST(UnixSpawn, BadRequestsGiveAMessageAndNoProgram) {
  const char *missing_path[] = {"/nonexistent/kivo_no_program"};
  const char *missing_name[] = {"kivo_no_such_program_anywhere", "x"};
  const char *hole[] = {"true", nullptr, "x"};
  const char *empty[] = {""};
  // Each case names text its message must contain: a missing program fails in the start itself,
  // while a null argument, an empty name, a count below 1 or above kMaxArguments (as 1 << 30 is)
  // and a null vector are refused before anything starts.
  struct {
    int argc;
    const char *const *argv;
    const char *says;
  } cases[] = {
      {1, missing_path,
       "cannot start \"/nonexistent/kivo_no_program\" (No such file or "
       "directory)"},
      {2, missing_name, "cannot start \"kivo_no_such_program_anywhere\""},
      {3, hole, "argument 1 of 3 is missing"},
      {1, empty, "name is empty"},
      {0, missing_path, "no program to start (0 arguments)"},
      {-5, missing_path, "no program to start (-5 arguments)"},
      {1 << 30, missing_path, "no program to start"},
      {1, nullptr, "no program to start"},
  };
  for (const auto &c : cases) {
    // A fresh capture for each case, so each message is checked on its own.
    msg_capture errors(msg_error_hook);
    EXPECT_EQ(unix_spawn(c.argc, c.argv), 0) << c.says;
    EXPECT_NE(errors.text().find(c.says), std::string::npos) << errors.text();
  }
}

TEST(UnixKill, EndsOnlyProgramsThisProcessStartedAndOnlyFor9And15) {
  // The null lets os_process_start below take the vector as it stands; unix_spawn is given argc 2
  // and never reads it.
  const char *sleeper[] = {"sleep", "1000", nullptr};
  const int32_t id = unix_spawn(2, sleeper);
  ASSERT_GT(id, 0);
  // Signal 2 is not passed on: the program is ended by the 15 that follows.
  EXPECT_EQ(unix_kill(id, SIGINT), 0);
  EXPECT_EQ(unix_kill(id, SIGTERM), 0);
  // 128 + 15 shows the program was ended by SIGTERM, not by the SIGINT before it.
  EXPECT_EQ(unix_wait_spawned(id), 128 + SIGTERM);

  // A process this one did not start through unix_spawn is left alone.
  os_process other;
  ASSERT_TRUE(os_process_start(sleeper, nullptr, &other));
  EXPECT_EQ(unix_kill(other.pid, SIGKILL), 0);
  EXPECT_EQ(unix_kill_spawned(other.pid), 0);
  // The test ends this process itself; getting 128 + SIGTERM rather than 128 + SIGKILL proves
  // unix_kill's SIGKILL never reached it.
  kill(other.pid, SIGTERM);
  EXPECT_EQ(os_process_wait(other), 128 + SIGTERM) << "ended by unix_kill";

  const int32_t again = unix_spawn(2, sleeper);
  ASSERT_GT(again, 0);
  // A killed program is collected and its record dropped, so a second kill or a wait finds
  // nothing.
  EXPECT_EQ(unix_kill_spawned(again), 1);
  EXPECT_FALSE(unix_find_spawned(again));
  EXPECT_EQ(unix_kill_spawned(again), 0);
  EXPECT_EQ(unix_wait_spawned(again), -1);
}

TEST(UnixKill, IdsThatNameEveryProcessAreRefused) {
  // Passed to kill(2), 0 would signal the caller's process group and -1 every process the caller
  // may signal, so such ids are refused with a message.
  for (int32_t id : {0, -1, -12345}) {
    msg_capture errors(msg_error_hook);
    EXPECT_EQ(unix_kill(id, SIGKILL), 0);
    EXPECT_NE(errors.text().find("names no thread or program"), std::string::npos) << id;
  }
  EXPECT_EQ(unix_wait_spawned(0), -1);
  EXPECT_FALSE(unix_find_spawned(-1));
}

TEST(UnixMessages, ArriveInTheOrderPostedAndAFilterKeepsTheRestInOrder) {
  ASSERT_TRUE(unix_open_queue());
  const int32_t me = unix_thread_id();
  // The poster runs alongside the gets below: odd i post 100 + i (101..299), even i post 5000 + i
  // (5002..5200), each with wparam i and lparam -i.
  std::thread poster([me] {
    for (uint32_t i = 1; i <= 200; ++i)
      unix_post_thread_message(me, i % 2 ? 100 + i : 5000 + i, i, -static_cast<intptr_t>(i));
  });
  // The odd messages first through a filter, then the even ones left over.
  for (uint32_t i = 1; i <= 200; i += 2) {
    unix_message m{};
    // The filter 100..400 takes only the odd messages, waiting for any not yet posted, while the
    // even ones pile up behind them.
    ASSERT_TRUE(unix_get_message(&m, 100, 400));
    EXPECT_EQ(m.message, 100 + i);
    EXPECT_EQ(m.wparam, i);
    EXPECT_EQ(m.lparam, -static_cast<intptr_t>(i));
  }
  poster.join();
  for (uint32_t i = 2; i <= 200; i += 2) {
    unix_message m{};
    // After the join every even message is queued; 0, 0 matches any message, and peek takes them
    // oldest first.
    ASSERT_TRUE(unix_peek_message(&m, 0, 0));
    EXPECT_EQ(m.message, 5000 + i);
  }
  unix_message m{};
  EXPECT_FALSE(unix_peek_message(&m, 0, 0));
  unix_close_queue();
  // With the queue closed this thread id has none, so posts to it fail.
  EXPECT_FALSE(unix_post_thread_message(me, 1, 0, 0));
  EXPECT_FALSE(unix_get_message(&m, 0, 0)) << "no queue: no wait";
}

TEST(UnixMessages, AFullQueueAndAThreadWithoutOneRefusePosts) {
  ASSERT_TRUE(unix_open_queue());
  const int32_t me = unix_thread_id();
  // UNIX_QUEUE_LIMIT posts fill the queue exactly; the next one is refused.
  for (size_t i = 0; i < UNIX_QUEUE_LIMIT; ++i) ASSERT_TRUE(unix_post_thread_message(me, 7, i, 0));
  EXPECT_FALSE(unix_post_thread_message(me, 7, 0, 0));
  unix_close_queue();
  int32_t ended = 0;
  std::thread gone([&ended] {
    // The queue is opened but never closed here; the thread-local owner closes it as the thread
    // ends.
    unix_open_queue();
    ended = unix_thread_id();
  });
  gone.join();
  EXPECT_FALSE(unix_has_queue(ended)) << "a thread's queue goes with it";
  // A finished thread, 0 and -1 have no queue, so each protocol call fails: -1 from suspend and
  // resume, false from the rest.
  for (int32_t id : {ended, 0, -1}) {
    EXPECT_FALSE(unix_post_thread_message(id, 7, 0, 0)) << id;
    EXPECT_EQ(unix_suspend_thread(id), -1);
    EXPECT_EQ(unix_resume_thread(id), -1);
    EXPECT_FALSE(unix_restart_thread(id));
    EXPECT_FALSE(unix_stop_thread(id));
  }
}

// The worker under test counts its passes and its starts.
std::atomic<int> passes;
std::atomic<int> starts;
// Each start of the routine counts once, and each pass of its loop counts once until the
// checkpoint tells it to return.
void counting_routine() {
  starts++;
  while (!unix_worker_checkpoint()) {
    passes++;
    os_sleep_ms(0);
  }
}

// True once the count stays still over a few passes of the runner's loop:
// the worker waits at its checkpoint.
bool worker_held() {
  // A held worker stops counting, so 50 ms without a new pass counts as held; wait_until retries
  // up to its ceiling.
  return wait_until([] {
    const int before = passes;
    os_sleep_ms(50);
    return passes == before;
  });
}

struct runner {
  std::atomic<int32_t> id{0};
  std::atomic<int> result{-1};
  std::thread thread;
  // Resets the shared counters and runs unix_run_worker on a new thread; id is set before the
  // worker starts, so once passes is above 0 the id is valid.
  explicit runner(unix_thread_routine routine) {
    passes = 0;
    starts = 0;
    thread = std::thread([this, routine] {
      id = unix_thread_id();
      result = unix_run_worker(routine);
    });
  }
  // If a test failed before joining, the runner is stopped through its queue so the join can
  // finish.
  ~runner() {
    if (thread.joinable()) {
      unix_stop_thread(id);
      thread.join();
    }
  }
};

TEST(UnixWorker, SuspendedTwiceItRunsAgainAfterOneResumeAndStopEndsTheRunner) {
  runner r(counting_routine);
  ASSERT_TRUE(wait_until([] { return passes > 0; }));
  // Two suspends raise the count to 2; one resume sets it back to 0, so the worker runs again.
  ASSERT_EQ(unix_suspend_thread(r.id), 1);
  ASSERT_EQ(unix_suspend_thread(r.id), 1);
  ASSERT_TRUE(worker_held());
  const int held_at = passes;
  ASSERT_EQ(unix_resume_thread(r.id), 1);
  EXPECT_TRUE(wait_until([held_at] { return passes > held_at; }));
  // The runner thread has a queue, so unix_kill turns signal 15 into the stop message instead of
  // sending a signal.
  EXPECT_EQ(unix_kill(r.id, SIGTERM), 0) << "signal 15 reaches a runner as its stop message";
  r.thread.join();
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(starts, 1);
  // The runner opened its queue inside unix_run_worker, so it closed it again on return.
  EXPECT_FALSE(unix_has_queue(r.id));
}

TEST(UnixWorker, RestartRunsTheRoutineFromTheStartEvenWhenSuspended) {
  runner r(counting_routine);
  ASSERT_TRUE(wait_until([] { return passes > 0; }));
  ASSERT_EQ(unix_suspend_thread(r.id), 1);
  ASSERT_TRUE(worker_held());
  const int held_at = passes;
  // Restart ends the suspended routine at its checkpoint and starts a new one with its suspend
  // count reset, so starts reaches 2 and passes grows again.
  ASSERT_TRUE(unix_restart_thread(r.id));
  ASSERT_TRUE(wait_until([] { return starts == 2; }));
  EXPECT_TRUE(wait_until([held_at] { return passes > held_at; })) << "the new worker is not suspended";
  EXPECT_TRUE(unix_stop_thread(r.id));
  r.thread.join();
  EXPECT_EQ(r.result, 1);
}

TEST(UnixWorker, NoRoutineIsAMessageAndACheckpointOutsideAWorkerPasses) {
  msg_capture errors(msg_error_hook);
  EXPECT_EQ(unix_run_worker(nullptr), 0);
  EXPECT_NE(errors.text().find("no routine"), std::string::npos);
  // This thread runs no worker, so the checkpoint returns false at once.
  EXPECT_FALSE(unix_worker_checkpoint());
}

TEST(UnixSleep, SleepsAtLeastWhatWasAskedAndNothingForLessThanNothing) {
  const int64_t start = os_tick_ms();
  unix_sleep_ms(30);
  EXPECT_GE(os_tick_ms() - start, 30);
  // Negative and zero values must return without sleeping.
  unix_sleep_ms(-1000000);
  unix_sleep(-1);
  unix_sleep(0);
}

TEST(UnixRegex, AMatchRewritesTheStringItselfAndAnythingElseEmptiesTheBuffer) {
  msg_fatal_capture fatal;
  msg_capture errors(msg_error_hook);
  regexp *r = unix_regcmp("a(b+)c");
  ASSERT_NE(r, nullptr);
  // '&' is the whole match abbc and \1 the group bb; the third case needs 34 bytes of text in 16
  // and is emptied; abc fits in 4 bytes exactly with its terminator.
  struct {
    const char *string;
    size_t size;
    const char *out;
  } cases[] = {
      {"xabbcx [&] [\\1]", 64, "xabbcx [abbc] [bb]"},
      {"no match here", 64, ""},
      {"abc &&&&&&&&&&", 16, ""},  // does not fit
      {"abc", 4, "abc"},
  };
  for (const auto &c : cases) {
    char buffer[64];
    // Filling with '?' shows the buffer was written rather than left from before.
    memset(buffer, '?', sizeof buffer);
    EXPECT_EQ(unix_regex(r, c.string, buffer, c.size), 1);
    EXPECT_STREQ(buffer, c.out) << c.string;
  }
  char buffer[8] = "old";
  EXPECT_EQ(unix_regex(r, nullptr, buffer, sizeof buffer), 1);
  EXPECT_STREQ(buffer, "");
  strcpy(buffer, "old");
  EXPECT_EQ(unix_regex(nullptr, "abc", buffer, sizeof buffer), 1);
  EXPECT_STREQ(buffer, "");
  // A null buffer or a size of 0 gets nothing written and still gives 1.
  EXPECT_EQ(unix_regex(r, "abc", nullptr, 0), 1);
  EXPECT_EQ(unix_regex(r, "abc", buffer, 0), 1);
  free(r);
  // The message comes from the case that did not fit.
  EXPECT_NE(errors.text().find("cut to fit"), std::string::npos);

  EXPECT_EQ(fatal.text(), "");
  EXPECT_EQ(unix_regcmp("a(b"), nullptr);
  EXPECT_EQ(unix_regcmp(nullptr), nullptr);
  // Both failed compiles report on the fatal hook: one for the unmatched parenthesis, one for the
  // null pattern.
  EXPECT_NE(fatal.text().find("regexp(3): unmatched ()"), std::string::npos) << fatal.text();
  EXPECT_NE(fatal.text().find("regexp(3): NULL argument"), std::string::npos) << fatal.text();
}

}  // namespace
