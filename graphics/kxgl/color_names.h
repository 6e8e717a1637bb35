// Colour texts: "#rrggbb" or one of the built-in colour names, looked up
// without regard to case and remembered once found.
#pragma once

#include <cstdint>

#include "graphics/kxgl/object.h"

struct kxgl_named_color {
  uint8_t red, green, blue;
  const char* name;
};

constexpr int KXGL_COLOR_NAME_COUNT = 897;
extern const kxgl_named_color kxgl_color_names[KXGL_COLOR_NAME_COUNT];

struct Kxgl_Color_Cache_Entry {
  const char* name;  // the row's name in the built-in table
  uint32_t color;
};

// The cache of names already used.
struct Kxgl_Color_Cache : Kxgl_Object {
  bool (*add)(Kxgl_Color_Cache* cache, const char* name, uint32_t* color);
  bool (*find)(Kxgl_Color_Cache* cache, const char* name, uint32_t* color);
  Kxgl_Color_Cache_Entry* entries;
  int32_t capacity;
  int32_t count;
};

// Packed colour 0xRRGGBB00 of a colour text; white (0xFFFFFF00), with a
// message, for a text that names no colour.
uint32_t kxgl_parse_color(const char* text);

// Writes "#RRGGBB" (upper-case digits, 8 bytes with the terminating zero)
// into buffer, or "*******" when a component is above 255; returns the
// characters of the last piece written (2 for a colour, 7 for the stars).
// The buffer holds at least 8 bytes.
int32_t KX_color_text(char* buffer, uint32_t red, uint32_t green, uint32_t blue);

Kxgl_Color_Cache* kxgl_color_cache_new();
bool kxgl_color_cache_add(Kxgl_Color_Cache* cache, const char* name, uint32_t* color);
bool kxgl_color_cache_find(Kxgl_Color_Cache* cache, const char* name, uint32_t* color);
void kxgl_color_cache_destroy(Kxgl_Object* cache);
// Destroys the process's cache, if one was made; the next lookup makes a
// new one.
void kxgl_color_cache_release();
