/*
 * Handles BMP files. It parses the little-endian file and info headers, decodes RLE8 and RLE4
 * pixel data into one index byte per pixel, converts 24- or 32-bit rows to packed RGBA, and flips
 * rows in place. kxgl_bmp_to_8bit rewrites a 24-bit file as an 8-bit palette file. It is
 * registered with the flat API as the thumbnail reducer during static initialisation, and it
 * builds the palette from colours in order of first appearance before mapping every pixel to an
 * index.
 */
#include "graphics/kxgl/bmp.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "graphics/kxgl/flat_api.h"
#include "platform/os/byte_order.h"
#include "support/util/mem.h"
#include "support/util/start_file.h"

namespace {

// RLE8 and RLE4 differ only in how an encoded run spreads its value byte and
// how many data bytes an absolute run of n pixels takes.
template <bool nibbles>
bool decode_rle(uint8_t* out, int32_t stride, int32_t height, const uint8_t* data, size_t size) {
  // out must hold height rows of stride bytes, one byte per pixel, and RLE4 nibbles are widened to
  // a byte each.
  if (!out || !data || stride <= 0 || height < 0) return false;
  size_t pos = 0;
  int64_t x = 0, y = 0;
  auto row = [&](int64_t line) { return out + static_cast<size_t>(height - 1 - line) * static_cast<size_t>(stride); };
  while (y < height) {
    // pos can pass size by one after a padded absolute run, so that is tested before size − pos,
    // which would otherwise wrap.
    if (pos > size || size - pos < 2) return false;
    uint32_t count = data[pos], value = data[pos + 1];
    pos += 2;
    if (count > 0) {
      // A run that would pass the end of the row fails the whole decode instead of wrapping to the
      // next row.
      if (x + count > stride) return false;
      uint8_t* w = row(y) + x;
      for (uint32_t i = 0; i < count; i++) {
        // Encoded RLE4 runs alternate the high and low nibble. Example: count 5 with value 0x12
        // writes 1, 2, 1, 2, 1.
        if constexpr (nibbles) w[i] = static_cast<uint8_t>(i & 1 ? value & 0x0F : value >> 4);
        else w[i] = static_cast<uint8_t>(value);
      }
      x += count;
      continue;
    }
    switch (value) {
      case 0:  // end of line
        // When y reaches height, the loop ends and the decode succeeds without an end-of-bitmap
        // mark.
        y++;
        x = 0;
        break;
      case 1:  // end of bitmap
        return true;
      case 2:  // delta: right, then up
        if (size - pos < 2) return false;
        x += data[pos];
        y += data[pos + 1];
        pos += 2;
        break;
      default: {  // absolute run, padded to a 16-bit boundary
        // RLE4 packs two pixels per byte. Example: value 5 takes 3 bytes and one pad byte, and
        // RLE8 with value 3 also takes 3 bytes plus one pad.
        size_t bytes = nibbles ? (value + 1) / 2 : value;
        if (size - pos < bytes || x + value > stride) return false;
        uint8_t* w = row(y) + x;
        const uint8_t* r = data + pos;
        for (uint32_t i = 0; i < value; i++) {
          if constexpr (nibbles) w[i] = static_cast<uint8_t>(i & 1 ? r[i / 2] & 0x0F : r[i / 2] >> 4);
          else w[i] = r[i];
        }
        x += value;
        pos += bytes + (bytes & 1);
        break;
      }
    }
  }
  return true;
}

// The palette of the 8-bit rewrite: colours in order of first appearance.
struct Bmp_Palette_Entry {
  uint8_t blue, green, red;
  uint8_t use_count;  // 0: free
};

// Slots fill from index 0, so used slots are contiguous. Once 256 colours are taken, a new colour
// is dropped and later maps to index 255. use_count saturates at 254, and only its being nonzero
// is read here.
void kxgl_bmp_palette_add(uint8_t blue, uint8_t green, uint8_t red, Bmp_Palette_Entry* palette) {
  for (int i = 0; i < 256; i++) {
    Bmp_Palette_Entry& e = palette[i];
    if (e.use_count == 0) {
      e = {blue, green, red, 1};
      return;
    }
    if (e.blue == blue && e.green == green && e.red == red) {
      if (e.use_count < 254) e.use_count++;
      return;
    }
  }
}

uint8_t kxgl_bmp_palette_index(uint8_t blue, uint8_t green, uint8_t red, const Bmp_Palette_Entry* palette) {
  for (int i = 0; i < 256; i++) {
    const Bmp_Palette_Entry& e = palette[i];
    if (e.blue == blue && e.green == green && e.red == red) return static_cast<uint8_t>(i);
  }
  // 255 is also the answer for any colour the full palette had no room for.
  return 255;
}

// Headers are written field by field in little-endian order. Then come 256 four-byte palette
// entries with a zero fourth byte, then each row of width indexes padded with zeros up to
// row_bytes. Rows keep their stored order, so a negative height stays top-down.
bool kxgl_bmp_write_8bit(FILE* f, const Kxgl_Bmp_File_Header& fh, const Kxgl_Bmp_Info_Header& ih,
                         const Bmp_Palette_Entry* palette, const uint8_t* index_rows, uint32_t row_bytes) {
  bool ok = fwrite_le16(f, fh.magic) && fwrite_le32(f, fh.file_size) && fwrite_le16(f, fh.reserved1) &&
            fwrite_le16(f, fh.reserved2) && fwrite_le32(f, fh.bits_offset);
  ok = ok && fwrite_le32(f, ih.size) && fwrite_le32(f, static_cast<uint32_t>(ih.width)) &&
       fwrite_le32(f, static_cast<uint32_t>(ih.height)) && fwrite_le16(f, ih.planes) &&
       fwrite_le16(f, ih.bits_per_pixel) && fwrite_le32(f, ih.compression) && fwrite_le32(f, ih.image_size) &&
       fwrite_le32(f, static_cast<uint32_t>(ih.x_pixels_per_metre)) &&
       fwrite_le32(f, static_cast<uint32_t>(ih.y_pixels_per_metre)) && fwrite_le32(f, ih.colors_used) &&
       fwrite_le32(f, ih.colors_important);
  for (int i = 0; ok && i < 256; i++) {
    uint8_t entry[4] = {palette[i].blue, palette[i].green, palette[i].red, 0};
    ok = fwrite(entry, 1, 4, f) == 4;
  }
  size_t width = static_cast<size_t>(ih.width);
  int64_t rows = ih.height < 0 ? -static_cast<int64_t>(ih.height) : ih.height;
  static const uint8_t zeros[4] = {0, 0, 0, 0};
  for (int64_t r = 0; ok && r < rows; r++) {
    ok = fwrite(index_rows + static_cast<size_t>(r) * width, 1, width, f) == width &&
         fwrite(zeros, 1, row_bytes - width, f) == row_bytes - width;
  }
  return ok;
}

// The rewrite installs itself as the thumbnail's reducer: the flat API keeps
// the 24-bit file while none is installed.
[[maybe_unused]] const bool reducer_installed = (kxgl_set_thumbnail_reducer(kxgl_bmp_to_8bit), true);

}  // namespace

