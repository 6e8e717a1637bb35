/*
 * Opens files under rules: regular files for reading within a byte bound, output streams, and
 * replacement of a file by writing a temporary beside it and renaming it over the target. Refusals
 * are reported through KX_PRINT_ERROR with errno restored afterwards, so callers can still inspect
 * the cause. A replacement is kx_replace_begin, then writes to its out stream, then
 * kx_replace_commit. max_bytes caps every read bound for the process and can be lowered for tests.
 */
#include "support/util/start_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/os/os.h"
#include "support/util/msg.h"

namespace {

// Set through kx_set_start_file_max_for_tests; passing 0 there restores KX_START_FILE_MAX.
size_t max_bytes = KX_START_FILE_MAX;

}  // namespace

int kx_open_regular_file(const char* path, const kx_file_rules& rules) {
  // The smaller of the two wins, so no caller can raise the process cap.
  const size_t bound = rules.max_bytes > max_bytes ? max_bytes : rules.max_bytes;
  const char* why = nullptr;
  const int fd = os_open_regular_file(path, bound, rules.create, &why);
  if (fd < 0) kx_report_refused_file(path, why, rules.outcome);
  return fd;
}

void kx_report_refused_file(const char* path, const char* why, const char* outcome) {
  if (!why) return;
  // Printing may change errno, and callers read it after a refusal.
  const int error = errno;
  KX_PRINT_ERROR("%s cannot be read (%s); %s\n", path, why, outcome);
  errno = error;
}

FILE* kx_open_output_stream(const char* path, const char* mode) {
  if (!path || !*path || !mode) return nullptr;
  // Any mode beginning with 'a' appends; everything else truncates and is opened as "w".
  const bool append = mode[0] == 'a';
  const char* why = nullptr;
  const int fd = os_open_regular_output(path, O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC), &why);
  FILE* file = fd < 0 ? nullptr : fdopen(fd, append ? "a" : "w");
  if (!file) {
    const int error = errno;
    if (fd >= 0) close(fd);
    // Only these errors, and only with a reason from the os layer, produce a message; other
    // failures stay silent and leave errno for the caller.
    const bool special = error == EINVAL || error == EISDIR || error == ELOOP || error == ENXIO || error == ENOENT;
    if (why && special) KX_PRINT_ERROR("%s is not written (%s)\n", path, why);
    errno = error;
  }
  return file;
}

FILE* kx_open_regular_stream(const char* path, const kx_file_rules& rules) {
  const int fd = kx_open_regular_file(path, rules);
  if (fd < 0) return nullptr;
  FILE* file = fdopen(fd, "r");
  if (!file) {
    kx_report_refused_file(path, strerror(errno), rules.outcome);
    // No FILE took ownership, so the descriptor must be closed here.
    close(fd);
  }
  return file;
}

FILE* kx_open_start_file(const char* path) { return kx_open_regular_stream(path, kx_file_rules{}); }

void kx_set_start_file_max_for_tests(size_t bytes) { max_bytes = bytes ? bytes : KX_START_FILE_MAX; }

// Counts newlines plus one: an empty file gives 1, "a\nb" gives 2. The file is rewound so the
// caller reads from the start, and the count is capped at INT32_MAX / 2.
int32_t kx_count_start_file_lines(FILE* file) {
  char chunk[1 << 16];
  int64_t lines = 1;
  for (size_t n; (n = fread(chunk, 1, sizeof chunk, file)) > 0;) {
    for (const char* p = chunk; (p = static_cast<const char*>(memchr(p, '\n', size_t(chunk + n - p))));) {
      ++lines;
      ++p;
    }
  }
  rewind(file);
  return lines > INT32_MAX / 2 ? INT32_MAX / 2 : int32_t(lines);
}

// A missing file is created with mode 0644; an existing one must be a writable regular file, not a
// link, and its permission bits are copied to the temporary. The temporary lives in the same
// folder, so the rename in commit replaces the target in one step.
kx_replacement kx_replace_begin(const char* path) {
  kx_replacement r;
  if (!path || !*path) return r;
  struct stat st;
  mode_t mode = 0644;
  const char* why = nullptr;
  if (lstat(path, &st) != 0) {
    if (errno != ENOENT) why = strerror(errno);
  } else if (S_ISLNK(st.st_mode)) {
    why = "it is a link";
  } else if (!(why = os_not_regular(st.st_mode)) &&
             (access(path, W_OK) != 0 || !(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)))) {
    // A file nobody may write is kept, even from a user the system lets.
    why = "the run may not replace it";
  } else {
    mode = st.st_mode & 0777;
  }
  std::string temp = std::string(path) + ".XXXXXX";
  int fd = -1;
  if (!why) {
    fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) why = errno == EACCES ? "the run may not write in its folder" : strerror(errno);
  }
  if (!why && fchmod(fd, mode) != 0) why = strerror(errno);
  if (!why && !(r.out = fdopen(fd, "w"))) why = strerror(errno);
  if (why) {
    KX_PRINT_ERROR("%s is not written (%s)\n", path, why);
    if (fd >= 0) {
      close(fd);
      unlink(temp.c_str());
    }
    return r;
  }
  r.temp = std::move(temp);
  r.path = path;
  return r;
}

bool kx_replace_commit(kx_replacement* r) {
  if (!r || !r->out) return false;
  int error = 0;
  // A stream error need not set errno, so EIO stands in for 0.
  if (fflush(r->out) != 0 || ferror(r->out) || fsync(fileno(r->out)) != 0) error = errno ? errno : EIO;
  if (fclose(r->out) != 0 && !error) error = errno;
  if (!error && rename(r->temp.c_str(), r->path.c_str()) != 0) error = errno;
  if (error) {
    KX_PRINT_ERROR("%s is not written (%s); the old file is kept\n", r->path.c_str(), strerror(error));
    unlink(r->temp.c_str());
  }
  *r = kx_replacement{};
  return error == 0;
}
