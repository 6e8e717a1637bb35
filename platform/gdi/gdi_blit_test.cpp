#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/gdi/gdi_test_support.h"

namespace {

constexpr gdi_color kWhite = 0xFFFFFF, kBlack = 0, kRed = gdi_rgb(255, 0, 0), kGreen = gdi_rgb(0, 255, 0),
                    kBlue = gdi_rgb(0, 0, 255), kYellow = gdi_rgb(255, 255, 0);

void fill(gdi_canvas& c, int x, int y, int w, int h, gdi_color color) {
  gdi_scoped<gdi_brush> brush(c.dc, gdi_create_solid_brush(color));
  gdi_pat_blt(c.dc, x, y, w, h, GDI_PATCOPY);
}

// A monochrome canvas from a picture: 'X' is black (0), '.' white (1).
void paint_mono(gdi_canvas& c, const char* rows) {
  int x = 0, y = 0;
  for (const char* p = rows; *p; ++p) {
    if (*p == '\n') { ++y; x = 0; continue; }
    gdi_set_pixel(c.dc, x++, y, *p == 'X' ? kBlack : kWhite);
  }
}

TEST(GdiBlit, PatternFillsBlacknessAndBrush) {
  gdi_canvas canvas(8, 4);
  gdi_scoped<gdi_brush> brush(canvas.dc, gdi_create_solid_brush(kRed));
  EXPECT_TRUE(gdi_pat_blt(canvas.dc, 1, 1, 3, 2, GDI_PATCOPY));
  EXPECT_TRUE(gdi_pat_blt(canvas.dc, 5, 0, 10, 10, GDI_BLACKNESS));  // cut at the bitmap
  EXPECT_EQ(canvas.picture(0, 0, 8, 4, kRed), "........\n.XXX....\n.XXX....\n........\n");
  EXPECT_EQ(canvas.picture(0, 0, 8, 4, kBlack), ".....XXX\n.....XXX\n.....XXX\n.....XXX\n");
  // Zero or negative sizes, unknown codes and missing contexts do nothing.
  EXPECT_FALSE(gdi_pat_blt(canvas.dc, 0, 0, 0, 4, GDI_PATCOPY));
  EXPECT_FALSE(gdi_pat_blt(canvas.dc, 0, 0, -3, 4, GDI_PATCOPY));
  EXPECT_FALSE(gdi_pat_blt(canvas.dc, 0, 0, 3, 3, 0x00550009));
  EXPECT_FALSE(gdi_pat_blt(nullptr, 0, 0, 3, 3, GDI_PATCOPY));
  EXPECT_EQ(canvas.count(kRed), 6);
}

TEST(GdiBlit, BlockCopyTakesOnlyExistingSourcePixels) {
  gdi_canvas src(4, 4), dst(8, 8);
  fill(src, 0, 0, 2, 2, kRed);
  fill(src, 2, 2, 2, 2, kBlue);
  // The source rectangle hangs over the source's right and bottom edges.
  EXPECT_TRUE(gdi_bit_blt(dst.dc, 3, 3, 5, 5, src.dc, 1, 1, GDI_SRCCOPY));
  EXPECT_EQ(dst.at(3, 3), kRed);
  EXPECT_EQ(dst.at(5, 5), kBlue);
  EXPECT_EQ(dst.at(6, 6), kWhite);  // beyond the source: left as it was
  EXPECT_EQ(dst.count(kWhite), 64 - 5);  // 3 x 3 pixels copied: one red, four blue
  EXPECT_FALSE(gdi_bit_blt(dst.dc, 0, 0, 4, 4, src.dc, 0, 0, 0x00990066));  // XOR is not offered
  EXPECT_FALSE(gdi_bit_blt(dst.dc, 0, 0, 4, 4, nullptr, 0, 0, GDI_SRCCOPY));
}

TEST(GdiBlit, SourcePaintOrsPixels) {
  gdi_canvas src(2, 1, 32, kGreen), dst(2, 1, 32, kRed);
  gdi_bit_blt(dst.dc, 0, 0, 2, 1, src.dc, 0, 0, GDI_SRCPAINT);
  EXPECT_EQ(dst.at(0, 0), kYellow);
  // Onto one-bit masks: bits are ORed.
  gdi_canvas mask(8, 1, 1, kBlack), bits(8, 1, 1, kBlack);
  paint_mono(mask, "..XXXX..");
  paint_mono(bits, "XX..X..X");
  gdi_bit_blt(mask.dc, 0, 0, 8, 1, bits.dc, 0, 0, 0xCCEE0086);  // only the low three bytes count
  EXPECT_EQ(mask.row(0, 0, 8, kBlack), "....X...\n");  // black only where both are
}

TEST(GdiBlit, OneBitOntoColourUsesTextAndBackgroundColours) {
  gdi_canvas glyph(6, 1, 1), dst(6, 1);
  paint_mono(glyph, "X.XX..");
  gdi_set_text_color(dst.dc, kRed);
  gdi_set_bk_color(dst.dc, kBlue);
  gdi_bit_blt(dst.dc, 0, 0, 6, 1, glyph.dc, 0, 0, GDI_SRCCOPY);
  EXPECT_EQ(dst.row(0, 0, 6, kRed), "X.XX..\n");
  EXPECT_EQ(dst.row(0, 0, 6, kBlue), ".X..XX\n");
  // Colour onto one bit: the background colour becomes white, all else black.
  gdi_canvas back(6, 1, 1, kBlack);
  gdi_set_bk_color(back.dc, kBlue);
  gdi_bit_blt(back.dc, 0, 0, 6, 1, dst.dc, 0, 0, GDI_SRCCOPY);
  EXPECT_EQ(back.row(0, 0, 6, kWhite), ".X..XX\n");
}

TEST(GdiBlit, OverlappingCopyWithinOneBitmap) {
  gdi_canvas c(8, 1);
  const gdi_color colours[] = {kRed, kGreen, kBlue, kYellow};
  for (int i = 0; i < 4; ++i) gdi_set_pixel(c.dc, i, 0, colours[i]);
  gdi_bit_blt(c.dc, 2, 0, 4, 1, c.dc, 0, 0, GDI_SRCCOPY);
  const gdi_color expect[] = {kRed, kGreen, kRed, kGreen, kBlue, kYellow, kWhite, kWhite};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(c.at(i, 0), expect[i]) << i;
}

TEST(GdiBlit, MaskBlitCopiesWhereMaskIsSetAndOrsElsewhere) {
  // A layer cleared to black; the mask marks what was drawn on it.
  gdi_canvas layer(6, 1, 32, kBlack), mask(6, 1, 1, kBlack), back(6, 1, 32, kBlue);
  gdi_set_pixel(layer.dc, 1, 0, kRed);
  gdi_set_pixel(layer.dc, 2, 0, kGreen);
  paint_mono(mask, "X.X...");  // 0 at x 0 and 2
  EXPECT_TRUE(gdi_mask_blt(back.dc, 0, 0, 6, 1, layer.dc, 0, 0, mask.bitmap, 0, 0, GDI_MASK_COPY_OR_PAINT));
  EXPECT_EQ(back.at(0, 0), kBlue);                // mask 0 over black: unchanged
  EXPECT_EQ(back.at(1, 0), kRed);                 // mask 1: copied
  EXPECT_EQ(back.at(2, 0), gdi_rgb(0, 255, 255)); // mask 0: ORed in
  EXPECT_EQ(back.at(3, 0), kBlack);               // mask 1 over black: copied
  // The same through the general path (a one-bit destination).
  gdi_canvas mono_dst(6, 1, 1, kBlack), mono_src(6, 1, 1, kBlack);
  paint_mono(mono_src, ".X.X.X");
  EXPECT_TRUE(gdi_mask_blt(mono_dst.dc, 0, 0, 6, 1, mono_src.dc, 0, 0, mask.bitmap, 0, 0, GDI_MASK_COPY_OR_PAINT));
  EXPECT_EQ(mono_dst.row(0, 0, 6, kWhite), "X.X.X.\n");
  // A colour mask is refused; no mask is a plain copy.
  EXPECT_FALSE(gdi_mask_blt(back.dc, 0, 0, 6, 1, layer.dc, 0, 0, layer.bitmap, 0, 0, GDI_MASK_COPY_OR_PAINT));
  EXPECT_TRUE(gdi_mask_blt(back.dc, 0, 0, 6, 1, layer.dc, 0, 0, nullptr, 0, 0, GDI_MASK_COPY_OR_PAINT));
  EXPECT_EQ(back.at(0, 0), kBlack);
}

TEST(GdiBlit, ParallelogramIdentityRotationAndShear) {
  gdi_canvas src(4, 2);
  const gdi_color colours[2][4] = {{kRed, kGreen, kBlue, kYellow}, {kBlack, kRed, kGreen, kBlue}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) gdi_set_pixel(src.dc, x, y, colours[y][x]);
  {
    gdi_canvas dst(10, 10);
    const gdi_point same[3] = {{3, 4}, {7, 4}, {3, 6}};
    EXPECT_TRUE(gdi_plg_blt(dst.dc, same, src.dc, 0, 0, 4, 2, nullptr, 0, 0));
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 4; ++x) EXPECT_EQ(dst.at(3 + x, 4 + y), colours[y][x]);
    EXPECT_EQ(dst.count(kWhite), 100 - 8);
  }
  {
    // A quarter turn: the source's x axis runs down, its y axis to the left.
    gdi_canvas dst(12, 10);
    const gdi_point turned[3] = {{10, 2}, {10, 6}, {8, 2}};
    gdi_plg_blt(dst.dc, turned, src.dc, 0, 0, 4, 2, nullptr, 0, 0);
    for (int y = 2; y < 6; ++y)
      for (int x = 8; x < 10; ++x) EXPECT_EQ(dst.at(x, y), colours[9 - x][y - 2]) << x << "," << y;
    EXPECT_EQ(dst.count(kWhite), 120 - 8);
  }
  {
    // Sheared: each row moves right by three quarters of a pixel, sampled at
    // the pixel centres.
    gdi_canvas dst(10, 4);
    const gdi_point sheared[3] = {{0, 0}, {4, 0}, {3, 4}};
    gdi_canvas tall(4, 4);
    fill(tall, 0, 0, 1, 4, kRed);
    gdi_plg_blt(dst.dc, sheared, tall.dc, 0, 0, 4, 4, nullptr, 0, 0);
    EXPECT_EQ(dst.picture(0, 0, 10, 4, kRed), "X.........\n.X........\n..X.......\n...X......\n");
  }
}

