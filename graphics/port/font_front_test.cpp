#include "graphics/port/font_front.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "graphics/fnt/font_io.h"
#include "graphics/kxgl/font_manager.h"
#include "graphics/kxgl/kxgl_test_support.h"
#include "graphics/kxgl/wingdi/dc_test_support.h"

namespace {

// ---- Fonts that log what they are asked to draw --------------------------------

struct drawn_text {
  std::string font, text;
  float x, y;
  bool operator==(const drawn_text&) const = default;
};
std::vector<drawn_text> drawn;

void log_draw(Kxgl_Font* font, Kxgl_Renderer*, Kxgl_Surface*, const char* text, int32_t length, float* x, float* y,
              uint8_t advance) {
  drawn.push_back({font->name, std::string(text, size_t(length)), *x, *y});
  if (advance) *x += 10.0f * float(length);
}

// A fixed-pitch font of width 8 and gap 2: n characters measure 10n - 2, one 10.
Kxgl_Font* logging_font(const char* name, bool scalable = false) {
  Kxgl_Font* font = kxgl_font_new(sizeof(Kxgl_Font), name, KXGL_DEVICE_ANY);
  font->metrics = {12, 8, 0, -3, 2, 4};
  font->char_count = 256;
  font->draw_text = log_draw;
  font->scalable = scalable;
  if (scalable)
    font->derive_size = [](Kxgl_Font* base, uint16_t size) {
      Kxgl_Font* copy = logging_font(base->name);
      copy->size = size;
      kxgl_assign(copy->next_size, base->next_size);
      kxgl_assign(base->next_size, copy);
      return copy;
    };
  return font;
}

class FontFront : public kxgl_test::RecordTest {
 protected:
  Kxgl_Font_Manager* manager = nullptr;
  void SetUp() override {
    RecordTest::SetUp();
    open(200, 100);
    manager = debugw_get_graphics_system()->font_manager;
    ASSERT_NE(manager, nullptr);
    drawn.clear();
  }
  void TearDown() override {
    KX_font_front_reset_for_tests();
    KX_select_font(-1, 0);
    RecordTest::TearDown();
  }
  int32_t add(Kxgl_Font* font) { return manager->add_font(manager, font); }
};

TEST_F(FontFront, SpecificationsGiveIdsOfNamedAndSizedFonts) {
  const int32_t base = add(logging_font("helvetica", true));
  ASSERT_GE(base, 0);
  EXPECT_EQ(KX_font_id_by_name("helvetica"), base);
  const int32_t fourteen = KX_font_id_by_name("helvetica:14");
  EXPECT_GT(fourteen, base);
  EXPECT_EQ(manager->fonts[fourteen]->size, 14);
  EXPECT_EQ(KX_font_id_by_name("helvetica:14"), fourteen);
  EXPECT_EQ(KX_font_id_by_name("helvetica:x"), base);  // no size read
  // A font of one size answers every size with itself.
  const int32_t fixed = add(logging_font("fixed"));
  EXPECT_EQ(KX_font_id_by_name("fixed:20"), fixed);
  // Unknown names resolve to the default font of the device kind.
  EXPECT_EQ(KX_font_id_by_name("no such font"), KX_font_id_by_name(KXGL_DEFAULT_FONT_NAME));
  // A font name longer than 1023 characters is cut there.
  std::string long_spec(1023, 'h');
  EXPECT_GE(KX_font_id_by_name((long_spec + ":14").c_str()), 0);
  EXPECT_EQ(KX_font_id_by_name(nullptr), -1);

  EXPECT_STREQ(KX_get_font_name(base), "helvetica");
  EXPECT_STREQ(KX_get_font_name(5000), "Unmapped Font");
  EXPECT_EQ(KX_get_font_count(), manager->font_count);
}

TEST_F(FontFront, WithoutFontManagerNothingIsFound) {
  kxgl_terminate();
  debugw_parts.font_manager_new = nullptr;
  EXPECT_EQ(KX_font_id_by_name("helvetica"), -1);
  EXPECT_STREQ(KX_get_font_name(0), "No Font Factory");
  EXPECT_EQ(KX_get_font_count(), 0);
  KX_select_font(3, 12);
  float a = 1, h = 1, w = 1, c = 1;
  KX_get_font_metrics(0, &a, &h, &w, &c);
  EXPECT_EQ(h, 1);
  const KX_font_row rows[2] = {{"unused", KX_FONT_COMPILED, nullptr}, {"t1", KX_FONT_BY_NAME, nullptr}};
  KX_register_font_table(rows, 1);
}

TEST_F(FontFront, SelectionLockKeepsTheFontButNotTheDefault) {
  const int32_t a = add(logging_font("a")), b = add(logging_font("b"));
  KX_select_font(a, 0);
  EXPECT_EQ(kxgl_get_font(), manager->fonts[a]);
  KX_lock_font_selection();
  KX_select_font(b, 12);
  EXPECT_EQ(kxgl_get_font(), manager->fonts[a]);
  KX_select_font(-1, 0);
  EXPECT_EQ(kxgl_get_font(), nullptr);
  KX_unlock_font_selection();
  KX_select_font(b, 0);
  EXPECT_EQ(kxgl_get_font(), manager->fonts[b]);
}

TEST_F(FontFront, BoxedTextIsPlacedOnceAndCorrectedForOneCharacter) {
  KX_select_font(add(logging_font("f")), 0);
  struct box_case {
    float half_width;
    int32_t mode;
    const char* text;
    float x;
  };
  // "abc" measures 28, "a" 10 (8 after the one-character correction of 2,
  // which the first one-character text after a selection takes).
  const box_case cases[] = {
      {50, KX_TEXT_BOX_RIGHT, "abc", 10 + 100 - 28},
      {50, KX_TEXT_BOX_CENTRE, "abc", 10 + 50 - 14},
      {50, 0, "abc", 10},
      {50, KX_TEXT_BOX_RIGHT, "a", 10 + 100 - 8},
      {50, KX_TEXT_BOX_RIGHT, "a", 10 + 100 - 10},
  };
  for (const box_case& c : cases) {
    SCOPED_TRACE(c.text);
    drawn.clear();
    KX_set_text_box(c.half_width, c.mode);
    KX_draw_text(10, 20, c.text);
    KX_draw_text(10, 20, c.text);  // the box applies once
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0], (drawn_text{"f", c.text, c.x, 20}));
    EXPECT_EQ(drawn[1].x, 10);
  }
  KX_draw_text(0, 0, nullptr);
  KX_draw_text_plain(5, 6, "plain");
  EXPECT_EQ(drawn.back(), (drawn_text{"f", "plain", 5, 6}));
}

