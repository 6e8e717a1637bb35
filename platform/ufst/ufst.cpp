// The font scaling kit, answered from FreeType 2. A collection is its font
// list; each index's face is the outline font in the kit's directory whose
// English full name the list gives, found and opened on first use and
// closed with the collection.
#include "platform/ufst/ufst.h"
#include "platform/ufst/sfnt_name.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One font-list index and the face name the list gives it; find_face opens the face on first use
// and close_collection frees it.
struct Entry {
  int32_t index;
  std::string face_name;
  FT_Face face = nullptr;
  bool tried = false;  // a face that cannot be found is looked for once
};

// One handle slot; open marks the slot as taken, and its handle is the slot number plus one.
struct Collection {
  bool open = false;
  std::vector<Entry> entries;
};

constexpr int kCollections = 16;

// The kit's single state. The three flags are set in order by init, config and enter. current
// points into some collection's entries vector, so it must be reset whenever that vector is
// cleared. opens is reset only by ufst_exit.
struct Kit {
  bool initialised = false, configured = false, entered = false;
  FT_Library library = nullptr;
  std::string directory;
  Collection collections[kCollections];
  Entry* current = nullptr;
  int32_t pixels_per_em = 0;
  std::string error_file;
  int32_t opens = 0;
} kit;

bool ready() { return kit.initialised && kit.configured && kit.entered && kit.library; }

bool has_ttf(const char* name) {
  const size_t n = strlen(name);
  // Needs at least one character before a case-insensitive ".ttf", so a file named ".ttf" alone is
  // skipped.
  return n > 4 && strcasecmp(name + n - 4, ".ttf") == 0;
}

// The outline font of the directory whose English full name is the entry's.
FT_Face find_face(Entry& entry) {
  // A lookup that fails leaves tried set, so later calls return null at once and never rescan the
  // directory.
  if (entry.face || entry.tried) return entry.face;
  entry.tried = true;
  DIR* dir = opendir(kit.directory.c_str());
  if (!dir) {
    kit.error_file = kit.directory;
    return nullptr;
  }
  std::vector<std::string> files;
  while (dirent* d = readdir(dir))
    if (has_ttf(d->d_name)) files.push_back(d->d_name);
  closedir(dir);
  std::string unreadable;
  for (const std::string& file : files) {
    // ufst_config guarantees that directory ends in '/', so the two can be joined directly.
    const std::string path = kit.directory + file;
    FT_Face face = nullptr;
    // Faces that fail to open or are not scalable are listed in the error text instead of being
    // matched.
    if (FT_New_Face(kit.library, path.c_str(), 0, &face) != 0 || !FT_IS_SCALABLE(face)) {
      unreadable += (unreadable.empty() ? "" : ", ") + file;
      if (face) FT_Done_Face(face);
      continue;
    }
    // The first file in readdir order whose full name equals the entry's wins, and every face it
    // passes over is closed.
    if (ft_english_full_name(face).value_or("") == entry.face_name) {
      // Selects the Unicode charmap so that FT_Get_Char_Index in load_glyph is given Unicode
      // codes.
      FT_Select_Charmap(face, FT_ENCODING_UNICODE);
      entry.face = face;
      return face;
    }
    FT_Done_Face(face);
  }
  // What a message names: the face, and the files that could not be read.
  kit.error_file = entry.face_name;
  if (!unreadable.empty()) kit.error_file += " (unreadable: " + unreadable + ")";
  return nullptr;
}

void close_collection(Collection& c) {
  for (Entry& e : c.entries) {
    // current is cleared before its face is freed, so ufst_char_handle then reports no font
    // instead of touching a closed face.
    if (kit.current == &e) kit.current = nullptr;
    if (e.face) FT_Done_Face(e.face);
  }
  c.entries.clear();
  c.open = false;
}

// Callback for ufst_read_font_list. Names that do not parse into both a collection and a face are
// dropped, and a repeated index keeps its first entry.
void add_entry(void* context, const char* name) {
  auto* c = static_cast<Collection*>(context);
  char collection[256], face[256];
  int32_t index = 0;
  if (!ufst_parse_font_name(name, collection, sizeof collection, &index) ||
      !ufst_face_of_name(name, face, sizeof face))
    return;
  for (const Entry& e : c->entries)
    if (e.index == index) return;  // the first line of an index gives its face
  c->entries.push_back(Entry{index, face});
}

