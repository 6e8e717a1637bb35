/*
 * Tests stroke fonts built both from compiled-in glyph tables and from files written by
 * font_io_write. The fixture tests draw through the recording renderer of kxgl_test::RecordTest
 * and compare the recorded call lines. This pins down the order of pen translations and polyline
 * and polygon calls, and the settings saved and restored around a filled polygon. The file tests
 * write fixed-pitch and per-character-metric files into a temporary folder and open them through
 * both loaders. They check how a damaged file and out-of-range metric floats are refused, and how
 * fitting metric values are truncated and wrapped.
 */
#include "graphics/kxgl/stroke_font.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "graphics/fnt/font_io.h"
#include "graphics/kxgl/kxgl_test_support.h"
#include "support/osi/temp_dir_test_support.h"

namespace {

using Lines = std::vector<std::string>;

// 'A': move, line, line, move, line; 'B': a line with no move first;
// 'P': a filled polygon; 'S': segment, outline and polyline.
struct glyphs {
  // Records point into these arrays and into each other, so a glyphs object must outlive any font
  // or file index built from its table. A default copy would still point into the original's
  // arrays.
  Glyph_Point p[6] = {{0, 0}, {1, 1}, {2, 0}, {5, 5}, {6, 6}, {9, 9}};
  Glyph_Record a5{GLYPH_LINE, &p[4], nullptr};
  Glyph_Record a4{GLYPH_MOVE, &p[3], &a5};
  Glyph_Record a3{GLYPH_LINE, &p[2], &a4};
  Glyph_Record a2{GLYPH_LINE, &p[1], &a3};
  Glyph_Record a1{GLYPH_MOVE, &p[0], &a2};
  Glyph_Record b1{GLYPH_LINE, &p[5], nullptr};
  Glyph_Point square[3] = {{0, 0}, {4, 0}, {4, 4}};
  Glyph_Point_List list{3, square};
  Glyph_Record poly{GLYPH_POLYGON, &list, nullptr};
  float seg[4] = {1, 2, 3, 4};
  Glyph_Record s3{GLYPH_POLYLINE, &list, nullptr};
  Glyph_Record s2{GLYPH_OUTLINE, &list, &s3};
  Glyph_Record s1{GLYPH_SEGMENT, seg, &s2};
  // Codes without an entry stay null, which a font reads as no glyph; codes 1 to 3 and 0xC8, 0xC9
  // used by the fixed-pitch test are such codes.
  const Glyph_Record* table[256] = {};
  glyphs() {
    table['A'] = &a1;
    table['B'] = &b1;
    table['P'] = &poly;
    table['S'] = &s1;
  }
};

class StrokeFont : public kxgl_test::RecordTest {
 protected:
  glyphs g;
  Kxgl_Font* font = nullptr;
  // Zeroed for each test; a test sets entries before make(true) so they are passed to the font as
  // its per-character metrics.
  Kxgl_Char_Metric metrics[256] = {};

