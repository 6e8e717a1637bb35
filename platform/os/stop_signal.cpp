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
std::atomic<bool> main_parked{false};

int slot_of(int sig) {
  for (int i = 0; i < watched_count; ++i) {
    if (watched[i] == sig) return i;
  }
  return -1;
}

bool handled_before(const struct sigaction& a) {
  return (a.sa_flags & SA_SIGINFO) || (a.sa_handler != SIG_DFL && a.sa_handler != SIG_IGN);
}

// Only async-signal-safe calls: the earlier handler, sigaction, write.
void on_signal(int sig, siginfo_t* info, void* context) {
  const int saved = errno;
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

void watch() {
  int sig = next_signal(-1);
  const int i = slot_of(sig);
  const bool waited = i >= 0 && handled_before(previous[i]);
  bool again = false;
  if (waited) {
    // The run was asked to end its own way; it has the grace to do so.
    const int64_t deadline = os_tick_ms() + grace;
    for (int64_t left = grace; left > 0 && !again; left = deadline - os_tick_ms()) {
      if (const int second = next_signal(left)) {
        sig = second;
        again = true;
      }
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