// Loads the glyph of a code, unhinted, and translates its outline so that
// the box rounded out to whole pixels starts at (0, 0).
bool load_glyph(uint32_t code, FT_BBox* box) {
  // Requires kit.current to be set and to have a face, which ufst_char_handle checks first.
  FT_Face face = kit.current->face;
  const FT_UInt index = FT_Get_Char_Index(face, code);
  // Glyph index 0 means the face has no glyph for the code.
  if (index == 0) return false;
  if (FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return false;
  if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return false;
  FT_Outline_Get_CBox(&face->glyph->outline, box);
  // Coordinates are 26.6 fixed point. Masking floors the minimum to a whole pixel and adding 63
  // first rounds the maximum up: an xMin of -70 becomes -128 and an xMax of 130 becomes 192,
  // giving a 5-pixel width.
  box->xMin = box->xMin & ~FT_Pos(63);
  box->yMin = box->yMin & ~FT_Pos(63);
  box->xMax = (box->xMax + 63) & ~FT_Pos(63);
  box->yMax = (box->yMax + 63) & ~FT_Pos(63);
  // After this shift the rounded box starts at (0, 0), so rendering into a bitmap of the box's
  // size covers the whole glyph.
  FT_Outline_Translate(&face->glyph->outline, -box->xMin, -box->yMin);
  return true;
}

// Renders the current glyph's outline into the caller's buffer without allocating; pitch is the
// byte length of each row, and num_grays matters only in gray mode.
bool render(FT_Pixel_Mode mode, int32_t width, int32_t rows, int32_t pitch, uint8_t* buffer) {
  FT_Bitmap bitmap;
  memset(&bitmap, 0, sizeof bitmap);
  bitmap.rows = unsigned(rows);
  bitmap.width = unsigned(width);
  bitmap.pitch = pitch;
  bitmap.buffer = buffer;
  bitmap.pixel_mode = static_cast<unsigned char>(mode);
  bitmap.num_grays = 256;
  return FT_Outline_Get_Bitmap(kit.library, &kit.current->face->glyph->outline, &bitmap) == 0;
}

}  // namespace

uint16_t ufst_init() {
  // A second call keeps the existing library and only sets the flag again.
  if (!kit.library && FT_Init_FreeType(&kit.library) != 0) {
    kit.library = nullptr;
    return UFST_ERR_ENGINE;
  }
  kit.initialised = true;
  return UFST_OK;
}

// Needs ufst_init first; an empty or missing directory is rejected before any state changes.
uint16_t ufst_config(const ufst_config_block* block) {
  if (!kit.initialised) return UFST_ERR_NOT_STARTED;
  if (!block || !block->directory || !*block->directory) return UFST_ERR_ARGUMENT;
  kit.directory = block->directory;
  if (kit.directory.back() != '/') kit.directory += '/';
  kit.configured = true;
  return UFST_OK;
}

uint16_t ufst_enter() {
  if (!kit.initialised || !kit.configured) return UFST_ERR_NOT_STARTED;
  kit.entered = true;
  return UFST_OK;
}

uint16_t ufst_fco_open(const char* path, uint16_t* handle) {
  if (!ready()) return UFST_ERR_NOT_STARTED;
  if (!path || !handle) return UFST_ERR_ARGUMENT;
  const size_t n = strlen(path);
  // The placeholder file must exist, but it is never read.
  if (n < 3 || access(path, F_OK) != 0) return UFST_ERR_COLLECTION;
  int slot = 0;
  while (slot < kCollections && kit.collections[slot].open) slot++;
  if (slot == kCollections) return UFST_ERR_TOO_MANY;
  Collection& c = kit.collections[slot];
  // Replaces the last three characters with "txt": "/f/abczf.fco" becomes "/f/abczf.txt".
  const std::string list = std::string(path, n - 3) + "txt";
  c.entries.clear();
  if (!ufst_read_font_list(list.c_str(), add_entry, &c)) {
    // Entries added before a failure are discarded, so the slot stays empty and closed.
    c.entries.clear();
    return UFST_ERR_COLLECTION;
  }
  c.open = true;
  kit.opens++;
  *handle = uint16_t(slot + 1);
  return UFST_OK;
}

