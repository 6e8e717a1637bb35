/*
 * Checks the four compiled-in stroke fonts in two ways: by reading their records and glyph chains
 * directly, and by registering them as the prototype does and drawing through the graphics layer's
 * recorder. The helpers below read a record's stroke glyph index, its metrics, and each glyph's
 * chain of nodes and their points, and every test builds on them. The three lettering fonts share
 * one set of rules, and the sixteen-segment font has its own.
 */
#include "app/stroke_fonts.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "graphics/fnt/font_io.h"
#include "graphics/kxgl/kxgl_test_support.h"

namespace {

using Lines = std::vector<std::string>;

// t1, t3 and t4 are checked together. lcd_16segs differs in stroke kinds, shared glyphs and cell,
// so it has a test of its own.
const KX_font_record* const text_fonts[] = {&kx_t1_font, &kx_t3_font, &kx_t4_font};

// The cast to the stroke index holds only for stroke-format records, which
// RecordsCarryTheStatedMetrics checks.
const Glyph_Record* const* glyphs_of(const KX_font_record* font) {
  return static_cast<const KX_stroke_font_index*>(font->glyph_index)->glyphs;
}
// The metrics array runs height, width, 0, 0, gap, line gap; these helpers read indexes 0, 1 and
// 4.
float height_of(const KX_font_record* font) { return font->metrics[0]; }
float width_of(const KX_font_record* font) { return font->metrics[1]; }
float gap_of(const KX_font_record* font) { return font->metrics[4]; }

// A code without a glyph still has a node: one of kind nothing, with no next node and no data. A
// null glyph pointer is therefore a failure, not an empty glyph.
bool is_empty(const Glyph_Record* glyph) { return glyph->kind == GLYPH_NOTHING && !glyph->next && !glyph->data; }

std::vector<const Glyph_Record*> nodes_of(const Glyph_Record* glyph) {
  std::vector<const Glyph_Record*> nodes;
  for (const Glyph_Record* n = glyph; n; n = n->next) nodes.push_back(n);
  return nodes;
}

// Every point a node holds.
std::vector<Glyph_Point> points_of(const Glyph_Record* node) {
  // A segment's data is exactly two points, and a polyline's or polygon's is a counted list. Any
  // other kind, such as the empty node, gives no points.
  switch (node->kind) {
    case GLYPH_SEGMENT: {
      const auto* p = static_cast<const Glyph_Point*>(node->data);
      return {p[0], p[1]};
    }
    case GLYPH_POLYGON:
    case GLYPH_POLYLINE: {
      const auto* list = static_cast<const Glyph_Point_List*>(node->data);
      return {list->points, list->points + list->count};
    }
    default:
      return {};
  }
}

TEST(StrokeFonts, RecordsCarryTheStatedMetrics) {
  struct row {
    const KX_font_record* font;
    const char* name;
    float height, width, gap, line_gap, advance;
  };
  const row rows[] = {{&kx_lcd_16segs_font, "lcd_16segs", 22, 22, 4, 4, 26},
                      {&kx_t1_font, "t1", 11.91875f, 7.74242f, 3.58516f, 3, 11.32758f},
                      {&kx_t3_font, "t3", 15.48484f, 10.14524f, 4.72936f, 3, 14.874599f},
                      {&kx_t4_font, "t4", 19.07f, 12.50992f, 5.37874f, 3, 17.88866f}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(r.font->format, KX_FONT_FORMAT_STROKE);
    EXPECT_STREQ(r.font->name, r.name);
    EXPECT_EQ(r.font->char_count, 256);
    const float metrics[6] = {r.height, r.width, 0, 0, r.gap, r.line_gap};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(r.font->metrics[i], metrics[i]) << i;
    EXPECT_EQ(r.font->advance, r.advance);
    // For t1, 7.74242 + 3.58516 = 11.32758; for lcd_16segs, 22 + 4 = 26.
    EXPECT_NEAR(r.font->advance, width_of(r.font) + gap_of(r.font), 1e-5);
  }
}

TEST(StrokeFonts, TextFontsHaveTheirGlyphsOfAtMostFourStrokes) {
  // Codes 9, 10, 13, 24 and 32, plus every code from 127 up, are empty: 5 + 129 = 134 codes, which
  // leaves the 122 counted below.
  std::set<int> empty = {9, 10, 13, 24, 32};
  for (int c = 127; c < 256; ++c) empty.insert(c);
  for (const KX_font_record* font : text_fonts) {
    SCOPED_TRACE(font->name);
    int with_glyph = 0;
    for (int code = 0; code < 256; ++code) {
      const Glyph_Record* glyph = glyphs_of(font)[code];
      ASSERT_NE(glyph, nullptr) << code;
      EXPECT_EQ(is_empty(glyph), empty.count(code) == 1) << code;
      if (is_empty(glyph)) continue;
      ++with_glyph;
      std::vector<const Glyph_Record*> nodes = nodes_of(glyph);
      EXPECT_LE(nodes.size(), 4u) << code;
      for (const Glyph_Record* n : nodes) {
        EXPECT_TRUE(n->kind == GLYPH_POLYLINE || n->kind == GLYPH_SEGMENT) << code;
        // A polyline must hold at least three points; a two-point stroke is a segment.
        if (n->kind == GLYPH_POLYLINE) {
          EXPECT_GE(static_cast<const Glyph_Point_List*>(n->data)->count, 3u) << code;
        }
      }
    }
    EXPECT_EQ(with_glyph, 122);
  }
}

// The lettering stands on the baseline, its capitals fill the height, and
// its ink stays within the cell and the gap beside it.
TEST(StrokeFonts, TextGlyphsFitTheirCell) {
  for (const KX_font_record* font : text_fonts) {
    SCOPED_TRACE(font->name);
    for (int code = 0; code < 256; ++code) {
      for (const Glyph_Record* n : nodes_of(glyphs_of(font)[code])) {
        for (const Glyph_Point& p : points_of(n)) {
          // Ink may reach half the gap past either side of the cell, and from 0.4 of the height
          // below the baseline up to 1.25 of it. For t1, with height 11.91875, y runs from about
          // -4.77 to 14.90.
          EXPECT_GE(p.x, -gap_of(font) / 2) << code;
          EXPECT_LE(p.x, width_of(font) + gap_of(font) / 2) << code;
          EXPECT_GE(p.y, -0.4f * height_of(font)) << code;  // descenders
          EXPECT_LE(p.y, 1.25f * height_of(font)) << code;
        }
      }
    }
    // These four characters must reach from the baseline at 0 to exactly the font's height, within
    // 0.001.
    for (char c : std::string("EHT0")) {
      float low = 1e9f, high = -1e9f;
      for (const Glyph_Record* n : nodes_of(glyphs_of(font)[uint8_t(c)]))
        for (const Glyph_Point& p : points_of(n)) low = std::min(low, p.y), high = std::max(high, p.y);
      EXPECT_NEAR(low, 0, 1e-3) << c;
      EXPECT_NEAR(high, height_of(font), 1e-3) << c;
    }
  }
}

TEST(StrokeFonts, SixteenSegmentFont) {
  const Glyph_Record* const* glyphs = glyphs_of(&kx_lcd_16segs_font);
  EXPECT_TRUE(is_empty(glyphs[32]));
  // Code 33 is the glyph every character without a shape of its own points at; below it proves to
  // be all sixteen segments.
  const Glyph_Record* shared = glyphs[33];
  std::map<const Glyph_Record*, int> users;
  std::set<const void*> filled;
  for (int code = 0; code < 256; ++code) {
    ASSERT_NE(glyphs[code], nullptr);
    if (code == 32) continue;
    EXPECT_FALSE(is_empty(glyphs[code])) << code;
    ++users[glyphs[code]];
    for (const Glyph_Record* n : nodes_of(glyphs[code])) {
      EXPECT_TRUE(n->kind == GLYPH_SEGMENT || n->kind == GLYPH_POLYGON) << code;
      if (n->kind == GLYPH_POLYGON) filled.insert(n->data);
      for (const Glyph_Point& p : points_of(n)) {
        EXPECT_GE(p.x, 0) << code;
        EXPECT_LE(p.x, 22) << code;
        EXPECT_GE(p.y, 0) << code;
        EXPECT_LE(p.y, 22) << code;
      }
    }
  }
  // Of the 255 codes other than the space, 189 share that glyph and 66 have their own, which gives
  // 67 distinct pointers.
  EXPECT_EQ(users[shared], 189);
  EXPECT_EQ(users.size(), 67u);  // 66 glyphs of their own and the shared one
  for (int code : {0, 31, 127, 128, 255, int('a'), int('z'), int('~')}) EXPECT_EQ(glyphs[code], shared) << code;
  for (const char* c = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-.:/"; *c; ++c) EXPECT_NE(glyphs[uint8_t(*c)], shared) << *c;
  // Only two distinct polygon data blocks appear in the whole font; every other node is a segment.
  EXPECT_EQ(filled.size(), 2u);

  std::vector<const Glyph_Record*> all = nodes_of(shared), a = nodes_of(glyphs['A']);
  EXPECT_EQ(all.size(), 16u);
  EXPECT_EQ(a.size(), 8u);
  std::set<const void*> segments;
  for (const Glyph_Record* n : all) segments.insert(n->data);
  EXPECT_EQ(segments.size(), 16u);  // sixteen different segments
  // 'A' reuses the shared glyph's segment data by pointer, so each of its nodes is found in that
  // set.
  for (const Glyph_Record* n : a) EXPECT_EQ(segments.count(n->data), 1u);  // 'A' lights eight of them
}

// The records as the font front end registers them with the graphics system:
// fixed pitch, the space draws nothing and advances all the same.
class StrokeFontDrawing : public kxgl_test::RecordTest {
 protected:
  void SetUp() override {
    RecordTest::SetUp();
    open();
  }
  void TearDown() override {
    KX_select_font(-1, 0);
    RecordTest::TearDown();
  }
};

TEST_F(StrokeFontDrawing, RegisteredFontsDrawAndAdvance) {
  const KX_font_row rows[] = {{"helvetica    9x12 ", KX_FONT_COMPILED, nullptr},
                              {"t4", KX_FONT_COMPILED, &kx_t4_font},
                              {"t3", KX_FONT_COMPILED, &kx_t3_font},
                              {"t1", KX_FONT_COMPILED, &kx_t1_font},
                              {"lcd_16segs", KX_FONT_COMPILED, &kx_lcd_16segs_font}};
  // Registers the same rows the prototype's table holds, with 4 counting the fonts after row 0, so
  // names resolve to ids as they do in the program.
  KX_register_font_table(rows, 4);
  for (const KX_font_row& row : std::vector<KX_font_row>(rows + 1, rows + 5)) {
    SCOPED_TRACE(row.name);
    int32_t id = KX_font_id_by_name(row.name);
    ASSERT_GE(id, 0);
    KX_select_font(id, 0);
    kxgl_record_clear();
    float x = 0, y = 0;
    // The space records no polyline or polygon, yet it still moves x by one advance, width plus
    // gap.
    kxgl_draw_text(" ", -1, &x, &y, 1);
    EXPECT_EQ(kxgl_record_lines({"draw_polyline", "draw_polygon"}, false), Lines{});
    EXPECT_FLOAT_EQ(x, width_of(row.record) + gap_of(row.record));
    kxgl_record_clear();
    kxgl_draw_text("A", -1, &x, &y, 1);
    size_t strokes = kxgl_record_lines({"draw_polyline"}, false).size();
    // The recorder shows each of the eight segments of the lcd font's 'A' as a draw_polyline; the
    // lettering fonts draw 'A' in three.
    EXPECT_EQ(strokes, row.record == &kx_lcd_16segs_font ? 8u : 3u);
  }
}

}  // namespace