TEST(GdiBlit, RotatedParallelogramWithAMask) {
  // A 20 x 20 source of four quadrants, turned by 30 degrees; the mask lets
  // only the right half through.
  gdi_canvas src(20, 20), mask(20, 20, 1, kBlack), dst(60, 60);
  fill(src, 0, 0, 10, 10, kRed);
  fill(src, 10, 0, 10, 10, kGreen);
  fill(src, 0, 10, 10, 10, kBlue);
  fill(src, 10, 10, 10, 10, kYellow);
  fill(mask, 10, 0, 10, 20, kWhite);
  const gdi_point p[3] = {{30, 10}, {47, 20}, {20, 27}};
  EXPECT_TRUE(gdi_plg_blt(dst.dc, p, src.dc, 0, 0, 20, 20, mask.bitmap, 0, 0));
  auto at = [&](double fu, double fv) {
    const double x = p[0].x + fu * (p[1].x - p[0].x) + fv * (p[2].x - p[0].x);
    const double y = p[0].y + fu * (p[1].y - p[0].y) + fv * (p[2].y - p[0].y);
    return dst.at(int(x), int(y));
  };
  EXPECT_EQ(at(0.25, 0.25), kWhite);  // red quadrant, masked out
  EXPECT_EQ(at(0.75, 0.25), kGreen);
  EXPECT_EQ(at(0.25, 0.75), kWhite);  // blue quadrant, masked out
  EXPECT_EQ(at(0.75, 0.75), kYellow);
  EXPECT_EQ(dst.count(kRed) + dst.count(kBlue), 0);
  // Half of the parallelogram's area (20 x 20 source pixels, determinant 1.0).
  const int drawn = dst.count(kGreen) + dst.count(kYellow);
  EXPECT_NEAR(drawn, 200, 20);
}

