// Windows bitmap files: the two headers, the run-length encodings RLE8 and
// RLE4, 24- and 32-bit rows to RGBA, row order, and the rewrite of a 24-bit
// file as an 8-bit file with a palette of its first 256 colours.
//
// Nothing here trusts the file: every reader is given the number of bytes it
// may read, and every writer the size of the buffer it may write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct Kxgl_Bmp_File_Header {
  uint16_t magic;  // "BM" read as a little-endian 16-bit value
  uint32_t file_size;
  uint16_t reserved1, reserved2;
  uint32_t bits_offset;
};

struct Kxgl_Bmp_Info_Header {
  uint32_t size;  // 40, or more for the later header versions
  int32_t width;
  int32_t height;  // positive: bottom row first
  uint16_t planes;
  uint16_t bits_per_pixel;
  uint32_t compression;
  uint32_t image_size;
  int32_t x_pixels_per_metre, y_pixels_per_metre;
  uint32_t colors_used;
  uint32_t colors_important;
};

constexpr uint16_t KXGL_BMP_MAGIC = 0x4D42;
constexpr size_t KXGL_BMP_FILE_HEADER_SIZE = 14;
constexpr size_t KXGL_BMP_INFO_HEADER_SIZE = 40;
enum : uint32_t { KXGL_BMP_RGB = 0, KXGL_BMP_RLE8 = 1, KXGL_BMP_RLE4 = 2, KXGL_BMP_BITFIELDS = 3 };

// 1 when 14 bytes of file header with the magic "BM" and 40 bytes of
// information header were read; else 0. The name is not used.
int32_t kxgl_bmp_read_headers(FILE* file, Kxgl_Bmp_File_Header* file_header, Kxgl_Bmp_Info_Header* info,
                              const char* name);
// The same two headers from memory; false when `size` is too short or, for
// the file header, the magic is wrong.
bool kxgl_bmp_parse_file_header(const uint8_t* data, size_t size, Kxgl_Bmp_File_Header* out);
bool kxgl_bmp_parse_info_header(const uint8_t* data, size_t size, Kxgl_Bmp_Info_Header* out);

// Expand `size` bytes of RLE8 / RLE4 data into `height` rows of `stride`
// bytes, top row first (the first decoded row is the bottom one); RLE4 gives
// one byte per pixel, so its stride counts pixels. Rows the data does not
// reach keep what the buffer held. False, with the buffer partly written,
// when a run or a delta leaves its row or the data ends before the end of
// the bitmap or its last row.
bool kxgl_bmp_decode_rle8(uint8_t* out, int32_t stride, int32_t height, const uint8_t* data, size_t size);
bool kxgl_bmp_decode_rle4(uint8_t* out, int32_t stride, int32_t height, const uint8_t* data, size_t size);

// Bytes of one stored row of `width` pixels of `bits` each: rounded up to a
// whole byte, then to a multiple of 4. 0 for sizes that do not fit 32 bits.
uint32_t kxgl_bmp_stride(int32_t width, int32_t bits);

// A new RGBA buffer (mem_get; width x height x 4 bytes, release it with
// mem_free and that size) from 24- or 32-bit rows of blue, green, red[, x]
// stored kxgl_bmp_stride bytes apart; alpha 255. The caller supplies
// stride x height bytes of rows. Null for other depths, sizes or no memory.
uint8_t* kxgl_bmp_to_rgba(const uint8_t* rows, int32_t width, int32_t height, int32_t bits);

// Reverses the order of `rows` rows of `row_size` bytes in place.
void kxgl_bmp_flip_rows(uint8_t* pixels, uint32_t row_size, int32_t rows);

// Rewrites a 24-bit file as an 8-bit file whose palette holds its first 256
// colours (later colours become index 255). 1 when the file was rewritten,
// 0 when it was left as it was (unreadable, not 24 bits, or a write failed).
int32_t kxgl_bmp_to_8bit(const char* file_name);

// A length rounded up to a whole number, then to a multiple of 4.
int32_t kxgl_bmp_row_bytes(float length);
uint32_t kxgl_swap32(uint32_t value);
uint16_t kxgl_swap16(uint16_t value);
