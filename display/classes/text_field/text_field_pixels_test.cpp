// Text Fields drawn on pixels through the WinGDI back-end, off-screen, in
// the built-in font: background and bevel, the empty bands of the scroll
// bars, the text cut to its area, the caret and a scroll bar's thumb.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <string>

#include "display/classes/field/field_edit.h"
#include "display/classes/text_field/text_field_private.h"
#include "display/model/frame_template.h"
#include "display/classes/text_field/text_field.h"
#include "display/model/node_tree.h"
#include "display/test_support/gil_pixels_test_support.h"
#include "display/test_support/instrument_panel_test_support.h"
#include "display/update/redraw.h"
#include "graphics/gil/gil.h"
#include "graphics/kxgl/font_manager.h"
#include "graphics/port/font_front.h"

namespace {

constexpr int kSize = 200;
constexpr gdi_color kYellow = gdi_rgb(255, 255, 0), kGrey = gdi_rgb(128, 128, 128),
                    kMagenta = gdi_rgb(255, 0, 255), kCyan = gdi_rgb(0, 255, 255);

// Rows of the frame's colour table, each its own run-time colour.
enum : int16_t { TEXT = 1, BACKGROUND, LIGHT, DARK, BORDER, TROUGH, BAR_LIGHT, BAR_DARK };
Frame_Color rows[] = {
    {0, 0, 0, 0, 0},           {255, 0, 0, 0, TEXT},      {0, 0, 255, 0, BACKGROUND},   {255, 255, 255, 0, LIGHT},
    {0, 255, 0, 0, DARK},      {255, 255, 0, 0, BORDER},  {128, 128, 128, 0, TROUGH},   {255, 0, 255, 0, BAR_LIGHT},
    {0, 255, 255, 0, BAR_DARK},
};

class TextFieldPixels : public GilPixelsTest {
 protected:
  void SetUp() override {
    GilPixelsTest::SetUp();
    ASSERT_TRUE(open_gil(kSize, [] {
      for (const Frame_Color& c : rows) KX_def_color(c.color_index, c.red, c.green, c.blue);
    }));
    register_instrument_frame();
    frame_template& t = instrument_frame_template();
    t.colors = rows;
    t.color_count = sizeof rows / sizeof rows[0];
    const int32_t id = KX_font_id_by_name(KXGL_DEFAULT_FONT_NAME);
    ASSERT_GE(id, 0);
    fonts[0] = {"default", static_cast<int16_t>(id)};
    t.fonts = fonts;
    t.font_count = 1;
    root = make_root_crt(kSize);
    KX_tf_reset_for_tests();
  }
  void TearDown() override {
    if (KX_root_crt) KX_free_root_crt(KX_root_crt);
    KX_tf_reset_for_tests();
    GilPixelsTest::TearDown();
  }
  // The field's box is (20, 20) - (180, 180) of the frame; the frame's
  // window is a little smaller on the CRT than its size in pixels.
  static tf_desc describe(const char* text) {
    tf_desc d{};
    d.head.name = "tf";
    d.head.box[1] = d.head.box[3] = kSize;
    d.f.box[0] = 20, d.f.box[1] = 180, d.f.box[2] = 20, d.f.box[3] = 180;
    d.f.font_row = 0;
    d.f.text_color = TEXT;
    d.f.background_color = BACKGROUND;
    d.f.background = 1;
    d.f.bevel_light = LIGHT;
    d.f.bevel_dark = DARK;
    d.f.bevel_width = 2;
    d.f.border_color = BORDER;
    d.f.border_width = 1;
    d.f.trough_color = TROUGH;
    d.f.bar_light = BAR_LIGHT;
    d.f.bar_dark = BAR_DARK;
    d.f.bar_bevel_width = 1;
    d.f.scroll_bar_mode = 2;  // never
    d.f.editable = 1;
    d.f.multi_line = 1;
    d.text = text;
    d.length = text ? static_cast<int32_t>(strlen(text)) + 1 : 0;
    d.max_length = 1000;
    return d;
  }
  void load(const tf_desc& d) {
    desc = d;
    load_instr([&] {
      KX_tf_init(&field, &desc);
      KX_end_object_gnode();
    });
    draw();
  }
  void draw() {
    KX_set_gnode_dirty(&field, KX_REDRAW_ERASE);
    redraw(root);
  }
  // The pixels of a colour in a rectangle of model coordinates.
  int count(gdi_color c, int x1, int y1, int x2, int y2) {
    int n = 0;
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) n += at(x, y) == c;
    return n;
  }
  float width(const char* s) {
    KX_tf_select_font(&field, nullptr, nullptr);
    return static_cast<float>(KX_text_width(s));
  }
  float line_height() {
    float lh = 0;
    KX_tf_select_font(&field, nullptr, &lh);
    return lh;
  }
  // Where drawing put the field's pixel rectangles, from what it measured:
  // the text area starts 3 pixels inside a bevel of 2, and the bevel's
  // outer edges make the box less the bands of the bars.
  struct geometry {
    int ax1, ax2, ay1, ay2;  // the text area
    int left, right, bottom, top;  // the bevel's outer edges
  };
  geometry measured() const {
    const int16_t* a = field.rec->layout->text_area;
    const int b = field.rec->f.bevel_width;
    return {a[0], a[1], a[2], a[3], a[0] - 3 - b, a[1] + b, a[2] - b, a[3] + b};
  }
  // The pixel a point of the frame is drawn on, through the matrix and
  // viewport the field was drawn with.
  std::pair<int, int> projected(float x, float y) const {
    const tf_layout* L = field.rec->layout;
    const Matrix_2D m{L->matrix[0], L->matrix[1], L->matrix[2], L->matrix[3], L->matrix[4], L->matrix[5]};
    const Pixel_Rect vp{L->viewport[0], L->viewport[1], L->viewport[2], L->viewport[3]};
    KX_prim_project_point_with(&x, &y, &m, &vp);
    return {static_cast<int>(x), static_cast<int>(y)};
  }
  frame_font_row fonts[1] = {};
  tf_desc desc{};
  tf_object field{};
};

