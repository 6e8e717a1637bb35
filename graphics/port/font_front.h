// The display model's font front end: the prototype's fonts registered with
// the graphics system's font manager, font specifications ("name" or
// "name:size") turned into font ids, a lockable font selection, text drawn
// plain, aligned in a box or with a font per character, and the runtime's own
// table of font.map lines. The device kind is always the graphics system's
// current driver index.
#pragma once

#include <cstdint>

#include "graphics/gil/gil.h"
#include "graphics/kxgl/font.h"

struct Glyph_Record;

// ---- The prototype's font table (generated data) ----------------------------

enum : int32_t { KX_FONT_BY_NAME = 0, KX_FONT_COMPILED = 1 };
enum : int32_t { KX_FONT_FORMAT_GLYPH = 2, KX_FONT_FORMAT_STROKE = 3, KX_FONT_FORMAT_STROKE_METRIC = 4 };

// What a compiled font record's glyph index points at, by format.
struct KX_glyph_font_index {  // format 2
  const Kxgl_Char_Metric* records;
  uint16_t word_count;
  const uint16_t* words;
};
struct KX_stroke_font_index {  // format 3
  const Glyph_Record* const* glyphs;  // 256 chains
};
struct KX_stroke_metric_font_index {  // format 4
  const Glyph_Record* const* glyphs;
  const Kxgl_Char_Metric* metrics;
};

struct KX_font_record {
  int32_t format;
  const char* name;
  int32_t char_count;  // read as 16 bits
  float metrics[6];    // height, width, x offset, y offset, gap, line gap
  float advance;       // width plus gap; not read
  const void* glyph_index;
};

struct KX_font_row {
  const char* name;
  int32_t source;  // KX_FONT_BY_NAME or KX_FONT_COMPILED
  const KX_font_record* record;
};

// Reads font.map, then registers rows 1 to count (row 0 is the prototype's
// default font and is not read).
void KX_register_font_table(const KX_font_row* table, int32_t count);

// What the graphics interface layer's font overrides call
// (kx_font_front_end).
const kx_font_front_end_service* KX_font_front_end();

// ---- Ids, names and selection -------------------------------------------------

// -1 without a font manager or when the name resolves to nothing.
int32_t KX_font_id_by_name(const char* spec);
const char* KX_get_font_name(int32_t id);
// -1 selects the default font (no font object), even while locked.
void KX_select_font(int32_t id, uint16_t size);
void KX_lock_font_selection();
void KX_unlock_font_selection();
int32_t KX_get_font_count();

// ---- Drawing and measuring ------------------------------------------------------

enum : int32_t { KX_TEXT_BOX_RIGHT = 3, KX_TEXT_BOX_CENTRE = 4 };

// Per-character fonts for the next KX_draw_text: a font-set number per
// character position (ended by -1), and per font set its font id, size and
// the offset added to the text's y.
enum : int32_t { KX_CHAR_FONT_POSITIONS = 100, KX_CHAR_FONT_SETS = 20 };
struct KX_char_font_table {
  int32_t lead;
  int32_t sets[KX_CHAR_FONT_POSITIONS];
  int16_t ids[KX_CHAR_FONT_SETS];
  int16_t sizes[KX_CHAR_FONT_SETS];
  int16_t y_offsets[KX_CHAR_FONT_SETS];
};

// The box and the per-character table apply to the next KX_draw_text only.
void KX_set_text_box(float half_width, int32_t mode);
void KX_set_char_font_table(const KX_char_font_table* table);
void KX_draw_text(float x, float y, const char* text);
void KX_draw_text_plain(float x, float y, const char* text);
int32_t KX_text_width(const char* text);
void KX_get_char_size(float* width, float* height);
void KX_set_default_char_height(float height);
// Tests only: selection unlocked, no text box or per-character fonts
// waiting for the next text, the default character height back.
void KX_font_front_reset_for_tests();
// a receives the font's descent; height, width and correction are replaced
// only when they hold a non-zero value.
void KX_get_font_metrics(int32_t id, float* a, float* height, float* width, float* correction);

// Two entries kept for callers that expect them: the first does nothing,
// the second gives -1.
void KX_font_front_unused(float, float);
int32_t KX_font_front_none();

// ---- The runtime's font.map table ---------------------------------------------

enum : int32_t { KX_FONT_MAP_FIELD = 100 };
struct font_map_entry {
  char name[KX_FONT_MAP_FIELD];
  char mapping[KX_FONT_MAP_FIELD];
};

// "./font.map", else "$KIVO_DATA/font.map"; a new table each call.
void KX_read_font_map();
int32_t KX_font_map_count();
const font_map_entry* KX_font_map_row(int32_t index);
