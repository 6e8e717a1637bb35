#include "platform/gdi/gdi_picture.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/gdi/gdi_test_support.h"

namespace {

constexpr gdi_color kRed = 0x0000FF, kBlue = 0xFF0000, kGrey = 0x808080, kBlack = 0, kWhite = 0xFFFFFF;

// A red box with a blue diagonal through it and a black dot: copies of
// colours only, black included, which the spare's first background holds.
void plain(void* arg) {
  auto* dc = static_cast<gdi_dc*>(arg);
  gdi_scoped<gdi_brush> brush(dc, gdi_create_solid_brush(kRed));
  gdi_pat_blt(dc, 4, 3, 12, 8, GDI_PATCOPY);
  gdi_scoped<gdi_pen> pen(dc, gdi_create_pen(GDI_PS_SOLID, 1, kBlue, 0, nullptr));
  const gdi_point line[2] = {{0, 0}, {19, 14}};
  gdi_polyline(dc, line, 2);
  gdi_scoped<gdi_brush> black(dc, gdi_create_solid_brush(kBlack));
  gdi_pat_blt(dc, 14, 3, 1, 1, GDI_PATCOPY);
}

gdi_dc* source_dc = nullptr;
// Ors a grey source into what lies below.
void combining(void* arg) {
  gdi_bit_blt(static_cast<gdi_dc*>(arg), 2, 2, 5, 5, source_dc, 0, 0, GDI_SRCPAINT);
}

void nothing(void*) {}

std::string pixels_of(const gdi_canvas& c) {
  return std::string(reinterpret_cast<const char*>(c.bitmap->data), size_t(c.bitmap->stride) * c.bitmap->height);
}

TEST(GdiPicture, AShownPictureGivesTheDrawingsPixelsInsideTheClip) {
  gdi_canvas drawn(20, 15, 32, kGrey), shown(20, 15, 32, kGrey), recorder(20, 15, 32, kWhite);
  // The clip of two rectangles the picture is shown through.
  gdi_region* clip = gdi_create_rect_region(0, 0, 8, 15);
  gdi_region* more = gdi_create_rect_region(12, 2, 20, 6);
  gdi_combine_region(clip, clip, more, GDI_RGN_OR);
  gdi_select_clip_region(drawn.dc, clip);
  gdi_select_clip_region(shown.dc, clip);
  plain(drawn.dc);

  const std::string before = pixels_of(recorder);
  gdi_picture* p = gdi_picture_record(recorder.dc, plain, recorder.dc);
  ASSERT_NE(p, nullptr);
  // Recorded aside: the context's bitmap is back, as it was.
  EXPECT_EQ(pixels_of(recorder), before);
  gdi_bitmap* now = gdi_select(recorder.dc, recorder.bitmap);
  EXPECT_EQ(now, recorder.bitmap);
  const gdi_rect box = gdi_picture_box(p);
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.top, 0);
  EXPECT_EQ(box.right, 19);  // the line leaves out its last pixel
  EXPECT_EQ(box.bottom, 14);
  EXPECT_GT(gdi_picture_bytes(p), size_t(12 * 8 * 4));

  gdi_rect touched{0, 0, 0, 0};
  gdi_picture_show(shown.dc, p, &touched);
  EXPECT_EQ(pixels_of(shown), pixels_of(drawn));
  EXPECT_EQ(shown.at(14, 3), kBlack);
  EXPECT_EQ(touched.left, 0);
  EXPECT_EQ(touched.right, 19);
  gdi_picture_free(p);
  gdi_delete_object(clip);
  gdi_delete_object(more);
}

TEST(GdiPicture, DrawingsThatCombineWithWhatLiesBelowAreNotKept) {
  gdi_canvas source(5, 5, 32, kGrey), recorder(20, 15);
  source_dc = source.dc;
  EXPECT_EQ(gdi_picture_record(recorder.dc, combining, recorder.dc), nullptr);
  EXPECT_EQ(gdi_select(recorder.dc, recorder.bitmap), recorder.bitmap);
}

TEST(GdiPicture, AnEmptyDrawingKeepsAnEmptyPicture) {
  gdi_canvas recorder(20, 15), shown(20, 15, 32, kGrey);
  gdi_picture* p = gdi_picture_record(recorder.dc, nothing, nullptr);
  ASSERT_NE(p, nullptr);
  const std::string before = pixels_of(shown);
  gdi_picture_show(shown.dc, p, nullptr);
  EXPECT_EQ(pixels_of(shown), before);
  gdi_picture_free(p);
}

TEST(GdiPicture, OnlyMemoryContextsWithColourBitmapsRecord) {
  gdi_canvas mono(20, 15, 1);
  EXPECT_EQ(gdi_picture_record(mono.dc, plain, mono.dc), nullptr);
  EXPECT_EQ(gdi_picture_record(nullptr, plain, nullptr), nullptr);
  gdi_canvas colour(20, 15);
  EXPECT_EQ(gdi_picture_record(colour.dc, nullptr, nullptr), nullptr);
  // A picture is shown only on a bitmap of the size it was recorded for.
  gdi_picture* p = gdi_picture_record(colour.dc, plain, colour.dc);
  ASSERT_NE(p, nullptr);
  gdi_canvas other(30, 15, 32, kGrey);
  const std::string before = pixels_of(other);
  gdi_picture_show(other.dc, p, nullptr);
  EXPECT_EQ(pixels_of(other), before);
  gdi_picture_free(p);
}

}  // namespace