bool kxgl_bmp_parse_file_header(const uint8_t* data, size_t size, Kxgl_Bmp_File_Header* out) {
  if (!data || !out || size < KXGL_BMP_FILE_HEADER_SIZE) return false;
  out->magic = get_le16(data);
  out->file_size = get_le32(data + 2);
  out->reserved1 = get_le16(data + 6);
  out->reserved2 = get_le16(data + 8);
  out->bits_offset = get_le32(data + 10);
  // out is filled even when the magic is wrong; only the return value tells the caller.
  return out->magic == KXGL_BMP_MAGIC;
}

bool kxgl_bmp_parse_info_header(const uint8_t* data, size_t size, Kxgl_Bmp_Info_Header* out) {
  if (!data || !out || size < KXGL_BMP_INFO_HEADER_SIZE) return false;
  out->size = get_le32(data);
  out->width = static_cast<int32_t>(get_le32(data + 4));
  out->height = static_cast<int32_t>(get_le32(data + 8));
  out->planes = get_le16(data + 12);
  out->bits_per_pixel = get_le16(data + 14);
  out->compression = get_le32(data + 16);
  out->image_size = get_le32(data + 20);
  out->x_pixels_per_metre = static_cast<int32_t>(get_le32(data + 24));
  out->y_pixels_per_metre = static_cast<int32_t>(get_le32(data + 28));
  out->colors_used = get_le32(data + 32);
  out->colors_important = get_le32(data + 36);
  // No field is checked; enough bytes is the only condition for success.
  return true;
}