TEST_F(FontFront, SixteenBitTextsAreDrawnWhole) {
  KX_select_font(add(logging_font("f")), 0);
  const uint16_t units[] = {0xFEFF, 'h', 'i', 0};
  KX_draw_text(1, 2, reinterpret_cast<const char*>(units));
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].text, std::string(reinterpret_cast<const char*>(units), 3));
  // The hexadecimal text form is converted first (here without terminator group).
  drawn.clear();
  KX_draw_text(1, 2, "0xfeff 0x0068 0x0069 ");
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].text, std::string(reinterpret_cast<const char*>(units), 3));
}

class CharFonts : public FontFront {
 protected:
  KX_char_font_table table{};
  // Sets 0 .. n-1 at positions 0 .. n-1; set k is font "k" with y offset k.
  void make(int32_t n) {
    for (int32_t k = 0; k < n; k++) {
      const std::string name(1, char('0' + k));
      table.sets[k] = k;
      table.ids[k] = int16_t(add(logging_font(name.c_str())));
      table.sizes[k] = 0;
      table.y_offsets[k] = int16_t(k);
    }
    table.sets[n] = -1;
    KX_set_char_font_table(&table);
  }
  // The fonts used, one letter per character drawn.
  std::string fonts() {
    std::string used;
    for (const drawn_text& d : drawn) used += d.font;
    return used;
  }
};

TEST_F(CharFonts, NumbersTakeTheLastSetsAndEndAtTheirFirstBlank) {
  make(6);
  const char* text = "12.5 7";  // read-only: the cut must not write into it
  KX_draw_text(10, 20, text);
  EXPECT_EQ(fonts(), "2345");
  ASSERT_EQ(drawn.size(), 4u);
  EXPECT_EQ(drawn[0], (drawn_text{"2", "1", 10, 22}));
  EXPECT_EQ(drawn[3], (drawn_text{"5", "5", 40, 25}));
  EXPECT_STREQ(text, "12.5 7");
  // The table applies to one text only.
  drawn.clear();
  KX_draw_text(10, 20, "12");
  EXPECT_EQ(drawn.size(), 1u);
}

TEST_F(CharFonts, TextsLongerThanTheTableKeepInsideIt) {
  make(3);
  KX_draw_text(0, 0, "1234567");  // numeric: would start 4 positions before the table
  EXPECT_EQ(fonts(), "0000012");
  drawn.clear();
  KX_set_char_font_table(&table);
  KX_draw_text(0, 0, "abcdef");  // other texts start at position 0
  EXPECT_EQ(fonts(), "012222");
  // A set number outside the 20 sets keeps the current font.
  drawn.clear();
  table.sets[1] = 57;
  KX_set_char_font_table(&table);
  KX_draw_text(0, 0, "abc");
  EXPECT_EQ(fonts(), "002");
  EXPECT_EQ(drawn[1].y, 0);
}

