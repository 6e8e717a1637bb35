// Every converter on sources ImageMagick makes from the built-in picture:
// the BMP holds exactly the pixels convert reads from the source, under the
// header its converter is to write.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <unistd.h>

#include "plugins/gif2bmp/gif2bmp.h"
#include "plugins/jpg2bmp/jpg2bmp.h"
#include "plugins/pcx2bmp/pcx2bmp.h"
#include "plugins/raster_bmp/raster_test_support.h"
#include "plugins/tif2bmp/tif2bmp.h"
#include "plugins/xrs2bmp/xrs2bmp.h"

namespace {

using raster_test::rgb_image;

// The header fields a converter's BMP is expected to carry.
struct header_fields {
  uint16_t bits;
  uint32_t data_offset;
  uint32_t colors_used, colors_important;
  // When true, the image size field at offset 34 must equal width times height.
  bool image_size_is_pixels;  // else 0
};

struct converter_case {
  const char* label;
  int colors;                     // of the built-in picture
  std::vector<std::string> args;  // convert's options between source and output
  const char* output;             // the source's file name, its extension choosing the format
  char* (*convert)(const char*);
  header_fields header;
  // The default width of 21 is not a multiple of 4, so at 8 bits each row is padded to 24 bytes.
  int width = 21, height = 13;
};

// Palette cases expect an offset of 1078, which is 54 plus 256 entries of 4 bytes. The bilevel
// cases expect 62, which is 54 plus two entries. The 24-bit cases expect 54, with no palette.
const converter_case cases[] = {
    {"pcx", 200, {"-type", "Palette"}, "pic.pcx", pcx2bmp, {8, 1078, 256, 256, true}},
    {"gif", 200, {}, "pic.gif", gif2bmp, {8, 1078, 256, 256, true}},
    {"gif_interlaced", 200, {"-interlace", "GIF"}, "inter.gif", gif2bmp, {8, 1078, 256, 256, true}},
    {"gif_small_table", 4, {}, "four.gif", gif2bmp, {8, 1078, 256, 256, true}},
    // Enough pixels to fill the code table and go on at 12 bits.
    {"gif_full_table", 256, {"-spread", "3"}, "big.gif", gif2bmp, {8, 1078, 256, 256, true}, 240, 160},
    {"jpeg", 256, {"-quality", "90"}, "pic.jpg", jpg2bmp, {24, 54, 0, 0, false}},
    {"jpeg_progressive", 256, {"-interlace", "Plane"}, "prog.jpg", jpg2bmp, {24, 54, 0, 0, false}},
    {"jpeg_grey", 256, {"-colorspace", "Gray"}, "grey.jpg", jpg2bmp, {24, 54, 0, 0, false}},
    {"tiff_rgb", 256, {"-type", "TrueColor"}, "pic.tif", tif2bmp, {24, 54, 0, 0, false}},
    {"tiff_rgba", 256, {"-alpha", "on", "-type", "TrueColorAlpha"}, "alpha.tif", tif2bmp, {24, 54, 0, 0, false}},
    {"tiff_palette", 200, {"-type", "Palette"}, "pal.tif", tif2bmp, {8, 1078, 256, 256, true}},
    {"tiff_bilevel", 2, {"-type", "Bilevel", "-depth", "1"}, "bits.tif", tif2bmp, {1, 62, 2, 1, true}},
    {"tiff_bilevel_white_zero", 2, {"-type", "Bilevel", "-depth", "1", "-define", "quantum:polarity=min-is-white"}, "white.tif",
     tif2bmp, {1, 62, 2, 1, true}},
    {"xwd_true_color", 256, {}, "pic.XRS", xrs2bmp, {24, 54, 0, 0, false}},
};

// Names a case by its label in gtest's failure messages.
void PrintTo(const converter_case& c, std::ostream* os) { *os << c.label; }

class RasterConverters : public ::testing::TestWithParam<converter_case> {};

TEST_P(RasterConverters, WritesTheSourcesPixelsUnderItsHeader) {
  const converter_case& c = GetParam();
  temp_dir_for_tests dir("raster_conv");
  ASSERT_FALSE(dir.path().empty());
  // The colour limit lets palette formats hold the built-in picture exactly.
  const std::string picture = raster_test::picture(dir, c.width, c.height, c.colors);
  const std::string source = dir.path() + "/" + c.output;
  std::vector<std::string> args{picture};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const std::string ext = source.substr(source.rfind('.') + 1);
  // The "xwd:" prefix names the format to convert, because the "XRS" extension alone does not
  // choose it.
  args.push_back((ext == "XRS" ? "xwd:" : "") + source);
  ASSERT_TRUE(raster_test::convert(dir, args)) << "convert could not make " << source;

  rgb_image expected;
  // The expected pixels are what convert reads back from the source, not the built-in picture, so
  // lossy JPEG is compared with what convert itself decodes.
  ASSERT_TRUE(raster_test::magick_pixels(dir, (ext == "XRS" ? "xwd:" : "") + source, expected));

  char* bmp = c.convert(source.c_str());
  ASSERT_NE(bmp, nullptr);
  // The BMP sits beside the source, with the source's extension replaced by ".BMP".
  EXPECT_EQ(std::string(bmp), source.substr(0, source.rfind('.')) + ".BMP");
  rgb_image got;
  ASSERT_TRUE(raster_test::bmp_pixels(bmp, got));
  EXPECT_EQ(got.width, expected.width);
  EXPECT_EQ(got.height, expected.height);
  EXPECT_TRUE(got.rgb == expected.rgb) << "pixels differ from what convert reads";

  const std::vector<uint8_t> b = raster_test::file_bytes(bmp);
  ASSERT_GE(b.size(), 54u);
  using raster_test::le32;
  const uint32_t w = static_cast<uint32_t>(c.width), h = static_cast<uint32_t>(c.height);
  // BMP rows are padded to 32 bits. For 21 pixels, 24 bits give (504 + 31) / 32 * 4 = 64 bytes and
  // 1 bit gives 4 bytes.
  const uint32_t row = (w * c.header.bits + 31) / 32 * 4;
  EXPECT_EQ(b[28] | b[29] << 8, c.header.bits);
  EXPECT_EQ(le32(b, 10), c.header.data_offset);
  // For pcx this is 1078 + 24 * 13 = 1390.
  EXPECT_EQ(le32(b, 2), c.header.data_offset + row * h);
  // The header's file size must also match the bytes actually written.
  EXPECT_EQ(le32(b, 2), b.size());
  EXPECT_EQ(le32(b, 14), 40u);
  EXPECT_EQ(le32(b, 34), c.header.image_size_is_pixels ? w * h : 0u);
  // 2925 is the resolution raster_bmp_write puts in both fields.
  EXPECT_EQ(le32(b, 38), 2925u);
  EXPECT_EQ(le32(b, 42), 2925u);
  EXPECT_EQ(le32(b, 46), c.header.colors_used);
  EXPECT_EQ(le32(b, 50), c.header.colors_important);
  free(bmp);
}

// Test names come from the labels, so each instance reads as its format.
INSTANTIATE_TEST_SUITE_P(Formats, RasterConverters, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.label); });