  // Builds a font straight from a description that uses the fixture's glyph table, then makes it
  // current and clears the record so each test sees only its own drawing. Kind 6 with a metric
  // array selects the per-character kind; the fixed-pitch kind gets no metrics.
  void make(bool with_metrics) {
    Kxgl_Font_Desc desc{};
    desc.type_tag = with_metrics ? KXGL_TAG_STROKE_METRIC_FONT : KXGL_TAG_STROKE_FONT;
    desc.name = const_cast<char*>("vector");
    desc.kind = with_metrics ? 6 : 0;
    desc.metrics = {20, 10, 0, 0, 2, 4};
    desc.char_count = 256;
    desc.glyphs = g.table;
    if (with_metrics) desc.char_metrics = metrics;
    font = with_metrics ? kxgl_stroke_metric_font_new(&desc) : kxgl_stroke_font_new(&desc);
    ASSERT_NE(font, nullptr);
    kxgl_ref(font);
    open();
    kxgl_set_font(font);
    kxgl_record_clear();
  }
  void TearDown() override {
    // Releases the font before the base class tears down the recording setup it was made current
    // in.
    kxgl_release(font);
    RecordTest::TearDown();
  }
  Lines drawn() {
    // Keeps the calls that show geometry and drawing state and leaves out matrix push and pop, so
    // chains can be compared stroke by stroke.
    return kxgl_record_lines({"translate", "begin_polyline", "begin_closed_polyline", "begin_polygon",
                              "add_vertices", "draw_polyline", "draw_closed_polyline", "draw_polygon",
                              "set_outline_flag", "set_smoothing", "set_line_width"},
                             false);
  }
};

TEST_F(StrokeFont, FixedPitchPensAndTheAdvanceFlag) {
  make(false);
  EXPECT_EQ(font->device_kind, KXGL_DEVICE_ANY);
  float x = 100, y = 50;
  // Every character, even one with no glyph, is followed by a translate of 12, the fixed pitch;
  // the first translate moves to the pen position 100, 50.
  kxgl_draw_text("\x01\x02\x03", -1, &x, &y, 1);
  EXPECT_EQ(kxgl_record_lines({"translate"}, false),
            (Lines{"translate(100, 50, 0)", "translate(12, 0, 0)", "translate(12, 0, 0)", "translate(12, 0, 0)"}));
  EXPECT_EQ(x, 112);  // one advance: callers pass one character at a time
  EXPECT_EQ(y, 50);

  kxgl_record_clear();
  // Codes 0xC8 and 0xC9 get no per-character translate at all, yet x still moves by one advance,
  // and the whole call is still wrapped in a single matrix push and pop.
  kxgl_draw_text("\xc8\xc9", -1, &x, &y, 1);
  EXPECT_EQ(kxgl_record_lines({"translate"}, false), (Lines{"translate(112, 50, 0)"}));
  EXPECT_EQ(x, 124);
  EXPECT_EQ(kxgl_record_lines({"push_matrix", "pop_matrix"}, false), (Lines{"push_matrix()", "pop_matrix()"}));
}

TEST_F(StrokeFont, RecordChainsBecomePolylinesAndShapes) {
  make(false);
  float x = 0, y = 0;
  // A move record ends the open polyline and starts a new one, so 'A' gives two polylines, 0,0 1,1
  // 2,0 and 5,5 6,6. With advance 0 the pen position is left alone, which is why the next draw
  // starts again from translate(0, 0, 0).
  kxgl_draw_text("AB", 2, &x, &y, 0);
  EXPECT_EQ(drawn(), (Lines{"translate(0, 0, 0)", "begin_polyline()", "add_vertices(1; 0,0)", "add_vertices(1; 1,1)",
                            "add_vertices(1; 2,0)", "draw_polyline(layer0; 0,0 1,1 2,0)", "begin_polyline()",
                            "add_vertices(1; 5,5)", "add_vertices(1; 6,6)", "draw_polyline(layer0; 5,5 6,6)",
                            "translate(12, 0, 0)",
                            // 'B' starts from where 'A' left the pen, in its own frame.
                            "begin_polyline()", "add_vertices(1; 6,6)", "add_vertices(1; 9,9)",
                            "draw_polyline(layer0; 6,6 9,9)", "translate(12, 0, 0)"}));
  kxgl_record_clear();
  // A segment record holds four floats drawn as one two-point polyline; an outline list becomes a
  // closed polyline and a polyline list an open one, each passed in a single add_vertices call.
  kxgl_draw_text("S", 1, &x, &y, 0);
  EXPECT_EQ(drawn(), (Lines{"translate(0, 0, 0)", "begin_polyline()", "add_vertices(2; 1,2 3,4)",
                            "draw_polyline(layer0; 1,2 3,4)", "begin_closed_polyline()",
                            "add_vertices(3; 0,0 4,0 4,4)", "draw_closed_polyline(layer0; 0,0 4,0 4,4)",
                            "begin_polyline()", "add_vertices(3; 0,0 4,0 4,4)", "draw_polyline(layer0; 0,0 4,0 4,4)",
                            "translate(12, 0, 0)"}));
}

TEST_F(StrokeFont, FilledPolygonsFollowOutlineAndSmoothing) {
  make(false);
  float x = 0, y = 0;
  // With the outline flag and smoothing off, a filled polygon is drawn as a polygon only, with no
  // outline.
  kxgl_draw_text("P", 1, &x, &y, 0);
  EXPECT_EQ(kxgl_record_lines({"draw_polygon", "draw_closed_polyline"}, false),
            (Lines{"draw_polygon(layer0; 0,0 4,0 4,4)"}));

  // With smoothing on, the polygon first gets a closed outline at line width 1, then the fill with
  // smoothing off. Line width 3 and smoothing 1 are put back after each step, as the two checks
  // below confirm.
  kxgl_set_line_width(3);
  kxgl_set_smoothing(1);
  kxgl_record_clear();
  kxgl_draw_text("P", 1, &x, &y, 0);
  EXPECT_EQ(kxgl_record_lines({"set_line_width", "set_smoothing", "draw_closed_polyline", "draw_polygon"}, false),
            (Lines{"set_line_width(1)", "draw_closed_polyline(layer0; 0,0 4,0 4,4)", "set_line_width(3)",
                   "set_smoothing(0)", "draw_polygon(layer0; 0,0 4,0 4,4)", "set_smoothing(1)"}));
  EXPECT_EQ(kxgl_get_smoothing(), 1u);
  EXPECT_EQ(kxgl_get_line_width(), 3);

  // With the outline flag on, only the closed outline is drawn, between set_outline_flag(1) and
  // set_outline_flag(0), and no polygon follows.
  kxgl_set_setting(KXGL_KEY_OUTLINE_FLAG, 1);
  kxgl_record_clear();
  kxgl_draw_text("P", 1, &x, &y, 0);
  EXPECT_EQ(kxgl_record_lines({"set_outline_flag", "draw_closed_polyline", "draw_polygon"}, false),
            (Lines{"set_outline_flag(1)", "draw_closed_polyline(layer0; 0,0 4,0 4,4)", "set_outline_flag(0)"}));
}

TEST_F(StrokeFont, FillPatternIsSolidForTheTextOnly) {
  make(false);
  // A 16-row pattern of alternating bits is defined and selected; drawing the filled 'P' must
  // leave pattern 3 selected afterwards.
  ASSERT_TRUE(kxgl_define_bitmap_pattern(3, 16, std::vector<uint16_t>(16, 0xAAAA).data()));
  kxgl_set_fill_pattern(3);
  float x = 0, y = 0;
  kxgl_draw_text("P", 1, &x, &y, 0);
  EXPECT_EQ(kxgl_get_fill_pattern(), 3);
}

TEST_F(StrokeFont, PerCharacterMetricsMoveThePen) {
  // Fields are bitmap offset, width, height, x offset, y offset and advance. The pen moves by the
  // offsets 2, -3 before the glyph, then by the advance 9 and back by 3 in y, so x ends at 10 + 2
  // + 9 = 21.
  metrics['A'] = {0, 6, 10, 2, -3, 9};
  make(true);
  float x = 10, y = 0;
  kxgl_draw_text("A", 1, &x, &y, 1);
  EXPECT_EQ(kxgl_record_lines({"translate"}, false),
            (Lines{"translate(10, 0, 0)", "translate(2, -3, 0)", "translate(9, 3, 0)"}));
  EXPECT_EQ(x, 10 + 11);
}

TEST_F(StrokeFont, NothingWithoutItsChecks) {
  make(false);
  float x = 5, y = 5;
  // A null renderer and surface, and then null text, each draw nothing and leave x at 5 even with
  // the advance flag set.
  font->draw_text(font, nullptr, nullptr, "A", 1, &x, &y, 1);
  kxgl_draw_text(nullptr, -1, &x, &y, 1);
  EXPECT_TRUE(kxgl_record_calls().empty());
  EXPECT_EQ(x, 5);
  // The fixed-pitch loader refuses a description tagged for the per-character kind.
  Kxgl_Font_Loader* plain = kxgl_stroke_loader_new("/");
  kxgl_ref(plain);
  Kxgl_Font_Desc desc{};
  desc.type_tag = KXGL_TAG_STROKE_METRIC_FONT;
  desc.name = const_cast<char*>("x");
  EXPECT_EQ(plain->create_font(plain, &desc), nullptr);
  kxgl_unref(plain);
}

// ---- From files ---------------------------------------------------------

TEST(StrokeFontFiles, LoadersOpenTheirKindAndReportDamagedFiles) {
  temp_dir_for_tests dir("stroke_files");
  std::string folder = dir.path() + "/";
  glyphs g;
  // Both files share one index and differ only in kind, 0 or 6, which decides the loader that
  // accepts each file.
  Font_Stroke_Index index{};
  for (int c = 0; c < 256; c++) index.glyphs[c] = g.table[c];
  index.metrics['A'] = {5, 6.9f, 10, 2, -3.7f, 9};
  index.metrics[' '] = {0, 0, 0, 0, 0, 11};
  Font_Descriptor plain{0, 256, 20, 10, 0, 0, 2, 4, 12, 0, 0, 0, &index};
  Font_Descriptor with_metrics = plain;
  with_metrics.kind = 6;
  ASSERT_EQ(font_io_write((folder + "plain").c_str(), &plain), 0);
  ASSERT_EQ(font_io_write((folder + "metric").c_str(), &with_metrics), 0);

  Kxgl_Font_Loader* loader = kxgl_stroke_loader_new(folder.c_str());
  Kxgl_Font_Loader* metric_loader = kxgl_stroke_metric_loader_new(folder.c_str());
  kxgl_ref(loader);
  kxgl_ref(metric_loader);
  // The fixed-pitch loader returns null both for a kind-6 file and for a file that does not exist.
  EXPECT_EQ(loader->open_font(loader, "metric", 0), nullptr);
  EXPECT_EQ(loader->open_font(loader, "absent", 0), nullptr);

  Kxgl_Font* font = loader->open_font(loader, "plain", 1);
  ASSERT_NE(font, nullptr);
  kxgl_ref(font);
  EXPECT_STREQ(font->name, "plain");
  EXPECT_EQ(font->type_tag, KXGL_TAG_STROKE_FONT);
  EXPECT_EQ(font->char_metrics, nullptr);
  auto* stroke = static_cast<Kxgl_Stroke_Font*>(font);
  // The chain read back from the file keeps its order: 'A' still starts with a move followed by a
  // line.
  EXPECT_EQ(stroke->glyphs['A']->next->kind, uint32_t(GLYPH_LINE));
  kxgl_unref(font);

  font = metric_loader->open_font(metric_loader, "metric", 0);
  ASSERT_NE(font, nullptr);
  kxgl_ref(font);
  EXPECT_EQ(font->kind, 6);
  EXPECT_EQ(font->type_tag, KXGL_TAG_STROKE_METRIC_FONT);
  ASSERT_NE(font->char_metrics, nullptr);
  // Float metrics are truncated toward zero: 6.9 becomes 6 and -3.7 becomes -3, while the integer
  // offset 5 is kept.
  EXPECT_EQ(font->char_metrics['A'].bitmap_offset, 5);
  EXPECT_EQ(font->char_metrics['A'].width, 6);
  EXPECT_EQ(font->char_metrics['A'].y_offset, -3);
  EXPECT_EQ(font->char_metrics[' '].advance, 11);  // the space has no glyph but keeps its advance
  kxgl_unref(font);

  // A damaged file is refused with a message and the next loader is asked.
  FILE* f = fopen((folder + "plain").c_str(), "r+b");
  ASSERT_NE(f, nullptr);
  // Overwrites the four bytes at offset 132 of the written file with the largest positive 32-bit
  // value; opening must then fail and report through the error hook.
  fseek(f, 128 + 4, SEEK_SET);
  uint32_t huge = 0x7FFFFFFF;
  fwrite(&huge, 4, 1, f);
  fclose(f);
  msg_capture errors(msg_error_hook);
  EXPECT_EQ(loader->open_font(loader, "plain", 0), nullptr);
  EXPECT_NE(errors.text().find("plain cannot be read: Can not read the requested information."), std::string::npos)
      << errors.text();
  kxgl_unref(metric_loader);
  kxgl_unref(loader);
}

// A metric float with no 32-bit integer cannot be truncated into its field:
// the file is damaged. Only codes that have a glyph, and the space, are
// converted; fitting values wrap into their narrow fields.
TEST(StrokeFontFiles, MetricsWithoutAnIntegerRefuseTheFile) {
  temp_dir_for_tests dir("stroke_metrics");
  std::string folder = dir.path() + "/";
  glyphs g;
  Kxgl_Font_Loader* loader = kxgl_stroke_metric_loader_new(folder.c_str());
  kxgl_ref(loader);
  // Writes a kind-6 file holding every fixture glyph and one chosen metric record, and returns
  // whether writing succeeded.
  auto write = [&](const char* name, int code, const Char_Metric_Record& record) {
    Font_Stroke_Index index{};
    for (int c = 0; c < 256; c++) index.glyphs[c] = g.table[c];
    index.metrics[code] = record;
    Font_Descriptor d{6, 256, 20, 10, 0, 0, 2, 4, 12, 0, 0, 0, &index};
    return font_io_write((folder + name).c_str(), &d) == 0;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const struct {
    const char* name;
    int code;
    Char_Metric_Record record;
  } refused[] = {
      {"nan_width", 'A', {0, nan, 10, 2, -3, 9}},
      {"infinite_advance", 'S', {0, 6, 10, 2, -3, inf}},
      {"huge_height", 'B', {0, 6, 1e20f, 2, -3, 9}},
      {"low_x_offset", 'P', {0, 6, 10, -3e9f, -3, 9}},
      {"space_y_offset", ' ', {0, 0, 0, 0, -inf, 11}},
  };
  msg_capture errors(msg_error_hook);
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(write(c.name, c.code, c.record));
    // Clears the error code so the 6 checked below comes from this read alone; it is cleared again
    // before the loader's own read.
    font_io_set_error_for_tests(0);
    Kxgl_Font_Desc desc{};
    EXPECT_FALSE(font_io_read_stroke_metric_desc((folder + c.name).c_str(), &desc));
    // A refused read leaves the description's glyph and metric pointers null.
    EXPECT_EQ(desc.glyphs, nullptr);
    EXPECT_EQ(desc.char_metrics, nullptr);
    EXPECT_EQ(font_io_error_code(), 6);
    font_io_set_error_for_tests(0);
    EXPECT_EQ(loader->open_font(loader, c.name, 0), nullptr);
    EXPECT_EQ(font_io_error_code(), 6);
  }
  EXPECT_NE(errors.text().find("nan_width cannot be read: Can not read the requested information."), std::string::npos)
      << errors.text();

  // 'z' has no glyph: its record is never converted.
  Font_Stroke_Index index{};
  for (int c = 0; c < 256; c++) index.glyphs[c] = g.table[c];
  // Truncated values keep their low bits: offset 0x12345 becomes 0x2345, width 300 becomes 300 -
  // 256 = 44, x offset -200 becomes 56 and advance -40000 becomes 25536.
  index.metrics['A'] = {0x12345, 300.7f, 255.9f, -200.2f, -3.7f, -40000.5f};
  // Values inside the 32-bit range are accepted however large: 2147483520 is 0x7FFFFF80, leaving
  // 128 in the width and -128 in the advance; -1 becomes 255, -2147483648 leaves 0, and 128 wraps
  // to -128 in the y offset.
  index.metrics['B'] = {0, 2147483520.0f, -1.5f, -2147483648.0f, 128.5f, 2147483520.0f};
  index.metrics['z'] = {0, nan, inf, -inf, 1e20f, -3e9f};
  Font_Descriptor fitting{6, 256, 20, 10, 0, 0, 2, 4, 12, 0, 0, 0, &index};
  ASSERT_EQ(font_io_write((folder + "fitting").c_str(), &fitting), 0);
  Kxgl_Font* font = loader->open_font(loader, "fitting", 0);
  ASSERT_NE(font, nullptr);
  kxgl_ref(font);
  const struct {
    int code;
    Kxgl_Char_Metric want;
  } opened[] = {
      {'A', {0x2345, 44, 255, 56, -3, 25536}},
      {'B', {0, 128, 255, 0, -128, -128}},
      {'z', {0, 0, 0, 0, 0, 0}},
  };
  auto fields = [](const Kxgl_Char_Metric& m) {
    return std::tuple(m.bitmap_offset, m.width, m.height, m.x_offset, m.y_offset, m.advance);
  };
  for (const auto& c : opened) EXPECT_EQ(fields(font->char_metrics[c.code]), fields(c.want)) << char(c.code);
  kxgl_unref(font);
  kxgl_unref(loader);
}

}  // namespace
