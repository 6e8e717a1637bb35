#include "display/model/object_log.h"

#include <cerrno>
#include <cstring>
#include <iterator>
#include <map>
#include <string_view>

#include "display/model/object_services.h"
#include "support/util/mem.h"
#include "support/util/msg.h"
#include "support/util/start_file.h"

namespace {

// The lists stay the log's form (callers walk them); the indexes beside them
// find a name's place in logarithmic time, so that a long file loads in
// n log n rather than walking the list for every line. Keys view the names
// the records own.
using object_index = std::map<std::string_view, KX_obl_object*>;

struct obl_frame {
  char* name;
  obl_frame* next;  // ascending name order
  KX_obl_object* objects;
  object_index* index;
};

obl_frame* frames = nullptr;
std::map<std::string_view, obl_frame*> frame_index;
char* file_name = nullptr;
// The log was there at start but was not read (a pipe, a device, too large):
// it is not ours to write over.
bool refused_at_start = false;

// A line of the file is read whole when it fits; longer lines are reported
// and skipped rather than read again as lines of their own.
constexpr size_t kLineBuffer = 80;
constexpr size_t kFrameNameMax = 81;

const char* kBlanks = " \t";
const char* kWordEnd = " \t\r\n";

// The link that should point at a record of this name: the next link of the
// record before it in the index, or the head of the list.
template <typename Record, typename Index>
Record** list_slot(Record** head, const Index& index, typename Index::const_iterator place) {
  return place == index.begin() ? head : &std::prev(place)->second->next;
}

KX_obl_object* new_object(const char* name, uint8_t flags, KX_obl_object* next) {
  auto* o = mem_new<KX_obl_object>();
  o->name = KX_strdup(name);
  o->flags = flags;
  o->next = next;
  return o;
}

void free_objects(KX_obl_object* o) {
  while (o) {
    KX_obl_object* next = o->next;
    KX_free_string(o->name);
    mem_delete(o);
    o = next;
  }
}

bool has_obl_extension(const char* name) {
  const char* dot = strrchr(name, '.');
  return dot && strcmp(dot, ".OBL") == 0;
}

char* make_file_name(const char* base) {
  if (has_obl_extension(base)) return KX_strdup(base);
  const size_t n = strlen(base);
  auto* name = static_cast<char*>(mem_alloc(n + 5));
  memcpy(name, base, n);
  memcpy(name + n, ".OBL", 5);
  return name;
}

// Reads one line into buffer; false at the end of the file. A line that does
// not fit is read to its end and reported through too_long.
bool read_line(FILE* f, char* buffer, bool* too_long) {
  *too_long = false;
  if (!fgets(buffer, kLineBuffer, f)) return false;
  const size_t n = strlen(buffer);
  if (n == kLineBuffer - 1 && buffer[n - 1] != '\n') {
    int c;
    while ((c = fgetc(f)) != EOF && c != '\n') {
    }
    *too_long = true;
  }
  return true;
}

void trim_end(char* text) {
  size_t n = strlen(text);
  while (n > 0 && strchr(" \t\r\n", text[n - 1])) text[--n] = '\0';
}

// Splits off the next word: returns it (null when none) and moves *rest past it.
char* next_word(char** rest) {
  char* p = *rest + strspn(*rest, kBlanks);
  if (!*p || strchr("\r\n", *p)) return nullptr;
  const size_t n = strcspn(p, kWordEnd);
  char* after = p + n;
  if (*after) *after++ = '\0';
  *rest = after;
  return p;
}

void read_object_line(char* rest, const char* frame, const char* line) {
  char* name = next_word(&rest);
  if (!name) {
    KX_PRINT_ERROR("Invalid line skipped: %s\n", line);
    return;
  }
  trim_end(rest);
  const char* dash = strrchr(rest, '-');
  const uint8_t flags = dash && strcmp(dash + 1, "trans") == 0 ? KX_OBL_TRANSFORMED : 0;
  KX_obl_add(frame, name, flags);
}

}  // namespace

