#include "support/util/def_reader.h"

#include <cstring>
#include <vector>

#include "support/util/gstr.h"
#include "support/util/mem.h"
#include "support/util/msg.h"

namespace {

constexpr int max_depth = 100;
// Expansion that produces nothing can still double its work at each level
// ("set B = $A$A" over an empty A), so the steps are bounded as well as the
// output: characters scanned and definitions compared.
constexpr size_t steps_per_character = 16;
// The whole file's work is bounded too: many lines that each stay within
// their own bound would otherwise add up to minutes. A file earns this much
// work for every byte read, on top of one full line's worth.
constexpr size_t file_steps_per_byte = 256;

struct me_definition {
  gstr* name;
  gstr* value;
  size_t name_length;
  me_definition* next;
  unsigned seen;  // the cycle search that last reached this definition
};

// A gstr with its length kept beside it, so building a line is linear.
struct line_buffer {
  gstr* s = nullptr;
  size_t length = 0;

  void clear() {
    length = 0;
    if (s) s->text[0] = '\0';
  }
  void append(const char* text, size_t n) {
    s = gstr_append_n(s, length, text, n);
    if (s) length += n;
  }
  const char* text() const { return s ? s->text : ""; }
  void release() {
    gstr_free(s);
    s = nullptr;
    length = 0;
  }
};

struct reader_state {
  me_definition* definitions = nullptr;  // longest name first
  int lines = 0;
  line_buffer raw;
  line_buffer expanded;
  int depth = 0;
  size_t steps = 0;
  bool too_large = false;
  size_t max_line = ME_MAX_LINE;
  size_t max_expansion = ME_MAX_LINE;
  size_t max_file = ME_MAX_FILE;
  const FILE* cut_stream = nullptr;
  // Work and bytes of the stream being read, counted from its first line.
  const FILE* stream = nullptr;
  size_t file_bytes = 0;
  size_t file_steps = 0;
  bool file_spent = false;
  unsigned search = 0;
};

reader_state me;

enum class raw_result { line, end, skipped };

bool blank(const char* p, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (!(p[i] == ' ' || (p[i] >= '\t' && p[i] <= '\r'))) return false;
  }
  return true;
}

// Ends a stream whose rest is not read. A file is wound to its end, so that
// the stream itself says it is done: a stream's address cannot tell files
// apart, since a closed stream's memory is soon handed to the next one
// opened. A stream without an end (a device, a pipe) is remembered instead,
// until the definitions are freed.
void end_stream(FILE* stream) {
  if (fseek(stream, 0, SEEK_END) != 0 || getc_unlocked(stream) != EOF) me.cut_stream = stream;
  me.stream = nullptr;
}

// Reads one logical line into me.raw: '\' joins the next physical line when
// it comes right before a newline and is dropped elsewhere; '#' drops the rest
// of the logical line. A carriage return before a newline is part of the line
// end, so files written with CR LF read the same.
raw_result read_raw_line(FILE* stream) {
  me.raw.clear();
  bool escape = false, comment = false, overlong = false;
  // Every byte counts toward the bound, comments and NULs too: they are
  // dropped from the line, but reading them is work all the same.
  size_t line_bytes = 0;
  for (;;) {
    int c = getc_unlocked(stream);
    if (c != EOF && ++me.file_bytes > me.max_file) {
      MSG_ERROR(5, 7, "Line %d: the file is longer than %zu bytes; the rest is skipped\n", me.lines + 1,
                me.max_file);
      end_stream(stream);
      return raw_result::end;
    }
    if (c == '\r') {
      const int after = getc_unlocked(stream);
      if (after == '\n') {
        c = '\n';
        ++me.file_bytes;
      } else if (after != EOF) {
        ungetc(after, stream);
      }
    }
    if (c == EOF) {
      if (overlong) {
        MSG_ERROR(5, 1, "Line %d: the line is longer than %d characters and is skipped\n", me.lines + 1,
                  static_cast<int>(me.max_line));
      } else if (!blank(me.raw.text(), me.raw.length)) {
        MSG_ERROR(5, 3, "Line %d: the last line has no end of line and is ignored\n", me.lines + 1);
      }
      return raw_result::end;
    }
    if (c != '\n' && ++line_bytes > me.max_line) overlong = true;
    if (c == '\\') {
      escape = true;
    } else if (c == '#') {
      comment = true;
      escape = false;
    } else if (c == '\n') {
      ++me.lines;
      if (escape) {
        escape = false;
        continue;
      }
      if (overlong) {
        MSG_ERROR(5, 1, "Line %d: the line is longer than %d characters and is skipped\n", me.lines,
                  static_cast<int>(me.max_line));
        return raw_result::skipped;
      }
      return raw_result::line;
    } else {
      escape = false;
      // A terminator inside the line would silently cut it short.
      if (comment || c == '\0' || overlong) continue;
      const char ch = static_cast<char>(c);
      me.raw.append(&ch, 1);
    }
  }
}

