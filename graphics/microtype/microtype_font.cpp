// MicroType fonts on the font scaling kit. The kit's state is one per
// process: it is started once, with the directory of the first loader that
// opens a font, and keeps one collection open; a font of another collection
// closes it.
#include "graphics/microtype/microtype_font.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "graphics/kxgl/font_manager.h"
#include "graphics/kxgl/opengl/ogl_outline_glyphs.h"
#include "graphics/kxgl/wingdi/dc_outline_glyphs.h"
#include "platform/ufst/ufst.h"
#include "support/osi/osi.h"
#include "support/util/mem.h"
#include "support/util/msg.h"
#include "support/util/start_file.h"

namespace {

// Declared here so microtype_font_new can give each font this glyph source before make_mask and
// keeps_glyph are defined further down.
extern const Kxgl_Glyph_Source kMtMasks;

// Mirrors what the kit currently holds. select_font compares the wanted collection path, index,
// capped size and gray flag with it, and skips every kit call when all four match and a collection
// is open.
struct Kit_State {
  // Once a failed start sets disabled, every later selection fails until microtype_end_kit resets
  // the state. started stays true after a failure, so the kit is not started a second time.
  bool started = false, disabled = false;
  std::string directory;
  std::string path;  // the current collection
  // Valid only while open is true; select_font packs it into the high half of the font id.
  uint16_t handle = 0;
  bool open = false;
  int32_t index = -1;
  uint16_t size = 0;
  uint8_t gray = 0;
  Kxgl_Font_Metrics metrics{};  // of the current font
  // Rebuilt from zero on every selection that reaches ufst_font.
  ufst_font_context context{};
  // Carries the two pixel routines; microtype_end_kit copies them across its reset.
  ufst_gray_block gray_block{};
  // The 4-bit gray map the pixel routines write.
  uint8_t* gray_map = nullptr;
  // row_length counts bytes, each holding two pixels, so the pixel routines accept x below 2 *
  // row_length and y below map_rows. Both are zero while no map exists.
  int32_t row_length = 0, map_rows = 0;
} kit;

// Sets a pixel to the full level 15 in its nibble: an even x takes the high nibble and an odd x
// the low one. With row_length 3, x 5 and y 2 give byte 2 * 3 + 2 = 8 and its low nibble. Bits are
// only ORed in, never cleared.
void set_full_pixel(void*, int32_t x, int32_t y) {
  if (!kit.gray_map || x < 0 || y < 0 || x >= 2 * kit.row_length || y >= kit.map_rows) return;
  kit.gray_map[size_t(y) * size_t(kit.row_length) + size_t(x / 2)] |= uint8_t(x % 2 ? 15 : 15 * 16);
}

// Places the pixel as set_full_pixel does, with the level first clamped to 0..15. A level of 20
// writes 15, and a level of -3 writes nothing new. An x of 4 puts the level into the high nibble
// of byte 2 of its row.
void set_gray_pixel(void*, int32_t x, int32_t y, int32_t level) {
  if (!kit.gray_map || x < 0 || y < 0 || x >= 2 * kit.row_length || y >= kit.map_rows) return;
  const uint8_t l = uint8_t(level < 0 ? 0 : level > 15 ? 15 : level);
  kit.gray_map[size_t(y) * size_t(kit.row_length) + size_t(x / 2)] |= uint8_t(x % 2 ? l : l << 4);
}

// Runs init, config and enter in that order. started is set first, so a failure in any step leaves
// the kit started and disabled; the next loader does not retry it.
void start_kit(const char* directory) {
  kit.started = true;
  // Kept in the process-wide state because the config block below points at these characters, not
  // at the caller's string.
  kit.directory = directory;
  uint16_t error = ufst_init();
  if (error) {
    printf("CGIFinit() error: %u\n", unsigned(error));
    kit.disabled = true;
    return;
  }
  // The directory goes to the kit whole, however long.
  const ufst_config_block block{4, 5, kit.directory.c_str()};
  error = ufst_config(&block);
  if (error) {
    printf("CGIFconfig() error: %d\n", int(error));
    kit.disabled = true;
    return;
  }
  error = ufst_enter();
  if (error) {
    printf("CGIFenter() error: %u\n", unsigned(error));
    kit.disabled = true;
  }
  // The gray block handed to ufst_gray_font carries these routines. They write into kit.gray_map,
  // which gray_mask sets up for each glyph.
  kit.gray_block.set_full_pixel = set_full_pixel;
  kit.gray_block.set_gray_pixel = set_gray_pixel;
}

// Does nothing without an open collection. open is cleared even when closing reports an error, so
// the next selection opens the collection afresh.
void close_collection() {
  if (!kit.open) return;
  const uint16_t error = ufst_fco_close(kit.handle);
  if (error) printf("CGIFfcoClose error %d\n", int(error));
  kit.open = false;
}

// 400 points becomes 90; 12 stays 12.
uint16_t capped(uint16_t size) { return size < kMtLargestPointSize ? size : kMtLargestPointSize; }

// Makes the font the kit's current one.
bool select_font(Mt_Font* font, Kxgl_Font_Loader* loader, uint8_t gray) {
  if (kit.disabled || !font || !font->name) return false;
  char collection[256];
  int32_t index = 0;
  // "DejaVu Sans(dejavuzf.fco,0)" yields the collection "dejavuzf.fco" and index 0. A name that
  // does not parse fails before the kit is touched.
  if (!ufst_parse_font_name(font->name, collection, sizeof collection, &index)) return false;
  // Only a call with a loader can start the kit, and only the first such call gives its directory.
  // Realize, extents and masks pass no loader, so after microtype_end_kit they fail until a loader
  // opens a font again.
  if (loader && loader->directory && !kit.started) start_kit(loader->directory);
  if (kit.disabled || !kit.started) return false;
  // The directory ends in a separator, so a fonts folder "f/" and "dejavuzf.fco" give
  // "f/MicroType/dejavuzf.fco".
  const std::string path = kit.directory + collection;
  const uint16_t size = capped(font->size);
  // The cheap path: the same collection, index, capped size and gray flag as the last selection,
  // so the metrics measured then are reused.
  if (kit.open && path == kit.path && index == kit.index && size == kit.size && gray == kit.gray) {
    font->metrics = kit.metrics;
    return true;
  }
  // A font of another collection closes the open one. Alternating between fonts of two collections
  // therefore reopens a collection on each switch, while fonts of one collection share a single
  // open.
  if (!kit.open || path != kit.path) {
    close_collection();
    // The path is recorded before opening. On failure open stays false, so the next selection
    // tries again.
    kit.path = path;
    const uint16_t error = ufst_fco_open(path.c_str(), &kit.handle);
    if (error) {
      printf("CGIFfcoOpen error %d\n", int(error));
      return false;
    }
    kit.open = true;
  }
  ufst_font_context& c = kit.context;
  c = ufst_font_context{};
  // The index fills the low 16 bits and the handle the high 16: index 1 with handle 3 gives
  // 0x00030001.
  c.font_id = uint32_t(index) | uint32_t(kit.handle) << 16;
  // The capped size times 8: 12 points give 96, and the cap keeps 90 * 8 = 720 well inside 16
  // bits.
  c.point_size = c.set_size = uint16_t(size * 8);
  c.shear_y = c.rotation_x = 0x10000;
  c.x_resolution = c.y_resolution = 96;
  c.x_spot = c.y_spot = 0x10000;
  c.word_40 = 0xFFFC;
  // The gray format keeps 0x3080 with its low four bits set to 5 and 0x10 added, giving 0x3095;
  // plain selection uses 0x3080.
  c.format = gray ? uint16_t((0x3080 & ~0xF) | 5 | 0x10) : 0x3080;
  c.word_48 = c.word_50 = 4;
  c.word_54 = c.word_56 = 1;
  // Recorded before ufst_font. A failure below closes the collection, which clears open, so these
  // values cannot satisfy the cheap path without a good selection.
  kit.index = index;
  kit.size = size;
  kit.gray = gray;
  uint16_t error = ufst_font(&c);
  if (error) {
    // An unknown index is refused without printing; other errors are printed with the path and
    // index.
    if (error != UFST_ERR_UNKNOWN_INDEX) printf("CGIFfont error %d for font %s index %d\n", int(error), path.c_str(), index);
    if (error == UFST_ERR_FACE_FILE)
      KX_PRINT_ERROR("MicroType font %s: no readable outline font for %s in %s: the default font %s stands in for it",
                     font->name, ufst_error_file(), kit.directory.c_str(), KXGL_DEFAULT_FONT_NAME);
    // Any font error closes the collection, so the next selection opens it again.
    close_collection();
    return false;
  }
  if (gray) {
    // Gray selection also prepares the kit's gray rendering with the block whose pixel routines
    // write kit.gray_map.
    error = ufst_gray_font(&kit.gray_block, 4, 4, 1, 1);
    if (error) {
      printf("gifont() error %d\n", int(error));
      close_collection();
      return false;
    }
  }
  ufst_char_record* record = nullptr;
  // The font's metrics come from the black box of 'W' at the capped size.
  error = ufst_char_handle('W', &record, 0);
  // A font without 'W' is measured by the highest code below 0xF022 it has.
  for (uint32_t code = 0xF021; error == UFST_ERR_MISSING_CHAR; code--) {
    error = ufst_char_handle(code, &record, 0);
    // code is unsigned, so once code 0 has been tried the loop stops instead of wrapping to
    // 0xFFFFFFFF.
    if (code == 0) break;
  }
  // Fails when no code down to 0 exists or the kit reports any other error.
  if (error || !record) {
    ufst_char_release(record);
    close_collection();
    return false;
  }
  // Kept in kit.metrics as well, so an unchanged reselection can copy them without a kit call.
  kit.metrics = Kxgl_Font_Metrics{};
  kit.metrics.width = record->black_width;
  kit.metrics.height = record->black_depth;
  // Both gaps are a quarter of the box, as the tests check at every size.
  kit.metrics.horizontal_gap = kit.metrics.width / 4;
  kit.metrics.line_gap = kit.metrics.height / 4;
  font->metrics = kit.metrics;
  ufst_char_release(record);
  return true;
}

Mt_Font* mt(Kxgl_Font* font) { return static_cast<Mt_Font*>(font); }

// The glyph record of a code from the kit's record; false when the box does
// not fit the record's 8-bit fields.
bool fill_record(Mt_Font* font, uint16_t code, int32_t slot, const ufst_char_record* record) {
  const int32_t width = record->black_width, depth = record->black_depth;
  // Origins are divided by 16, truncating toward zero. An x_origin of -40 gives an x_offset of 2.
  // A depth of 14 with a y_origin of 160 gives a y_offset of 14 - 10 = 4.
  const int32_t x_offset = -(record->x_origin / 16), y_offset = depth - record->y_origin / 16;
  if (width > 255 || depth > 255 || x_offset < -128 || x_offset > 127 || y_offset < -128 || y_offset > 127)
    return false;
  Kxgl_Char_Metric& r = font->char_metrics[slot];
  r.width = uint8_t(width);
  r.height = uint8_t(depth);
  r.x_offset = int8_t(x_offset);
  r.y_offset = int8_t(y_offset);
  // A space is measured on 'n' (see char_record), so its advance is half the black width of 'n'.
  // Other codes add the origin to the width: width 10 with x_origin -32 gives 8.
  r.advance = int16_t(code == ' ' ? width / 2 : width + record->x_origin / 16);
  // Every caller uses code & 255 as the slot, so codes with the same low byte take turns in one
  // slot; record_codes says which code the slot currently describes.
  font->record_codes[slot] = code;
  return true;
}

// The kit's record of a code ('n' stands for a space); none on error.
ufst_char_record* char_record(Mt_Font* font, uint16_t code) {
  ufst_char_record* record = nullptr;
  // A space has no ink of its own, so 'n' is asked for and the space's advance is derived from it.
  const uint16_t error = ufst_char_handle(code == ' ' ? 'n' : code, &record, font->size);
  if (error) {
    printf("CGIFchar_handle error %d\n", int(error));
    return nullptr;
  }
  return record;
}

}  // namespace

