#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/gdi/gdi_test_support.h"

namespace {

constexpr gdi_color kWhite = 0xFFFFFF, kRed = gdi_rgb(255, 0, 0), kGreen = gdi_rgb(0, 160, 0);
constexpr uint32_t kCaps[] = {GDI_PS_ENDCAP_ROUND, GDI_PS_ENDCAP_SQUARE, GDI_PS_ENDCAP_FLAT};
constexpr uint32_t kJoins[] = {GDI_PS_JOIN_ROUND, GDI_PS_JOIN_BEVEL, GDI_PS_JOIN_MITER};

// Repeatable pseudo-random numbers below n.
struct numbers {
  uint32_t seed;
  int operator()(int n) {
    seed = seed * 1103515245u + 12345u;
    return int(seed >> 16) % n;
  }
};

// Builds one closed figure from the points.
void figure(gdi_dc* dc, const gdi_point* p, int n) {
  gdi_move_to(dc, p[0].x, p[0].y, nullptr);
  gdi_polyline_to(dc, p + 1, n - 1);
  gdi_close_figure(dc);
}

TEST(GdiPath, FilledRectangleIncludesItsOutline) {
  gdi_canvas canvas(14, 8);
  gdi_scoped<gdi_brush> brush(canvas.dc, gdi_create_solid_brush(kRed));
  const gdi_point rect[] = {{0, 0}, {10, 0}, {10, 5}, {0, 5}, {0, 0}};
  ASSERT_TRUE(gdi_begin_path(canvas.dc));
  figure(canvas.dc, rect, 5);
  ASSERT_TRUE(gdi_end_path(canvas.dc));
  ASSERT_TRUE(gdi_fill_path(canvas.dc));
  EXPECT_EQ(canvas.count(kRed), 11 * 6);
  EXPECT_EQ(canvas.at(10, 5), kRed);
  EXPECT_EQ(canvas.at(11, 5), kWhite);
  EXPECT_EQ(canvas.at(10, 6), kWhite);
}

TEST(GdiPath, EvenOddLeavesTheHoleAndWindingFillsIt) {
  // Two nested squares drawn the same way round.
  const gdi_point outer[] = {{2, 2}, {22, 2}, {22, 22}, {2, 22}};
  const gdi_point inner[] = {{8, 8}, {16, 8}, {16, 16}, {8, 16}};
  for (int mode : {GDI_ALTERNATE, GDI_WINDING}) {
    gdi_canvas canvas(26, 26);
    gdi_scoped<gdi_brush> brush(canvas.dc, gdi_create_solid_brush(kGreen));
    gdi_set_poly_fill_mode(canvas.dc, mode);
    gdi_begin_path(canvas.dc);
    figure(canvas.dc, outer, 4);
    figure(canvas.dc, inner, 4);
    gdi_end_path(canvas.dc);
    gdi_fill_path(canvas.dc);
    EXPECT_EQ(canvas.at(12, 12) == kGreen, mode == GDI_WINDING) << mode;
    EXPECT_EQ(canvas.at(4, 4), kGreen);
    EXPECT_EQ(canvas.at(8, 12), kGreen);  // the hole's outline belongs to the fill
    EXPECT_EQ(canvas.at(1, 1), kWhite);
  }
}

TEST(GdiPath, SelfCrossingStarEvenOdd) {
  gdi_canvas canvas(40, 40);
  gdi_scoped<gdi_brush> brush(canvas.dc, gdi_create_solid_brush(kRed));
  const gdi_point star[] = {{20, 2}, {31, 36}, {2, 14}, {38, 14}, {9, 36}};
  gdi_begin_path(canvas.dc);
  figure(canvas.dc, star, 5);
  gdi_end_path(canvas.dc);
  gdi_fill_path(canvas.dc);
  EXPECT_EQ(canvas.at(20, 22), kWhite);  // the pentagon in the middle is crossed twice
  EXPECT_EQ(canvas.at(20, 8), kRed);     // a point of the star
  EXPECT_EQ(canvas.at(6, 15), kRed);
}

TEST(GdiPath, StrokedClosedFigureWithThinAndWidePens) {
  const gdi_point box[] = {{2, 2}, {12, 2}, {12, 8}, {2, 8}};
  {
    gdi_canvas canvas(16, 12);
    gdi_scoped<gdi_pen> pen(canvas.dc, gdi_create_pen(GDI_PS_SOLID, 1, kRed, 0, nullptr));
    gdi_begin_path(canvas.dc);
    figure(canvas.dc, box, 4);
    gdi_end_path(canvas.dc);
    EXPECT_TRUE(gdi_stroke_path(canvas.dc));
    EXPECT_EQ(canvas.count(kRed), 2 * 10 + 2 * 6);  // every outline pixel once
    EXPECT_EQ(canvas.at(7, 5), kWhite);
  }
  {
    gdi_canvas canvas(16, 12);
    gdi_scoped<gdi_pen> pen(canvas.dc,
                            gdi_create_pen(GDI_PS_GEOMETRIC | GDI_PS_JOIN_MITER, 3, kRed, 0, nullptr));
    gdi_begin_path(canvas.dc);
    figure(canvas.dc, box, 4);
    gdi_end_path(canvas.dc);
    gdi_stroke_path(canvas.dc);
    EXPECT_EQ(canvas.at(1, 1), kRed);  // mitred corner
    EXPECT_EQ(canvas.at(3, 3), kRed);
    EXPECT_EQ(canvas.at(4, 4), kWhite);
  }
}

TEST(GdiPath, FillIsClippedToTheSelectedRegion) {
  gdi_canvas canvas(20, 20);
  gdi_scoped<gdi_brush> brush(canvas.dc, gdi_create_solid_brush(kRed));
  gdi_region* clip = gdi_create_rect_region(5, 5, 15, 15);
  gdi_select_clip_region(canvas.dc, clip);
  gdi_delete_object(clip);
  const gdi_point all[] = {{0, 0}, {19, 0}, {19, 19}, {0, 19}};
  gdi_begin_path(canvas.dc);
  figure(canvas.dc, all, 4);
  gdi_end_path(canvas.dc);
  gdi_fill_path(canvas.dc);
  EXPECT_EQ(canvas.count(kRed), 100);
  EXPECT_EQ(canvas.at(4, 4), kWhite);
  EXPECT_EQ(canvas.at(14, 14), kRed);
}

TEST(GdiPath, PathStateIsChecked) {
  gdi_canvas canvas(8, 8);
  EXPECT_FALSE(gdi_end_path(canvas.dc));
  EXPECT_FALSE(gdi_fill_path(canvas.dc));
  EXPECT_FALSE(gdi_stroke_path(canvas.dc));
  EXPECT_FALSE(gdi_close_figure(canvas.dc));
  gdi_begin_path(canvas.dc);
  EXPECT_FALSE(gdi_fill_path(canvas.dc));  // not ended yet
  EXPECT_FALSE(gdi_close_figure(canvas.dc));  // no figure
  gdi_end_path(canvas.dc);
  EXPECT_TRUE(gdi_fill_path(canvas.dc));  // an empty path fills nothing
  EXPECT_FALSE(gdi_fill_path(canvas.dc));  // and is gone afterwards
  EXPECT_EQ(canvas.count(kWhite), 64);
  // While a path is open lines are recorded, not drawn.
  gdi_begin_path(canvas.dc);
  gdi_move_to(canvas.dc, 0, 0, nullptr);
  gdi_line_to(canvas.dc, 7, 0);
  EXPECT_EQ(canvas.count(kWhite), 64);
  EXPECT_FALSE(gdi_begin_path(nullptr));
  EXPECT_FALSE(gdi_fill_path(nullptr));
}

TEST(GdiPath, NullBrushFillsNothing) {
  gdi_canvas canvas(8, 8);
  gdi_select(canvas.dc, static_cast<gdi_brush*>(gdi_get_stock_object(GDI_NULL_BRUSH)));
  const gdi_point tri[] = {{0, 0}, {7, 0}, {0, 7}};
  gdi_begin_path(canvas.dc);
  figure(canvas.dc, tri, 3);
  gdi_end_path(canvas.dc);
  EXPECT_TRUE(gdi_fill_path(canvas.dc));
  EXPECT_EQ(canvas.count(kWhite), 64);
}

TEST(GdiPath, ColourFillOnAMonochromeBitmapTakesTheNearerOfBlackAndWhite) {
  struct Case {
    gdi_color brush, expected;
  } cases[] = {{gdi_rgb(200, 200, 200), 0xFFFFFF}, {gdi_rgb(255, 0, 0), 0}, {gdi_rgb(128, 127, 127), 0}, {gdi_rgb(128, 128, 127), 0xFFFFFF}};
  for (const Case& c : cases) {
    gdi_canvas canvas(6, 6, 1, c.expected ^ 0xFFFFFF);
    gdi_scoped<gdi_brush> brush(canvas.dc, gdi_create_solid_brush(c.brush));
    const gdi_point sq[] = {{1, 1}, {4, 1}, {4, 4}, {1, 4}};
    gdi_begin_path(canvas.dc);
    figure(canvas.dc, sq, 4);
    gdi_end_path(canvas.dc);
    gdi_fill_path(canvas.dc);
    EXPECT_EQ(canvas.count(c.expected), 16) << std::hex << c.brush;
  }
}


// Inside a clip that narrows a drawing to a part of it, wide lines of every
// kind (lone segments, joined ones, dashed ones, every cap and join, any
// slope, crossing the part's rectangles) give the pixels of the drawing under
// its whole clip alone.
TEST(GdiPath, WideLinesInsideAPartGiveTheWholeDrawingsPixels) {
  constexpr int kW = 160, kH = 120;
  const gdi_rect whole{6, 4, 150, 112};
  // A part inside the whole clip, and one reaching out of it.
  gdi_region* inside = gdi_create_rect_region(20, 10, 70, 50);
  gdi_region* more = gdi_create_rect_region(60, 45, 130, 100);
  gdi_combine_region(inside, inside, more, GDI_RGN_OR);
  gdi_region* over = gdi_create_rect_region(0, 90, 40, 120);
  gdi_combine_region(over, over, inside, GDI_RGN_OR);
  gdi_region* whole_region = gdi_create_rect_region(whole.left, whole.top, whole.right, whole.bottom);
  numbers next{7u};
  for (int k = 0; k < 300; ++k) {
    const int points = k % 3 == 0 ? 3 : 2;
    const bool dashed = k % 5 == 0;
    gdi_point p[3];
    for (gdi_point& q : p) q = {next(kW + 40) - 20, next(kH + 40) - 20};
    const uint32_t dashes[] = {uint32_t(next(6) + 1), uint32_t(next(6) + 2)};
    const uint32_t style = GDI_PS_GEOMETRIC | (dashed ? GDI_PS_USERSTYLE : GDI_PS_SOLID) | kCaps[k % 3] |
                           kJoins[(k / 3) % 3];
    const int width = next(10) + 2;
    gdi_region* part = k % 2 ? over : inside;
    gdi_canvas under_whole(kW, kH), in_part(kW, kH);
    for (gdi_canvas* c : {&under_whole, &in_part}) {
      gdi_pen* pen = gdi_create_pen(style, width, kRed, dashed ? 2 : 0, dashed ? dashes : nullptr);
      ASSERT_NE(pen, nullptr);
      gdi_scoped<gdi_pen> selected(c->dc, pen);
      if (c == &under_whole) {
        gdi_select_clip_region(c->dc, whole_region);
      } else {
        gdi_select_clip_region(c->dc, part);
        gdi_clip_to_part(c->dc, &whole);
      }
      gdi_polyline(c->dc, p, points);
    }
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        if (!gdi_region_contains(part, x, y)) continue;
        ASSERT_EQ(in_part.at(x, y), x >= whole.left && x < whole.right && y >= whole.top && y < whole.bottom
                                        ? under_whole.at(x, y)
                                        : kWhite)
            << "line " << k << " at " << x << ", " << y;
      }
  }
  for (gdi_region* r : {inside, more, over, whole_region}) gdi_delete_object(r);
}


