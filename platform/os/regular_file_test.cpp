#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/mm/mm.h"
#include "platform/os/hostile_files_test_support.h"
#include "platform/os/os.h"
#include "platform/ufst/ufst.h"

namespace {

class RegularFile : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/regular_file_XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern + "/";
    ASSERT_TRUE(make_hostile_files(dir_));
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string dir_;
};

// Each reader, the writer last, gets the path and says why it refused it (null: not refused).
struct reader {
  const char* name;
  std::function<const char*(const std::string& path, bool* read)> open;
  bool writes;
  bool bounded;  // refuses a file too large for what it reads
};

void no_name(void*, const char*) {}

const std::vector<reader>& readers() {
  static const std::vector<reader> all = {
      {"descriptor",
       [](const std::string& path, bool* read) {
         const char* why = nullptr;
         const int fd = os_open_regular_file(path.c_str(), size_t{1} << 20, false, &why);
         *read = fd >= 0;
         if (fd >= 0) close(fd);
         return why;
       },
       false, true},
      {"RIFF file",
       [](const std::string& path, bool* read) {
         const char* why = nullptr;
         mm_file* f = mm_open(path.c_str(), MM_READ, &why);
         *read = f != nullptr;
         mm_close(f);
         return why;
       },
       false, false},
      {"font list",
       [](const std::string& path, bool* read) {
         const char* why = nullptr;
         *read = ufst_read_font_list(path.c_str(), no_name, nullptr, &why);
         return why;
       },
       false, true},
      {"RIFF file made",
       [](const std::string& path, bool* read) {
         const char* why = nullptr;
         mm_file* f = mm_open(path.c_str(), MM_READWRITE | MM_CREATE, &why);
         *read = f != nullptr;
         mm_close(f);
         return why;
       },
       true, false},
  };
  return all;
}

// A pipe without a writer, a device, a directory, a link to nothing or to
// itself, a file too large to be read: each is refused at once with its
// reason, and never written through.
TEST_F(RegularFile, WhatIsNotARegularFileIsRefusedAtOnceWithItsReason) {
  for (const reader& r : readers()) {
    for (const hostile_file& h : kx_hostile_files) {
      SCOPED_TRACE(std::string(r.name) + " / " + h.name);
      bool read = true;
      const char* why = r.open(dir_ + h.name, &read);
      if (!r.bounded && strcmp(h.name, "huge") == 0) {
        EXPECT_TRUE(read) << "a large file is a sound's size";
        continue;
      }
      EXPECT_FALSE(read);
      EXPECT_STREQ(why, h.why);
    }
    EXPECT_NE(access((dir_ + "nowhere").c_str(), F_OK), 0) << "a link's target is never made";
  }
}

TEST_F(RegularFile, AMissingFileIsNotRefusedAndAGoodFileIsRead) {
  std::ofstream(dir_ + "good") << kUfstListSignature << "second line\nFace(collection,0)\n";
  for (const reader& r : readers()) {
    SCOPED_TRACE(r.name);
    bool read = true;
    EXPECT_EQ(r.open(dir_ + "missing", &read), nullptr);
    EXPECT_EQ(read, r.writes) << "only a writer makes a missing file";
    std::filesystem::remove(dir_ + "missing");
    read = false;
    EXPECT_EQ(r.open(dir_ + "good", &read), nullptr);
    EXPECT_TRUE(read);
  }
}

// Writing never empties what is not a regular file, and never waits on a
// pipe that nobody reads.
TEST_F(RegularFile, AnOutputIsEmptiedOnlyWhenItIsARegularFile) {
  std::ofstream(dir_ + "old") << "old text";
  const char* why = nullptr;
  const int fd = os_open_regular_output((dir_ + "old").c_str(), O_WRONLY | O_TRUNC, &why);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
  close(fd);
  EXPECT_EQ(std::filesystem::file_size(dir_ + "old"), 0u);
  EXPECT_EQ(os_open_regular_output((dir_ + "pipe").c_str(), O_WRONLY | O_TRUNC, &why), -1);
  EXPECT_STREQ(why, "it is a named pipe");
  EXPECT_EQ(os_open_regular_output((dir_ + "zero").c_str(), O_WRONLY | O_APPEND, &why), -1);
  EXPECT_STREQ(why, "it is a device");
}

// Whatever the flags, a link, a pipe or a directory at an output's name is
// refused at once with its reason and left as it was: nothing is written
// where the link leads, and a missing target is not made.
TEST_F(RegularFile, AnOutputIsNeverALinkAPipeOrADirectory) {
  const int flag_sets[] = {O_WRONLY | O_CREAT | O_TRUNC, O_WRONLY | O_CREAT | O_APPEND, O_RDWR,
                           O_RDWR | O_CREAT | O_TRUNC};
  int n = 0;
  for (const int flags : flag_sets) {
    for (const hostile_file& h : kx_hostile_outputs) {
      SCOPED_TRACE(std::string(h.name) + " / flags " + std::to_string(flags));
      const std::string path = dir_ + "out" + std::to_string(n++);
      ASSERT_TRUE(make_hostile_output(path, h));
      const char* why = nullptr;
      const int fd = os_open_regular_output(path.c_str(), flags, &why);
      EXPECT_EQ(fd, -1);
      if (fd >= 0) close(fd);
      EXPECT_STREQ(why, h.why);
      EXPECT_TRUE(hostile_output_untouched(path, h));
    }
  }
  // A recording is made the same way.
  const std::string recording = dir_ + "recording";
  ASSERT_TRUE(make_hostile_output(recording, kx_hostile_outputs[0]));
  const char* why = nullptr;
  EXPECT_EQ(mm_open(recording.c_str(), MM_READWRITE | MM_CREATE, &why), nullptr);
  EXPECT_STREQ(why, "it is a link");
  EXPECT_TRUE(hostile_output_untouched(recording, kx_hostile_outputs[0]));
  // A link is still read through: only writing stops at it.
  bool read = false;
  EXPECT_EQ(readers()[0].open(recording, &read), nullptr);
  EXPECT_TRUE(read);
}

}  // namespace
