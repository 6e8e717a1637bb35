// PostScript glyph fonts and their loader: characters become imagemask
// procedures in the page's stream.
#pragma once

#include <cstdint>
#include <cstdio>

#include "graphics/kxgl/glyph_font.h"

Kxgl_Font_Loader* ps_glyph_loader_new(const char* directory);

Kxgl_Font* ps_glyph_font_new(Kxgl_Font_Desc* desc);
void ps_glyph_font_destroy(Kxgl_Object* font);
bool ps_glyph_font_realize(Kxgl_Font* font);
void ps_glyph_font_draw_text(Kxgl_Font* font, Kxgl_Renderer* renderer, Kxgl_Surface* surface, const char* text,
                             int32_t length, float* x, float* y, uint8_t advance);
// The imagemask procedures of a text, written to a stream.
void ps_glyph_font_write_text(Kxgl_Font* font, Kxgl_Renderer* renderer, FILE* stream, const char* text,
                              int32_t length, float* x, float* y, uint8_t advance);
