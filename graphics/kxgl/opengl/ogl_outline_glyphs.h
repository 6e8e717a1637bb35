// The OpenGL glyph drawer of outline fonts: each slot holds 1-bit rows for
// glBitmap (cache A) and an RGBA image whose alpha is the gray coverage for
// glDrawPixels (cache B), both bottom row first, made from the font's masks.
#pragma once

#include <cstdint>

#include "graphics/kxgl/outline_font.h"

// Takes an outline font for OpenGL: its render_glyph, glyph_cached and
// draw_text slots.
void ogl_outline_attach(Kxgl_Outline_Font* font);
// Allocates the slot arrays; false when memory runs out.
bool ogl_outline_realize(Kxgl_Outline_Font* font);
// Makes the gray (cache B) or 1-bit (cache A) image of a code in a slot.
bool ogl_outline_render_glyph(Kxgl_Outline_Font* font, uint16_t code, int32_t slot, uint8_t gray);
bool ogl_outline_glyph_cached(Kxgl_Outline_Font* font, uint16_t code, int32_t slot);
void ogl_outline_draw_text(Kxgl_Font* font, Kxgl_Renderer* renderer, Kxgl_Surface* surface, const char* text,
                           int32_t length, float* x, float* y, uint8_t advance);
void ogl_outline_release_caches(Kxgl_Outline_Font* font);
