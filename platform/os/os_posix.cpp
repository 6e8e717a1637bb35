#include "platform/os/os.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

int64_t os_tick_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void os_sleep_ms(uint32_t msecs) {
  if (msecs == 0) {
    sched_yield();
    return;
  }
  timespec ts{static_cast<time_t>(msecs / 1000), static_cast<long>(msecs % 1000) * 1000000L};
  // A signal handler must not cut the sleep short.
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

bool os_user_name(char* buf, size_t size) {
  if (buf == nullptr || size == 0) return false;
  passwd pw;
  passwd* found = nullptr;
  char scratch[4096];
  if (getpwuid_r(geteuid(), &pw, scratch, sizeof scratch, &found) != 0 || found == nullptr ||
      found->pw_name == nullptr) {
    return false;
  }
  const size_t n = strlen(found->pw_name);
  if (n >= size) return false;
  memcpy(buf, found->pw_name, n + 1);
  return true;
}

bool os_query_disk_space(const char* path, os_disk_space* out) {
  struct statvfs vfs;
  if (path == nullptr || statvfs(path, &vfs) != 0) return false;
  out->block_size = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
  out->total_blocks = vfs.f_blocks;
  out->free_blocks = vfs.f_bavail;
  return true;
}

bool os_list_directory(const char* path, os_dir_visit visit, void* context) {
  DIR* dir = opendir(path);
  if (dir == nullptr) return false;
  std::string full;
  while (dirent* e = readdir(dir)) {
    full.assign(path);
    if (full.empty() || full.back() != '/') full += '/';
    full += e->d_name;
    struct stat st;
    bool is_dir = false;
    bool plain = false;
    if (lstat(full.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) {
        is_dir = true;
        plain = (st.st_mode & S_IWUSR) != 0;
      } else if (S_ISLNK(st.st_mode)) {
        // A link is listed with what it points to, but never as plain.
        struct stat target;
        is_dir = stat(full.c_str(), &target) == 0 && S_ISDIR(target.st_mode);
      }
    }
    if (!visit(context, e->d_name, is_dir, plain)) break;
  }
  closedir(dir);
  return true;
}

bool os_delete_file(const char* path) {
  struct stat st;
  if (path == nullptr || lstat(path, &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return unlink(path) == 0;
}

bool os_remove_directory(const char* path) { return path != nullptr && rmdir(path) == 0; }

namespace {

// Why a path that would not open is not simply missing, or null when it is.
const char* open_failure(const char* path, int error) {
  struct stat link;
  switch (error) {
    case ENOENT:
      // A name that is there but leads nowhere is a mistake worth a word.
      return lstat(path, &link) == 0 && S_ISLNK(link.st_mode) ? "it is a link to a file that does not exist" : nullptr;
    case ENOTDIR: return nullptr;
    case ENXIO:
      // A pipe no one reads, opened for writing, or a socket.
      return stat(path, &link) == 0 && os_not_regular(link.st_mode) ? os_not_regular(link.st_mode) : strerror(error);
    case ELOOP: {
      // An output is opened without following a link at its name: the
      // reason says what the link leads to.
      struct stat target;
      if (lstat(path, &link) == 0 && S_ISLNK(link.st_mode)) {
        if (stat(path, &target) == 0) {
          const char* kind = os_not_regular(target.st_mode);
          return kind ? kind : "it is a link";
        }
        if (errno == ENOENT) return "it is a link to a file that does not exist";
      }
      return "it is a link that leads back to itself";
    }
    case EISDIR: return "it is a directory";
    case EACCES: return "permission denied";
    default: return strerror(error);
  }
}

// Opens without blocking (a named pipe without a peer, a device); with
// O_CREAT in flags the file is made only where nothing is, as a link to
// nothing would otherwise make its target, wherever it points.
int open_at_once(const char* path, int flags, mode_t mode, const char** why) {
  const int opened = (flags & ~(O_TRUNC | O_CREAT)) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int fd = open(path, opened);
  if (fd < 0 && errno == ENOENT && (flags & O_CREAT)) fd = open(path, opened | O_CREAT | O_EXCL, mode);
  if (fd < 0 && errno == EEXIST) errno = ENOENT;
  if (fd < 0) {
    const int error = errno;
    if (why) *why = open_failure(path, error);
    errno = error;
  }
  return fd;
}

// fd when it is a regular file of at most max_bytes (0: any), emptied when
// asked and blocking again; else -1 with errno and *why, fd closed.
int keep_regular(int fd, size_t max_bytes, bool empty, const char** why) {
  struct stat st;
  const char* reason = nullptr;
  int error = 0;
  if (fstat(fd, &st) != 0) {
    error = errno;
  } else if ((reason = os_not_regular(st.st_mode))) {
    error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  } else if (max_bytes && static_cast<uint64_t>(st.st_size) > max_bytes) {
    reason = "it is larger than the run reads";
    error = EFBIG;
  } else if ((empty && ftruncate(fd, 0) != 0) || fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    error = errno;
  }
  if (!error) return fd;
  if (why) *why = reason ? reason : strerror(error);
  close(fd);
  errno = error;
  return -1;
}

}  // namespace

const char* os_not_regular(unsigned mode) {
  if (S_ISDIR(mode)) return "it is a directory";
  if (S_ISFIFO(mode)) return "it is a named pipe";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device";
  if (S_ISSOCK(mode)) return "it is a socket";
  return S_ISREG(mode) ? nullptr : "it is not a regular file";
}

int os_open_regular_file(const char* path, size_t max_bytes, bool create, const char** why) {
  if (why) *why = nullptr;
  if (!path || !*path) {
    errno = ENOENT;
    return -1;
  }
  const int fd = open_at_once(path, O_RDONLY | (create ? O_CREAT : 0), 0600, why);
  return fd < 0 ? -1 : keep_regular(fd, max_bytes, false, why);
}

int os_open_regular_output(const char* path, int flags, const char** why) {
  if (why) *why = nullptr;
  if (!path || !*path) {
    errno = ENOENT;
    return -1;
  }
  // Emptied only once it is known to be a file: emptying a device is not
  // harmless. A link at its name is refused, as what it leads to may be any
  // file of the user's.
  const int fd = open_at_once(path, flags | O_NOFOLLOW, 0666, why);
  return fd < 0 ? -1 : keep_regular(fd, 0, flags & O_TRUNC, why);
}
