#include "support/util/start_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/os/file_bytes_test_support.h"
#include "support/osi/temp_dir_test_support.h"
#include "support/util/hostile_files_test_support.h"
#include "support/util/msg_capture.h"

namespace {

class StartFile : public ::testing::Test {
 protected:
  void TearDown() override { kx_set_start_file_max_for_tests(0); }
  std::string path(const char* name) const { return dir_.path() + "/" + name; }
  void write(const char* name, const std::string& text) const { std::ofstream(path(name)) << text; }
  std::string read(const char* name) const { return os_test::file_bytes<std::string>(path(name)); }
  // The names in the folder other than the ones given: temporary files left.
  int entries() const {
    int n = 0;
    for (DIR* d = opendir(dir_.path().c_str()); d;) {
      const dirent* e = readdir(d);
      if (!e) {
        closedir(d);
        break;
      }
      if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) ++n;
    }
    return n;
  }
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
  ASSERT_TRUE(make_hostile_files(dir_.path() + "/"));
  ASSERT_EQ(symlink("/dev/urandom", path("random").c_str()), 0);
  write("large", std::string(2000, 'x'));
  std::vector<hostile_file> rows(std::begin(kx_hostile_files), std::end(kx_hostile_files));
  rows.push_back({"random", "it is a device"});
  rows.push_back({"large", "it is larger than the run reads"});
  for (size_t bound : {size_t{0}, size_t{1000}}) {
    kx_set_start_file_max_for_tests(bound);
    for (const hostile_file& r : rows) {
      if (bound == 0 && strcmp(r.name, "large") == 0) continue;
      SCOPED_TRACE(r.name);
      errors_.clear();
      EXPECT_EQ(kx_open_start_file(path(r.name).c_str()), nullptr);
      EXPECT_EQ(errors_.text(), path(r.name) + " cannot be read (" + r.why + "); it is taken as missing\n");
    }
  }
}

TEST_F(StartFile, AFileWithoutReadPermissionIsReported) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  write("font.map", "ab = courier\n");
  ASSERT_EQ(chmod(path("font.map").c_str(), 0), 0);
  EXPECT_EQ(kx_open_start_file(path("font.map").c_str()), nullptr);
  EXPECT_EQ(errors_.text(), path("font.map") + " cannot be read (permission denied); it is taken as missing\n");
}

