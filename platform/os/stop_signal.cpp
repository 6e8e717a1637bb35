#include "platform/os/stop_signal.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/os/os.h"

namespace {

constexpr int watched[] = {SIGTERM, SIGINT};
constexpr int watched_count = sizeof watched / sizeof watched[0];

struct sigaction previous[watched_count];
struct sigaction ours;
int wake_pipe[2] = {-1, -1};
uint32_t grace = 0, fuse = 0;
std::atomic<bool> exiting{false};
bool installed = false;
pthread_t main_thread;
clockid_t main_clock;
std::atomic<bool> main_parked{false};
std::atomic<int> arrived{0};
std::atomic<uint32_t> progress{0};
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

// Returns when the run, asked to end its own way, is stuck (0) or a second
// signal came (that signal). The judgement is made at the end of each grace,
// on the main thread's processor time, so that it holds however loaded the
// machine is: a step that works, or waits and says so, is let finish; one
// that neither runs nor says anything, or has run for a grace already, is
// not going to end.
int wait_until_stuck() {
  const int64_t grace_ns = int64_t(grace) * 1000000;
  const int64_t at_signal = main_ran_ns();
  int64_t before = at_signal;
  uint32_t said = progress.load();
  for (;;) {
    if (const int second = next_signal(grace)) return second;
    // An exit under way ends by itself, within the fuse.
    if (exiting.load()) return 0;
    const int64_t now = main_ran_ns();
    const uint32_t saying = progress.load();
    const bool blocked = (now < 0 || (now - before) * 100 < grace_ns) && saying == said;
    if (blocked || now - at_signal >= grace_ns) return 0;
    before = now;
    said = saying;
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

bool os_stop_signal_install(uint32_t grace_ms, uint32_t fuse_ms) {
  if (installed) return true;
  if (pthread_getcpuclockid(pthread_self(), &main_clock) != 0) return false;
  if (pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  // The reading end blocks in poll, not in read.
  fcntl(wake_pipe[0], F_SETFL, fcntl(wake_pipe[0], F_GETFL) & ~O_NONBLOCK);
  grace = grace_ms;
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
