// Raster images: the shared image cache, the search for an image file (BMP,
// a BMP left by an earlier conversion, a host resolver, raster converter
// services), the BMP reader with its fallbacks to the current directory, the
// program's bitmap resources and the reserved bitmap.
#pragma once

#include <cstddef>
#include <cstdint>

#include "display/model/frame_instance.h"
#include "display/model/object_desc.h"
#include "graphics/gil/gil.h"

struct os_resource_module;
struct class_record;

// Longest resolved path an image keeps.
constexpr size_t KX_RASTER_NAME_MAX = 131;

// One picture, shared by every raster frame showing the same file with the
// same transparency mode.
struct raster_image {
  char name[KX_RASTER_NAME_MAX + 1];  // the resolved path
  int32_t reference_count;
  int32_t width, height;
  int32_t palette_count;  // 0 for true colour
  // Palette images: one index a pixel, width bytes a row; true colour: R, G,
  // B, A. Top row first.
  uint8_t* pixels;
  KX_Palette_Entry* palette;
  int32_t unused;
  // bytes per line, format, unit, bit order, pad, bits per pixel, 1, 8, 0,
  // 0, 0; only compiled rasters fill them all, and nothing reads them.
  int32_t format[11];
  int32_t transparency_mode;  // 0: the first pixel's colour is transparent; else opaque
  int32_t pattern_id;  // graphics-library pattern or texture; 0 until defined
  raster_image* next;
  raster_image* previous;
};

enum : int32_t { KX_RASTER_FORMAT_BITS_PER_PIXEL = 5 };
enum : int32_t { KX_RASTER_TRANSPARENT = 0, KX_RASTER_OPAQUE = 255 };

// Pictures larger than this many pixels are refused: a small crafted header
// must not make the reader ask for gigabytes.
constexpr int64_t KX_RASTER_MAX_PIXELS = int64_t{1} << 25;
constexpr int32_t KX_RASTER_MAX_SIDE = 65535;

// The cache.
raster_image* KX_find_raster_image(const char* path, int32_t mode);
raster_image* KX_new_raster_image(const char* path, int32_t mode);
// Drops one reference; the last one deletes the image's pattern, unlinks it
// and frees its pixels and palette. Nothing while retention is on.
void KX_release_raster_image(raster_image* image);
raster_image* KX_raster_cache_head();

// Retention: while set, nothing is released and converted files stay.
void KX_set_raster_retention();
uint8_t KX_get_raster_retention();
void KX_clear_raster_retention();

// A host resolver for ".bmp" names: writes the name to read into `out`
// (room for `out_size` bytes) and returns 1 when it has one.
using raster_resolver_fn = uint8_t (*)(const char* name, char* out, size_t out_size);
void KX_set_raster_resolver(uint8_t on, raster_resolver_fn resolver);
void KX_set_raster_area(int32_t a, int32_t b, int32_t c, int32_t d);
// 1 when the text is at least 4 characters long and starts with ".wrh" in
// any case.
uint8_t KX_is_wrh_extension(const char* extension);

// Finds the image file for `path` and reads it into the image (the steps of
// the file search: converted file, plain BMP, resolver, converters, and the
// reader's own fallbacks). 0 when the image has its pixels.
int32_t KX_search_raster_file(const char* path, raster_image* image, int32_t mode);

// Reads a BMP: the file as named, else its base name in the current
// directory (each also with the ".bmp" / ".BMP" spelling), else the bitmap
// resource of that base name; a missing or refused picture is replaced by
// the reserved bitmap. 0 when the image has its pixels, else -1.
int32_t KX_read_bmp(const char* name, raster_image* image, int32_t mode);
// The same from a packed bitmap in memory (information header, colour
// table, bits), as bitmap resources are stored; no fallbacks.
int32_t KX_read_packed_bmp(const char* name, const uint8_t* data, size_t size, raster_image* image, int32_t mode);
// Cuts the name at its last '.' (in place) and looks the bitmap resource of
// that name up in the module (null: the program). 0 found, 1 not found.
int32_t KX_find_bitmap_resource(const os_resource_module* module, char* name, const uint8_t** data, uint32_t* size);
// RGBA pixels: alpha 0 where red, green and blue equal the first pixel's,
// 255 elsewhere.
void KX_apply_raster_transparency(uint8_t* pixels, size_t byte_count);
// Frees an image's pixels and palette (not the image).
void KX_free_raster_pixels(raster_image* image);

