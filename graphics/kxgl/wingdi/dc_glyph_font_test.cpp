/*
 * Tests WinGDI glyph fonts by drawing text onto an 80 by 40 back buffer and comparing the red
 * pixels with ink computed straight from each glyph's bitmap words. The fixture opens a driver,
 * clears to black, takes the font manager's default font (which must be a WinGDI glyph font) and
 * sets red. The tests cover pen advance, descenders and dirty rectangles, and codes below and
 * above the font's count. They also cover the mask drawn on a layer's companion, realizing with
 * missing or out-of-range data, and fonts read back from glyph and stroke files written in either
 * byte order.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>

#include "graphics/fnt/font_io.h"
#include "graphics/kxgl/font_manager.h"
#include "graphics/kxgl/wingdi/dc_glyph_font.h"
#include "graphics/kxgl/stroke_font.h"
#include "graphics/kxgl/wingdi/dc_test_support.h"
#include "support/osi/temp_dir_test_support.h"

namespace {

using dc_test::count;
using dc_test::pixel;
using dc_test::WinGdiTest;
using Pixels = std::set<std::pair<int, int>>;

constexpr int kWidth = 80, kHeight = 40;

// Where a glyph's ink lands, read from the bitmap layout itself: rows
// bottom-up, 16-bit words, most significant bit leftmost. The pen is in
// world coordinates (device pixels counted from the bottom row).
void add_ink(Pixels& ink, const Kxgl_Font* font, const uint16_t* words, unsigned code, int pen_x, int pen_y) {
  const Kxgl_Char_Metric& r = font->char_metrics[code];
  // Words per row round up: a width of 10 takes one word, a width of 17 takes two.
  const int per_row = (r.width + 15) / 16;
  // Column col reads word col / 16 at bit 15 - col % 16. The world row pen_y + y_offset + row is
  // flipped to surface row kHeight - 1 - world row, so world row 12 lands on surface row 27.
  for (int row = 0; row < r.height; row++)
    for (int col = 0; col < r.width; col++)
      if (words[r.bitmap_offset + row * per_row + col / 16] >> (15 - col % 16) & 1)
        ink.insert({pen_x + r.x_offset + col, kHeight - 1 - (pen_y + r.y_offset + row)});
}

// A WinGDI glyph font over static records and words, referenced.
Kxgl_Font* glyph_font(int16_t count, Kxgl_Char_Metric* records, uint16_t word_count, const uint16_t* words) {
  Kxgl_Font_Desc desc{};
  desc.type_tag = KXGL_DESC_GLYPH_FONT;
  desc.name = const_cast<char*>("glyphs");
  desc.char_count = count;
  desc.char_metrics = records;
  desc.bitmap_word_count = word_count;
  desc.bitmap_words = words;
  Kxgl_Font* font = dc_glyph_font_new(&desc);
  if (font) kxgl_ref(font);
  return font;
}

Pixels pixels_of(Kxgl_Surface* surface, gdi_color color) {
  Pixels found;
  for (int y = 0; y < surface->height; y++)
    for (int x = 0; x < surface->width; x++)
      if (pixel(surface, x, y) == color) found.insert({x, y});
  return found;
}

// The lowest row (world coordinates) holding ink between two columns.
int lowest_ink_row(const Pixels& ink, int x0, int x1) {
  // 1 << 20 is above any row, so it comes back when no ink lies between the columns.
  int lowest = 1 << 20;
  for (auto [x, y] : ink)
    if (x >= x0 && x < x1) lowest = std::min(lowest, kHeight - 1 - y);
  return lowest;
}

class DcGlyphFont : public WinGdiTest {
 protected:
  void SetUp() override {
    WinGdiTest::SetUp();
    ASSERT_NE(open(kWidth, kHeight), nullptr);
    kxgl_set_color(0);
    kxgl_clear_back_buffer();
    Kxgl_Font_Manager* manager = debugw_get_graphics_system()->font_manager;
    ASSERT_NE(manager, nullptr);
    default_font = manager->get_font(manager, manager->find_font(manager, KXGL_DEFAULT_FONT_NAME, 0), 0, 0);
    ASSERT_NE(default_font, nullptr);
    ASSERT_EQ(default_font->type_tag, KXGL_TAG_WINGDI_GLYPH_FONT);
    kxgl_set_font(default_font);
    kxgl_set_color(RED);
  }
  // Clearing uses the current colour. The saved device colour is then written straight back into
  // the render state.
  void clear() {
    const uint32_t color = renderer()->state->color;
    kxgl_set_color(0);
    kxgl_clear_back_buffer();
    renderer()->state->color = color;
  }
  const uint16_t* words(Kxgl_Font* font) { return static_cast<Kxgl_Glyph_Font*>(font)->bitmap_words; }

  Kxgl_Font* default_font = nullptr;
};

TEST_F(DcGlyphFont, DefaultFontInkLandsWhereItsBitmapsSay) {
  float x = 5, y = 12;
  kxgl_draw_text("ag g", -1, &x, &y, 1);
  // Each of 'a' and 'g' advances 10, so the pen ends at 5 + 10 + 10 + 13 + 10 = 48.
  EXPECT_EQ(x, 5 + 10 + 10 + 13 + 10);  // the space draws nothing but advances by 13
  EXPECT_EQ(y, 12);
  Pixels ink;
  add_ink(ink, default_font, words(default_font), 'a', 5, 12);
  add_ink(ink, default_font, words(default_font), 'g', 15, 12);
  // The second 'g' starts at 5 + 10 + 10 + 13 = 38.
  add_ink(ink, default_font, words(default_font), 'g', 38, 12);
  const Pixels drawn = pixels_of(back(), kRed);
  EXPECT_EQ(drawn, ink);
  // Every other pixel stays black, so nothing outside the computed ink was drawn.
  EXPECT_EQ(count(back(), kBlack), kWidth * kHeight - int(ink.size()));
  // "a" sits on the pen's row, "g" hangs 5 rows below it.
  EXPECT_EQ(lowest_ink_row(drawn, 5, 15), 12);
  EXPECT_EQ(lowest_ink_row(drawn, 15, 25), 12 - 5);
  // The dirty rectangle covers every glyph box.
  EXPECT_LE(back()->dirty.left, 5);
  EXPECT_GE(back()->dirty.right, 38 + 7);
  // The tallest box reaches world row 12 + 10 - 1 = 21, which is surface row 18. The 'g' bottom at
  // world row 7 is surface row 32.
  EXPECT_LE(back()->dirty.top, kHeight - 1 - (12 + 10 - 1));
  EXPECT_GE(back()->dirty.bottom, kHeight - 1 - (12 - 5));

  // Without the advance flag the pen stays; the text colour is the current colour.
  clear();
  kxgl_set_color(BLUE);
  x = 5;
  kxgl_draw_text("a", 1, &x, &y, 0);
  EXPECT_EQ(x, 5);
  EXPECT_EQ(count(back(), kRed), 0);
  EXPECT_GT(count(back(), kBlue), 0);
}

TEST_F(DcGlyphFont, CodesAboveTheCountAreSkippedAndHighCodesDrawn) {
  // The default font has 128 characters: code 200 neither draws nor moves the pen.
  float x = 5, y = 12;
  // \xC8 is code 200. The literal is split so the hex escape does not take the following 'a' as
  // one more hex digit.
  kxgl_draw_text("\xC8" "a", -1, &x, &y, 1);
  Pixels ink;
  add_ink(ink, default_font, words(default_font), 'a', 5, 12);
  EXPECT_EQ(pixels_of(back(), kRed), ink);
  // Only 'a' advanced the pen: 5 + 10 = 15.
  EXPECT_EQ(x, 15);

  // In a font of 256 characters code 200 is drawn (taken unsigned).
  static Kxgl_Char_Metric records[256] = {};
  // The rows hold 2 + 1 + 3 = 6 set bits, so two glyphs give the 12 pixels checked below.
  static const uint16_t bits[3] = {0xA000, 0x4000, 0xE000};  // 3 x 3, bottom row first
  // Offset 0, 3 by 3 pixels, x offset 1, y offset 2, advance 6, so two glyphs move the pen from 20
  // to 32.
  records[200] = {0, 3, 3, 1, 2, 6};
  Kxgl_Font* font = glyph_font(256, records, 3, bits);
  ASSERT_NE(font, nullptr);
  ASSERT_TRUE(font->realize(font));
  clear();
  kxgl_set_font(font);
  x = 20;
  kxgl_draw_text("\xC8\xC8", 2, &x, &y, 1);
  EXPECT_EQ(x, 32);
  ink.clear();
  add_ink(ink, font, bits, 200, 20, 12);
  add_ink(ink, font, bits, 200, 26, 12);
  EXPECT_EQ(pixels_of(back(), kRed), ink);
  EXPECT_EQ(ink.size(), 2u * 6u);
  // The font is unset first, so the state no longer names it when it is released.
  kxgl_set_font(nullptr);
  kxgl_release(font);
}

TEST_F(DcGlyphFont, LayersGetTheGlyphShapesInTheirMask) {
  // Drawing on the layer also draws onto its companion, where the glyph pixels turn white. The
  // render state's colour is still red's device colour afterwards.
  Kxgl_Surface* layer = draw_on_masked_layer();
  ASSERT_NE(dc_surface_of(layer), nullptr);
  Kxgl_Surface* mask = dc_surface_of(layer)->companion;
  ASSERT_NE(dc_surface_of(mask), nullptr);
  float x = 5, y = 12;
  kxgl_draw_text("g", -1, &x, &y, 1);
  Pixels ink;
  add_ink(ink, default_font, words(default_font), 'g', 5, 12);
  EXPECT_EQ(pixels_of(layer, kRed), ink);
  EXPECT_EQ(pixels_of(mask, kWhite), ink);
  EXPECT_EQ(x, 15);
  EXPECT_EQ(renderer()->state->color, colors()->device_color(colors(), RED));
}

TEST_F(DcGlyphFont, RealizeNeedsItsDataAndKeepsItsBitmaps) {
  static Kxgl_Char_Metric records[4] = {};
  static const uint16_t bits[2] = {0xFFFF, 0xFFFF};
  // Offset 0, 16 wide and 2 tall uses words 0 and 1, which fits a count of 2.
  records[1] = {0, 16, 2, 0, 0, 16};
  // Offset 1 needs words 1 and 2, ending at 3, which is past the count of 2.
  records[2] = {1, 16, 2, 0, 0, 16};  // runs one word past the bitmap: no glyph
  Kxgl_Font* empty = glyph_font(4, records, 0, nullptr);
  ASSERT_NE(empty, nullptr);
  // Realizing fails without bitmap words.
  EXPECT_FALSE(empty->realize(empty));
  float x = 5, y = 12;
  kxgl_set_font(empty);
  kxgl_draw_text("\x01", 1, &x, &y, 1);
  EXPECT_EQ(x, 5);  // an unrealized font draws nothing and keeps the pen
  kxgl_release(empty);

  Kxgl_Font* font = glyph_font(4, records, 2, bits);
  ASSERT_NE(font, nullptr);
  ASSERT_TRUE(font->realize(font));
  auto* glyph = static_cast<Kxgl_Glyph_Font*>(font);
  void* bitmaps = glyph->device_data;
  // A second realize keeps the existing bitmap arrays.
  EXPECT_TRUE(font->realize(font));
  EXPECT_EQ(glyph->device_data, bitmaps);
  // Code 2 got no bitmap because its rows fall outside the words.
  EXPECT_EQ(static_cast<gdi_bitmap**>(glyph->device_data)[2], nullptr);
  kxgl_set_font(font);
  kxgl_draw_text("\x01\x02", 2, &x, &y, 1);
  // Both codes still advance 16, including code 2, which draws nothing.
  EXPECT_EQ(x, 5 + 32);
  // Only code 1 draws, its 16 by 2 pixels.
  EXPECT_EQ(count(back(), kRed), 16 * 2);
  kxgl_set_font(nullptr);
  kxgl_release(font);
}

// ---- font files of each kind, written, read back and drawn ----------------

class DcFontFiles : public DcGlyphFont {
 protected:
  temp_dir_for_tests dir{"dc_font_files"};
  std::string folder() { return dir.path() + "/"; }
  void TearDown() override {
    font_io_write_swapped_for_tests(false);
    DcGlyphFont::TearDown();
  }
  // Opens a file through a loader and draws "A" with the pen at (10, 20).
  Pixels draw_from(Kxgl_Font_Loader* loader, const char* name, int32_t device_kind) {
    kxgl_ref(loader);
    Kxgl_Font* font = loader->open_font(loader, name, device_kind);
    kxgl_release(loader);
    if (!font) return {};
    kxgl_ref(font);
    if (font->realize) font->realize(font);
    clear();
    kxgl_set_font(font);
    float x = 10, y = 20;
    kxgl_draw_text("A", 1, &x, &y, 0);
    kxgl_set_font(default_font);
    kxgl_release(font);
    return pixels_of(back(), kRed);
  }
};

TEST_F(DcFontFiles, GlyphFilesOpenForTheirDeviceKindAndDraw) {
  auto block = std::make_unique<Font_Glyph_Block>();
  block->word_count = 3;
  // 10 pixels wide: one word a row, its right six bits unused.
  block->records['A'] = {0, 10, 3, 1, -1, 12};
  block->words[0] = 0xFFC0;
  block->words[1] = 0x8040;
  block->words[2] = 0x8000;
  Font_Descriptor d{0, 128, 3, 10, 0, 0, 2, 2, 12, 0, 0, 0, block.get()};
  // The file is written in each byte order, and normal order is restored before it is read back.
  for (bool swapped : {false, true}) {
    SCOPED_TRACE(swapped);
    font_io_write_swapped_for_tests(swapped);
    ASSERT_EQ(font_io_write_glyph_file((folder() + "g.fnt").c_str(), &d), 0);
    font_io_write_swapped_for_tests(false);
    // Asking this loader for the OpenGL device kind draws nothing.
    EXPECT_TRUE(draw_from(dc_glyph_loader_new(folder().c_str()), "g.fnt", KXGL_DEVICE_OPENGL).empty());
    const Pixels drawn = draw_from(dc_glyph_loader_new(folder().c_str()), "g.fnt", KXGL_DEVICE_WINGDI);
    Pixels ink;
    // Row 0xFFC0 gives ten pixels from x 11 on world row 19, since y offset -1 puts the bottom row
    // one below the pen's row 20. Row 0x8040 sets columns 0 and 9, and row 0x8000 sets only column
    // 0.
    for (int col = 0; col < 10; col++) ink.insert({11 + col, kHeight - 1 - 19});
    ink.insert({11, kHeight - 1 - 20});
    ink.insert({20, kHeight - 1 - 20});
    ink.insert({11, kHeight - 1 - 21});
    EXPECT_EQ(drawn, ink);
  }
}

TEST_F(DcFontFiles, StrokeFilesOfBothKindsDraw) {
  // "A" is one segment from (0, 0) to (7, 0); with metrics it moves by (1, 2).
  float segment[4] = {0, 0, 7, 0};
  Glyph_Record seg{GLYPH_SEGMENT, segment, nullptr};
  Glyph_Record nothing{GLYPH_NOTHING, nullptr, nullptr};
  auto index = std::make_unique<Font_Stroke_Index>();
  for (auto& g : index->glyphs) g = &nothing;
  index->glyphs['A'] = &seg;
  index->metrics['A'] = {0, 7, 1, 1, 2, 9};
  struct file_kind {
    uint32_t kind;
    Kxgl_Font_Loader* (*loader)(const char*);
    int x0, row;
  };
  for (const file_kind& k : {file_kind{0, kxgl_stroke_loader_new, 10, 20},
                             file_kind{6, kxgl_stroke_metric_loader_new, 11, 22}}) {
    for (bool swapped : {false, true}) {
      SCOPED_TRACE(testing::Message() << "kind " << k.kind << " swapped " << swapped);
      Font_Descriptor d{k.kind, 256, 10, 8, 0, 0, 1, 2, 9, 0, 0, 0, index.get()};
      font_io_write_swapped_for_tests(swapped);
      ASSERT_EQ(font_io_write((folder() + "s.fnt").c_str(), &d), 0);
      font_io_write_swapped_for_tests(false);
      const Pixels drawn = draw_from(k.loader(folder().c_str()), "s.fnt", KXGL_DEVICE_WINGDI);
      // The seven-pixel segment must draw at least 7 pixels, all on the expected row and within
      // columns x0 to x0 + 7.
      ASSERT_GE(drawn.size(), 7u);
      for (auto [x, y] : drawn) {
        EXPECT_EQ(y, kHeight - 1 - k.row);
        EXPECT_GE(x, k.x0);
        EXPECT_LE(x, k.x0 + 7);
      }
    }
  }
}

}  // namespace
