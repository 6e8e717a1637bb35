// What every raster converter shares: the picture it has read, in memory,
// and the one writer of the uncompressed BMP file the raster cache loads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Sizes come from files: a picture of more pixels than this is refused rather
// than allocated, so a lying header cannot exhaust memory. The display's
// raster reader refuses larger BMPs too.
constexpr uint64_t RASTER_MAX_PIXELS = uint64_t{1} << 25;

// A decoded picture, rows top first, each `row_bytes` long, ready to be
// written as a BMP of `bits` per pixel.
struct raster_picture {
  int32_t width = 0;
  int32_t height = 0;
  uint16_t bits = 8;
  uint32_t row_bytes = 0;
  std::vector<uint8_t> palette;  // 4 bytes an entry: blue, green, red, 0
  uint32_t image_size = 0;       // the header's image size field, as each converter fills it
  uint32_t colors_used = 0;
  uint32_t colors_important = 0;
  std::vector<uint8_t> pixels;  // height x row_bytes
};

// Sizes an image of `width` x `height` pixels of `bits` each, its rows packed
// to whole bytes, with zeroed pixels. False, leaving it empty, when a size is
// not positive, the pixels pass `max_pixels` or the allocation fails.
bool raster_picture_alloc(raster_picture& image, int64_t width, int64_t height, uint16_t bits,
                        uint64_t max_pixels = RASTER_MAX_PIXELS);

// True when the picture's sizes, rows and palette agree with each other.
bool raster_picture_is_whole(const raster_picture& picture);

// A converter's reader: the whole file in memory to a picture.
using raster_reader_fn = bool (*)(const uint8_t* data, size_t size, raster_picture& picture, uint64_t max_pixels);

// The converter entry every format shares: reads the named file whole, and
// writes what `read` makes of it beside the file as a BMP; the BMP's name
// (malloc'd, the caller's) or null.
char* raster_convert(const char* name, raster_reader_fn read);

// The BMP name for a source: the source with everything from the last '.'
// of its last path component replaced by ".BMP" (appended when there is no
// such '.'). Allocated with malloc; null when memory runs out.
char* raster_bmp_name(const char* source);

// Writes `image` as a BMP file named after `source` and gives that name
// (malloc'd, the caller's), or null when the file cannot be created or
// written, or its size does not fit the format's 32 bits. A file of that
// name is replaced; a failed write leaves no file behind.
char* raster_bmp_write(const char* source, const raster_picture& image);

// The bytes of a whole file, or false when it cannot be read or is larger
// than `max_bytes`.
bool raster_read_file(const char* name, std::vector<uint8_t>& out, size_t max_bytes = size_t{1} << 30);
