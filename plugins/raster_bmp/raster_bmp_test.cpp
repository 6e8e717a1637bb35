#include "plugins/raster_bmp/raster_bmp.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "plugins/raster_bmp/raster_test_support.h"
#include "support/osi/temp_dir_test_support.h"
#include "support/util/hostile_files_test_support.h"
#include "support/util/msg_capture.h"

namespace {

TEST(RasterBmpName, ReplacesTheLastExtensionOfTheLastComponent) {
  const struct {
    const char* source;
    const char* bmp;
  } cases[] = {
      {"img/photo.tif", "img/photo.BMP"},
      {"pic.old.gif", "pic.old.BMP"},
      {"dir.v2/scan", "dir.v2/scan.BMP"},
      {"plain", "plain.BMP"},
  };
  for (const auto& c : cases) {
    char* name = raster_bmp_name(c.source);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, c.bmp) << c.source;
    free(name);
  }
}

// Rows are padded to 4 bytes with zeros and stored bottom row first.
TEST(RasterBmpWrite, PadsRowsAndStoresThemBottomUp) {
  temp_dir_for_tests dir("raster_bmp");
  ASSERT_FALSE(dir.path().empty());
  const struct {
    uint16_t bits;
    uint32_t row_size;
  } cases[] = {{8, 4}, {24, 12}, {1, 4}, {32, 12}};
  for (const auto& c : cases) {
    raster_picture picture;
    ASSERT_TRUE(raster_picture_alloc(picture, 3, 2, c.bits));
    for (size_t i = 0; i < picture.pixels.size(); i++) picture.pixels[i] = static_cast<uint8_t>(0x10 + i);
    picture.palette.assign(c.bits <= 8 ? 4u << c.bits : 0u, 7);
    const std::string source = dir.path() + "/p" + std::to_string(c.bits) + ".raw";
    char* name = raster_bmp_write(source.c_str(), picture);
    ASSERT_NE(name, nullptr);
    const std::vector<uint8_t> b = raster_test::file_bytes(name);
    free(name);
    const uint32_t offset = 54 + static_cast<uint32_t>(picture.palette.size());
    ASSERT_EQ(b.size(), offset + 2 * c.row_size) << c.bits;
    EXPECT_EQ(raster_test::le32(b, 10), offset);
    EXPECT_EQ(raster_test::le32(b, 22), 2u);
    // The first stored row is the picture's last.
    for (uint32_t i = 0; i < c.row_size; i++) {
      const uint8_t want = i < picture.row_bytes ? picture.pixels[picture.row_bytes + i] : 0;
      EXPECT_EQ(b[offset + i], want) << c.bits << " byte " << i;
    }
    EXPECT_EQ(b[offset + c.row_size], picture.pixels[0]);
  }
}

TEST(RasterBmpWrite, RefusesPicturesThatCannotBeHeld) {
  raster_picture picture;
  EXPECT_FALSE(raster_picture_alloc(picture, 0, 5, 8));
  EXPECT_FALSE(raster_picture_alloc(picture, 5, -1, 8));
  EXPECT_FALSE(raster_picture_alloc(picture, 65535, 65535, 8));
  EXPECT_FALSE(raster_picture_alloc(picture, 100, 100, 8, 9999));
  EXPECT_TRUE(picture.pixels.empty());
  // No directory of that name: nothing is written and the name is not given.
  ASSERT_TRUE(raster_picture_alloc(picture, 2, 2, 8));
  EXPECT_EQ(raster_bmp_write("/nonexistent_dir_for_tests/x.gif", picture), nullptr);
}

// A picture to convert that is a pipe, a device, a directory, a bad link or
// too large is named at once and not read; a picture written over a pipe or
// a device is refused without waiting for a reader or writing into it.
TEST(RasterFiles, WhatIsNotARegularFileIsNamedAndLeftAlone) {
  temp_dir_for_tests dir("raster_special");
  const std::string folder = dir.path() + "/";
  ASSERT_TRUE(make_hostile_files(folder));
  raster_picture picture;
  ASSERT_TRUE(raster_picture_alloc(picture, 2, 2, 8));
  for (const hostile_file& h : kx_hostile_files) {
    SCOPED_TRACE(h.name);
    msg_capture errors(msg_error_hook);
    std::vector<uint8_t> bytes{1};
    EXPECT_FALSE(raster_read_file((folder + h.name).c_str(), bytes));
    EXPECT_TRUE(bytes.empty());
    EXPECT_NE(errors.text().find(folder + h.name + " cannot be read (" + h.why + ")"), std::string::npos)
        << errors.text();
    if (strcmp(h.name, "pipe") != 0 && strcmp(h.name, "zero") != 0) continue;
    errors.clear();
    ASSERT_EQ(symlink((folder + h.name).c_str(), (folder + h.name + ".BMP").c_str()), 0);
    EXPECT_EQ(raster_bmp_write((folder + h.name + ".gif").c_str(), picture), nullptr);
    EXPECT_EQ(errors.text(), folder + h.name + ".BMP is not written (" + h.why + ")\n");
  }
  std::ofstream(folder + "good.gif") << "GIF89a";
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(raster_read_file((folder + "good.gif").c_str(), bytes));
  EXPECT_EQ(bytes.size(), 6u);
}

}  // namespace
