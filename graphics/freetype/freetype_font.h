// TrueType fonts through FreeType: loaders that find ".ttf" files in the
// "TrueType" folder under the fonts folder, and outline fonts that scale to
// any size and make their glyph masks with FreeType.
#pragma once

#include <cstdint>

#include "graphics/kxgl/font.h"
#include "graphics/kxgl/outline_font.h"

struct Ft_Face_Share;

using Ft_Raster_Map = Kxgl_Raster_Map;

struct Ft_Font : Kxgl_Outline_Font {
  Ft_Face_Share* share;  // the face, shared by every per-size copy
  // The last loaded glyph, in 1/64 pixel.
  int32_t bbox_x_min, bbox_y_min, bbox_x_max, bbox_y_max, bearing_x, bearing_y, glyph_advance;
  int32_t glyph_count;
  // The instance: point size, pixels per em, resolution.
  int32_t point_size, x_ppem, y_ppem, x_resolution, y_resolution;
  int32_t (*prepare_map)(Ft_Font* font, int32_t x_ppem, int32_t y_ppem, Ft_Raster_Map* map);
};

// Larger sizes would overflow the 8-bit fields of the glyph records.
constexpr uint16_t kFtLargestPointSize = 150;

// Service entries: the fonts folder (ending in a separator) -> loader or none.
Kxgl_Font_Loader* DCFreeTypeCreateFontLoader(const char* fonts_folder);
Kxgl_Font_Loader* OGLFreeTypeCreateFontLoader(const char* fonts_folder);
Kxgl_Font_Loader* UXFreeTypeCreateFontLoader(const char* fonts_folder);
Kxgl_Font_Loader* PSFreeTypeCreateFontLoader(const char* fonts_folder);

Kxgl_Font_Loader* freetype_create_loader(const char* fonts_folder);
void freetype_list_fonts(Kxgl_Font_Loader* loader, char*** names, int32_t* count);
int32_t freetype_load_all(Kxgl_Font_Loader* loader, Kxgl_Font_Manager* manager);
const char* freetype_find_font_file(Kxgl_Font_Loader* loader, const char* family);
Kxgl_Font* freetype_open_font(Kxgl_Font_Loader* loader, const char* name, int32_t device_kind);

// A face's English full name (a new text the caller frees with free_text),
// or none; path is a file path.
char* freetype_family_name_of_file(const char* path);

// The common font.
Ft_Font* freetype_font_new(const char* name, uint32_t size);
void freetype_font_destroy(Kxgl_Object* font);
bool freetype_font_realize(Kxgl_Font* font);
Kxgl_Font* freetype_font_derive_size(Kxgl_Font* font, uint16_t size);
void freetype_font_text_extent(Kxgl_Font* font, const char* text, int32_t length, float* width, float* height);
void freetype_font_char_advance(Kxgl_Font* font, float* height, float* advance, float* descent, uint16_t code,
                                uint8_t last);

// The WinGDI variant.
Kxgl_Font* dc_freetype_open_font(Kxgl_Font_Loader* loader, const char* name, int32_t device_kind);
bool dc_freetype_font_realize(Kxgl_Font* font);
void dc_freetype_font_destroy(Kxgl_Object* font);
int32_t dc_freetype_prepare_map(Ft_Font* font, int32_t x_ppem, int32_t y_ppem, Ft_Raster_Map* map);

// The OpenGL variant.
Kxgl_Font* ogl_freetype_open_font(Kxgl_Font_Loader* loader, const char* name, int32_t device_kind);
bool ogl_freetype_font_realize(Kxgl_Font* font);
void ogl_freetype_font_destroy(Kxgl_Object* font);
int32_t ogl_freetype_prepare_map(Ft_Font* font, int32_t x_ppem, int32_t y_ppem, Ft_Raster_Map* map);