// ---- Loaders -----------------------------------------------------------

Kxgl_Font_Loader* microtype_create_loader(const char* fonts_folder) {
  // As the tests check, the loader's directory becomes the fonts folder followed by "MicroType/".
  // Listing and freeing go through the functions set here, and loading all goes through
  // freetype_load_all.
  Kxgl_Font_Loader* loader = kxgl_outline_loader_new(fonts_folder, "MicroType", sizeof(Mt_Font));
  if (!loader) return nullptr;
  loader->list_fonts = microtype_list_fonts;
  loader->free_list = kxgl_font_loader_free_list;
  loader->load_all = freetype_load_all;
  return loader;
}

Kxgl_Font_Loader* DCMicroTypeCreateFontLoader(const char* fonts_folder) {
  // The WinGDI and OpenGL entries differ only in the open function and device kind they pass
  // along.
  return kxgl_outline_loader_for(microtype_create_loader(fonts_folder), dc_microtype_open_font, KXGL_DEVICE_WINGDI);
}

Kxgl_Font_Loader* OGLMicroTypeCreateFontLoader(const char* fonts_folder) {
  return kxgl_outline_loader_for(microtype_create_loader(fonts_folder), ogl_microtype_open_font, KXGL_DEVICE_OPENGL);
}

// X and PostScript have none on this platform.
Kxgl_Font_Loader* UXMicroTypeCreateFontLoader(const char*) { return nullptr; }
Kxgl_Font_Loader* PSMicroTypeCreateFontLoader(const char*) { return nullptr; }