// Missing, empty and junk sources give no BMP and leave no file behind.
TEST(RasterConverterFailures, BadSourcesGiveNullAndNoFile) {
  temp_dir_for_tests dir("raster_bad");
  ASSERT_FALSE(dir.path().empty());
  struct {
    const char* name;
    char* (*convert)(const char*);
  } converters[] = {{"x.pcx", pcx2bmp}, {"x.gif", gif2bmp}, {"x.jpg", jpg2bmp}, {"x.tif", tif2bmp}, {"x.XRS", xrs2bmp}};
  // The contents are empty, a bare GIF signature, 127 bytes (shorter than a PCX header) and 2000
  // zeros, which are long enough for PCX but state 0 bits. Every converter must refuse each of
  // them.
  const std::vector<std::vector<uint8_t>> contents = {
      {}, {'G', 'I', 'F', '8', '9', 'a'}, std::vector<uint8_t>(127, 0xFF), std::vector<uint8_t>(2000, 0x00)};
  for (const auto& conv : converters) {
    const std::string source = dir.path() + "/" + conv.name;
    // No converter may leave this file behind after any failure.
    const std::string bmp = dir.path() + "/x.BMP";
    // The first call comes before the source exists, which covers the missing case.
    EXPECT_EQ(conv.convert(source.c_str()), nullptr) << conv.name << " missing";
    EXPECT_NE(access(bmp.c_str(), 0), 0);
    for (const auto& bytes : contents) {
      ASSERT_TRUE(raster_test::write_bytes(source, bytes));
      char* out = conv.convert(source.c_str());
      EXPECT_EQ(out, nullptr) << conv.name << " of " << bytes.size() << " bytes";
      free(out);
      EXPECT_NE(access(bmp.c_str(), 0), 0) << conv.name;
    }
    // The source is removed so the next converter's missing case holds.
    remove(source.c_str());
  }
}

}  // namespace