void KX_obl_read(const char* base_name) {
  if (!base_name) return;
  KX_free_string(file_name);
  file_name = make_file_name(base_name);
  FILE* f = kx_open_start_file(file_name);
  refused_at_start = !f && errno != ENOENT && errno != ENOTDIR;
  if (!f) return;
  char frame[kFrameNameMax + 1] = "";
  char buffer[kLineBuffer];
  char line[kLineBuffer];
  bool too_long = false;
  while (read_line(f, buffer, &too_long)) {
    char* start = buffer + strspn(buffer, " \t\r\n");
    if (too_long) {
      KX_PRINT_ERROR("Line too long, skipped: %.40s...\n", start);
      continue;
    }
    if (!*start) continue;
    snprintf(line, sizeof line, "%s", start);
    trim_end(line);
    char* rest = start;
    const char* word = next_word(&rest);
    if (word && strcmp(word, "frame") == 0) {
      const char* name = next_word(&rest);
      if (!name) {
        KX_PRINT_ERROR("No frame name was given\n");
        name = "";
      }
      snprintf(frame, sizeof frame, "%s", name);
    } else if (word && strcmp(word, "object") == 0) {
      read_object_line(rest, frame, line);
    } else {
      KX_PRINT_ERROR("Invalid line skipped: %s\n", line);
    }
  }
  fclose(f);
}

KX_obl_object* KX_obl_frame_objects(const char* frame) {
  if (!frame) frame = "";
  const auto found = frame_index.find(frame);
  return found == frame_index.end() ? nullptr : found->second->objects;
}

void KX_obl_add(const char* frame, const char* object, uint8_t flags) {
  if (!frame) frame = "";
  auto place = frame_index.lower_bound(frame);
  if (place == frame_index.end() || place->first != frame) {
    obl_frame** slot = list_slot(&frames, frame_index, place);
    auto* f = mem_new<obl_frame>();
    f->name = KX_strdup(frame);
    f->next = *slot;
    f->objects = nullptr;
    f->index = new object_index;
    *slot = f;
    frame_index.emplace_hint(place, f->name, f);
    if (object) {
      f->objects = new_object(object, flags, nullptr);
      f->index->emplace(f->objects->name, f->objects);
    }
    return;
  }
  if (!object) return;
  obl_frame* f = place->second;
  auto at = f->index->lower_bound(object);
  if (at != f->index->end() && at->first == object) {
    at->second->flags |= flags;
    return;
  }
  KX_obl_object** slot = list_slot(&f->objects, *f->index, at);
  *slot = new_object(object, flags, *slot);
  f->index->emplace_hint(at, (*slot)->name, *slot);
}

void KX_obl_write() {
  kx_replacement log;
  if (file_name && refused_at_start) {
    KX_PRINT_ERROR("%s is not written (it was not read at start)\n", file_name);
  } else if (file_name) {
    log = kx_replace_begin(file_name);
  }
  FILE* out = log.out;
  while (obl_frame* f = frames) {
    if (out) {
      fprintf(out, "frame %s\n", f->name);
      for (const KX_obl_object* o = f->objects; o; o = o->next) {
        char options[16] = "";
        if (!(o->flags & KX_OBL_REFERENCED) && o->name[0] != '*') strcat(options, " -nr");
        if (o->flags & KX_OBL_TRANSFORMED) strcat(options, " -trans");
        fprintf(out, "   object %s %s\n", o->name, options);
      }
      fprintf(out, "\n");
    }
    frames = f->next;
    delete f->index;
    free_objects(f->objects);
    KX_free_string(f->name);
    mem_delete(f);
  }
  frame_index.clear();
  kx_replace_commit(&log);
  KX_free_string(file_name);
  file_name = nullptr;
  refused_at_start = false;
}

void KX_obl_print_names(const KX_obl_object* list, FILE* out) {
  if (!out) return;
  for (; list; list = list->next) fprintf(out, "%s\n", list->name);
}

const KX_Obl_Table KX_object_log_table = {
    KX_obl_read, KX_obl_frame_objects, KX_obl_add, KX_obl_write, KX_obl_print_names,
};