// Paths: '\' in a prototype's names is a separator.
void KX_raster_path_separators(char* path);

// ---------------------------------------------------------------------------
// Raster frames and Raster objects.

// What a raster frame or a Raster object draws with.
struct raster_fields {
  Pixel_Rect pixel_rect;  // on screen, from the last update pass
  uint8_t non_empty;  // that rectangle is not empty
  int32_t words[2];
  int32_t pattern_id;  // graphics-library pattern or texture drawn
  int32_t word;
  raster_image* image;  // pixels, sizes and palette
  uint8_t visible;  // the visibility result of the last projection
};

// A raster frame: a frame around one image, with a description of its own.
struct raster_object : frame_instance {
  raster_fields raster;
  frame_desc description;
  char description_name[100];
};

// A row of the compiled raster table of a frame's generated tables.
struct compiled_raster {
  int32_t width, height;
  int32_t palette_count;  // 0 for true colour
  const uint16_t* color_indices;  // per palette entry, the row of the frame's colour definitions
  const uint8_t* pixels;  // uncompressed pixels, or null when compressed
  const uint8_t* compressed;
  int32_t compressor_id;  // sum of the compressor's extension after its first character, mod 256
  int32_t compressed_size;
  int32_t uncompressed_size;
  int32_t words[3];
  int32_t transparency_mode;
};

// A Raster object's description: the common head, then its extent and the
// row of its frame's compiled raster table.
struct raster_desc {
  object_desc head;
  float box[4];  // x1, x2, y1, y2
  int32_t raster_index;
};

// A Raster object (class 32).
struct raster_gobject : gobject {
  raster_fields* raster;
};

extern const class_record KX_raster_frame_class;
extern const class_record KX_raster_class;

// The prototype's raster table (rows of {name, directory}), handed over when
// the prototype description is registered. Until then there is no
// description, and names are used as they are; a null table forgets it.
struct KX_raster_row;
void KX_set_raster_table(const KX_raster_row* rows, int32_t count);

// Installs the raster frames in the display model (Get_Frame of kind 8,
// their release, their class record) and the Raster objects' release with
// their frames. Call once at start-up; repeated calls change nothing.
void KX_install_rasters();

// Loads or shares the image and builds a RASTER_FRAME around it; the
// instance is the frame's instance number. Null when no image record can
// be had (an over-long path).
raster_object* KX_load_raster_frame(const char* name, int32_t instance, int32_t mode);
void KX_set_raster_frame_colors(raster_object* record, uint32_t layer);
void KX_raster_frame_draw(gnode* frame);
void KX_free_raster_frame(raster_object* record);
raster_object* KX_load_raster_object(const char* name, int32_t instance, int32_t mode);

void KX_raster_create(raster_gobject* object, const raster_desc* desc);
void KX_raster_draw(gnode* object);
void KX_raster_draw_image(raster_gobject* object);
void KX_release_frame_rasters(frame_instance* frame);

// The raster driver.
void KX_raster_draw_quad(raster_fields* record);
void KX_raster_delete_pattern(raster_fields* record);
void KX_raster_update_palette(raster_fields* record);

// Tests: what a compiled raster's fatal end pauses with (osi_sleep when
// given null).
void KX_set_raster_fatal_pause(void (*pause)(uint32_t msecs));

// The id of a compressor: the sum of its extension's characters after the
// first (as signed bytes), modulo 256.
int32_t KX_compressor_id(const char* extension);
