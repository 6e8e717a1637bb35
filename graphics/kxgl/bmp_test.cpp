/*
 * Tests the BMP helpers: the RLE8 and RLE4 decoders against hand-made byte streams and against
 * round trips through the test encoder, the conversion of padded 24- and 32-bit rows to RGBA, row
 * flipping and the stride arithmetic, reading headers from a file and from memory, and the
 * in-place rewrite of a 24-bit file as 8 bits. The bmp_test helpers build the files in memory and
 * write them into a temporary directory, and the tests read them back byte for byte.
 */
#include "graphics/kxgl/bmp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/kxgl/bmp_writer_test_support.h"
#include "platform/os/file_bytes_test_support.h"
#include "support/osi/temp_dir_test_support.h"
#include "support/util/mem.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One decoder case: `four` selects RLE4 instead of RLE8, and `ok` is the expected return value.
// The buffer of stride x height bytes is compared whole afterwards, so a stray write anywhere
// shows.
struct RleCase {
  const char* what;
  bool four;
  int32_t stride, height;
  Bytes data;
  bool ok;
  Bytes expected;  // the whole output, top row first; 0xEE marks bytes never written
};

// Decoding starts on the bottom row. In the first case 03 41 fills bytes 4 to 6 of the 4 x 2
// buffer. In the delta case 01 07 puts 7 at x 0, 00 02 02 01 moves from x 1 to x 3 one row up, and
// 01 08 writes 8 at byte 3.
TEST(BmpRle, DecodesEscapesRunsAndPadding) {
  const RleCase cases[] = {
      {"encoded run goes to the bottom row", false, 4, 2, {0x03, 0x41, 0x00, 0x00, 0x00, 0x01}, true,
       {0xEE, 0xEE, 0xEE, 0xEE, 0x41, 0x41, 0x41, 0xEE}},
      {"odd absolute run skips its pad byte", false, 4, 1, {0x00, 0x03, 0x01, 0x02, 0x03, 0x00, 0x01, 0x09, 0x00, 0x01},
       true, {0x01, 0x02, 0x03, 0x09}},
      {"even absolute run skips nothing", false, 4, 1, {0x00, 0x04, 0x01, 0x02, 0x03, 0x04, 0x00, 0x01}, true,
       {0x01, 0x02, 0x03, 0x04}},
      {"delta moves right and up", false, 4, 2, {0x01, 0x07, 0x00, 0x02, 0x02, 0x01, 0x01, 0x08, 0x00, 0x01}, true,
       {0xEE, 0xEE, 0xEE, 0x08, 0x07, 0xEE, 0xEE, 0xEE}},
      {"end of lines past the last row stop", false, 2, 1, {0x02, 0x05, 0x00, 0x00, 0x02, 0x06}, true, {0x05, 0x05}},
      {"RLE4 encoded run alternates nibbles", true, 6, 1, {0x05, 0x12, 0x00, 0x01}, true,
       {0x01, 0x02, 0x01, 0x02, 0x01, 0xEE}},
      {"RLE4 absolute run of 5 skips one byte", true, 6, 1, {0x00, 0x05, 0x12, 0x34, 0x50, 0x00, 0x01, 0x77, 0x00, 0x01},
       true, {0x01, 0x02, 0x03, 0x04, 0x05, 0x07}},
      {"RLE4 absolute run of 4 skips nothing", true, 4, 1, {0x00, 0x04, 0x12, 0x34, 0x00, 0x01}, true,
       {0x01, 0x02, 0x03, 0x04}},
      // Hostile data: refused, and nothing is written outside the buffer.
      {"encoded run longer than the row", false, 4, 1, {0x05, 0x41, 0x00, 0x01}, false, {0xEE, 0xEE, 0xEE, 0xEE}},
      {"absolute run longer than the row", false, 2, 1, {0x00, 0x03, 0x01, 0x02, 0x03, 0x00}, false, {0xEE, 0xEE}},
      {"run after a delta past the edge", false, 4, 1, {0x00, 0x02, 0x03, 0x00, 0x02, 0x09, 0x00, 0x01}, false,
       {0xEE, 0xEE, 0xEE, 0xEE}},
      {"absolute run cut by the end of data", false, 8, 1, {0x00, 0x06, 0x01, 0x02}, false,
       {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
      {"delta cut by the end of data", false, 4, 1, {0x00, 0x02, 0x01}, false, {0xEE, 0xEE, 0xEE, 0xEE}},
      {"data ends before the last row", false, 2, 2, {0x02, 0x05, 0x00, 0x00}, false, {0xEE, 0xEE, 0x05, 0x05}},
      {"lone count byte", false, 2, 1, {0x02}, false, {0xEE, 0xEE}},
      {"RLE4 run longer than the row", true, 3, 1, {0x04, 0x12, 0x00, 0x01}, false, {0xEE, 0xEE, 0xEE}},
  };
  for (const RleCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Every byte starts as 0xEE, so an expected 0xEE proves the decoder never touched it, even in
    // the refused cases.
    Bytes out(static_cast<size_t>(c.stride * c.height), 0xEE);
    // The data sits at the end of its own block, so a read past it is caught.
    auto* data = new uint8_t[c.data.size()];
    memcpy(data, c.data.data(), c.data.size());
    bool ok = c.four ? kxgl_bmp_decode_rle4(out.data(), c.stride, c.height, data, c.data.size())
                     : kxgl_bmp_decode_rle8(out.data(), c.stride, c.height, data, c.data.size());
    delete[] data;
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(out, c.expected);
  }
}

// The test encoder writes rows bottom first, each ending with an end of line, so decoding into the
// top-first buffer must give the picture back unchanged. A 37-pixel row with no repeats becomes
// one absolute run of 37, which is 19 bytes in RLE4, so both the pad byte and a half-used last
// byte are read.
TEST(BmpRle, EncodedPicturesComeBackWhole) {
  for (int bits : {4, 8}) {
    SCOPED_TRACE(bits);
    bmp_test::Image im = bmp_test::indexed_picture(bits, 37, 9);
    // Long runs and single pixels as well as the gradient's absolute runs.
    for (int32_t x = 0; x < 30; x++) im.pixels[x] = 3;
    im.pixels[40] = 1;
    Bytes data = bmp_test::rle_rows(im);
    Bytes out(static_cast<size_t>(37 * 9), 0xEE);
    bool ok = bits == 4 ? kxgl_bmp_decode_rle4(out.data(), 37, 9, data.data(), data.size())
                        : kxgl_bmp_decode_rle8(out.data(), 37, 9, data.data(), data.size());
    EXPECT_TRUE(ok);
    EXPECT_EQ(out, im.pixels);
  }
}

TEST(BmpPixels, RgbaFromPaddedRowsInTheirOrder) {
  // 3 pixels of 24 bits: 9 bytes a row, stored 12 bytes apart.
  const Bytes rows = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0xAA, 0xAA, 0xAA,  //
                      10, 11, 12, 13, 14, 15, 16, 17, 18, 0xAA, 0xAA, 0xAA};
  uint8_t* rgba = kxgl_bmp_to_rgba(rows.data(), 3, 2, 24);
  ASSERT_NE(rgba, nullptr);
  // Rows keep the order given, and each blue, green, red triple becomes red, green, blue, 255. The
  // three 0xAA pad bytes of each 12-byte row never appear.
  const Bytes expected = {3, 2, 1, 255, 6, 5, 4, 255, 9, 8, 7, 255, 12, 11, 10, 255, 15, 14, 13, 255, 18, 17, 16, 255};
  EXPECT_EQ(Bytes(rgba, rgba + 24), expected);
  mem_free(rgba, 24);

  // In 32-bit rows the fourth byte (99, 98) is dropped, and alpha is still 255.
  const Bytes rows32 = {1, 2, 3, 99, 4, 5, 6, 98};
  rgba = kxgl_bmp_to_rgba(rows32.data(), 2, 1, 32);
  ASSERT_NE(rgba, nullptr);
  EXPECT_EQ(Bytes(rgba, rgba + 8), (Bytes{3, 2, 1, 255, 6, 5, 4, 255}));
  mem_free(rgba, 8);

  EXPECT_EQ(kxgl_bmp_to_rgba(rows.data(), 3, 2, 16), nullptr);
  EXPECT_EQ(kxgl_bmp_to_rgba(rows.data(), 0, 2, 24), nullptr);
}

TEST(BmpPixels, FlipAndRowSizes) {
  Bytes rows = {1, 1, 2, 2, 3, 3};
  kxgl_bmp_flip_rows(rows.data(), 2, 3);
  EXPECT_EQ(rows, (Bytes{3, 3, 2, 2, 1, 1}));

  // Worked strides: 10 one-bit pixels are 2 bytes, padded to 4. 3 pixels of 24 bits are 9 bytes,
  // padded to 12. 9 four-bit pixels are 36 bits, which is 5 bytes, padded to 8.
  EXPECT_EQ(kxgl_bmp_stride(10, 1), 4u);
  EXPECT_EQ(kxgl_bmp_stride(3, 24), 12u);
  EXPECT_EQ(kxgl_bmp_stride(9, 4), 8u);
  EXPECT_EQ(kxgl_bmp_stride(0x7FFFFFFF, 32), 0u);  // does not fit 32 bits
  EXPECT_EQ(kxgl_bmp_stride(-1, 8), 0u);
  // 5.2 rounds up to 6 and then to 8; 8.0 is already whole and a multiple of 4.
  EXPECT_EQ(kxgl_bmp_row_bytes(5.2f), 8);
  EXPECT_EQ(kxgl_bmp_row_bytes(8.0f), 8);
  EXPECT_EQ(kxgl_swap32(0x11223344u), 0x44332211u);
  EXPECT_EQ(kxgl_swap16(0x1122), 0x2211);
}

TEST(BmpHeaders, ReadFromFileAndMemory) {
  temp_dir_for_tests dir("bmp_headers");
  std::string path = dir.path() + "/a.bmp";
  Bytes file = bmp_test::file_image(bmp_test::indexed_picture(4, 5, 3));
  ASSERT_TRUE(bmp_test::write_file(path, file));

  Kxgl_Bmp_File_Header fh{};
  Kxgl_Bmp_Info_Header ih{};
  FILE* f = fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(kxgl_bmp_read_headers(f, &fh, &ih, path.c_str()), 1);
  fclose(f);
  // The 4-bit picture has a 16-entry palette, so its bits start at 14 + 40 + 64.
  EXPECT_EQ(fh.bits_offset, 14u + 40u + 16u * 4u);
  EXPECT_EQ(ih.width, 5);
  EXPECT_EQ(ih.height, 3);
  EXPECT_EQ(ih.bits_per_pixel, 4);
  EXPECT_EQ(ih.colors_used, 16u);

  // A wrong magic, or a file that ends inside either header.
  for (size_t keep : {size_t{10}, size_t{40}}) {
    // Keeping 10 bytes cuts the file header, and keeping 40 cuts the information header, which
    // ends at byte 54.
    ASSERT_TRUE(bmp_test::write_file(path, Bytes(file.begin(), file.begin() + static_cast<long>(keep))));
    f = fopen(path.c_str(), "rb");
    EXPECT_EQ(kxgl_bmp_read_headers(f, &fh, &ih, nullptr), 0) << keep;
    fclose(f);
  }
  Bytes wrong = file;
  wrong[0] = 'X';
  EXPECT_FALSE(kxgl_bmp_parse_file_header(wrong.data(), wrong.size(), &fh));
  EXPECT_FALSE(kxgl_bmp_parse_info_header(file.data() + 14, 39, &ih));
}

// The thumbnail's rewrite of a 24-bit file as 8 bits.
class BmpTo8Bit : public ::testing::Test {
 protected:
  // Each test gets its own directory, and the conversion rewrites `path` in place.
  temp_dir_for_tests dir{"bmp_8bit"};
  std::string path = dir.path() + "/thumb.bmp";
};

// The 8-bit rows of 5 bytes pad to 8, giving 24 bytes of bits after 14 + 40 + 256 x 4 = 1078 bytes
// of headers and palette. The one colour is palette entry 0, stored blue, green, red, 0. Entry 1
// stays zero, and every pixel and pad byte is index 0.
TEST_F(BmpTo8Bit, SingleColourFile) {
  bmp_test::Image im;
  im.width = 5;
  im.height = 3;
  im.bits = 24;
  for (int i = 0; i < 15; i++) im.pixels.insert(im.pixels.end(), {10, 20, 30});
  ASSERT_TRUE(bmp_test::write_file(path, bmp_test::file_image(im)));
  EXPECT_EQ(kxgl_bmp_to_8bit(path.c_str()), 1);

  Bytes out = os_test::file_bytes(path);
  ASSERT_EQ(out.size(), 1078u + 8u * 3u);
  Kxgl_Bmp_File_Header fh{};
  Kxgl_Bmp_Info_Header ih{};
  ASSERT_TRUE(kxgl_bmp_parse_file_header(out.data(), out.size(), &fh));
  ASSERT_TRUE(kxgl_bmp_parse_info_header(out.data() + 14, out.size() - 14, &ih));
  EXPECT_EQ(fh.file_size, 1078u + 24u);
  EXPECT_EQ(fh.bits_offset, 1078u);
  EXPECT_EQ(ih.bits_per_pixel, 8);
  EXPECT_EQ(ih.colors_used, 256u);
  EXPECT_EQ(ih.image_size, 24u);
  EXPECT_EQ(ih.width, 5);
  EXPECT_EQ(ih.height, 3);
  EXPECT_EQ(Bytes(out.begin() + 54, out.begin() + 58), (Bytes{30, 20, 10, 0}));  // blue, green, red
  EXPECT_EQ(Bytes(out.begin() + 58, out.begin() + 62), (Bytes{0, 0, 0, 0}));
  for (int r = 0; r < 3; r++)
    EXPECT_EQ(Bytes(out.begin() + 1078 + r * 8, out.begin() + 1078 + r * 8 + 8), (Bytes{0, 0, 0, 0, 0, 0, 0, 0}));
}

// Pixel i has red i mod 256, green i / 256 and blue 7, so all 300 colours differ. Pixels 0 to 255
// get indices in order of appearance, and pixels 256 to 299 fall back to 255. A 300-byte row needs
// no padding.
TEST_F(BmpTo8Bit, ColoursBeyond256BecomeIndex255) {
  bmp_test::Image im;
  im.width = 300;
  im.height = 1;
  im.bits = 24;
  for (int i = 0; i < 300; i++) im.pixels.insert(im.pixels.end(), {static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8), 7});
  ASSERT_TRUE(bmp_test::write_file(path, bmp_test::file_image(im)));
  ASSERT_EQ(kxgl_bmp_to_8bit(path.c_str()), 1);
  Bytes out = os_test::file_bytes(path);
  ASSERT_EQ(out.size(), 1078u + 300u);
  EXPECT_EQ(out[1078 + 0], 0);
  EXPECT_EQ(out[1078 + 200], 200);
  EXPECT_EQ(out[1078 + 255], 255);
  EXPECT_EQ(out[1078 + 299], 255);
  // Entry 200 holds the 201st colour: red 200, green 0, blue 7.
  EXPECT_EQ(Bytes(out.begin() + 54 + 200 * 4, out.begin() + 54 + 200 * 4 + 4), (Bytes{7, 0, 200, 0}));
}

