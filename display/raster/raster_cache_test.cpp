#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "display/raster/raster.h"
#include "display/raster/raster_test_support.h"
#include "support/mosk/mosk.h"
#include "support/osi/osi.h"
#include "support/util/msg_capture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Images are keyed by exact path and transparency mode, and a new image is linked in at the head,
// so b, the newer one, is the head. Names compare case-sensitively, so "maps/Coast" is not found.
TEST(RasterCache, SharesByPathAndModeUntilTheLastRelease) {
  raster_image* a = KX_new_raster_image("maps/coast", KX_RASTER_OPAQUE);
  raster_image* b = KX_new_raster_image("maps/coast", KX_RASTER_TRANSPARENT);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(KX_raster_cache_head(), b);
  EXPECT_EQ(a->reference_count, 1);
  EXPECT_EQ(KX_find_raster_image("maps/coast", KX_RASTER_OPAQUE), a);
  EXPECT_EQ(KX_find_raster_image("maps/coast", KX_RASTER_TRANSPARENT), b);
  EXPECT_EQ(KX_find_raster_image("maps/Coast", KX_RASTER_OPAQUE), nullptr);

  a->reference_count++;
  // The count was raised to 2, so this release only brings it back to 1.
  KX_release_raster_image(a);
  EXPECT_EQ(KX_find_raster_image("maps/coast", KX_RASTER_OPAQUE), a);
  // With retention on nothing goes.
  KX_set_raster_retention();
  EXPECT_EQ(KX_get_raster_retention(), 1);
  // With retention on, release returns before decrementing, so the count is still 1 and the
  // release after clearing frees the image.
  KX_release_raster_image(a);
  EXPECT_EQ(KX_find_raster_image("maps/coast", KX_RASTER_OPAQUE), a);
  KX_clear_raster_retention();
  KX_release_raster_image(a);
  EXPECT_EQ(KX_find_raster_image("maps/coast", KX_RASTER_OPAQUE), nullptr);
  // Unlinking a, which sat behind b, leaves b at the head.
  EXPECT_EQ(KX_raster_cache_head(), b);
  KX_release_raster_image(b);
  EXPECT_EQ(KX_raster_cache_head(), nullptr);
  KX_release_raster_image(nullptr);

  // Names are bounded by the record.
  std::string longest(KX_RASTER_NAME_MAX, 'x');
  // Names up to KX_RASTER_NAME_MAX characters are accepted; one character more is refused rather
  // than cut.
  raster_image* fits = KX_new_raster_image(longest.c_str(), KX_RASTER_OPAQUE);
  EXPECT_NE(fits, nullptr);
  EXPECT_EQ(KX_new_raster_image((longest + "y").c_str(), KX_RASTER_OPAQUE), nullptr);
  KX_release_raster_image(fits);
}

TEST(RasterCache, ExtensionHelpers) {
  EXPECT_EQ(KX_is_wrh_extension(".wrh"), 1);
  // Only the first four characters are compared, so a longer extension starting with ".WRH"
  // counts.
  EXPECT_EQ(KX_is_wrh_extension(".WRHx"), 1);
  EXPECT_EQ(KX_is_wrh_extension(".wr"), 0);
  EXPECT_EQ(KX_is_wrh_extension(".bmp"), 0);
  EXPECT_EQ(KX_is_wrh_extension(nullptr), 0);
  char path[] = "maps\\north\\coast";
  KX_raster_path_separators(path);
  EXPECT_STREQ(path, "maps/north/coast");
}

// A stand-in for the raster converters: a ".gif" converter that writes a
// BMP beside its input when the input exists, and a ".pcx" converter that
// writes nothing.
std::vector<std::string> converter_calls;
std::string converter_output;

