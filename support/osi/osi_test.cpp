#include "support/osi/osi.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "platform/os/file_bytes_test_support.h"
#include "support/osi/temp_dir_test_support.h"

namespace {

// A fresh directory per test, removed with everything in it afterwards.
class OsiDir : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(root_.empty()); }
  // Makes read-only directories removable again before the directory goes.
  void TearDown() override { chmod_all(root_); }
  std::string path(const std::string& name) const { return root_ + "/" + name; }
  void write(const std::string& name, const std::string& text) const {
    std::ofstream(path(name), std::ios::binary) << text;
  }
  std::string read(const std::string& name) const { return os_test::file_bytes<std::string>(path(name)); }
  bool exists(const std::string& name) const { return access(path(name).c_str(), F_OK) == 0; }
  static void chmod_all(const std::string& dir) {
    chmod(dir.c_str(), 0755);
    osi_dir_stream* s = osi_opendir(dir.c_str());
    while (osi_dir_entry* e = s ? osi_readdir(s) : nullptr) {
      std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      std::string p = dir + "/" + name;
      struct stat st;
      if (lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) chmod_all(p);
    }
    osi_closedir(s);
  }
  std::vector<std::string> list(const std::string& dir) const {
    std::vector<std::string> names;
    osi_dir_stream* s = osi_opendir(dir.c_str());
    if (s == nullptr) return {"<null>"};
    while (osi_dir_entry* e = osi_readdir(s)) names.emplace_back(e->d_name);
    osi_closedir(s);
    return names;
  }

  temp_dir_for_tests dir_{"osi_test"};
  const std::string root_ = dir_.path();
};

TEST_F(OsiDir, ListingPutsPlainDirectoriesLastEachGroupSorted) {
  write("b", "x");
  write("d", "x");
  ASSERT_EQ(osi_mkdir(path("a").c_str()), 0);
  ASSERT_EQ(osi_mkdir(path("c").c_str()), 0);
  ASSERT_EQ(chmod(path("c").c_str(), 0555), 0);  // read-only: not plain
  ASSERT_EQ(symlink("a", path("e").c_str()), 0);  // a link: not plain
  EXPECT_EQ(list(root_), (std::vector<std::string>{"b", "c", "d", "e", ".", "..", "a"}));
  // A trailing '/' is dropped; a lone "/" is kept.
  EXPECT_EQ(list(root_ + "/"), list(root_));
  osi_dir_stream* s = osi_opendir("/");
  ASSERT_NE(s, nullptr);
  osi_closedir(s);
}

TEST_F(OsiDir, EntryRecordAndPositions) {
  write("f1", "");
  write("f2", "");
  osi_dir_stream* s = osi_opendir(root_.c_str());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(osi_telldir(s), 0);
  osi_dir_entry* e = osi_readdir(s);  // f1
  ASSERT_NE(e, nullptr);
  EXPECT_STREQ(e->d_name, "f1");
  EXPECT_EQ(e->d_ino, 1);
  EXPECT_EQ(e->d_off, 0);
  EXPECT_EQ(e->d_namlen, 2);
  e = osi_readdir(s);
  EXPECT_STREQ(e->d_name, "f2");
  EXPECT_EQ(e->d_ino, 2);
  EXPECT_EQ(e->d_off, 32);
  EXPECT_EQ(osi_telldir(s), 2);
  osi_seekdir(s, 1);
  EXPECT_STREQ(osi_readdir(s)->d_name, "f2");
  osi_seekdir(s, 99);  // past the end: stops at the end
  EXPECT_EQ(osi_telldir(s), 4);
  EXPECT_EQ(osi_readdir(s), nullptr);
  osi_rewinddir(s);
  EXPECT_STREQ(osi_readdir(s)->d_name, "f1");
  EXPECT_EQ(osi_closedir(s), 0);
  EXPECT_EQ(osi_readdir(nullptr), nullptr);
  EXPECT_EQ(osi_telldir(nullptr), -1);
}

