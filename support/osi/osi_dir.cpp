// Directory streams: the whole directory is read when the stream opens.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/os/os.h"
#include "support/osi/osi.h"

struct osi_dir_name {
  char* name;
  osi_dir_name* next;
};

namespace {

osi_dir_entry entry_record;

struct split_listing {
  std::vector<std::string> others;
  std::vector<std::string> plain_dirs;
};

bool sort_in(void* context, const char* name, bool, bool plain_dir) {
  auto* l = static_cast<split_listing*>(context);
  (plain_dir ? l->plain_dirs : l->others).emplace_back(name);
  return true;
}

void free_names(osi_dir_name* n) {
  while (n != nullptr) {
    osi_dir_name* next = n->next;
    free(n->name);
    free(n);
    n = next;
  }
}

}  // namespace

osi_dir_stream* osi_opendir(const char* path) {
  if (path == nullptr || path[0] == '\0') {
    errno = ENOTDIR;
    return nullptr;
  }
  std::string dir(path);
  if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  struct stat st;
  if (stat(dir.c_str(), &st) != 0) return nullptr;
  if (!S_ISDIR(st.st_mode)) {
    errno = ENOTDIR;
    return nullptr;
  }
  split_listing l;
  if (!os_list_directory(dir.c_str(), sort_in, &l)) return nullptr;
  // The order the file system hands out is arbitrary; sorted names make every
  // listing of the same directory come out alike.
  std::sort(l.others.begin(), l.others.end());
  std::sort(l.plain_dirs.begin(), l.plain_dirs.end());
  auto* stream = static_cast<osi_dir_stream*>(calloc(1, sizeof(osi_dir_stream)));
  if (stream == nullptr) return nullptr;
  osi_dir_name** tail = &stream->first;
  for (const auto* group : {&l.others, &l.plain_dirs}) {
    for (const std::string& name : *group) {
      auto* n = static_cast<osi_dir_name*>(malloc(sizeof(osi_dir_name)));
      char* copy = n ? strdup(name.c_str()) : nullptr;
      if (copy == nullptr) {
        free(n);
        free_names(stream->first);
        free(stream);
        return nullptr;
      }
      n->name = copy;
      n->next = nullptr;
      *tail = n;
      tail = &n->next;
    }
  }
  stream->current = stream->first;
  return stream;
}

osi_dir_entry* osi_readdir(osi_dir_stream* stream) {
  if (stream == nullptr || stream->current == nullptr) return nullptr;
  const char* name = stream->current->name;
  const size_t length = std::min(strlen(name), sizeof entry_record.d_name - 1);
  memcpy(entry_record.d_name, name, length);
  entry_record.d_name[length] = '\0';
  entry_record.d_namlen = static_cast<int32_t>(length);
  entry_record.d_off = 32 * stream->position;
  stream->position += 1;
  entry_record.d_ino = static_cast<uint16_t>(stream->position);
  stream->current = stream->current->next;
  return &entry_record;
}

int osi_closedir(osi_dir_stream* stream) {
  if (stream != nullptr) {
    free_names(stream->first);
    free(stream);
  }
  return 0;
}

void osi_rewinddir(osi_dir_stream* stream) { osi_seekdir(stream, 0); }

void osi_seekdir(osi_dir_stream* stream, long position) {
  if (stream == nullptr) return;
  stream->current = stream->first;
  int32_t steps = 0;
  while (steps < position && stream->current != nullptr) {
    stream->current = stream->current->next;
    ++steps;
  }
  stream->position = steps;
}

long osi_telldir(osi_dir_stream* stream) { return stream == nullptr ? -1 : stream->position; }