// The name given back is the caller's to free, as a real converter's is.
char* gif_to_bmp(const char* name) {
  converter_calls.push_back(std::string("gif ") + name);
  if (osi_access(name, 0) != 0) return nullptr;
  std::string n = name;
  converter_output = n.substr(0, n.rfind('.')) + ".BMP";
  bmp_test::write_file(converter_output, bmp_test::file_image(bmp_test::indexed_picture(8, 3, 3)));
  return strdup(converter_output.c_str());
}

// Always answers null, so a search without an extension moves on to the next row.
char* pcx_to_bmp(const char* name) {
  converter_calls.push_back(std::string("pcx ") + name);
  return nullptr;
}

class RasterSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    converter_calls.clear();
    // Clears registrations left by an earlier test, so converters exist only where a test calls
    // register_converters.
    mosk_terminate(0);
  }
  void TearDown() override {
    mosk_terminate(0);
    KX_clear_raster_retention();
    KX_set_raster_resolver(0, nullptr);
  }
  void register_converters() {
    // Expects the three filled rows before the empty one to be registered.
    ASSERT_EQ(mosk_initialize(rows, MOSK_ENUM_STATIC_CFG), 3);
  }
  // Searches for a path; the image's pixels are compared with the picture.
  Bytes search(const std::string& path, int32_t expect = 0) {
    raster_image image{};
    EXPECT_EQ(KX_search_raster_file(path.c_str(), &image, KX_RASTER_OPAQUE), expect);
    Bytes px = raster_pixels(image);
    reserved = is_reserved_bitmap(image);
    KX_free_raster_pixels(&image);
    return px;
  }

  raster_dir_for_tests dir{"raster_search"};
  bool reserved = false;
  // The COMPRESSOR row also claims ".gif", but the search lists only "RASTER" rows.
  Mosk_List rows[4] = {
      {"RASTER", "Pcx2Bmp", reinterpret_cast<mosk_entry>(pcx_to_bmp), ".pcx", "PCX", 1, 0, "pcx2bmp", 1, nullptr, 0},
      {"RASTER", "Gif2Bmp", reinterpret_cast<mosk_entry>(gif_to_bmp), ".gif", "GIF", 1, 0, "gif2bmp", 1, nullptr, 0},
      {"COMPRESSOR", "Other", nullptr, ".gif", "not a converter", 1, 0, "other", 1, nullptr, 0},
      {},
  };
  const Bytes picture = bmp_test::indexed_picture(8, 3, 3).pixels;
  const Bytes other = bmp_test::indexed_picture(8, 5, 2).pixels;
};

TEST_F(RasterSearch, NameWithoutExtensionFindsItsBmp) {
  ASSERT_TRUE(dir.write("logo.bmp", bmp_test::file_image(bmp_test::indexed_picture(8, 5, 2))));
  ASSERT_TRUE(dir.write("chart.BMP", bmp_test::file_image(bmp_test::indexed_picture(8, 3, 3))));
  msg_capture errors(msg_error_hook);
  // With no extension, "logo.bmp" is tried before "logo.BMP".
  EXPECT_EQ(search(dir.file("logo")), other);
  EXPECT_EQ(search(dir.file("chart")), picture);
  // A ".bmp" name finds the file however its extension is spelt.
  EXPECT_EQ(search(dir.file("chart.bmp")), picture);
  EXPECT_EQ(search(dir.file("logo.BMP")), other);
  EXPECT_EQ(errors.text(), "");
}

TEST_F(RasterSearch, AnEarlierConversionComesBeforeTheConverter) {
  register_converters();
  ASSERT_TRUE(dir.write("radar.BMP", bmp_test::file_image(bmp_test::indexed_picture(8, 5, 2))));
  // The stem's ".BMP" is a candidate before any converter is listed, so the existing radar.BMP is
  // read and no converter is called.
  EXPECT_EQ(search(dir.file("radar.gif")), other);
  EXPECT_TRUE(converter_calls.empty());
}