// The key file is made when missing but never opened when it is a pipe or a
// device (an open for reading would wait for a writer); the caller learns why.
TEST_F(StartFile, TheSafeOpenerMakesAMissingFileButNeverWaitsOnAPipe) {
  ASSERT_TRUE(make_hostile_files(dir_.path() + "/"));
  const kx_file_rules lock{.max_bytes = 0, .create = true, .outcome = "it is not locked"};
  const int made = kx_open_regular_file(path("shmem").c_str(), lock);
  ASSERT_GE(made, 0);
  EXPECT_EQ(fcntl(made, F_GETFL) & O_NONBLOCK, 0);
  close(made);
  struct stat st;
  ASSERT_EQ(stat(path("shmem").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  struct row {
    const char* name;
    int error;
    const char* why;
  };
  const row rows[] = {
      {"pipe", EINVAL, "it is a named pipe"},
      {"zero", EINVAL, "it is a device"},
      {"directory", EISDIR, "it is a directory"},
      {"loop", ELOOP, "it is a link that leads back to itself"},
      {"dangling", ENOENT, "it is a link to a file that does not exist"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    errors_.clear();
    errno = 0;
    EXPECT_EQ(kx_open_regular_file(path(r.name).c_str(), lock), -1);
    EXPECT_EQ(errno, r.error);
    EXPECT_EQ(errors_.text(), path(r.name) + " cannot be read (" + r.why + "); it is not locked\n");
  }
  EXPECT_NE(access(path("nowhere").c_str(), F_OK), 0) << "a link's target is never made";
}

// An output (a trace, a picture, a print) is never opened over a pipe, a
// device or a directory, nor through a link: an open for writing would wait
// for a reader, emptying a device is not harmless, and a link may lead to
// any file of the user's.
TEST_F(StartFile, AnOutputIsWrittenOnlyToARegularFile) {
  ASSERT_TRUE(make_hostile_files(dir_.path() + "/"));
  for (const hostile_file& r : kx_hostile_files) {
    if (strcmp(r.name, "huge") == 0) continue;
    for (const char* mode : {"w", "a"}) {
      SCOPED_TRACE(std::string(r.name) + " " + mode);
      errors_.clear();
      EXPECT_EQ(kx_open_output_stream(path(r.name).c_str(), mode), nullptr);
      EXPECT_EQ(errors_.text(), path(r.name) + " is not written (" + r.why + ")\n");
    }
  }
  EXPECT_NE(access(path("nowhere").c_str(), F_OK), 0) << "a link's target is never made";
  // Nor through a link to a file of the user's, which keeps its text.
  for (const hostile_file& h : kx_hostile_outputs) {
    for (const char* mode : {"w", "a"}) {
      SCOPED_TRACE(std::string(h.name) + " " + mode);
      const std::string out = path("out_") + h.name + mode;
      ASSERT_TRUE(make_hostile_output(out, h));
      errors_.clear();
      EXPECT_EQ(kx_open_output_stream(out.c_str(), mode), nullptr);
      EXPECT_EQ(errors_.text(), out + " is not written (" + h.why + ")\n");
      EXPECT_TRUE(hostile_output_untouched(out, h));
    }
  }
  errors_.clear();
  for (const char* mode : {"a", "a", "w", "a"}) {
    FILE* out = kx_open_output_stream(path("trace").c_str(), mode);
    ASSERT_NE(out, nullptr);
    fputs(mode, out);
    fclose(out);
  }
  EXPECT_EQ(read("trace"), "wa");
  EXPECT_EQ(errors_.text(), "");
}

TEST_F(StartFile, AReplacedFileChangesOnlyItsOwnName) {
  write("log.OBL", "old text\n");
  ASSERT_EQ(link(path("log.OBL").c_str(), path("other").c_str()), 0);
  ASSERT_EQ(chmod(path("log.OBL").c_str(), 0640), 0);
  kx_replacement r = kx_replace_begin(path("log.OBL").c_str());
  ASSERT_NE(r.out, nullptr);
  fputs("new text\n", r.out);
  EXPECT_EQ(read("log.OBL"), "old text\n") << "nothing changes before the commit";
  EXPECT_TRUE(kx_replace_commit(&r));
  EXPECT_EQ(read("log.OBL"), "new text\n");
  EXPECT_EQ(read("other"), "old text\n") << "a hard link keeps the old text";
  struct stat st;
  ASSERT_EQ(stat(path("log.OBL").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(entries(), 2) << "no temporary file is left";
  // A new file is made the same way.
  r = kx_replace_begin(path("new.OBL").c_str());
  ASSERT_NE(r.out, nullptr);
  EXPECT_TRUE(kx_replace_commit(&r));
  EXPECT_EQ(read("new.OBL"), "");
  EXPECT_EQ(errors_.text(), "");
}

// Nothing that is not a plain file the run may replace is ever opened for
// writing: a pipe would block the exit, a link would write through to its
// target, a read-only file is not the run's to change.
TEST_F(StartFile, WhatIsNotAFileTheRunMayReplaceIsNotWritten) {
  ASSERT_TRUE(make_hostile_files(dir_.path() + "/"));
  write("target", "kept\n");
  ASSERT_EQ(symlink(path("target").c_str(), path("link").c_str()), 0);
  write("read_only", "kept\n");
  ASSERT_EQ(chmod(path("read_only").c_str(), 0444), 0);
  struct row {
    const char* name;
    const char* why;
  };
  const row rows[] = {
      {"pipe", "it is a named pipe"},     {"directory", "it is a directory"}, {"zero", "it is a link"},
      {"dangling", "it is a link"},       {"loop", "it is a link"},           {"link", "it is a link"},
      {"read_only", "the run may not replace it"},
  };
  const int before = entries();
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    errors_.clear();
    kx_replacement w = kx_replace_begin(path(r.name).c_str());
    EXPECT_EQ(w.out, nullptr);
    EXPECT_FALSE(kx_replace_commit(&w));
    EXPECT_EQ(errors_.text(), path(r.name) + " is not written (" + r.why + ")\n");
  }
  EXPECT_EQ(read("target"), "kept\n");
  EXPECT_EQ(read("read_only"), "kept\n");
  EXPECT_EQ(entries(), before);
  if (geteuid() == 0) return;
  // A folder the run may not write in: the file stays as it was.
  ASSERT_EQ(mkdir(path("closed").c_str(), 0700), 0);
  write("closed/log.OBL", "kept\n");
  ASSERT_EQ(chmod(path("closed").c_str(), 0500), 0);
  errors_.clear();
  kx_replacement w = kx_replace_begin(path("closed/log.OBL").c_str());
  EXPECT_EQ(w.out, nullptr);
  EXPECT_EQ(errors_.text(), path("closed/log.OBL") + " is not written (the run may not write in its folder)\n");
  chmod(path("closed").c_str(), 0700);
  EXPECT_EQ(read("closed/log.OBL"), "kept\n");
}

}  // namespace
