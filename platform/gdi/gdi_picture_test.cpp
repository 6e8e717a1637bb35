#include "platform/gdi/gdi_picture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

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

// Drawings given as rows of letters, each letter a colour and '.' left as
// it lies: spans of one colour on either side of the length kept as a
// colour, spans of one colour next to each other, and pixels that change at
// every step.
struct letters {
  const char* name;
  std::vector<const char*> rows;
};

gdi_color colour_of(char c) {
  switch (c) {
    case 'r': return kRed;
    case 'b': return kBlue;
    case 'k': return kBlack;
    case 'w': return kWhite;
    default: return 0x102030;
  }
}

void draw_letters(void* arg) {
  auto* l = static_cast<const std::pair<gdi_dc*, const letters*>*>(arg);
  for (size_t y = 0; y < l->second->rows.size(); ++y)
    for (size_t x = 0; l->second->rows[y][x]; ++x)
      if (l->second->rows[y][x] != '.') gdi_set_pixel(l->first, int(x), int(y), colour_of(l->second->rows[y][x]));
}

const letters kLetters[] = {
    {"spans_around_the_kept_length",
     {"rrrrrrr.bbbbbbbb.rrrrrrrrr.kkkkkkkkkkkkkkkkkkkkk",
      "rrrrrrrbbbbbbbbrrrrrrrrrkkkkkkkkkkkkkkkkkkkkkkkk",
      "rbrbrbrbrbrbrbrbrbrbrbrbrbrbrbrbrbrbrbrbrbrbrbrb",
      "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww"}},
    {"mixed_then_flat_then_mixed",
     {"rbkwrbkwrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrbkwr",
      "xxxxxxxxxbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbxkxkxkxk",
      "........rrrrrrrrrrrrrrrrrrrrrrrrrr......kkkkkkkk",
      "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk"}},
    {"holes_inside_spans",
     {"rrrrrrrrrrrr.rrrrrrrrrrrr.rrrrrrrrrrrr.rrrrrrrrr",
      "kkkk.kkkk.kkkkkkkkkkkkkkk..kkkkkkkkkkkkkkkkkkkkk",
      ".b.b.b.b.b.b.b.bbbbbbbbbbbbbbbbbbbbb.b.b.b.b.b.b",
      "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww"}},
};

// A clip whose edges cut through spans of one colour and through changing
// pixels, on every row.
gdi_region* cutting_clip() {
  gdi_region* clip = gdi_create_rect_region(0, 0, 3, 4);
  const int boxes[][4] = {{5, 0, 12, 2}, {13, 1, 30, 4}, {31, 0, 32, 4}, {36, 0, 48, 3}};
  for (const auto& b : boxes) {
    gdi_region* more = gdi_create_rect_region(b[0], b[1], b[2], b[3]);
    gdi_combine_region(clip, clip, more, GDI_RGN_OR);
    gdi_delete_object(more);
  }
  return clip;
}

TEST(GdiPicture, PicturesGiveTheDrawingsPixelsWhateverTheSpansAndTheClip) {
  for (const letters& l : kLetters) {
    SCOPED_TRACE(l.name);
    for (bool clipped : {false, true}) {
      gdi_canvas drawn(48, 4, 32, kGrey), shown(48, 4, 32, kGrey), recorder(48, 4);
      gdi_region* clip = clipped ? cutting_clip() : nullptr;
      gdi_select_clip_region(drawn.dc, clip);
      gdi_select_clip_region(shown.dc, clip);
      std::pair<gdi_dc*, const letters*> to_drawn{drawn.dc, &l}, to_recorder{recorder.dc, &l};
      draw_letters(&to_drawn);
      gdi_picture* p = gdi_picture_record(recorder.dc, draw_letters, &to_recorder);
      ASSERT_NE(p, nullptr);
      gdi_picture_show(shown.dc, p, nullptr);
      EXPECT_EQ(pixels_of(shown), pixels_of(drawn)) << (clipped ? "clipped" : "whole");
      gdi_picture_free(p);
      if (clip) gdi_delete_object(clip);
    }
  }
}

TEST(GdiPicture, PicturesShownOverEachOtherGiveThePixelsOfDrawingThemInTurn) {
  gdi_canvas drawn(48, 4, 32, kGrey), shown(48, 4, 32, kGrey), recorder(48, 4);
  gdi_region* clip = cutting_clip();
  gdi_select_clip_region(drawn.dc, clip);
  gdi_select_clip_region(shown.dc, clip);
  std::vector<gdi_picture*> pictures;
  for (const letters& l : kLetters) {
    std::pair<gdi_dc*, const letters*> to_recorder{recorder.dc, &l};
    pictures.push_back(gdi_picture_record(recorder.dc, draw_letters, &to_recorder));
    ASSERT_NE(pictures.back(), nullptr);
  }
  // Something drawn between two pictures lands between them.
  const auto between = [](gdi_dc* dc) {
    gdi_set_pixel(dc, 38, 2, kWhite);
    gdi_set_pixel(dc, 7, 0, kWhite);
  };
  for (size_t i = 0; i < pictures.size(); ++i) {
    std::pair<gdi_dc*, const letters*> to_drawn{drawn.dc, &kLetters[i]};
    draw_letters(&to_drawn);
    gdi_picture_show(shown.dc, pictures[i], nullptr);
    if (i == 0) {
      between(drawn.dc);
      between(shown.dc);
    }
  }
  EXPECT_EQ(pixels_of(shown), pixels_of(drawn));
  EXPECT_EQ(shown.at(38, 2), kWhite);  // no later picture covers it
  EXPECT_EQ(shown.at(7, 0), kRed);     // the last one does
  for (gdi_picture* p : pictures) gdi_picture_free(p);
  gdi_delete_object(clip);
}

