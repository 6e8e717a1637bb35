// Stroke fonts: characters drawn as vector strokes through the renderer's
// point-buffer primitives, from files of magic 0x8027 (fixed pitch) and
// 0x802F (per-character metrics), or from compiled-in glyph tables.
#pragma once

#include <cstdint>

#include "graphics/kxgl/font.h"

struct Kxgl_Stroke_Font : Kxgl_Font {
  const Glyph_Record* const* glyphs;  // 256 chains, null for no glyph
  uint8_t glyphs_owned;
  Glyph_Store* glyph_store;  // the chains' storage when read from a file
};

Kxgl_Font_Loader* kxgl_stroke_loader_new(const char* directory);
Kxgl_Font_Loader* kxgl_stroke_metric_loader_new(const char* directory);
Kxgl_Font* kxgl_stroke_loader_open_font(Kxgl_Font_Loader* loader, const char* name, int32_t device_kind);
Kxgl_Font* kxgl_stroke_metric_loader_open_font(Kxgl_Font_Loader* loader, const char* name, int32_t device_kind);
Kxgl_Font* kxgl_stroke_loader_create_font(Kxgl_Font_Loader* loader, Kxgl_Font_Desc* desc);
Kxgl_Font* kxgl_stroke_metric_loader_create_font(Kxgl_Font_Loader* loader, Kxgl_Font_Desc* desc);
void kxgl_stroke_loader_list_fonts(Kxgl_Font_Loader* loader, char*** names, int32_t* count);
void kxgl_stroke_metric_loader_list_fonts(Kxgl_Font_Loader* loader, char*** names, int32_t* count);
void kxgl_stroke_list_font_files(Kxgl_Font_Loader* loader, char*** names, int32_t* count);

// Readers of a file into a description (the caller sets its name).
bool font_io_read_stroke_desc(const char* path, Kxgl_Font_Desc* desc);
bool font_io_read_stroke_metric_desc(const char* path, Kxgl_Font_Desc* desc);
// Releases what a reader put into a description that no font took over.
void font_io_free_stroke_desc(Kxgl_Font_Desc* desc);

Kxgl_Font* kxgl_stroke_font_new(Kxgl_Font_Desc* desc);
Kxgl_Font* kxgl_stroke_metric_font_new(Kxgl_Font_Desc* desc);
void kxgl_stroke_font_destroy(Kxgl_Object* font);
void kxgl_stroke_metric_font_destroy(Kxgl_Object* font);
void kxgl_stroke_font_draw_text(Kxgl_Font* font, Kxgl_Renderer* renderer, Kxgl_Surface* surface, const char* text,
                                int32_t length, float* x, float* y, uint8_t advance);
void kxgl_stroke_metric_font_draw_text(Kxgl_Font* font, Kxgl_Renderer* renderer, Kxgl_Surface* surface,
                                       const char* text, int32_t length, float* x, float* y, uint8_t advance);