// Words are runs of printable ASCII other than '='; '=' is a word by itself;
// everything else separates.
bool word_char(char c) { return c > ' ' && c < 127 && c != '='; }

const char* scan_token(const char* p, const char** end) {
  while (*p && !word_char(*p) && *p != '=') ++p;
  if (!*p) return nullptr;
  const char* q = p;
  if (*q == '=') {
    ++q;
  } else {
    while (word_char(*q)) ++q;
  }
  *end = q;
  return p;
}

bool spend(size_t steps) {
  me.steps += steps;
  me.file_steps += steps;
  if (me.steps > me.max_expansion * steps_per_character) me.too_large = true;
  if (me.file_steps > (me.max_expansion + me.file_bytes) * steps_per_character +
                          me.file_bytes * file_steps_per_byte) {
    me.file_spent = me.too_large = true;
  }
  return !me.too_large;
}

// The definition that a "$" right before p names, as expansion picks it.
const me_definition* named_at(const char* p) {
  for (const me_definition* d = me.definitions; d; d = d->next) {
    if (!spend(1)) return nullptr;
    if (strncmp(p, d->name->text, d->name_length) == 0) return d;
  }
  return nullptr;
}

// Whether expanding `target` would come back to it, directly or through
// others. Every other definition was checked when it was set, so a cycle can
// only pass through this one. The walk keeps its own stack: a chain of
// definitions may be longer than the call stack is deep.
bool refers_to_itself(me_definition* target) {
  const unsigned search = ++me.search;
  std::vector<const me_definition*> pending{target};
  while (!pending.empty() && !me.too_large) {
    const me_definition* d = pending.back();
    pending.pop_back();
    for (const char* p = strchr(d->value->text, '$'); p; p = strchr(p, '$')) {
      ++p;
      me_definition* named = const_cast<me_definition*>(named_at(p));
      if (!named) continue;
      if (named == target) return true;
      if (named->seen != search) {
        named->seen = search;
        pending.push_back(named);
      }
    }
  }
  return false;
}

// A definition that refers to itself would expand without end (up to the
// nesting limit, doubling at every level), so it is refused when it is set.
void define(const char* name, size_t name_length, const char* value) {
  me_definition** link = &me.definitions;
  me_definition* d = me.definitions;
  while (d && !(d->name_length == name_length && memcmp(d->name->text, name, name_length) == 0)) d = d->next;
  gstr* before = nullptr;
  if (d) {
    before = d->value;
    d->value = gstr_set(nullptr, value);
  } else {
    // Before the first shorter name: equal lengths keep the order of definition.
    while (*link && (*link)->name_length >= name_length) link = &(*link)->next;
    d = mem_new<me_definition>();
    if (!d) return;
    d->name = gstr_append_n(nullptr, 0, name, name_length);
    d->value = gstr_set(nullptr, value);
    d->name_length = name_length;
    d->seen = me.search;
    d->next = *link;
    *link = d;
  }
  me.steps = 0;
  me.too_large = false;
  const bool cycle = refers_to_itself(d);
  if (!cycle && !me.too_large) {
    gstr_free(before);
    return;
  }
  if (cycle) {
    MSG_ERROR(5, 4, "Line %d: the definition of %.*s refers to itself and is ignored\n", me.lines,
              static_cast<int>(name_length), name);
  } else if (!me.file_spent) {
    MSG_ERROR(5, 6, "Line %d: the definition of %.*s names too many others to check and is ignored\n",
              me.lines, static_cast<int>(name_length), name);
  }
  gstr_free(d->value);
  if (before) {
    d->value = before;
    return;
  }
  *link = d->next;
  gstr_free(d->name);
  mem_delete(d);
}