TEST(GdiBlit, TurnedAndShearedParallelogramWithAMaskPixelForPixel) {
  // Every source pixel has a colour of its own; the mask is a board of 4 x 4
  // squares. The axes are neither perpendicular nor of equal length.
  constexpr int kW = 16, kH = 12;
  gdi_canvas src(kW, kH), mask(kW, kH, 1, kBlack), dst(70, 50);
  auto colour = [](int u, int v) { return gdi_rgb(u * 16, v * 20, 100); };
  for (int v = 0; v < kH; ++v)
    for (int u = 0; u < kW; ++u) {
      gdi_set_pixel(src.dc, u, v, colour(u, v));
      if ((u / 4 + v / 4) % 2 == 0) gdi_set_pixel(mask.dc, u, v, kWhite);
    }
  const gdi_point p[3] = {{30, 6}, {52, 19}, {17, 40}};
  ASSERT_TRUE(gdi_plg_blt(dst.dc, p, src.dc, 0, 0, kW, kH, mask.bitmap, 0, 0));
  // Each destination pixel centre taken back to the source.
  const double ax = double(p[1].x - p[0].x) / kW, ay = double(p[1].y - p[0].y) / kW;
  const double bx = double(p[2].x - p[0].x) / kH, by = double(p[2].y - p[0].y) / kH;
  const double det = ax * by - bx * ay;
  int drawn = 0, checked = 0;
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 70; ++x) {
      const double rx = x + 0.5 - p[0].x, ry = y + 0.5 - p[0].y;
      const double u = (by * rx - bx * ry) / det, v = (ax * ry - ay * rx) / det;
      // Centres that fall on a source pixel's edge may go either way.
      if (std::fabs(u - std::round(u)) < 1e-6 || std::fabs(v - std::round(v)) < 1e-6) continue;
      ++checked;
      const int iu = int(std::floor(u)), iv = int(std::floor(v));
      const bool inside = iu >= 0 && iu < kW && iv >= 0 && iv < kH && (iu / 4 + iv / 4) % 2 == 0;
      EXPECT_EQ(dst.at(x, y), inside ? colour(iu, iv) : kWhite) << x << "," << y;
      drawn += inside;
    }
  EXPECT_GT(checked, 3400);
  EXPECT_NEAR(drawn, det * kW * kH / 2, det * kW * kH / 10);  // half the board, at the area's scale
}

