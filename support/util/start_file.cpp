#include "support/util/start_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

FILE* kx_open_start_file(const char* path) {
  if (!path || !*path) return nullptr;
  // Non-blocking, so that opening a named pipe with no writer returns at
  // once; the descriptor is made blocking again once it is known to be a file.
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (const char* why = open_failure(path, errno)) {
      KX_PRINT_ERROR("%s cannot be read (%s); it is taken as missing\n", path, why);
    }
    return nullptr;
  }
  struct stat st;
  const char* why = fstat(fd, &st) != 0 ? strerror(errno) : not_regular(st.st_mode);
  if (!why && size_t(st.st_size) > max_bytes) why = "it is larger than the run reads at start-up";
  if (!why && fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) why = strerror(errno);
  FILE* file = why ? nullptr : fdopen(fd, "r");
  if (!file) {
    if (!why) why = strerror(errno);
    KX_PRINT_ERROR("%s cannot be read (%s); it is taken as missing\n", path, why);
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