TEST_F(OsiDir, OpendirRefusesWhatIsNoDirectory) {
  write("file", "x");
  struct Case {
    std::string path;
    int error;
  } cases[] = {{"", ENOTDIR}, {path("file"), ENOTDIR}, {path("missing"), ENOENT}};
  for (const Case& c : cases) {
    errno = 0;
    EXPECT_EQ(osi_opendir(c.path.c_str()), nullptr) << c.path;
    EXPECT_EQ(errno, c.error) << c.path;
  }
  EXPECT_EQ(osi_opendir(nullptr), nullptr);
}

TEST_F(OsiDir, FileOperations) {
  const std::string binary("a\r\nb\0c\x1a", 7);
  write("src", binary);
  EXPECT_EQ(osi_copy_file(path("src").c_str(), path("copy").c_str()), 0);
  EXPECT_EQ(read("copy"), binary);
  EXPECT_EQ(osi_copy_file(path("missing").c_str(), path("copy2").c_str()), -1);
  EXPECT_FALSE(exists("copy2"));

  EXPECT_EQ(osi_access(path("src").c_str(), 0), 0);
  EXPECT_EQ(osi_access(path("src").c_str(), 6), 0);
  EXPECT_EQ(osi_access(path("missing").c_str(), 0), -1);
  EXPECT_TRUE(osi_is_directory(root_.c_str()));
  EXPECT_FALSE(osi_is_directory(path("src").c_str()));
  EXPECT_FALSE(osi_is_directory(path("missing").c_str()));

  EXPECT_EQ(osi_delete_file(nullptr), 0);
  EXPECT_EQ(osi_delete_file(root_.c_str()), 0);  // never a directory
  EXPECT_NE(osi_delete_file(path("copy").c_str()), 0);
  EXPECT_FALSE(exists("copy"));
  EXPECT_EQ(osi_delete_file(path("copy").c_str()), 0);
}

TEST_F(OsiDir, MoveReplacesDestinationAndKeepsItOnFailure) {
  write("src", "new");
  write("dst", "old");
  EXPECT_EQ(osi_move_file(path("src").c_str(), path("dst").c_str()), 0);
  EXPECT_EQ(read("dst"), "new");
  EXPECT_FALSE(exists("src"));
  EXPECT_EQ(osi_move_file(path("src").c_str(), path("dst").c_str()), -1);
  EXPECT_EQ(read("dst"), "new");
  EXPECT_EQ(list(root_), (std::vector<std::string>{"dst", ".", ".."}));  // nothing left aside
}

TEST_F(OsiDir, MoveAcrossFileSystemsCopies) {
  struct stat here, shm;
  if (stat(root_.c_str(), &here) != 0 || stat("/dev/shm", &shm) != 0 || here.st_dev == shm.st_dev) {
    GTEST_SKIP() << "no second file system to move across";
  }
  char shm_file[] = "/dev/shm/osi_test_XXXXXX";
  const int fd = mkstemp(shm_file);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "moved", 5), 5);
  close(fd);
  write("dst", "old");
  EXPECT_EQ(osi_move_file(shm_file, path("dst").c_str()), 0);
  EXPECT_EQ(read("dst"), "moved");
  EXPECT_NE(access(shm_file, F_OK), 0);
  EXPECT_EQ(list(root_), (std::vector<std::string>{"dst", ".", ".."}));
}