TEST(GdiBlit, GlyphThroughParallelogramWithMask) {
  // Glyph bitmaps hold 0 where the glyph is inked and a mask with 1 there.
  gdi_canvas glyph(5, 3, 1), mask(5, 3, 1, kBlack), dst(7, 5);
  const char* ink = "X...X\n.X.X.\n..X..\n";
  paint_mono(glyph, ink);
  paint_mono(mask, ".XXX.\nX.X.X\nXX.XX\n");
  gdi_set_text_color(dst.dc, kRed);
  gdi_set_bk_color(dst.dc, kBlue);
  const gdi_point p[3] = {{1, 1}, {6, 1}, {1, 4}};
  gdi_plg_blt(dst.dc, p, glyph.dc, 0, 0, 5, 3, mask.bitmap, 0, 0);
  EXPECT_EQ(dst.picture(1, 1, 6, 4, kRed), ink);
  EXPECT_EQ(dst.count(kBlue), 0);
}

TEST(GdiBlit, ParallelogramRefusals) {
  gdi_canvas src(4, 4), dst(4, 4);
  const gdi_point flat[3] = {{0, 0}, {4, 0}, {8, 0}};
  EXPECT_FALSE(gdi_plg_blt(dst.dc, flat, src.dc, 0, 0, 4, 4, nullptr, 0, 0));
  const gdi_point ok[3] = {{0, 0}, {4, 0}, {0, 4}};
  EXPECT_FALSE(gdi_plg_blt(dst.dc, ok, src.dc, 0, 0, 0, 4, nullptr, 0, 0));
  EXPECT_FALSE(gdi_plg_blt(dst.dc, nullptr, src.dc, 0, 0, 4, 4, nullptr, 0, 0));
  EXPECT_FALSE(gdi_plg_blt(dst.dc, ok, src.dc, 0, 0, 4, 4, src.bitmap, 0, 0));  // colour mask
  EXPECT_TRUE(gdi_plg_blt(dst.dc, ok, src.dc, 100, 100, 4, 4, nullptr, 0, 0));  // nothing to take
}

