// Writes small BMP files for the tests of the BMP readers: every depth the
// readers take, uncompressed or run-length encoded, as a file image in
// memory or on disk, or as a packed bitmap (a resource: no file header).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/os/byte_order.h"
#include "platform/os/file_bytes_test_support.h"

namespace bmp_test {

struct Rgb {
  uint8_t red, green, blue;
};

struct Image {
  int32_t width = 0;
  int32_t height = 0;  // rows, top row first in `pixels`
  int bits = 8;        // 1, 4, 8 (palette) or 24, 32
  std::vector<Rgb> palette;     // palette images
  std::vector<uint8_t> pixels;  // palette: one index a pixel; true colour: R, G, B a pixel
};

enum class Coding { raw, rle };

// One stored row (bottom-up order is the caller's business), padded to 4.
inline std::vector<uint8_t> raw_row(const Image& im, int32_t y) {
  std::vector<uint8_t> row;
  if (im.bits >= 24) {
    for (int32_t x = 0; x < im.width; x++) {
      const uint8_t* p = &im.pixels[(static_cast<size_t>(y) * im.width + x) * 3];
      row.push_back(p[2]);
      row.push_back(p[1]);
      row.push_back(p[0]);
      if (im.bits == 32) row.push_back(0x5A);  // the fourth byte is ignored
    }
  } else {
    int per_byte = 8 / im.bits;
    for (int32_t x = 0; x < im.width; x += per_byte) {
      uint8_t byte = 0;
      for (int k = 0; k < per_byte; k++) {
        uint8_t v = x + k < im.width ? im.pixels[static_cast<size_t>(y) * im.width + x + k] : 0;
        byte = static_cast<uint8_t>(byte | v << (8 - im.bits * (k + 1)));
      }
      row.push_back(byte);
    }
  }
  while (row.size() % 4) row.push_back(0);
  return row;
}

// Encoded runs for repeats, absolute runs for stretches of 3 or more
// different pixels, an end of line after each row and an end of bitmap.
inline std::vector<uint8_t> rle_rows(const Image& im) {
  bool four = im.bits == 4;
  std::vector<uint8_t> out;
  for (int32_t y = im.height - 1; y >= 0; y--) {
    const uint8_t* row = &im.pixels[static_cast<size_t>(y) * im.width];
    int32_t x = 0;
    while (x < im.width) {
      int32_t same = 1;
      while (x + same < im.width && same < 255 && row[x + same] == row[x]) same++;
      int32_t n = 0;  // pixels up to the next repeat
      while (same == 1 && x + n < im.width && n < 255 && !(x + n + 1 < im.width && row[x + n] == row[x + n + 1])) n++;
      if (same >= 2 || n < 3) {
        out.push_back(static_cast<uint8_t>(same));
        out.push_back(four ? static_cast<uint8_t>(row[x] << 4 | row[x]) : row[x]);
        x += same;
        continue;
      }
      out.push_back(0);
      out.push_back(static_cast<uint8_t>(n));
      size_t bytes = 0;
      for (int32_t i = 0; i < n; i += four ? 2 : 1, bytes++) {
        if (four) out.push_back(static_cast<uint8_t>(row[x + i] << 4 | (i + 1 < n ? row[x + i + 1] : 0)));
        else out.push_back(row[x + i]);
      }
      if (bytes & 1) out.push_back(0);
      x += n;
    }
    out.push_back(0);
    out.push_back(0);
  }
  out.push_back(0);
  out.push_back(1);
  return out;
}

// The information header, colour table and bits; with `top_down` the rows
// are stored top row first (negative height; uncompressed only).
inline std::vector<uint8_t> packed_dib(const Image& im, Coding coding = Coding::raw, bool top_down = false) {
  std::vector<uint8_t> bits;
  if (coding == Coding::rle) {
    bits = rle_rows(im);
  } else {
    for (int32_t i = 0; i < im.height; i++) {
      std::vector<uint8_t> row = raw_row(im, top_down ? i : im.height - 1 - i);
      bits.insert(bits.end(), row.begin(), row.end());
    }
  }
  std::vector<uint8_t> out;
  append_le32(out, 40);
  append_le32(out, static_cast<uint32_t>(im.width));
  append_le32(out, static_cast<uint32_t>(top_down ? -im.height : im.height));
  append_le16(out, 1);
  append_le16(out, static_cast<uint16_t>(im.bits));
  append_le32(out, coding == Coding::raw ? 0 : im.bits == 8 ? 1 : 2);
  append_le32(out, static_cast<uint32_t>(bits.size()));
  append_le32(out, 2835);
  append_le32(out, 2835);
  append_le32(out, im.bits <= 8 ? static_cast<uint32_t>(im.palette.size()) : 0);
  append_le32(out, 0);
  if (im.bits <= 8) {
    for (const Rgb& c : im.palette) {
      out.push_back(c.blue);
      out.push_back(c.green);
      out.push_back(c.red);
      out.push_back(0);
    }
  }
  out.insert(out.end(), bits.begin(), bits.end());
  return out;
}

inline std::vector<uint8_t> file_image(const Image& im, Coding coding = Coding::raw, bool top_down = false) {
  std::vector<uint8_t> dib = packed_dib(im, coding, top_down);
  size_t table = im.bits <= 8 ? im.palette.size() * 4 : 0;
  std::vector<uint8_t> out;
  append_le16(out, 0x4D42);
  append_le32(out, static_cast<uint32_t>(14 + dib.size()));
  append_le16(out, 0);
  append_le16(out, 0);
  append_le32(out, static_cast<uint32_t>(14 + 40 + table));
  out.insert(out.end(), dib.begin(), dib.end());
  return out;
}

inline bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  return os_test::write_bytes(path, bytes);
}

// A test picture: palette index (x + 2y) mod colours, so rows and columns
// differ and a flipped or shifted row shows.
inline Image indexed_picture(int bits, int32_t width, int32_t height) {
  Image im{.width = width, .height = height, .bits = bits};
  int colours = bits == 1 ? 2 : bits == 4 ? 16 : 256;
  for (int i = 0; i < colours; i++)
    im.palette.push_back({static_cast<uint8_t>(i * 37), static_cast<uint8_t>(255 - i * 11), static_cast<uint8_t>(i * 5)});
  for (int32_t y = 0; y < height; y++)
    for (int32_t x = 0; x < width; x++) im.pixels.push_back(static_cast<uint8_t>((x + 2 * y) % colours));
  return im;
}

inline Image rgb_picture(int bits, int32_t width, int32_t height) {
  Image im{.width = width, .height = height, .bits = bits};
  for (int32_t y = 0; y < height; y++)
    for (int32_t x = 0; x < width; x++) {
      im.pixels.push_back(static_cast<uint8_t>(x * 40));
      im.pixels.push_back(static_cast<uint8_t>(y * 50));
      im.pixels.push_back(static_cast<uint8_t>(200 - x - y));
    }
  return im;
}

}  // namespace bmp_test
