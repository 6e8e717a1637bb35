/*
 * Decodes 8-bit, single-plane, run-length PCX data held in memory into a raster_picture; pcx2bmp
 * passes pcx_read to raster_convert, which reads the file and writes the BMP. Each scan line is
 * decoded into one reused buffer, and then only its first `width` bytes are copied into the
 * picture.
 */
#include "plugins/pcx2bmp/pcx2bmp.h"

#include <cstring>
#include <vector>

namespace {

constexpr size_t HEADER = 128;
constexpr size_t PALETTE = 768;

uint32_t get16(const uint8_t* p) { return p[0] | uint32_t{p[1]} << 8; }

// Decodes one scan line of `line.size()` bytes from `data` at `at`. A run
// stops at the line's end; the data's end stops the line where it stands,
// leaving the rest as the previous line had it.
void decode_line(const uint8_t* data, size_t size, size_t& at, std::vector<uint8_t>& line) {
  size_t n = 0;
  while (n < line.size() && at < size) {
    uint8_t b = data[at++];
    size_t count = 1;
    // A byte of 0xC0 or more is a run: its low six bits are the count and the next byte is the
    // value. So 0xC9 followed by 7 gives nine 7s, and a count of 0 writes nothing.
    if (b >= 0xC0) {
      count = b & 0x3F;
      // A run byte that is the data's last byte has no value to repeat, so the line stops there.
      if (at >= size) return;
      b = data[at++];
    }
    for (; count > 0 && n < line.size(); count--) line[n++] = b;
  }
}

}  // namespace

bool pcx_read(const uint8_t* data, size_t size, raster_picture& image, uint64_t max_pixels) {
  if (!data || size < HEADER + PALETTE) return false;
  const uint32_t bits = data[3], planes = data[65];
  const uint32_t xmin = get16(data + 4), ymin = get16(data + 6), xmax = get16(data + 8), ymax = get16(data + 10);
  const uint32_t bytes_per_line = get16(data + 66);
  if (bits != 8 || planes != 1 || xmax < xmin || ymax < ymin) return false;
  // Both bounds are 16-bit, so the width is at most 65536 and cannot overflow.
  const uint32_t width = xmax - xmin + 1, height = ymax - ymin + 1;
  if (bytes_per_line < width) return false;
  if (!raster_picture_alloc(image, width, height, 8, max_pixels)) return false;

  image.palette.assign(256 * 4, 0);
  // The palette is always the file's last 768 bytes. Each red, green, blue triplet is stored
  // reversed as blue, green, red, 0.
  const uint8_t* triplets = data + size - PALETTE;
  for (size_t i = 0; i < 256; i++) {
    image.palette[4 * i] = triplets[3 * i + 2];
    image.palette[4 * i + 1] = triplets[3 * i + 1];
    image.palette[4 * i + 2] = triplets[3 * i];
  }
  image.image_size = width * height;
  image.colors_used = image.colors_important = 256;

  // The buffer is kept across lines, so a line cut short by the data's end keeps the previous
  // line's bytes. The first line keeps zeros.
  std::vector<uint8_t> line(bytes_per_line, 0);
  size_t at = HEADER;
  for (uint32_t y = 0; y < height; y++) {
    decode_line(data, size, at, line);
    // The line's padding is dropped here. With width 5 and 6 bytes a line, the sixth byte never
    // reaches the pixels.
    memcpy(image.pixels.data() + static_cast<size_t>(y) * width, line.data(), width);
  }
  return true;
}

char* pcx2bmp(const char* name) {
  return raster_convert(name, pcx_read);
}