uint16_t ufst_fco_close(uint16_t handle) {
  if (!ready()) return UFST_ERR_NOT_STARTED;
  if (handle < 1 || handle > kCollections || !kit.collections[handle - 1].open) return UFST_ERR_HANDLE;
  close_collection(kit.collections[handle - 1]);
  return UFST_OK;
}

uint16_t ufst_font(const ufst_font_context* context) {
  if (!ready()) return UFST_ERR_NOT_STARTED;
  if (!context) return UFST_ERR_ARGUMENT;
  // Cleared first, so every failure below leaves no current font.
  kit.current = nullptr;
  // 0x00020005 splits into handle 2 and index 5.
  const uint32_t handle = context->font_id >> 16;
  const int32_t index = int32_t(context->font_id & 0xFFFF);
  if (handle < 1 || handle > kCollections || !kit.collections[handle - 1].open) return UFST_ERR_HANDLE;
  Entry* entry = nullptr;
  for (Entry& e : kit.collections[handle - 1].entries)
    if (e.index == index) entry = &e;
  if (!entry) return UFST_ERR_UNKNOWN_INDEX;
  FT_Face face = find_face(*entry);
  if (!face) return UFST_ERR_FACE_FILE;
  // y_resolution serves both axes, and falls back to 96 outside the range 1 to 2400.
  const int32_t resolution = context->y_resolution > 0 && context->y_resolution <= 2400 ? context->y_resolution : 96;
  // point_size is in eighths of a point and FreeType takes 64ths, so it is multiplied by 8: 96
  // eighths (12 pt) gives 768, which is 12 × 64.
  if (context->point_size == 0 ||
      FT_Set_Char_Size(face, 0, FT_F26Dot6(context->point_size) * 8, FT_UInt(resolution), FT_UInt(resolution)) != 0) {
    kit.error_file = entry->face_name;
    return UFST_ERR_FACE_FILE;
  }
  kit.current = entry;
  return UFST_OK;
}

// Only stores the levels and steps in the caller's block; nothing is rendered here, but a current
// font is required.
uint16_t ufst_gray_font(ufst_gray_block* block, int32_t x_levels, int32_t y_levels, int32_t x_step, int32_t y_step) {
  if (!ready()) return UFST_ERR_NOT_STARTED;
  if (!block || x_levels <= 0 || y_levels <= 0) return UFST_ERR_ARGUMENT;
  if (!kit.current) return UFST_ERR_NO_FONT;
  block->x_levels = x_levels;
  block->y_levels = y_levels;
  block->x_step = x_step;
  block->y_step = y_step;
  return UFST_OK;
}

