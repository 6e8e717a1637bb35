// TrueType fonts through OpenGL under OSMesa: the glyph caches hold
// FreeType's unhinted renderings, and the pixels drawn are those renderings
// at the pen.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "graphics/freetype/freetype_font.h"
#include "graphics/freetype/freetype_test_support.h"
#include "graphics/kxgl/flat_api.h"
#include "graphics/kxgl/opengl/ogl_test_support.h"

namespace {

using ft_test::Pixel;
using ft_test::Reference;
using ogl_test::Picture;

// Drawing size in pixels; shot rows count from the top, as the ft_test helpers expect.
constexpr int kWidth = 120, kHeight = 48;

class FreeTypeOpenGl : public ft_test::LoaderTest<ogl_test::OpenGlTest> {
 protected:
  void SetUp() override {
    LoaderTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // Sans and serif copies, so the cases cover two faces.
    for (const char* file : {"DejaVuSans.ttf", "DejaVuSerif.ttf"}) copy(file, file);
    ASSERT_TRUE(open_drawing(kWidth, kHeight));
    ASSERT_TRUE(hold_loader(OGLFreeTypeCreateFontLoader(folder.c_str())));
  }
  Ft_Font* open_font(const char* name, uint16_t size) {
    // Gives a font already realized, or null.
    return open_realized<Ft_Font>(name, size, KXGL_DEVICE_OPENGL);
  }
};

struct Case {
  const char* file;
  int points;
  const char* text;
};
// Each case draws all of its text's characters at one size; the sizes give different pixels per
// em.
const Case kCases[] = {{"DejaVuSans.ttf", 12, "Hg"}, {"DejaVuSerif.ttf", 18, "A1y"}, {"DejaVuSans.ttf", 9, "W-q@"}};

TEST_F(FreeTypeOpenGl, OpensOnlyForOpenGl) {
  // A family name opens the font too; the loader serves the OpenGL device only.
  Ft_Font* font = open_font("DejaVu Serif", 12);
  ASSERT_NE(font, nullptr);
  EXPECT_STREQ(font->name, "DejaVu Serif");
  EXPECT_EQ(font->device_kind, KXGL_DEVICE_OPENGL);
  EXPECT_EQ(font->map.flow, 1);
  EXPECT_EQ(loader->open_font(loader, "DejaVuSans.ttf", KXGL_DEVICE_WINGDI), nullptr);
  EXPECT_EQ(loader->open_font(loader, "DejaVuSans.ttf", KXGL_DEVICE_POSTSCRIPT), nullptr);
}

// Cache A: 1-bit rows bottom first; cache B: alpha = FreeType's coverage on five levels.
TEST_F(FreeTypeOpenGl, CachesHoldFreeTypesBitmapsAndPixmaps) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.text);
    Ft_Font* font = open_font(c.file, uint16_t(c.points));
    ASSERT_NE(font, nullptr);
    Reference ref(font_path(c.file));
    ref.size(c.points);
    for (const char* p = c.text; *p; p++) {
      const uint8_t code = uint8_t(*p);
      // Rendering in both modes fills both caches of the slot; map then describes the glyph's
      // image for the reads below.
      ASSERT_TRUE(font->render_glyph(font, code, code, 1));
      ASSERT_TRUE(font->render_glyph(font, code, code, 0));
      EXPECT_TRUE(font->glyph_cached(font, code, code));
      const Ft_Raster_Map& map = font->map;
      EXPECT_EQ(font->char_metrics[code].advance, ref.advance(code));
      const auto ink = ref.ink(code);
      EXPECT_FALSE(ink.empty());
      // Cache A rows are whole bytes: a glyph 10 pixels wide takes (10 + 7) / 8 = 2 bytes per row.
      EXPECT_EQ(ogl_test::cache_a_bits(font, code, (map.width + 7) / 8, map.rows),
                std::set<Pixel>(ink.begin(), ink.end()))
          << *p;
      // five_levels maps coverage 100 to levels[(400 + 127) / 255] = levels[2] = 128, and coverage
      // up to 31 to 0, which drops the pixel.
      EXPECT_EQ(ogl_test::cache_b_alpha(font, code, map.width, map.rows),
                ft_test::coverage_levels(ref, code, ft_test::five_levels))
          << *p;
    }
  }
}

// The text as OSMesa draws it, 1-bit and smoothed, against FreeType's rendering at the pen.
TEST_F(FreeTypeOpenGl, DrawnPixelsAreFreeTypesRenderingAtThePen) {
  for (const Case& c : kCases) {
    for (bool smooth : {false, true}) {
      SCOPED_TRACE(std::string(c.file) + " " + c.text + (smooth ? " smoothed" : " 1-bit"));
      clear_to_red_ink();
      // Smoothing is on only for this draw and is turned off right after, so the next case opens
      // and draws 1-bit.
      kxgl_set_smoothing(smooth ? 1 : 0);
      Ft_Font* font = open_font(c.file, uint16_t(c.points));
      ASSERT_NE(font, nullptr);
      kxgl_set_font(font);
      Reference ref(font_path(c.file));
      ref.size(c.points);
      const int pen_x = 7, pen_y = 17;
      float x = pen_x, y = pen_y;
      kxgl_draw_text(c.text, -1, &x, &y, 1);
      kxgl_set_smoothing(0);
      // Full red where the 1-bit ink falls, or when smoothed the five-level coverage, each glyph
      // at the rounded-advance pen.
      const auto [expected, pen] = ft_test::red_from_pen(
          ref, c.text, pen_x, pen_y, kHeight, smooth, ft_test::five_levels,
          [&](unsigned code) { return ref.advance(code); });
      EXPECT_EQ(x, float(pen));
      const Picture shot_ = shot();
      EXPECT_EQ(ogl_test::red_ink_mismatches(shot_, expected), 0)
          << ogl_test::picture(shot_, 0, 0, kWidth, kHeight, kRed);
    }
  }
}