namespace {

// Adapts the kit's untyped list callback to the name list it was given.
void add_name(void* list, const char* name) { kxgl_name_list_add(static_cast<Kxgl_Name_List*>(list), name); }

// A collection's fonts are named in the text file beside it.
void keep_collection_fonts(void* context, Kxgl_Name_List* list, const char* name) {
  const auto* loader = static_cast<const Kxgl_Font_Loader*>(context);
  // Only collections whose names contain "zf.fco" or "ZF.FCO" are read, so a text file without its
  // collection beside it is never listed.
  if (!strstr(name, "zf.fco") && !strstr(name, "ZF.FCO")) return;
  std::string path = std::string(loader->directory) + name;
  // Swaps the last three characters: "dejavuzf.fco" gives "dejavuzf.txt".
  path.replace(path.size() - 3, 3, "txt");
  const char* refused = nullptr;
  // A list the reader refuses is reported through refused instead of adding names.
  ufst_read_font_list(path.c_str(), add_name, list, &refused);
  kx_report_refused_file(path.c_str(), refused, "its fonts are not listed");
}

}  // namespace

void microtype_list_fonts(Kxgl_Font_Loader* loader, char*** names_out, int32_t* count_out) {
  kxgl_outline_list_fonts(loader, keep_collection_fonts, names_out, count_out);
}

