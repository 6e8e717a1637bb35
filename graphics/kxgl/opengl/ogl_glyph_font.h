// OpenGL glyph fonts and their loader.
#pragma once

#include <cstdint>

#include "graphics/kxgl/glyph_font.h"

Kxgl_Font_Loader* ogl_glyph_loader_new(const char* directory);

Kxgl_Font* ogl_glyph_font_new(Kxgl_Font_Desc* desc);
// What the loader makes: a font that realizes its bitmaps for glBitmap.
Kxgl_Font* ogl_glyph_font_make(Kxgl_Font_Desc* desc);
void ogl_glyph_font_destroy(Kxgl_Object* font);
bool ogl_glyph_font_realize(Kxgl_Font* font);
void ogl_glyph_font_draw_text(Kxgl_Font* font, Kxgl_Renderer* renderer, Kxgl_Surface* surface, const char* text,
                              int32_t length, float* x, float* y, uint8_t advance);