TEST_F(CharFonts, SixteenBitTextsAndBoxesWalkTheSameSets) {
  make(4);
  const uint16_t units[] = {0xFEFF, 'x', 'y', 0};
  KX_set_text_box(50, KX_TEXT_BOX_RIGHT);
  KX_draw_text(10, 20, reinterpret_cast<const char*>(units));
  // Two characters at positions 2 and 3, measured 10 each.
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(fonts(), "23");
  EXPECT_EQ(drawn[0].x, 10 + 100 - 20);
  EXPECT_EQ(drawn[1].x, 10 + 100 - 10);
  EXPECT_EQ(drawn[1].y, 23);
}

TEST_F(FontFront, SizesAndMetrics) {
  float w = 0, h = 0;
  KX_get_char_size(&w, &h);
  EXPECT_EQ(w, 10);
  EXPECT_EQ(h, 14);
  KX_set_default_char_height(20);
  KX_get_char_size(&w, &h);
  EXPECT_EQ(h, 20);
  const int32_t id = add(logging_font("f"));
  KX_select_font(id, 0);
  KX_get_char_size(&w, &h);
  EXPECT_EQ(w, 8);
  EXPECT_EQ(h, 12);
  EXPECT_EQ(KX_text_width("abc"), 28);
  EXPECT_EQ(KX_text_width(""), 0);

  float a = 0, height = 1, width = 0, correction = 1;
  KX_get_font_metrics(id, &a, &height, &width, &correction);
  EXPECT_EQ(a, -3);
  EXPECT_EQ(height, 12);
  EXPECT_EQ(width, 0);  // zero in: left alone
  EXPECT_EQ(correction, 2);
  EXPECT_EQ(KX_font_front_none(), -1);
  KX_font_front_unused(1, 2);
}

// Widths from a font file's metrics that lie beyond any integer are held to
// the integer range; one that is no number measures 0.
TEST_F(FontFront, TextWidthsBeyondAnyIntegerAreHeld) {
  const struct {
    const char* name;
    float width;
    int32_t text_width;
  } cases[] = {
      {"no number", std::numeric_limits<float>::quiet_NaN(), 0},
      {"huge", 1e20f, INT32_MAX},
      {"far below", -3e9f, INT32_MIN},
  };
  for (const auto& c : cases) {
    Kxgl_Font* font = logging_font(c.name);
    font->metrics.width = c.width;
    KX_select_font(add(font), 0);
    EXPECT_EQ(KX_text_width("abc"), c.text_width) << c.name;
  }
}

// ---- The prototype's font table ---------------------------------------------------

float seg_i[4] = {0, 0, 0, 10};
float seg_dash[4] = {0, 5, 8, 5};
Glyph_Record glyph_i{GLYPH_SEGMENT, seg_i, nullptr};
Glyph_Record glyph_dash{GLYPH_SEGMENT, seg_dash, nullptr};
Glyph_Record empty_glyph{GLYPH_NOTHING, nullptr, nullptr};
struct stroke_table {
  const Glyph_Record* glyphs[256];
  stroke_table() {
    for (auto& g : glyphs) g = &empty_glyph;
    glyphs['I'] = &glyph_i;
    glyphs['-'] = &glyph_dash;
  }
} strokes;
const KX_stroke_font_index stroke_index{strokes.glyphs};
Kxgl_Char_Metric metric_records[256] = {};
const KX_stroke_metric_font_index metric_index{strokes.glyphs, metric_records};
const Kxgl_Char_Metric glyph_records[128] = {};
const uint16_t glyph_words[1] = {0};
const KX_glyph_font_index glyph_index{glyph_records, 1, glyph_words};

const KX_font_record t_stroke{KX_FONT_FORMAT_STROKE, "strokes", 256, {12, 8, 0, 0, 2, 3}, 10, &stroke_index};
const KX_font_record t_metric{KX_FONT_FORMAT_STROKE_METRIC, "metric", 256, {12, 8, 0, 0, 2, 3}, 10, &metric_index};
const KX_font_record t_glyph{KX_FONT_FORMAT_GLYPH, "bitmaps", 128, {12, 8, 0, 0, 2, 3}, 10, &glyph_index};
const KX_font_record t_unknown{7, "unknown", 256, {12, 8, 0, 0, 2, 3}, 10, &stroke_index};
const KX_font_row font_table[] = {
    {"helvetica    9x12 ", KX_FONT_COMPILED, nullptr},  // row 0: never read
    {"strokes", KX_FONT_COMPILED, &t_stroke},
    {"metric", KX_FONT_COMPILED, &t_metric},
    {"bitmaps", KX_FONT_COMPILED, &t_glyph},
    {"unknown", KX_FONT_COMPILED, &t_unknown},
    {"by name", KX_FONT_BY_NAME, nullptr},
};