// Resets the whole state, so started and disabled clear and the next loader's directory reaches
// the kit. The gray block's pixel routines are carried across, because a fresh Kit_State has none.
void microtype_end_kit() {
  close_collection();
  if (kit.started) ufst_exit();
  const ufst_gray_block block = kit.gray_block;
  kit = Kit_State{};
  kit.gray_block.set_full_pixel = block.set_full_pixel;
  kit.gray_block.set_gray_pixel = block.set_gray_pixel;
}

namespace {

// Every font and copy has 256 glyph records, none yet describing a code.
bool alloc_records(Mt_Font* font) {
  font->char_count = 256;
  font->char_metrics = mem_new<Kxgl_Char_Metric>(256);
  font->record_codes = mem_new<int32_t>(256);
  if (font->char_metrics) {
    // Zeroed and marked as owned only when the allocation succeeded.
    memset(font->char_metrics, 0, sizeof(Kxgl_Char_Metric) * 256);
    font->char_metrics_owned = 1;
  }
  if (font->record_codes)
    for (int i = 0; i < 256; i++) font->record_codes[i] = -1;
  // A partial allocation fails too, and the caller then discards the font.
  return font->char_metrics && font->record_codes;
}

}  // namespace

Kxgl_Font* microtype_open_font(Kxgl_Font_Loader* loader, const char* name, int32_t) {
  // Refuses an empty name and a loader whose directory is missing or not accessible; the device
  // kind is not used here.
  if (!name || !*name || !loader || !loader->directory || osi_access(loader->directory, 0) != 0) return nullptr;
  Mt_Font* font = microtype_font_new(name, loader->font_size);
  if (!font) return nullptr;
  // This selection passes the loader, so opening a font is what starts the kit. A font that cannot
  // be selected is discarded.
  if (!alloc_records(font) || !select_font(font, loader, 0)) return kxgl_discard(font);
  return font;
}

// ---- The common font ------------------------------------------------------

