#include "support/util/start_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "support/util/msg.h"

namespace {

size_t max_bytes = KX_START_FILE_MAX;

// Why a path that would not open is not simply missing, or null when it is.
const char* open_failure(const char* path, int error) {
  struct stat link;
  switch (error) {
    case ENOENT:
      // A name that is there but leads nowhere is a mistake worth a word.
      return lstat(path, &link) == 0 && S_ISLNK(link.st_mode) ? "it is a link to a file that does not exist" : nullptr;
    case ENOTDIR: return nullptr;
    case ELOOP: return "it is a link that leads back to itself";
    case EISDIR: return "it is a directory";
    case EACCES: return "permission denied";
    default: return strerror(error);
  }
}

const char* not_regular(mode_t mode) {
  if (S_ISDIR(mode)) return "it is a directory";
  if (S_ISFIFO(mode)) return "it is a named pipe";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device";
  if (S_ISSOCK(mode)) return "it is a socket";
  return S_ISREG(mode) ? nullptr : "it is not a regular file";
}

}  // namespace

int kx_open_regular_file(const char* path, const kx_file_rules& rules) {
  if (!path || !*path) {
    errno = ENOENT;
    return -1;
  }
  // Non-blocking, so that opening a named pipe with no writer returns at
  // once; the descriptor is made blocking again once it is known to be a file.
  const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int fd = open(path, flags);
  // Made only where nothing is: a link to nothing would otherwise make its
  // target, wherever it points.
  if (fd < 0 && errno == ENOENT && rules.create) fd = open(path, flags | O_CREAT | O_EXCL, 0600);
  if (fd < 0 && errno == EEXIST) errno = ENOENT;
  if (fd < 0) {
    const int error = errno;
    if (const char* why = open_failure(path, error)) {
      KX_PRINT_ERROR("%s cannot be read (%s); %s\n", path, why, rules.outcome);
    }
    errno = error;
    return -1;
  }
  struct stat st;
  int error = 0;
  const char* why = nullptr;
  const size_t bound = rules.max_bytes > max_bytes ? max_bytes : rules.max_bytes;
  if (fstat(fd, &st) != 0) {
    error = errno;
  } else if ((why = not_regular(st.st_mode))) {
    error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  } else if (rules.max_bytes && size_t(st.st_size) > bound) {
    why = "it is larger than the run reads";
    error = EFBIG;
  } else if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    error = errno;
  }
  if (error) {
    KX_PRINT_ERROR("%s cannot be read (%s); %s\n", path, why ? why : strerror(error), rules.outcome);
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

FILE* kx_open_start_file(const char* path) {
  const int fd = kx_open_regular_file(path, kx_file_rules{});
  if (fd < 0) return nullptr;
  FILE* file = fdopen(fd, "r");
  if (!file) {
    KX_PRINT_ERROR("%s cannot be read (%s); it is taken as missing\n", path, strerror(errno));
    close(fd);
  }
  return file;
}

void kx_set_start_file_max_for_tests(size_t bytes) { max_bytes = bytes ? bytes : KX_START_FILE_MAX; }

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
  } else if (!(why = not_regular(st.st_mode)) &&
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
