/*
 * Runs KX_read_font_map against real files. Each test works in a fresh temporary folder: the
 * working directory is moved to its "here" subfolder and KIVO_DATA names its "data" subfolder, so
 * placing font.map in one or the other picks which file the reader finds. Rows are read back
 * through KX_font_map_count and KX_font_map_row, and a msg_capture on msg_error_hook collects the
 * error for each refused line.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "graphics/kxgl/kxgl_test_support.h"
#include "graphics/port/font_front.h"
#include "support/osi/temp_dir_test_support.h"
#include "support/util/msg_capture.h"

namespace {

using kxgl_test::ScopedEnv;

// A failed open ends only this helper, because ASSERT_NE returns from the function it is in; the
// calling test goes on and then fails its own checks.
void write_text(const std::string& path, const std::string& text) {
  FILE* file = fopen(path.c_str(), "w");
  ASSERT_NE(file, nullptr);
  fputs(text.c_str(), file);
  fclose(file);
}

// Runs in an empty folder "here" beside a data folder named by KIVO_DATA.
class FontMapTable : public ::testing::Test {
 protected:
  temp_dir_for_tests dir{"font_map_table"};
  std::string here = dir.path() + "/here", data = dir.path() + "/data";
  // Members are built in declaration order, so dir, here and data already exist when env takes
  // data.c_str().
  ScopedEnv env{"KIVO_DATA", data.c_str()};
  char old_cwd[1024] = {};
  void SetUp() override {
    ASSERT_EQ(osi_mkdir(here.c_str()), 0);
    ASSERT_EQ(osi_mkdir(data.c_str()), 0);
    // The old folder is saved so that TearDown can leave the temporary one before it is removed;
    // otherwise later tests would run in a deleted folder.
    ASSERT_NE(getcwd(old_cwd, sizeof old_cwd), nullptr);
    ASSERT_EQ(chdir(here.c_str()), 0);
  }
  void TearDown() override { ASSERT_EQ(chdir(old_cwd), 0); }
  // Shows a row as name=mapping, or "none" when KX_font_map_row refuses the index, so that missing
  // rows compare as plain strings.
  std::string row(int32_t i) {
    const font_map_entry* e = KX_font_map_row(i);
    return e ? std::string(e->name) + "=" + e->mapping : "none";
  }
};

TEST_F(FontMapTable, AcceptsMappingsAndNamesEachBadLine) {
  write_text(data + "/font.map",
             "ab = courier\n"           // 1
             "a = courier\n"            // 2: name too short
             "= courier\n"              // 3: no name
             "name =\n"                 // 4: no mapping
             "no equals sign\n"         // 5
             " \thelvetica\t=\t\"big font\" \t\r\n"  // 6
             "xy=ab=cd\n");             // 7: split at the first "="
  msg_capture errors(msg_error_hook);
  KX_read_font_map();
  ASSERT_EQ(KX_font_map_count(), 3);
  EXPECT_EQ(row(0), "ab=courier");
  EXPECT_EQ(row(1), "helvetica=\"big font\"");
  // The line is split at its first "=", so the name xy gets the mapping ab=cd.
  EXPECT_EQ(row(2), "xy=ab=cd");
  EXPECT_EQ(errors.text(),
            "font.map line 2 : Invalid mapping format\n"
            "font.map line 3 : Invalid mapping format\n"
            "font.map line 4 : Invalid mapping format\n"
            "font.map line 5 : Invalid mapping format\n");
  EXPECT_EQ(row(3), "none");
  EXPECT_EQ(KX_font_map_row(-1), nullptr);
}

TEST_F(FontMapTable, LongLinesNeitherOverflowNorShiftLineNumbers) {
  const std::string name99(99, 'n'), name100(100, 'n'), mapping(99, 'm');
  write_text(data + "/font.map",
             name99 + "=" + mapping + "\n" +                 // 1: fits exactly
             name100 + "=courier\n" +                        // 2: name too long
             "ab=" + std::string(100, 'm') + "\n" +          // 3: mapping too long
             "cd=" + std::string(1500, 'm') + "\n" +         // 4: longer than a read
             "ef=ok\n");                                     // 5
  msg_capture errors(msg_error_hook);
  KX_read_font_map();
  ASSERT_EQ(KX_font_map_count(), 2);
  EXPECT_EQ(row(0), name99 + "=" + mapping);
  EXPECT_EQ(row(1), "ef=ok");
  EXPECT_EQ(errors.text(),
            "font.map line 2 : Invalid mapping format\n"
            "font.map line 3 : Invalid mapping format\n"
            "font.map line 4 : Invalid mapping format\n");
}

TEST_F(FontMapTable, CurrentFolderFirstAndTheTableGrows) {
  // Here has no file yet, so the reader falls back to KIVO_DATA. The second read finds here's file
  // first and replaces the whole table.
  write_text(data + "/font.map", "from=data\n");
  KX_read_font_map();
  ASSERT_EQ(KX_font_map_count(), 1);
  EXPECT_EQ(row(0), "from=data");
  std::string many;
  for (int i = 0; i < 75; i++) many += "font" + std::to_string(i) + " = map" + std::to_string(i) + "\n";
  write_text(here + "/font.map", many);
  KX_read_font_map();
  ASSERT_EQ(KX_font_map_count(), 75);
  EXPECT_EQ(row(74), "font74=map74");
  // Without any file the table read last stays.
  unlink((here + "/font.map").c_str());
  unlink((data + "/font.map").c_str());
  // With no file found, KX_read_font_map returns before it releases the table, so all 75 rows
  // stay.
  KX_read_font_map();
  EXPECT_EQ(KX_font_map_count(), 75);
}

// Made here rather than checked in: a long file must load whole and in order
// (the table grows by doubling; its time is measured in the benchmark).
TEST_F(FontMapTable, AHundredThousandLinesLoadWholeAndInOrder) {
  std::string text;
  for (int i = 0; i < 100000; i++) text += "font" + std::to_string(i) + " = map" + std::to_string(i) + "\n";
  write_text(data + "/font.map", text);
  msg_capture errors(msg_error_hook);
  KX_read_font_map();
  ASSERT_EQ(KX_font_map_count(), 100000);
  EXPECT_EQ(row(0), "font0=map0");
  EXPECT_EQ(row(65536), "font65536=map65536");
  EXPECT_EQ(row(99999), "font99999=map99999");
  EXPECT_EQ(errors.text(), "");
}

// A font.map in the current folder that is not a regular file would block
// or never end; it is named and passed over for the data folder's.
TEST_F(FontMapTable, WhatIsNotARegularFileIsNamedAndPassedOver) {
  write_text(data + "/font.map", "from=data\n");
  struct row_case {
    const char* what;
    int (*make)(const char* path);
    const char* why;
  };
  const row_case cases[] = {
      {"a link to /dev/zero", [](const char* p) { return symlink("/dev/zero", p); }, "it is a device"},
      {"a link to /dev/urandom", [](const char* p) { return symlink("/dev/urandom", p); }, "it is a device"},
      {"a named pipe", [](const char* p) { return mkfifo(p, 0600); }, "it is a named pipe"},
      {"a directory", [](const char* p) { return mkdir(p, 0700); }, "it is a directory"},
      {"a link to nothing", [](const char* p) { return symlink("/nonexistent/font.map", p); },
       "it is a link to a file that does not exist"},
      {"a link to itself", [](const char* p) { return symlink("font.map", p); }, "it is a link that leads back to itself"},
  };
  for (const row_case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each kind of entry is made as font.map in here, the working folder, while data holds a plain
    // file that must be read instead.
    ASSERT_EQ(c.make("font.map"), 0);
    msg_capture errors(msg_error_hook);
    KX_read_font_map();
    ASSERT_EQ(KX_font_map_count(), 1);
    EXPECT_EQ(row(0), "from=data");
    EXPECT_EQ(errors.text(), std::string("./font.map cannot be read (") + c.why + "); it is taken as missing\n");
    // remove deletes the link, the pipe or the empty directory, so the next case can create
    // font.map again.
    ASSERT_EQ(remove("font.map"), 0);
  }
}

}  // namespace
