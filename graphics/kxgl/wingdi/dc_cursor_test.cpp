#include "graphics/kxgl/wingdi/dc_cursor.h"

#include <cmath>

#include "graphics/kxgl/cursor_manager.h"
#include "graphics/kxgl/wingdi/dc_test_support.h"

namespace {

using dc_test::count;
using dc_test::pixel;
using dc_test::WinGdiTest;

class DcCursor : public WinGdiTest {
 protected:
  Kxgl_Cursor_Manager* manager() { return debugw_get_graphics_system()->cursor_manager; }

  // The default set's crosshair, in white, over a 640 x 480 window.
  Kxgl_Cursor* white_crosshair(dc_test::fake_window* window) {
    if (open(640, 480, true, window) == nullptr) return nullptr;
    Kxgl_Cursor_Manager* m = manager();
    m->create_defaults(m);
    kxgl_set_color(WHITE);
    return m->find(m, KXGL_CROSSHAIR_SHAPE);
  }
};

TEST_F(DcCursor, FirstSetMakesTheWholeSetOnce) {
  ASSERT_NE(open(64, 48), nullptr);
  Kxgl_Cursor_Manager* m = manager();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->count, 0);
  kxgl_set_cursor(3, 0xFF000000u);
  ASSERT_EQ(m->count, 24);
  for (int32_t shape = 0; shape < 24; ++shape) {
    ASSERT_EQ(m->cursors[shape]->shape, shape);
    EXPECT_EQ(m->cursors[shape]->show == kxgl_crosshair_cursor_show, shape == KXGL_CROSSHAIR_SHAPE) << shape;
  }
  EXPECT_EQ(driver_->cursor, m->cursors[3]);
  EXPECT_EQ(m->cursors[3]->color, 0xFF000000u);
  kxgl_set_cursor(5, 0x00FF0000u);
  EXPECT_EQ(m->count, 24);
  EXPECT_EQ(m->next_id(m), 24);
  EXPECT_EQ(m->next_id(m), 25);
}

TEST_F(DcCursor, ShapesBecomeCursorImagesInTheirColour) {
  ASSERT_NE(open(64, 48), nullptr);
  Kxgl_Cursor_Manager* m = manager();
  m->create_defaults(m);
  // Shape 9 shows nothing at all.
  auto* invisible = static_cast<Dc_Cursor*>(m->find(m, 9));
  ASSERT_TRUE(dc_cursor_make_icon(invisible));
  int w, h;
  const uint32_t* argb = gdi_cursor_image(invisible->handle, &w, &h);
  ASSERT_NE(argb, nullptr);
  EXPECT_EQ(w, 32);
  int visible = 0;
  for (int i = 0; i < w * h; ++i) visible += (argb[i] >> 24) != 0;
  EXPECT_EQ(visible, 0);
  // Shape 5, the thin cross: row 8 is a horizontal bar of 15 pixels, in the
  // cursor's colour; column 7 the vertical bar.
  auto* cross = static_cast<Dc_Cursor*>(m->find(m, 5));
  cross->set_color(cross, 0x11223300u);
  ASSERT_TRUE(dc_cursor_make_icon(cross));
  argb = gdi_cursor_image(cross->handle, &w, &h);
  int bar = 0;
  for (int x = 0; x < w; ++x) bar += argb[8 * w + x] == 0xFF112233u;
  EXPECT_EQ(bar, 15);
  EXPECT_EQ(argb[2 * w + 7], 0xFF112233u);
  EXPECT_EQ(argb[2 * w + 8], 0u);
  EXPECT_EQ(argb[20 * w + 7], 0u);  // outside the 16 x 16 shape: transparent
  EXPECT_EQ(cross->hot_x, 7);
  EXPECT_EQ(cross->hot_y, 8);
  // Shape 0 is the system arrow as a silhouette.
  auto* arrow = static_cast<Dc_Cursor*>(m->find(m, 0));
  ASSERT_TRUE(dc_cursor_make_icon(arrow));
  argb = gdi_cursor_image(arrow->handle, &w, &h);
  EXPECT_EQ(argb[3 * w + 1], 0xFF010203u);
  EXPECT_EQ(argb[3 * w + 20], 0u);
}

TEST_F(DcCursor, ANewHandleOnlyWhenTheColourChanges) {
  ASSERT_NE(open(64, 48), nullptr);
  Kxgl_Cursor_Manager* m = manager();
  m->create_defaults(m);
  auto* c = static_cast<Dc_Cursor*>(m->find(m, 1));
  ASSERT_TRUE(c->show(c, driver_, 0, 0));
  gdi_cursor* first = c->handle;
  ASSERT_TRUE(c->show(c, driver_, 0, 0));
  EXPECT_EQ(c->handle, first);
  c->set_color(c, 0x00FF0000u);
  ASSERT_TRUE(c->show(c, driver_, 0, 0));
  EXPECT_NE(c->handle, first);  // the first is destroyed (a second free would be caught)
  EXPECT_EQ(gdi_set_cursor(nullptr), c->handle);
  // apply: no window-cursor hook is stored in this system.
  EXPECT_FALSE(c->apply(c, 1));
}