// A wide line wholly inside one rectangle of a clip of several is shaped
// under that rectangle alone: it must give the pixels it gives unclipped,
// one line after another under the same clip and under clips that change.
TEST(GdiPath, WideLinesInsideOneRectangleOfTheClipGiveTheirUnclippedPixels) {
  constexpr int kW = 160, kH = 120;
  const gdi_rect rects[] = {{0, 0, 70, 55}, {80, 0, 160, 55}, {0, 62, 160, 120}};
  gdi_region* clip = gdi_create_rect_region(rects[0].left, rects[0].top, rects[0].right, rects[0].bottom);
  for (const gdi_rect& r : {rects[1], rects[2]}) {
    gdi_region* more = gdi_create_rect_region(r.left, r.top, r.right, r.bottom);
    gdi_combine_region(clip, clip, more, GDI_RGN_OR);
    gdi_delete_object(more);
  }
  numbers next{11u};
  gdi_canvas clipped(kW, kH), open(kW, kH);
  gdi_select_clip_region(clipped.dc, clip);
  for (int k = 0; k < 200; ++k) {
    const int width = next(8) + 2;
    // Every pixel the line may reach (a mitre up to five widths past a
    // point) lies inside the rectangle.
    const gdi_rect& r = rects[k % 3];
    const int margin = 5 * width + 3;
    if (r.right - r.left <= 2 * margin || r.bottom - r.top <= 2 * margin) continue;
    const int points = 2 + k % 3;
    gdi_point p[4];
    for (int i = 0; i < points; ++i)
      p[i] = {r.left + margin + next(r.right - r.left - 2 * margin), r.top + margin + next(r.bottom - r.top - 2 * margin)};
    const bool dashed = k % 4 == 0;
    const uint32_t dashes[] = {uint32_t(next(6) + 1), uint32_t(next(6) + 2)};
    const uint32_t style = GDI_PS_GEOMETRIC | (dashed ? GDI_PS_USERSTYLE : GDI_PS_SOLID) | kCaps[k % 3] |
                           kJoins[(k / 3) % 3];
    const gdi_color ink = gdi_rgb(uint8_t(40 + k), uint8_t(200 - k / 2), 90);
    for (gdi_canvas* c : {&clipped, &open}) {
      gdi_scoped<gdi_pen> pen(c->dc, gdi_create_pen(style, width, ink, dashed ? 2 : 0, dashed ? dashes : nullptr));
      gdi_polyline(c->dc, p, points);
    }
    // Now and then a line that crosses the rectangles, drawn under the
    // whole clip, and another clip for a while.
    if (k % 7 == 0) {
      const gdi_point across[2] = {{5, 5}, {150, 110}};
      gdi_scoped<gdi_pen> pen(clipped.dc, gdi_create_pen(GDI_PS_GEOMETRIC | GDI_PS_SOLID, 3, kGreen, 0, nullptr));
      gdi_polyline(clipped.dc, across, 2);
      clipped.clear(kWhite);
      open.clear(kWhite);
      gdi_select_clip_region(clipped.dc, clip);
    }
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) ASSERT_EQ(clipped.at(x, y), open.at(x, y)) << "line " << k << " at " << x << ", " << y;
  }
  gdi_delete_object(clip);
}

