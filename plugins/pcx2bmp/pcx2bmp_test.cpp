#include "plugins/pcx2bmp/pcx2bmp.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/os/byte_order.h"

namespace {

// A PCX file: the header's sizes, the encoded data, then a palette whose
// entry i is (i, 255 - i, i / 2).
std::vector<uint8_t> pcx(int width, int height, int bytes_per_line, const std::vector<uint8_t>& data,
                         int bits = 8, int planes = 1) {
  std::vector<uint8_t> f(128, 0);
  f[0] = 10, f[1] = 5, f[2] = 1, f[3] = static_cast<uint8_t>(bits);
  put_le16(&f[8], static_cast<uint16_t>(width - 1));
  put_le16(&f[10], static_cast<uint16_t>(height - 1));
  f[65] = static_cast<uint8_t>(planes);
  put_le16(&f[66], static_cast<uint16_t>(bytes_per_line));
  f.insert(f.end(), data.begin(), data.end());
  f.push_back(12);
  for (int i = 0; i < 256; i++) {
    f.push_back(static_cast<uint8_t>(i));
    f.push_back(static_cast<uint8_t>(255 - i));
    f.push_back(static_cast<uint8_t>(i / 2));
  }
  return f;
}

TEST(Pcx, DropsTheLinePaddingAndClampsRunsAtTheLineEnd) {
  // Width 5, 6 bytes a line: the sixth byte of each line is not a pixel, and
  // a run of 9 on the second line stops at its end.
  const std::vector<uint8_t> data = {1, 2, 3, 4, 5, 0x3F, 0xC9, 7};
  raster_picture p;
  const std::vector<uint8_t> file = pcx(5, 2, 6, data);
  ASSERT_TRUE(pcx_read(file.data(), file.size(), p));
  EXPECT_EQ(p.width, 5);
  EXPECT_EQ(p.height, 2);
  EXPECT_EQ(p.pixels, (std::vector<uint8_t>{1, 2, 3, 4, 5, 7, 7, 7, 7, 7}));
  // Palette entries are blue, green, red, 0 of the file's triplets.
  EXPECT_EQ(p.palette[4 * 10], 5);
  EXPECT_EQ(p.palette[4 * 10 + 1], 245);
  EXPECT_EQ(p.palette[4 * 10 + 2], 10);
  EXPECT_EQ(p.palette[4 * 10 + 3], 0);
}

TEST(Pcx, RefusesFilesItCannotRead) {
  const std::vector<uint8_t> line = {0xC5, 9};
  const struct {
    const char* label;
    std::vector<uint8_t> file;
  } cases[] = {
      {"bytes per line under the width", pcx(5, 1, 4, line)},
      {"not 8 bits", pcx(5, 1, 5, line, 4)},
      {"several planes", pcx(5, 1, 5, line, 8, 3)},
      {"Xmax under Xmin", [&] {
         std::vector<uint8_t> f = pcx(5, 1, 5, line);
         f[4] = 10;  // Xmin 10, Xmax 4
         return f;
       }()},
      {"shorter than header and palette", [&] {
         std::vector<uint8_t> f = pcx(5, 1, 5, line);
         f.resize(800);
         return f;
       }()},
  };
  for (const auto& c : cases) {
    raster_picture p;
    EXPECT_FALSE(pcx_read(c.file.data(), c.file.size(), p)) << c.label;
  }
}

}  // namespace