// An 8-bit file, a 24-bit file 10 bytes short, and one whose width field at offset 18 is 2^31 - 1
// must all be left byte for byte as they were.
TEST_F(BmpTo8Bit, LeavesOtherFilesAsTheyWere) {
  const Bytes eight = bmp_test::file_image(bmp_test::indexed_picture(8, 4, 4));
  bmp_test::Image rgb = bmp_test::rgb_picture(24, 6, 6);
  Bytes truncated = bmp_test::file_image(rgb);
  truncated.resize(truncated.size() - 10);
  Bytes huge = bmp_test::file_image(rgb);
  huge[14 + 4] = 0xFF, huge[14 + 5] = 0xFF, huge[14 + 6] = 0xFF, huge[14 + 7] = 0x7F;  // width 2^31 - 1
  for (const Bytes& file : {eight, truncated, huge}) {
    ASSERT_TRUE(bmp_test::write_file(path, file));
    EXPECT_EQ(kxgl_bmp_to_8bit(path.c_str()), 0);
    EXPECT_EQ(os_test::file_bytes(path), file);
  }
  EXPECT_EQ(kxgl_bmp_to_8bit((dir.path() + "/missing.bmp").c_str()), 0);
  EXPECT_EQ(kxgl_bmp_to_8bit(nullptr), 0);
}

}  // namespace