// A wide line across several rectangles of a clip is shaped under those
// rectangles only: with more rectangles far from it in the clip it gives
// the pixels it gives under those alone.
TEST(GdiPath, WideLinesAcrossRectanglesOfTheClipIgnoreTheRectanglesTheyCannotReach) {
  constexpr int kW = 200, kH = 150;
  auto region_of = [](std::initializer_list<gdi_rect> rects) {
    gdi_region* r = gdi_create_rect_region(0, 0, 0, 0);
    for (const gdi_rect& q : rects) {
      gdi_region* more = gdi_create_rect_region(q.left, q.top, q.right, q.bottom);
      gdi_combine_region(r, r, more, GDI_RGN_OR);
      gdi_delete_object(more);
    }
    return r;
  };
  // Rectangles the lines cross, and rectangles beyond their reach in the
  // same bands and in others.
  gdi_region* near = region_of({{0, 0, 50, 40}, {55, 0, 100, 40}, {0, 45, 100, 90}});
  gdi_region* more = region_of({{0, 0, 50, 40}, {55, 0, 100, 40}, {0, 45, 100, 90}, {160, 10, 200, 30},
                                {150, 60, 190, 80}, {20, 130, 180, 150}});
  numbers next{5u};
  gdi_canvas alone(kW, kH), among(kW, kH);
  gdi_select_clip_region(alone.dc, near);
  gdi_select_clip_region(among.dc, more);
  for (int k = 0; k < 150; ++k) {
    const int width = next(5) + 2;
    const int points = 2 + k % 3;
    gdi_point p[4];
    for (int i = 0; i < points; ++i) p[i] = {next(100), next(90)};
    const uint32_t style = GDI_PS_GEOMETRIC | GDI_PS_SOLID | (k % 2 ? GDI_PS_ENDCAP_SQUARE : GDI_PS_ENDCAP_ROUND) |
                           (k % 3 ? GDI_PS_JOIN_BEVEL : GDI_PS_JOIN_ROUND);
    const gdi_color ink = gdi_rgb(uint8_t(k), 30, uint8_t(250 - k));
    for (gdi_canvas* c : {&alone, &among}) {
      gdi_scoped<gdi_pen> pen(c->dc, gdi_create_pen(style, width, ink, 0, nullptr));
      gdi_polyline(c->dc, p, points);
    }
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) ASSERT_EQ(among.at(x, y), alone.at(x, y)) << "line " << k << " at " << x << ", " << y;
  }
  gdi_delete_object(near);
  gdi_delete_object(more);
}

