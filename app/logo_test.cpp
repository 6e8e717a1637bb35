#include "app/logo.h"

#include <gtest/gtest.h>

#include <vector>

#include "plugins/compressor/compressor.h"

namespace {

// The banner unpacks through the compressor service the raster objects use,
// to an opaque image of the stated size.
TEST(Logo, UnpacksToAnOpaqueBannerOfTheStatedSize) {
  EXPECT_EQ(kx_logo_width, 1024);
  EXPECT_EQ(kx_logo_height, 34);
  EXPECT_EQ(kx_logo_size, 1024 * 34 * 4);
  Compressor_Desc* zlib = Compressor_Zlib();
  ASSERT_NE(zlib, nullptr);
  std::vector<uint8_t> pixels(size_t(kx_logo_size) + 16);
  uint32_t length = uint32_t(pixels.size());
  ASSERT_EQ(zlib->uncompress(zlib, pixels.data(), &length, kx_logo_compressed, uint32_t(kx_logo_compressed_size)), 1);
  ASSERT_EQ(length, uint32_t(kx_logo_size));
  int lit = 0;
  for (size_t i = 0; i < size_t(kx_logo_size); i += 4) {
    EXPECT_EQ(pixels[i + 3], 255) << i / 4;
    if (pixels[i] > 180 && pixels[i + 1] > 180 && pixels[i + 2] > 180) ++lit;
  }
  // The lettering: light strokes on the dark metal.
  EXPECT_GT(lit, 500);
  EXPECT_LT(lit, 1024 * 34 / 8);
}

}  // namespace
