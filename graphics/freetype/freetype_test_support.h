// FreeType's own view of a face for the font tests, independent of the
// loaders: sizes, advances and the ink of unhinted glyphs, by pixel; and the
// fixture the TrueType loader's tests share on either device.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "graphics/kxgl/font_loader_test_support.h"
#include "support/osi/temp_dir_test_support.h"

namespace ft_test {

const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/";

// A pixel as (x right of the pen, y of its bottom edge above the baseline).
using Pixel = std::pair<int, int>;

struct Reference {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  explicit Reference(const std::string& path) {
    if (FT_Init_FreeType(&library) == 0) FT_New_Face(library, path.c_str(), 0, &face);
  }
  ~Reference() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
  Reference(const Reference&) = delete;
  Reference& operator=(const Reference&) = delete;

  void size(int points) { FT_Set_Char_Size(face, 0, points * 64, 96, 96); }
  bool load(unsigned code) {
    return FT_Load_Glyph(face, FT_Get_Char_Index(face, code), FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0;
  }
  int advance(unsigned code) {
    load(code);
    return int((face->glyph->advance.x + 63) / 64);
  }
  // Ink of a character rendered 1-bit.
  std::vector<Pixel> ink(unsigned code) {
    std::vector<Pixel> out;
    load(code);
    FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO);
    const FT_Bitmap& b = face->glyph->bitmap;
    for (unsigned r = 0; r < b.rows; r++)
      for (unsigned c = 0; c < b.width; c++)
        if (b.buffer[r * unsigned(b.pitch) + c / 8] >> (7 - c % 8) & 1)
          out.push_back({face->glyph->bitmap_left + int(c), face->glyph->bitmap_top - 1 - int(r)});
    return out;
  }
  // Coverage (1 to 255) of a character rendered gray.
  std::map<Pixel, int> coverage(unsigned code) {
    std::map<Pixel, int> out;
    load(code);
    FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
    const FT_Bitmap& b = face->glyph->bitmap;
    for (unsigned r = 0; r < b.rows; r++)
      for (unsigned c = 0; c < b.width; c++)
        if (int v = b.buffer[r * unsigned(b.pitch) + c])
          out[{face->glyph->bitmap_left + int(c), face->glyph->bitmap_top - 1 - int(r)}] = v;
    return out;
  }
};

// The coverage of a character on a device's levels, where the level is not 0.
template <typename LevelOf>
std::map<Pixel, int> coverage_levels(Reference& ref, unsigned code, LevelOf level_of) {
  std::map<Pixel, int> out;
  for (auto [at, v] : ref.coverage(code))
    if (int level = level_of(v)) out[at] = level;
  return out;
}

// What FreeType inks for a text drawn from a pen, as pixels of a picture of
// the height (rows counted from the top), and the pen after the text;
// advance gives each character's advance in pixels.
template <typename Advance>
std::pair<std::set<Pixel>, int> ink_from_pen(Reference& ref, const char* text, int pen_x, int pen_y, int height,
                                             Advance advance) {
  std::set<Pixel> ink;
  int pen = pen_x;
  for (const char* p = text; *p; p++) {
    for (auto [dx, dy] : ref.ink(uint8_t(*p))) ink.insert({pen + dx, height - 1 - (pen_y + dy)});
    pen += advance(uint8_t(*p));
  }
  return {ink, pen};
}

// The red a text drawn in red from a pen should leave, by pixel (rows from
// the top), and the pen after the text: full red where FreeType inks, or
// when smoothed red_of(coverage) wherever that is not 0.
template <typename RedOf, typename Advance>
std::pair<std::map<Pixel, int>, int> red_from_pen(Reference& ref, const char* text, int pen_x, int pen_y, int height,
                                                  bool smooth, RedOf red_of, Advance advance) {
  std::map<Pixel, int> red;
  int pen = pen_x;
  for (const char* p = text; *p; p++) {
    if (smooth) {
      for (auto [at, r] : coverage_levels(ref, uint8_t(*p), red_of))
        red[{pen + at.first, height - 1 - (pen_y + at.second)}] = r;
    } else {
      for (auto [dx, dy] : ref.ink(uint8_t(*p))) red[{pen + dx, height - 1 - (pen_y + dy)}] = 255;
    }
    pen += advance(uint8_t(*p));
  }
  return {red, pen};
}

// A TrueType loader's fixture on a drawing fixture: a fonts folder whose
// TrueType folder holds the copies a test makes of installed faces. A
// derived SetUp goes on only when this one neither skipped nor failed.
template <typename Drawing>
class LoaderTest : public kxgl_test::FontLoaderTest<Drawing> {
 protected:
  void SetUp() override {
    kxgl_test::FontLoaderTest<Drawing>::SetUp();
    if (!std::filesystem::exists(std::string(kDejaVu) + "DejaVuSans.ttf"))
      GTEST_SKIP() << "fonts-dejavu-core is not installed";
    ASSERT_FALSE(dir.path().empty());
    folder = dir.path() + "/";
    std::filesystem::create_directory(folder + "TrueType");
  }
  // An installed face copied into the TrueType folder under a name.
  void copy(const char* from, const std::string& to) {
    std::filesystem::copy_file(std::string(kDejaVu) + from, font_path(to),
                               std::filesystem::copy_options::overwrite_existing);
  }
  std::string font_path(const std::string& name) { return folder + "TrueType/" + name; }

  temp_dir_for_tests dir{"ttf"};
  std::string folder;
};

// A coverage on the five levels of the TrueType fonts' gray images.
inline int five_levels(int coverage) {
  static const int levels[5] = {0, 64, 128, 192, 255};
  return levels[(coverage * 4 + 127) / 255];
}

}  // namespace ft_test
