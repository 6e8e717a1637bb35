#include "support/util/start_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "support/osi/temp_dir_test_support.h"
#include "support/util/msg_capture.h"

namespace {

class StartFile : public ::testing::Test {
 protected:
  void TearDown() override { kx_set_start_file_max_for_tests(0); }
  std::string path(const char* name) const { return dir_.path() + "/" + name; }
  void write(const char* name, const std::string& text) const { std::ofstream(path(name)) << text; }

  msg_capture errors_{msg_error_hook};
  temp_dir_for_tests dir_{"start_file"};
};

TEST_F(StartFile, ARegularFileOpensAndIsReadToItsEnd) {
  write("font.map", "ab = courier\n");
  FILE* f = kx_open_start_file(path("font.map").c_str());
  ASSERT_NE(f, nullptr);
  char line[64] = "";
  ASSERT_NE(fgets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "ab = courier\n");
  EXPECT_EQ(fgets(line, sizeof line, f), nullptr);
  fclose(f);
  EXPECT_EQ(errors_.text(), "");
}

TEST_F(StartFile, AMissingFileIsMissingWithoutAWord) {
  EXPECT_EQ(kx_open_start_file(path("font.map").c_str()), nullptr);
  EXPECT_EQ(kx_open_start_file(path("no_dir/font.map").c_str()), nullptr);
  EXPECT_EQ(kx_open_start_file(nullptr), nullptr);
  EXPECT_EQ(kx_open_start_file(""), nullptr);
  EXPECT_EQ(errors_.text(), "");
}

// Each of these would block, never end or grow without limit if it were read;
// each is named in one message and taken as missing, at once.
TEST_F(StartFile, WhatIsNotARegularFileIsReportedAndTakenAsMissing) {
  ASSERT_EQ(mkfifo(path("pipe").c_str(), 0600), 0);
  ASSERT_EQ(mkdir(path("directory").c_str(), 0700), 0);
  ASSERT_EQ(symlink("/dev/zero", path("zero").c_str()), 0);
  ASSERT_EQ(symlink("/dev/urandom", path("random").c_str()), 0);
  ASSERT_EQ(symlink(path("nowhere").c_str(), path("dangling").c_str()), 0);
  ASSERT_EQ(symlink(path("loop").c_str(), path("loop").c_str()), 0);
  write("large", std::string(2000, 'x'));
  kx_set_start_file_max_for_tests(1000);
  struct row {
    const char* name;
    const char* why;
  };
  const row rows[] = {
      {"pipe", "it is a named pipe"},
      {"directory", "it is a directory"},
      {"zero", "it is a device"},
      {"random", "it is a device"},
      {"dangling", "it is a link to a file that does not exist"},
      {"loop", "it is a link that leads back to itself"},
      {"large", "it is larger than the run reads at start-up"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    errors_.clear();
    EXPECT_EQ(kx_open_start_file(path(r.name).c_str()), nullptr);
    EXPECT_EQ(errors_.text(), path(r.name) + " cannot be read (" + r.why + "); it is taken as missing\n");
  }
}

TEST_F(StartFile, AFileWithoutReadPermissionIsReported) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  write("font.map", "ab = courier\n");
  ASSERT_EQ(chmod(path("font.map").c_str(), 0), 0);
  EXPECT_EQ(kx_open_start_file(path("font.map").c_str()), nullptr);
  EXPECT_EQ(errors_.text(), path("font.map") + " cannot be read (permission denied); it is taken as missing\n");
}

}  // namespace
