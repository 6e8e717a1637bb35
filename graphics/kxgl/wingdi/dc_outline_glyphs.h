// The WinGDI glyph drawer of outline fonts: each slot holds two one-bit
// bitmaps made from the font's mask, drawn with PlgBlt through the mask.
#pragma once

#include <cstdint>

#include "graphics/kxgl/outline_font.h"

// Takes an outline font for WinGDI: its render_glyph and glyph_cached slots.
void dc_outline_attach(Kxgl_Outline_Font* font);
// Allocates the slot arrays; false when memory runs out.
bool dc_outline_realize(Kxgl_Outline_Font* font);
bool dc_outline_render_glyph(Kxgl_Outline_Font* font, uint16_t code, int32_t slot, uint8_t gray);
bool dc_outline_glyph_cached(Kxgl_Outline_Font* font, uint16_t code, int32_t slot);
void dc_outline_draw_text(Kxgl_Font* font, Kxgl_Renderer* renderer, Kxgl_Surface* surface, const char* text,
                          int32_t length, float* x, float* y, uint8_t advance);
void dc_outline_release_caches(Kxgl_Outline_Font* font);
