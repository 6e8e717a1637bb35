/*
 * Tests the font map reader: KX_read_font_map looks for font.map in the current folder first and
 * then in the folder named by KIVO_DATA. Lines of the form name = mapping become table rows, read
 * back by index; each rejected line is reported with its line number through the error hook. Each
 * test runs in its own temporary folders and restores the working folder afterwards.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "display/port/font_front.h"
#include "graphics/kxgl/test_util.h"
#include "support/osi/temp_dir_for_tests.h"
#include "support/util/msg_capture.h"

namespace {

using kxgl_test::ScopedEnv;

// An ASSERT here only returns from this helper; the test itself goes on.
void write_text(const std::string& path, const std::string& text) {
  FILE* file = fopen(path.c_str(), "w");
  ASSERT_NE(file, nullptr);
  fputs(text.c_str(), file);
  fclose(file);
}

// Runs in an empty folder "here" beside a data folder named by KIVO_DATA.
class FontMapTable : public ::testing::Test {
 protected:
  // Members are built in declaration order, so data exists before env points KIVO_DATA at it.
  temp_dir_for_tests dir{"font_map_table"};
  std::string here = dir.path() + "/here", data = dir.path() + "/data";
  ScopedEnv env{"KIVO_DATA", data.c_str()};
  char old_cwd[1024] = {};
  // Changing into the empty "here" folder makes the current-folder lookup find only what a test
  // writes there.
  void SetUp() override {
    ASSERT_EQ(osi_mkdir(here.c_str()), 0);
    ASSERT_EQ(osi_mkdir(data.c_str()), 0);
    ASSERT_NE(getcwd(old_cwd, sizeof old_cwd), nullptr);
    ASSERT_EQ(chdir(here.c_str()), 0);
  }
  // Restores the working folder so later tests do not run inside the removed temporary folder.
  void TearDown() override { ASSERT_EQ(chdir(old_cwd), 0); }
  // Out-of-range indices give "none", so a row past the count is easy to compare.
  std::string row(int32_t i) {
    const font_map_entry* e = KX_font_map_row(i);
    return e ? std::string(e->name) + "=" + e->mapping : "none";
  }
};

// Seven lines give three rows: surrounding blanks, tabs and the carriage return are trimmed,
// quotes in the mapping are kept, and a name of one character is rejected.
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

// The data folder's file serves until a current-folder file exists, which then wins; all 75 rows
// of the larger file are kept.
TEST_F(FontMapTable, CurrentFolderFirstAndTheTableGrows) {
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
  KX_read_font_map();
  EXPECT_EQ(KX_font_map_count(), 75);
}

}  // namespace
