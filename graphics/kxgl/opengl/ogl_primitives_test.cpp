#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "graphics/kxgl/driver.h"
#include "graphics/kxgl/flat_api.h"
#include "graphics/kxgl/opengl/ogl_renderer.h"
#include "graphics/kxgl/opengl/ogl_test_support.h"
#include "graphics/kxgl/pattern_table.h"

namespace {

using ogl_test::OpenGlTest;
using ogl_test::Picture;

// The box of the pixels of a colour; left > right when there are none.
struct Box {
  int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
};
Box box_of(const Picture& p, uint32_t ink) {
  Box b;
  for (int y = 0; y < p.height; y++)
    for (int x = 0; x < p.width; x++)
      if (p.at(x, y) == ink) {
        b.left = std::min(b.left, x);
        b.right = std::max(b.right, x);
        b.top = std::min(b.top, y);
        b.bottom = std::max(b.bottom, y);
      }
  return b;
}

class OglLines : public OpenGlTest {};

// Lines narrower than the threshold (3) are OpenGL lines from the first
// point on; wider ones are quadrilaterals, which start there too.
TEST_F(OglLines, TheThresholdChoosesOpenGlLinesOrQuadrilaterals) {
  struct Case {
    float width;
    int left;
  } cases[] = {{1.0f, 10}, {2.9f, 10}, {3.0f, 10}, {5.0f, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    ASSERT_TRUE(open_drawing(100, 40));
    kxgl_set_color(WHITE);
    kxgl_set_line_width(c.width);
    polyline({{10, 20}, {60, 20}});
    const Box b = box_of(shot(), kWhite);
    EXPECT_EQ(b.left, c.left);
    EXPECT_NEAR(b.bottom - b.top + 1, std::round(c.width), 1.0);
    TearDown();
    SetUp();
  }
}

// The threshold width itself draws a quadrilateral. A diagonal OpenGL line
// is as thick as its width along one axis only, so a column across it holds
// width pixels; a quadrilateral of that width is width x sqrt(2) tall there.
TEST_F(OglLines, AtTheThresholdWidthADiagonalLineIsAQuadrilateral) {
  struct Case {
    float width;
    int least, most;  // pixels of the middle column
  } cases[] = {{2.9f, 2, 3}, {3.0f, 4, 5}, {4.0f, 5, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    ASSERT_TRUE(open_drawing(80, 80));
    kxgl_set_color(WHITE);
    kxgl_set_line_width(c.width);
    polyline({{10, 10}, {70, 70}});
    const Picture p = shot();
    int column = 0;
    for (int y = 0; y < p.height; y++) column += p.at(40, y) == kWhite ? 1 : 0;
    EXPECT_GE(column, c.least) << ogl_test::picture(p, 30, 30, 50, 50, kWhite);
    EXPECT_LE(column, c.most) << ogl_test::picture(p, 30, 30, 50, 50, kWhite);
    TearDown();
    SetUp();
  }
}

// A wide line lies across its points as the thin line through the same
// points does: as many rows (or columns) on either side, give or take the
// one an odd width or the projection's stretch adds.
TEST_F(OglLines, WideLinesAreCentredOnTheirPoints) {
  struct Case {
    float width;
    bool across;  // a horizontal line; else a vertical one
  } cases[] = {{3.0f, true}, {4.0f, true}, {5.0f, true}, {8.0f, true},
               {3.0f, false}, {4.0f, false}, {5.0f, false}, {8.0f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << (c.across ? " across" : " down"));
    ASSERT_TRUE(open_drawing(80, 80));
    kxgl_set_color(WHITE);
    auto line = [&] {
      if (c.across)
        polyline({{15, 40}, {65, 40}});
      else
        polyline({{40, 15}, {40, 65}});
    };
    line();
    const Box thin = box_of(shot(), kWhite);
    kxgl_set_color(0);
    kxgl_clear_back_buffer();
    kxgl_set_color(WHITE);
    kxgl_set_line_width(c.width);
    line();
    const Picture p = shot();
    const Box wide = box_of(p, kWhite);
    const int before = c.across ? thin.top - wide.top : thin.left - wide.left;
    const int after = c.across ? wide.bottom - thin.bottom : wide.right - thin.right;
    EXPECT_GE(before, 0) << ogl_test::picture(p, 30, 30, 50, 50, kWhite);
    EXPECT_GE(after, 0);
    EXPECT_LE(std::abs(before - after), 1) << ogl_test::picture(p, 30, 30, 50, 50, kWhite);
    EXPECT_NEAR(before + after + 1, c.width, 1.0);
    TearDown();
    SetUp();
  }
}

TEST_F(OglLines, JointsAreMitredBevelledOrPlain) {
  // A right angle of width 4: the outer corner is filled square.
  ASSERT_TRUE(open_drawing(80, 80));
  kxgl_set_color(WHITE);
  kxgl_set_line_width(4.0f);
  polyline({{10, 60}, {50, 60}, {50, 20}});
  Picture p = shot();
  const Box right_angle = box_of(p, kWhite);
  // The corner's outer pixel (right and below the turning point) is set.
  EXPECT_EQ(p.at(right_angle.right, right_angle.bottom), kWhite);

  // Turning back by 170 degrees: the miter would reach far past the point;
  // the bevel stays within a few pixels of it.
  kxgl_set_color(0);
  kxgl_clear_back_buffer();
  kxgl_set_color(WHITE);
  const float dx = 40.0f * std::cos(170.0f * float(M_PI) / 180.0f), dy = 40.0f * std::sin(170.0f * float(M_PI) / 180.0f);
  polyline({{10, 40}, {50, 40}, {50 + dx, 40 - dy}});
  p = shot();
  EXPECT_LE(box_of(p, kWhite).right, 54);

  // A V whose arms have slopes 1 and -1: plain ends at the tip, which
  // leaves a notch where a miter would fill the point.
  kxgl_set_color(0);
  kxgl_clear_back_buffer();
  kxgl_set_color(WHITE);
  kxgl_set_line_width(6.0f);
  polyline({{10, 10}, {40, 40}, {70, 10}});
  p = shot();
  const Box v = box_of(p, kWhite);
  EXPECT_LE(v.bottom, 45);
  EXPECT_EQ(p.at(38, 42), kWhite);
  EXPECT_NE(p.at(39, 42), kWhite) << ogl_test::picture(p, 0, 20, 80, 50, kWhite);
  EXPECT_NE(p.at(39, 43), kWhite);
}

TEST_F(OglLines, JointRecordsFollowTheLimits) {
  std::vector<Ogl_Join> joins(3);
  const Kxgl_Point right_angle[] = {{0, 0}, {10, 0}, {10, 10}};
  ogl_compute_joins(right_angle, 3, false, 4.0f, 6.0f, joins.data());
  const float* R = joins[1].r;
  // Mitred: both corners at the diagonal, within the limit.
  EXPECT_NEAR(std::fabs(R[9]), 2.0f, 1e-4);
  EXPECT_NEAR(std::fabs(R[10]), 2.0f, 1e-4);
  EXPECT_NEAR(std::fabs(R[8]), 2.0f, 1e-4);
  EXPECT_FLOAT_EQ(R[9], R[12]);
  EXPECT_FLOAT_EQ(R[8], R[13]);

  const float a = 170.0f * float(M_PI) / 180.0f;
  const Kxgl_Point sharp[] = {{0, 0}, {10, 0}, {10 + 10 * std::cos(a), 10 * std::sin(a)}};
  ogl_compute_joins(sharp, 3, false, 4.0f, 6.0f, joins.data());
  R = joins[1].r;
  EXPECT_FLOAT_EQ(R[8], R[4]);
  EXPECT_FLOAT_EQ(R[11], R[7]);
  EXPECT_FLOAT_EQ(R[9], R[1]);
  EXPECT_FLOAT_EQ(R[10], R[2]);

  // Plain where the edges run parallel: a straight run, and slopes of
  // opposite sign, which the equations cannot tell apart.
  const Kxgl_Point straight[] = {{0, 0}, {10, 0}, {20, 0}};
  const Kxgl_Point v[] = {{0, 0}, {10, 10}, {20, 0}};
  for (const Kxgl_Point* plain : {straight, v}) {
    ogl_compute_joins(plain, 3, false, 4.0f, 6.0f, joins.data());
    R = joins[1].r;
    for (int i = 0; i < 8; i++) EXPECT_FLOAT_EQ(R[8 + i], R[i]) << (plain == v ? "v " : "straight ") << i;
  }
  // The ends of an open line are plain; a closed line joins them.
  EXPECT_FLOAT_EQ(joins[0].r[0], 0.0f);
  EXPECT_FLOAT_EQ(joins[0].r[12], joins[0].r[4]);
}

TEST_F(OglLines, LinesMeetWhereTheirEquationsSay) {
  struct Case {
    Kxgl_Point a1, a2, b1, b2;
    bool meet;
    Kxgl_Point at;
  } cases[] = {
      {{0, 0}, {10, 10}, {0, 10}, {10, 0}, false, {}},  // opposite slopes count as parallel
      {{0, 0}, {10, 0}, {5, -5}, {5, 5}, true, {5, 0}},
      {{5, -5}, {5, 5}, {0, 2}, {10, 2}, true, {5, 2}},
      {{0, 0}, {0, 5}, {3, 0}, {3, 5}, false, {}},
      {{0, 0}, {10, 5}, {0, 1}, {10, 6}, false, {}},
      {{0, 0}, {10, 0}, {0, -4}, {4, 4}, true, {2, 0}},
  };
  for (const Case& c : cases) {
    Kxgl_Point at{};
    ASSERT_EQ(ogl_line_intersection(c.a1, c.a2, c.b1, c.b2, &at), c.meet);
    if (!c.meet) continue;
    EXPECT_NEAR(at.x, c.at.x, 1e-4);
    EXPECT_NEAR(at.y, c.at.y, 1e-4);
  }
}

TEST_F(OglLines, TheDashPhaseRunsOnOverSegments) {
  const uint16_t bits = 0x00FF;
  uint16_t pattern = 0;
  int32_t phase = ogl_segment_stipple(bits, 5.0f, 0, &pattern);
  EXPECT_EQ(pattern, bits);
  phase = ogl_segment_stipple(bits, 7.9f, phase, &pattern);
  EXPECT_EQ(pattern, uint16_t((bits >> 5) | (bits << 11)));
  ogl_segment_stipple(bits, 1.0f, phase, &pattern);
  EXPECT_EQ(pattern, uint16_t((bits >> 12) | (bits << 4)));
  // Lengths that are not finite move nothing on.
  EXPECT_EQ(ogl_segment_stipple(bits, std::numeric_limits<float>::infinity(), 3, &pattern), 3);
}

TEST_F(OglLines, ADashedThinLineContinuesItsDashesAcrossVertices) {
  ASSERT_TRUE(open_drawing(80, 20));
  kxgl_define_line_style(5, 0x00FF);  // 8 on, 8 off
  kxgl_set_line_style(5);
  kxgl_set_color(WHITE);
  // One line of 40 pixels, then the same cut in segments of 5 and 7: the
  // dashes fall on the same pixels.
  polyline({{10, 5}, {50, 5}});
  polyline({{10, 12}, {15, 12}, {22, 12}, {50, 12}});
  const Picture p = shot();
  int same = 0;
  for (int x = 10; x < 50; x++) same += (p.at(x, 5) == kWhite) == (p.at(x, 12) == kWhite);
  EXPECT_GE(same, 38);
  int lit = 0;
  for (int x = 10; x < 50; x++) lit += p.at(x, 12) == kWhite;
  EXPECT_GE(lit, 16);
  EXPECT_LE(lit, 26);
}

TEST_F(OglLines, DashedWideLinesDrawDashesAndAlwaysEnd) {
  ASSERT_TRUE(open_drawing(100, 30));
  kxgl_define_line_style(5, 0x00FF);
  kxgl_set_line_style(5);
  kxgl_set_color(WHITE);
  kxgl_set_line_width(4.0f);
  polyline({{10, 15}, {90, 15}});
  Picture p = shot();
  int runs = 0;
  for (int x = 1; x < 100; x++) runs += p.at(x, 14) == kWhite && p.at(x - 1, 14) != kWhite;
  EXPECT_GE(runs, 4);
  EXPECT_LE(runs, 6);
  // Far-away points: the walk is bounded, and ends.
  polyline({{-1e9f, 15}, {1e9f, 15}});
  polyline({{0, 0}, {0, 0}});
  SUCCEED();
}

TEST_F(OglLines, AClosedLineOfTwoPointsDrawsOneSegment) {
  ASSERT_TRUE(open_drawing(60, 30));
  kxgl_set_color(WHITE);
  kxgl_set_line_width(4.0f);
  polyline({{10, 15}, {50, 15}}, true);
  const Picture closed = shot();
  kxgl_set_color(0);
  kxgl_clear_back_buffer();
  kxgl_set_color(WHITE);
  polyline({{10, 15}, {50, 15}});
  const Picture open = shot();
  EXPECT_EQ(ogl_test::count(closed, kWhite), ogl_test::count(open, kWhite));
  EXPECT_GT(ogl_test::count(open, kWhite), 100);
}

TEST_F(OglLines, NativeWideLinesWhenTheOutlineSettingIsOn) {
  ASSERT_TRUE(open_drawing(60, 40));
  kxgl_set_setting(KXGL_KEY_OUTLINE_FLAG, 1);
  kxgl_set_color(WHITE);
  kxgl_set_line_width(6.0f);
  polyline({{10, 20}, {50, 20}});
  const Box b = box_of(shot(), kWhite);
  kxgl_set_setting(KXGL_KEY_OUTLINE_FLAG, 0);
  // Round points at the ends reach past them; the quadrilaterals would not.
  EXPECT_LE(b.left, 8);
  EXPECT_GE(b.right, 51);
  EXPECT_GE(b.bottom - b.top + 1, 5);
}

TEST_F(OglLines, NonFinitePointsDrawNothing) {
  ASSERT_TRUE(open_drawing(40, 40));
  kxgl_set_color(WHITE);
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  for (float width : {1.0f, 5.0f}) {
    kxgl_set_line_width(width);
    polyline({{10, 10}, {30, nan}, {30, 30}});
    polyline({{inf, 10}, {30, 10}}, true);
    polygon({{10, 10}, {30, 10}, {-inf, 30}});
  }
  EXPECT_EQ(ogl_test::count(shot(), kWhite), 0);
}

class OglFills : public OpenGlTest {};

TEST_F(OglFills, PolygonsFlushAfterFiftyPoints) {
  ASSERT_TRUE(open_drawing(40, 40));
  kxgl_set_color(WHITE);
  auto ten_points = [&] {
    kxgl_begin_polygon();
    for (int i = 0; i < 10; i++) kxgl_add_point(20 + 10 * std::cos(i * 0.6f), 20 + 10 * std::sin(i * 0.6f));
    kxgl_end_polygon();
  };
  ten_points();  // the counter starts wherever earlier drawing left it
  while (ogl_flush_counter() != 0) ten_points();
  for (int i = 0; i < 5; i++) ten_points();
  EXPECT_EQ(ogl_flush_counter(), 50);
  ten_points();
  EXPECT_EQ(ogl_flush_counter(), 0);
}

TEST_F(OglFills, ScissorKeepsDrawingInsideTheClip) {
  ASSERT_TRUE(open_drawing(50, 40));
  kxgl_set_clip(10, 5, 20, 10);
  kxgl_set_color(WHITE);
  polygon({{0, 0}, {50, 0}, {50, 40}, {0, 40}});
  const Box b = box_of(shot(), kWhite);
  EXPECT_EQ(b.left, 10);
  EXPECT_EQ(b.right, 29);
  // y counted from the bottom: rows 5 to 14 are rows 25 to 34 from the top.
  EXPECT_EQ(b.top, 25);
  EXPECT_EQ(b.bottom, 34);
  kxgl_set_clip(0, 0, 50, 40);
  EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
}

TEST_F(OglFills, TheMaskLetsDrawingInsideOrOutside) {
  for (uint8_t inside : {1, 0}) {
    SCOPED_TRACE(int(inside));
    ASSERT_TRUE(open_drawing(40, 40));
    Kxgl_Renderer* r = renderer();
    r->ops->begin_mask(r);
    kxgl_set_color(RED);
    polygon({{10, 10}, {30, 10}, {30, 30}, {10, 30}});
    r->ops->enable_color_writes(r);
    r->ops->keep_mask(r);
    r->ops->set_mask_mode(r, inside);
    kxgl_set_color(GREEN);
    polygon({{0, 0}, {40, 0}, {40, 40}, {0, 40}});
    r->ops->disable_mask(r);
    const Picture p = shot();
    EXPECT_EQ(p.at(20, 20), inside ? kGreen : kBlack);
    EXPECT_EQ(p.at(3, 3), inside ? kBlack : kGreen);
    EXPECT_EQ(ogl_test::count(p, kRed), 0);
    TearDown();
    SetUp();
  }
}

TEST_F(OglFills, StippledPolygonsLeaveTheUnsetBitsAlone) {
  ASSERT_TRUE(open_drawing(64, 64));
  uint16_t rows[32];
  for (int i = 0; i < 32; i++) rows[i] = i % 2 ? 0x5555 : 0xAAAA;  // a checkerboard
  ASSERT_TRUE(kxgl_define_bitmap_pattern(7, 16, rows));
  kxgl_set_fill_pattern(7);
  kxgl_set_color(WHITE);
  polygon({{0, 0}, {64, 0}, {64, 64}, {0, 64}});
  const Picture p = shot();
  const int white = ogl_test::count(p, kWhite);
  EXPECT_GT(white, 64 * 64 / 4);
  EXPECT_LT(white, 64 * 64 * 3 / 4);
  // Lines are not stippled by the fill.
  kxgl_set_color(0);
  kxgl_clear_back_buffer();
  kxgl_set_color(WHITE);
  kxgl_set_line_width(4.0f);
  polyline({{5, 30}, {60, 30}});
  const Box b = box_of(shot(), kWhite);
  int lit = 0;
  const Picture q = shot();
  for (int x = b.left; x <= b.right; x++) lit += q.at(x, (b.top + b.bottom) / 2) == kWhite;
  EXPECT_EQ(lit, b.right - b.left + 1);
  kxgl_set_fill_pattern(0);
}

// A 100 x 30 image: left half red, right half blue, opaque.
std::vector<uint8_t> two_halves() {
  std::vector<uint8_t> rgba(100 * 30 * 4);
  for (int y = 0; y < 30; y++)
    for (int x = 0; x < 100; x++) {
      uint8_t* q = &rgba[(size_t(y) * 100 + size_t(x)) * 4];
      q[0] = x < 50 ? 255 : 0;
      q[2] = x < 50 ? 0 : 255;
      q[3] = 255;
    }
  return rgba;
}

TEST_F(OglFills, TexturePatternsMakeTilesOfPowersOfTwo) {
  ASSERT_TRUE(open_drawing(16, 16));
  std::vector<uint8_t> small = two_halves();
  Kxgl_Pattern p{};
  p.kind = KXGL_PATTERN_RGBA;
  p.width = 100;
  p.height = 30;
  p.data = small.data();
  Ogl_Tile_Set* set = ogl_build_tile_set(&p, 0);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->across, 1);
  EXPECT_EQ(set->down, 1);
  EXPECT_EQ(set->tile_width, 128);
  EXPECT_EQ(set->tile_height, 32);
  EXPECT_FLOAT_EQ(set->tiles[0]->s_extent, 100.0f / 128.0f);
  EXPECT_FLOAT_EQ(set->tiles[0]->t_extent, 30.0f / 32.0f);
  EXPECT_TRUE(glIsTexture(set->tiles[0]->name));
  ogl_tile_set_free(set);

  GLint limit = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
  std::vector<uint8_t> wide(600 * 100 * 4, 255);
  p.width = 600;
  p.height = 100;
  p.data = wide.data();
  struct Case {
    int32_t setting;
    int32_t tile, across, down;
    float last_s;
  } cases[] = {
      {64, 64, 10, 2, 24.0f / 64.0f},
      {128, 128, 5, 1, 88.0f / 128.0f},
      {96, 1024, 1, 1, 600.0f / 1024.0f},  // does not divide the limit
      {32, 1024, 1, 1, 600.0f / 1024.0f},  // below 64
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    set = ogl_build_tile_set(&p, c.setting);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->tile_width, c.tile);
    EXPECT_EQ(set->across, c.across);
    EXPECT_EQ(set->down, c.down);
    EXPECT_FLOAT_EQ(set->tiles[set->across - 1]->s_extent, c.last_s);
    ogl_tile_set_free(set);
  }
  EXPECT_GE(limit, 1024);
}

TEST_F(OglFills, TexturedRectanglesShowTheirImageUnscaledOrScaled) {
  std::vector<uint8_t> image = two_halves();
  for (bool scaled : {false, true}) {
    SCOPED_TRACE(scaled);
    ASSERT_TRUE(open_drawing(240, 100));
    ASSERT_TRUE(kxgl_define_texture(9, 100, 30, image.data()));
    kxgl_set_fill_pattern(9);
    kxgl_set_color(WHITE);
    if (scaled) kxgl_scale(2.0f, 2.0f, 1.0f);
    kxgl_begin_polygon();
    for (Kxgl_Point q : {Kxgl_Point{10, 10}, Kxgl_Point{110, 10}, Kxgl_Point{110, 40}, Kxgl_Point{10, 40}})
      kxgl_add_point(q.x, q.y);
    kxgl_end_polygon();
    if (scaled) kxgl_load_identity();
    const Picture p = shot();
    const int f = scaled ? 2 : 1;
    // The left half red, the right half blue, at the drawn size.
    EXPECT_EQ(p.at(f * 30, 100 - f * 25), kRed);
    EXPECT_EQ(p.at(f * 90, 100 - f * 25), kBlue);
    EXPECT_NEAR(ogl_test::count(p, kRed), f * f * 50 * 30, f * f * 50 * 30 / 10);
    // Afterwards lines take the colour again.
    kxgl_set_fill_pattern(0);
    kxgl_set_color(GREEN);
    polyline({{0, 2}, {200, 2}});
    EXPECT_EQ(shot().at(100, 2), kGreen);
    TearDown();
    SetUp();
  }
}

TEST_F(OglFills, LimitTexturesOffMakesUnscaledImagesTexturesToo) {
  std::vector<uint8_t> image = two_halves();
  ASSERT_TRUE(open_drawing(200, 60));
  kxgl_set_setting(KXGL_KEY_LIMIT_TEXTURES, 0);
  ASSERT_TRUE(kxgl_define_texture(9, 100, 30, image.data()));
  kxgl_set_fill_pattern(9);
  kxgl_begin_polygon();
  for (Kxgl_Point q : {Kxgl_Point{10, 10}, Kxgl_Point{110, 10}, Kxgl_Point{110, 40}, Kxgl_Point{10, 40}})
    kxgl_add_point(q.x, q.y);
  kxgl_end_polygon();
  const Picture p = shot();
  EXPECT_NEAR(ogl_test::count(p, kRed), 50 * 30, 150);
  EXPECT_NEAR(ogl_test::count(p, kBlue), 50 * 30, 150);
  kxgl_set_setting(KXGL_KEY_LIMIT_TEXTURES, 1);
}

}  // namespace
