/*
 * Tests the BMP reader on files written into a test directory, on resources handed over through
 * the module-handle setting, and on packed in-memory bitmaps. Each test builds a picture with the
 * bmp_test helpers and writes or packs it. It reads the picture back with KX_read_bmp or
 * KX_read_packed_bmp and compares size, depth, palette and pixels with the source. For damaged
 * input it checks the captured error text and the reserved bitmap instead. Messages are caught by
 * a msg_capture around each read, and held_image frees the decoded pixels however a test step
 * ends.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "display/raster/raster.h"
#include "display/raster/raster_test_support.h"
#include "graphics/kxgl/flat_api.h"
#include "platform/os/byte_order.h"
#include "platform/os/resources.h"
#include "support/util/hostile_files_test_support.h"
#include "support/util/msg_capture.h"

namespace {

using Bytes = std::vector<uint8_t>;
using bmp_test::Coding;

// Owns the raster_image of one test step; the destructor frees its pixels, so an ASSERT that
// leaves the step early leaks nothing.
struct held_image {
  raster_image image{};
  ~held_image() { KX_free_raster_pixels(&image); }
};

// Each depth case is written with its own coding and row order and read back opaque. Depths of 8
// bits or less must keep their indexes and palette; deeper pictures must come back as RGBA with no
// palette at all.
TEST(RasterReadBmp, EveryDepthAndCoding) {
  raster_dir_for_tests dir("raster_depths");
  for (const raster_depth_case& c : raster_depth_cases()) {
    SCOPED_TRACE(c.what);
    const bmp_test::Image& im = c.image;
    ASSERT_TRUE(dir.write("picture.bmp", bmp_test::file_image(im, c.coding, c.top_down)));
    held_image held;
    msg_capture errors(msg_error_hook);
    ASSERT_EQ(KX_read_bmp(dir.file("picture.bmp").c_str(), &held.image, KX_RASTER_OPAQUE), 0);
    EXPECT_EQ(errors.text(), "");
    raster_image& image = held.image;
    EXPECT_EQ(image.width, im.width);
    EXPECT_EQ(image.height, im.height);
    EXPECT_EQ(image.format[KX_RASTER_FORMAT_BITS_PER_PIXEL], im.bits);
    if (im.bits <= 8) {
      ASSERT_EQ(image.palette_count, static_cast<int32_t>(im.palette.size()));
      EXPECT_EQ(raster_pixels(image), im.pixels);
      const bmp_test::Rgb& last = im.palette.back();
      const KX_Palette_Entry& entry = image.palette[image.palette_count - 1];
      EXPECT_EQ(entry.red, last.red);
      EXPECT_EQ(entry.green, last.green);
      EXPECT_EQ(entry.blue, last.blue);
    } else {
      EXPECT_EQ(image.palette_count, 0);
      EXPECT_EQ(image.palette, nullptr);
      EXPECT_EQ(raster_pixels(image), rgba_of(im));
    }
  }
}

// With KX_RASTER_TRANSPARENT, pixels of the top-left pixel's colour get alpha 0 and the rest get
// 255. The 3x2 24-bit picture decodes to 6 RGBA pixels (24 bytes), and alpha is every fourth byte
// from index 3. Because the first and last pixels share the key, the alphas are
// 0,255,255,255,255,0.
TEST(RasterReadBmp, TransparencyKeysTheFirstPixelsColour) {
  raster_dir_for_tests dir("raster_key");
  bmp_test::Image im = bmp_test::rgb_picture(24, 3, 2);
  // The last pixel has the colour of the first (top left) one.
  std::copy(im.pixels.begin(), im.pixels.begin() + 3, im.pixels.end() - 3);
  ASSERT_TRUE(dir.write("key.bmp", bmp_test::file_image(im)));
  held_image held;
  ASSERT_EQ(KX_read_bmp(dir.file("key.bmp").c_str(), &held.image, KX_RASTER_TRANSPARENT), 0);
  Bytes px = raster_pixels(held.image);
  ASSERT_EQ(px.size(), 24u);
  std::vector<int> alpha;
  for (size_t i = 3; i < px.size(); i += 4) alpha.push_back(px[i]);
  EXPECT_EQ(alpha, (std::vector<int>{0, 255, 255, 255, 255, 0}));
}

// The path as given never exists here, so each find comes from the reader's fallbacks: first the
// base name in the current directory, then a bitmap resource of the base name, then a message and
// the reserved bitmap.
TEST(RasterReadBmp, LooksInTheCurrentDirectoryThenAmongTheResources) {
  raster_dir_for_tests dir("raster_lookup");
  bmp_test::Image im = bmp_test::indexed_picture(8, 4, 2);
  ASSERT_TRUE(dir.write("local.BMP", bmp_test::file_image(im)));
  msg_capture errors(msg_error_hook);

  // Not where the name points, but in the current directory, spelt ".BMP".
  held_image local;
  EXPECT_EQ(KX_read_bmp("/nonexistent/images/local.bmp", &local.image, KX_RASTER_OPAQUE), 0);
  EXPECT_EQ(raster_pixels(local.image), im.pixels);

  // A bitmap resource of the base name, in the module the settings name.
  Bytes dib = bmp_test::packed_dib(bmp_test::indexed_picture(4, 3, 3));
  const os_resource rows[] = {{OS_RESOURCE_BITMAP, "compass", dib.data(), static_cast<uint32_t>(dib.size())}};
  const os_resource_module module = {rows, 1};
  // The setting carries a pointer to the resource table. It is reset to 0 right after the read so
  // the "Nowhere" step below finds no resource.
  kxgl_set_setting(KXGL_KEY_MODULE_HANDLE, reinterpret_cast<kxgl_setting>(&module));
  held_image resource;
  EXPECT_EQ(KX_read_bmp("/nonexistent/compass.bmp", &resource.image, KX_RASTER_OPAQUE), 0);
  kxgl_set_setting(KXGL_KEY_MODULE_HANDLE, 0);
  EXPECT_EQ(raster_pixels(resource.image), bmp_test::indexed_picture(4, 3, 3).pixels);
  EXPECT_EQ(errors.text(), "");

  // Nowhere: one message, then the reserved bitmap of the program.
  held_image missing;
  EXPECT_EQ(KX_read_bmp("/nonexistent/compass.bmp", &missing.image, KX_RASTER_OPAQUE), 0);
  // The message names only the base name, not the full path that was asked for.
  EXPECT_EQ(errors.text(), "Cannot find the bitmap : compass.bmp \n");
  EXPECT_TRUE(is_reserved_bitmap(missing.image));

  // An image that has its pixels is not read again.
  uint8_t* before = missing.image.pixels;
  // Reading an existing file into an image that already has pixels returns 0 and keeps the same
  // pixel buffer.
  EXPECT_EQ(KX_read_bmp("local.BMP", &missing.image, KX_RASTER_OPAQUE), 0);
  EXPECT_EQ(missing.image.pixels, before);
  // A null name with an image that is already loaded also returns 0.
  EXPECT_EQ(KX_read_bmp(nullptr, &local.image, KX_RASTER_OPAQUE), 0);
}

// Files that are cut short or crafted are refused with a message, and the
// reserved bitmap shows in their place.
TEST(RasterReadBmp, HostileFilesShowTheReservedBitmap) {
  // The changes below poke standard BMP header fields: bits offset at byte 10, information header
  // size at 14, width at 18, height at 22, bits per pixel at 28, compression at 30 and colours
  // used at 46. An 8-bit file's colour table starts at byte 54 and holds 256 entries of 4 bytes.
  raster_dir_for_tests dir("raster_hostile");
  const Bytes good8 = bmp_test::file_image(bmp_test::indexed_picture(8, 16, 8));
  const Bytes good24 = bmp_test::file_image(bmp_test::rgb_picture(24, 16, 8));
  const Bytes rle8 = bmp_test::file_image(bmp_test::indexed_picture(8, 16, 8), Coding::rle);
  // One colour a row: each row is one run (count, value) and an end of
  // line, so the top row's count is the sixth byte from the end.
  auto banded = [](int bits) {
    bmp_test::Image im = bmp_test::indexed_picture(bits, 16, 8);
    for (size_t i = 0; i < im.pixels.size(); i++) im.pixels[i] = static_cast<uint8_t>(i / 16);
    return bmp_test::file_image(im, Coding::rle);
  };
  const Bytes banded8 = banded(8), rle4 = banded(4);
  struct Case {
    const char* what;
    Bytes bytes;
    std::function<void(Bytes&)> change;
    const char* message;
  };
  const Case cases[] = {
      {"cut inside the headers", good8, [](Bytes& b) { b.resize(30); }, "Invalid header for the  bitmap"},
      {"wrong magic", good8, [](Bytes& b) { b[1] = 'X'; }, "Invalid header for the  bitmap"},
      {"cut inside the bits", good8, [](Bytes& b) { b.resize(b.size() - 5); }, "Cannot read within"},
      {"24-bit cut inside the bits", good24, [](Bytes& b) { b.resize(b.size() - 1); }, "Cannot read within"},
      {"bits inside the colour table", good8, [](Bytes& b) { put_le32(&b[10], 60); }, "Can't read color in file <"},
      {"cut inside the colour table", good8, [](Bytes& b) { b.resize(54 + 100); }, "Invalid header for the  bitmap"},
      {"bits offset beyond the end", good8, [](Bytes& b) { put_le32(&b[10], 1u << 30); },
       "Invalid header for the  bitmap"},
      {"negative width", good8, [](Bytes& b) { put_le32(&b[18], static_cast<uint32_t>(-16)); }, "Invalid header"},
      {"zero height", good8, [](Bytes& b) { put_le32(&b[22], 0); }, "Invalid header"},
      {"most negative height", good8, [](Bytes& b) { put_le32(&b[22], 0x80000000u); }, "Invalid header"},
      {"huge sizes", good24, [](Bytes& b) { put_le32(&b[18], 60000), put_le32(&b[22], 60000); },
       "Cannot allocate memory"},
      {"width that overflows the stride", good24, [](Bytes& b) { put_le32(&b[18], 0x7FFFFFFF); },
       "Cannot allocate memory"},
      {"more than 256 colours", good8, [](Bytes& b) { put_le32(&b[46], 257); }, "Invalid header"},
      {"16 bits per pixel", good24, [](Bytes& b) { b[28] = 16; }, "Invalid header"},
      {"RLE8 on a 4-bit picture", rle4, [](Bytes& b) { put_le32(&b[30], 1); }, "Invalid header"},
      {"unknown compression", good8, [](Bytes& b) { put_le32(&b[30], 9); }, "Invalid header"},
      {"RLE8 cut short", rle8, [](Bytes& b) { b.resize(b.size() - 20); }, "Cannot read within"},
      {"RLE8 run past its row", banded8, [](Bytes& b) { b[b.size() - 6] = 200; }, "Cannot read within"},
      {"RLE4 run past its row", rle4, [](Bytes& b) { b[b.size() - 6] = 200; }, "Cannot read within"},
      {"short information header", good8, [](Bytes& b) { put_le32(&b[14], 12); }, "Invalid header"},
  };
  // Each case copies its good file, damages it and writes it as bad.bmp. The read still returns 0,
  // because the reserved bitmap stands in for the picture. The message must contain both the
  // case's text and the file name.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes bytes = c.bytes;
    c.change(bytes);
    ASSERT_TRUE(dir.write("bad.bmp", bytes));
    held_image held;
    msg_capture errors(msg_error_hook);
    EXPECT_EQ(KX_read_bmp(dir.file("bad.bmp").c_str(), &held.image, KX_RASTER_OPAQUE), 0);
    EXPECT_NE(errors.text().find(c.message), std::string::npos) << errors.text();
    EXPECT_NE(errors.text().find("bad.bmp"), std::string::npos) << errors.text();
    EXPECT_TRUE(is_reserved_bitmap(held.image));
  }
}

// A picture that is a pipe, a device, a directory, a bad link or too large
// is named with its reason at once, and the reserved bitmap shows instead.
TEST(RasterReadBmp, WhatIsNotAPictureFileShowsTheReservedBitmap) {
  raster_dir_for_tests dir("raster_special");
  // make_hostile_files fills the test directory with the special entries listed in
  // kx_hostile_files. Each must be reported as "<full path> cannot be read (<reason>)".
  ASSERT_TRUE(make_hostile_files(dir.file("")));
  for (const hostile_file& h : kx_hostile_files) {
    SCOPED_TRACE(h.name);
    held_image held;
    msg_capture errors(msg_error_hook);
    EXPECT_EQ(KX_read_bmp(dir.file(h.name).c_str(), &held.image, KX_RASTER_OPAQUE), 0);
    EXPECT_NE(errors.text().find(dir.file(h.name) + " cannot be read (" + h.why + ")"), std::string::npos)
        << errors.text();
    EXPECT_TRUE(is_reserved_bitmap(held.image));
  }
}

// Pixels 0..3 over a two-entry table: indexes 2 and 3 are out of range and decode as 0, giving
// 0,1,0,0, while palette_count stays 2.
TEST(RasterReadBmp, IndexesBeyondTheUsedColoursShowTheFirstColour) {
  raster_dir_for_tests dir("raster_index");
  bmp_test::Image im = bmp_test::indexed_picture(8, 4, 1);
  im.palette.resize(2);  // pixels 0, 1, 2, 3 over two colours
  ASSERT_TRUE(dir.write("few.bmp", bmp_test::file_image(im)));
  held_image held;
  ASSERT_EQ(KX_read_bmp(dir.file("few.bmp").c_str(), &held.image, KX_RASTER_OPAQUE), 0);
  EXPECT_EQ(held.image.palette_count, 2);
  EXPECT_EQ(raster_pixels(held.image), (Bytes{0, 1, 0, 0}));
}

// A packed bitmap is an information header, colour table and bits with no file header. Unlike file
// reads, a failure here returns -1 and leaves no pixels. For the 2x2 24-bit picture, 39 bytes is
// one byte short of the 40-byte header, and 45 ends inside the bits.
TEST(RasterReadBmp, PackedBitmapsAreCheckedLikeFiles) {
  Bytes dib = bmp_test::packed_dib(bmp_test::rgb_picture(24, 2, 2));
  held_image good;
  EXPECT_EQ(KX_read_packed_bmp("mem", dib.data(), dib.size(), &good.image, KX_RASTER_OPAQUE), 0);
  EXPECT_EQ(raster_pixels(good.image), rgba_of(bmp_test::rgb_picture(24, 2, 2)));

  msg_capture errors(msg_error_hook);
  for (size_t keep : {size_t{0}, size_t{39}, size_t{45}}) {
    held_image held;
    EXPECT_EQ(KX_read_packed_bmp("mem", dib.data(), keep, &held.image, KX_RASTER_OPAQUE), -1) << keep;
    EXPECT_EQ(held.image.pixels, nullptr);
  }
  Bytes table = bmp_test::packed_dib(bmp_test::indexed_picture(8, 2, 2));
  held_image held;
  // 40 + 100 bytes ends inside an 8-bit picture's 1024-byte colour table, so no palette is kept.
  // The message uses the given name "mem" as the file.
  EXPECT_EQ(KX_read_packed_bmp("mem", table.data(), 40 + 100, &held.image, KX_RASTER_OPAQUE), -1);
  EXPECT_EQ(held.image.palette, nullptr);
  EXPECT_NE(errors.text().find("Can't read color in file <mem>"), std::string::npos);
}

// The lookup cuts the last extension in place, in any case, so "logo.v2.bmp" keeps "v2". A null
// module still finds yrt_reserved, returning 0 with more than a 40-byte header of data; a name
// with no resource returns 1.
TEST(RasterReadBmp, BitmapResourceNamesLoseTheirLastExtension) {
  char name[] = "yrt_reserved.BMP";
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  EXPECT_EQ(KX_find_bitmap_resource(nullptr, name, &data, &size), 0);
  EXPECT_STREQ(name, "yrt_reserved");
  EXPECT_GT(size, 40u);
  char other[] = "logo.v2.bmp";
  EXPECT_EQ(KX_find_bitmap_resource(nullptr, other, &data, &size), 1);
  EXPECT_STREQ(other, "logo.v2");
}

}  // namespace
