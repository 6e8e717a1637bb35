// TrueType fonts on FreeType. One face per opened font, shared with the
// font's per-size copies and closed after the last of them; the character
// size is set again before every glyph because the copies share the face.
#include "graphics/freetype/freetype_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "graphics/gl2win/graphics_system.h"

#include "graphics/kxgl/font_manager.h"
#include "graphics/kxgl/opengl/ogl_outline_glyphs.h"
#include "graphics/kxgl/system.h"
#include "graphics/kxgl/wingdi/dc_outline_glyphs.h"
#include "platform/ufst/sfnt_name.h"
#include "support/osi/osi.h"
#include "support/util/mem.h"
#include "support/util/msg.h"

// One FreeType face shared by an opened font and its per-size copies, together with the character
// map chosen for it.
struct Ft_Face_Share {
  FT_Face face;
  FT_CharMap map;  // none: every code gives glyph 0
  // The number of fonts holding the share; release_share closes the face when this count reaches
  // zero.
  int32_t users;
};

namespace {

// One engine for the process: faces of every loader outlive any one loader.
FT_Library engine() {
  // The engine is initialised only once: tried is set before the attempt, so a failed init leaves
  // null for every later call.
  static FT_Library library = nullptr;
  static bool tried = false;
  if (!tried) {
    tried = true;
    if (FT_Init_FreeType(&library) != 0) library = nullptr;
  }
  return library;
}

// Finds ".ttf" or ".TTF" anywhere in the text, not just at the end; a mixed case such as ".Ttf" is
// not found.
bool has_ttf(const char* text) { return strstr(text, ".ttf") || strstr(text, ".TTF"); }

// The face's English full name, as its list names it.
char* family_name(FT_Face face) {
  const std::optional<std::string> name = ft_english_full_name(face);
  // Null when the face has no such name; the copy is freed with mem_free_text.
  return name ? mem_copy_text(name->c_str()) : nullptr;
}

// Opens a face; a file FreeType reads but that is no TrueType face (no
// header tables) is refused like one it cannot read.
FT_Face open_face(const char* path, bool report) {
  FT_Library library = engine();
  FT_Face face = nullptr;
  // report only controls the messages; failure always returns null.
  if (!library || FT_New_Face(library, path, 0, &face) != 0) {
    if (report) KX_PRINT_ERROR("TrueType font file %s cannot be read: the default font %s stands in for it", path,
                               KXGL_DEFAULT_FONT_NAME);
    return nullptr;
  }
  auto* head = static_cast<TT_Header*>(FT_Get_Sfnt_Table(face, FT_SFNT_HEAD));
  auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
  // A face needs head and hhea tables, a nonzero units-per-em and scalable outlines.
  if (!head || !hhea || head->Units_Per_EM == 0 || !FT_IS_SCALABLE(face)) {
    if (report)
      KX_PRINT_ERROR("TrueType font file %s is not a TrueType font: the default font %s stands in for it", path,
                     KXGL_DEFAULT_FONT_NAME);
    FT_Done_Face(face);
    return nullptr;
  }
  return face;
}

bool make_mask(Kxgl_Outline_Font* font, uint16_t code, int32_t slot, bool gray, bool bottom_first,
               Kxgl_Glyph_Mask* mask);
bool keeps_glyph(uint16_t code, uint32_t device_kind);
// Hands the outline-font machinery the mask maker and the keep rule that follow below.
const Kxgl_Glyph_Source kMasks{make_mask, keeps_glyph, true};

// The five gray levels glyph pixmaps are drawn with.
constexpr uint8_t kGrayPalette[5] = {0, 64, 128, 192, 255};

Ft_Font* ft(Kxgl_Font* font) { return static_cast<Ft_Font*>(font); }

// Character count, zeroed table and name, as every font and copy gets them.
bool set_table_and_name(Ft_Font* font, const char* file_name) {
  // Slots are indexed by code & 255, so the table holds at most 256 entries. A face of 3000 glyphs
  // gets 256, and one with none gets no table at all.
  const int32_t count = font->glyph_count < 256 ? font->glyph_count : 256;
  font->char_count = int16_t(count > 0 ? count : 0);
  if (font->char_count > 0) {
    font->char_metrics = mem_new<Kxgl_Char_Metric>(size_t(font->char_count));
    if (!font->char_metrics) return false;
    memset(font->char_metrics, 0, sizeof(Kxgl_Char_Metric) * size_t(font->char_count));
    // Marks the table as owned by the font.
    font->char_metrics_owned = 1;
  }
  // The face's English full name is preferred. Otherwise the file name is used when it differs.
  // Copies pass no file name, so only the face's name can rename them.
  char* family = family_name(font->share->face);
  if (family) {
    mem_free_text(font->name);
    font->name = family;
  } else if (file_name && strcmp(font->name, file_name) != 0) {
    char* copy = mem_copy_text(file_name);
    // On failure the old name stays and the caller discards the font.
    if (!copy) return false;
    mem_free_text(font->name);
    font->name = copy;
  }
  return true;
}

// The face's character size for this font, capped so that glyph records fit.
FT_Error set_char_size(Ft_Font* font) {
  const uint16_t points = font->size < kFtLargestPointSize ? font->size : kFtLargestPointSize;
  // The size is in 26.6 fixed point at 96 dpi: 12 points gives 768.
  return FT_Set_Char_Size(font->share->face, 0, FT_F26Dot6(points) * 64, 96, 96);
}

void release_share(Ft_Font* font) {
  Ft_Face_Share* share = font->share;
  // The pointer is cleared first, so a second release does nothing.
  font->share = nullptr;
  if (!share || --share->users > 0) return;
  FT_Done_Face(share->face);
  mem_delete(share);
}

// Loads a glyph unhinted and renders it, shifted so that its box starts at or
// right of and at or above the map's origin, into the map's buffer.
bool load_and_render(Ft_Font* font, uint16_t code, bool gray) {
  FT_Face face = font->share->face;
  if (set_char_size(font) != 0) return false;
  // Without a chosen character map, every code loads glyph 0.
  const FT_UInt index = font->share->map ? FT_Get_Char_Index(face, code) : 0;
  // Embedded bitmaps are refused, so only outline slots pass the check below.
  if (FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return false;
  FT_GlyphSlot slot = face->glyph;
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return false;
  FT_BBox box;
  FT_Outline_Get_CBox(&slot->outline, &box);
  // Box, bearings and advance are stored in 26.6 units before the map check, so they update even
  // when rendering fails.
  font->bbox_x_min = int32_t(box.xMin);
  font->bbox_y_min = int32_t(box.yMin);
  font->bbox_x_max = int32_t(box.xMax);
  font->bbox_y_max = int32_t(box.yMax);
  font->bearing_x = int32_t(slot->metrics.horiBearingX);
  font->bearing_y = int32_t(slot->metrics.horiBearingY);
  font->glyph_advance = int32_t(slot->advance.x);
  Ft_Raster_Map& map = font->map;
  // The map must already be prepared and allocated by the variant's prepare_map or ogl_map_depth.
  if (!map.buffer || map.rows <= 0 || map.bytes_per_row <= 0) return false;
  memset(map.buffer, 0, size_t(map.size));
  // Rounds -xMin up to a whole pixel. xMin -100 gives dx 128, so the box starts at 28, less than a
  // pixel right of the origin. xMin 130 gives dx -128, which moves the box to 2.
  const FT_Pos dx = (63 - box.xMin) & ~FT_Pos(63), dy = (63 - box.yMin) & ~FT_Pos(63);
  FT_Outline_Translate(&slot->outline, dx, dy);
  FT_Bitmap bitmap;
  memset(&bitmap, 0, sizeof bitmap);
  bitmap.rows = unsigned(map.rows);
  // The width is in pixels: one byte per pixel for gray, eight pixels per byte for 1-bit.
  bitmap.width = unsigned(gray ? map.bytes_per_row : map.bytes_per_row * 8);
  // A flow below zero gives a positive pitch, which FreeType fills top row first; any other flow
  // fills bottom row first.
  bitmap.pitch = map.flow < 0 ? map.bytes_per_row : -map.bytes_per_row;
  bitmap.buffer = map.buffer;
  bitmap.pixel_mode = gray ? FT_PIXEL_MODE_GRAY : FT_PIXEL_MODE_MONO;
  bitmap.num_grays = 256;
  if (FT_Outline_Get_Bitmap(face->glyph->library, &slot->outline, &bitmap) != 0) return false;
  if (gray)
    for (int32_t i = 0; i < map.size; i++) map.buffer[i] = kGrayPalette[(map.buffer[i] * 4 + 127) / 255];
  // The record goes to slot code & 255, so char_metrics must exist here.
  Kxgl_Char_Metric& r = font->char_metrics[code & 255];
  // Offsets in whole pixels: a dx of 128 becomes 2.
  r.x_offset = int8_t(dx / 64);
  r.y_offset = int8_t(dy / 64);
  // The advance is rounded up to whole pixels: 600 in 26.6 becomes 640, which is 10.
  r.advance = int16_t(((font->glyph_advance + 63) & ~63) / 64);
  return true;
}

}  // namespace

// ---- Loaders -----------------------------------------------------------

Kxgl_Font_Loader* freetype_create_loader(const char* fonts_folder) {
  // No loader is made when the FreeType engine could not start.
  if (!engine()) return nullptr;
  Kxgl_Font_Loader* loader = kxgl_outline_loader_new(fonts_folder, "TrueType", sizeof(Ft_Font));
  if (!loader) return nullptr;
  loader->list_fonts = freetype_list_fonts;
  loader->free_list = kxgl_font_loader_free_list;
  loader->load_all = freetype_load_all;
  loader->find_font_file = freetype_find_font_file;
  return loader;
}

Kxgl_Font_Loader* DCFreeTypeCreateFontLoader(const char* fonts_folder) {
  // Each device loader is the common loader, given that device's open function and device kind.
  return kxgl_outline_loader_for(freetype_create_loader(fonts_folder), dc_freetype_open_font, KXGL_DEVICE_WINGDI);
}

Kxgl_Font_Loader* OGLFreeTypeCreateFontLoader(const char* fonts_folder) {
  return kxgl_outline_loader_for(freetype_create_loader(fonts_folder), ogl_freetype_open_font, KXGL_DEVICE_OPENGL);
}

// X and PostScript have none on this platform.
Kxgl_Font_Loader* UXFreeTypeCreateFontLoader(const char*) { return nullptr; }
Kxgl_Font_Loader* PSFreeTypeCreateFontLoader(const char*) { return nullptr; }

namespace {

// A file whose name, or whose folder's name, says TrueType.
void keep_ttf(void* context, Kxgl_Name_List* list, const char* name) {
  const auto* loader = static_cast<const Kxgl_Font_Loader*>(context);
  // Any file counts when the loader's directory name itself contains .ttf.
  if (has_ttf(name) || has_ttf(loader->directory)) kxgl_name_list_add(list, name);
}

}  // namespace

void freetype_list_fonts(Kxgl_Font_Loader* loader, char*** names_out, int32_t* count_out) {
  kxgl_outline_list_fonts(loader, keep_ttf, names_out, count_out);
}

char* freetype_family_name_of_file(const char* path) {
  if (!path) return nullptr;
  // A quiet probe: unreadable files give null without a message.
  FT_Face face = open_face(path, false);
  if (!face) return nullptr;
  char* name = family_name(face);
  FT_Done_Face(face);
  return name;
}

const char* freetype_find_font_file(Kxgl_Font_Loader* loader, const char* family) {
  if (!loader || !loader->directory || !family || osi_access(loader->directory, 0) != 0) return nullptr;
  char** names = nullptr;
  int32_t count = 0;
  freetype_list_fonts(loader, &names, &count);
  char* found = nullptr;
  for (int32_t i = 0; i < count && !found; i++) {
    char path[1024];
    // The directory is joined without a separator, so it must end with one. Paths that would pass
    // 1023 characters are skipped.
    const int n = snprintf(path, sizeof path, "%s%s", loader->directory, names[i]);
    if (n < 0 || n >= int(sizeof path)) continue;
    char* name = freetype_family_name_of_file(path);
    // The first file whose family matches wins; strdup means the caller frees the result with
    // free.
    if (name && !strcmp(name, family)) found = strdup(names[i]);
    mem_free_text(name);
  }
  // The list is freed through kxgl_font_loader_free_list directly, not through the loader's
  // free_list slot.
  kxgl_font_loader_free_list(loader, names);
  return found;
}

int32_t freetype_load_all(Kxgl_Font_Loader* loader, Kxgl_Font_Manager* manager) {
  if (!loader || !manager || !manager->add_font) return 0;
  // Loads nothing, and reports 0, unless this loader's device kind is the current driver index.
  if (int32_t(loader->device_kind) != kxgl_system_get_driver_index(debugw_get_graphics_system())) return 0;
  char** names = nullptr;
  int32_t count = 0;
  loader->list_fonts(loader, &names, &count);
  int32_t added = 0;
  // The loop also stops at the first null name.
  for (int32_t i = 0; i < count && names[i]; i++) {
    Kxgl_Font* font = loader->open_font(loader, names[i], int32_t(loader->device_kind));
    if (!font) continue;
    // The font is held by this reference only while add_font runs; only adds that return a value
    // of zero or more are counted.
    kxgl_ref(font);
    if (manager->add_font(manager, font) >= 0) added++;
    kxgl_unref(font);
  }
  loader->free_list(loader, names);
  return added;
}

Kxgl_Font* freetype_open_font(Kxgl_Font_Loader* loader, const char* name, int32_t) {
  if (!loader || !loader->directory || !name || osi_access(loader->directory, 0) != 0) return nullptr;
  char* found = nullptr;
  // A name without .ttf is taken as a family and resolved to a file name; found owns that string
  // until it is freed below.
  if (!has_ttf(name)) {
    found = const_cast<char*>(freetype_find_font_file(loader, name));
    if (!found) return nullptr;
    name = found;
  }
  Ft_Font* font = freetype_font_new(name, loader->font_size);
  char path[1024];
  int n = font ? snprintf(path, sizeof path, "%s%s", loader->directory, name) : -1;
  if (n >= 0 && n < int(sizeof path)) {
    const char* dot = strrchr(path, '.');
    // .ttf is added when the last extension is not .ttf in any case, and only if four characters
    // and the terminator still fit.
    if ((!dot || osi_strcasecmp(dot, ".ttf") != 0) && size_t(n) + 4 < sizeof path) strcat(path, ".ttf");
  } else {
    // A truncated or failed path means no face is opened.
    n = -1;
  }
  FT_Face face = n >= 0 ? open_face(path, true) : nullptr;
  auto* share = face ? mem_new<Ft_Face_Share>() : nullptr;
  if (!share) {
    // Every failure path closes the face, discards the font and frees the resolved file name.
    if (face) FT_Done_Face(face);
    kxgl_discard(font);
    free(found);
    return nullptr;
  }
  *share = {face, nullptr, 1};
  for (FT_Int i = 0; i < face->num_charmaps; i++) {
    FT_CharMap map = face->charmaps[i];
    // Takes the first Windows Unicode (3,1) or Unicode (0,0) map. If FT_Set_Charmap fails on it,
    // no other map is tried and the map stays null.
    if ((map->platform_id == 3 && map->encoding_id == 1) || (map->platform_id == 0 && map->encoding_id == 0)) {
      if (FT_Set_Charmap(face, map) == 0) share->map = map;
      break;
    }
  }
  font->share = share;
  // The raw glyph count; set_table_and_name caps it for the table.
  font->glyph_count = int32_t(face->num_glyphs);
  font->x_resolution = font->y_resolution = 96;
  const bool named = set_table_and_name(font, name);
  free(found);
  // A failed table or name makes the font go through kxgl_discard, whose result is returned.
  if (!named) return kxgl_discard(font);
  return font;
}

// ---- The common font ------------------------------------------------------

Ft_Font* freetype_font_new(const char* name, uint32_t size) {
  // One static slot table shared by every FreeType font and copy.
  static const Kxgl_Font_Slots slots{.destroy = freetype_font_destroy,
                                     .realize = freetype_font_realize,
                                     .derive_size = freetype_font_derive_size,
                                     .text_extent = freetype_font_text_extent,
                                     .char_advance = freetype_font_char_advance};
  return kxgl_outline_font_new<Ft_Font>(size, name, &kMasks, slots);
}

void freetype_font_destroy(Kxgl_Object* object) {
  Ft_Font* font = static_cast<Ft_Font*>(object);
  kxgl_raster_map_free(&font->map);
  // The map is freed and the share released before the common destroy runs.
  release_share(font);
  kxgl_font_destroy(object);
}

bool freetype_font_realize(Kxgl_Font* base) {
  Ft_Font* font = ft(base);
  if (!font || !font->share) return false;
  if (set_char_size(font) != 0) return false;
  FT_Face face = font->share->face;
  // Capped the same way as set_char_size and kept in 26.6 units.
  font->point_size = int32_t(font->size < kFtLargestPointSize ? font->size : kFtLargestPointSize) * 64;
  font->x_ppem = face->size->metrics.x_ppem;
  font->y_ppem = face->size->metrics.y_ppem;
  auto* head = static_cast<TT_Header*>(FT_Get_Sfnt_Table(face, FT_SFNT_HEAD));
  auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
  if (!head || !hhea || head->Units_Per_EM == 0) return false;
  const int32_t upem = head->Units_Per_EM;
  // Scales the font-unit maximum to pixels with truncation: xMax 2048 at 16 ppem and 2048 units
  // per em gives 16.
  const int32_t width = int32_t(head->xMax) * font->x_ppem / upem;
  const int32_t height = int32_t(head->yMax) * font->y_ppem / upem;
  // The variant's prepare_map sizes the map for these ppem values.
  font->prepare_map(font, font->x_ppem, font->y_ppem, &font->map);
  font->realized = 1;
  font->metrics.height = float(height);
  font->metrics.width = float(width);
  font->metrics.x_offset = 0;
  // The descender is negative, so the descent comes out positive: -434 at 16 ppem and 2048 units
  // gives -(-6944 / 2048) = 3.
  font->metrics.y_offset = float(-(int32_t(hhea->Descender) * font->y_ppem / upem));
  // Both gaps are a quarter of the cell: a width of 16 gives a gap of 4.
  font->metrics.horizontal_gap = float(width) / 4;
  font->metrics.line_gap = float(height) / 4;
  return true;
}

Kxgl_Font* freetype_font_derive_size(Kxgl_Font* base, uint16_t size) {
  Ft_Font* font = ft(base);
  if (!font || !font->share) return nullptr;
  // An existing copy of that size is returned as it stands.
  if (Kxgl_Font* sized = kxgl_font_of_size(font, size)) return sized;
  // The copy is built with the size read through the Kxgl_Object base, and the requested size goes
  // to kxgl_outline_link_copy.
  Ft_Font* copy = freetype_font_new(font->name, static_cast<Kxgl_Object*>(font)->size);
  if (!copy) return nullptr;
  copy->share = font->share;
  // Sharing the face raises users, so release_share closes it only after the last font lets go.
  copy->share->users++;
  copy->bbox_x_min = font->bbox_x_min;
  copy->bbox_y_min = font->bbox_y_min;
  copy->bbox_x_max = font->bbox_x_max;
  copy->bbox_y_max = font->bbox_y_max;
  copy->bearing_x = font->bearing_x;
  copy->bearing_y = font->bearing_y;
  copy->glyph_advance = font->glyph_advance;
  copy->glyph_count = font->glyph_count;
  copy->point_size = font->point_size;
  copy->x_ppem = font->x_ppem;
  copy->y_ppem = font->y_ppem;
  copy->x_resolution = font->x_resolution;
  copy->y_resolution = font->y_resolution;
  // The copy gets its own zeroed table. With no file name, only the face's family name can replace
  // its name.
  if (!set_table_and_name(copy, nullptr)) return kxgl_discard(copy);
  // Keeps the original's variant map layout for the copy.
  copy->prepare_map = font->prepare_map;
  kxgl_outline_link_copy(font, copy, size);
  return copy;
}

namespace {

// The advance of one character, making its glyph when its slot does not hold it.
float advance_of(Ft_Font* font, uint16_t code) {
  // Codes with the same low byte share a slot, so 0x141 and 'A' overwrite each other.
  const int32_t slot = code & 255;
  if (slot >= font->char_count) return 0;
  // Misses are rendered in the 1-bit form only to fill in the slot's advance.
  if (!font->glyph_cached(font, code, slot)) font->render_glyph(font, code, slot, 0);
  return font->char_metrics[slot].advance;
}

}  // namespace

void freetype_font_text_extent(Kxgl_Font* base, const char* text, int32_t length, float* width, float* height) {
  float w = 0, h = 0;
  Ft_Font* font = ft(base);
  if (font && text && length != 0) {
    // A negative length means the text runs to its NUL.
    if (length < 0) length = int32_t(strlen(text));
    h = font->metrics.height;
    // Byte 255 of an 8-bit text has no glyph and no width.
    const bool wide = kxgl_outline_wide_text(font, text, length);
    kxgl_outline_each_char(font, text, length, [&](uint16_t code) {
      if (!wide && code == 255) return true;
      // Without a table, each character costs the cell width plus the horizontal gap.
      w += font->char_metrics ? advance_of(font, code) : font->metrics.width + font->metrics.horizontal_gap;
      return true;
    });
  }
  if (width) *width = w;
  if (height) *height = h;
}

void freetype_font_char_advance(Kxgl_Font* base, float* height, float* advance, float* descent, uint16_t code,
                                uint8_t) {
  float h = 0, a = 0, d = 0;
  Ft_Font* font = ft(base);
  if (font) {
    h = font->metrics.height;
    d = font->metrics.y_offset;
    // The advance stays 0 when the font has no table.
    if (font->char_metrics) a = advance_of(font, code);
  }
  if (height) *height = h;
  if (advance) *advance = a;
  if (descent) *descent = d;
}

// ---- The glyph masks ------------------------------------------------------

namespace {

// The map's rows hold one byte per pixel for a pixmap, one bit for a bitmap.
bool ogl_map_depth(Ft_Font* font, bool gray) {
  Ft_Raster_Map& map = font->map;
  // 1-bit rows round up to whole bytes: a width of 20 gives 3 bytes.
  const int32_t bytes_per_row = gray ? map.width : (map.width + 7) / 8;
  const int32_t size = bytes_per_row * map.rows;
  // A buffer of the same byte size is reused, and only bytes_per_row changes.
  if (map.buffer && map.size == size) {
    map.bytes_per_row = bytes_per_row;
    return true;
  }
  // Otherwise the old buffer is freed and a zeroed one of the new size is allocated.
  kxgl_raster_map_free(&map);
  if (size <= 0) return false;
  map.buffer = static_cast<uint8_t*>(mem_alloc(size_t(size)));
  if (!map.buffer) return false;
  memset(map.buffer, 0, size_t(size));
  map.bytes_per_row = bytes_per_row;
  map.size = size;
  return true;
}

// WinGDI glyphs come top row first from a map made again for each glyph;
// OpenGL glyphs bottom row first from a map of the depth asked for.
bool make_mask(Kxgl_Outline_Font* base, uint16_t code, int32_t slot, bool gray, bool bottom_first,
               Kxgl_Glyph_Mask* mask) {
  Ft_Font* font = static_cast<Ft_Font*>(base);
  // OpenGL only sizes the map to the requested depth. WinGDI realizes the font again, which runs
  // prepare_map and so builds a new map for each glyph.
  if (bottom_first ? !ogl_map_depth(font, gray) : !freetype_font_realize(font)) return false;
  if (!load_and_render(font, code, gray)) return false;
  const Ft_Raster_Map& map = font->map;
  Kxgl_Char_Metric& r = font->char_metrics[slot];
  // WinGDI rounds the row bytes up to a multiple of 16, so 20 becomes 32; OpenGL uses pixels for
  // gray and bytes times 8 for 1-bit, all cut to 8 bits.
  r.width = uint8_t(!bottom_first ? (map.bytes_per_row + 15) & 0xF0 : gray ? map.width : map.bytes_per_row * 8);
  r.height = uint8_t(map.rows);
  *mask = Kxgl_Glyph_Mask{map.buffer, map.bytes_per_row, map.rows, nullptr, 0};
  return true;
}

// WinGDI keeps the glyphs of numbers, which change most often; OpenGL keeps all.
bool keeps_glyph(uint16_t code, uint32_t device_kind) {
  if (device_kind == KXGL_DEVICE_OPENGL) return true;
  const int c = code & 255;
  // Only digits, signs, the point and the space are kept.
  return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == ' ';
}

// The common realization, then the back-end drawer's; null when either fails.
Ft_Font* realize_variant(Kxgl_Font* base, bool (*drawer_realize)(Kxgl_Outline_Font*)) {
  Ft_Font* font = ft(base);
  if (!font || !font->char_metrics || font->char_count <= 0) return nullptr;
  // The drawer's realize runs only after the common realization succeeds.
  return freetype_font_realize(font) && drawer_realize(font) ? font : nullptr;
}

}  // namespace

// ---- WinGDI ---------------------------------------------------------------

Kxgl_Font* dc_freetype_open_font(Kxgl_Font_Loader* loader, const char* name, int32_t device_kind) {
  static const Kxgl_Outline_Variant variant{KXGL_DEVICE_WINGDI, dc_outline_attach, dc_freetype_font_realize,
                                            dc_freetype_font_destroy};
  return kxgl_outline_open_as<Ft_Font>(variant, dc_freetype_prepare_map, freetype_open_font, loader, name,
                                       device_kind);
}

bool dc_freetype_font_realize(Kxgl_Font* base) {
  Ft_Font* font = realize_variant(base, dc_outline_realize);
  if (!font) return false;
  // Pre-renders the 1-bit glyphs of "ABC 123 abc", each into the slot equal to its code.
  for (const char* c = "ABC 123 abc"; *c; c++) font->render_glyph(font, uint8_t(*c), uint8_t(*c), 0);
  return true;
}

int32_t dc_freetype_prepare_map(Ft_Font*, int32_t x_ppem, int32_t y_ppem, Ft_Raster_Map* map) {
  // A map 32 pixels beyond the em each way, the margin the OpenGL variant copies.
  kxgl_raster_map_alloc(map, y_ppem + 32, x_ppem + 32, -1);
  return 0;
}

void dc_freetype_font_destroy(Kxgl_Object* object) {
  // Device caches go before the common FreeType teardown.
  dc_outline_release_caches(static_cast<Ft_Font*>(object));
  freetype_font_destroy(object);
}

// ---- OpenGL ---------------------------------------------------------------

Kxgl_Font* ogl_freetype_open_font(Kxgl_Font_Loader* loader, const char* name, int32_t device_kind) {
  static const Kxgl_Outline_Variant variant{KXGL_DEVICE_OPENGL, ogl_outline_attach, ogl_freetype_font_realize,
                                            ogl_freetype_font_destroy};
  return kxgl_outline_open_as<Ft_Font>(variant, ogl_freetype_prepare_map, freetype_open_font, loader, name,
                                       device_kind);
}

bool ogl_freetype_font_realize(Kxgl_Font* base) {
  Ft_Font* font = realize_variant(base, ogl_outline_realize);
  // After realization, the buffer is given its 1-bit layout, ready for the first glyph.
  return font && ogl_map_depth(font, false);
}

// The map has the WinGDI variant's margin: glyphs reach beyond the em square
// (accents, descenders, wide capitals) and would lose their edges in it.
int32_t ogl_freetype_prepare_map(Ft_Font*, int32_t x_ppem, int32_t y_ppem, Ft_Raster_Map* map) {
  // Only the size is recorded here. bytes_per_row of 0 makes load_and_render refuse until
  // ogl_map_depth allocates the buffer, and flow 1 gives bottom-first rows.
  kxgl_raster_map_free(map);
  map->rows = y_ppem + 32;
  map->width = x_ppem + 32;
  map->bytes_per_row = 0;
  map->flow = 1;
  return 0;
}

void ogl_freetype_font_destroy(Kxgl_Object* object) {
  ogl_outline_release_caches(static_cast<Ft_Font*>(object));
  freetype_font_destroy(object);
}