Mt_Font* microtype_font_new(const char* name, uint32_t size) {
  // Static, so every font this creates shares one slot table.
  static const Kxgl_Font_Slots slots{.destroy = microtype_font_destroy,
                                     .realize = microtype_font_realize,
                                     .derive_size = microtype_font_derive_size,
                                     .draw_text = microtype_font_draw_text,
                                     .text_extent = microtype_font_text_extent};
  return kxgl_outline_font_new<Mt_Font>(size, name, &kMtMasks, slots);
}

void microtype_font_destroy(Kxgl_Object* object) {
  Mt_Font* font = static_cast<Mt_Font*>(object);
  kxgl_raster_map_free(&font->map);
  // 256 matches the count alloc_records gave.
  if (font->record_codes) mem_delete(font->record_codes, 256);
  font->record_codes = nullptr;
  kxgl_font_destroy(object);
}

bool microtype_font_realize(Kxgl_Font* base) {
  Mt_Font* font = mt(base);
  // No loader is passed, so realizing cannot start the kit; it only reselects the font.
  if (!font || !select_font(font, nullptr, 0)) return false;
  font->realized = 1;
  return true;
}

void microtype_font_draw_text(Kxgl_Font*, Kxgl_Renderer*, Kxgl_Surface*, const char*, int32_t, float*, float*,
                              uint8_t) {}

Kxgl_Font* microtype_font_derive_size(Kxgl_Font* base, uint16_t size) {
  Mt_Font* font = mt(base);
  if (!font) return nullptr;
  // An existing font of that size is returned instead of a new copy.
  if (Kxgl_Font* sized = kxgl_font_of_size(font, size)) return sized;
  // The copy has the same name and is made at the original's size. It gets its own records and
  // shares the original's prepare_map.
  Mt_Font* copy = microtype_font_new(font->name, static_cast<Kxgl_Object*>(font)->size);
  if (!copy) return nullptr;
  if (!alloc_records(copy)) return kxgl_discard(copy);
  copy->prepare_map = font->prepare_map;
  kxgl_outline_link_copy(font, copy, size);
  return copy;
}

// Characters not drawn yet are measured through the kit: a text is measured
// before it is drawn to place it.
void microtype_font_text_extent(Kxgl_Font* base, const char* text, int32_t length, float* width, float* height) {
  float w = 0, h = 0;
  Mt_Font* font = mt(base);
  // A null text or a zero length measures 0 by 0; a negative length means the text runs to its
  // NUL.
  if (font && text && length != 0) {
    if (length < 0) length = int32_t(strlen(text));
    h = font->metrics.height;
    // Selection refreshes font->metrics, so the height is read again after it.
    const bool selected = font->char_metrics && font->record_codes && select_font(font, nullptr, 0);
    if (selected) h = font->metrics.height;
    kxgl_outline_each_char(font, text, length, [&](uint16_t code) {
      // Without records, each character counts as the font's width plus its horizontal gap.
      if (!font->char_metrics || !font->record_codes) {
        w += font->metrics.width + font->metrics.horizontal_gap;
        return true;
      }
      // 'W' (0x57) lands in slot 87, and so would 0x0157 from a 16-bit text, which then replaces
      // it.
      const int32_t slot = code & 255;
      // The kit is asked only when the slot holds another code; codes measured or drawn before are
      // read from their slot.
      if (selected && font->record_codes[slot] != code) {
        if (ufst_char_record* record = char_record(font, code)) {
          // A record with no ink in width or depth is not stored, so that character adds no width.
          if (record->black_width > 0 && record->black_depth > 0) fill_record(font, code, slot, record);
          ufst_char_release(record);
        }
      }
      // A slot still holding another code means the character was not found; it neither widens nor
      // heightens the extent.
      if (font->record_codes[slot] == code) {
        const Kxgl_Char_Metric& r = font->char_metrics[slot];
        w += r.advance;
        if (r.height > h) h = r.height;
      }
      return true;
    });
  }
  if (width) *width = w;
  if (height) *height = h;
}

// ---- The glyph masks ------------------------------------------------------

