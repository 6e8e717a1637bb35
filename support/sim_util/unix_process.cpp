// Programs, signals, sleeps and the regular-expression pair.
#include "support/sim_util/unix_process.h"

#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

#include "platform/os/process.h"
#include "support/util/msg.h"

namespace {

// The longest argument vector a start accepts; far beyond what exec takes.
constexpr int kMaxArguments = 1 << 16;

// One program started by unix_spawn and not yet collected; the records form a singly linked list
// headed by spawned, newest first, and each is allocated with malloc and freed once it leaves the
// list.
struct spawn_record {
  os_process process;
  spawn_record *next;
};

std::mutex spawn_lock;
spawn_record *spawned = nullptr;
// Set only when atexit accepts unix_free_spawned, so a failed registration is tried again at the
// next start.
bool handler_registered = false;

// The record of id, unlinked from the list; null when there is none.
// Called with spawn_lock held.
spawn_record *take_spawned(int32_t id) {
  // Walking the address of each link lets the head and an inner record be unlinked the same way,
  // by rewriting *link to skip the record.
  for (spawn_record **link = &spawned; *link != nullptr; link = &(*link)->next) {
    if ((*link)->process.pid == id) {
      spawn_record *r = *link;
      *link = r->next;
      return r;
    }
  }
  return nullptr;
}

bool is_spawned(int32_t id) {
  for (spawn_record *r = spawned; r != nullptr; r = r->next) {
    if (r->process.pid == id) return true;
  }
  return false;
}

// nanosleep writes the time still left back into ts, so a sleep cut short by a signal resumes with
// only the remainder; any other error ends the loop.
void sleep_for(timespec ts) {
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

}  // namespace

int32_t unix_thread_id() { return static_cast<int32_t>(syscall(SYS_gettid)); }

int32_t unix_spawn(int argc, const char *const *argv) {
  if (argc < 1 || argc > kMaxArguments || argv == nullptr) {
    KX_PRINT_ERROR("unix_spawn: no program to start (%d arguments)\n", argc);
    return 0;
  }
  for (int i = 0; i < argc; ++i) {
    if (argv[i] == nullptr) {
      KX_PRINT_ERROR("unix_spawn: argument %d of %d is missing\n", i, argc);
      return 0;
    }
  }
  if (argv[0][0] == '\0') {
    KX_PRINT_ERROR("unix_spawn: the program's name is empty\n");
    return 0;
  }
  // The copy gains the null terminator that exec needs, since the caller's argv[argc] need not be
  // null.
  auto **words = static_cast<const char **>(malloc(sizeof(char *) * (static_cast<size_t>(argc) + 1)));
  auto *r = static_cast<spawn_record *>(malloc(sizeof(spawn_record)));
  if (words == nullptr || r == nullptr) {
    free(words);
    free(r);
    KX_PRINT_ERROR("unix_spawn: out of memory for %d arguments\n", argc);
    return 0;
  }
  memcpy(words, argv, sizeof(char *) * static_cast<size_t>(argc));
  words[argc] = nullptr;
  const bool started = os_process_start(words, nullptr, &r->process);
  // errno is read straight after the start, before free can change it, so the message names the
  // start's own error.
  const int error = errno;
  free(words);
  if (!started) {
    free(r);
    KX_PRINT_ERROR("unix_spawn: cannot start \"%.200s\" (%s)\n", argv[0], strerror(error));
    return 0;
  }
  std::lock_guard<std::mutex> hold(spawn_lock);
  if (!handler_registered) handler_registered = atexit(unix_free_spawned) == 0;
  r->next = spawned;
  spawned = r;
  return r->process.pid;
}

bool unix_find_spawned(int32_t id) {
  std::lock_guard<std::mutex> hold(spawn_lock);
  return id > 0 && is_spawned(id);
}

int unix_kill_spawned(int32_t id) {
  spawn_record *r;
  {
    std::lock_guard<std::mutex> hold(spawn_lock);
    r = id > 0 ? take_spawned(id) : nullptr;
  }
  // The record is unlinked before the kill, and the program is not collected until
  // os_process_wait, so its pid cannot have been reused when the signal is sent.
  if (r == nullptr) return 0;
  kill(r->process.pid, SIGKILL);
  os_process_wait(r->process);
  free(r);
  return 1;
}

int unix_wait_spawned(int32_t id) {
  spawn_record *r;
  {
    std::lock_guard<std::mutex> hold(spawn_lock);
    r = id > 0 ? take_spawned(id) : nullptr;
  }
  if (r == nullptr) return -1;
  const int code = os_process_wait(r->process);
  free(r);
  return code;
}

void unix_free_spawned() {
  std::lock_guard<std::mutex> hold(spawn_lock);
  // Records are freed without waiting, so programs still running are left running and uncollected.
  while (spawned != nullptr) {
    spawn_record *r = spawned;
    spawned = r->next;
    free(r);
  }
}

int unix_kill(int32_t id, int signal) {
  if (id <= 0) {
    KX_PRINT_ERROR("unix_kill: %d names no thread or program\n", id);
    return 0;
  }
  // Other signals are ignored without a message; the result is 0 in every case.
  if (signal != SIGKILL && signal != SIGTERM) return 0;
  // A thread with a queue comes first: it gets the stop message whichever of the two signals was
  // asked for, and no signal is sent.
  if (unix_has_queue(id)) {
    unix_stop_thread(id);
    return 0;
  }
  // Under the lock a collected program cannot slip away between the look-up
  // and the signal, so its id cannot have been given to another process.
  std::lock_guard<std::mutex> hold(spawn_lock);
  if (is_spawned(id)) kill(id, signal);
  return 0;
}

void unix_sleep(int seconds) {
  if (seconds > 0) sleep_for(timespec{static_cast<time_t>(seconds), 0});
}

void unix_sleep_ms(int milliseconds) {
  if (milliseconds > 0) {
    // nanosleep wants whole seconds plus nanoseconds below one second: 1500 ms gives {1,
    // 500000000}.
    sleep_for(timespec{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L});
  }
}

regexp *unix_regcmp(const char *pattern) { return regexp_compile(pattern); }

int unix_regex(regexp *expression, const char *string, char *buffer, size_t size) {
  if (buffer == nullptr || size == 0) return 1;
  // Emptied first, so a null expression or string, or no match, leaves an empty terminated buffer.
  buffer[0] = '\0';
  if (expression == nullptr || string == nullptr) return 1;
  if (regexp_execute(expression, string) == 1 && regsub(expression, string, buffer, size) != 0) {
    // A cut text is no substitution: the caller gets none rather than part.
    buffer[0] = '\0';
  }
  return 1;
}
