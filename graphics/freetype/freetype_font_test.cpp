/*
 * Checks the WinGDI FreeType loader against FreeType's own reading of the same faces through
 * ft_test::Reference. The fixture copies two installed faces and a text file into a fresh TrueType
 * folder, clears a 120 by 48 drawing, sets red ink and holds a loader on that folder. Each test
 * then opens fonts by file or family name, realizes them, and compares names, metrics, advances,
 * cached glyphs and red pixels with the reference. The last tests follow the shared face's open
 * handles through /proc and feed broken files to both the loader and the font manager.
 */
#include "graphics/freetype/freetype_font.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "graphics/freetype/freetype_test_support.h"
#include "graphics/gl2win/graphics_system.h"
#include "graphics/kxgl/font_manager.h"
#include "graphics/kxgl/wingdi/dc_test_support.h"
#include "platform/os/file_bytes_test_support.h"
#include "support/osi/temp_dir_test_support.h"
#include "support/util/msg_capture.h"

namespace {

namespace fs = std::filesystem;
using dc_test::pixel;
using Pixels = std::set<std::pair<int, int>>;

using ft_test::Reference;
// The drawing's size in pixels. Pen y counts up from the bottom row while picture rows count down
// from the top, so a pen row y lands on row kHeight - 1 - y.
constexpr int kWidth = 120, kHeight = 48;

class FreeTypeFont : public ft_test::LoaderTest<dc_test::WinGdiTest> {
 protected:
  void SetUp() override {
    LoaderTest::SetUp();
    // The base SetUp skips when the installed faces are absent, and nothing below may run then.
    if (IsSkipped() || HasFatalFailure()) return;
    copy("DejaVuSans.ttf", "DejaVuSans.ttf");
    copy("DejaVuSansMono.ttf", "DejaVuSansMono.ttf");
    // A file without the .ttf ending, which the listing below must leave out.
    std::ofstream(font_path("notes.txt")) << "not a font";
    ASSERT_TRUE(open_cleared(kWidth, kHeight));
    // Every drawing test looks for this ink through red_pixels.
    kxgl_set_color(RED);
    ASSERT_TRUE(hold_loader(DCFreeTypeCreateFontLoader(folder.c_str())));
  }
  Ft_Font* open_font(const char* name, uint16_t size = 12) {
    return static_cast<Ft_Font*>(open_sized(name, size, KXGL_DEVICE_WINGDI));
  }
  // Pixels of the back buffer in the ink's red, as (column, row from the top).
  Pixels red_pixels() { return dc_test::pixels_of(back(), kRed); }
};

TEST_F(FreeTypeFont, ListsTrueTypeFilesAndFindsFamilies) {
  // The loader searches the TrueType folder under the fonts folder it was given, which ends in a
  // separator.
  EXPECT_EQ(std::string(loader->directory), folder + "TrueType/");
  char** names = nullptr;
  int32_t count = 0;
  loader->list_fonts(loader, &names, &count);
  ASSERT_NE(names, nullptr);
  std::set<std::string> listed(names, names + count);
  // The list holds count names followed by a null entry, and goes back through free_list.
  EXPECT_EQ(names[count], nullptr);
  EXPECT_EQ(listed, (std::set<std::string>{"DejaVuSans.ttf", "DejaVuSansMono.ttf"}));
  loader->free_list(loader, names);

  struct Case {
    const char* family;
    const char* file;
  } cases[] = {{"DejaVu Sans", "DejaVuSans.ttf"}, {"DejaVu Sans Mono", "DejaVuSansMono.ttf"},
               {"DejaVu", nullptr}, {"dejavu sans", nullptr}, {"", nullptr}};
  // Family names must match whole and in the same case: a prefix, a lower-case name and an empty
  // name find nothing.
  for (const Case& c : cases) {
    const char* file = loader->find_font_file(loader, c.family);
    EXPECT_EQ(file ? std::string(file) : "none", c.file ? c.file : "none") << c.family;
    // The found file name is the caller's to free; a null result goes to free too, which does
    // nothing with it.
    free(const_cast<char*>(file));
  }

  // A loader whose folder has no TrueType folder lists and finds nothing.
  temp_dir_for_tests empty("ttf_empty");
  Kxgl_Font_Loader* other = DCFreeTypeCreateFontLoader((empty.path() + "/").c_str());
  ASSERT_NE(other, nullptr);
  kxgl_ref(other);
  // A non-null start value proves that list_fonts writes null for an empty folder rather than
  // leaving the pointer as it was.
  names = reinterpret_cast<char**>(1);
  other->list_fonts(other, &names, &count);
  EXPECT_EQ(names, nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(other->find_font_file(other, "DejaVu Sans"), nullptr);
  EXPECT_EQ(other->open_font(other, "DejaVuSans.ttf", 0), nullptr);
  kxgl_unref(other);
}

TEST_F(FreeTypeFont, OpensByFileOrFamilyName) {
  // An upper-case extension and a name holding ".ttf" twice, both copies of the mono face.
  copy("DejaVuSansMono.ttf", "Plain.TTF");
  copy("DejaVuSansMono.ttf", "Odd.ttf.bak.ttf");
  struct Case {
    const char* name;
    const char* font_name;  // none: not opened
  } cases[] = {
      {"DejaVuSans.ttf", "DejaVu Sans"},          {"DejaVu Sans", "DejaVu Sans"},
      {"DejaVu Sans Mono", "DejaVu Sans Mono"},   {"Plain.TTF", "DejaVu Sans Mono"},
      {"Odd.ttf.bak", "DejaVu Sans Mono"},        {"DejaVuSans", nullptr},
      {"Missing.ttf", nullptr},                   {"DejaVu Serif", nullptr},
  };
  // Outcomes from the table: "Plain.TTF" opens, "Odd.ttf.bak" reaches Odd.ttf.bak.ttf, while
  // "DejaVuSans" opens nothing. Every font that opens is a scalable outline font of 256 characters
  // at 2 bytes each, named by the face's family.
  for (const Case& c : cases) {
    Ft_Font* font = open_font(c.name);
    if (!c.font_name) {
      EXPECT_EQ(font, nullptr) << c.name;
      continue;
    }
    ASSERT_NE(font, nullptr) << c.name;
    EXPECT_STREQ(font->name, c.font_name);
    EXPECT_EQ(font->kind, KXGL_FONT_KIND_OUTLINE);
    EXPECT_EQ(font->device_kind, KXGL_DEVICE_WINGDI);
    EXPECT_EQ(font->bytes_per_char, 2);
    EXPECT_EQ(font->scalable, 1);
    EXPECT_EQ(font->char_count, 256);
  }
  // Other device kinds are not this loader's.
  EXPECT_EQ(loader->open_font(loader, "DejaVuSans.ttf", KXGL_DEVICE_OPENGL), nullptr);
  // The OpenGL loader likewise refuses WinGDI, and the UX and PS entries give no loader at all.
  Kxgl_Font_Loader* ogl = OGLFreeTypeCreateFontLoader(folder.c_str());
  ASSERT_NE(ogl, nullptr);
  kxgl_ref(ogl);
  EXPECT_EQ(ogl->device_kind, KXGL_DEVICE_OPENGL);
  EXPECT_EQ(ogl->open_font(ogl, "DejaVuSans.ttf", KXGL_DEVICE_WINGDI), nullptr);
  kxgl_unref(ogl);
  EXPECT_EQ(UXFreeTypeCreateFontLoader(folder.c_str()), nullptr);
  EXPECT_EQ(PSFreeTypeCreateFontLoader(folder.c_str()), nullptr);
}

TEST_F(FreeTypeFont, MetricsFollowTheFaceTables) {
  Reference ref(font_path("DejaVuSans.ttf"));
  ASSERT_NE(ref.face, nullptr);
  auto* head = static_cast<TT_Header*>(FT_Get_Sfnt_Table(ref.face, FT_SFNT_HEAD));
  auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(ref.face, FT_SFNT_HHEA));
  ASSERT_TRUE(head && hhea);
  for (int points : {8, 12, 24, 40}) {
    Ft_Font* font = open_font("DejaVuSans.ttf", uint16_t(points));
    ASSERT_NE(font, nullptr);
    ASSERT_TRUE(font->realize(font)) << points;
    ref.size(points);
    const int ppem = ref.face->size->metrics.y_ppem;
    EXPECT_EQ(font->y_ppem, ppem);
    EXPECT_EQ(font->x_ppem, int(ref.face->size->metrics.x_ppem));
    Kxgl_Font_Metrics m{};
    ASSERT_TRUE(font->get_metrics(font, &m));
    // The metrics are the head table's box scaled with integer division: a yMax of 2000 units in a
    // 2048-unit em at 16 pixels per em gives 15, and a line gap of 3.75.
    const int height = head->yMax * ppem / head->Units_Per_EM;
    EXPECT_EQ(m.height, float(height)) << points;
    EXPECT_EQ(m.line_gap, float(height) / 4);
    EXPECT_EQ(m.width, float(head->xMax * ppem / head->Units_Per_EM));
    // hhea's Descender is negative, so the negated scaled value is a positive descent below the
    // pen.
    EXPECT_EQ(m.y_offset, float(-(hhea->Descender * ppem / head->Units_Per_EM)));
    EXPECT_GT(m.y_offset, 0);
  }
  // 12 points at 96 dots per inch: 16 pixels per em.
  EXPECT_EQ(static_cast<Ft_Font*>(fonts[1])->y_ppem, 16);
}

TEST_F(FreeTypeFont, TextExtentsAddTheRoundedUpAdvances) {
  Ft_Font* font = open_font("DejaVuSans.ttf", 24);
  ASSERT_NE(font, nullptr);
  ASSERT_TRUE(font->realize(font));
  Reference ref(font_path("DejaVuSans.ttf"));
  ref.size(24);
  float width = -1, height = -1;
  font->text_extent(font, "Wig 1.5", -1, &width, &height);
  int expected = 0;
  // Reference rounds each advance up to whole pixels, (x + 63) / 64 in 1/64 pixel, so 9.2 pixels
  // counts as 10; the expected width is their sum. A length of -1 runs to the 0 byte.
  for (const char* c = "Wig 1.5"; *c; c++) expected += ref.advance(uint8_t(*c));
  EXPECT_EQ(width, float(expected));
  EXPECT_EQ(height, font->metrics.height);

  // Byte 0xE9 counts, 0xFF does not.
  font->text_extent(font, "\xE9\xFF", 2, &width, &height);
  EXPECT_EQ(width, float(ref.advance(0xE9)));

  // A 16-bit text counts its units after the marker, up to its length or a 0 unit.
  const uint16_t wide[] = {0xFEFF, 'W', 'i', 0, 'g'};
  // The length is in bytes: sizeof wide is 10, five units. The 0xFEFF marker opens the 16-bit text
  // and the 0 unit stops it before 'g'.
  font->text_extent(font, reinterpret_cast<const char*>(wide), sizeof wide, &width, &height);
  EXPECT_EQ(width, float(ref.advance('W') + ref.advance('i')));
  // 4 bytes hold only the marker and 'W'.
  font->text_extent(font, reinterpret_cast<const char*>(wide), 4, &width, &height);
  EXPECT_EQ(width, float(ref.advance('W')));

  float h = 0, advance = 0, descent = 0;
  font->char_advance(font, &h, &advance, &descent, 'W', 0);
  EXPECT_EQ(advance, float(ref.advance('W')));
  EXPECT_EQ(descent, font->metrics.y_offset);
  // Without a font the extent comes back as 0 by 0.
  font->text_extent(nullptr, "W", 1, &width, &height);
  EXPECT_EQ(width, 0);
  EXPECT_EQ(height, 0);
}

TEST_F(FreeTypeFont, DrawnInkIsFreeTypesRenderingAtThePen) {
  struct Case {
    const char* font;
    int points;
    const char* text;
  } cases[] = {{"DejaVuSans.ttf", 12, "Hg"}, {"DejaVuSans.ttf", 18, "A1y"}, {"DejaVuSansMono.ttf", 10, "W-q"}};
  for (const Case& c : cases) {
    // Each case starts from a cleared drawing, so red_pixels sees only its own text.
    clear_to_red_ink();
    Ft_Font* font = open_font(c.font, uint16_t(c.points));
    ASSERT_NE(font, nullptr);
    ASSERT_TRUE(font->realize(font));
    kxgl_set_font(font);
    Reference ref(font_path(c.font));
    ref.size(c.points);
    // ink_from_pen sets each reference glyph at the pen and moves the pen by the rounded advance,
    // so the drawn pen must also end where the reference's does.
    const int pen_x = 7, pen_y = 17;
    float x = pen_x, y = pen_y;
    kxgl_draw_text(c.text, -1, &x, &y, 1);
    const auto [expected, pen] =
        ft_test::ink_from_pen(ref, c.text, pen_x, pen_y, kHeight, [&](unsigned code) { return ref.advance(code); });
    EXPECT_EQ(x, float(pen)) << c.text;
    // Text runs along the row, so y stays put.
    EXPECT_EQ(y, float(pen_y));
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(red_pixels(), expected) << c.text << "\n" << dc_test::picture(back(), 0, 0, kWidth, kHeight, kRed);
    // The dirty area covers the ink.
    for (auto [px, py] : expected) {
      EXPECT_LE(back()->dirty.left, px);
      EXPECT_GE(back()->dirty.right, px);
      EXPECT_LE(back()->dirty.top, py);
      EXPECT_GE(back()->dirty.bottom, py);
    }
  }
}

TEST_F(FreeTypeFont, FewExactPixelsOfACapitalH) {
  // 'H' of DejaVu Sans at 12 points: two stems joined by a bar, standing on the pen's row.
  Ft_Font* font = open_font("DejaVuSans.ttf", 12);
  ASSERT_NE(font, nullptr);
  ASSERT_TRUE(font->realize(font));
  kxgl_set_font(font);
  float x = 10, y = 10;
  kxgl_draw_text("H", 1, &x, &y, 0);
  EXPECT_EQ(x, 10);
  // Pen y 10, counted from the bottom, is row 48 - 1 - 10 = 37 from the top.
  const int base = kHeight - 1 - 10;
  int lowest = -1, highest = kHeight, left = kWidth;
  for (auto [px, py] : red_pixels()) {
    lowest = std::max(lowest, py);
    highest = std::min(highest, py);
    left = std::min(left, px);
  }
  EXPECT_EQ(lowest, base);            // on the baseline's row
  EXPECT_EQ(base - highest + 1, 12);  // cap height 0.73 em of 16 pixels, rounded by the scan converter
  // Left bearing 201/2048 em, 1.57 pixels: column 1's centre lies outside the stem.
  EXPECT_EQ(left, 10 + 2);
}

TEST_F(FreeTypeFont, OnlyTheGlyphsOfNumbersStayCached) {
  Ft_Font* font = open_font("DejaVuSans.ttf", 12);
  ASSERT_NE(font, nullptr);
  ASSERT_TRUE(font->realize(font));
  // Realizing makes the glyphs of "ABC 123 abc".
  for (char c : std::string("ABC 123 abc")) EXPECT_TRUE(font->glyph_cached(font, uint8_t(c), uint8_t(c))) << c;
  kxgl_set_font(font);
  float x = 2, y = 10;
  // Drawing keeps the glyphs of "12.5" cached, but not those of "xyzA", 'A' included, though
  // realizing had made it.
  kxgl_draw_text("12.5", -1, &x, &y, 1);
  kxgl_draw_text("xyzA", -1, &x, &y, 1);
  for (char c : std::string("12.5")) EXPECT_TRUE(font->glyph_cached(font, uint8_t(c), uint8_t(c))) << c;
  for (char c : std::string("xyzA")) EXPECT_FALSE(font->glyph_cached(font, uint8_t(c), uint8_t(c))) << c;

  // A slot shared by 0x0041 and 0x0141 holds the one drawn last.
  const uint16_t a_ring[] = {0xFEFF, 0x0141};
  const uint16_t plain_a = 'A';
  // The second argument names the slot, here the low byte 0x41 that 0x0141 also uses.
  font->render_glyph(font, plain_a, 0x41, 0);
  EXPECT_TRUE(font->glyph_cached(font, 0x41, 0x41));
  // sizeof a_ring is 4 bytes: the marker and 0x0141.
  kxgl_draw_text(reinterpret_cast<const char*>(a_ring), sizeof a_ring, &x, &y, 1);
  EXPECT_FALSE(font->glyph_cached(font, 0x41, 0x41));
}

TEST_F(FreeTypeFont, SixteenBitTextsDrawAsTheirEightBitTwins) {
  Ft_Font* font = open_font("DejaVuSans.ttf", 12);
  ASSERT_NE(font, nullptr);
  ASSERT_TRUE(font->realize(font));
  kxgl_set_font(font);
  float x = 5, y = 10;
  kxgl_draw_text("Ab", -1, &x, &y, 1);
  const Pixels eight_bit = red_pixels();
  const float eight_bit_x = x;
  clear_to_red_ink();

  const uint16_t marker_only[] = {0xFEFF};
  x = 5;
  // The marker alone is an empty 16-bit text: no ink, and the pen stays at 5.
  kxgl_draw_text(reinterpret_cast<const char*>(marker_only), sizeof marker_only, &x, &y, 1);
  EXPECT_EQ(x, 5);
  EXPECT_TRUE(red_pixels().empty());

  const uint16_t wide[] = {0xFEFF, 'A', 'b', 0, 'Z'};
  // The pen still starts at 5; the 0 unit stops before 'Z', so pixels and pen match "Ab" exactly.
  kxgl_draw_text(reinterpret_cast<const char*>(wide), sizeof wide, &x, &y, 1);
  EXPECT_EQ(x, eight_bit_x);
  EXPECT_EQ(red_pixels(), eight_bit);

  // The given length ends the text before any 0 unit: "Ab" cut after 'A'.
  clear_to_red_ink();
  x = 5;
  kxgl_draw_text("A", 1, &x, &y, 1);
  const Pixels just_a = red_pixels();
  const float just_a_x = x;
  clear_to_red_ink();
  x = 5;
  // 4 bytes cover the marker and 'A'.
  kxgl_draw_text(reinterpret_cast<const char*>(wide), 4, &x, &y, 1);
  EXPECT_EQ(x, just_a_x);
  EXPECT_EQ(red_pixels(), just_a);
  // Shows that the comparisons above are not trivially equal.
  EXPECT_NE(just_a, eight_bit);
}

TEST_F(FreeTypeFont, PerSizeCopiesShareTheFaceAndOutliveNothing) {
  Ft_Font* font = open_font("DejaVuSans.ttf", 12);
  ASSERT_NE(font, nullptr);
  // Asking again for 24 gives the same copy, and asking for the font's own size gives the font
  // itself.
  Kxgl_Font* copy = font->derive_size(font, 24);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(font->derive_size(font, 24), copy);
  EXPECT_EQ(font->derive_size(font, 12), font);
  EXPECT_EQ(static_cast<Ft_Font*>(copy)->share, font->share);
  EXPECT_STREQ(copy->name, "DejaVu Sans");
  ASSERT_TRUE(copy->realize(copy));
  ASSERT_TRUE(font->realize(font));
  // 24 points at 96 dots per inch: 24 * 96 / 72 = 32 pixels per em.
  EXPECT_EQ(static_cast<Ft_Font*>(copy)->y_ppem, 32);
  // The copies set the shared face's size before each glyph.
  float w12 = 0, w24 = 0, h = 0;
  // The copy is current while the 12-point font is measured, so each measure must set the shared
  // face's size itself.
  kxgl_set_font(copy);
  font->text_extent(font, "m", 1, &w12, &h);
  copy->text_extent(copy, "m", 1, &w24, &h);
  Reference ref(font_path("DejaVuSans.ttf"));
  ref.size(24);
  EXPECT_EQ(w24, float(ref.advance('m')));
  ref.size(12);
  EXPECT_EQ(w12, float(ref.advance('m')));
  float x = 5, y = 10;
  kxgl_draw_text("m", 1, &x, &y, 1);
  // Drawing uses the current font, the copy, so the pen moves by the 24-point width.
  EXPECT_EQ(x, 5 + w24);
}

TEST_F(FreeTypeFont, HugeSizesAreCappedSoGlyphRecordsFit) {
  Ft_Font* font = open_font("DejaVuSans.ttf", 400);
  ASSERT_NE(font, nullptr);
  ASSERT_TRUE(font->realize(font));
  // The 400 points asked are capped at 150: 150 * 96 / 72 = 200 pixels per em.
  EXPECT_EQ(font->y_ppem, kFtLargestPointSize * 96 / 72);
  ASSERT_TRUE(font->glyph_cached(font, 'A', 'A'));
  const Kxgl_Char_Metric& r = font->char_metrics['A'];
  // The record's height is the em plus 32, 232, still under 256; its width is at least 216.
  EXPECT_EQ(r.height, font->y_ppem + 32);
  EXPECT_GE(int(r.width), font->x_ppem + 16);
  EXPECT_GT(r.advance, 100);
}

// A bitmap font FreeType reads but that has no TrueType tables: an installed
// PCF font when there is one, else the header of an empty one.
std::string pcf_bytes() {
  // Either installed file's bytes come back as stored.
  for (const char* path : {"/usr/share/fonts/X11/misc/6x13-ISO8859-1.pcf.gz", "/usr/share/fonts/X11/misc/7x13.pcf.gz"})
    if (fs::exists(path)) return os_test::file_bytes<std::string>(path);
  return std::string("\1fcp\0\0\0\0", 8);
}

// The open maps and descriptors of a file in this process.
int open_handles_of(const std::string& path) {
  // Counts the lines of the process's memory maps naming the path, plus the open descriptors
  // linking to it.
  int n = 0;
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) n += line.find(path) != std::string::npos;
  // With an error code, read_symlink does not throw for a descriptor that closes while the folder
  // is read, such as the iterator's own.
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    n += fs::read_symlink(entry.path(), error) == path;
  }
  return n;
}