TEST_F(TextFieldPixels, BackgroundAndBevelFillTheBoxButTheBarsBands) {
  load(describe(nullptr));
  const geometry g = measured();
  // The box as the frame projects it, less the 18-pixel bands below and on
  // the right.
  const auto [x1, y1] = projected(20, 20);
  const auto [x2, y2] = projected(180, 180);
  EXPECT_EQ(g.left, x1);
  EXPECT_EQ(g.top, y2);
  EXPECT_EQ(g.right, x2 - 18);
  EXPECT_EQ(g.bottom, y1 + 18);
  const int mx = (g.left + g.right) / 2, my = (g.bottom + g.top) / 2;
  EXPECT_EQ(at(mx, my), kBlue) << "the background";
  // The light tone on the left and top edges, the dark one on the right and
  // bottom edges, each two pixels wide.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(at(g.left + i, my), kWhite) << i;
    EXPECT_EQ(at(mx, g.top - i), kWhite) << i;
    EXPECT_EQ(at(g.right - i, my), kGreen) << i;
    EXPECT_EQ(at(mx, g.bottom + i), kGreen) << i;
  }
  EXPECT_EQ(at(g.left + 2, my), kBlue);
  EXPECT_EQ(at(g.right - 2, my), kBlue);
  EXPECT_EQ(at(g.left - 1, my), kBlack);
  EXPECT_EQ(at(mx, g.top + 1), kBlack);
  // The bands are left empty although the field has no scroll bars.
  EXPECT_EQ(count(kBlack, g.left, y1, g.right, g.bottom - 1), (g.right - g.left + 1) * (g.bottom - y1));
  EXPECT_EQ(count(kBlack, g.right + 1, y1, x2, y2), (x2 - g.right) * (y2 - y1 + 1));
}

TEST_F(TextFieldPixels, TheFocusOutlineComesOutsideTheBevel) {
  load(describe(nullptr));
  const geometry plain = measured();
  EXPECT_EQ(count(kYellow, 0, 0, kSize - 1, kSize - 1), 0);
  field.rec->layout->highlight = 1;
  draw();
  const geometry g = measured();
  EXPECT_EQ(g.ax1, plain.ax1 + 1) << "everything moves in by the outline's width";
  EXPECT_EQ(g.ay2, plain.ay2 - 1);
  const int my = (g.bottom + g.top) / 2;
  EXPECT_EQ(at(plain.left, my), kYellow);
  EXPECT_EQ(at(plain.right, my), kYellow);
  EXPECT_EQ(at((g.left + g.right) / 2, plain.top), kYellow);
  EXPECT_EQ(at(plain.left + 1, my), kWhite);
  EXPECT_EQ(at(plain.right - 1, my), kGreen);
}

TEST_F(TextFieldPixels, ABoxTooSmallForItsBevelShowsNeitherTextNorCaret) {
  tf_desc d = describe("abc");
  d.f.bevel_width = 40;
  d.f.box[0] = 20, d.f.box[1] = 100, d.f.box[2] = 20, d.f.box[3] = 100;
  d.f.caret_shown = 1;
  load(d);
  EXPECT_EQ(count(kRed, 0, 0, kSize - 1, kSize - 1), 0);
  EXPECT_GT(count(kWhite, 0, 0, kSize - 1, kSize - 1), 0) << "the bevel is drawn";
  EXPECT_GT(count(kGreen, 0, 0, kSize - 1, kSize - 1), 0);
}