namespace {

// One bit a pixel from the kit's record, whose 32-bit words hold their bytes
// the other way round. WinGDI bitmaps of these glyphs are whole blocks of 32
// rows, top row first.
bool bit_mask(uint16_t code, ufst_char_record* record, bool bottom_first, Kxgl_Glyph_Mask* mask) {
  const int32_t bytes_per_row = record->bytes_per_row, depth = record->black_depth;
  // Bottom-first masks take the record's row count, while top-first ones round the depth up to
  // whole blocks of 32 rows: a depth of 14 gives 32, and 33 gives 64.
  const int32_t rows = bottom_first ? int32_t(record->rows) : (depth + 31) & ~31;
  const size_t size = size_t(bytes_per_row) * size_t(rows);
  auto* bits = static_cast<uint8_t*>(mem_alloc(size));
  if (!bits) return false;
  memset(bits, 0, size);
  // A space gets an all-zero mask of full size.
  if (code != ' ') {
    const uint8_t* from = ufst_record_bits(record);
    // Only rows present in both the record and the mask are copied.
    const int32_t filled = int32_t(record->rows) < rows ? int32_t(record->rows) : rows;
    for (int32_t row = 0; row < filled; row++) {
      // Bottom-first reverses the rows, so the record's first row goes last.
      uint8_t* to = bits + size_t(bottom_first ? rows - 1 - row : row) * size_t(bytes_per_row);
      const uint8_t* line = from + size_t(row) * size_t(bytes_per_row);
      // Each four-byte group is reversed, b0 b1 b2 b3 becoming b3 b2 b1 b0; bytes past the last
      // whole group stay zero.
      for (int32_t i = 0; i + 3 < bytes_per_row; i += 4)
        for (int32_t k = 0; k < 4; k++) to[i + k] = line[i + 3 - k];
    }
  }
  *mask = Kxgl_Glyph_Mask{bits, bytes_per_row, rows, bits, size};
  return true;
}

// One byte of coverage a pixel from the kit's 16 gray levels.
bool gray_mask(uint16_t code, ufst_char_record* record, bool bottom_first, Kxgl_Glyph_Mask* mask) {
  const int32_t width = record->black_width, depth = record->black_depth;
  // Width times 4 bits, rounded up to a multiple of 32 bits, in bytes. A width of 11 gives 44
  // bits, rounded up to 64, which is 8 bytes holding 16 pixels.
  const int32_t row_length = ((width * 4 + 31) & 0xFFE0) / 8;
  const size_t map_size = size_t(row_length) * size_t(depth);
  // The map lives in the kit state because that is the only place the pixel routines can reach it;
  // their context pointer is set to null below.
  kit.gray_map = static_cast<uint8_t*>(mem_alloc(map_size));
  if (!kit.gray_map) {
    printf("\n*** gray_timing_text: malloc(%d) error!\n", int(map_size));
    return false;
  }
  memset(kit.gray_map, 0, map_size);
  kit.row_length = row_length;
  kit.map_rows = depth;
  kit.gray_block.context = nullptr;
  // Origins are rounded down to a multiple of 16: 37 gives 32, and -5 gives -16.
  const int32_t x_origin = record->x_origin & ~15, y_origin = record->y_origin & ~15;
  const uint16_t error = ufst_gray_char(&kit.gray_block, record, -x_origin, y_origin);
  const size_t size = size_t(depth) * size_t(width);
  uint8_t* coverage = nullptr;
  if (error) {
    printf("gichar() error %d\n", int(error));
  } else if ((coverage = static_cast<uint8_t*>(mem_alloc(size)))) {
    memset(coverage, 0, size);
    if (code != ' ')
      for (int32_t row = 0; row < depth; row++) {
        uint8_t* out = coverage + size_t(bottom_first ? depth - 1 - row : row) * size_t(width);
        for (int32_t col = 0; col < width; col++) {
          const uint8_t byte = kit.gray_map[size_t(row) * size_t(row_length) + size_t(col / 2)];
          // The even column takes the high nibble. Multiplying by 17 stretches 0..15 to 0..255, so
          // 8 gives 136 and 15 gives 255.
          out[col] = uint8_t((col % 2 ? byte & 15 : byte >> 4) * 17);
        }
      }
    *mask = Kxgl_Glyph_Mask{coverage, width, depth, coverage, size};
  }
  // Freed on success and failure alike, with the size fields cleared, so the pixel routines ignore
  // any later call.
  mem_free(kit.gray_map, map_size);
  kit.gray_map = nullptr;
  kit.row_length = kit.map_rows = 0;
  return coverage != nullptr;
}

bool make_mask(Kxgl_Outline_Font* base, uint16_t code, int32_t slot, bool gray, bool bottom_first,
               Kxgl_Glyph_Mask* mask) {
  Mt_Font* font = mt(base);
  // The gray flag is part of the selection, so switching between gray and plain masks reselects
  // the font.
  if (!select_font(font, nullptr, gray ? 1 : 0)) return false;
  ufst_char_record* record = char_record(font, code);
  if (!record) return false;
  const int32_t width = record->black_width, depth = record->black_depth;
  // A zero-sized record, or one whose box exceeds the 8-bit fields, gives no mask. The slot is
  // filled before the mask is made.
  bool ok = width != 0 && depth != 0 && fill_record(font, code, slot, record);
  ok = ok && (gray ? gray_mask(code, record, bottom_first, mask) : bit_mask(code, record, bottom_first, mask));
  // Bottom-first masks also copy the record's layout into the font's raster map. Gray maps are as
  // wide as the glyph; plain ones are as wide as their bytes per row.
  if (ok && bottom_first) {
    font->map.rows = record->rows;
    font->map.bytes_per_row = record->bytes_per_row;
    font->map.size = font->map.rows * font->map.bytes_per_row;
    font->map.width = gray ? width : font->map.bytes_per_row;
  }
  ufst_char_release(record);
  return ok;
}

// No glyph stays cached: the kit's current font changes under it.
bool keeps_glyph(uint16_t, uint32_t) { return false; }

bool realize_with_caches(Kxgl_Font* base) {
  Mt_Font* font = mt(base);
  if (!font || !font->char_metrics) return false;
  // The caches are allocated even when selection fails. The font is marked realized only when
  // selection succeeds, and the result needs both.
  const bool selected = select_font(font, nullptr, 0);
  if (selected) font->realized = 1;
  return kxgl_outline_alloc_caches(font) && selected;
}

const Kxgl_Glyph_Source kMtMasks{make_mask, keeps_glyph, false};

}  // namespace

