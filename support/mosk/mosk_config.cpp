// The service configuration file: one registry row per line, in the form the
// static-table generator writes:
//   { "RASTER", "entry", entry, ".pcx", "description", 1, 0, "library", 1, 0, 0 },
// Lines before the first '{' are skipped; a row whose type is 0, or the first
// line after the rows that does not begin with '{', ends the table.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "support/mosk/mosk.h"
#include "support/util/msg.h"
#include "support/util/start_file.h"

namespace {

// fgets reads at most this many characters plus the terminator, so a full buffer without a newline
// is either a line of exactly 1999 characters or the start of a longer one; the reading loop tells
// them apart by the next character.
constexpr size_t MAX_LINE = 1999;
// parse_row splits off at most this many comma-separated pieces, so the eighth, the library, runs
// to the eighth comma; the third, the entry's C name, is never used.
constexpr int FIELDS = 8;  // type .. library; the rest of a row is ignored

// The right end also loses the line ending, so CRLF and LF files give the same fields.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
    s.remove_suffix(1);
  }
  return s;
}

// A field without its surrounding blanks and its pair of double quotes.
std::string clean(std::string_view s) {
  s = trim(s);
  // Only one quote comes off each end; quotes inside stay in the text.
  if (!s.empty() && s.front() == '"') s.remove_prefix(1);
  if (!s.empty() && s.back() == '"') s.remove_suffix(1);
  return std::string(s);
}

// The whole trimmed field must be a base-10 number that fits an int: "one" stops strtol at 'o',
// and 99999999999 is out of range, so both fail.
bool read_int(std::string_view s, int* out) {
  const std::string text(trim(s));
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long v = strtol(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < INT_MIN || v > INT_MAX) return false;
  *out = static_cast<int>(v);
  return true;
}

// Type and library become parts of the library's path: they must name one
// directory entry, not climb out of the extensions folder.
bool is_path_part(const std::string& s) {
  // For example "../../evil" fails on its '/', while "." and ".." would name the folder itself or
  // its parent.
  return !s.empty() && s != "." && s != ".." && s.find('/') == std::string::npos;
}

char* copy(const std::string& s) { return strdup(s.c_str()); }

struct row_texts {
  std::string type, entry_name, extension, description, library;
  int major = 0, minor = 0;
};

enum class parsed { row, end, bad };

// The line still carries its newline and starts with '{', as the caller passes only such lines.
parsed parse_row(const char* file, int line_no, std::string_view line, row_texts* out) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  while (fields.size() < FIELDS) {
    const size_t comma = line.find(',', start);
    fields.push_back(line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  std::string_view type = trim(fields[0]);
  type.remove_prefix(1);  // the '{'
  out->type = clean(type);
  // Tested before the field count, so a short terminator row still ends the table.
  if (out->type == "0") return parsed::end;
  if (fields.size() < FIELDS) {
    KX_PRINT_ERROR("%s line %d: a service row needs %d fields; the row is skipped\n", file, line_no, FIELDS);
    return parsed::bad;
  }
  out->entry_name = clean(fields[1]);
  out->extension = clean(fields[3]);
  out->description = clean(fields[4]);
  out->library = clean(fields[7]);
  if (!read_int(fields[5], &out->major) || !read_int(fields[6], &out->minor)) {
    KX_PRINT_ERROR("%s line %d: the version is not a number; the row is skipped\n", file, line_no);
    return parsed::bad;
  }
  if (!is_path_part(out->type) || !is_path_part(out->library) || out->entry_name.empty()) {
    KX_PRINT_ERROR("%s line %d: the type, entry or library name is empty or not a plain name; the row is skipped\n",
                   file, line_no);
    return parsed::bad;
  }
  return parsed::row;
}

}  // namespace