TEST_F(FreeTypeFont, TheFaceIsClosedAfterItsLastUser) {
  const std::string path = font_path("DejaVuSansMono.ttf");
  // The test copy is fresh, so nothing holds it yet.
  ASSERT_EQ(open_handles_of(path), 0);
  Kxgl_Font* font = loader->open_font(loader, "DejaVuSansMono.ttf", KXGL_DEVICE_WINGDI);
  ASSERT_NE(font, nullptr);
  kxgl_ref(font);
  EXPECT_GT(open_handles_of(path), 0);
  Kxgl_Font* copy = font->derive_size(font, 30);
  ASSERT_NE(copy, nullptr);
  ASSERT_TRUE(copy->realize(copy));
  // The family search opens and closes every face it reads.
  free(const_cast<char*>(loader->find_font_file(loader, "DejaVu Sans")));
  kxgl_set_font(copy);
  float x = 2, y = 10;
  kxgl_draw_text("Mx", -1, &x, &y, 1);
  kxgl_set_font(nullptr);
  EXPECT_GT(open_handles_of(path), 0);
  EXPECT_EQ(open_handles_of(font_path("DejaVuSans.ttf")), 0);
  // Dropping the font also releases the 30-point copy, the face's last user, and with it every map
  // and descriptor of the file.
  kxgl_unref(font);  // the copy hangs in the font's chain of sizes
  EXPECT_EQ(open_handles_of(path), 0);
}