TEST_F(RasterSearch, ConverterOfTheExtensionWritesTheBmp) {
  register_converters();
  ASSERT_TRUE(dir.write("radar.gif", Bytes{'G', 'I', 'F'}));
  EXPECT_EQ(search(dir.file("radar.gif")), picture);
  EXPECT_EQ(converter_calls, std::vector<std::string>{"gif " + dir.file("radar.gif")});
  // The converted file is removed unless retention keeps it.
  EXPECT_NE(osi_access(dir.file("radar.BMP").c_str(), 0), 0);
  // Extensions match in any case.
  KX_set_raster_retention();
  ASSERT_TRUE(dir.write("storm.GIF", Bytes{'G', 'I', 'F'}));
  // Extensions are compared with strcasecmp, so ".GIF" finds the ".gif" row. Retention keeps
  // storm.BMP after the read.
  EXPECT_EQ(search(dir.file("storm.GIF")), picture);
  EXPECT_EQ(osi_access(dir.file("storm.BMP").c_str(), 0), 0);
  // Rows of other services are never asked, even with a matching extension.
  for (const std::string& call : converter_calls) EXPECT_EQ(call.rfind("gif ", 0), 0u);
}

TEST_F(RasterSearch, NameWithoutExtensionTriesEveryConverter) {
  register_converters();
  ASSERT_TRUE(dir.write("sky.gif", Bytes{'G', 'I', 'F'}));
  // Each RASTER row is called in table order with the stem plus its own extension. The pcx row
  // answers null, so the gif row is asked for sky.gif.
  EXPECT_EQ(search(dir.file("sky")), picture);
  EXPECT_EQ(converter_calls, (std::vector<std::string>{"pcx " + dir.file("sky.pcx"), "gif " + dir.file("sky.gif")}));
}

TEST_F(RasterSearch, NothingFoundShowsTheReservedBitmap) {
  for (bool with_converters : {false, true}) {
    SCOPED_TRACE(with_converters);
    mosk_terminate(0);
    if (with_converters) register_converters();
    msg_capture errors(msg_error_hook);
    // A non-BMP extension falls back to reading the stem plus ".BMP", so the message names
    // absent.BMP. A name with no extension falls back to the bare stem.
    search(dir.file("absent.tif"));
    EXPECT_TRUE(reserved);
    EXPECT_EQ(errors.text(), "Cannot find the bitmap : absent.BMP \n");
    errors.clear();
    search(dir.file("absent"));
    EXPECT_TRUE(reserved);
    EXPECT_EQ(errors.text(), "Cannot find the bitmap : absent \n");
  }
  // With no converter, a picture kept in the current directory still shows.
  mosk_terminate(0);
  ASSERT_TRUE(dir.write("scan.BMP", bmp_test::file_image(bmp_test::indexed_picture(8, 3, 3))));
  // The fallback asks for "/nonexistent/scan.BMP", and the reader's own lookup finds scan.BMP by
  // its base name in the current directory.
  EXPECT_EQ(search("/nonexistent/scan.tif"), picture);
}

// Answers only for names containing "virtual", always with the relative name chart.BMP.
uint8_t resolve_to_chart(const char* name, char* out, size_t size) {
  if (strstr(name, "virtual") == nullptr) return 0;
  snprintf(out, size, "%s", "chart.BMP");
  return 1;
}

TEST_F(RasterSearch, ResolverAnswersForBmpNames) {
  ASSERT_TRUE(dir.write("chart.BMP", bmp_test::file_image(bmp_test::indexed_picture(8, 3, 3))));
  KX_set_raster_resolver(1, resolve_to_chart);
  msg_capture errors(msg_error_hook);
  // virtual.bmp does not exist, but because the name ends in ".bmp" the resolver is asked and its
  // answer is read.
  EXPECT_EQ(search(dir.file("virtual.bmp")), picture);
  EXPECT_EQ(errors.text(), "");
  // With the flag off, the same function is kept but never called, so the search ends on the
  // reserved bitmap.
  KX_set_raster_resolver(0, resolve_to_chart);
  search(dir.file("virtual.bmp"));
  EXPECT_TRUE(reserved);
}

}  // namespace