uint16_t ufst_char_handle(uint32_t code, ufst_char_record** out, int32_t) {
  // *out is null on every failure path, so the caller frees nothing unless OK is returned.
  if (!out) return UFST_ERR_ARGUMENT;
  *out = nullptr;
  if (!ready()) return UFST_ERR_NOT_STARTED;
  if (!kit.current || !kit.current->face) return UFST_ERR_NO_FONT;
  FT_BBox box;
  if (!load_glyph(code, &box)) return UFST_ERR_MISSING_CHAR;
  // Both values are whole pixels because the box was rounded in load_glyph.
  const int64_t width = (box.xMax - box.xMin) / 64, depth = (box.yMax - box.yMin) / 64;
  if (width > 0xFFFF || depth > 0xFFFF) return UFST_ERR_RENDER;
  // Rows are padded to 32-bit words: a width of 5 gives 4 bytes per row, and a width of 33 gives
  // 8.
  const int64_t bytes_per_row = (width + 31) / 32 * 4;
  const size_t bitmap_size = size_t(bytes_per_row * depth), coverage_size = size_t(width * depth);
  // The header and the 1-bit bitmap share one allocation, with the bits starting at byte 52;
  // calloc leaves padding bits zero.
  const size_t size = kUfstBitmapOffset + bitmap_size;
  auto* record = static_cast<ufst_char_record*>(calloc(1, size));
  if (!record) return UFST_ERR_NO_MEMORY;
  record->record_size = uint32_t(size);
  record->bytes_per_row = uint16_t(bytes_per_row);
  record->rows = uint16_t(depth);
  record->black_width = uint16_t(width);
  record->black_depth = uint16_t(depth);
  // A rounded xMin of -128 becomes -32, which is two pixels to the left.
  record->x_origin = int32_t(box.xMin / 4);  // 1/64 to 1/16 of a pixel
  record->y_origin = int32_t(box.yMax / 4);
  // A glyph with an empty box, such as a space, gets a record with no bits and a null coverage,
  // which ufst_gray_char treats as nothing to draw.
  if (coverage_size > 0) {
    std::vector<uint8_t> mono(bitmap_size);
    record->coverage = static_cast<uint8_t*>(calloc(1, coverage_size));
    if (!record->coverage) {
      free(record);
      return UFST_ERR_NO_MEMORY;
    }
    record->coverage_size = uint32_t(coverage_size);
    // Gray output is one byte per pixel at pitch width; mono output packs pixels into bytes with
    // the leftmost pixel in the most significant bit, at the padded pitch.
    if (!render(FT_PIXEL_MODE_GRAY, int32_t(width), int32_t(depth), int32_t(width), record->coverage) ||
        !render(FT_PIXEL_MODE_MONO, int32_t(width), int32_t(depth), int32_t(bytes_per_row), mono.data())) {
      // Frees both the record and the coverage already allocated.
      ufst_char_release(record);
      return UFST_ERR_RENDER;
    }
    uint8_t* bits = ufst_record_bits(record);
    // Reverses the bytes of each 4-byte group so that each group reads as a little-endian word
    // whose most significant byte holds the leftmost pixels; bitmap_size is a multiple of 4
    // because bytes_per_row is.
    for (size_t i = 0; i < bitmap_size; i += 4)
      for (size_t k = 0; k < 4; k++) bits[i + k] = mono[i + 3 - k];
  }
  *out = record;
  return UFST_OK;
}

// Accepts null, and frees the coverage together with the record.
void ufst_char_release(ufst_char_record* record) {
  if (!record) return;
  free(record->coverage);
  free(record);
}

uint16_t ufst_gray_char(ufst_gray_block* block, const ufst_char_record* record, int32_t x, int32_t y) {
  if (!ready()) return UFST_ERR_NOT_STARTED;
  if (!block || !record || !block->set_full_pixel || !block->set_gray_pixel) return UFST_ERR_ARGUMENT;
  // A record without coverage draws nothing and still succeeds.
  if (!record->coverage) return UFST_OK;
  // Sixteenths are converted to pixels by truncating division, so x = -x_origin and y = y_origin
  // place the box at (0, 0).
  const int32_t dx = (x + record->x_origin) / 16, dy = (record->y_origin - y) / 16;
  for (int32_t row = 0; row < record->black_depth; row++)
    for (int32_t col = 0; col < record->black_width; col++) {
      // Rounds 0–255 to 0–15: 255 gives 15 (full), 128 gives 8, 9 gives 1, and 8 gives 0, so it is
      // skipped.
      const int level = (record->coverage[size_t(row) * record->black_width + size_t(col)] * 15 + 127) / 255;
      if (level == 15)
        block->set_full_pixel(block->context, col + dx, row + dy);
      else if (level > 0)
        block->set_gray_pixel(block->context, col + dx, row + dy, level);
    }
  return UFST_OK;
}

void ufst_exit() {
  // Closing a slot that is already closed only clears an empty vector.
  for (Collection& c : kit.collections) close_collection(c);
  kit.current = nullptr;
  if (kit.library) FT_Done_FreeType(kit.library);
  kit.library = nullptr;
  // After this, ufst_init, ufst_config and ufst_enter must all be called again before any other
  // kit call.
  kit.initialised = kit.configured = kit.entered = false;
  kit.directory.clear();
  kit.error_file.clear();
  kit.opens = 0;
}

// These pointers stay valid only until the stored string changes, at the next config or exit.
const char* ufst_directory() { return kit.directory.c_str(); }
const char* ufst_error_file() { return kit.error_file.c_str(); }
int32_t ufst_open_count() { return kit.opens; }
