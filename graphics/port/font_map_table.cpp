// The runtime's own table of font.map lines: name and mapping, each in a
// 100-character field. The graphics library reads the same file for its
// aliases; nothing reads this table but its accessors.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "graphics/port/font_front.h"
#include "support/util/env_expand.h"
#include "support/util/mem.h"
#include "support/util/msg.h"
#include "support/util/start_file.h"

namespace {

constexpr int32_t kFirstRows = 30;
constexpr size_t kLineMax = 1023;

struct font_map_table {
  font_map_entry* rows = nullptr;
  int32_t capacity = 0;
  int32_t count = 0;
};
font_map_table table;

void release_table() {
  if (table.rows) mem_free(table.rows, sizeof(font_map_entry) * size_t(table.capacity));
  table = font_map_table{};
}

bool blank(char c) { return c == ' ' || c == '\t'; }

FILE* open_font_map() {
  if (FILE* file = kx_open_start_file("./font.map")) return file;
  const char* path = kx_expand_env_vars("$KIVO_DATA/font.map", nullptr);
  return path ? kx_open_start_file(path) : nullptr;
}

// One line of at most 1023 characters; the rest of a longer line is read
// and dropped so that line numbers stay right. False at the end of the file.
bool read_line(FILE* file, char (&line)[kLineMax + 1]) {
  if (!fgets(line, sizeof line, file)) return false;
  const size_t length = strlen(line);
  if (length == kLineMax && line[length - 1] != '\n') {
    int c;
    while ((c = fgetc(file)) != EOF && c != '\n') {
    }
  }
  return true;
}

// Splits "name = mapping" into trimmed sides that fit their fields.
bool parse(char* line, const char** name, size_t* name_length, const char** mapping, size_t* mapping_length) {
  char* equals = strchr(line, '=');
  if (!equals) return false;
  const char* n = line;
  while (blank(*n)) n++;
  const char* n_end = equals;
  while (n_end > n && blank(n_end[-1])) n_end--;
  const char* m = equals + 1;
  while (blank(*m)) m++;
  const char* m_end = m + strlen(m);
  // A line from a file written on another system may end in "\r\n".
  while (m_end > m && (blank(m_end[-1]) || m_end[-1] == '\n' || m_end[-1] == '\r')) m_end--;
  *name = n;
  *name_length = size_t(n_end - n);
  *mapping = m;
  *mapping_length = size_t(m_end - m);
  auto fits = [](size_t length) { return length >= 2 && length < size_t(KX_FONT_MAP_FIELD); };
  return fits(*name_length) && fits(*mapping_length);
}

bool append(const char* name, size_t name_length, const char* mapping, size_t mapping_length) {
  if (table.count == table.capacity) {
    // Doubling keeps a long file's load linear; a fixed step copied the
    // whole table again every few rows.
    if (table.capacity > INT32_MAX / 2) return false;
    const int32_t capacity = table.capacity ? table.capacity * 2 : kFirstRows;
    auto* rows = static_cast<font_map_entry*>(mem_alloc(sizeof(font_map_entry) * size_t(capacity)));
    if (!rows) return false;
    if (table.count) memcpy(rows, table.rows, sizeof(font_map_entry) * size_t(table.count));
    if (table.rows) mem_free(table.rows, sizeof(font_map_entry) * size_t(table.capacity));
    table.rows = rows;
    table.capacity = capacity;
  }
  font_map_entry& row = table.rows[table.count++];
  memset(&row, 0, sizeof row);
  memcpy(row.name, name, name_length);
  memcpy(row.mapping, mapping, mapping_length);
  return true;
}


}  // namespace

void KX_read_font_map() {
  FILE* file = open_font_map();
  if (!file) return;
  release_table();
  const int32_t rows = std::max(kx_count_start_file_lines(file), kFirstRows);
  table.rows = static_cast<font_map_entry*>(mem_alloc(sizeof(font_map_entry) * size_t(rows)));
  table.capacity = table.rows ? rows : 0;
  char line[kLineMax + 1];
  for (int32_t number = 1; read_line(file, line); number++) {
    const char *name, *mapping;
    size_t name_length, mapping_length;
    // Names and mappings longer than their 99-character fields are refused
    // like any other line that cannot be a mapping.
    if (!parse(line, &name, &name_length, &mapping, &mapping_length)) {
      KX_MSG_ERROR(18, 3, "font.map line %d : Invalid mapping format\n", number);
      continue;
    }
    if (!append(name, name_length, mapping, mapping_length)) break;
  }
  fclose(file);
}

int32_t KX_font_map_count() { return table.count; }

const font_map_entry* KX_font_map_row(int32_t index) {
  return index >= 0 && index < table.count ? &table.rows[index] : nullptr;
}