TEST(GdiBlit, StretchedDib) {
  // 2 x 2, 24-bit, bottom-up: the first stored row is the bottom one.
  const uint8_t pixels[2 * 8] = {
      0, 0, 255, 0, 255, 0, 0, 0,    // bottom: red, green
      255, 0, 0, 0, 0, 0, 0, 0,      // top: blue, black
  };
  gdi_dib_header h{40, 2, 2, 1, 24, 0, 0, 0, 0, 0, 0};
  gdi_canvas dst(6, 4);
  EXPECT_EQ(gdi_stretch_dib_bits(dst.dc, 0, 0, 4, 4, 0, 0, 2, 2, pixels, sizeof pixels, &h, nullptr, GDI_SRCCOPY), 4);
  EXPECT_EQ(dst.picture(0, 0, 6, 4, kBlue), "XX....\nXX....\n......\n......\n");
  EXPECT_EQ(dst.picture(0, 0, 6, 4, kGreen), "......\n......\n..XX..\n..XX..\n");
  // Mirrored horizontally by a negative width.
  gdi_stretch_dib_bits(dst.dc, 4, 0, 2, 2, 2, 0, -2, 2, pixels, sizeof pixels, &h, nullptr, GDI_SRCCOPY);
  EXPECT_EQ(dst.at(4, 1), kGreen);
  EXPECT_EQ(dst.at(5, 1), kRed);
  // Refusals: short pixel buffer, bad header, zero sizes, unknown codes.
  EXPECT_EQ(gdi_stretch_dib_bits(dst.dc, 0, 0, 4, 4, 0, 0, 2, 2, pixels, 15, &h, nullptr, GDI_SRCCOPY), 0);
  gdi_dib_header bad = h;
  bad.bit_count = 7;
  EXPECT_EQ(gdi_stretch_dib_bits(dst.dc, 0, 0, 4, 4, 0, 0, 2, 2, pixels, sizeof pixels, &bad, nullptr, GDI_SRCCOPY), 0);
  bad = h;
  bad.width = -2;
  EXPECT_EQ(gdi_stretch_dib_bits(dst.dc, 0, 0, 4, 4, 0, 0, 2, 2, pixels, sizeof pixels, &bad, nullptr, GDI_SRCCOPY), 0);
  EXPECT_EQ(gdi_stretch_dib_bits(dst.dc, 0, 0, 0, 4, 0, 0, 2, 2, pixels, sizeof pixels, &h, nullptr, GDI_SRCCOPY), 0);
  EXPECT_EQ(gdi_stretch_dib_bits(dst.dc, 0, 0, 4, 4, 0, 0, 2, 2, pixels, sizeof pixels, &h, nullptr, GDI_BLACKNESS), 0);
  EXPECT_EQ(gdi_stretch_dib_bits(dst.dc, 0, 0, 4, 4, 0, 0, 2, 2, nullptr, 0, nullptr, nullptr, GDI_SRCCOPY), 0);
}

TEST(GdiBlit, BlitsAreClippedToAPolygonRegion) {
  gdi_canvas src(10, 10, 32, kRed), dst(10, 10);
  const gdi_point tri[] = {{0, 0}, {10, 0}, {0, 10}};
  gdi_region* clip = gdi_create_polygon_region(tri, 3, GDI_WINDING);
  gdi_select_clip_region(dst.dc, clip);
  gdi_bit_blt(dst.dc, 0, 0, 10, 10, src.dc, 0, 0, GDI_SRCCOPY);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x)
      EXPECT_EQ(dst.at(x, y) == kRed, gdi_region_contains(clip, x, y)) << x << "," << y;
  EXPECT_EQ(dst.count(kRed), 45);
  gdi_delete_object(clip);
}

}  // namespace
