// Glyph fonts: characters drawn from 1-bit bitmaps (rows bottom-up, 16-bit
// words, most significant bit leftmost), from glyph files of magic 0x801F or
// the built-in default font. One kind and one loader per back-end, each in
// the back-end's folder.
#pragma once

#include <cstdint>

#include "graphics/kxgl/font.h"

struct Kxgl_Glyph_Font : Kxgl_Font {
  uint16_t bitmap_word_count;
  const uint16_t* bitmap_words;
  uint8_t bitmap_owned;
  void* device_data;         // per back-end
  void* second_device_word;  // WinGDI: the mask bitmaps
};

using Kxgl_Glyph_Font_Factory = Kxgl_Font* (*)(Kxgl_Font_Desc* desc);

// Glyph loaders keep their factory in the loader's kind-specific word.
Kxgl_Font_Loader* kxgl_glyph_loader_new(const char* directory);
Kxgl_Font* kxgl_glyph_loader_no_factory(Kxgl_Font_Desc* desc);
Kxgl_Font* kxgl_glyph_loader_open_font(Kxgl_Font_Loader* loader, const char* name, int32_t device_kind);
void kxgl_glyph_loader_list_fonts(Kxgl_Font_Loader* loader, char*** names, int32_t* count);
Kxgl_Font* kxgl_glyph_loader_create_font(Kxgl_Font_Loader* loader, Kxgl_Font_Desc* desc);

bool font_io_read_glyph_desc(const char* path, Kxgl_Font_Desc* desc);
void font_io_free_glyph_desc(Kxgl_Font_Desc* desc);

Kxgl_Font* kxgl_glyph_font_new(uint32_t size, Kxgl_Font_Desc* desc);

// A device's loader of glyph fonts, whose fonts make builds.
Kxgl_Font_Loader* kxgl_glyph_loader_for(const char* directory, uint32_t device_kind,
                                        Kxgl_Font* (*make)(Kxgl_Font_Desc* desc));
// What a device's glyph fonts set over the common ones; a null realize keeps
// the common one.
struct Kxgl_Glyph_Variant {
  uint32_t type_tag, device_kind;
  void (*destroy)(Kxgl_Object* font);
  bool (*realize)(Kxgl_Font* font);
  void (*draw_text)(Kxgl_Font* font, Kxgl_Renderer* renderer, Kxgl_Surface* surface, const char* text,
                    int32_t length, float* x, float* y, uint8_t advance);
};
Kxgl_Font* kxgl_glyph_font_for(Kxgl_Font_Desc* desc, const Kxgl_Glyph_Variant& variant);
void kxgl_glyph_font_destroy(Kxgl_Object* font);

// Words of one bitmap row.
inline int32_t kxgl_glyph_row_words(int32_t width) { return (width + 15) / 16; }

