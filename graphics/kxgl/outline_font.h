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

// A scalable outline font of a kind, 12 points, with its glyph source and
// slots, whose glyph slots make and hold nothing until a back-end takes it;
// null when memory runs out.
Kxgl_Outline_Font* kxgl_outline_font_new(uint32_t size, const char* name, const Kxgl_Glyph_Source* source,
                                         const Kxgl_Font_Slots& slots);
// A kind T's common font, which prepares no map of its own: only a
// back-end's variant (kxgl_outline_open_as) draws through one.
template <typename T>
T* kxgl_outline_font_new(uint32_t size, const char* name, const Kxgl_Glyph_Source* source,
                         const Kxgl_Font_Slots& slots) {
  auto* font =
      static_cast<T*>(kxgl_outline_font_new(size < sizeof(T) ? uint32_t(sizeof(T)) : size, name, source, slots));
  if (font) font->prepare_map = [](T*, int32_t, int32_t, auto*) { return int32_t{0}; };
  return font;
}
void kxgl_glyph_mask_free(Kxgl_Glyph_Mask* mask);

void kxgl_raster_map_free(Kxgl_Raster_Map* map);
// A map of rows by width pixels that holds its buffer now: whole 4-byte rows
// of one byte a pixel, as WinGDI glyphs are rendered.
void kxgl_raster_map_alloc(Kxgl_Raster_Map* map, int32_t rows, int32_t width, int32_t flow);

// A loader of a kind's fonts: those in the kind's folder (say "TrueType")
// under the fonts folder (ending in a separator); null when the path does not
// fit or memory runs out.
Kxgl_Font_Loader* kxgl_outline_loader_new(const char* fonts_folder, const char* kind_folder, uint32_t font_size);
// Makes a loader one device's; null stays null.
Kxgl_Font_Loader* kxgl_outline_loader_for(Kxgl_Font_Loader* loader,
                                          Kxgl_Font* (*open_font)(Kxgl_Font_Loader*, const char*, int32_t),
                                          uint32_t device_kind);
// A loader's list: the names in its folder that keep adds, given the loader;
// none when there is no loader or the folder cannot be read.
void kxgl_outline_list_fonts(Kxgl_Font_Loader* loader,
                             void (*keep)(void* loader, Kxgl_Name_List* list, const char* name), char*** names,
                             int32_t* count);

// What a back-end's variant of a kind sets on the fonts it opens.
struct Kxgl_Outline_Variant {
  uint32_t device_kind;
  void (*attach)(Kxgl_Outline_Font* font);
  bool (*realize)(Kxgl_Font* font);
  void (*destroy)(Kxgl_Object* font);
};
// Opens a font with the kind's open_font and gives it to the variant's
// back-end; null for another device or when the kind opens none.
Kxgl_Outline_Font* kxgl_outline_open_variant(Kxgl_Font* (*open_font)(Kxgl_Font_Loader*, const char*, int32_t),
                                             Kxgl_Font_Loader* loader, const char* name, int32_t device_kind,
                                             const Kxgl_Outline_Variant& variant);
// The same for a kind T whose fonts keep a map preparer of their own type.
template <typename T>
T* kxgl_outline_open_as(const Kxgl_Outline_Variant& variant, decltype(T::prepare_map) prepare_map,
                        Kxgl_Font* (*open_font)(Kxgl_Font_Loader*, const char*, int32_t), Kxgl_Font_Loader* loader,
                        const char* name, int32_t device_kind) {
  auto* font = static_cast<T*>(kxgl_outline_open_variant(open_font, loader, name, device_kind, variant));
  if (font) font->prepare_map = prepare_map;
  return font;
}

// Gives a new copy of another size the font's slots and puts it in the
// font's chain, which holds it from then on.
void kxgl_outline_link_copy(Kxgl_Outline_Font* font, Kxgl_Outline_Font* copy, uint16_t size);
// The slot arrays of the caches, zeroed; false when memory runs out (what
// could be made stays).
bool kxgl_outline_alloc_caches(Kxgl_Outline_Font* font);
// Empties every slot with empty_slot, then frees the arrays.
void kxgl_outline_free_caches(Kxgl_Outline_Font* font, void (*empty_slot)(Kxgl_Outline_Font* font, int32_t slot));
// The caches whole, or none (false) when memory runs out.
bool kxgl_outline_realize_caches(Kxgl_Outline_Font* font,
                                 void (*empty_slot)(Kxgl_Outline_Font* font, int32_t slot));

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
