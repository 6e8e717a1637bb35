// The panel's compiled-in stroke fonts: t1, t3 and t4 (one lettering at
// three sizes) and the sixteen-segment lcd_16segs. Each is a fixed-pitch
// font of 256 glyph chains in the stroke-glyph layout; a code without a
// glyph points at an empty node. The records are those the prototype's font
// table names (format 3, metrics height, width, 0, 0, gap, line gap).
#pragma once

#include "graphics/port/font_front.h"

extern const Glyph_Record* const kx_t1_glyphs[256];
extern const Glyph_Record* const kx_t3_glyphs[256];
extern const Glyph_Record* const kx_t4_glyphs[256];
extern const Glyph_Record* const kx_lcd_16segs_glyphs[256];

extern const KX_font_record kx_t1_font;
extern const KX_font_record kx_t3_font;
extern const KX_font_record kx_t4_font;
extern const KX_font_record kx_lcd_16segs_font;
