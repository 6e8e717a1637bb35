// Font records: fonts, per-character metrics, font loaders and the font
// manager, as the renderer, the flat drawing API and the graphics system
// reach them through their slots.
#pragma once

#include <cstdint>

#include "graphics/kxgl/object.h"

struct Kxgl_Renderer;
struct Kxgl_Surface;
struct Kxgl_Font_Manager;
struct Kxgl_Font_Desc;
struct Glyph_Record;
struct Glyph_Store;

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

// What file readers fill and loaders build fonts from: laid out like a font
// whose slots are not used. The type tag names the kind to build (5 glyph
// font, 6 stroke font, 37 stroke font with metrics). The name is borrowed;
// the tables pass to the font built from it together with their owned flags.
struct Kxgl_Font_Desc : Kxgl_Font {
  // Stroke fonts: 256 glyph chains, and the storage of chains read from a
  // file (owned by the font when set).
  const Glyph_Record* const* glyphs;
  uint8_t glyphs_owned;
  Glyph_Store* glyph_store;
  // Glyph fonts.
  uint16_t bitmap_word_count;
  const uint16_t* bitmap_words;
  uint8_t bitmap_owned;
};

enum : uint32_t { KXGL_DESC_GLYPH_FONT = 5 };
enum : uint8_t { KXGL_FONT_KIND_GLYPH = 0, KXGL_FONT_KIND_OUTLINE = 5, KXGL_FONT_KIND_STROKE_METRIC = 6,
                 KXGL_FONT_KIND_PLAIN = 7 };

struct Kxgl_Font_Loader : Kxgl_Object {
  Kxgl_Font* (*open_font)(Kxgl_Font_Loader* loader, const char* name, int32_t device_kind);
  Kxgl_Font* (*create_font)(Kxgl_Font_Loader* loader, Kxgl_Font_Desc* desc);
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
  int32_t (*add_font_from)(Kxgl_Font_Manager* manager, Kxgl_Font_Desc* desc);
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

// Font objects: constructor and default slots.
Kxgl_Font* kxgl_font_new(uint32_t size, const char* name, uint32_t device_kind);
void kxgl_font_destroy(Kxgl_Object* font);
bool kxgl_font_realize(Kxgl_Font* font);
Kxgl_Font* kxgl_font_derive_size(Kxgl_Font* font, uint16_t size);
void kxgl_font_draw_text(Kxgl_Font* font, Kxgl_Renderer* renderer, Kxgl_Surface* surface, const char* text,
                         int32_t length, float* x, float* y, uint8_t advance);
void kxgl_font_text_extent(Kxgl_Font* font, const char* text, int32_t length, float* width, float* height);
bool kxgl_font_get_metrics(Kxgl_Font* font, Kxgl_Font_Metrics* metrics);
void kxgl_font_char_advance(Kxgl_Font* font, float* height, float* advance, float* descent, uint16_t code,
                            uint8_t last);

// The slots a kind of font sets over the common ones; a null slot keeps what
// the font has.
struct Kxgl_Font_Slots {
  void (*destroy)(Kxgl_Object* font) = nullptr;
  bool (*realize)(Kxgl_Font* font) = nullptr;
  Kxgl_Font* (*derive_size)(Kxgl_Font* font, uint16_t size) = nullptr;
  void (*draw_text)(Kxgl_Font* font, Kxgl_Renderer* renderer, Kxgl_Surface* surface, const char* text,
                    int32_t length, float* x, float* y, uint8_t advance) = nullptr;
  void (*text_extent)(Kxgl_Font* font, const char* text, int32_t length, float* width, float* height) = nullptr;
  void (*char_advance)(Kxgl_Font* font, float* height, float* advance, float* descent, uint16_t code,
                       uint8_t last) = nullptr;
};
void kxgl_font_set_slots(Kxgl_Font* font, const Kxgl_Font_Slots& slots);

// The copy of a size in a font's chain of sizes, or null.
Kxgl_Font* kxgl_font_of_size(Kxgl_Font* font, uint16_t size);

// Takes over a description's metrics and per-character table.
void kxgl_font_take_metrics(Kxgl_Font* font, const Kxgl_Font_Desc* desc);

// Font loaders: constructor and default slots.
Kxgl_Font_Loader* kxgl_font_loader_new(uint32_t size, const char* directory);
void kxgl_font_loader_destroy(Kxgl_Object* loader);
Kxgl_Font* kxgl_font_loader_open_font(Kxgl_Font_Loader* loader, const char* name, int32_t device_kind);
Kxgl_Font* kxgl_font_loader_create_font(Kxgl_Font_Loader* loader, Kxgl_Font_Desc* desc);
bool kxgl_font_loader_set_directory(Kxgl_Font_Loader* loader, const char* directory);
void kxgl_font_loader_list_fonts(Kxgl_Font_Loader* loader, char*** names, int32_t* count);
void kxgl_font_loader_free_list(Kxgl_Font_Loader* loader, char** names);
int32_t kxgl_font_loader_load_all(Kxgl_Font_Loader* loader, Kxgl_Font_Manager* manager);
const char* kxgl_font_loader_find_font_file(Kxgl_Font_Loader* loader, const char* family);

// A list of names that ends in a null entry, as loaders hand out.
struct Kxgl_Name_List {
  char** names = nullptr;
  int32_t count = 0, capacity = 0;
  bool failed = false;
};
// Adds a copy of a name; once memory runs out the list is failed and takes no more.
void kxgl_name_list_add(Kxgl_Name_List* list, const char* name);

// Shows every entry of a directory but "default", "." and ".." to visit, which
// adds the names it keeps, until the list fails. The outputs are written only
// after a complete scan; false when the directory cannot be read or memory ran
// out (the list is freed then).
bool kxgl_scan_font_folder(const char* directory, void (*visit)(void* context, Kxgl_Name_List* list, const char* name),
                           void* context, char*** names, int32_t* count);

// The files of a directory whose first word is magic in either byte order;
// the outputs are written only after a complete scan.
void kxgl_list_font_files(char*** names, int32_t* count, const char* directory, uint32_t magic);
// "directory" + "name" when it fits the 255 characters of a font path.
bool kxgl_font_path(char (&path)[256], const char* directory, const char* name);
