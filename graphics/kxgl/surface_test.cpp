/*
 * Checks the default slots that kxgl_surface_new gives a base surface: the dirty rectangle's union
 * and clipping, the refresh mode for each kind, what clear marks and stamps, and the neutral
 * answers of the other slots. Each test's Surface wrapper builds a surface at 0,0 with no driver
 * or colours, and holds one reference for its scope.
 */
#include "graphics/kxgl/surface.h"

#include <gtest/gtest.h>

namespace {

struct Surface {
  Kxgl_Surface* s;
  explicit Surface(uint8_t kind, int32_t width = 100, int32_t height = 50)
      : s(kxgl_surface_new(sizeof(Kxgl_Surface), nullptr, nullptr, kind, 0, 0, width, height, 0, 0)) {
    kxgl_ref(s);
  }
  ~Surface() { kxgl_unref(s); }
  Kxgl_Surface* operator->() const { return s; }
};

TEST(KxglSurface, DirtyRectangleGrowsToCoverEveryAddition) {
  Surface s(KXGL_SURFACE_LAYER);
  EXPECT_EQ(s->dirty.valid, 0);
  EXPECT_EQ(s->stamp, 0u);
  EXPECT_EQ(s->visible, 1);
  EXPECT_EQ(s->dirty_ref, &s->dirty);
  // The union keeps the smaller left and top and the larger right and bottom, giving 0, 5, 10 and
  // 20.
  Kxgl_Rect a = {5, 5, 10, 10, 1}, b = {0, 8, 7, 20, 1};
  s->add_dirty_rect(s.s, &a);
  s->add_dirty_rect(s.s, &b);
  EXPECT_EQ(s->dirty.left, 0);
  EXPECT_EQ(s->dirty.top, 5);
  EXPECT_EQ(s->dirty.right, 10);
  EXPECT_EQ(s->dirty.bottom, 20);
  s->clear_dirty(s.s);
  EXPECT_EQ(s->dirty.valid, 0);
  EXPECT_EQ(s->dirty.right, 0);
}

TEST(KxglSurface, ClipToBoundsKeepsTheDirtyAreaInsideTheSurface) {
  Surface s(KXGL_SURFACE_LAYER);
  // The bounds are inclusive, so a 100 by 50 surface clips this to columns 0..99 and rows 0..49.
  Kxgl_Rect big = {-3, -3, 500, 500, 1};
  s->add_dirty_rect(s.s, &big);
  Kxgl_Rect out = {};
  s->clip_to_bounds(s.s, &out);
  EXPECT_EQ(out.left, 0);
  EXPECT_EQ(out.top, 0);
  EXPECT_EQ(out.right, 99);
  EXPECT_EQ(out.bottom, 49);
}

TEST(KxglSurface, FullRefreshIsForDrawnSurfacesOnly) {
  // Front and back surfaces keep full_refresh at 0 when asked. The drawn kinds take it and drop
  // their dirty rectangle.
  for (uint8_t kind : {KXGL_SURFACE_FRONT, KXGL_SURFACE_BACK}) {
    Surface s(kind);
    s->set_refresh_mode(s.s, 1);
    EXPECT_EQ(s->full_refresh, 0) << int(kind);
  }
  for (uint8_t kind : {KXGL_SURFACE_RENDERER, KXGL_SURFACE_LAYER, KXGL_SURFACE_PATTERN}) {
    Surface s(kind);
    Kxgl_Rect a = {1, 1, 2, 2, 1};
    s->add_dirty_rect(s.s, &a);
    s->set_refresh_mode(s.s, 1);
    EXPECT_EQ(s->full_refresh, 1) << int(kind);
    EXPECT_EQ(s->dirty.valid, 0) << int(kind);
  }
  Surface s(KXGL_SURFACE_LAYER);
  s->set_refresh_mode(s.s, 1);
  // Turning full refresh off marks the whole surface, with right and bottom at the width 100 and
  // the height 50.
  s->set_refresh_mode(s.s, 0);
  EXPECT_EQ(s->full_refresh, 0);
  EXPECT_EQ(s->dirty.valid, 1);
  EXPECT_EQ(s->dirty.right, 100);
  EXPECT_EQ(s->dirty.bottom, 50);
}

TEST(KxglSurface, ClearMarksTheWholeSurfaceOrNothingAndTakesANewStamp) {
  Kxgl_Renderer* renderer = reinterpret_cast<Kxgl_Renderer*>(&renderer);  // only tested for presence
  Surface s(KXGL_SURFACE_LAYER, 30, 20);
  s->x = 2;
  s->y = 3;
  // At x 2, y 3 and 30 by 20, the marked area ends at 2+30-1=31 and 3+20-1=22.
  s->clear(s.s, renderer);
  uint32_t first = s->stamp;
  EXPECT_EQ(s->dirty.left, 2);
  EXPECT_EQ(s->dirty.top, 3);
  EXPECT_EQ(s->dirty.right, 31);
  EXPECT_EQ(s->dirty.bottom, 22);
  // Under full refresh a clear still takes a newer stamp but marks nothing dirty.
  s->set_refresh_mode(s.s, 1);
  s->clear(s.s, renderer);
  EXPECT_GT(s->stamp, first);
  EXPECT_EQ(s->dirty.valid, 0);
  uint32_t second = s->stamp;
  s->clear(s.s, nullptr);  // needs a renderer
  EXPECT_EQ(s->stamp, second);
}

TEST(KxglSurface, BaseSlotsAnswerNeutrally) {
  Surface s(KXGL_SURFACE_FRONT);
  // The device slots stay null for a back-end to fill, and the value slots answer -1 or 0.
  EXPECT_EQ(s->query(s.s), -1);
  EXPECT_EQ(s->realize_palette(s.s, 1), 0);
  EXPECT_EQ(s->save_image(s.s, nullptr, "x.bmp"), 0);
  EXPECT_EQ(s->save_image_scaled(s.s, nullptr, "x.bmp", 1.0f, 1.0f), 0);
  EXPECT_EQ(s->resize, nullptr);
  EXPECT_EQ(s->copy_to, nullptr);
  EXPECT_EQ(s->copy_area, nullptr);
  kxgl_surface_add_dirty_rect(nullptr, nullptr);
  kxgl_surface_set_refresh_mode(nullptr, 1);
}

}  // namespace
