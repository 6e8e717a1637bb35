// MicroType fonts: loaders that list the fonts of the collections in the
// "MicroType" folder under the fonts folder, and outline fonts whose glyph
// masks the font scaling kit makes. The kit holds one current collection and
// font, so every font operation selects its font first.
#pragma once

#include <cstdint>

#include "graphics/freetype/freetype_font.h"
#include "graphics/kxgl/font.h"

struct Mt_Font : Kxgl_Outline_Font {
  int32_t (*prepare_map)(Mt_Font* font, int32_t x_ppem, int32_t y_ppem, Ft_Raster_Map* map);
  int32_t* record_codes;  // the code each slot's record describes, -1 for none
};

// Glyph records keep offsets in 8 bits: larger sizes are drawn at this one.
constexpr uint16_t kMtLargestPointSize = 90;

// Service entries: the fonts folder (ending in a separator) -> loader or none.
Kxgl_Font_Loader* DCMicroTypeCreateFontLoader(const char* fonts_folder);
Kxgl_Font_Loader* OGLMicroTypeCreateFontLoader(const char* fonts_folder);
Kxgl_Font_Loader* UXMicroTypeCreateFontLoader(const char* fonts_folder);
Kxgl_Font_Loader* PSMicroTypeCreateFontLoader(const char* fonts_folder);

Kxgl_Font_Loader* microtype_create_loader(const char* fonts_folder);
void microtype_list_fonts(Kxgl_Font_Loader* loader, char*** names, int32_t* count);
Kxgl_Font* microtype_open_font(Kxgl_Font_Loader* loader, const char* name, int32_t device_kind);

// Closes the open collection and leaves the kit: the next selection starts
// it again, with the directory of the loader that makes it.
void microtype_end_kit();

// The common font.
Mt_Font* microtype_font_new(const char* name, uint32_t size);
void microtype_font_destroy(Kxgl_Object* font);
bool microtype_font_realize(Kxgl_Font* font);
Kxgl_Font* microtype_font_derive_size(Kxgl_Font* font, uint16_t size);
void microtype_font_draw_text(Kxgl_Font* font, Kxgl_Renderer* renderer, Kxgl_Surface* surface, const char* text,
                              int32_t length, float* x, float* y, uint8_t advance);
void microtype_font_text_extent(Kxgl_Font* font, const char* text, int32_t length, float* width, float* height);

// The WinGDI variant.
Kxgl_Font* dc_microtype_open_font(Kxgl_Font_Loader* loader, const char* name, int32_t device_kind);
void dc_microtype_font_destroy(Kxgl_Object* font);
int32_t dc_microtype_prepare_map(Mt_Font* font, int32_t x_ppem, int32_t y_ppem, Ft_Raster_Map* map);

// The OpenGL variant.
Kxgl_Font* ogl_microtype_open_font(Kxgl_Font_Loader* loader, const char* name, int32_t device_kind);
void ogl_microtype_font_destroy(Kxgl_Object* font);
int32_t ogl_microtype_prepare_map(Mt_Font* font, int32_t x_ppem, int32_t y_ppem, Ft_Raster_Map* map);
// Renders a glyph into the slot (gray: an RGBA image in cache B; else 1-bit
// rows in cache A) and sets the map's fields to the kit's record.
bool gray_timing_text(Mt_Font* font, uint16_t code, int32_t slot, uint8_t gray);
