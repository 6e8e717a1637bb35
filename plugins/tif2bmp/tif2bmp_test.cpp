/*
 * Tests tif2bmp against TIFFs made by an external conversion helper from a built-in picture in a
 * temporary directory. The fixture's make adds options such as type, depth and compression, and
 * returns the new file's path. The tests check which names are taken, which forms are refused, and
 * that bilevel rows land bit for bit in a padded BMP row.
 */
#include "plugins/tif2bmp/tif2bmp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "plugins/raster_bmp/raster_test_support.h"

namespace {

class Tiff : public ::testing::Test {
 protected:
  // A TIFF made by convert from the built-in picture.
  std::string make(const std::string& name, std::vector<std::string> options, int width = 10, int colors = 256) {
    // The picture is width by 3 pixels with the given number of colors.
    std::vector<std::string> args{raster_test::picture(dir, width, 3, colors)};
    args.insert(args.end(), options.begin(), options.end());
    const std::string path = dir.path() + "/" + name;
    args.push_back("tiff:" + path);
    EXPECT_TRUE(raster_test::convert(dir, args)) << name;
    return path;
  }
  temp_dir_for_tests dir{"tiff"};
};

TEST_F(Tiff, TakesOnlyNamesWithTifInThem) {
  const std::string made = make("made.tif", {"-type", "TrueColor"});
  const struct {
    const char* name;
    bool taken;
  } cases[] = {{"scan.tiff", true}, {"scan.TIF", true}, {"scan.tif", true}, {"scan.Tif", false}, {"scan.img", false}};
  for (const auto& c : cases) {
    const std::string path = dir.path() + "/" + c.name;
    // The same TIFF bytes are copied under each name, so only the name decides the result.
    ASSERT_TRUE(raster_test::write_bytes(path, raster_test::file_bytes(made)));
    char* bmp = tif2bmp(path.c_str());
    EXPECT_EQ(bmp != nullptr, c.taken) << c.name;
    free(bmp);
  }
}

TEST_F(Tiff, RefusesFormsItDoesNotConvert) {
  const struct {
    const char* label;
    std::vector<std::string> options;
  } cases[] = {
      {"8-bit grey", {"-type", "Grayscale", "-depth", "8"}},
      {"16-bit RGB", {"-type", "TrueColor", "-depth", "16"}},
      {"separate planes", {"-type", "TrueColor", "-interlace", "Plane"}},
  };
  for (const auto& c : cases) {
    // File names come from the label's first two characters: "8-", "16" and "se".
    const std::string path = make(std::string(c.label).substr(0, 2) + ".tif", c.options);
    char* bmp = tif2bmp(path.c_str());
    EXPECT_EQ(bmp, nullptr) << c.label;
    free(bmp);
  }
}

TEST_F(Tiff, BilevelRowsTakeTheScanLinesBytes) {
  const std::string path = make("bits.tif", {"-type", "Bilevel", "-depth", "1", "-compress", "None"}, 10, 2);
  char* bmp = tif2bmp(path.c_str());
  ASSERT_NE(bmp, nullptr);
  const std::vector<uint8_t> b = raster_test::file_bytes(bmp);
  free(bmp);
  // A 54-byte header, two 4-byte palette entries, then 3 rows of 4 bytes each: 10 pixels take 2
  // bytes of bits, padded to 4.
  ASSERT_EQ(b.size(), 62u + 3 * 4);
  // The picture's first row: columns in threes alternate 0, 1, 0, 1 (black
  // on the built-in picture's first band).
  raster_test::rgb_image expected;
  ASSERT_TRUE(raster_test::magick_pixels(dir, path, expected));
  const uint8_t* last_row = &b[62];  // bottom-up: the picture's last row
  for (int x = 0; x < 10; x++) {
    // Row 2 of the reference pixels is the picture's last row, the first row stored in the
    // bottom-up BMP.
    const bool white = expected.rgb[(2 * 10 + x) * 3] == 255;
    // Bits run from the most significant first. Example: column 9 is byte 1, shifted right by 6.
    const int bit = (last_row[x / 8] >> (7 - x % 8)) & 1;
    // The bit picks a palette entry at 54 or 58; a blue byte of 255 marks white.
    const uint8_t* entry = &b[54 + 4 * bit];
    EXPECT_EQ(entry[0] == 255, white) << "column " << x;
  }
  // The padding bytes past the row's two data bytes must be zero.
  EXPECT_EQ(last_row[2], 0);
  EXPECT_EQ(last_row[3], 0);
}

}  // namespace
