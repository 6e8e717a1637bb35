// The library's own font files: stroke fonts (magic 0x8027), stroke fonts with
// per-character metrics (0x802F) and glyph fonts of 1-bit bitmaps (0x801F).
//
// Readers accept either byte order and hand back a descriptor whose `index`
// points at the in-memory index (stroke files) or bitmap block (glyph files);
// writers take the same forms and write in the machine's byte order, field by
// field. Every failing step sets one process-wide error code, which success
// never clears.
#pragma once

#include <cstdint>

#include "graphics/kxgl/font.h"

enum : uint32_t {
  FONT_MAGIC_STROKE = 0x8027,
  FONT_MAGIC_STROKE_METRIC = 0x802F,
  FONT_MAGIC_GLYPH = 0x801F,
};

// The nodes of a stroke glyph. Compiled-in fonts of the generated
// application use the same layout as constant data.
enum : uint32_t {
  GLYPH_NOTHING = 0,
  GLYPH_MOVE = 1,      // data: one Glyph_Point
  GLYPH_LINE = 2,      // data: one Glyph_Point
  GLYPH_SEGMENT = 3,   // data: two Glyph_Points
  GLYPH_OUTLINE = 4,   // data: Glyph_Point_List
  GLYPH_POLYGON = 5,   // data: Glyph_Point_List
  GLYPH_POLYLINE = 6,  // data: Glyph_Point_List
};
struct Glyph_Point {
  float x, y;
};
struct Glyph_Point_List {
  uint32_t count;
  const Glyph_Point* points;
};
struct Glyph_Record {
  uint32_t kind;
  // Kinds above 6 keep their file's payload word here, as a number.
  const void* data;
  const Glyph_Record* next;  // null ends the glyph
};

// The records and payloads read from one file; they live as long as the font
// built from them and go together.
struct Glyph_Store;
void glyph_store_free(Glyph_Store* store);

struct Font_Descriptor {
  uint32_t kind;  // the font takes the low byte; 6: stroke font with metrics
  uint32_t char_count;
  float height, width, x_offset, y_offset, horizontal_gap, line_gap;
  float pitch;
  uint16_t reserved_36, reserved_38;
  uint32_t reserved_40;  // carried as read, never byte-swapped
  void* index;           // Font_Stroke_Index or Font_Glyph_Block
};

struct Char_Metric_Record {
  uint32_t word;  // low 16 bits: a bitmap offset that stroke drawing ignores
  float width, height, x_offset, y_offset, advance;
};

enum : int32_t { FONT_CHAR_CODES = 256, FONT_GLYPH_MAX_WORDS = 16384 };

struct Font_Stroke_Index {
  const Glyph_Record* default_glyph;
  // Absent characters hold the default glyph (null when there is none).
  const Glyph_Record* glyphs[FONT_CHAR_CODES];
  Char_Metric_Record metrics[FONT_CHAR_CODES];  // files of magic 0x802F
  Glyph_Store* store;                           // null for data not read from a file
};

struct Font_Glyph_Block {
  uint32_t word_count;
  Kxgl_Char_Metric records[FONT_CHAR_CODES];  // descriptor's char_count of them
  uint16_t words[FONT_GLYPH_MAX_WORDS];
};

// 0x8027, 0x802F or 0x801F in machine order, or -1.
int32_t font_io_probe(const char* path);

// 0 on success, 1 on failure. On success *descriptor is a copy of the file's
// descriptor whose index the caller owns (font_io_release).
int font_io_read_stroke_file(const char* path, Font_Descriptor* descriptor);
int font_io_read_stroke_metric_file(const char* path, Font_Descriptor* descriptor);
int font_io_read_glyph_file(const char* path, Font_Descriptor* descriptor);

// Kind 6 is written as 0x802F, every other kind as 0x8027.
int font_io_write(const char* path, const Font_Descriptor* descriptor);
int font_io_write_stroke_file(const char* path, const Font_Descriptor* descriptor);
int font_io_write_stroke_metric_file(const char* path, const Font_Descriptor* descriptor);
int font_io_write_glyph_file(const char* path, const Font_Descriptor* descriptor);

// Releases the index or bitmap block of a descriptor filled by a reader of
// that magic; with keep_glyphs the glyph records of a stroke index stay (their
// store is handed back through *store when given).
void font_io_release(Font_Descriptor* descriptor, uint32_t magic, bool keep_glyphs, Glyph_Store** store);

// Reports through the error hook why a font file that exists and is of the
// asked kind could not be read; a missing file or one of another kind (codes
// 5 and 7) is normal while loaders look for a font, and is not reported.
void font_io_report(const char* path);

// Sets the code of a damaged file for a reader built on these that finds
// the damage itself: the code these readers give a file whose contents run
// outside what was read.
void font_io_set_damaged();

// The text of the current error code ("" for 0, null for 15 and above).
const char* io_error_text();
int32_t font_io_error_code();

// Metrics from the ink extent of every glyph of a stroke descriptor.
void font_fix_text_ters(Font_Descriptor* descriptor);

uint32_t font_io_swap_u32(uint32_t value);
uint16_t font_io_swap_u16(uint16_t value);

// Tests only: set the error code; forget whether FIX_TEXT_TERS was looked
// up; write the other byte order from now on.
void font_io_set_error_for_tests(int32_t code);
void font_io_reset_fix_up_for_tests();
void font_io_write_swapped_for_tests(bool swapped);
