// The PostScript and OpenGL glyph fonts without their back-ends: the
// imagemask procedures written for a text, and the byte-swapped rows made
// for glBitmap.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "graphics/kxgl/font_manager.h"
#include "graphics/kxgl/opengl/ogl_glyph_font.h"
#include "graphics/kxgl/postscript/ps_glyph_font.h"
#include "graphics/kxgl/wingdi/dc_glyph_font.h"
#include "graphics/kxgl/renderer.h"
#include "graphics/kxgl/kxgl_test_support.h"

namespace {

// Codes 'A' (10 x 2, x offset 1, y offset -1, advance 12) and 200 (a 1 x 1
// glyph); code 'B' has no bitmap but advances by 7.
struct sample_font {
  Kxgl_Char_Metric records[256] = {};
  uint16_t words[3] = {0xFFC0, 0x8040, 0x8000};
  sample_font() {
    records['A'] = {0, 10, 2, 1, -1, 12};
    records['B'] = {0, 0, 0, 0, 0, 7};
    records[200] = {2, 1, 1, 0, 0, 5};
  }
  Kxgl_Font* make(Kxgl_Font* (*factory)(Kxgl_Font_Desc*)) {
    Kxgl_Font_Desc desc{};
    desc.type_tag = KXGL_DESC_GLYPH_FONT;
    desc.name = const_cast<char*>("sample");
    desc.char_count = 256;
    desc.char_metrics = records;
    desc.bitmap_word_count = 3;
    desc.bitmap_words = words;
    Kxgl_Font* font = factory(&desc);
    if (font) kxgl_ref(font);
    return font;
  }
};

class PsGlyphFont : public kxgl_test::RecordTest {
 protected:
  void SetUp() override {
    RecordTest::SetUp();
    open();
    renderer = d->current_renderer;
    ASSERT_NE(renderer, nullptr);
  }
  // What the font writes for a text whose pen starts at (x, y).
  std::string written(Kxgl_Font* font, const char* text, float* x, float* y, uint8_t advance) {
    FILE* stream = tmpfile();
    if (!stream) return "no stream";
    ps_glyph_font_write_text(font, renderer, stream, text, -1, x, y, advance);
    std::string out(static_cast<size_t>(ftell(stream)), '\0');
    rewind(stream);
    size_t got = fread(out.data(), 1, out.size(), stream);
    fclose(stream);
    out.resize(got);
    return out;
  }
  // The translate line of a glyph drawn with its pen at (x, y).
  std::string translate(float x, float y, int dx, int dy) {
    renderer->ops->world_to_device(renderer, &x, &y);
    char line[80];
    snprintf(line, sizeof line, "%2.4f %2.4f translate", x + float(dx), y + float(dy));
    return line;
  }
  Kxgl_Renderer* renderer = nullptr;
};

TEST_F(PsGlyphFont, WritesOneImagemaskAGlyphOfSixteenPixelRows) {
  sample_font sample;
  Kxgl_Font* font = sample.make(ps_glyph_font_new);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->type_tag, KXGL_TAG_POSTSCRIPT_GLYPH_FONT);
  ASSERT_TRUE(font->realize(font));
  // The device data are the font's own words.
  EXPECT_EQ(static_cast<Kxgl_Glyph_Font*>(font)->device_data, sample.words);

  // 'B' has no bitmap but moves the pen; the 10-pixel glyph is a 16-pixel
  // mask whose right six columns are 0, bottom row first.
  float x = 20, y = 30;
  const std::string out = written(font, "BA", &x, &y, 1);
  const std::string expected = "gsave\n" + translate(27, 30, 1, -1) +
                               " 16 2 scale\n 16 2 true [16 0 0 2 0 0]\n {< FFC0 8040>}\nimagemask\ngrestore\n";
  EXPECT_EQ(out, expected);
  EXPECT_EQ(x, 20 + 7 + 12);
  EXPECT_EQ(y, 30);

  // Codes 128-255 are skipped without moving the pen; without the advance
  // flag the pen stays where it was.
  x = 20;
  EXPECT_EQ(written(font, "\xC8", &x, &y, 1), "");
  EXPECT_EQ(x, 20);
  EXPECT_NE(written(font, "A", &x, &y, 0), "");
  EXPECT_EQ(x, 20);

  // Another kind of font, or no text, writes nothing.
  Kxgl_Font* other = sample.make(dc_glyph_font_new);
  EXPECT_EQ(written(other, "A", &x, &y, 1), "");
  EXPECT_EQ(written(font, nullptr, &x, &y, 1), "");
  kxgl_release(other);
  kxgl_release(font);
}

TEST_F(PsGlyphFont, DefaultFontGSitsFiveRowsBelowThePen) {
  Kxgl_Font_Manager* manager = debugw_get_graphics_system()->font_manager;
  ASSERT_NE(manager, nullptr);
  Kxgl_Font* font = manager->get_font(manager, manager->find_font(manager, KXGL_DEFAULT_FONT_NAME, 2), 0, 2);
  ASSERT_NE(font, nullptr);
  ASSERT_EQ(font->type_tag, KXGL_TAG_POSTSCRIPT_GLYPH_FONT);
  float x = 10, y = 40;
  const std::string out = written(font, "g", &x, &y, 0);
  EXPECT_EQ(out.rfind("gsave\n" + translate(10, 40, 0, -5) + " 16 15 scale\n", 0), 0u) << out;
}

TEST(OglGlyphFont, RealizeSwapsTheBytesOfACopyOnce) {
  sample_font sample;
  Kxgl_Font* font = sample.make(ogl_glyph_font_make);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->type_tag, KXGL_TAG_OPENGL_GLYPH_FONT);
  EXPECT_EQ(font->device_kind, uint32_t(KXGL_DEVICE_OPENGL));
  ASSERT_TRUE(font->realize(font));
  auto* glyphs = static_cast<Kxgl_Glyph_Font*>(font);
  const auto* swapped = static_cast<const uint16_t*>(glyphs->device_data);
  ASSERT_NE(swapped, nullptr);
  EXPECT_NE(swapped, sample.words);
  EXPECT_EQ(swapped[0], 0xC0FF);
  EXPECT_EQ(swapped[1], 0x4080);
  EXPECT_EQ(sample.words[0], 0xFFC0);  // the font's words stay as they are
  EXPECT_TRUE(font->realize(font));
  EXPECT_EQ(glyphs->device_data, swapped);
  kxgl_release(font);

  // Without words there is nothing to realize.
  Kxgl_Font_Desc desc{};
  desc.type_tag = KXGL_DESC_GLYPH_FONT;
  desc.name = const_cast<char*>("empty");
  Kxgl_Font* empty = ogl_glyph_font_make(&desc);
  ASSERT_NE(empty, nullptr);
  kxgl_ref(empty);
  EXPECT_FALSE(empty->realize(empty));
  EXPECT_FALSE(empty->realized);
  kxgl_release(empty);
}

}  // namespace
