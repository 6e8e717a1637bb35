// The font manager: font ids, loaders in asking order, name resolution per
// device kind (loaded fonts, loaders, one font.map alias, the built-in
// default font) and per-size copies; and the font.map alias table.
#pragma once

#include <cstdint>

#include "graphics/kxgl/font.h"

constexpr const char* KXGL_DEFAULT_FONT_NAME = "TQXInternalDefaultFont";

struct Kxgl_Font_Map_Pair {
  char* name;
  char* alias;
};

struct Kxgl_Font_Map : Kxgl_Object {
  bool (*add)(Kxgl_Font_Map* map, const char* name, const char* alias);
  const char* (*lookup)(Kxgl_Font_Map* map, const char* name);
  Kxgl_Font_Map_Pair* pairs;
  int32_t capacity;
  int32_t count;
};

Kxgl_Font_Manager* kxgl_font_manager_new(uint32_t size);
// The manager the graphics system makes at start-up.
Kxgl_Font_Manager* kxgl_font_manager_make();
void kxgl_font_manager_destroy(Kxgl_Object* manager);
bool kxgl_font_manager_add_loader(Kxgl_Font_Manager* manager, Kxgl_Font_Loader* loader);
Kxgl_Font* kxgl_font_manager_get_font(Kxgl_Font_Manager* manager, int32_t id, uint16_t size, uint32_t device_kind);
Kxgl_Font* kxgl_font_manager_font_by_id(Kxgl_Font_Manager* manager, int32_t id);
int32_t kxgl_font_manager_find_font(Kxgl_Font_Manager* manager, const char* name, uint32_t device_kind);
const char* kxgl_font_manager_find_font_file(const char* family);
int32_t kxgl_font_manager_nop(Kxgl_Font_Manager* manager);
int32_t kxgl_font_manager_add_font_from(Kxgl_Font_Manager* manager, Kxgl_Font_Desc* desc);
int32_t kxgl_font_manager_add_font(Kxgl_Font_Manager* manager, Kxgl_Font* font);
bool kxgl_font_manager_create_default_fonts(Kxgl_Font_Manager* manager);

// The description of the built-in default font for a device kind.
void kxgl_default_font_desc(Kxgl_Font_Desc* desc, uint32_t device_kind);

// "./font.map", else "$KIVO_DATA/font.map"; null when neither opens.
Kxgl_Font_Map* kxgl_font_map_new();
// The table of one file; null when it cannot be opened.
Kxgl_Font_Map* kxgl_font_map_read(const char* path);
void kxgl_font_map_destroy(Kxgl_Object* map);
bool kxgl_font_map_add(Kxgl_Font_Map* map, const char* name, const char* alias);
const char* kxgl_font_map_lookup(Kxgl_Font_Map* map, const char* name);
// One side of a font.map line: trimmed, or what lies between quotes with the
// backslashes removed; a new text, or null when empty.
char* kxgl_font_map_clean_text(const char* text);
