// The files the graphics read on a peer's request or from an action: each
// that is not a regular file of a sane size is refused at once and named.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "graphics/fnt/font_io.h"
#include "graphics/kxgl/bmp.h"
#include "graphics/kxgl/font.h"
#include "graphics/kxgl/kxgl_test_support.h"
#include "graphics/kxgl/postscript/ps_driver.h"
#include "graphics/kxgl/system.h"
#include "graphics/microtype/microtype_font.h"
#include "support/osi/temp_dir_test_support.h"
#include "support/util/hostile_files_test_support.h"
#include "support/util/msg_capture.h"

namespace {

using kxgl_test::ScopedEnv;

// Each test gets a fresh temporary folder filled by make_hostile_files, and captures the error
// messages through msg_error_hook so their exact text can be checked.
class OutsideFiles : public ::testing::Test {
 public:
  void SetUp() override { ASSERT_TRUE(make_hostile_files(dir())); }
  // The trailing slash lets file names be appended directly.
  std::string dir() const { return dir_.path() + "/"; }
  // A folder holding only `name`, a link to the hostile file h.
  std::string folder_with(const char* name, const hostile_file& h) const {
    // The folder is named after the hostile file. mkdir's result is ignored, so a second call for
    // the same file reuses the folder and adds another link.
    const std::string folder = dir() + "in_" + h.name + "/";
    mkdir(folder.c_str(), 0700);
    EXPECT_EQ(symlink((dir() + h.name).c_str(), (folder + name).c_str()), 0);
    return folder;
  }

  // Counts messages as newlines in the captured text, so each message must end in one.
  int messages() const {
    int n = 0;
    for (char c : errors_.text()) n += c == '\n';
    return n;
  }