TEST_F(FreeTypeOpenGl, SixteenBitTextsAndMarkersAlone) {
  Ft_Font* font = open_font("DejaVuSans.ttf", 12);
  ASSERT_NE(font, nullptr);
  kxgl_set_font(font);
  kxgl_set_color(RED);
  float x = 5, y = 10;
  kxgl_draw_text("Ab", -1, &x, &y, 1);
  const Picture eight_bit = shot();
  const float eight_bit_x = x;
  clear_to_red_ink();
  const uint16_t marker_only[] = {0xFEFF};
  x = 5;
  kxgl_draw_text(reinterpret_cast<const char*>(marker_only), sizeof marker_only, &x, &y, 1);
  EXPECT_EQ(x, 5);
  EXPECT_EQ(ogl_test::count(shot(), kRed), 0);
  // A leading 0xFFFE unit also draws as "Ab"; the pen resumes at 5, where the marker alone left
  // it.
  const uint16_t wide[] = {0xFFFE, 'A', 'b', 0, 'Z'};
  kxgl_draw_text(reinterpret_cast<const char*>(wide), sizeof wide, &x, &y, 1);
  EXPECT_EQ(x, eight_bit_x);
  EXPECT_EQ(shot().pixels, eight_bit.pixels);
  // The given length ends the text before any 0 unit: only 'A' advances the pen.
  float a_advance = 0;
  // Height and descent may be null when only the advance is wanted.
  font->char_advance(font, nullptr, &a_advance, nullptr, 'A', 0);
  const float before = x;
  kxgl_draw_text(reinterpret_cast<const char*>(wide), 4, &x, &y, 1);
  EXPECT_GT(a_advance, 0);
  EXPECT_EQ(x - before, a_advance);
  // The slot of 'A' now holds 0x0141 after it is drawn, both renderings of it.
  const uint16_t other[] = {0xFEFF, 0x0141};
  // 0x0141 goes into slot 0x41 and replaces 'A' there.
  kxgl_draw_text(reinterpret_cast<const char*>(other), sizeof other, &x, &y, 1);
  EXPECT_TRUE(font->glyph_cached(font, 0x0141, 0x41));
  EXPECT_FALSE(font->glyph_cached(font, 'A', 0x41));
  // Blending is left as it was found.
  kxgl_set_smoothing(1);
  kxgl_draw_text("Ab", -1, &x, &y, 1);
  kxgl_set_smoothing(0);
  // A smoothed draw must switch GL_BLEND back off.
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

TEST_F(FreeTypeOpenGl, HugeSizesAreCappedSoGlyphRecordsFit) {
  Ft_Font* font = open_font("DejaVuSans.ttf", 500);
  ASSERT_NE(font, nullptr);
  // 500 points are capped to 200 pixels per em, as on WinGDI.
  EXPECT_EQ(font->y_ppem, kFtLargestPointSize * 96 / 72);
  ASSERT_TRUE(font->render_glyph(font, 'W', 'W', 0));
  const Kxgl_Char_Metric& r = font->char_metrics['W'];
  EXPECT_EQ(r.height, font->y_ppem + 32);
  // The record stays within bytes: height 232, width at least 232, and the advance is the
  // 150-point one.
  EXPECT_GE(int(r.width), font->x_ppem + 32);
  Reference ref(font_path("DejaVuSans.ttf"));
  ref.size(kFtLargestPointSize);
  EXPECT_EQ(r.advance, ref.advance('W'));
}

TEST_F(FreeTypeOpenGl, CopiesOfOtherSizesDrawTheirOwnGlyphs) {
  Ft_Font* font = open_font("DejaVuSans.ttf", 10);
  ASSERT_NE(font, nullptr);
  Kxgl_Font* big = font->derive_size(font, 26);
  ASSERT_NE(big, nullptr);
  ASSERT_TRUE(big->realize(big));
  // The copy draws through the same function, yet with glyphs of its own size.
  EXPECT_EQ(big->draw_text, font->draw_text);
  Reference ref(font_path("DejaVuSans.ttf"));
  float w = 0, h = 0;
  big->text_extent(big, "MW", 2, &w, &h);
  ref.size(26);
  EXPECT_EQ(w, float(ref.advance('M') + ref.advance('W')));
  font->text_extent(font, "MW", 2, &w, &h);
  ref.size(10);
  EXPECT_EQ(w, float(ref.advance('M') + ref.advance('W')));
  kxgl_set_font(big);
  kxgl_set_color(RED);
  float x = 2, y = 12;
  kxgl_draw_text("M", 1, &x, &y, 1);
  ref.size(26);
  // The red pixel count equals the 1-bit ink of 'M' at 26 points, not at 10.
  EXPECT_EQ(ogl_test::count(shot(), kRed), int(ref.ink('M').size()));
}

}  // namespace