// A filled path holds the pixels whose centres lie inside it, under either
// fill mode, whatever its figures (crossing themselves, far outside, in
// several parts), plus its outline: asked of every pixel on its own it
// gives the same, inside the clip and nothing outside it.
TEST(GdiPath, FilledPathsHoldEveryPixelWhoseCentreLiesInside) {
  constexpr int kW = 90, kH = 70;
  numbers next{3u};
  gdi_region* clip = gdi_create_rect_region(5, 3, 60, 50);
  gdi_region* more = gdi_create_rect_region(40, 45, 88, 68);
  gdi_combine_region(clip, clip, more, GDI_RGN_OR);
  for (int k = 0; k < 400; ++k) {
    const bool winding = k % 2 == 1;
    const int figures = k % 5 == 0 ? 2 : 1;
    std::vector<std::vector<gdi_point>> shape(static_cast<size_t>(figures), std::vector<gdi_point>{});
    for (auto& f : shape) {
      f.resize(size_t(next(7) + 3));
      // Now and then a point far away, cut by the bitmap's edge.
      for (gdi_point& p : f) p = k % 7 == 0 && next(3) == 0 ? gdi_point{next(4000) - 2000, next(70)}
                                                             : gdi_point{next(kW + 20) - 10, next(kH + 20) - 10};
    }
    gdi_canvas filled(kW, kH), expected(kW, kH);
    gdi_select_clip_region(filled.dc, clip);
    gdi_set_poly_fill_mode(filled.dc, winding ? GDI_WINDING : GDI_ALTERNATE);
    gdi_scoped<gdi_brush> brush(filled.dc, gdi_create_solid_brush(kRed));
    gdi_begin_path(filled.dc);
    for (const auto& f : shape) figure(filled.dc, f.data(), int(f.size()));
    gdi_end_path(filled.dc);
    ASSERT_TRUE(gdi_fill_path(filled.dc));

    // Each pixel on its own: the edges crossing its row at or left of its
    // centre (a top end counts, a bottom one does not).
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        int wind = 0, crossings = 0;
        for (const auto& f : shape)
          for (size_t i = 0; i < f.size(); ++i) {
            const gdi_point a = f[i], b = f[(i + 1) % f.size()];
            const gdi_point top = a.y < b.y ? a : b, bottom = a.y < b.y ? b : a;
            if (a.y == b.y || y < top.y || y >= bottom.y) continue;
            const int64_t dy = bottom.y - top.y, dx = int64_t(bottom.x) - top.x;
            if (int64_t(top.x) * dy + int64_t(y - top.y) * dx <= int64_t(x) * dy) {
              wind += b.y > a.y ? 1 : -1;
              ++crossings;
            }
          }
        if (winding ? wind != 0 : crossings % 2 == 1) gdi_set_pixel(expected.dc, x, y, kRed);
      }
    gdi_scoped<gdi_pen> pen(expected.dc, gdi_create_pen(GDI_PS_SOLID, 1, kRed, 0, nullptr));
    for (const auto& f : shape) {
      std::vector<gdi_point> loop = f;
      loop.push_back(f[0]);
      gdi_polyline(expected.dc, loop.data(), int(loop.size()));
    }
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        ASSERT_EQ(filled.at(x, y), gdi_region_contains(clip, x, y) ? expected.at(x, y) : kWhite)
            << "shape " << k << " at " << x << ", " << y;
  }
  gdi_delete_object(more);
  gdi_delete_object(clip);
}

}  // namespace
