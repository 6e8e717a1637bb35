// The font scaling kit behind MicroType fonts: one current collection and
// one current font at a time, character records with 1-bit bitmaps, and a
// gray rasteriser that hands 4-bit coverage to the caller's pixel routines.
//
// Compressed collections (.fco) are in a closed format and are never read.
// A collection is served by a placeholder file <name>zf.fco, its font-list
// file <name>zf.txt beside it, and outline (.ttf) fonts in the kit's
// directory: each index of the list names the face whose English full name
// it carries, and FreeType renders that face.
#pragma once

#include <cstddef>
#include <cstdint>

// Error codes: 0 success.
enum : uint16_t {
  UFST_OK = 0,
  UFST_ERR_NOT_STARTED = 1,     // a call before init, config and enter
  UFST_ERR_ARGUMENT = 2,
  UFST_ERR_NO_MEMORY = 3,
  UFST_ERR_ENGINE = 4,          // FreeType could not start
  UFST_ERR_COLLECTION = 10,     // no placeholder or no readable font list
  UFST_ERR_TOO_MANY = 11,       // every collection handle is taken
  UFST_ERR_HANDLE = 12,         // not an open collection
  UFST_ERR_NO_FONT = 13,        // no current font
  UFST_ERR_MISSING_CHAR = 69,   // the font has no glyph for the code
  UFST_ERR_UNKNOWN_INDEX = 507, // the collection lists no font of that index
  UFST_ERR_FACE_FILE = 508,     // the face of the index cannot be found or read
  UFST_ERR_RENDER = 509,
};

// What ufst_config takes: the directory of the outline fonts, whole.
struct ufst_config_block {
  uint16_t first;   // 4
  uint16_t second;  // 5
  const char* directory;
};

// The font context ufst_font takes (little-endian, 60 bytes).
struct ufst_font_context {
  uint32_t font_id;     // index in the low 16 bits, collection handle in the high 16
  uint16_t point_size;  // eighths of a point
  uint16_t set_size;
  int32_t shear_x, shear_y, rotation_x, rotation_y;  // 16.16
  int32_t x_resolution, y_resolution;                // dots per inch
  int32_t x_spot, y_spot;                            // 16.16
  uint16_t word_40;
  uint16_t format;  // 0x3080; gray rendering 0x3095
  uint32_t word_44;
  uint16_t word_48, word_50, word_52, word_54, word_56, word_58;
};
static_assert(sizeof(ufst_font_context) == 60);
static_assert(offsetof(ufst_font_context, x_resolution) == 24 && offsetof(ufst_font_context, format) == 42);

// A character record: rows of bytes_per_row bytes from byte 52, top row
// first, each four bytes a little-endian 32-bit word whose most significant
// bit is the leftmost pixel. Origins are in sixteenths of a pixel: x the
// left bearing, y the top of the black box above the baseline.
struct ufst_char_record {
  uint8_t* coverage;      // 0: 8-bit coverage of the black box, for the gray rasteriser
  uint32_t record_size;   // 8
  uint32_t coverage_size; // 12
  uint16_t reserved_16;
  uint16_t bytes_per_row; // 18: a multiple of 4
  uint16_t rows;          // 20: the black depth
  uint16_t reserved_22, reserved_24;
  uint16_t black_width;   // 26
  uint16_t black_depth;   // 28
  uint16_t reserved_30;
  int32_t x_origin;       // 32
  int32_t y_origin;       // 36
  uint32_t reserved_40, reserved_44, reserved_48;
};
static_assert(offsetof(ufst_char_record, bytes_per_row) == 18 && offsetof(ufst_char_record, black_width) == 26 &&
              offsetof(ufst_char_record, x_origin) == 32 && offsetof(ufst_char_record, y_origin) == 36 &&
              offsetof(ufst_char_record, reserved_48) == 48);
constexpr size_t kUfstBitmapOffset = 52;
inline uint8_t* ufst_record_bits(ufst_char_record* record) {
  return reinterpret_cast<uint8_t*>(record) + kUfstBitmapOffset;
}

// The gray rasteriser's block: the caller's pixel routines, called with
// pixel positions inside the black box (x from the left, y from the top).
struct ufst_gray_block {
  void (*set_full_pixel)(void* context, int32_t x, int32_t y);
  void (*set_gray_pixel)(void* context, int32_t x, int32_t y, int32_t level);
  void* context;
  int32_t x_levels, y_levels, x_step, y_step;  // what ufst_gray_font was given
};

// Kit calls, in the order a caller makes them.
uint16_t ufst_init();
uint16_t ufst_config(const ufst_config_block* block);
uint16_t ufst_enter();
uint16_t ufst_fco_open(const char* path, uint16_t* handle);
uint16_t ufst_font(const ufst_font_context* context);
uint16_t ufst_gray_font(ufst_gray_block* block, int32_t x_levels, int32_t y_levels, int32_t x_step, int32_t y_step);
uint16_t ufst_char_handle(uint32_t code, ufst_char_record** record, int32_t unused);
void ufst_char_release(ufst_char_record* record);
// Feeds the record's coverage, 4 bits a pixel, to the block's pixel routines;
// x and y place the box: (-x origin, y origin) puts it at (0, 0).
uint16_t ufst_gray_char(ufst_gray_block* block, const ufst_char_record* record, int32_t x, int32_t y);
uint16_t ufst_fco_close(uint16_t handle);
// Leaves the kit: every collection closed, the engine released.
void ufst_exit();

// The kit's directory as configured, and the file the last face error was about.
const char* ufst_directory();
const char* ufst_error_file();
// How many collections were opened since the kit was entered.
int32_t ufst_open_count();

// Font-list files: a signature line, a line not read for names, then one
// font name a line. Lines longer than kUfstListLineMax characters are skipped.
constexpr const char* kUfstListSignature = "%31415926535897932384626433832\n";
constexpr size_t kUfstListLineMax = 299;
// Calls each(context, name) for every name of a list held in memory; false
// when the signature is not there.
bool ufst_parse_font_list(const char* data, size_t size, void (*each)(void* context, const char* name),
                          void* context);
// The same for a file; false when it cannot be read or is not a font list.
// Only a regular file of a list's size is read; *refused (when given) then
// says why a file there is not, or is null when it is simply missing.
bool ufst_read_font_list(const char* path, void (*each)(void* context, const char* name), void* context,
                         const char** refused = nullptr);
// A font name "Face(collection,index)": the collection between the last '('
// and the first ',' after it, the decimal index after the ','. False when
// either is missing, empty, too long for its buffer or the index is not
// 0 to 65535.
bool ufst_parse_font_name(const char* name, char* collection, size_t collection_size, int32_t* index);
// The face part of a font name (before its last '('), into face.
bool ufst_face_of_name(const char* name, char* face, size_t face_size);