// Returns 1 only when both headers were read and the magic matched, leaving the stream just past
// the info header.
int32_t kxgl_bmp_read_headers(FILE* file, Kxgl_Bmp_File_Header* file_header, Kxgl_Bmp_Info_Header* info,
                              const char* name) {
  if (!file || !file_header || !info) return 0;
  uint8_t buffer[KXGL_BMP_FILE_HEADER_SIZE + KXGL_BMP_INFO_HEADER_SIZE];
  if (fread(buffer, 1, KXGL_BMP_FILE_HEADER_SIZE, file) != KXGL_BMP_FILE_HEADER_SIZE) return 0;
  if (!kxgl_bmp_parse_file_header(buffer, KXGL_BMP_FILE_HEADER_SIZE, file_header)) return 0;
  uint8_t* ih = buffer + KXGL_BMP_FILE_HEADER_SIZE;
  if (fread(ih, 1, KXGL_BMP_INFO_HEADER_SIZE, file) != KXGL_BMP_INFO_HEADER_SIZE) return 0;
  return kxgl_bmp_parse_info_header(ih, KXGL_BMP_INFO_HEADER_SIZE, info) ? 1 : 0;
}

bool kxgl_bmp_decode_rle8(uint8_t* out, int32_t stride, int32_t height, const uint8_t* data, size_t size) {
  return decode_rle<false>(out, stride, height, data, size);
}

bool kxgl_bmp_decode_rle4(uint8_t* out, int32_t stride, int32_t height, const uint8_t* data, size_t size) {
  return decode_rle<true>(out, stride, height, data, size);
}

uint32_t kxgl_bmp_stride(int32_t width, int32_t bits) {
  if (width <= 0 || bits <= 0) return 0;
  // Bits are rounded up to whole bytes, then to a multiple of 4. Example: width 5 at 24 bits is 15
  // bytes, giving 16; width 5 at 4 bits is 3 bytes, giving 4.
  uint64_t bytes = (static_cast<uint64_t>(width) * static_cast<uint64_t>(bits) + 7) / 8;
  bytes = (bytes + 3) & ~uint64_t{3};
  return bytes > UINT32_MAX ? 0 : static_cast<uint32_t>(bytes);
}

uint8_t* kxgl_bmp_to_rgba(const uint8_t* rows, int32_t width, int32_t height, int32_t bits) {
  if (!rows || width <= 0 || height <= 0 || (bits != 24 && bits != 32)) return nullptr;
  size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
  // The byte count for the RGBA result must not overflow size_t.
  if (pixels > SIZE_MAX / 4) return nullptr;
  auto* out = static_cast<uint8_t*>(mem_get(pixels * 4));
  if (!out) return nullptr;
  size_t b = static_cast<size_t>(bits / 8);
  size_t stride = kxgl_bmp_stride(width, bits);
  uint8_t* w = out;
  for (int32_t y = 0; y < height; y++) {
    const uint8_t* r = rows + static_cast<size_t>(y) * stride;
    for (int32_t x = 0; x < width; x++, r += b, w += 4) {
      // The source stores blue, green, red; 32-bit sources skip their fourth byte, and alpha is
      // always 255.
      w[0] = r[2];
      w[1] = r[1];
      w[2] = r[0];
      w[3] = 255;
    }
  }
  return out;
}

void kxgl_bmp_flip_rows(uint8_t* pixels, uint32_t row_size, int32_t rows) {
  // Fewer than two rows has nothing to flip, and a failed allocation leaves the pixels unchanged.
  if (!pixels || row_size == 0 || rows < 2) return;
  size_t total = static_cast<size_t>(row_size) * static_cast<size_t>(rows);
  auto* copy = static_cast<uint8_t*>(mem_get(total));
  if (!copy) return;
  for (int32_t r = 0; r < rows; r++)
    memcpy(copy + static_cast<size_t>(rows - 1 - r) * row_size, pixels + static_cast<size_t>(r) * row_size, row_size);
  memcpy(pixels, copy, total);
  mem_free(copy, total);
}

