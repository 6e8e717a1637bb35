// Paths, files and whole trees.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/os/os.h"
#include "support/osi/osi.h"

namespace {

unsigned temp_counter = 0;

std::string join_path(const char* directory, const char* name) {
  std::string path(directory);
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

std::string directory_of(const char* path) {
  const char* slash = strrchr(path, '/');
  if (slash == nullptr) return ".";
  if (slash == path) return "/";
  return std::string(path, static_cast<size_t>(slash - path));
}

struct listing {
  std::vector<std::string> files;
  std::vector<std::string> dirs;
};

bool collect(void* context, const char* name, bool is_dir, bool) {
  if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) return true;
  auto* l = static_cast<listing*>(context);
  (is_dir ? l->dirs : l->files).emplace_back(name);
  return true;
}

bool is_real_directory(const char* path) {
  struct stat st;
  return lstat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

uint32_t clamp32(uint64_t n) { return n > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(n); }

}  // namespace

char* osi_getcwd(char* buf, size_t size) { return getcwd(buf, size); }

int osi_access(const char* path, int mode) {
  if (path == nullptr) return -1;
  return access(path, mode & (R_OK | W_OK)) == 0 ? 0 : -1;
}

int osi_mkdir(const char* path) { return path == nullptr ? -1 : mkdir(path, 0777); }

int osi_delete_file(const char* path) { return path != nullptr && os_delete_file(path) ? 1 : 0; }

bool osi_is_directory(const char* path) {
  struct stat st;
  return path != nullptr && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

int osi_copy_file(const char* source, const char* destination) {
  if (source == nullptr || destination == nullptr) return -1;
  // Only regular files: a pipe or a device would block the copy or never end.
  const int from = os_open_regular_file(source, 0, false, nullptr);
  FILE* in = from < 0 ? nullptr : fdopen(from, "rb");
  if (in == nullptr) {
    if (from >= 0) close(from);
    return -1;
  }
  const int to = os_open_regular_output(destination, O_WRONLY | O_CREAT | O_TRUNC, nullptr);
  FILE* out = to < 0 ? nullptr : fdopen(to, "wb");
  if (out == nullptr) {
    if (to >= 0) close(to);
    fclose(in);
    return -1;
  }
  char buf[65536];
  size_t n;
  bool ok = true;
  while ((n = fread(buf, 1, sizeof buf, in)) > 0) {
    if (fwrite(buf, 1, n, out) != n) {
      ok = false;
      break;
    }
  }
  if (ferror(in)) ok = false;
  fclose(in);
  // A full disk shows only when the buffered rest is written out.
  if (fclose(out) != 0) ok = false;
  return ok ? 0 : -1;
}

char* osi_temp_name(const char* directory, const char* prefix) {
  std::string dir;
  if (directory != nullptr && osi_is_directory(directory)) {
    dir = directory;
  } else if (const char* tmp = getenv("TMPDIR"); tmp != nullptr && osi_is_directory(tmp)) {
    dir = tmp;
  } else {
    dir = "/tmp";
  }
  if (prefix == nullptr) prefix = "";
  for (int attempt = 0; attempt < 1000; ++attempt) {
    char tail[64];
    snprintf(tail, sizeof tail, "%ld_%lx_%u", static_cast<long>(getpid()),
             static_cast<unsigned long>(time(nullptr)), ++temp_counter);
    std::string name = join_path(dir.c_str(), (std::string(prefix) + tail).c_str());
    struct stat st;
    if (lstat(name.c_str(), &st) != 0 && errno == ENOENT) return strdup(name.c_str());
  }
  return nullptr;
}

int osi_move_file(const char* source, const char* destination) {
  if (source == nullptr || destination == nullptr) return -1;
  // A rename replaces the destination in one step and leaves it untouched
  // when it fails.
  if (rename(source, destination) == 0) return 0;
  if (errno != EXDEV) return -1;
  // Another file system: copy beside the destination first, so that a failed
  // copy never costs the old destination.
  char* aside = osi_temp_name(directory_of(destination).c_str(), "bak");
  if (aside == nullptr) return -1;
  int result = -1;
  if (osi_copy_file(source, aside) == 0 && rename(aside, destination) == 0) {
    unlink(source);
    result = 0;
  } else {
    unlink(aside);
  }
  free(aside);
  return result;
}

bool osi_remove_tree(const char* directory) {
  if (directory == nullptr) return false;
  listing l;
  os_list_directory(directory, collect, &l);
  for (const std::string& name : l.files) os_delete_file(join_path(directory, name.c_str()).c_str());
  for (const std::string& name : l.dirs) {
    const std::string path = join_path(directory, name.c_str());
    // A link to a directory is removed, never followed: what it points to
    // lies outside the tree.
    if (is_real_directory(path.c_str())) {
      osi_remove_tree(path.c_str());
    } else {
      os_delete_file(path.c_str());
    }
  }
  return os_remove_directory(directory);
}

bool osi_copy_tree(const char* source, const char* destination) {
  if (source == nullptr || destination == nullptr) return true;
  listing l;
  os_list_directory(source, collect, &l);
  for (const std::string& name : l.files) {
    osi_copy_file(join_path(source, name.c_str()).c_str(), join_path(destination, name.c_str()).c_str());
  }
  for (const std::string& name : l.dirs) {
    const std::string from = join_path(source, name.c_str());
    // Links to directories are not followed, so a link loop cannot recurse
    // without end.
    if (!is_real_directory(from.c_str())) continue;
    const std::string to = join_path(destination, name.c_str());
    mkdir(to.c_str(), 0777);
    osi_copy_tree(from.c_str(), to.c_str());
  }
  return true;
}

int64_t osi_disk_free_space(const char* path, osi_disk_info* info) {
  os_disk_space space;
  if (!os_query_disk_space(path, &space)) return -1;
  if (info != nullptr) {
    *info = osi_disk_info{};
    info->bytes_per_cluster = clamp32(space.block_size);
    info->total_clusters = clamp32(space.total_blocks);
    info->free_clusters = clamp32(space.free_blocks);
    info->minus_one = -1;
  }
  return static_cast<int64_t>(space.block_size * space.free_blocks);
}
