/*
 * Checks the drawing layer's line drawing on small canvases by comparing pixels: against pictures
 * written as rows of 'X' and '.', against the same drawing made without a clip, or against a
 * stepping rule the test computes itself. Each case makes a gdi_canvas, selects a pen into its
 * context through gdi_scoped, draws with move_to/line_to, polylines or paths, and reads pixels
 * back with picture, row, at or count. The rules checked: thin lines leave out their last pixel,
 * dash styles run on across the joints of one polyline, wide pens keep their caps, joins and
 * widths, and a clip never changes a pixel inside it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/gdi/gdi_test_support.h"

namespace {

// Untouched canvas pixels compare equal to kWhite throughout; red is the ink, blue a background or
// brush colour.
constexpr gdi_color kWhite = 0xFFFFFF, kRed = gdi_rgb(255, 0, 0), kBlue = gdi_rgb(0, 0, 255);

// A solid pen one pixel wide with no dash runs, the thin pen most cases draw with.
gdi_pen* cosmetic(gdi_color c) { return gdi_create_pen(GDI_PS_SOLID, 1, c, 0, nullptr); }

// The start is always drawn and the end never: 0,0 to 4,0 covers x 0 to 3, the reverse covers x 4
// down to 1. For 0,0 to 5,2 x steps 0 to 4 while y goes 0, 0, 1, 1, 2, the rounding spelled out in
// ThinFiguresFollowTheRuleSegmentBySegment. A line of no length draws nothing.
TEST(GdiLine, ThinLinesLeaveOutTheirLastPixel) {
  struct Case {
    gdi_point a, b;
    const char* picture;  // 6 x 4 around the origin
  } cases[] = {
      {{0, 0}, {4, 0}, "XXXX..\n......\n......\n......\n"},
      {{4, 0}, {0, 0}, ".XXXX.\n......\n......\n......\n"},
      {{0, 0}, {0, 3}, "X.....\nX.....\nX.....\n......\n"},
      {{0, 0}, {3, 3}, "X.....\n.X....\n..X...\n......\n"},
      {{0, 0}, {5, 2}, "XX....\n..XX..\n....X.\n......\n"},
      {{2, 2}, {2, 2}, "......\n......\n......\n......\n"},
  };
  for (const Case& c : cases) {
    gdi_canvas canvas(6, 4);
    gdi_scoped<gdi_pen> pen(canvas.dc, cosmetic(kRed));
    gdi_move_to(canvas.dc, c.a.x, c.a.y, nullptr);
    // line_to reports success even for the line of no length.
    EXPECT_TRUE(gdi_line_to(canvas.dc, c.b.x, c.b.y));
    EXPECT_EQ(canvas.picture(0, 0, 6, 4, kRed), c.picture) << c.a.x << "," << c.a.y << " -> " << c.b.x << "," << c.b.y;
  }
}

// The joint at 5,1 ends the first segment, which leaves it out, and starts the second, which draws
// it, so it is drawn once; the second segment stops at y 3, leaving 5,4 white.
TEST(GdiLine, PolylineJointsAndAPointAsTwoPixels) {
  gdi_canvas canvas(8, 5);
  gdi_scoped<gdi_pen> pen(canvas.dc, cosmetic(kRed));
  const gdi_point corner[] = {{1, 1}, {5, 1}, {5, 4}};
  EXPECT_TRUE(gdi_polyline(canvas.dc, corner, 3));
  // A point is a two-point polyline two pixels long: pixels x and x + 1.
  const gdi_point dot[] = {{0, 3}, {2, 3}};
  EXPECT_TRUE(gdi_polyline(canvas.dc, dot, 2));
  EXPECT_EQ(canvas.picture(0, 0, 8, 5, kRed),
            "........\n"
            ".XXXXX..\n"
            ".....X..\n"
            "XX...X..\n"
            "........\n");
  // Fewer than two points, or no point array, are refused with false.
  EXPECT_FALSE(gdi_polyline(canvas.dc, corner, 1));
  EXPECT_FALSE(gdi_polyline(canvas.dc, nullptr, 3));
}

// polyline_to starts at the current position 0,1, draws to each point in turn and leaves the
// position at the last one; the later move_to reports that old position, x 6, through its last
// argument. The row covers x 0 to 5 because the final point is left out.
TEST(GdiLine, PolylineToMovesThePenPosition) {
  gdi_canvas canvas(8, 3);
  gdi_scoped<gdi_pen> pen(canvas.dc, cosmetic(kRed));
  gdi_move_to(canvas.dc, 0, 1, nullptr);
  const gdi_point to[] = {{3, 1}, {6, 1}};
  EXPECT_TRUE(gdi_polyline_to(canvas.dc, to, 2));
  gdi_point where;
  gdi_move_to(canvas.dc, 0, 0, &where);
  EXPECT_EQ(where.x, 6);
  EXPECT_EQ(canvas.row(1, 0, 8, kRed), "XXXXXX..\n");
}

TEST(GdiLine, CosmeticDashesFollowTheStyleAcrossSegments) {
  gdi_canvas canvas(40, 3);
  // The style repeats every 16 pixels. The polyline covers x 0 to 33; the joint at x 7 falls
  // inside the first gap and x 8 still starts the 2-pixel dash, so the phase runs on from the
  // first segment. Red pixels: 4 + 2 + 4 + 2 + 2 = 14 of the 40 x 3 = 120.
  const uint32_t runs[] = {4, 4, 2, 6};  // sums to 16
  gdi_scoped<gdi_pen> pen(canvas.dc, gdi_create_pen(GDI_PS_USERSTYLE, 1, kRed, 4, runs));
  gdi_set_bk_mode(canvas.dc, GDI_TRANSPARENT);
  const gdi_point line[] = {{0, 1}, {7, 1}, {34, 1}};
  gdi_polyline(canvas.dc, line, 3);
  EXPECT_EQ(canvas.row(1, 0, 40, kRed), "XXXX....XX......XXXX....XX......XX......\n");
  EXPECT_EQ(canvas.count(kWhite), 120 - 14);
  // In opaque mode the gaps take the background colour.
  gdi_set_bk_mode(canvas.dc, GDI_OPAQUE);
  gdi_set_bk_color(canvas.dc, kBlue);
  const gdi_point second[] = {{0, 2}, {16, 2}};
  gdi_polyline(canvas.dc, second, 2);
  // A new polyline starts the style over: x 0 to 3 are ink, not blue, and the gaps 4 to 7 and 10
  // to 15 are blue.
  EXPECT_EQ(canvas.row(2, 0, 16, kBlue), "....XXXX..XXXXXX\n");
}

TEST(GdiLine, WidePensCapsAndThickness) {
  struct Case {
    uint32_t cap;
    int left, right;  // columns covered by a 5-wide line from x 4 to 12
  } cases[] = {{GDI_PS_ENDCAP_FLAT, 4, 12}, {GDI_PS_ENDCAP_SQUARE, 2, 14}, {GDI_PS_ENDCAP_ROUND, 2, 14}};
  for (const Case& c : cases) {
    gdi_canvas canvas(20, 12);
    gdi_scoped<gdi_pen> pen(canvas.dc, gdi_create_pen(GDI_PS_GEOMETRIC | c.cap, 5, kRed, 0, nullptr));
    const gdi_point line[] = {{4, 5}, {12, 5}};
    gdi_polyline(canvas.dc, line, 2);
    // A 5-wide line centred on y 5 covers rows 3 to 7 at column 8, whatever the cap.
    int rows = 0;
    for (int y = 0; y < 12; ++y) rows += canvas.at(8, y) == kRed;
    EXPECT_EQ(rows, 5) << c.cap;
    EXPECT_EQ(canvas.at(8, 3), kRed);
    EXPECT_EQ(canvas.at(8, 7), kRed);
    int first = -1, last = -1;
    for (int x = 0; x < 20; ++x)
      if (canvas.at(x, 5) == kRed) last = x, first = first < 0 ? x : first;
    EXPECT_EQ(first, c.left) << c.cap;
    // A flat cap ends at x 12, so the last column is 11; square and round caps reach 2 further at
    // each end, columns 2 to 14 on the centre row.
    EXPECT_EQ(last, c.right - (c.cap == GDI_PS_ENDCAP_FLAT ? 1 : 0)) << c.cap;
    // Round caps leave the corner of the square cap out.
    EXPECT_EQ(canvas.at(2, 3) == kRed, c.cap == GDI_PS_ENDCAP_SQUARE) << c.cap;
  }
}

TEST(GdiLine, MitreAndBevelJoins) {
  // A 9-wide pen reaches 4.5 pixels from the centre line, and the joint at 20,20 turns from going
  // right to going up, so its outer side is below and right. A mitre fills the square corner out
  // to 24,24; a bevel cuts the corner along a diagonal, and a round join reaches 4.5 from 20,20
  // while 24,24 lies about 5.7 away, so both leave it white.
  auto corner_pixel = [](uint32_t join) {
    gdi_canvas canvas(30, 30);
    gdi_scoped<gdi_pen> pen(canvas.dc,
                            gdi_create_pen(GDI_PS_GEOMETRIC | GDI_PS_ENDCAP_FLAT | join, 9, kRed, 0, nullptr));
    const gdi_point corner[] = {{5, 20}, {20, 20}, {20, 5}};
    gdi_polyline(canvas.dc, corner, 3);
    return canvas.at(24, 24);  // the outer corner of the turn
  };
  EXPECT_EQ(corner_pixel(GDI_PS_JOIN_MITER), kRed);
  EXPECT_EQ(corner_pixel(GDI_PS_JOIN_BEVEL), kWhite);
  EXPECT_EQ(corner_pixel(GDI_PS_JOIN_ROUND), kWhite);
}

TEST(GdiLine, WideDashedLine) {
  gdi_canvas canvas(40, 10);
  const uint32_t runs[] = {6, 2, 4, 4};
  gdi_scoped<gdi_pen> pen(canvas.dc, gdi_create_pen(GDI_PS_USERSTYLE | GDI_PS_GEOMETRIC | GDI_PS_ENDCAP_FLAT,
                                                    3, kRed, 4, runs));
  const gdi_point line[] = {{0, 4}, {32, 4}};
  gdi_polyline(canvas.dc, line, 2);
  // Runs 6, 2, 4, 4 repeat every 16 pixels; the 3-wide line centred on row 4 gives the same dashes
  // on rows 3, 4 and 5 and nothing on row 6, each dash ending squarely at its run's edge.
  const std::string dashes = "XXXXXX..XXXX....XXXXXX..XXXX....\n";
  EXPECT_EQ(canvas.row(3, 0, 32, kRed), dashes);
  EXPECT_EQ(canvas.row(4, 0, 32, kRed), dashes);
  EXPECT_EQ(canvas.row(5, 0, 32, kRed), dashes);
  EXPECT_EQ(canvas.row(6, 0, 32, kRed), std::string(32, '.') + "\n");
}

TEST(GdiLine, LinesStayInsideAPolygonClip) {
  gdi_canvas canvas(20, 20);
  const gdi_point triangle[] = {{0, 0}, {20, 0}, {0, 20}};
  gdi_region* clip = gdi_create_polygon_region(triangle, 3, GDI_WINDING);
  gdi_select_clip_region(canvas.dc, clip);
  gdi_delete_object(clip);
  // A cosmetic pen and a 3-wide geometric pen draw along row 10 under the same clip; neither
  // reaches past the triangle's edge.
  for (uint32_t width : {1u, 3u}) {
    gdi_scoped<gdi_pen> pen(canvas.dc, gdi_create_pen(width == 1 ? uint32_t(GDI_PS_COSMETIC) : uint32_t(GDI_PS_GEOMETRIC), int(width), kRed, 0, nullptr));
    const gdi_point line[] = {{0, 10}, {20, 10}};
    gdi_polyline(canvas.dc, line, 2);
  }
  // Row 10 is inside the triangle for columns whose centre has x + y < 20.
  EXPECT_EQ(canvas.row(10, 0, 20, kRed), "XXXXXXXXX...........\n");
  // x 15 lies outside (15 + 10 >= 20), though the 3-wide pen covers the row there.
  EXPECT_EQ(canvas.at(15, 10), kWhite);
}

// Under a clip of several rectangles, figures of thin lines (polylines,
// stroked and filled paths, solid and dashed) give inside the clip the very
// pixels they give unclipped, and nothing outside it: whether a figure meets
// one rectangle, several or none.
TEST(GdiLine, ThinFiguresUnderAClipOfSeveralRectangles) {
  constexpr int kSize = 60;
  gdi_canvas whole(kSize, kSize), clipped(kSize, kSize);
  gdi_region* clip = gdi_create_rect_region(5, 5, 25, 20);
  // Frees the clip at any exit from the test, including an ASSERT_EQ failure below, which returns
  // from the test body early.
  const struct region_owner {
    gdi_region* region;
    ~region_owner() { gdi_delete_object(region); }
  } owner{clip};
  // The clip becomes the union of four separate rectangles.
  for (const gdi_rect& r : {gdi_rect{30, 8, 52, 30}, gdi_rect{10, 35, 40, 50}, gdi_rect{45, 40, 58, 58}}) {
    gdi_region* more = gdi_create_rect_region(r.left, r.top, r.right, r.bottom);
    gdi_combine_region(clip, clip, more, GDI_RGN_OR);
    gdi_delete_object(more);
  }
  // Only the second canvas is clipped and both get identical drawing, so any difference inside the
  // clip comes from clipping.
  gdi_select_clip_region(clipped.dc, clip);
  const uint32_t runs[] = {3, 2};
  for (gdi_canvas* canvas : {&whole, &clipped}) {
    gdi_scoped<gdi_brush> brush(canvas->dc, gdi_create_solid_brush(kBlue));
    for (int dashed = 0; dashed < 2; ++dashed) {
      gdi_scoped<gdi_pen> pen(canvas->dc, dashed ? gdi_create_pen(GDI_PS_USERSTYLE, 1, kRed, 2, runs)
                                                 : cosmetic(kRed));
      for (int k = 0; k < 6; ++k) {
        // Six figures step down the diagonal, meeting one, several or none of the rectangles; the
        // dashed pass shifts each by 1, 2 so it does not retrace the solid one. The last figures
        // run past the canvas edge, x up to 65 on a 60-wide canvas.
        const int x = 2 + 9 * k + dashed, y = 3 + 8 * k + 2 * dashed;
        const gdi_point figure[] = {{x, y}, {x + 17, y + 4}, {x + 11, y + 15}, {x - 3, y + 9}};
        // Each figure is drawn once as a polyline, then again as a closed path, filled with the
        // blue brush for odd k and stroked with the pen for even k.
        gdi_polyline(canvas->dc, figure, 4);
        gdi_begin_path(canvas->dc);
        gdi_polyline(canvas->dc, figure, 4);
        gdi_close_figure(canvas->dc);
        gdi_end_path(canvas->dc);
        if (k % 2) gdi_fill_path(canvas->dc); else gdi_stroke_path(canvas->dc);
      }
    }
  }
  // Counts drawn pixels inside the clip; more than 200 shows the comparison is not passed by blank
  // canvases alone.
  int inside = 0;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const bool in = gdi_region_contains(clip, x, y);
      inside += in && whole.at(x, y) != kWhite;
      ASSERT_EQ(clipped.at(x, y), in ? whole.at(x, y) : kWhite) << "x " << x << ", y " << y;
    }
  }
  EXPECT_GT(inside, 200);
}

// Lines wholly inside the clip take a shorter way than lines the clip cuts:
// inside a clip of four squares with a cross of gaps between them, every
// line must give the pixels it gives unclipped, in every direction and at
// every length.
TEST(GdiLine, ThinLinesGiveTheSamePixelsWhereverTheClipCutsThem) {
  constexpr int kSize = 48;
  gdi_canvas whole(kSize, kSize), cut(kSize, kSize);
  gdi_region* clip = gdi_create_rect_region(0, 0, 20, 20);
  // Four squares leave columns 20, 21 and rows 20, 21 outside the clip, a cross of gaps.
  for (const gdi_rect& r : {gdi_rect{22, 0, kSize, 20}, gdi_rect{0, 22, 20, kSize}, gdi_rect{22, 22, kSize, kSize}}) {
    gdi_region* more = gdi_create_rect_region(r.left, r.top, r.right, r.bottom);
    gdi_combine_region(clip, clip, more, GDI_RGN_OR);
    gdi_delete_object(more);
  }
  gdi_select_clip_region(cut.dc, clip);
  // A fixed seed gives the same 400 lines on every run; next(n) yields 0 to n - 1 from the bits
  // above the lowest 8, whose period in this generator is short.
  uint32_t seed = 12345;
  auto next = [&](int n) {
    seed = seed * 1103515245u + 12345u;
    return int((seed >> 8) % uint32_t(n));
  };
  for (int i = 0; i < 400; ++i) {
    const gdi_point a{next(kSize), next(kSize)};
    const int reach = i % 2 ? 6 : kSize;  // short lines as text has them, and long ones
    // b lies within reach of a on each axis, clamped so both ends are on the canvas.
    const gdi_point b{std::clamp(a.x + next(2 * reach + 1) - reach, 0, kSize - 1),
                      std::clamp(a.y + next(2 * reach + 1) - reach, 0, kSize - 1)};
    // Each line has its own ink, so a pixel taken from the wrong line shows as a different colour;
    // the red and green parts repeat every 256 lines.
    const gdi_color ink = gdi_rgb(uint8_t(i), uint8_t(255 - i), 40);
    for (gdi_canvas* canvas : {&whole, &cut}) {
      gdi_scoped<gdi_pen> pen(canvas->dc, cosmetic(ink));
      gdi_move_to(canvas->dc, a.x, a.y, nullptr);
      gdi_line_to(canvas->dc, b.x, b.y);
    }
    // Both canvases are compared after every line, so a failure names the line that caused it.
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x)
        ASSERT_EQ(cut.at(x, y), gdi_region_contains(clip, x, y) ? whole.at(x, y) : kWhite)
            << "line " << i << " from " << a.x << "," << a.y << " to " << b.x << "," << b.y << ": x " << x << ", y "
            << y;
  }
  gdi_delete_object(clip);
}

// Figures of many short segments (text, scales) take a shorter way than
// single lines: every pixel of every segment must still follow the rule,
// alone, and under a clip of several rectangles that cuts some segments and
// holds others whole.
TEST(GdiLine, ThinFiguresFollowTheRuleSegmentBySegment) {
  constexpr int kSize = 40;
  // Pixel k of a segment: k steps along its major axis, and the minor offset
  // floor((2 k minor + major) / (2 major)); its last pixel is left out.
  auto expected = [](const std::vector<gdi_point>& figure, gdi_region* clip) {
    // One flag per pixel, row by row, all unset.
    std::vector<bool> set(size_t(kSize * kSize));
    for (size_t i = 0; i + 1 < figure.size(); ++i) {
      const gdi_point a = figure[i], b = figure[i + 1];
      const int dx = b.x - a.x, dy = b.y - a.y;
      // Exact diagonals count as x-major. A segment of no length has major 0 and its loop does not
      // run, so it sets nothing and never divides by zero.
      const bool x_major = std::abs(dx) >= std::abs(dy);
      const int major = x_major ? std::abs(dx) : std::abs(dy), minor = x_major ? std::abs(dy) : std::abs(dx);
      const int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
      for (int k = 0; k < major; ++k) {
        // Rounds k minor / major to the nearest integer, halves away from the start: major 4,
        // minor 2, k 1 gives (4 + 4) / 8 = 1. The offset is worked on magnitudes and the sign
        // applied after, so both directions round alike from their own start.
        const int off = (2 * k * minor + major) / (2 * major);
        const int x = x_major ? a.x + sx * k : a.x + sx * off, y = x_major ? a.y + sy * off : a.y + sy * k;
        // Clamped points stay inside the 40 x 40 canvas, so the index is in range.
        if (!clip || gdi_region_contains(clip, x, y)) set[size_t(y * kSize + x)] = true;
      }
    }
    return set;
  };
  // The two rectangles leave columns 18 to 20 outside, and to their right rows 0 to 4 and 30 to
  // 39.
  gdi_region* clip = gdi_create_rect_region(0, 0, 18, 40);
  gdi_region* more = gdi_create_rect_region(21, 5, 40, 30);
  gdi_combine_region(clip, clip, more, GDI_RGN_OR);
  gdi_delete_object(more);
  uint32_t seed = 777;
  auto next = [&](int n) {
    seed = seed * 1103515245u + 12345u;
    return int((seed >> 8) % uint32_t(n));
  };
  for (int i = 0; i < 300; ++i) {
    // A random start point, followed by 1 to 12 more.
    std::vector<gdi_point> figure{{next(kSize), next(kSize)}};
    // Two figures in three take steps of at most 4 pixels; the rest range over the whole canvas.
    const int reach = i % 3 ? 4 : kSize;
    for (int k = 1 + next(12); k > 0; --k) {
      const gdi_point& p = figure.back();
      // Now and then a point twice: a segment of no length.
      figure.push_back(next(8) == 0 ? p
                                    : gdi_point{std::clamp(p.x + next(2 * reach + 1) - reach, 0, kSize - 1),
                                                std::clamp(p.y + next(2 * reach + 1) - reach, 0, kSize - 1)});
    }
    // Each figure is drawn twice on a fresh canvas, without the clip and with it, and matched
    // against the reference for that clip.
    for (gdi_region* cut : {static_cast<gdi_region*>(nullptr), clip}) {
      gdi_canvas canvas(kSize, kSize);
      if (cut) gdi_select_clip_region(canvas.dc, cut);
      gdi_scoped<gdi_pen> pen(canvas.dc, cosmetic(kRed));
      gdi_polyline(canvas.dc, figure.data(), int(figure.size()));
      // Each segment leaves out only its end, which the next one starts on, so the reference draws
      // every joint and omits only the figure's final point.
      const std::vector<bool> want = expected(figure, cut);
      for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
          ASSERT_EQ(canvas.at(x, y), want[size_t(y * kSize + x)] ? kRed : kWhite)
              << "figure " << i << (cut ? " clipped" : "") << ": x " << x << ", y " << y;
    }
  }
  gdi_delete_object(clip);
}

TEST(GdiLine, FarAwayCoordinatesAreClippedQuickly) {
  gdi_canvas canvas(16, 16);
  gdi_scoped<gdi_pen> pen(canvas.dc, cosmetic(kRed));
  // The ends lie 4,000,000,000 apart, more than a 32-bit int holds; the row must still get exactly
  // the canvas's 16 pixels.
  const gdi_point line[] = {{-2000000000, 8}, {2000000000, 8}};
  EXPECT_TRUE(gdi_polyline(canvas.dc, line, 2));
  EXPECT_EQ(canvas.count(kRed), 16);
  const gdi_point diagonal[] = {{-1000000, -1000000}, {1000000, 1000000}};
  // The diagonal through the origin crosses the canvas along its main diagonal.
  gdi_polyline(canvas.dc, diagonal, 2);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(canvas.at(i, i), kRed);
}

TEST(GdiLine, NullPenDrawsNothingAndPixels) {
  gdi_canvas canvas(4, 4);
  // With the null stock pen, polyline still succeeds and changes nothing.
  gdi_select(canvas.dc, static_cast<gdi_pen*>(gdi_get_stock_object(GDI_NULL_PEN)));
  const gdi_point line[] = {{0, 0}, {4, 0}};
  EXPECT_TRUE(gdi_polyline(canvas.dc, line, 2));
  EXPECT_EQ(canvas.count(kWhite), 16);
  // set_pixel returns the colour it set and get_pixel reads it back; x 4 on a 4-wide canvas, a
  // negative x and a null context give GDI_CLR_INVALID.
  EXPECT_EQ(gdi_set_pixel(canvas.dc, 1, 2, kBlue), kBlue);
  EXPECT_EQ(gdi_get_pixel(canvas.dc, 1, 2), kBlue);
  EXPECT_EQ(gdi_set_pixel(canvas.dc, 4, 0, kBlue), GDI_CLR_INVALID);
  EXPECT_EQ(gdi_get_pixel(canvas.dc, -1, 0), GDI_CLR_INVALID);
  EXPECT_EQ(gdi_set_pixel(nullptr, 0, 0, kBlue), GDI_CLR_INVALID);
}

TEST(GdiLine, PensAreValidated) {
  const uint32_t runs[] = {0, 0};
  EXPECT_EQ(gdi_create_pen(GDI_PS_SOLID, 3, kRed, 0, nullptr), nullptr);  // cosmetic must be 1 wide
  EXPECT_EQ(gdi_create_pen(GDI_PS_USERSTYLE, 1, kRed, 0, nullptr), nullptr);
  // All-zero runs have no length and are refused.
  EXPECT_EQ(gdi_create_pen(GDI_PS_USERSTYLE, 1, kRed, 2, runs), nullptr);
  EXPECT_EQ(gdi_create_pen(GDI_PS_USERSTYLE, 1, kRed, 17, runs), nullptr);
  EXPECT_EQ(gdi_create_pen(GDI_PS_GEOMETRIC, -2, kRed, 0, nullptr), nullptr);
  // A geometric pen of width 0 is accepted.
  gdi_pen* zero = gdi_create_pen(GDI_PS_GEOMETRIC, 0, kRed, 0, nullptr);
  ASSERT_NE(zero, nullptr);
  gdi_canvas canvas(6, 3);
  gdi_select(canvas.dc, zero);
  const gdi_point line[] = {{0, 1}, {5, 1}};
  gdi_polyline(canvas.dc, line, 2);
  EXPECT_EQ(canvas.row(1, 0, 6, kRed), "XXXXX.\n");  // width 0 draws one pixel wide
  // The stock black pen replaces zero in the context before zero is deleted; the delete then
  // returns true.
  gdi_select(canvas.dc, static_cast<gdi_pen*>(gdi_get_stock_object(GDI_BLACK_PEN)));
  EXPECT_TRUE(gdi_delete_object(zero));
}

}  // namespace