TEST_F(OsiDir, TreesAreCopiedAndRemovedWithoutFollowingLinks) {
  ASSERT_EQ(osi_mkdir(path("src").c_str()), 0);
  ASSERT_EQ(osi_mkdir(path("src/sub").c_str()), 0);
  ASSERT_EQ(osi_mkdir(path("outside").c_str()), 0);
  write("src/top", "1");
  write("src/sub/deep", "2");
  write("outside/keep", "3");
  ASSERT_EQ(symlink(path("outside").c_str(), path("src/link").c_str()), 0);
  ASSERT_EQ(symlink(path("src").c_str(), path("src/sub/loop").c_str()), 0);
  ASSERT_EQ(osi_mkdir(path("dst").c_str()), 0);
  write("dst/top", "old");

  EXPECT_TRUE(osi_copy_tree(path("src").c_str(), path("dst").c_str()));
  EXPECT_EQ(read("dst/top"), "1");
  EXPECT_EQ(read("dst/sub/deep"), "2");
  EXPECT_FALSE(exists("dst/link"));

  EXPECT_TRUE(osi_remove_tree(path("src").c_str()));
  EXPECT_FALSE(exists("src"));
  EXPECT_EQ(read("outside/keep"), "3");
  EXPECT_FALSE(osi_remove_tree(path("src").c_str()));
}

TEST_F(OsiDir, TempNamesAreFreshAndInTheirDirectory) {
  char* a = osi_temp_name(root_.c_str(), "bak");
  char* b = osi_temp_name(root_.c_str(), "bak");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_STRNE(a, b);
  EXPECT_EQ(std::string(a).rfind(root_ + "/bak", 0), 0u) << a;
  EXPECT_NE(access(a, F_OK), 0);
  free(a);
  free(b);
  char* c = osi_temp_name(path("missing").c_str(), nullptr);  // falls back to the temp dir
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(std::string(c).find("missing"), std::string::npos);
  free(c);
}

TEST_F(OsiDir, RunAndWaitPassesEachArgumentAsItStands) {
  const std::string out = path("out");
  const char* argv[] = {"printf", "%s|", "a b", "$(echo no);x", "*", nullptr};
  EXPECT_EQ(osi_run_and_wait(argv, out.c_str()), 0);
  EXPECT_EQ(read("out"), "a b|$(echo no);x|*|");
  // The output file must be new.
  EXPECT_EQ(osi_run_and_wait(argv, out.c_str()), -1);

  const char* fails[] = {"false", nullptr};
  EXPECT_EQ(osi_run_and_wait(fails, nullptr), 1);
  const char* missing[] = {"/nonexistent/program", nullptr};
  EXPECT_EQ(osi_run_and_wait(missing, nullptr), -1);
}

TEST_F(OsiDir, SpawnStartsWithoutWaiting) {
  const std::string made = path("made by child");
  const char* argv[] = {"touch", made.c_str(), nullptr};
  ASSERT_EQ(osi_spawn(2, argv), 0);
  for (int i = 0; i < 500 && !exists("made by child"); ++i) osi_sleep(10);
  EXPECT_TRUE(exists("made by child"));

  const char* missing[] = {"/nonexistent/program", nullptr};
  EXPECT_EQ(osi_spawn(1, missing), -1);
  const char* unterminated[] = {"true", "x"};
  EXPECT_EQ(osi_spawn(1, unterminated), -1);
  EXPECT_EQ(osi_spawn(0, argv), -1);
  osi_free_spawned();
}

TEST(Osi, CaseBlindCompareFoldsOnlyAsciiLetters) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"ABC", "abd", -1}, {"abc", "ABC", 0}, {"", "", 0},     {"a", "", 1},
      {"[", "{", -1},     {"Z", "z", 0},     {"\xc4", "\xe4", -1},
  };
  for (const Case& c : cases) {
    const int r = osi_strcasecmp(c.a, c.b);
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
  }
  EXPECT_EQ(osi_strcasecmp("ABC", "abd"), 'c' - 'd');
}

