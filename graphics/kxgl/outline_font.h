// Outline fonts: fonts whose kind makes glyph masks (1-bit or gray coverage
// with the glyph's record) that one glyph drawer per back-end turns into its
// cached images and draws. A kind says how it makes a mask; the back-end's
// drawer owns the caches and the drawing.
#pragma once

#include <cstdint>
#include <cstring>

#include "graphics/kxgl/font.h"

// The raster map glyphs are rendered into: flow -1 rows from the top, 1 rows
// from the bottom.
struct Kxgl_Raster_Map {
  int32_t rows, bytes_per_row, width, flow;
  uint8_t* buffer;
  int32_t size;
};

// One glyph's coverage: rows of bytes_per_row bytes, one byte of coverage
// (0..255) a pixel when gray, else one bit a pixel, high bit first.
struct Kxgl_Glyph_Mask {
  const uint8_t* bits;
  int32_t bytes_per_row, rows;
  uint8_t* owned;  // a buffer the mask's maker allocated for it, freed with the mask
  size_t owned_size;
};

struct Kxgl_Outline_Font;

// How a kind of outline font makes its glyphs.
struct Kxgl_Glyph_Source {
  // Fills the slot's glyph record and the mask of a code, rows bottom first
  // or top first as the back-end asks; false when the glyph cannot be made.
  bool (*make_mask)(Kxgl_Outline_Font* font, uint16_t code, int32_t slot, bool gray, bool bottom_first,
                    Kxgl_Glyph_Mask* mask);
  // Whether a drawn glyph stays in its slot on a device.
  bool (*keeps_glyph)(uint16_t code, uint32_t device_kind);
  // A text starting with the unit 0xFFFE (not only 0xFEFF) is 16-bit too.
  bool swapped_marker;
};

struct Kxgl_Outline_Font : Kxgl_Font {
  Kxgl_Raster_Map map;
  const Kxgl_Glyph_Source* source;
  // The back-end's drawer: makes a code's glyph in a slot (gray or 1-bit);
  // whether a slot holds a code's glyph.
  bool (*render_glyph)(Kxgl_Outline_Font* font, uint16_t code, int32_t slot, uint8_t gray);
  bool (*glyph_cached)(Kxgl_Outline_Font* font, uint16_t code, int32_t slot);
  uint16_t* cached_codes;
  void** cache_a;  // WinGDI: the glyph with ink bits 0; OpenGL: 1-bit rows, bottom row first
  void** cache_b;  // WinGDI: the mask, ink bits 1; OpenGL: RGBA image whose alpha is the coverage
};

// Slots that make and hold nothing, for a font no back-end has taken yet.
void kxgl_outline_font_init(Kxgl_Outline_Font* font);
void kxgl_glyph_mask_free(Kxgl_Glyph_Mask* mask);

// The slot arrays of the caches, zeroed; false when memory runs out (what
// could be made stays).
bool kxgl_outline_alloc_caches(Kxgl_Outline_Font* font);
// Empties every slot with empty_slot, then frees the arrays.
void kxgl_outline_free_caches(Kxgl_Outline_Font* font, void (*empty_slot)(Kxgl_Outline_Font* font, int32_t slot));

inline uint16_t kxgl_text_unit(const char* text, int32_t i) {
  uint16_t unit;
  memcpy(&unit, text + 2 * i, 2);
  return unit;
}

// Whether a text is 16-bit: it starts with a byte-order marker.
inline bool kxgl_outline_wide_text(const Kxgl_Outline_Font* font, const char* text, int32_t length) {
  if (length < 2) return false;
  const uint16_t unit = kxgl_text_unit(text, 0);
  return unit == 0xFEFF || (unit == 0xFFFE && font->source && font->source->swapped_marker);
}

// Calls draw(code) for every character of a text: a 16-bit text holds units
// after its marker up to its length or a 0 unit; false from draw stops.
template <typename F>
void kxgl_outline_each_char(const Kxgl_Outline_Font* font, const char* text, int32_t length, F draw) {
  if (kxgl_outline_wide_text(font, text, length)) {
    for (int32_t i = 1; 2 * i + 1 < length; i++) {
      const uint16_t unit = kxgl_text_unit(text, i);
      if (unit == 0 || !draw(unit)) break;
    }
  } else {
    for (int32_t i = 0; i < length; i++)
      if (!draw(uint16_t(static_cast<unsigned char>(text[i])))) break;
  }
}
