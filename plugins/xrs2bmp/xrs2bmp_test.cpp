/*
 * Tests xwd_read and xrs2bmp on dumps built in memory by dump(). The dump_form defaults describe a
 * valid two-pixel, one-row, 8-bit pseudo-colour dump with a 100-byte header, and each case
 * overrides only the fields it exercises. One test checks that bad header or size fields are
 * refused, one writes a colour-mapped dump to a file and checks the BMP's bytes, and one checks
 * that true-colour pixels come out blue, green, red for each byte order and mask set.
 */
#include "plugins/xrs2bmp/xrs2bmp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/os/byte_order.h"
#include "plugins/raster_bmp/raster_test_support.h"

namespace {

// The defaults give a dump the reader takes: a header of exactly the 25 words, one row of two
// 8-bit pixels in 2-byte lines, pseudo colour and no colour table.
struct dump_form {
  uint32_t header_size = 100;
  uint32_t width = 2, height = 1;
  uint32_t byte_order = 1;  // MSB first
  uint32_t bits = 8;
  uint32_t bytes_per_line = 2;
  uint32_t visual = 3;  // pseudo colour
  uint32_t masks[3] = {0, 0, 0};
  uint32_t colors = 0;
};

// A dump: the header, the window name padding it to its size, colour entry i
// of red 0x1100 * i, green 0x2200, blue 0x3300 + i, then the rows.
std::vector<uint8_t> dump(const dump_form& d, const std::vector<uint8_t>& rows) {
  std::vector<uint8_t> f;
  // The 25 header words in the reader's order. Words the reader never indexes get fixed values;
  // the colour count goes into both word 18 and word 19, and 19 is the one xwd_read reads.
  const uint32_t fields[25] = {d.header_size, 7, 2, d.bits, d.width, d.height, 0, d.byte_order, 32, 1, 32, d.bits,
                               d.bytes_per_line, d.visual, d.masks[0], d.masks[1], d.masks[2], 8, d.colors,
                               d.colors, d.width, d.height, 0, 0, 0};
  for (uint32_t v : fields) append_be32(f, v);
  while (f.size() < d.header_size) f.push_back(0);
  for (uint32_t i = 0; i < d.colors; i++) {
    append_be32(f, i);
    // Red repeats every 16 entries so that 0x1100 * 15 = 0xFF00 still fits 16 bits; blue's high
    // byte stays 0x33 for every entry below 256.
    const uint16_t rgb[3] = {static_cast<uint16_t>(0x1100 * (i % 16)), 0x2200, static_cast<uint16_t>(0x3300 + i)};
    for (uint16_t c : rgb) {
      f.push_back(static_cast<uint8_t>(c >> 8));
      f.push_back(static_cast<uint8_t>(c));
    }
    // The flags byte and the pad byte complete the 12-byte entry.
    f.push_back(7);
    f.push_back(0);
  }
  f.insert(f.end(), rows.begin(), rows.end());
  return f;
}

// Each case breaks one check: 99 is under the 100 header bytes, 1125 reaches MAX_HEADER, 257
// passes the 256-colour limit, 3 rows of 2 bytes need 6 but 4 are given, 4 pixels at 8 bits need a
// 4-byte line, and 16 * 0x40000000 row bytes pass the file's size.
TEST(XWindowDump, RefusesHeadersAndSizesItCannotTrust) {
  const struct {
    const char* label;
    dump_form form;
    size_t row_bytes;
  } cases[] = {
      {"header size 99", {.header_size = 99, .colors = 2}, 2},
      {"header size 1125", {.header_size = 1125, .colors = 2}, 2},
      {"257 colours", {.colors = 257}, 2},
      {"rows past the file", {.height = 3, .colors = 2}, 4},
      {"lines shorter than the width", {.width = 4, .bytes_per_line = 3, .colors = 2}, 3},
      {"huge line count", {.height = 0x40000000, .bytes_per_line = 16, .colors = 2}, 16},
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> f = dump(c.form, std::vector<uint8_t>(c.row_bytes, 1));
    raster_picture p;
    EXPECT_FALSE(xwd_read(f.data(), f.size(), p)) << c.label;
  }
}

TEST(XWindowDump, ColourMappedDumpsKeepTheirBytesAndColours) {
  temp_dir_for_tests dir("xwd");
  ASSERT_FALSE(dir.path().empty());
  // Ten 8-bit pixels per line, two lines, twelve colours; the pixel values i % 12 run 0..9 on the
  // first line and 10, 11, 0..7 on the second.
  dump_form d{.width = 10, .height = 2, .bytes_per_line = 10, .colors = 12};
  std::vector<uint8_t> rows;
  for (uint8_t i = 0; i < 20; i++) rows.push_back(i % 12);
  const std::string source = dir.path() + "/screen.XRS";
  ASSERT_TRUE(raster_test::write_bytes(source, dump(d, rows)));
  char* bmp = xrs2bmp(source.c_str());
  ASSERT_NE(bmp, nullptr);
  const std::vector<uint8_t> b = raster_test::file_bytes(bmp);
  free(bmp);
  // 12 palette entries, rows of 10 bytes padded to 12, the last row first.
  ASSERT_EQ(b.size(), 54u + 48 + 2 * 12);
  // The pixels start after the 54 header bytes and 12 four-byte palette entries, at 54 + 48 = 102;
  // offset 46 holds the count of colours used.
  EXPECT_EQ(raster_test::le32(b, 10), 102u);
  EXPECT_EQ(raster_test::le32(b, 46), 12u);
  // Entry 3 starts at 54 + 12, its bytes in the order blue, green, red.
  EXPECT_EQ(b[54 + 4 * 3], 0x33 + 0);  // entry 3: blue's high byte
  EXPECT_EQ(b[54 + 4 * 3 + 2], 0x33);  // red 0x1100 * 3
  // The first stored row is the dump's second line, followed by two zero pad bytes.
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 102, b.begin() + 114),
            (std::vector<uint8_t>{10, 11, 0, 1, 2, 3, 4, 5, 6, 7, 0, 0}));
}