int32_t kxgl_bmp_to_8bit(const char* file_name) {
  if (!file_name) return 0;
  FILE* in = kx_open_regular_stream(file_name, kx_file_rules{.outcome = "it is not converted"});
  if (!in) return 0;
  Kxgl_Bmp_File_Header fh{};
  Kxgl_Bmp_Info_Header ih{};
  if (!kxgl_bmp_read_headers(in, &fh, &ih, file_name) || ih.bits_per_pixel != 24 || ih.width <= 0 ||
      ih.height == 0 || ih.height == INT32_MIN) {
    fclose(in);
    return 0;
  }
  size_t width = static_cast<size_t>(ih.width);
  size_t rows = static_cast<size_t>(ih.height < 0 ? -static_cast<int64_t>(ih.height) : ih.height);
  uint32_t in_row_bytes = kxgl_bmp_stride(ih.width, 24);
  uint32_t out_row_bytes = kxgl_bmp_stride(ih.width, 8);
  // The file must hold every row it claims before anything is allocated.
  long file_size = -1;
  if (fseek(in, 0, SEEK_END) == 0) file_size = ftell(in);
  // These checks run before any allocation: the pixel data must start inside the file and fit in
  // what follows, and the new file size must fit in 32 bits. 1078 is the 14-byte file header, the
  // 40-byte info header and the 1024-byte palette that kxgl_bmp_write_8bit writes.
  if (in_row_bytes == 0 || file_size < 0 || fh.bits_offset > static_cast<uint64_t>(file_size) ||
      static_cast<uint64_t>(in_row_bytes) * rows > static_cast<uint64_t>(file_size) - fh.bits_offset ||
      static_cast<uint64_t>(out_row_bytes) * rows + 1078 > UINT32_MAX ||
      fseek(in, static_cast<long>(fh.bits_offset), SEEK_SET) != 0) {
    fclose(in);
    return 0;
  }
  size_t in_size = static_cast<size_t>(in_row_bytes) * rows;
  size_t index_size = width * rows;
  auto* bits = static_cast<uint8_t*>(mem_get(in_size));
  auto* indexes = static_cast<uint8_t*>(mem_get(index_size));
  // Any failed allocation or short read leaves ok false, skips the rewrite and still frees
  // whatever was allocated.
  bool ok = bits && indexes && fread(bits, 1, in_size, in) == in_size;
  fclose(in);

  Bmp_Palette_Entry palette[256] = {};
  if (ok) {
    // Every colour is added before any is looked up, so the second pass sees the final palette.
    for (size_t r = 0; r < rows; r++) {
      const uint8_t* p = bits + r * in_row_bytes;
      for (size_t x = 0; x < width; x++, p += 3) kxgl_bmp_palette_add(p[0], p[1], p[2], palette);
    }
    for (size_t r = 0; r < rows; r++) {
      const uint8_t* p = bits + r * in_row_bytes;
      for (size_t x = 0; x < width; x++, p += 3) indexes[r * width + x] = kxgl_bmp_palette_index(p[0], p[1], p[2], palette);
    }
    ih.bits_per_pixel = 8;
    ih.colors_used = 256;
    // Example: width 3 gives 4-byte output rows, so 2 rows give an image size of 8 and a file size
    // of 1086.
    ih.image_size = static_cast<uint32_t>(out_row_bytes * rows);
    fh.file_size = ih.image_size + 1078;
    fh.bits_offset = 1078;
    // Written beside the file and moved over it, so that a failed write
    // leaves the original whole.
    std::string temp = std::string(file_name) + ".8bit";
    FILE* out = kx_open_output_stream(temp.c_str(), "w");
    ok = out != nullptr;
    if (out) {
      ok = kxgl_bmp_write_8bit(out, fh, ih, palette, indexes, out_row_bytes);
      ok = fclose(out) == 0 && ok;
      ok = ok && rename(temp.c_str(), file_name) == 0;
      // The temporary file is removed on any write, close or rename failure.
      if (!ok) remove(temp.c_str());
    }
  }
  if (bits) mem_free(bits, in_size);
  if (indexes) mem_free(indexes, index_size);
  return ok ? 1 : 0;
}

int32_t kxgl_bmp_row_bytes(float length) {
  // The length is rounded up to a whole byte count and then to a multiple of 4. Example: 9.2
  // becomes 10, then 12.
  auto whole = static_cast<int64_t>(length);
  if (static_cast<float>(whole) < length) whole++;
  return static_cast<int32_t>((whole + 3) & ~int64_t{3});
}

uint32_t kxgl_swap32(uint32_t value) {
  // Reverses the four bytes. Example: 0x11223344 becomes 0x44332211.
  return value >> 24 | (value >> 8 & 0xFF00) | (value << 8 & 0xFF0000) | value << 24;
}

// Example: 0x1234 becomes 0x3412.
uint16_t kxgl_swap16(uint16_t value) { return static_cast<uint16_t>(value >> 8 | value << 8); }
