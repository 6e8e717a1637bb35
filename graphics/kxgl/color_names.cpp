/*
 * Turns colour texts into packed 0xRRGGBB00 values and back. "#rrggbb" is parsed digit by digit.
 * Any other text is looked up, ignoring case, first in a process-wide cache made on first need,
 * then in the built-in table, whose matching row is appended to the cache. The cache reaches its
 * add, find and destroy functions through pointers set when it is made, and it grows 16 entries at
 * a time with realloc.
 */
#include "graphics/kxgl/color_names.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/util/msg.h"
#include "support/util/text_util.h"

namespace {

constexpr uint32_t white = 0xFFFFFF00u;
constexpr int32_t cache_step = 16;

// Null until the first name lookup, and again after kxgl_color_cache_release.
Kxgl_Color_Cache* process_cache = nullptr;

// ASCII letters compare without regard to case; every other byte as it is.
bool same_name(const char* a, const char* b) {
  for (;; a++, b++) {
    char ca = (*a >= 'A' && *a <= 'Z') ? *a - 'A' + 'a' : *a;
    char cb = (*b >= 'A' && *b <= 'Z') ? *b - 'A' + 'a' : *b;
    if (ca != cb) return false;
    if (ca == '\0') return true;
  }
}

}  // namespace

Kxgl_Color_Cache* kxgl_color_cache_new() {
  auto* cache = kxgl_new<Kxgl_Color_Cache>();
  if (!cache) return nullptr;
  cache->destroy = kxgl_color_cache_destroy;
  cache->add = kxgl_color_cache_add;
  cache->find = kxgl_color_cache_find;
  return cache;
}

// Linear scan; the first matching entry wins, and a null `color` just tests whether the name is
// there.
bool kxgl_color_cache_find(Kxgl_Color_Cache* cache, const char* name, uint32_t* color) {
  if (!cache || !name) return false;
  for (int32_t i = 0; i < cache->count; i++) {
    if (!same_name(cache->entries[i].name, name)) continue;
    if (color) *color = cache->entries[i].color;
    return true;
  }
  return false;
}

// Searches the built-in table, not the cache, so a name added twice is stored twice. Snow (255,
// 250, 250) packs to 0xFFFAFA00. The entry keeps the table row's name, so the caller's string need
// not outlive it. Capacity goes 0, 16, 32, growing on the 17th add. If realloc fails, `color` is
// already set but false is returned, and the old entries stay in place.
bool kxgl_color_cache_add(Kxgl_Color_Cache* cache, const char* name, uint32_t* color) {
  if (!cache || !name) return false;
  for (const kxgl_named_color& row : kxgl_color_names) {
    if (!same_name(row.name, name)) continue;
    uint32_t packed = static_cast<uint32_t>(row.red) << 24 | row.green << 16 | row.blue << 8;
    if (color) *color = packed;
    if (cache->count >= cache->capacity) {
      int32_t capacity = cache->capacity + cache_step;
      auto* grown = static_cast<Kxgl_Color_Cache_Entry*>(realloc(cache->entries, sizeof(Kxgl_Color_Cache_Entry) * capacity));
      if (!grown) return false;
      cache->entries = grown;
      cache->capacity = capacity;
    }
    cache->entries[cache->count++] = {row.name, packed};
    return true;
  }
  return false;
}

void kxgl_color_cache_destroy(Kxgl_Object* object) { kxgl_object_free_with(object, &Kxgl_Color_Cache::entries); }

void kxgl_color_cache_release() {
  Kxgl_Color_Cache* cache = process_cache;
  // Cleared before destroying, so the next kxgl_parse_color makes a fresh cache.
  process_cache = nullptr;
  if (cache) cache->destroy(cache);
}

uint32_t kxgl_parse_color(const char* text) {
  if (!text) return white;
  // Only exactly seven characters count as hex. "#ff80" falls through to the name lookup, matches
  // no name and gives white with a message. "#ff8000" gives 0xFF8000, shifted left 8 to
  // 0xFF800000.
  if (text[0] == '#' && strlen(text) == 7) {
    uint32_t value = 0;
    for (int i = 1; i < 7; i++) {
      int digit = str_hex_digit(text[i]);
      if (digit < 0) {
        KX_PRINT_ERROR("colour \"%s\" is not of the form #rrggbb: white is used\n", text);
        return white;
      }
      value = value << 4 | static_cast<uint32_t>(digit);
    }
    return value << 8;
  }
  if (!process_cache) process_cache = kxgl_color_cache_new();
  uint32_t color = white;
  // `color` stays white when both the cache and the table miss.
  if (!kxgl_color_cache_find(process_cache, text, &color) && !kxgl_color_cache_add(process_cache, text, &color))
    KX_PRINT_ERROR("unknown colour name \"%s\": white is used\n", text);
  return color;
}

int32_t KX_color_text(char* buffer, uint32_t red, uint32_t green, uint32_t blue) {
  if (!buffer) return 0;
  if (red > 255 || green > 255 || blue > 255) return snprintf(buffer, 8, "*******");
  // Written piece by piece, as callers have always read the count: the
  // characters of the last piece, the blue component's two digits.
  buffer[0] = '#';
  int32_t n = 0;
  const uint32_t parts[] = {red, green, blue};
  // "%02X" of a value up to 255 is always two digits, so each piece fits its 3 bytes, and the next
  // piece overwrites the previous terminator.
  for (int i = 0; i < 3; i++) n = snprintf(buffer + 1 + 2 * i, 3, "%02X", parts[i]);
  return n;
}