TEST_F(FontFront, FontTableRowsAreRegisteredInOrder) {
  const int32_t before = manager->font_count;
  KX_register_font_table(font_table, 5);
  ASSERT_EQ(manager->font_count, before + 3);
  Kxgl_Font* stroke = manager->fonts[before];
  EXPECT_STREQ(stroke->name, "strokes");
  EXPECT_EQ(stroke->type_tag, KXGL_TAG_STROKE_FONT);
  EXPECT_EQ(stroke->metrics.horizontal_gap, 2);
  EXPECT_EQ(stroke->char_count, 256);
  EXPECT_EQ(manager->fonts[before + 1]->type_tag, KXGL_TAG_STROKE_METRIC_FONT);
  EXPECT_EQ(manager->fonts[before + 1]->char_metrics, metric_records);
  // The glyph record becomes a glyph font of the current device kind.
  EXPECT_STREQ(manager->fonts[before + 2]->name, "bitmaps");
  EXPECT_EQ(manager->fonts[before + 2]->char_count, 128);
  // What the graphics interface layer's font overrides call.
  const kx_font_front_end_service* front_end = KX_font_front_end();
  EXPECT_EQ(front_end->font_id_by_name("metric"), before + 1);
  front_end->select_font(before, 0);
  EXPECT_EQ(kxgl_get_font(), stroke);
  front_end->lock_font_selection();
  front_end->select_font(before + 1, 0);
  EXPECT_EQ(kxgl_get_font(), stroke);
  front_end->unlock_font_selection();
}

// ---- Pixels: each alignment on the WinGDI back-end -------------------------------

using Pixels = std::set<std::pair<int, int>>;

class AlignedText : public dc_test::WinGdiTest {
 protected:
  void SetUp() override {
    WinGdiTest::SetUp();
    ASSERT_NE(open(100, 40), nullptr);
  }
  void TearDown() override {
    KX_select_font(-1, 0);
    WinGdiTest::TearDown();
  }
  // The red pixels of a text drawn at (10, 12) in a box of half width 30.
  Pixels draw(const char* text, int32_t mode) {
    kxgl_set_color(0);
    kxgl_clear_back_buffer();
    kxgl_set_color(RED);
    KX_set_text_box(30, mode);
    KX_draw_text(10, 12, text);
    Pixels red;
    for (int y = 0; y < 40; y++)
      for (int x = 0; x < 100; x++)
        if (dc_test::pixel(back(), x, y) == kRed) red.insert({x, y});
    return red;
  }
  static Pixels shifted(const Pixels& pixels, int dx) {
    Pixels moved;
    for (auto [x, y] : pixels) moved.insert({x + dx, y});
    return moved;
  }
  static int leftmost(const Pixels& p) { return p.empty() ? -1 : p.begin()->first; }
  static int rightmost(const Pixels& p) { return p.empty() ? -1 : p.rbegin()->first; }
};

TEST_F(AlignedText, DefaultFontTextInEachAlignment) {
  KX_select_font(KX_font_id_by_name(KXGL_DEFAULT_FONT_NAME), 0);
  ASSERT_NE(kxgl_get_font(), nullptr);
  ASSERT_EQ(kxgl_get_font()->type_tag, KXGL_TAG_WINGDI_GLYPH_FONT);
  // "ag" measures the advance of "a" and the width of "g": 10 + 8.
  const Pixels left = draw("ag", 0);
  ASSERT_FALSE(left.empty());
  EXPECT_EQ(rightmost(left), 10 + 18 - 1);
  EXPECT_EQ(draw("ag", KX_TEXT_BOX_RIGHT), shifted(left, 60 - 18));
  EXPECT_EQ(draw("ag", KX_TEXT_BOX_CENTRE), shifted(left, 30 - 9));
  // The lowest ink row: "g" 5 rows below the pen's row 12.
  int lowest = 1000;
  for (auto [x, y] : left) lowest = std::min(lowest, 39 - y);
  EXPECT_EQ(lowest, 12 - 5);
}

TEST_F(AlignedText, StrokeFontTextInEachAlignment) {
  KX_register_font_table(font_table, 1);
  KX_select_font(KX_font_id_by_name("strokes"), 0);
  ASSERT_NE(kxgl_get_font(), nullptr);
  // "I-" measures 8 + 2 + 8 = 18; the "I" stroke is the text's left column.
  const Pixels left = draw("I-", 0);
  EXPECT_EQ(leftmost(left), 10);
  EXPECT_TRUE(left.count({10, 39 - 12}));
  EXPECT_EQ(draw("I-", KX_TEXT_BOX_RIGHT), shifted(left, 60 - 18));
  EXPECT_EQ(draw("I-", KX_TEXT_BOX_CENTRE), shifted(left, 30 - 9));
}

}  // namespace