TEST_F(FreeTypeFont, BadFilesAreNamedAndRefused) {
  const std::string good = font_path("DejaVuSans.ttf");
  const std::string bytes = os_test::file_bytes<std::string>(good);
  ASSERT_GT(bytes.size(), 4096u);
  std::string corrupted = bytes;
  // After the 12-byte sfnt header come the 16-byte table records; the first 20 are overwritten
  // with 0xFF.
  for (size_t i = 12; i < 12 + 16 * 20 && i < corrupted.size(); i++) corrupted[i] = char(0xFF);  // table records
  struct Case {
    const char* file;
    std::string content;
  } cases[] = {{"Empty.ttf", ""},
               {"Short.ttf", bytes.substr(0, 40)},
               {"Truncated.ttf", bytes.substr(0, bytes.size() / 3)},
               {"Corrupt.ttf", corrupted},
               {"Text.ttf", std::string(3000, 'x')},
               {"Bitmap.ttf", pcf_bytes()}};
  for (const Case& c : cases) {
    std::ofstream(font_path(c.file), std::ios::binary) << c.content;
    // Collects what is reported through msg_error_hook while it lives, for the checks below.
    msg_capture errors(msg_error_hook);
    Ft_Font* font = open_font(c.file);
    if (font) {
      // FreeType may accept a cut face lazily: it must then draw without harm.
      (void)font->realize(font);
      kxgl_set_font(font);
      float x = 1, y = 10;
      kxgl_draw_text("Ag1", -1, &x, &y, 1);
      kxgl_set_font(nullptr);
      continue;
    }
    // A refused file is reported by name together with the default font's name.
    EXPECT_NE(errors.text().find(c.file), std::string::npos) << c.file << ": " << errors.text();
    EXPECT_NE(errors.text().find(KXGL_DEFAULT_FONT_NAME), std::string::npos) << errors.text();
  }
  // Loading all fonts skips the bad files and keeps the good ones.
  Kxgl_Font_Manager* manager = debugw_get_graphics_system()->font_manager;
  ASSERT_NE(manager, nullptr);
  msg_capture errors(msg_error_hook);
  const int32_t before = manager->font_count;
  // At least the two good faces load, and the bad files still get reported, Empty.ttf among them.
  EXPECT_GE(loader->load_all(loader, manager), 2);
  EXPECT_GE(manager->font_count, before + 2);
  EXPECT_NE(manager->find_font(manager, "DejaVu Sans Mono", KXGL_DEVICE_WINGDI), -1);
  EXPECT_NE(errors.text().find("Empty.ttf"), std::string::npos);
  // The font manager gives the default font for a file it cannot open.
  ASSERT_TRUE(manager->add_loader(manager, loader));
  manager->create_default_fonts(manager);  // the WinGDI one at least
  const int32_t fallback = manager->find_font(manager, KXGL_DEFAULT_FONT_NAME, KXGL_DEVICE_WINGDI);
  ASSERT_GE(fallback, 0);
  // The manager answers a file its loader refuses with the index of the default font.
  EXPECT_EQ(manager->find_font(manager, "Empty.ttf", KXGL_DEVICE_WINGDI), fallback);
  EXPECT_EQ(manager->find_font(manager, "Bitmap.ttf", KXGL_DEVICE_WINGDI), fallback);
}

}  // namespace