// Four wide bands of one colour each.
void bands(void* arg) {
  auto* dc = static_cast<gdi_dc*>(arg);
  const gdi_color colours[] = {kRed, kBlue, kBlack, kWhite};
  for (int y = 0; y < 4; ++y) {
    gdi_scoped<gdi_brush> brush(dc, gdi_create_solid_brush(colours[y]));
    gdi_pat_blt(dc, 0, y, 480, 1, GDI_PATCOPY);
  }
}

TEST(GdiPicture, SpansOfOneColourAreKeptAsTheirColour) {
  gdi_canvas recorder(480, 4);
  gdi_picture* p = gdi_picture_record(recorder.dc, bands, recorder.dc);
  ASSERT_NE(p, nullptr);
  // Less than the pixels of one of its rows.
  EXPECT_LT(gdi_picture_bytes(p), size_t(480 * 4));
  gdi_picture_free(p);
}


// A red box: a picture that sets every pixel of its box.
void solid_box(void* arg) {
  auto* dc = static_cast<gdi_dc*>(arg);
  gdi_scoped<gdi_brush> brush(dc, gdi_create_solid_brush(kRed));
  gdi_pat_blt(dc, 4, 3, 12, 8, GDI_PATCOPY);
}

uint32_t raw(const gdi_canvas& c, int x, int y) {
  return reinterpret_cast<const uint32_t*>(c.bitmap->data + size_t(y) * size_t(c.bitmap->stride))[x] & 0xFFFFFF;
}

// A fill left for later is made before anything else touches the pixels,
// inside the clip it was asked under, except where a solid picture shown
// first covers it; a picture with holes covers nothing.
TEST(GdiPicture, AFillLeftForLaterIsMadeWhereNoSolidPictureShownFirstCoversIt) {
  gdi_canvas recorder(20, 15, 32, kWhite);
  gdi_picture* solid = gdi_picture_record(recorder.dc, solid_box, recorder.dc);
  gdi_picture* holes = gdi_picture_record(recorder.dc, plain, recorder.dc);
  ASSERT_NE(solid, nullptr);
  ASSERT_NE(holes, nullptr);
  constexpr uint32_t kWhitePixel = 0xFFFFFF, kRedPixel = 0xFF0000, kBluePixel = 0x0000FF;

  gdi_canvas c(20, 15, 32, kWhite);
  {
    gdi_scoped<gdi_brush> blue(c.dc, gdi_create_solid_brush(kBlue));
    ASSERT_TRUE(gdi_pat_blt_later(c.dc, 0, 0, 20, 15));
  }
  EXPECT_EQ(raw(c, 0, 0), kWhitePixel);  // left for later
  gdi_picture_show(c.dc, solid, nullptr);
  EXPECT_EQ(raw(c, 5, 5), kRedPixel);
  EXPECT_EQ(c.at(0, 0), kBlue);  // made when read
  EXPECT_EQ(c.at(5, 5), kRed);
  EXPECT_EQ(c.at(19, 14), kBlue);

  // Under a picture with holes the fill is made first.
  {
    gdi_scoped<gdi_brush> blue(c.dc, gdi_create_solid_brush(kBlue));
    ASSERT_TRUE(gdi_pat_blt_later(c.dc, 0, 0, 20, 15));
  }
  gdi_picture_show(c.dc, holes, nullptr);
  EXPECT_EQ(raw(c, 1, 10), kBluePixel);
  EXPECT_EQ(raw(c, 5, 5), kRedPixel);

  // Other drawing comes after it, and the clip it was asked under holds.
  gdi_region* left = gdi_create_rect_region(0, 0, 10, 15);
  gdi_select_clip_region(c.dc, left);
  {
    gdi_scoped<gdi_brush> white(c.dc, gdi_create_solid_brush(kWhite));
    ASSERT_TRUE(gdi_pat_blt_later(c.dc, 0, 0, 20, 15));
  }
  gdi_select_clip_region(c.dc, nullptr);
  {
    gdi_scoped<gdi_brush> red(c.dc, gdi_create_solid_brush(kRed));
    gdi_pat_blt(c.dc, 2, 2, 2, 2, GDI_PATCOPY);
  }
  EXPECT_EQ(c.at(2, 2), kRed);
  EXPECT_EQ(c.at(0, 0), kWhite);
  EXPECT_EQ(c.at(15, 0), kBlue);
  gdi_delete_object(left);
  gdi_picture_free(solid);
  gdi_picture_free(holes);
}

}  // namespace
