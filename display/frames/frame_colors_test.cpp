/*
 * Checks the copy-on-write rules of frame colour tables on a frame whose three rows are shared
 * with its template, so that a change must reach a private copy and never the template's own rows.
 */
#include "display/frames/frame_colors.h"

#include <gtest/gtest.h>

#include <memory>

#include "display/model/frame_instance.h"
#include "display/model/frame_template.h"
#include "display/model/object_desc.h"
#include "graphics/gil/gil.h"
#include "support/util/mem.h"

namespace {

// A frame instance of a template with three colour rows, sharing them.
struct TemplateFrame {
  // Fields go red, green, blue, flags, colour index; rows 0 and 2 share index 10, row 1 has 11,
  // and all carry flag 2, the palette flag.
  Frame_Color rows[3] = {{1, 2, 3, 2, 10}, {4, 5, 6, 2, 11}, {7, 8, 9, 2, 10}};
  frame_template tmpl{};
  frame_desc desc{};
  std::unique_ptr<frame_instance> frame = std::make_unique<frame_instance>();

  TemplateFrame() {
    tmpl.colors = rows;
    tmpl.color_count = 3;
    desc.tmpl = &tmpl;
    frame->class_descriptor = &desc;
    frame->colors = rows;
    frame->color_count = frame->color_capacity = 3;
  }
  // A private table is freed with its capacity, as the colour code does; the shared rows belong to
  // the fixture.
  ~TemplateFrame() {
    if (frame->colors != rows) mem_free(frame->colors, sizeof(Frame_Color) * frame->color_capacity);
  }
};

// Index 10 is in rows 0 and 2: the first release copies the table and marks row 0 (flag 8 added),
// the second marks row 2, the third finds none left, and index 99 matches nothing; row 1 keeps
// flag 2 throughout.
TEST(FrameColors, ReleasingARowCopiesTheSharedTableFirst) {
  TemplateFrame f;
  KX_release_frame_color(f.frame.get(), 10);
  ASSERT_NE(f.frame->colors, f.rows);
  EXPECT_EQ(f.frame->colors[0].flags, 2u | 8u);
  EXPECT_EQ(f.rows[0].flags, 2u);  // the template's rows are untouched
  EXPECT_EQ(f.frame->color_count, 3);
  EXPECT_EQ(f.frame->color_capacity, 3);
  // The next release of the same index takes the next unreleased row.
  Frame_Color* own = f.frame->colors;
  KX_release_frame_color(f.frame.get(), 10);
  EXPECT_EQ(f.frame->colors, own);
  EXPECT_EQ(f.frame->colors[2].flags, 2u | 8u);
  KX_release_frame_color(f.frame.get(), 10);
  KX_release_frame_color(f.frame.get(), 99);
  EXPECT_EQ(f.frame->colors[1].flags, 2u);
}

// Each copy with extra adds five rows: 3 becomes 8, then 13, while the count stays 3 and the
// copied rows keep their values.
TEST(FrameColors, CopyingWithExtraRowsGrowsTheCapacityByFive) {
  TemplateFrame f;
  KX_copy_frame_colors(f.frame.get(), 1);
  EXPECT_EQ(f.frame->color_capacity, 8);
  EXPECT_EQ(f.frame->color_count, 3);
  EXPECT_EQ(f.frame->colors[1].red, 4);
  EXPECT_EQ(f.frame->colors[5].color_index, 0);
  KX_copy_frame_colors(f.frame.get(), 1);  // the private table is freed
  EXPECT_EQ(f.frame->color_capacity, 13);
  EXPECT_EQ(f.frame->colors[2].blue, 9);
}

// Each palette row gets flag 2 and its colour index, and capacity equals the palette size.
// KX_find_frame_color finds index 41 in row 1 and answers 0 for the absent 7.
TEST(FrameColors, ARasterFrameTakesItsPalette) {
  TemplateFrame f;
  const KX_Palette_Entry palette[2] = {{0, 40, 200, 100, 50, 1}, {0, 41, 1, 2, 3, 1}};
  KX_set_frame_colors(f.frame.get(), palette, 2);
  ASSERT_EQ(f.frame->color_count, 2);
  EXPECT_EQ(f.frame->color_capacity, 2);
  EXPECT_EQ(f.frame->colors[0].red, 200);
  EXPECT_EQ(f.frame->colors[0].flags, 2u);
  EXPECT_EQ(f.frame->colors[1].color_index, 41);
  EXPECT_EQ(KX_find_frame_color(f.frame.get(), 41), 1);
  EXPECT_EQ(KX_find_frame_color(f.frame.get(), 7), 0);
  KX_set_frame_colors(f.frame.get(), palette, 1);  // the previous own table is freed
  EXPECT_EQ(f.frame->color_count, 1);
}

// The check always passes, and alloc and free leave the shared table in place.
TEST(FrameColors, EveryFrameMayUseEveryColour) {
  TemplateFrame f;
  EXPECT_EQ(KX_check_frame_color(f.frame.get(), 4000), 1);
  KX_alloc_frame_colors(f.frame.get());
  KX_free_frame_colors(f.frame.get());
  EXPECT_EQ(f.frame->colors, f.rows);
}

}  // namespace