// Each case stores one pixel in a 4-byte line, with masks given as red, green, blue. The 32- and
// 24-bit cases all decode to 0x112233 (red 0x11, green 0x22, blue 0x33); LSB first gets there by
// reading the stored bytes backwards.
TEST(XWindowDump, TrueColourFollowsByteOrderAndMasks) {
  const struct {
    const char* label;
    dump_form form;
    std::vector<uint8_t> pixel;  // one pixel's bytes as stored
    uint16_t bmp_bits;
  } cases[] = {
      {"32-bit MSB first", {.width = 1, .byte_order = 1, .bits = 32, .bytes_per_line = 4, .visual = 4,
                            .masks = {0xFF0000, 0xFF00, 0xFF}}, {0, 0x11, 0x22, 0x33}, 32},
      {"32-bit LSB first", {.width = 1, .byte_order = 0, .bits = 32, .bytes_per_line = 4, .visual = 4,
                            .masks = {0xFF0000, 0xFF00, 0xFF}}, {0x33, 0x22, 0x11, 0}, 32},
      {"24-bit MSB first", {.width = 1, .byte_order = 1, .bits = 24, .bytes_per_line = 4, .visual = 4,
                            .masks = {0xFF0000, 0xFF00, 0xFF}}, {0x11, 0x22, 0x33, 0}, 24},
      // 5-6-5: red 0x11 >> 3 = 2, green 0x22 >> 2 = 8, blue 0x33 >> 3 = 6.
      {"16-bit LSB first", {.width = 1, .byte_order = 0, .bits = 16, .bytes_per_line = 4, .visual = 4,
                            .masks = {0xF800, 0x07E0, 0x001F}}, {0x06, 0x11, 0, 0}, 24},
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> f = dump(c.form, c.pixel);
    raster_picture p;
    ASSERT_TRUE(xwd_read(f.data(), f.size(), p)) << c.label;
    EXPECT_EQ(p.bits, c.bmp_bits) << c.label;
    EXPECT_TRUE(p.palette.empty());
    // Bytes 06 11 read LSB first give 0x1106, whose 5-6-5 fields are 2, 8 and 6. Each expectation
    // is channel's (v * 255 + m / 2) / m: red 525 / 31 = 16, green 2071 / 63 = 32, blue 1545 / 31
    // = 49.
    if (c.form.bits == 16) {
      EXPECT_EQ(p.pixels[2], 2 * 255 / 31 + 0) << c.label;  // red, scaled from 5 bits
      EXPECT_EQ(p.pixels[1], (8 * 255 + 31) / 63) << c.label;
      EXPECT_EQ(p.pixels[0], (6 * 255 + 15) / 31) << c.label;
    } else {
      EXPECT_EQ(p.pixels[0], 0x33) << c.label;  // blue first
      EXPECT_EQ(p.pixels[1], 0x22) << c.label;
      EXPECT_EQ(p.pixels[2], 0x11) << c.label;
    }
  }
}

}  // namespace
