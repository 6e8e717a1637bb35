#include "actions/geo.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "actions/geo_description.h"
#include "support/osi/temp_dir_test_support.h"
#include "support/util/hostile_files_test_support.h"
#include "support/util/msg_capture.h"

namespace {

const char* const kMap = "north = 50\nsouth = 40\neast = 10\nwest = 0\nsize = 100\n";

class Geo : public ::testing::Test {
 protected:
  void SetUp() override {
    ogdi_forget_description();
    ASSERT_FALSE(dir.path().empty());
  }
  void TearDown() override { ogdi_forget_description(); }

  std::string write(const char* name, const std::string& text) {
    EXPECT_TRUE(dir.write(name, text)) << name;
    return dir.path() + "/" + name;
  }

  // The result, and column and row as the call left them (-7 untouched).
  struct outcome {
    int32_t result, column, row;
  };
  outcome convert(const std::string& name, float latitude, float longitude) {
    outcome o{0, -7, -7};
    o.result = Ogdi_Geo_To_Pixel(name.c_str(), &o.column, &o.row, latitude, longitude);
    return o;
  }

  temp_dir_for_tests dir{"geo"};
};

TEST_F(Geo, PositionsBecomePixelsClampedToTheMapAndOneStepBeyond) {
  const std::string map = write("map.txt", kMap);
  const float inf = std::numeric_limits<float>::infinity();
  struct {
    float latitude, longitude;
    int32_t column, row;
  } cases[] = {
      {45, 5, 50, 50},       {45, 12, 100, 50},     {45, -3, 0, 50},      {39, 5, 50, 0},
      {50, 10, 100, 100},    {40.05f, 0.05f, 0, 0},  // truncated toward zero
      {inf, -inf, 0, 100},   {1e30f, 1e30f, 100, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.latitude << ", " << c.longitude);
    outcome o = convert(map, c.latitude, c.longitude);
    EXPECT_EQ(o.result, 1);
    EXPECT_EQ(o.column, c.column);
    EXPECT_EQ(o.row, c.row);
  }
}

TEST_F(Geo, NoUsableDescriptionOrPositionLeavesTheOutputsUntouched) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(convert(dir.path() + "/missing.map", 45, 5).column, -7);
  EXPECT_EQ(convert(dir.path() + "/missing.map", 45, 5).result, 0);
  int32_t column = -7, row = -7;
  EXPECT_EQ(Ogdi_Geo_To_Pixel(nullptr, &column, &row, 45, 5), 0);
  // One point in latitude or in longitude: no extent to divide by.
  const std::string flat = write("flat.txt", "north = 40\nsouth = 40\neast = 10\nwest = 0\nsize = 100\n");
  outcome o = convert(flat, 45, 5);
  EXPECT_EQ(o.result, 0);
  EXPECT_EQ(o.column, -7);
  const std::string narrow = write("narrow.txt", "north = 50\nsouth = 40\neast = 3\nwest = 3\nsize = 100\n");
  EXPECT_EQ(convert(narrow, 45, 5).result, 0);
  // NaN is no position.
  const std::string map = write("map.txt", kMap);
  o = convert(map, nan, 5);
  EXPECT_EQ(o.result, 0);
  EXPECT_EQ(o.row, -7);
  EXPECT_EQ(convert(map, 45, nan).result, 0);
}

TEST_F(Geo, AnOgdiNameFallsBackToItsTextFileAndTriesItsOwnFileAgainNextTime) {
  write("chart.txt", kMap);
  const std::string ogdi = dir.path() + "/chart.ogdi";
  outcome o = convert(ogdi + ".v2", 45, 5);  // everything from ".ogdi" is replaced
  EXPECT_EQ(o.result, 1);
  EXPECT_EQ(o.column, 50);
  // An .ogdi file without usable lines falls back as a missing one does.
  write("chart.ogdi", "nothing here\n");
  EXPECT_EQ(convert(ogdi, 45, 5).column, 50);
  // The text file is remembered, not the .ogdi name: once that file holds
  // a description of its own, it is the one used.
  write("chart.ogdi", "north = 50\nsouth = 40\neast = 20\nwest = 0\nsize = 100\n");
  o = convert(ogdi, 45, 5);
  EXPECT_EQ(o.result, 1);
  EXPECT_EQ(o.column, 25);
  // A name without ".ogdi" has no second file to try.
  EXPECT_EQ(convert(dir.path() + "/chart", 45, 5).result, 0);
}

TEST_F(Geo, TheSameNameAgainReadsNoFile) {
  const std::string map = write("map.txt", kMap);
  ASSERT_EQ(convert(map, 45, 5).column, 50);
  remove(map.c_str());
  EXPECT_EQ(convert(map, 45, 5).column, 50);
  // A failed read keeps what was remembered.
  EXPECT_EQ(convert(dir.path() + "/other.txt", 45, 5).result, 0);
  EXPECT_EQ(convert(map, 45, 5).result, 1);
}