TEST_F(TextFieldPixels, TheCaretIsOneLineHighAtTheCaretsPixelPosition) {
  tf_desc d = describe("ab\nc d");
  d.f.caret = 4;  // after the c
  load(d);
  ASSERT_GT(width("c"), 0);
  std::string before;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) before += at(x, y) == kRed ? 'X' : '.';
  field.rec->f.caret_shown = 1;
  draw();
  const geometry g = measured();
  const int caret_x = g.ax1 + static_cast<int>(width("c"));
  const int lh = static_cast<int>(line_height());
  int added = 0, lowest = kSize, highest = -1;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const bool red = at(x, y) == kRed;
      if (red == (before[static_cast<size_t>(y * kSize + x)] == 'X')) continue;
      ASSERT_TRUE(red) << "the caret takes nothing away";
      EXPECT_EQ(x, caret_x) << "at " << x << ", " << y;
      ++added;
      lowest = std::min(lowest, y);
      highest = std::max(highest, y);
    }
  }
  EXPECT_GE(added, lh - 4);
  EXPECT_LE(added, lh + 1);
  // On the second line: from one line height below the area's top down one
  // more.
  EXPECT_LE(highest, g.ay2 - lh + 1);
  EXPECT_GE(lowest, g.ay2 - 2 * lh - 1);
}

TEST_F(TextFieldPixels, TextIsCutToItsAreaAndScrolledTextStartsAtTheAreasEdge) {
  std::string many;
  for (int i = 0; i < 12; ++i) many += "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW\n";
  load(describe(many.c_str()));
  ASSERT_GT(field.rec->layout->text_width, 200);
  ASSERT_GT(field.rec->layout->text_height, 200);
  const geometry g = measured();
  auto check_cut = [&](const char* what) {
    SCOPED_TRACE(what);
    EXPECT_GT(count(kRed, g.ax1, g.ay1, g.ax2, g.ay2), 500) << "the area is full of text";
    EXPECT_EQ(count(kRed, g.ax2 + 1, 0, kSize - 1, kSize - 1), 0) << "nothing right of the area";
    EXPECT_EQ(count(kRed, 0, 0, kSize - 1, g.ay1 - 1), 0) << "nothing below it";
    EXPECT_EQ(count(kRed, 0, 0, g.ax1 - 1, kSize - 1), 0) << "nothing left of it";
    EXPECT_EQ(count(kRed, 0, g.ay2 + 1, kSize - 1, kSize - 1), 0) << "nothing above it";
  };
  check_cut("from the start");
  // Scrolled by part of a character: what shows starts inside the area.
  field.rec->layout->hscroll = width("W") * 3 + 2;
  field.rec->layout->vscroll = line_height() * 2;
  draw();
  check_cut("scrolled");
}

// The horizontal bar lies in the bottom band, as wide as the bevel's outer
// edges and 15 pixels high; its track runs 16 pixels in from either end.
TEST_F(TextFieldPixels, TheThumbShowsWhichPartOfTheTextIsInView) {
  const std::string wide(40, 'W');
  tf_desc d = describe(wide.c_str());
  d.f.hbar = 1;
  d.f.scroll_bar_mode = 1;
  load(d);
  const float tw = field.rec->layout->text_width;
  const geometry g = measured();
  ASSERT_GT(tw, static_cast<float>(g.ax2 - g.ax1));
  EXPECT_EQ(field.rec->layout->hbar_active, 1);
  const int bar_y1 = g.bottom - 18, middle = bar_y1 + 7;
  const int track = g.right - g.left - 32;
  EXPECT_EQ(at((g.left + g.right) / 2, bar_y1 + 1), kGrey) << "the trough";
  EXPECT_EQ(at((g.left + g.right) / 2, bar_y1 + 16), kBlack) << "above the bar";
  // The thumb's left edge is its first light pixel past the arrow, its
  // right edge the last dark one before the other.
  auto thumb_start = [&] {
    for (int x = g.left + 2; x < g.right - 2; ++x)
      if (at(x, middle) == kMagenta) return x;
    return -1;
  };
  auto thumb_end = [&] {
    for (int x = g.right - 2; x > g.left + 2; --x)
      if (at(x, middle) == kCyan) return x;
    return -1;
  };
  const int length = static_cast<int>(static_cast<float>(track) * static_cast<float>(g.ax2 - g.ax1) / tw);
  EXPECT_EQ(thumb_start(), g.left + 16);
  EXPECT_NEAR(thumb_end() - thumb_start(), length, 1);
  field.rec->layout->hscroll = tw / 2;
  draw();
  EXPECT_EQ(thumb_start(), g.left + 16 + track / 2);
  EXPECT_NEAR(thumb_end() - thumb_start(), length, 1);

  // A text that fits: the thumb fills the track.
  KX_remove_named_frame("", "INSTR");
  field = tf_object{};
  d = describe("W");
  d.f.hbar = 1;
  d.f.scroll_bar_mode = 1;
  load(d);
  EXPECT_EQ(field.rec->layout->hbar_active, 0);
  EXPECT_EQ(thumb_start(), g.left + 16);
  EXPECT_NEAR(thumb_end(), g.right - 16, 1);
  // Mode 0 shows no bar for a text that fits.
  field.rec->f.scroll_bar_mode = 0;
  draw();
  EXPECT_EQ(count(kGrey, 0, 0, kSize - 1, kSize - 1), 0);
}

}  // namespace
