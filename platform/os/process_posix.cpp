/*
 * Starts programs with posix_spawnp and collects them with waitpid. When output is redirected, the
 * file is created fresh and spawn file actions give the child an empty standard input and send its
 * standard output and error to that file; the file_actions wrapper destroys the actions on every
 * way out.
 */
#include "platform/os/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace {

struct file_actions {
  posix_spawn_file_actions_t actions;
  bool ready = false;
  ~file_actions() {
    if (ready) posix_spawn_file_actions_destroy(&actions);
  }
};

}  // namespace

bool os_process_start(const char* const* argv, const char* output_path, os_process* out) {
  out->pid = 0;
  if (argv == nullptr || argv[0] == nullptr || argv[0][0] == '\0') return false;
  file_actions fa;
  int fd = -1;
  if (output_path != nullptr) {
    // O_EXCL with O_CREAT fails when anything, a link included, is already at the name; O_CLOEXEC
    // leaves the descriptor out of the child except through the dup2 actions.
    fd = open(output_path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    if (posix_spawn_file_actions_init(&fa.actions) != 0) {
      close(fd);
      return false;
    }
    fa.ready = true;
    posix_spawn_file_actions_addopen(&fa.actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&fa.actions, fd, 1);
    posix_spawn_file_actions_adddup2(&fa.actions, fd, 2);
  }
  pid_t pid = 0;
  // The vector is only read; posix_spawn's prototype predates const.
  char* const* args = const_cast<char* const*>(argv);
  const int rc = posix_spawnp(&pid, argv[0], fa.ready ? &fa.actions : nullptr, nullptr, args, environ);
  // The parent has no further use for the descriptor, whether or not the spawn succeeded.
  if (fd >= 0) close(fd);
  if (rc != 0) {
    // posix_spawnp returns its error rather than setting errno, so it is copied there for callers.
    errno = rc;
    return false;
  }
  out->pid = pid;
  return true;
}

int os_process_wait(os_process process) {
  if (process.pid <= 0) return -1;
  int status = 0;
  pid_t r;
  do {
    r = waitpid(process.pid, &status, 0);
  } while (r < 0 && errno == EINTR);
  if (r != process.pid) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

bool os_process_finished(os_process process) {
  if (process.pid <= 0) return true;
  int status = 0;
  const pid_t r = waitpid(process.pid, &status, WNOHANG);
  // ECHILD means there is no such child left to wait for, so it counts as finished.
  return r == process.pid || (r < 0 && errno == ECHILD);
}
