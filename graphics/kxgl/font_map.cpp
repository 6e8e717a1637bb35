// The font.map alias table of the graphics library.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "graphics/kxgl/font_manager.h"
#include "support/util/mem.h"
#include "support/util/start_file.h"

namespace {

// This is the smallest growth step, and also the line count above which a file's pairs are sized
// in one allocation.
constexpr int32_t PAIR_STEP = 16;


// Backspace counts as blank here along with the usual whitespace.
bool blank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\r' || c == '\f' || c == '\n' || c == '\b'; }

Kxgl_Font_Map* font_map_make() {
  auto* map = kxgl_new<Kxgl_Font_Map>();
  if (!map) return nullptr;
  map->destroy = kxgl_font_map_destroy;
  map->add = kxgl_font_map_add;
  map->lookup = kxgl_font_map_lookup;
  return map;
}


}  // namespace

// Leading blanks are skipped first. A side opening with a quote is cut at the next matching quote
// that is not preceded by a backslash, and every backslash inside is dropped. Without a closing
// quote the side is taken as plain text with its trailing blanks trimmed. An empty result gives
// null, and the caller owns the copy.
char* kxgl_font_map_clean_text(const char* text) {
  if (!text) return nullptr;
  while (blank(*text)) text++;
  if (*text == '"' || *text == '\'') {
    const char* close = text + 1;
    while (*close && !(*close == *text && close[-1] != '\\')) close++;
    if (*close) {
      size_t length = 0;
      for (const char* p = text + 1; p < close; p++) length += *p != '\\';
      if (length == 0) return nullptr;
      auto* copy = static_cast<char*>(mem_alloc(length + 1));
      if (!copy) return nullptr;
      char* out = copy;
      for (const char* p = text + 1; p < close; p++)
        if (*p != '\\') *out++ = *p;
      return copy;
    }
  }
  size_t length = strlen(text);
  while (length > 0 && blank(text[length - 1])) length--;
  return length ? mem_copy_text(text, length) : nullptr;
}

// Both sides are cleaned, and if either comes back empty nothing is stored. The capacity grows 0
// to 16 to 32 to 64, and so on, because the step is the larger of the current capacity and 16.
bool kxgl_font_map_add(Kxgl_Font_Map* map, const char* name, const char* alias) {
  if (!map) return false;
  char* clean_name = kxgl_font_map_clean_text(name);
  char* clean_alias = kxgl_font_map_clean_text(alias);
  if (!clean_name || !clean_alias) {
    mem_free_text(clean_name);
    mem_free_text(clean_alias);
    return false;
  }
  if (map->count == map->capacity) {
    // Doubling keeps a long file's load linear; a fixed step copied every
    // pair again every few lines.
    const int32_t step = map->capacity > PAIR_STEP ? map->capacity : PAIR_STEP;
    // The guard stops the capacity from going past INT32_MAX; on failure both cleaned texts are
    // freed.
    if (map->capacity > INT32_MAX - step) {
      mem_free_text(clean_name);
      mem_free_text(clean_alias);
      return false;
    }
    auto* grown = static_cast<Kxgl_Font_Map_Pair*>(
        mem_alloc(sizeof(Kxgl_Font_Map_Pair) * size_t(map->capacity + step)));
    if (!grown) {
      mem_free_text(clean_name);
      mem_free_text(clean_alias);
      return false;
    }
    if (map->pairs) {
      memcpy(grown, map->pairs, sizeof(Kxgl_Font_Map_Pair) * size_t(map->capacity));
      mem_free(map->pairs, sizeof(Kxgl_Font_Map_Pair) * size_t(map->capacity));
    }
    map->pairs = grown;
    map->capacity += step;
  }
  // The map takes ownership of both cleaned texts.
  map->pairs[map->count++] = {clean_name, clean_alias};
  return true;
}

// Pairs are searched in order, so with a duplicate name the earliest pair wins.
const char* kxgl_font_map_lookup(Kxgl_Font_Map* map, const char* name) {
  if (!map || !name) return nullptr;
  for (int32_t i = 0; i < map->count; i++)
    if (strcmp(map->pairs[i].name, name) == 0) return map->pairs[i].alias;
  return nullptr;
}

void kxgl_font_map_destroy(Kxgl_Object* object) {
  auto* map = static_cast<Kxgl_Font_Map*>(object);
  for (int32_t i = 0; i < map->count; i++) {
    mem_free_text(map->pairs[i].name);
    mem_free_text(map->pairs[i].alias);
  }
  if (map->pairs) mem_free(map->pairs, sizeof(Kxgl_Font_Map_Pair) * size_t(map->capacity));
  kxgl_object_free(map);
}

Kxgl_Font_Map* kxgl_font_map_read(const char* path) {
  FILE* f = kx_open_start_file(path);
  if (!f) return nullptr;
  Kxgl_Font_Map* map = font_map_make();
  // Room for every line at once: growing a large array while its pairs'
  // texts are allocated between the steps leaves the heap slow to search.
  const int32_t lines = kx_count_start_file_lines(f);
  // If the one-time allocation fails, the capacity stays 0 and add grows the array step by step.
  if (map && lines > PAIR_STEP) {
    map->pairs = static_cast<Kxgl_Font_Map_Pair*>(mem_alloc(sizeof(Kxgl_Font_Map_Pair) * size_t(lines)));
    map->capacity = map->pairs ? lines : 0;
  }
  // Longer lines come in pieces, each taken as a line of its own.
  char line[1023];
  // A null map skips the loop, and the file is still closed.
  while (map && fgets(line, sizeof line, f)) {
    char* equals = strchr(line, '=');
    if (!equals) continue;
    *equals = '\0';
    map->add(map, line, equals + 1);
  }
  fclose(f);
  return map;
}

Kxgl_Font_Map* kxgl_font_map_new() {
  Kxgl_Font_Map* map = kxgl_font_map_read("./font.map");
  if (map) return map;
  const char* data = getenv("KIVO_DATA");
  if (!data) return nullptr;
  char path[1024];
  // The folder is cut at 1012 characters, which with "/font.map" and the terminator stays inside
  // the 1024-byte path.
  snprintf(path, sizeof path, "%.1012s/font.map", data);
  return kxgl_font_map_read(path);
}