// "set NAME = VALUE": the value is the rest of the line from its first word.
bool parse_definition(const char* line) {
  const char *end = nullptr, *name_end = nullptr, *eq_end = nullptr, *value_end = nullptr;
  const char* set = scan_token(line, &end);
  if (!set || end - set != 3 || memcmp(set, "set", 3) != 0) return false;
  const char* name = scan_token(end, &name_end);
  if (!name || *name == '=') return false;
  const char* eq = scan_token(name_end, &eq_end);
  if (!eq || *eq != '=') return false;
  const char* value = scan_token(eq_end, &value_end);
  if (!value || *value == '=') return false;
  define(name, static_cast<size_t>(name_end - name), value);
  return true;
}

void expand_into(const char* text) {
  if (++me.depth > max_depth) {
    --me.depth;
    return;
  }
  for (const char* p = text; *p && !me.too_large;) {
    const char* run = p;
    while (*p && *p != '$') ++p;
    const auto n = static_cast<size_t>(p - run);
    if (n) {
      if (me.expanded.length + n > me.max_expansion || !spend(n)) {
        me.too_large = true;
        break;
      }
      me.expanded.append(run, n);
    }
    if (*p != '$') break;
    ++p;
    if (const me_definition* d = named_at(p)) {
      expand_into(d->value->text);
      p += d->name_length;
    }
  }
  --me.depth;
}

}  // namespace

const char* me_read_line(FILE* stream, bool skip_blank) {
  if (!stream || stream == me.cut_stream) return nullptr;
  if (stream != me.stream) {
    me.stream = stream;
    me.file_bytes = me.file_steps = 0;
    me.file_spent = false;
  }
  for (;;) {
    const raw_result r = read_raw_line(stream);
    if (r == raw_result::end) {
      me.stream = nullptr;
      return nullptr;
    }
    if (r == raw_result::skipped) continue;
    const bool definition = parse_definition(me.raw.text());
    if (!definition) {
      me.expanded.clear();
      me.expanded.append("", 0);  // the line exists even when it expands to nothing
      me.depth = 0;
      me.steps = 0;
      me.too_large = false;
      expand_into(me.raw.text());
    }
    if (me.file_spent) {
      MSG_ERROR(5, 5, "Line %d: the definitions take more work than a file of this size can need; the rest of the file is skipped\n",
                me.lines);
      end_stream(stream);
      break;
    }
    if (definition) continue;
    if (me.too_large) {
      MSG_ERROR(5, 2, "Line %d: expanding the definitions gives more than %d characters; the line is skipped\n",
                me.lines, static_cast<int>(me.max_expansion));
      continue;
    }
    if (skip_blank && blank(me.expanded.text(), me.expanded.length)) continue;
    return me.expanded.text();
  }
  return nullptr;
}

int me_line_number() { return me.lines; }

void me_free_definitions() {
  for (me_definition* d = me.definitions; d;) {
    me_definition* next = d->next;
    gstr_free(d->name);
    gstr_free(d->value);
    mem_delete(d);
    d = next;
  }
  me.definitions = nullptr;
  me.lines = 0;
  me.raw.release();
  me.expanded.release();
  me.stream = me.cut_stream = nullptr;
  me.file_bytes = me.file_steps = 0;
  me.file_spent = false;
}

void me_set_file_limit_for_tests(size_t max_bytes) { me.max_file = max_bytes ? max_bytes : ME_MAX_FILE; }

void me_set_limits_for_tests(size_t max_line, size_t max_expansion) {
  me.max_line = max_line ? max_line : ME_MAX_LINE;
  me.max_expansion = max_expansion ? max_expansion : ME_MAX_LINE;
}
