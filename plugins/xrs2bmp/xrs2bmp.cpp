/*
 * Reads an X Window Dump held in memory into a raster_picture for the BMP writer. xwd_read decodes
 * the 25 big-endian header words and checks the header size, colour count, depth, line length and
 * that the colour table and every row lie inside the data. Depths of 16 bits and up, taken only
 * with a true- or direct-colour visual, go through convert_true_color, which splits each pixel by
 * the header's masks with channel. Lower depths copy their rows byte for byte and turn the 12-byte
 * colour entries into a blue-green-red palette. xrs2bmp passes xwd_read to raster_convert with the
 * file name.
 */
#include "plugins/xrs2bmp/xrs2bmp.h"

#include <cstring>
#include <new>
#include <vector>

#include "platform/os/byte_order.h"

namespace {

// Indices of 32-bit big-endian words in the dump header, not byte offsets: field k starts at byte
// 4 * k. FIELDS is the number read, so a header is at least 100 bytes.
enum field : size_t {
  HEADER_SIZE = 0,
  PIXMAP_WIDTH = 4,
  PIXMAP_HEIGHT = 5,
  BYTE_ORDER = 7,
  BITS_PER_PIXEL = 11,
  BYTES_PER_LINE = 12,
  VISUAL_CLASS = 13,
  RED_MASK = 14,
  GREEN_MASK = 15,
  BLUE_MASK = 16,
  COLOR_COUNT = 19,
  FIELDS = 25,
};
constexpr size_t MAX_HEADER = 1125;
// Bytes per colour-table entry: a 4-byte pixel value, 16-bit red, green and blue, a flags byte and
// a pad byte; the palette takes the high byte of each colour.
constexpr size_t COLOR_ENTRY = 12;
constexpr uint32_t TRUE_COLOR = 4, DIRECT_COLOR = 5;
constexpr uint32_t MSB_FIRST = 1;

// One channel of a true-colour pixel scaled to 8 bits by the width of its
// mask.
uint8_t channel(uint32_t pixel, uint32_t mask) {
  // Without a mask there is no channel; this also keeps the search for the lowest set bit below
  // from running without end.
  if (mask == 0) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) shift++;
  const uint32_t m = mask >> shift;
  const uint32_t v = (pixel >> shift) & m;
  // Rounded scaling of a value of the mask's width to 0..255: mask 0xF800 gives shift 11 and m 31,
  // so v 2 becomes (510 + 15) / 31 = 16. The 64-bit product keeps a full 32-bit mask from
  // overflowing.
  return static_cast<uint8_t>((uint64_t{v} * 255 + m / 2) / m);
}

// True-colour rows: each pixel read in the dump's byte order and split by its
// masks, written blue, green, red (and a zero byte at 32 bits).
bool convert_true_color(const uint32_t* h, const uint8_t* rows, raster_picture& image, uint64_t max_pixels) {
  const uint32_t in_bytes = h[BITS_PER_PIXEL] / 8;
  // Only 32-bit input keeps a fourth output byte; 16- and 24-bit input both become 24-bit output.
  const uint16_t out_bits = h[BITS_PER_PIXEL] == 32 ? 32 : 24;
  if (!raster_picture_alloc(image, h[PIXMAP_WIDTH], h[PIXMAP_HEIGHT], out_bits, max_pixels)) return false;
  const uint32_t out_bytes = out_bits / 8;
  for (int32_t y = 0; y < image.height; y++) {
    const uint8_t* in = rows + static_cast<size_t>(y) * h[BYTES_PER_LINE];
    uint8_t* out = image.pixels.data() + static_cast<size_t>(y) * image.row_bytes;
    for (int32_t x = 0; x < image.width; x++, in += in_bytes, out += out_bytes) {
      uint32_t pixel = 0;
      for (uint32_t b = 0; b < in_bytes; b++) {
        // With MSB_FIRST the first stored byte ends up highest: bytes 00 11 22 33 give 0x00112233,
        // and read the other way give 0x33221100.
        const uint32_t byte = h[BYTE_ORDER] == MSB_FIRST ? in[b] : in[in_bytes - 1 - b];
        pixel = pixel << 8 | byte;
      }
      out[0] = channel(pixel, h[BLUE_MASK]);
      out[1] = channel(pixel, h[GREEN_MASK]);
      out[2] = channel(pixel, h[RED_MASK]);
    }
  }
  image.image_size = 0;
  image.colors_used = image.colors_important = 0;
  return true;
}

}  // namespace

bool xwd_read(const uint8_t* data, size_t size, raster_picture& image, uint64_t max_pixels) {
  // All 25 header words must be present before any is read.
  if (!data || size < FIELDS * 4) return false;
  uint32_t h[FIELDS];
  for (size_t i = 0; i < FIELDS; i++) h[i] = get_be32(data + 4 * i);
  // The declared header size counts the window name that follows the words; it must cover the 25
  // words, stay below MAX_HEADER and lie inside the data.
  if (h[HEADER_SIZE] < FIELDS * 4 || h[HEADER_SIZE] >= MAX_HEADER || h[HEADER_SIZE] > size) return false;
  const uint32_t colors = h[COLOR_COUNT];
  if (colors > 256) return false;

  const uint32_t width = h[PIXMAP_WIDTH], height = h[PIXMAP_HEIGHT], bits = h[BITS_PER_PIXEL];
  const uint64_t bytes_per_line = h[BYTES_PER_LINE];
  if (width == 0 || height == 0 || !(bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32))
    return false;
  // Each line must hold the width's bits rounded up to bytes: 4 pixels at 8 bits need 4 bytes, so
  // a 3-byte line is refused.
  if (bytes_per_line < (uint64_t{width} * bits + 7) / 8) return false;
  if (uint64_t{width} * height > max_pixels) return false;

  const uint64_t colors_at = h[HEADER_SIZE];
  const uint64_t rows_at = colors_at + uint64_t{colors} * COLOR_ENTRY;
  // Worked in 64 bits, so a huge height cannot wrap: 16-byte lines times 0x40000000 lines make
  // 2^34 bytes and fail this test.
  if (rows_at + bytes_per_line * height > size) return false;
  const uint8_t* rows = data + rows_at;

  const bool true_color = h[VISUAL_CLASS] == TRUE_COLOR || h[VISUAL_CLASS] == DIRECT_COLOR;
  // A colour map at 16 bits or more is refused; deep dumps need a true- or direct-colour visual.
  if (bits >= 16) {
    if (!true_color) return false;
    return convert_true_color(h, rows, image, max_pixels);
  }

  // Colour-mapped dumps keep their bytes. A row takes the picture's own
  // width: a dump line padded past it would make rows the BMP's readers do
  // not expect.
  if (!raster_picture_alloc(image, width, height, static_cast<uint16_t>(bits), max_pixels)) return false;
  for (uint32_t y = 0; y < height; y++)
    memcpy(image.pixels.data() + size_t{y} * image.row_bytes, rows + y * bytes_per_line, image.row_bytes);
  // Four bytes per entry, blue, green, red and a fourth byte left at zero by assign.
  image.palette.assign(size_t{colors} * 4, 0);
  for (uint32_t i = 0; i < colors; i++) {
    const uint8_t* e = data + colors_at + size_t{i} * COLOR_ENTRY;
    image.palette[4 * i] = e[8];       // high byte of blue
    image.palette[4 * i + 1] = e[6];   // of green
    image.palette[4 * i + 2] = e[4];   // of red
  }
  image.image_size = width * height;
  image.colors_used = image.colors_important = colors;
  return true;
}

char* xrs2bmp(const char* name) {
  return raster_convert(name, xwd_read);
}
