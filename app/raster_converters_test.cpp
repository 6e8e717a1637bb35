// The raster converters as the program has them: a picture in another format
// is found through its "RASTER" row, converted, and read by the raster
// cache's own reader, giving exactly the pixels ImageMagick reads.
#include <gtest/gtest.h>

#include <string>

#include "app/generated_app.h"
#include "display/raster/raster.h"
#include "plugins/raster_bmp/raster_test_support.h"
#include "support/mosk/mosk.h"
#include "support/osi/osi.h"

namespace {

class ProgramRasterConverters : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    mosk_terminate(0);
    ASSERT_GT(KX_init_mosk(), 0);
  }
  void TearDown() override { mosk_terminate(0); }
  temp_dir_for_tests dir{"program_rasters"};
};

TEST_P(ProgramRasterConverters, TheCacheReadsWhatTheSourceShows) {
  const std::string source = dir.path() + "/chart." + GetParam();
  const std::string ext = GetParam();
  // PCX is taken only as one plane of 8 bits.
  ASSERT_TRUE(raster_test::convert(dir, {raster_test::picture(dir, 9, 5, ext == "jpg" || ext == "XRS" ? 256 : 100),
                                         "-type", ext == "pcx" ? "Palette" : "Optimize",
                                         (ext == "XRS" ? "xwd:" : "") + source}));
  raster_test::rgb_image expected;
  ASSERT_TRUE(raster_test::magick_pixels(dir, (ext == "XRS" ? "xwd:" : "") + source, expected));

  raster_image image{};
  ASSERT_EQ(KX_search_raster_file(source.c_str(), &image, KX_RASTER_OPAQUE), 0);
  ASSERT_EQ(image.width, expected.width);
  ASSERT_EQ(image.height, expected.height);
  for (int i = 0; i < image.width * image.height; i++) {
    uint8_t rgb[3];
    if (image.palette_count > 0) {
      const KX_Palette_Entry& e = image.palette[image.pixels[i]];
      rgb[0] = static_cast<uint8_t>(e.red), rgb[1] = static_cast<uint8_t>(e.green), rgb[2] = static_cast<uint8_t>(e.blue);
    } else {
      for (int k = 0; k < 3; k++) rgb[k] = image.pixels[4 * i + k];
    }
    for (int k = 0; k < 3; k++) ASSERT_EQ(rgb[k], expected.rgb[3 * i + k]) << GetParam() << " pixel " << i;
  }
  KX_free_raster_pixels(&image);
  // The BMP written on the way is not left behind.
  EXPECT_NE(osi_access((dir.path() + "/chart.BMP").c_str(), 0), 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, ProgramRasterConverters, ::testing::Values("gif", "pcx", "jpg", "tif", "XRS"));

}  // namespace
