#include "display/model/object_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>

#include "platform/os/file_bytes_test_support.h"
#include "support/osi/temp_dir_test_support.h"
#include "support/util/msg_capture.h"
#include "support/util/start_file.h"

namespace {

class ObjectLog : public ::testing::Test {
 protected:
  void TearDown() override {
    KX_obl_write();  // frees whatever a test left
    kx_set_start_file_max_for_tests(0);
  }
  std::string path(const char* name) const { return dir.path() + "/" + name; }
  void write_file(const char* name, const std::string& text) const {
    std::ofstream(path(name)) << text;
  }
  std::string read_file(const char* name) const { return os_test::file_bytes<std::string>(path(name)); }
  temp_dir_for_tests dir{"obl"};
};

TEST_F(ObjectLog, TheFileIsNamedAfterTheTitleUnlessItIsAlreadyAnObjectOptionFile) {
  KX_obl_read(path("panel").c_str());
  KX_obl_add("F", "a", KX_OBL_REFERENCED);
  KX_obl_write();
  EXPECT_EQ(read_file("panel.OBL"), "frame F\n   object a \n\n");

  KX_obl_read(path("log.OBL").c_str());
  KX_obl_add("F", "a", KX_OBL_REFERENCED);
  KX_obl_write();
  EXPECT_EQ(read_file("log.OBL"), "frame F\n   object a \n\n");
}

TEST_F(ObjectLog, ReadAndRunTimeEntriesMergeAndComeOutSortedWithTheirOptions) {
  write_file("p.OBL",
             "frame Z\n"
             "   object b  -nr -trans\n"
             "   object c  -nr\n"
             "   object *hidden  \n"
             "\n"
             "frame A\n"
             "\tobject y\n");
  KX_obl_read(path("p").c_str());
  ASSERT_NE(KX_obl_frame_objects("Z"), nullptr);
  EXPECT_EQ(KX_obl_frame_objects("Z")->flags, 0);  // *hidden sorts first
  EXPECT_EQ(KX_obl_frame_objects("nothing"), nullptr);

  KX_obl_add("Z", "b", KX_OBL_REFERENCED);
  KX_obl_add("A", "x", KX_OBL_REFERENCED | KX_OBL_TRANSFORMED);
  KX_obl_add("M", nullptr, KX_OBL_REFERENCED);
  KX_obl_add("M", "m", KX_OBL_REFERENCED);

  char* names = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&names, &size);
  KX_obl_print_names(KX_obl_frame_objects("A"), out);
  fclose(out);
  EXPECT_STREQ(names, "x\ny\n");
  free(names);

  KX_obl_write();
  EXPECT_EQ(read_file("p.OBL"),
            "frame A\n"
            "   object x  -trans\n"
            "   object y  -nr\n"
            "\n"
            "frame M\n"
            "   object m \n"
            "\n"
            "frame Z\n"
            "   object *hidden \n"
            "   object b  -trans\n"
            "   object c  -nr\n"
            "\n");
  EXPECT_EQ(KX_obl_frame_objects("A"), nullptr);  // the log went with the write
}

TEST_F(ObjectLog, MalformedLinesAreReportedAndTheRestIsRead) {
  write_file("bad.OBL",
             "frame\n"
             "   object orphan -trans\n"
             "bogus line here\n"
             "   object\n"
             "frame F\n"
             "   object " + std::string(200, 'n') + " -trans\n"
             "   object ok -trans\n"
             "   object last");  // no line end at the end of the file
  msg_capture errors(msg_error_hook);
  KX_obl_read(path("bad").c_str());
  EXPECT_EQ(errors.text(),
            "No frame name was given\n"
            "Invalid line skipped: bogus line here\n"
            "Invalid line skipped: object\n"
            "Line too long, skipped: object nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn...\n");
  ASSERT_NE(KX_obl_frame_objects(""), nullptr);
  EXPECT_STREQ(KX_obl_frame_objects("")->name, "orphan");
  const KX_obl_object* f = KX_obl_frame_objects("F");
  ASSERT_NE(f, nullptr);
  EXPECT_STREQ(f->name, "last");
  ASSERT_NE(f->next, nullptr);
  EXPECT_STREQ(f->next->name, "ok");
  EXPECT_EQ(f->next->flags, KX_OBL_TRANSFORMED);
  EXPECT_EQ(f->next->next, nullptr);
}