TEST_F(DcCursor, FindAndRemove) {
  ASSERT_NE(open(64, 48), nullptr);
  Kxgl_Cursor_Manager* m = manager();
  m->create_defaults(m);
  EXPECT_EQ(m->find(m, 5), m->cursors[5]);
  Kxgl_Cursor* three = m->find(m, 3);
  EXPECT_TRUE(m->remove(m, three));
  EXPECT_FALSE(m->remove(m, three));
  EXPECT_EQ(m->count, 23);
  EXPECT_EQ(m->cursors[3]->shape, 23);  // the last moved into the gap
  EXPECT_EQ(m->find(m, 23), m->cursors[3]);
  EXPECT_EQ(m->find(m, 3), nullptr);
  EXPECT_EQ(m->find(m, 99), nullptr);
  // A growing set: past 20 entries the array grows.
  Kxgl_Cursor_Manager* bare = kxgl_cursor_manager_new(sizeof(Kxgl_Cursor_Manager));
  kxgl_ref(bare);
  for (int i = 0; i < 45; ++i) bare->create_custom(bare, i, 0, kxgl_crosshair_cursor_show, kxgl_crosshair_cursor_hide);
  EXPECT_EQ(bare->count, 45);
  EXPECT_EQ(bare->capacity, 60);
  // The base manager makes no bitmap or system cursors: only the crosshair.
  Kxgl_Cursor_Manager* base = kxgl_cursor_manager_new(sizeof(Kxgl_Cursor_Manager));
  kxgl_ref(base);
  base->create_defaults(base);
  EXPECT_EQ(base->count, 1);
  EXPECT_EQ(base->cursors[0]->shape, KXGL_CROSSHAIR_SHAPE);
  kxgl_unref(base);
  kxgl_unref(bare);
  EXPECT_EQ(kxgl_cursor_manager_next_id(nullptr), -1);
}

TEST_F(DcCursor, CrosshairDrawsTwoLinesAcrossTheWindow) {
  dc_test::fake_window window(640, 480);
  Kxgl_Cursor* cross = white_crosshair(&window);
  ASSERT_NE(cross, nullptr);
  ASSERT_TRUE(cross->show(cross, driver_, 100, 50));
  // The direct renderer draws straight on the window.
  Kxgl_Surface* front = driver_->front;
  EXPECT_GT(window.presents, 0);
  int row = -1, column = -1;
  for (int y = 0; y < 480; ++y)
    if (pixel(front, 300, y) == kWhite) row = y;
  for (int x = 0; x < 640; ++x)
    if (pixel(front, x, 300) == kWhite) column = x;
  ASSERT_GE(row, 0);
  EXPECT_EQ(column, 100);
  EXPECT_EQ(row, 50);  // through the pointer
  int across = 0, down = 0;
  for (int x = 0; x < 640; ++x) across += pixel(front, x, row) == kWhite;
  for (int y = 0; y < 480; ++y) down += pixel(front, column, y) == kWhite;
  EXPECT_GE(across, 639);
  EXPECT_GE(down, 479);
  // Hiding restores the window from the back buffer.
  EXPECT_TRUE(cross->hide(cross, driver_));
  EXPECT_EQ(pixel(front, column, 300), kBlack);
  EXPECT_FALSE(kxgl_crosshair_cursor_show(nullptr, driver_, 0, 0));
  EXPECT_FALSE(kxgl_crosshair_cursor_hide(cross, nullptr));
}

// A peer's line style may set any width of at least 1; the crosshair still
// draws its one-pixel lines and puts back the width held to an integer.
TEST_F(DcCursor, CrosshairOverLineWidthsBeyondAnyInteger) {
  dc_test::fake_window window(640, 480);
  Kxgl_Cursor* cross = white_crosshair(&window);
  ASSERT_NE(cross, nullptr);
  for (float width : {INFINITY, 1e10f}) {
    SCOPED_TRACE(width);
    kxgl_set_line_width(width);
    ASSERT_TRUE(cross->show(cross, driver_, 100, 50));
    EXPECT_EQ(pixel(driver_->front, 100, 300), kWhite);
    EXPECT_EQ(pixel(driver_->front, 101, 300), kBlack);
    EXPECT_EQ(kxgl_get_line_width(), 2147483648.0f);
    EXPECT_TRUE(cross->hide(cross, driver_));
  }
}

}  // namespace