// ---- WinGDI ---------------------------------------------------------------

Kxgl_Font* dc_microtype_open_font(Kxgl_Font_Loader* loader, const char* name, int32_t device_kind) {
  // One variant for every WinGDI font: it attaches, realizes with caches, and destroys by
  // releasing the WinGDI caches first.
  static const Kxgl_Outline_Variant variant{KXGL_DEVICE_WINGDI, dc_outline_attach, realize_with_caches,
                                            dc_microtype_font_destroy};
  return kxgl_outline_open_as<Mt_Font>(variant, dc_microtype_prepare_map, microtype_open_font, loader, name,
                                       device_kind);
}

int32_t dc_microtype_prepare_map(Mt_Font*, int32_t x_ppem, int32_t y_ppem, Ft_Raster_Map* map) {
  // Makes a map 32 larger than the ppem in each direction: 16 ppem gives 48 by 48.
  kxgl_raster_map_alloc(map, y_ppem + 32, x_ppem + 32, 0);
  return 0;
}

void dc_microtype_font_destroy(Kxgl_Object* object) {
  // The caches are released before the common destroy frees the records and the map.
  dc_outline_release_caches(static_cast<Mt_Font*>(object));
  microtype_font_destroy(object);
}

// ---- OpenGL ---------------------------------------------------------------

Kxgl_Font* ogl_microtype_open_font(Kxgl_Font_Loader* loader, const char* name, int32_t device_kind) {
  static const Kxgl_Outline_Variant variant{KXGL_DEVICE_OPENGL, ogl_outline_attach, realize_with_caches,
                                            ogl_microtype_font_destroy};
  return kxgl_outline_open_as<Mt_Font>(variant, ogl_microtype_prepare_map, microtype_open_font, loader, name,
                                       device_kind);
}

int32_t ogl_microtype_prepare_map(Mt_Font*, int32_t x_ppem, int32_t y_ppem, Ft_Raster_Map* map) {
  // The OpenGL map holds no buffer: it is freed and only its dimensions are set.
  kxgl_raster_map_free(map);
  map->rows = y_ppem;
  map->width = x_ppem;
  map->flow = 1;
  return 0;
}

bool gray_timing_text(Mt_Font* font, uint16_t code, int32_t slot, uint8_t gray) {
  return ogl_outline_render_glyph(font, code, slot, gray);
}

void ogl_microtype_font_destroy(Kxgl_Object* object) {
  ogl_outline_release_caches(static_cast<Mt_Font*>(object));
  microtype_font_destroy(object);
}
