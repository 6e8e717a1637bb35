#include "platform/os/os.h"

#include <dirent.h>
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