TEST(Osi, ColourConversions) {
  struct Hsv {
    float h, s, v;
    uint16_t r, g, b;
  } forward[] = {
      {0, 1, 1, 255, 0, 0},       {360, 1, 1, 255, 0, 0},     {120, 1, 1, 0, 255, 0},
      {240, 1, 1, 0, 0, 255},     {300, 1, 1, 255, 0, 255},   {60, 1, 1, 255, 255, 0},
      {-30, 1, 1, 255, 0, 0},     {0, 0, 0.5f, 127, 127, 127}, {200, 2, -1, 0, 0, 0},
      {180, 0.5f, 1, 127, 255, 255},
  };
  for (const Hsv& c : forward) {
    uint16_t r, g, b;
    hsv_to_rgb(c.h, c.s, c.v, &r, &g, &b);
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{c.r, c.g, c.b})) << c.h << " " << c.s << " " << c.v;
  }
  struct Rgb {
    uint16_t r, g, b;
    float h, s, v;
  } backward[] = {
      {0, 0, 255, 240, 1, 1}, {255, 0, 0, 0, 1, 1}, {255, 0, 128, 329.882f, 1, 1},
      {0, 0, 0, 0, 0, 0},     {255, 255, 255, 0, 0, 1},
  };
  for (const Rgb& c : backward) {
    float h, s, v;
    rgb_to_hsv(c.r, c.g, c.b, &h, &s, &v);
    EXPECT_NEAR(h, c.h, 1e-3) << c.r << " " << c.g << " " << c.b;
    EXPECT_FLOAT_EQ(s, c.s);
    EXPECT_FLOAT_EQ(v, c.v);
  }
}

TEST(Osi, TextHelpers) {
  EXPECT_STREQ(osi_itoa(-42), "-42");
  EXPECT_STREQ(osi_join_words("a", "bc", "", "d", nullptr), "a bc  d");
  EXPECT_STREQ(osi_join_words(nullptr), "");
  const std::string long_word(300, 'x');
  const char* joined = osi_join_words("start", long_word.c_str(), "end", nullptr);
  EXPECT_EQ(strlen(joined), 259u);
  EXPECT_EQ(std::string(joined).substr(0, 7), "start x");
}

TEST(Osi, UserHostAndTime) {
  const passwd* pw = getpwuid(geteuid());
  ASSERT_NE(pw, nullptr);
  ASSERT_NE(osi_get_user_name(), nullptr);
  EXPECT_STREQ(osi_get_user_name(), pw->pw_name);

  char host[256];
  EXPECT_EQ(osi_gethostname(host, sizeof host), 0);
  EXPECT_GT(strlen(host), 0u);
  EXPECT_EQ(osi_gethostname(host, 0), -1);

  // Bracketed by the clock it reads: time() reads a coarser one, which can
  // still be in the last second when this one is in the next.
  osi_timeval tv;
  timespec before, after;
  clock_gettime(CLOCK_REALTIME, &before);
  EXPECT_EQ(osi_gettimeofday(&tv), 1);
  clock_gettime(CLOCK_REALTIME, &after);
  EXPECT_GE(tv.tv_sec, before.tv_sec);
  EXPECT_LE(tv.tv_sec, after.tv_sec);
  EXPECT_EQ(tv.tv_usec % 1000, 0);
  EXPECT_LT(tv.tv_usec, 1000000);
}

TEST(Osi, DiskFreeSpace) {
  osi_disk_info info;
  memset(&info, 0x55, sizeof info);
  const int64_t free_bytes = osi_disk_free_space("/", &info);
  EXPECT_GE(free_bytes, 0);
  EXPECT_GT(info.bytes_per_cluster, 0u);
  EXPECT_GE(info.total_clusters, info.free_clusters);
  EXPECT_EQ(info.minus_one, -1);
  EXPECT_EQ(info.reserved0 | info.reserved2 | info.reserved5 | info.reserved7 | info.reserved9, 0u);
  EXPECT_EQ(osi_disk_free_space("/nonexistent/dir", nullptr), -1);
}

void say_goodbye() { fputs("exit handler ran\n", stderr); }

TEST(OsiDeathTest, ExitHandlersRunAtExit) {
  EXPECT_EXIT(
      {
        osi_atexit(say_goodbye);
        exit(3);
      },
      ::testing::ExitedWithCode(3), "exit handler ran");
}

}  // namespace
