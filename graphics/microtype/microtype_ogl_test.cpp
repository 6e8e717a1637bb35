// MicroType fonts through OpenGL under OSMesa: the kit's glyphs, 1-bit and
// gray, against FreeType's rendering of the faces the collections name.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "graphics/kxgl/flat_api.h"
#include "graphics/kxgl/opengl/ogl_test_support.h"
#include "graphics/microtype/microtype_test_support.h"

namespace {

using ft_test::Pixel;
using ft_test::Reference;
using ogl_test::Picture;

constexpr int kWidth = 140, kHeight = 50;

// A coverage as the kit's gray glyphs give it, alpha or red: 16 levels over 0 to 255.
int kit_level(int coverage) { return mt_test::four_bits(coverage) * 17; }

class MicroTypeOpenGl : public mt_test::LoaderTest<ogl_test::OpenGlTest> {
 protected:
  void SetUp() override {
    LoaderTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // Base SetUp may skip when DejaVu is missing; stopping here keeps the drawing and loader from
    // being set up over an empty folder.
    ASSERT_TRUE(open_drawing(kWidth, kHeight));
    ASSERT_TRUE(hold_loader(OGLMicroTypeCreateFontLoader(folder.c_str())));
  }
  Mt_Font* open_font(const char* name, uint16_t size) {
    return open_realized<Mt_Font>(name, size, KXGL_DEVICE_OPENGL);
  }
};

struct Case {
  const char* name;
  const char* file;
  int points;
  const char* text;
};
// Each name is a line of the generated collection lists, face(collection, index); file is the
// TrueType copy FreeType renders as the reference.
const Case kCases[] = {{"DejaVu Sans(dejavuzf.fco,0)", "DejaVuSans.ttf", 12, "Hg"},
                       {"DejaVu Serif(dejavuzf.fco,1)", "DejaVuSerif.ttf", 18, "W1y"},
                       {"DejaVu Sans Mono(monozf.fco,0)", "DejaVuSansMono.ttf", 9, "q@"}};

// Cache A: 1-bit rows bottom first; cache B: alpha = FreeType's coverage on 16 levels.
TEST_F(MicroTypeOpenGl, GlyphsAreFreeTypesBitmapsAndPixmaps) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    Mt_Font* font = open_font(c.name, uint16_t(c.points));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->device_kind, KXGL_DEVICE_OPENGL);
    Reference ref(ttf(c.file));
    ref.size(c.points);
    for (const char* p = c.text; *p; p++) {
      const uint8_t code = uint8_t(*p);
      const mt_test::Box box = mt_test::black_box(ref, code);
      // The last argument selects the cache checked after the call: 0 here against cache A, 1
      // below against cache B.
      ASSERT_TRUE(gray_timing_text(font, code, code, 0));
      const Kxgl_Char_Metric& r = font->char_metrics[code];
      EXPECT_EQ(r.width, box.width());
      EXPECT_EQ(r.height, box.depth());
      // The offsets undo the box corner: left -1 gives x_offset 1, and y_offset = depth - top =
      // -bottom, so a descender reaching bottom -3 gives 3.
      EXPECT_EQ(r.x_offset, -box.left);
      EXPECT_EQ(r.y_offset, box.depth() - box.top);
      // Advance is black width plus left bearing with no right bearing: left 1, width 7 gives 8.
      EXPECT_EQ(r.advance, mt_test::advance(ref, code));
      // In the 1-bit render map.width is the row stride in bytes, kept to a multiple of 4.
      const int bytes_per_row = font->map.width;
      EXPECT_EQ(bytes_per_row % 4, 0);
      const auto ink = ref.ink(code);
      EXPECT_EQ(ogl_test::cache_a_bits(font, code, bytes_per_row, font->map.rows),
                std::set<Pixel>(ink.begin(), ink.end()))
          << *p;

      ASSERT_TRUE(gray_timing_text(font, code, code, 1));
      // In the gray render a row holds one byte per pixel, so map.width equals the glyph width.
      EXPECT_EQ(font->map.width, box.width());
      EXPECT_EQ(ogl_test::cache_b_alpha(font, code, font->map.width, r.height),
                ft_test::coverage_levels(ref, code, kit_level))
          << *p;
    }
  }
}

TEST_F(MicroTypeOpenGl, DrawnPixelsAreFreeTypesRenderingAtThePen) {
  for (const Case& c : kCases) {
    for (bool smooth : {false, true}) {
      SCOPED_TRACE(std::string(c.text) + (smooth ? " smoothed" : " 1-bit"));
      clear_to_red_ink();
      Mt_Font* font = open_font(c.name, uint16_t(c.points));
      ASSERT_NE(font, nullptr);
      kxgl_set_font(font);
      kxgl_set_smoothing(smooth ? 1 : 0);
      Reference ref(ttf(c.file));
      ref.size(c.points);
      const int pen_x = 9, pen_y = 18;
      float x = pen_x, y = pen_y;
      // The last argument 1 moves x past the text, so x can be checked against the reference pen
      // below.
      kxgl_draw_text(c.text, -1, &x, &y, 1);
      // Smoothing is drawing state that outlives this draw, so it is turned back off before the
      // next case.
      kxgl_set_smoothing(0);
      const auto [expected, pen] = ft_test::red_from_pen(
          ref, c.text, pen_x, pen_y, kHeight, smooth, kit_level,
          [&](unsigned code) { return mt_test::advance(ref, code); });
      EXPECT_EQ(x, float(pen));
      const Picture picture = shot();
      EXPECT_EQ(ogl_test::red_ink_mismatches(picture, expected), 0)
          << ogl_test::picture(picture, 0, 0, kWidth, kHeight, kRed);
      // Smoothed text must not leave blending on for later drawing.
      EXPECT_FALSE(glIsEnabled(GL_BLEND));
      // Nothing stays cached.
      for (const char* p = c.text; *p; p++) {
        EXPECT_EQ(font->cache_a[uint8_t(*p)], nullptr);
        EXPECT_EQ(font->cache_b[uint8_t(*p)], nullptr);
      }
    }
  }
}

TEST_F(MicroTypeOpenGl, ASpaceIsBlankWithHalfTheWidthOfN) {
  Mt_Font* font = open_font("DejaVu Sans(dejavuzf.fco,0)", 14);
  ASSERT_NE(font, nullptr);
  Reference ref(ttf("DejaVuSans.ttf"));
  ref.size(14);
  kxgl_set_font(font);
  kxgl_set_color(RED);
  for (bool smooth : {false, true}) {
    kxgl_set_smoothing(smooth ? 1 : 0);
    float x = 4, y = 10;
    kxgl_draw_text("   ", -1, &x, &y, 1);
    // A space advances half the black width of n, halved in integers: a width of 7 gives 3 per
    // space, so x ends at 13.
    EXPECT_EQ(x, 4 + 3 * (mt_test::black_box(ref, 'n').width() / 2));
    // Spaces put no red ink on the drawing in either mode.
    EXPECT_EQ(ogl_test::count(shot(), kRed), 0);
  }
  kxgl_set_smoothing(0);
}

}  // namespace
