#include "platform/os/stop_signal.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>

#include "platform/os/os.h"

namespace {

constexpr int watched[] = {SIGTERM, SIGINT};
constexpr int watched_count = sizeof watched / sizeof watched[0];

struct sigaction previous[watched_count];
struct sigaction ours;
int wake_pipe[2] = {-1, -1};
uint32_t grace = 0, ceiling = 0, fuse = 0;
std::atomic<bool> exiting{false};
bool installed = false;
pthread_t main_thread;
clockid_t main_clock;
std::atomic<bool> main_parked{false};
std::atomic<int> arrived{0};
std::atomic<uint32_t> progress{0};
// The main thread's /proc stat file, for its scheduler state; -1 without.
int main_stat_fd = -1;
constexpr int samples_per_grace = 50;
static_assert(std::atomic<int>::is_always_lock_free, "set in a signal handler");

int slot_of(int sig) {
  for (int i = 0; i < watched_count; ++i) {
    if (watched[i] == sig) return i;
  }
  return -1;
}

bool handled_before(const struct sigaction& a) {
  return (a.sa_flags & SA_SIGINFO) || (a.sa_handler != SIG_DFL && a.sa_handler != SIG_IGN);
}

// Only async-signal-safe calls: a lock-free store, the earlier handler,
// sigaction, write.
void on_signal(int sig, siginfo_t* info, void* context) {
  const int saved = errno;
  arrived.store(sig);
  const int i = slot_of(sig);
  if (i >= 0 && handled_before(previous[i])) {
    if (previous[i].sa_flags & SA_SIGINFO) {
      previous[i].sa_sigaction(sig, info, context);
    } else {
      previous[i].sa_handler(sig);
    }
    // The earlier handler may put itself back in place of this one.
    sigaction(sig, &ours, nullptr);
  }
  const unsigned char byte = static_cast<unsigned char>(sig);
  ssize_t ignored = write(wake_pipe[1], &byte, 1);
  (void)ignored;
  errno = saved;
}

void say(const char* text) {
  ssize_t ignored = write(STDERR_FILENO, text, strlen(text));
  (void)ignored;
}

// The main thread waits here, interrupted wherever it was, while the exit
// handlers run on the watchdog's thread: they free what it may be using.
void park(int) {
  main_parked.store(true);
  for (;;) pause();
}

void park_main_thread() {
  if (pthread_equal(pthread_self(), main_thread)) return;
  struct sigaction p = {};
  p.sa_handler = park;
  sigfillset(&p.sa_mask);
  if (sigaction(SIGRTMIN, &p, nullptr) != 0 || pthread_kill(main_thread, SIGRTMIN) != 0) return;
  // A main thread that blocks the signal, or has ended, is not waited for
  // beyond a second; the fuse bounds the rest.
  const int64_t deadline = os_tick_ms() + 1000;
  while (!main_parked.load() && os_tick_ms() < deadline) {
    const timespec pause_ms{0, 1000 * 1000};
    nanosleep(&pause_ms, nullptr);
  }
}

// The next signal number, or 0 when the wait (ms, -1 for ever) ran out.
int next_signal(int64_t wait_ms) {
  for (;;) {
    pollfd p{wake_pipe[0], POLLIN, 0};
    const int r = poll(&p, 1, wait_ms < 0 ? -1 : static_cast<int>(wait_ms));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return 0;
    unsigned char byte = 0;
    if (read(wake_pipe[0], &byte, 1) == 1) return byte;
  }
}

// The main thread's processor time in ns; -1 once it has ended.
int64_t main_ran_ns() {
  timespec t;
  if (clock_gettime(main_clock, &t) != 0) return -1;
  return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

enum class main_state { wants_processor, asleep, unknown, gone };

// The main thread's scheduler state now. Running and waiting for a
// processor read the same ('R'): both are a thread at work, however little
// of the processor a loaded machine gives it.
main_state main_state_now() {
  if (main_stat_fd < 0) return main_state::unknown;
  char text[256];
  const ssize_t n = pread(main_stat_fd, text, sizeof text - 1, 0);
  if (n <= 0) return main_state::gone;
  text[n] = '\0';
  // "tid (name) S ...", where the name may hold spaces and parentheses.
  const char* name_end = strrchr(text, ')');
  if (name_end == nullptr || name_end[1] != ' ') return main_state::unknown;
  switch (name_end[2]) {
    case 'R':
      return main_state::wants_processor;
    case 'Z':
    case 'X':
      return main_state::gone;
    default:
      return main_state::asleep;
  }
}

// Returns when the run, asked to end its own way, is stuck (0) or a second
// signal came (that signal), by the rule the header states, judged at the
// end of each grace. The moments the main thread's state is sampled at are
// drawn at random, so that a thread that wakes on a period of its own is
// caught awake no more often than it is.
int wait_until_stuck() {
  const int64_t start = os_tick_ms();
  const int64_t grace_ns = int64_t(grace) * 1000000;
  const int64_t step_ms = std::max<int64_t>(1, grace / samples_per_grace);
  const int64_t at_signal = main_ran_ns();
  std::minstd_rand moments(static_cast<uint32_t>(start) | 1);
  for (int graces = 1;; ++graces) {
    const int64_t end = start + int64_t(graces) * grace;
    const uint32_t said = progress.load();
    int samples = 0, wanting = 0;
    for (int64_t now = os_tick_ms(); now < end; now = os_tick_ms()) {
      const int64_t wait = step_ms / 2 + int64_t(moments() % uint64_t(step_ms + 1));
      if (const int second = next_signal(std::min(end - now, wait))) return second;
      // An exit under way ends by itself, within the fuse.
      if (exiting.load()) return 0;
      switch (main_state_now()) {
        case main_state::gone:
          return 0;
        case main_state::wants_processor:
          ++wanting;
          ++samples;
          break;
        case main_state::asleep:
          ++samples;
          break;
        case main_state::unknown:
          break;
      }
    }
    // A watchdog that a loaded machine let look too seldom leaves the
    // judgement to the next grace.
    const bool asleep = samples >= samples_per_grace / 5 && wanting * 2 < samples && progress.load() == said;
    const int64_t ran = main_ran_ns();
    if (asleep || ran < 0 || ran - at_signal >= grace_ns || end - start >= int64_t(ceiling)) return 0;
  }
}

void watch() {
  int sig = next_signal(-1);
  const int i = slot_of(sig);
  const bool waited = i >= 0 && handled_before(previous[i]);
  bool again = false;
  if (waited) {
    if (const int second = wait_until_stuck()) {
      sig = second;
      again = true;
    }
  }
  // Whatever happens now, the process ends within the fuse.
  signal(SIGALRM, SIG_DFL);
  alarm((fuse + 999) / 1000);
  if (exiting.exchange(true)) return;  // the exit handlers are running already
  say(waited && !again ? "The run did not end after the signal; it is ended now\n" : "The run is ended by a signal\n");
  park_main_thread();
  exit(128 + sig);
}

void mark_exiting() { exiting.store(true); }

}  // namespace

bool os_stop_signal_install(uint32_t grace_ms, uint32_t ceiling_ms, uint32_t fuse_ms) {
  if (installed) return true;
  if (pthread_getcpuclockid(pthread_self(), &main_clock) != 0) return false;
  if (pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  char stat_path[64];
  snprintf(stat_path, sizeof stat_path, "/proc/self/task/%d/stat", static_cast<int>(gettid()));
  main_stat_fd = open(stat_path, O_RDONLY | O_CLOEXEC);
  // The reading end blocks in poll, not in read.
  fcntl(wake_pipe[0], F_SETFL, fcntl(wake_pipe[0], F_GETFL) & ~O_NONBLOCK);
  grace = grace_ms;
  ceiling = ceiling_ms;
  fuse = fuse_ms ? fuse_ms : 1000;
  main_thread = pthread_self();
  // Run before the exit handlers registered earlier, so that the watchdog
  // knows an exit has begun and does not start a second one.
  atexit(mark_exiting);
  std::thread(watch).detach();
  ours = {};
  ours.sa_sigaction = on_signal;
  ours.sa_flags = SA_SIGINFO;
  sigfillset(&ours.sa_mask);
  for (int i = 0; i < watched_count; ++i) {
    sigaction(watched[i], nullptr, &previous[i]);
    if (previous[i].sa_handler == SIG_IGN && !(previous[i].sa_flags & SA_SIGINFO)) continue;
    sigaction(watched[i], &ours, nullptr);
  }
  installed = true;
  return true;
}

bool os_stop_signal_arrived() { return arrived.load() != 0; }

void os_stop_signal_progress() { progress.fetch_add(1); }
