// Font records: fonts, per-character metrics, font loaders and the font
// manager, as the renderer, the flat drawing API and the graphics system
// reach them through their slots.
#pragma once

#include <cstdint>

#include "graphics/kxgl/object.h"

struct Kxgl_Renderer;
struct Kxgl_Surface;
struct Kxgl_Font_Manager;

// Device kinds of drivers, fonts and loaders.
enum : uint32_t { KXGL_DEVICE_WINGDI = 0, KXGL_DEVICE_OPENGL = 1, KXGL_DEVICE_POSTSCRIPT = 2, KXGL_DEVICE_ANY = 69 };

struct Kxgl_Char_Metric {
  uint16_t bitmap_offset;
  uint8_t width;
  uint8_t height;
  int8_t x_offset;
  int8_t y_offset;
  int16_t advance;
};

struct Kxgl_Font_Metrics {
  float height, width, x_offset, y_offset, horizontal_gap, line_gap;
};

struct Kxgl_Font : Kxgl_Object {
  bool (*realize)(Kxgl_Font* font);
  Kxgl_Font* (*derive_size)(Kxgl_Font* font, uint16_t size);
  // Length -1: up to the terminating zero byte.
  void (*draw_text)(Kxgl_Font* font, Kxgl_Renderer* renderer, Kxgl_Surface* surface, const char* text,
                    int32_t length, float* x, float* y, uint8_t advance);
  void (*text_extent)(Kxgl_Font* font, const char* text, int32_t length, float* width, float* height);
  bool (*get_metrics)(Kxgl_Font* font, Kxgl_Font_Metrics* metrics);
  void (*char_advance)(Kxgl_Font* font, float* height, float* advance, float* descent, uint16_t code,
                       uint8_t last);
  uint8_t kind;
  uint8_t realized;
  uint32_t device_kind;
  char* name;
  uint16_t size;
  uint16_t bytes_per_char;
  uint8_t scalable;
  Kxgl_Font_Metrics metrics;
  int16_t char_count;
  Kxgl_Char_Metric* char_metrics;
  uint8_t char_metrics_owned;
  Kxgl_Font* next_size;
};

struct Kxgl_Font_Loader : Kxgl_Object {
  Kxgl_Font* (*open_font)(Kxgl_Font_Loader* loader, const char* name, int32_t device_kind);
  Kxgl_Font* (*create_font)(Kxgl_Font_Loader* loader, const Kxgl_Font* desc);
  bool (*set_directory)(Kxgl_Font_Loader* loader, const char* directory);
  void (*list_fonts)(Kxgl_Font_Loader* loader, char*** names, int32_t* count);
  void (*free_list)(Kxgl_Font_Loader* loader, char** names);
  int32_t (*load_all)(Kxgl_Font_Loader* loader, Kxgl_Font_Manager* manager);
  const char* (*find_font_file)(Kxgl_Font_Loader* loader, const char* family);
  char* directory;
  uint32_t device_kind;
  intptr_t kind_word;
  uint32_t font_size;
};

struct Kxgl_Font_Map;

struct Kxgl_Font_Manager : Kxgl_Object {
  bool (*add_loader)(Kxgl_Font_Manager* manager, Kxgl_Font_Loader* loader);
  void (*unused_slot_2)(Kxgl_Font_Manager* manager);
  Kxgl_Font* (*get_font)(Kxgl_Font_Manager* manager, int32_t id, uint16_t size, uint32_t device_kind);
  Kxgl_Font* (*font_by_id)(Kxgl_Font_Manager* manager, int32_t id);
  int32_t (*find_font)(Kxgl_Font_Manager* manager, const char* name, uint32_t device_kind);
  const char* (*find_font_file)(const char* family);
  int32_t (*nop)(Kxgl_Font_Manager* manager);
  int32_t (*add_font_from)(Kxgl_Font_Manager* manager, const Kxgl_Font* desc);
  int32_t (*add_font)(Kxgl_Font_Manager* manager, Kxgl_Font* font);
  void (*unused_slot_10)(Kxgl_Font_Manager* manager);
  bool (*create_default_fonts)(Kxgl_Font_Manager* manager);
  Kxgl_Font_Map* alias_table;
  Kxgl_Font** fonts;
  int32_t font_capacity;
  int32_t font_count;
  Kxgl_Font_Loader** loaders;
  int32_t loader_capacity;
  int32_t loader_count;
};