TEST_F(ObjectLog, AMissingFileReadsNothingAndAnUnwritableOneStillFreesTheLog) {
  KX_obl_read(path("absent").c_str());
  EXPECT_EQ(KX_obl_frame_objects("F"), nullptr);
  KX_obl_read((dir.path() + "/no/such/dir/x").c_str());
  KX_obl_add("F", "a", 1);
  KX_obl_write();
  EXPECT_EQ(KX_obl_frame_objects("F"), nullptr);
}

// Made here rather than checked in: a long file, its names in falling order
// and spread over frames, must load whole and come out sorted (each name's
// place is found through an index; the time is measured in the benchmark).
TEST_F(ObjectLog, AHundredThousandLinesLoadWholeAndComeOutSorted) {
  std::string text;
  char line[64];
  for (int frame = 9; frame >= 0; --frame) {
    snprintf(line, sizeof line, "frame F%d\n", frame);
    text += line;
    for (int i = 9999; i >= 0; --i) {
      snprintf(line, sizeof line, "   object o%05d %s\n", i, i % 2 ? "-nr -trans" : "-nr");
      text += line;
    }
    text += "\n";
  }
  write_file("long.OBL", text);
  KX_obl_read(path("long").c_str());
  KX_obl_add("F3", "o04711", KX_OBL_REFERENCED);
  int count = 0;
  for (int frame = 0; frame < 10; ++frame) {
    const std::string name = "F" + std::to_string(frame);
    const KX_obl_object* previous = nullptr;
    for (const KX_obl_object* o = KX_obl_frame_objects(name.c_str()); o; o = o->next, ++count) {
      if (previous) {
        ASSERT_LT(strcmp(previous->name, o->name), 0) << name << " " << o->name;
      }
      previous = o;
    }
  }
  EXPECT_EQ(count, 100000);
  KX_obl_write();
  const std::string written = read_file("long.OBL");
  const std::string first = "frame F0\n   object o00000  -nr\n   object o00001  -nr -trans\n";
  EXPECT_EQ(written.substr(0, first.size()), first);
  EXPECT_NE(written.find("frame F3\n"), std::string::npos);
  EXPECT_NE(written.find("   object o04711  -trans\n"), std::string::npos);
}

// An object option file that is not a regular file would block or never
// end; it is named and the log starts empty.
// A log refused at start is left as it is at exit: a pipe would block the
// exit, a device or a huge file is not ours to write over.
TEST_F(ObjectLog, ALogRefusedAtStartIsNotWrittenAtExit) {
  ASSERT_EQ(mkfifo(path("pipe.OBL").c_str(), 0600), 0);
  ASSERT_EQ(symlink("/dev/zero", path("zero.OBL").c_str()), 0);
  write_file("large.OBL", "frame F\n" + std::string(100, '#') + "\n");
  kx_set_start_file_max_for_tests(50);
  for (const char* name : {"pipe.OBL", "zero.OBL", "large.OBL"}) {
    SCOPED_TRACE(name);
    msg_capture errors(msg_error_hook);
    struct stat before;
    ASSERT_EQ(lstat(path(name).c_str(), &before), 0);
    KX_obl_read(path(name).c_str());
    EXPECT_EQ(KX_obl_frame_objects(""), nullptr);
    EXPECT_NE(errors.text().find(path(name) + " cannot be read (it is"), std::string::npos) << errors.text();
    errors.clear();
    KX_obl_add("F", "a", KX_OBL_REFERENCED);
    KX_obl_write();
    EXPECT_EQ(errors.text(), path(name) + " is not written (it was not read at start)\n");
    struct stat after;
    ASSERT_EQ(lstat(path(name).c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_size, before.st_size);
  }
}

// The log is replaced, not written into: another name of the same file keeps
// the old text.
TEST_F(ObjectLog, AHardLinkToTheLogKeepsItsText) {
  write_file("p.OBL", "frame F\n   object a \n");
  ASSERT_EQ(link(path("p.OBL").c_str(), path("copy").c_str()), 0);
  KX_obl_read(path("p").c_str());
  KX_obl_add("F", "b", KX_OBL_REFERENCED);
  KX_obl_write();
  EXPECT_EQ(read_file("p.OBL"), "frame F\n   object a  -nr\n   object b \n\n");
  EXPECT_EQ(read_file("copy"), "frame F\n   object a \n");
}

}  // namespace
