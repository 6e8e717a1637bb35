// The pattern table: line styles (16-bit on/off patterns with the forms the
// back-ends draw with) and fill patterns (one-bit stipples and RGBA images),
// both addressed by integer ids. Back-ends cache device objects in the
// pattern records.
#pragma once

#include <cstdint>

#include "graphics/kxgl/object.h"

struct Kxgl_Surface;

enum : uint32_t { KXGL_LINE_SOLID = 0, KXGL_LINE_PATTERNED = 7 };
enum : uint32_t {
  KXGL_PATTERN_SOLID = 0,  // id 0, and any record whose definition failed
  KXGL_PATTERN_STIPPLE = 1,
  KXGL_PATTERN_INDEXED = 8,  // definition kind only: becomes an RGBA image
  KXGL_PATTERN_RGBA = 32,
};

struct Kxgl_Line_Style {
  int32_t id;
  uint16_t bits;  // bit 0 first along the line; 0xFFFF is solid
  uint32_t kind;
  uint32_t run_count;
  uint32_t runs[16];  // on, off, on, ... summing to 16
  uint32_t groups[8][2];  // first and last bit of each group of set bits
  uint32_t group_count;
  uint8_t run_bytes[20];
  uint32_t run_byte_count;
  Kxgl_Line_Style* next;
};

struct Kxgl_Pattern {
  int32_t id;
  int32_t width, height;
  uint32_t kind;
  void* data;  // stipple: 32 rows of two 16-bit words; RGBA: 4 bytes a pixel, top row first
  uint8_t owns_data;
  Kxgl_Object* cached_object;  // referenced; dropped whenever the data changes
  uint8_t stipple;
  uint8_t texture;
  Kxgl_Surface* cached_surface;  // referenced; built by the back-end on first use
  Kxgl_Pattern* next;
};

constexpr int32_t KXGL_PATTERN_CHAINS = 10;

struct Kxgl_Pattern_Table : Kxgl_Object {
  void (*define_line_style)(Kxgl_Pattern_Table* table, int32_t id, uint16_t bits);
  Kxgl_Line_Style* (*line_style)(Kxgl_Pattern_Table* table, int32_t id);
  // `colours` is a Kxgl_Colormap or the Kxgl_Display_Colors (kind 8 only).
  bool (*define_pattern)(Kxgl_Pattern_Table* table, int32_t id, int32_t width, int32_t height, uint32_t kind,
                         const void* data, Kxgl_Object* colours);
  bool (*build_stipple)(Kxgl_Pattern_Table* table, Kxgl_Pattern* pattern, int32_t width, int32_t height,
                        const uint16_t* rows);
  bool (*build_image)(Kxgl_Pattern_Table* table, Kxgl_Pattern* pattern, int32_t width, int32_t height,
                      const uint8_t* indexed_pixels, Kxgl_Object* colours);
  bool (*build_texture)(Kxgl_Pattern_Table* table, Kxgl_Pattern* pattern, int32_t width, int32_t height,
                        void* rgba_pixels);
  int32_t (*modify_rgba)(Kxgl_Pattern_Table* table, int32_t id, int32_t x, int32_t y, int32_t width,
                         int32_t height, const uint32_t* source, int32_t source_width, int32_t source_height,
                         uint8_t channels, uint8_t operation);
  int32_t (*modify_hsv)(Kxgl_Pattern_Table* table, int32_t id, int32_t x, int32_t y, int32_t width,
                        int32_t height, const float* source, int32_t source_width, int32_t source_height,
                        uint8_t channels, uint8_t operation);
  Kxgl_Pattern* (*fill_pattern)(Kxgl_Pattern_Table* table, int32_t id);
  int32_t (*read_rgba)(Kxgl_Pattern_Table* table, int32_t id, int32_t x, int32_t y, int32_t width,
                       int32_t height, uint32_t* out);
  int32_t (*read_hsv)(Kxgl_Pattern_Table* table, int32_t id, int32_t x, int32_t y, int32_t width,
                      int32_t height, float* out);
  Kxgl_Line_Style* line_styles[KXGL_PATTERN_CHAINS];
  Kxgl_Pattern* patterns[KXGL_PATTERN_CHAINS];
};

// Channel bits of modify_rgba (bytes of a pixel) and modify_hsv.
enum : uint8_t {
  KXGL_CHANNEL_RED = 16, KXGL_CHANNEL_GREEN = 32, KXGL_CHANNEL_BLUE = 64, KXGL_CHANNEL_ALPHA = 128,
  KXGL_CHANNEL_HUE = 1, KXGL_CHANNEL_SATURATION = 2, KXGL_CHANNEL_VALUE = 4,
};
// Operations of modify_rgba and of modify_hsv.
enum : uint8_t {
  KXGL_RGBA_REPLACE = 4, KXGL_RGBA_OR = 5, KXGL_RGBA_XOR = 6, KXGL_RGBA_AND = 7,
  KXGL_HSV_REPLACE = 1, KXGL_HSV_ADD = 2, KXGL_HSV_MULTIPLY = 3,
};

Kxgl_Pattern_Table* kxgl_pattern_table_new();
void kxgl_pattern_table_destroy(Kxgl_Object* table);
// Empties the data of every record of the id; the records stay.
void kxgl_delete_pattern_data(Kxgl_Pattern_Table* table, int32_t id);

void kxgl_pattern_define_line_style(Kxgl_Pattern_Table* table, int32_t id, uint16_t bits);
Kxgl_Line_Style* kxgl_pattern_line_style(Kxgl_Pattern_Table* table, int32_t id);
bool kxgl_pattern_define(Kxgl_Pattern_Table* table, int32_t id, int32_t width, int32_t height, uint32_t kind,
                         const void* data, Kxgl_Object* colours);
bool kxgl_pattern_build_stipple(Kxgl_Pattern_Table* table, Kxgl_Pattern* pattern, int32_t width, int32_t height,
                                const uint16_t* rows);
bool kxgl_pattern_build_image(Kxgl_Pattern_Table* table, Kxgl_Pattern* pattern, int32_t width, int32_t height,
                              const uint8_t* indexed_pixels, Kxgl_Object* colours);
bool kxgl_pattern_build_texture(Kxgl_Pattern_Table* table, Kxgl_Pattern* pattern, int32_t width, int32_t height,
                                void* rgba_pixels);
int32_t kxgl_pattern_modify_rgba(Kxgl_Pattern_Table* table, int32_t id, int32_t x, int32_t y, int32_t width,
                                 int32_t height, const uint32_t* source, int32_t source_width,
                                 int32_t source_height, uint8_t channels, uint8_t operation);
int32_t kxgl_pattern_modify_hsv(Kxgl_Pattern_Table* table, int32_t id, int32_t x, int32_t y, int32_t width,
                                int32_t height, const float* source, int32_t source_width, int32_t source_height,
                                uint8_t channels, uint8_t operation);
Kxgl_Pattern* kxgl_pattern_fill_pattern(Kxgl_Pattern_Table* table, int32_t id);
int32_t kxgl_pattern_read_rgba(Kxgl_Pattern_Table* table, int32_t id, int32_t x, int32_t y, int32_t width,
                               int32_t height, uint32_t* out);
int32_t kxgl_pattern_read_hsv(Kxgl_Pattern_Table* table, int32_t id, int32_t x, int32_t y, int32_t width,
                              int32_t height, float* out);