// The lines as formatted input reads them: keyword first, white space or
// none around '=', values no line sets keep the caller's.
TEST_F(Geo, LinesAreMatchedAsFormattedInputMatchesThem) {
  struct {
    const char* text;
    bool ok;
    ogdi_description want;
  } cases[] = {
      {"north=50\nsouth \t=  40\neast =10\nwest= -2.5\nwidth = 30\nheight = 20\n", true, {50, 10, 40, -2.5, 30, 20}},
      // A keyword anywhere counts the line; only one that opens it sets.
      {" north = 50\nsouth = 40\neast = 10\nwest = 0\nsize = 4\n", true, {0, 10, 40, 0, 4, 4}},
      // "northwest" counts twice and sets neither; "north : 5" sets nothing.
      {"northwest = 3\neast = 1\nsouth = 2\nsize = 9\n", true, {0, 1, 2, 0, 9, 9}},
      {"north : 5\neast = 1\nsouth = 2\nwest = 3\nsize = 9\n", true, {0, 1, 2, 3, 9, 9}},
      // Five coordinate lines can never make four.
      {"# north is up\nnorth = 50\nsouth = 40\neast = 10\nwest = 0\nsize = 100\n", false, {}},
      // No size, or a zero one.
      {"north = 50\nsouth = 40\neast = 10\nwest = 0\n", false, {}},
      {"north = 50\nsouth = 40\neast = 10\nwest = 0\nwidth = 5\nheight = 0\n", false, {}},
      // Reading stops once the description is complete.
      {"north = 1\nsouth = 2\neast = 3\nwest = 4\nsize = 5\nnorth = 9\n", true, {1, 3, 2, 4, 5, 5}},
      // Integers beyond an int saturate; reals beyond a double are infinite.
      {"north = 1e999\nsouth = 2\neast = 3\nwest = 4\nwidth = 99999999999999999999\nheight = -99999999999999999999\n",
       true, {HUGE_VAL, 3, 2, 4, INT_MAX, INT_MIN}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ogdi_description d;
    FILE* f = fmemopen(const_cast<char*>(c.text), strlen(c.text), "r");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(ogdi_parse_description(f, d), c.ok);
    fclose(f);
    if (!c.ok) continue;
    EXPECT_EQ(d.north, c.want.north);
    EXPECT_EQ(d.east, c.want.east);
    EXPECT_EQ(d.south, c.want.south);
    EXPECT_EQ(d.west, c.want.west);
    EXPECT_EQ(d.width, c.want.width);
    EXPECT_EQ(d.height, c.want.height);
  }
}

TEST_F(Geo, ALongLineIsReadInPiecesEachTestedAsALine) {
  // 255 characters fill the first piece; "size = 100" starts the second.
  std::string text = std::string(255, 'x') + "size = 100\nnorth = 50\nsouth = 40\neast = 10\nwest = 0\n";
  const std::string map = write("long.txt", text);
  EXPECT_EQ(convert(map, 45, 5).column, 50);
}

TEST_F(Geo, ExtremeSizesAndBoundsGiveDefinedPixels) {
  // A huge map with a tiny extent: the product overflows to infinity and is
  // clamped before it becomes an integer; a negative size clamps to 0.
  const std::string huge = write(
      "huge.txt", "north = 1e-300\nsouth = 0\neast = 1e-300\nwest = 0\nwidth = 2147483647\nheight = -5\n");
  outcome o = convert(huge, 1, 1);
  EXPECT_EQ(o.result, 1);
  EXPECT_EQ(o.column, INT_MAX);
  EXPECT_EQ(o.row, 0);
}

// A description that is a pipe, a device, a directory, a bad link or too
// large is named with its reason at once and gives no description; a good
// one beside them is still read.
TEST_F(Geo, WhatIsNotADescriptionFileIsNamedAndNotRead) {
  const std::string folder = dir.path() + "/";
  ASSERT_TRUE(make_hostile_files(folder));
  for (const hostile_file& h : kx_hostile_files) {
    SCOPED_TRACE(h.name);
    msg_capture errors(msg_error_hook);
    ogdi_description desc{};
    EXPECT_FALSE(ogdi_read_description((folder + h.name).c_str(), desc));
    EXPECT_NE(errors.text().find(folder + h.name + " cannot be read (" + h.why + ")"), std::string::npos)
        << errors.text();
  }
  ogdi_description desc{};
  EXPECT_TRUE(ogdi_read_description(write("map.txt", kMap).c_str(), desc));
  EXPECT_EQ(desc.width, 100);
}

}  // namespace