// Rows whose copies partly failed hold null texts, which free ignores.
void mosk_free_rows(Mosk_List* rows, int count) {
  for (int i = 0; i < count; ++i) {
    free(const_cast<char*>(rows[i].type));
    free(const_cast<char*>(rows[i].entry_name));
    free(const_cast<char*>(rows[i].extension));
    free(const_cast<char*>(rows[i].description));
    free(const_cast<char*>(rows[i].library));
  }
  free(rows);
}

int mosk_read_config(const char* file, Mosk_List** rows, int* count) {
  *rows = nullptr;
  *count = 0;
  // The directory part is needed for the library paths, so a name with no '/' such as
  // "Services.txt" is refused like a missing file.
  const char* slash = file ? strrchr(file, '/') : nullptr;
  FILE* in = slash ? kx_open_start_file(file) : nullptr;
  if (in == nullptr) {
    KX_PRINT_ERROR("Cannot read the service configuration file %s\n", file ? file : "(null)");
    return MOSK_ERR_NO_CONFIG;
  }
  const std::string directory(file, static_cast<size_t>(slash - file));
  Mosk_List* table = nullptr;
  int used = 0;
  int capacity = 0;
  char buf[MAX_LINE + 1];
  bool in_rows = false;
  int line_no = 0;
  bool out_of_memory = false;
  while (!out_of_memory && fgets(buf, sizeof buf, in) != nullptr) {
    ++line_no;
    const size_t length = strlen(buf);
    bool overlong = false;
    // When the next character is the newline or EOF, the line had exactly MAX_LINE characters and
    // is kept.
    if (length == MAX_LINE && buf[length - 1] != '\n') {
      // The rest of the line goes with it.
      int c = fgetc(in);
      overlong = c != '\n' && c != EOF;
      while (c != '\n' && c != EOF) c = fgetc(in);
    }
    // Lines not starting with '{' in the first column, indented rows included, are skipped before
    // the rows and end the table after them.
    if (buf[0] != '{') {
      if (in_rows) break;
      continue;
    }
    in_rows = true;
    if (overlong) {
      KX_PRINT_ERROR("%s line %d: longer than %d characters; the row is skipped\n", file, line_no,
                     static_cast<int>(MAX_LINE));
      continue;
    }
    row_texts t;
    const parsed p = parse_row(file, line_no, buf, &t);
    if (p == parsed::end) break;
    if (p == parsed::bad) continue;
    char path[4096];
    // For example /d/Extensions/Services.txt and a row RASTER 1.0 testplug give
    // /d/Extensions/RASTER.1.0/testplug.so.
    const int n = snprintf(path, sizeof path, "%s/%s.%d.%d/%s.so", directory.c_str(), t.type.c_str(), t.major,
                           t.minor, t.library.c_str());
    if (n < 0 || static_cast<size_t>(n) >= sizeof path) {
      KX_PRINT_ERROR("%s line %d: the library path is too long; the row is skipped\n", file, line_no);
      continue;
    }
    if (used == capacity) {
      const int grown = capacity ? capacity * 2 : 16;
      auto* bigger = static_cast<Mosk_List*>(realloc(table, static_cast<size_t>(grown) * sizeof(Mosk_List)));
      if (bigger == nullptr) {
        out_of_memory = true;
        break;
      }
      table = bigger;
      capacity = grown;
    }
    // used counts the row before its copies are checked, so on failure mosk_free_rows also frees
    // the partly copied row.
    Mosk_List& row = table[used++];
    row = Mosk_List{copy(t.type), copy(t.entry_name), nullptr, copy(t.extension), copy(t.description),
                    t.major,      t.minor,            copy(path), 0,    nullptr,   0};
    out_of_memory = !row.type || !row.entry_name || !row.extension || !row.description || !row.library;
  }
  fclose(in);
  // All or nothing: after a memory failure no rows are returned, even those already read.
  if (out_of_memory) {
    mosk_free_rows(table, used);
    KX_PRINT_ERROR("%s: no memory for the service rows\n", file);
    return MOSK_ERR_NO_CONFIG;
  }
  *rows = table;
  *count = used;
  return used;
}