 protected:
  temp_dir_for_tests dir_{"outside_files"};
  msg_capture errors_{msg_error_hook};
};

// Each reader gets a hostile file and returns the path it was given (the
// one its message names) after checking that it read nothing.
struct reader {
  const char* name;
  std::function<std::string(const OutsideFiles&, const hostile_file&)> run;
};

// Runs every reader on every hostile file. The captured text is cleared before each run, and
// afterwards it must contain "<path> cannot be read (<why>)".
TEST_F(OutsideFiles, EachReaderRefusesWhatIsNotARegularFile) {
  const reader readers[] = {
      {"stroke font",
       [](const OutsideFiles& t, const hostile_file& h) {
         const std::string path = t.dir() + h.name;
         Font_Descriptor d{};
         EXPECT_NE(font_io_read_stroke_file(path.c_str(), &d), 0);
         return path;
       }},
      {"font probe",
       [](const OutsideFiles& t, const hostile_file& h) {
         const std::string path = t.dir() + h.name;
         EXPECT_EQ(font_io_probe(path.c_str()), -1);
         return path;
       }},
      {"picture to convert",
       [](const OutsideFiles& t, const hostile_file& h) {
         const std::string path = t.dir() + h.name;
         EXPECT_EQ(kxgl_bmp_to_8bit(path.c_str()), 0);
         return path;
       }},
      {"resolution file",
       [](const OutsideFiles& t, const hostile_file& h) {
         const std::string path = t.dir() + h.name;
         // ScopedEnv points the variable at the hostile file for this lambda only; the fallback of
         // 96 must come back unchanged.
         ScopedEnv env("KIVO_HANDLE_DPI", path.c_str());
         EXPECT_FLOAT_EQ(kxgl_dpi_from_file(96.0f), 96.0f);
         // The refused file must be named once and not reported again.
         EXPECT_EQ(t.messages(), 1) << "named once";
         return path;
       }},
      {"printer prolog",
       [](const OutsideFiles& t, const hostile_file& h) {
         const std::string folder = t.folder_with("ps.prolog", h);
         // KIVO_DATA is given the folder without its trailing slash.
         ScopedEnv env("KIVO_DATA", folder.substr(0, folder.size() - 1).c_str());
         // The output is a scratch file; nothing may be copied into it.
         FILE* out = tmpfile();
         EXPECT_FALSE(ps_copy_prolog(out));
         fclose(out);
         return folder + "ps.prolog";
       }},
      {"font folder",
       [](const OutsideFiles& t, const hostile_file& h) {
         const std::string folder = t.folder_with("font", h);
         char** names = nullptr;
         // count starts at -1 so the check proves the lister wrote 0.
         int32_t count = -1;
         kxgl_list_font_files(&names, &count, folder.c_str(), FONT_MAGIC_STROKE);
         EXPECT_EQ(count, 0);
         kxgl_font_loader_free_list(nullptr, names);
         return folder + "font";
       }},
      {"MicroType font list",
       [](const OutsideFiles& t, const hostile_file& h) {
         const std::string fonts = t.dir() + "mt_" + h.name + "/";
         const std::string folder = fonts + "MicroType/";
         mkdir(fonts.c_str(), 0700);
         mkdir(folder.c_str(), 0700);
         // An empty setzf.fco is created beside the link. The message the loop expects names
         // setzf.txt, the hostile link.
         fclose(fopen((folder + "setzf.fco").c_str(), "w"));
         EXPECT_EQ(symlink((t.dir() + h.name).c_str(), (folder + "setzf.txt").c_str()), 0);
         Kxgl_Font_Loader* loader = microtype_create_loader(fonts.c_str());
         kxgl_ref(loader);  // made with no reference: the unref below frees it
         char** names = nullptr;
         int32_t count = -1;
         microtype_list_fonts(loader, &names, &count);
         EXPECT_EQ(count, 0);
         // The list is freed through the loader's own free_list before the last reference goes.
         loader->free_list(loader, names);
         kxgl_unref(loader);
         return folder + "setzf.txt";
       }},
  };
  for (const reader& r : readers) {
    for (const hostile_file& h : kx_hostile_files) {
      // Each failure report says which reader and which hostile file it came from.
      SCOPED_TRACE(std::string(r.name) + " / " + h.name);
      errors_.clear();
      const std::string path = r.run(*this, h);
      // A substring search allows other messages too; on failure all captured text is printed.
      EXPECT_NE(errors_.text().find(path + " cannot be read (" + h.why + ")"), std::string::npos) << errors_.text();
    }
  }
}

TEST_F(OutsideFiles, ThePrinterPrologIsCopiedWhole) {
  FILE* prolog = fopen((dir() + "ps.prolog").c_str(), "w");
  fputs("/kx { moveto } def", prolog);
  fclose(prolog);
  // Here the variable holds the temp folder's path with no trailing slash, where ps.prolog was
  // just written.
  ScopedEnv env("KIVO_DATA", dir_.path().c_str());
  FILE* out = tmpfile();
  ASSERT_TRUE(ps_copy_prolog(out));
  rewind(out);
  char text[64] = "";
  // The 18 characters written come back followed by a newline: 19 bytes. text is zero-filled and
  // one byte short, so it stays terminated for the string check.
  EXPECT_EQ(fread(text, 1, sizeof text - 1, out), 19u);
  fclose(out);
  EXPECT_STREQ(text, "/kx { moveto } def\n");
  // A readable regular prolog must produce no error message.
  EXPECT_EQ(errors_.text(), "");
}

// A real folder among the fonts is usual and passed over without a word.
TEST_F(OutsideFiles, AFolderAmongTheFontsIsPassedOverQuietly) {
  const std::string folder = dir() + "fonts/";
  // The subfolder "old" is the only entry; it must yield no fonts and no message.
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  ASSERT_EQ(mkdir((folder + "old").c_str(), 0700), 0);
  char** names = nullptr;
  int32_t count = -1;
  kxgl_list_font_files(&names, &count, folder.c_str(), FONT_MAGIC_STROKE);
  EXPECT_EQ(count, 0);
  kxgl_font_loader_free_list(nullptr, names);
  EXPECT_EQ(errors_.text(), "");
}

}  // namespace
