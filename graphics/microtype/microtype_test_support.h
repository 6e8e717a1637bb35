// A MicroType folder for the tests: two collections served over DejaVu
// outline fonts, "dejavuzf" (Sans 0, Serif 1) and "monozf" (Sans Mono 0),
// and the fixture of a MicroType loader's tests on either device.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <filesystem>
#include <fstream>
#include <string>

#include "graphics/freetype/freetype_test_support.h"
#include "graphics/kxgl/font_loader_test_support.h"
#include "graphics/microtype/microtype_font.h"
#include "platform/ufst/ufst.h"
#include "support/osi/temp_dir_test_support.h"

namespace mt_test {

inline bool have_dejavu() {
  return std::filesystem::exists(std::string(ft_test::kDejaVu) + "DejaVuSansMono.ttf") &&
         std::filesystem::exists(std::string(ft_test::kDejaVu) + "DejaVuSerif.ttf");
}

inline void write(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Makes <fonts>/MicroType with the two collections; fonts ends in '/'.
inline void make_folder(const std::string& fonts) {
  namespace fs = std::filesystem;
  const std::string dir = fonts + "MicroType/";
  fs::create_directories(dir);
  for (const char* file : {"DejaVuSans.ttf", "DejaVuSerif.ttf", "DejaVuSansMono.ttf"})
    fs::copy_file(std::string(ft_test::kDejaVu) + file, dir + file, fs::copy_options::overwrite_existing);
  write(dir + "dejavuzf.fco", "");
  write(dir + "dejavuzf.txt", std::string(kUfstListSignature) +
                                  "DejaVu collection\nDejaVu Sans(dejavuzf.fco,0)\nDejaVu Serif(dejavuzf.fco,1)\n");
  write(dir + "monozf.fco", "");
  write(dir + "monozf.txt", std::string(kUfstListSignature) + "mono\nDejaVu Sans Mono(monozf.fco,0)");
}

// A MicroType loader's fixture on a drawing fixture: a fonts folder with the
// two collections, and the kit started afresh by each test and ended after
// it, once its fonts are gone. A derived SetUp goes on only when this one
// neither skipped nor failed.
template <typename Drawing>
class LoaderTest : public kxgl_test::FontLoaderTest<Drawing> {
 protected:
  void SetUp() override {
    kxgl_test::FontLoaderTest<Drawing>::SetUp();
    microtype_end_kit();
    if (!have_dejavu()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    ASSERT_FALSE(dir.path().empty());
    folder = dir.path() + "/";
    make_folder(folder);
  }
  void TearDown() override {
    this->release_fonts();
    microtype_end_kit();
    kxgl_test::FontLoaderTest<Drawing>::TearDown();
  }
  std::string ttf(const char* file) { return folder + "MicroType/" + file; }

  temp_dir_for_tests dir{"microtype"};
  std::string folder;
};

// The black box of FreeType's unhinted glyph, rounded out to whole pixels.
struct Box {
  int left, bottom, right, top;
  int width() const { return right - left; }
  int depth() const { return top - bottom; }
};
inline Box black_box(ft_test::Reference& ref, unsigned code) {
  ref.load(code);
  FT_BBox b;
  FT_Outline_Get_CBox(&ref.face->glyph->outline, &b);
  return Box{int((b.xMin & ~63) / 64), int((b.yMin & ~63) / 64), int(((b.xMax + 63) & ~63) / 64),
             int(((b.yMax + 63) & ~63) / 64)};
}

// The advance of a MicroType glyph: its black width and left bearing.
inline int advance(ft_test::Reference& ref, unsigned code) {
  const Box b = black_box(ref, code);
  return b.width() + b.left;
}

// The 4-bit level of a coverage, as the kit's gray rasteriser gives it.
inline int four_bits(int coverage) { return (coverage * 15 + 127) / 255; }

}  // namespace mt_test
