/*
 * Tests drive an opened driver through its slot functions, using the RecordTest fixture. Surfaces,
 * renderers, layers and the driver each log their calls as named lines such as
 * "front.copy_to(back, renderer0)". Each test clears that log, acts, and compares the lines it
 * keeps, filtered by call name, against the exact order expected. Together the tests cover the
 * level-to-table mapping, the state after open, renderer slots, composition in update_screen, the
 * direct renderer's borrowed state, resize and palette propagation, cursor attach and detach, and
 * teardown of the whole object chain.
 */
#include "graphics/kxgl/driver.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "graphics/kxgl/cursor.h"
#include "graphics/kxgl/renderer.h"
#include "graphics/kxgl/settings.h"
#include "graphics/kxgl/surface.h"
#include "graphics/kxgl/kxgl_test_support.h"

namespace {

using Lines = std::vector<std::string>;

class Driver : public kxgl_test::RecordTest {
 protected:
  // The table entry for level 0, index 7, which open fills.
  Kxgl_Renderer* level_zero() { return kxgl_driver_level_zero(d); }
};

TEST(KxglDriverLevels, LevelsMapToTableEntries) {
  // Levels are clamped: 8 and 100 land on 14, and -8 and -100 land on 0, so table entry 15 is
  // never reached.
  const std::pair<int32_t, int32_t> cases[] = {{-7, 0}, {0, 7}, {7, 14}, {8, 14}, {100, 14}, {-8, 0}, {-100, 0}};
  for (auto [level, index] : cases) EXPECT_EQ(kxgl_renderer_level_index(level), index) << level;
}

TEST_F(Driver, OpensWithFrontBackAndTheFirstRenderer) {
  open(320, 240);
  ASSERT_NE(d->front, nullptr);
  ASSERT_NE(d->back, nullptr);
  EXPECT_NE(d->front, d->back);
  EXPECT_EQ(d->front->width, 320);
  EXPECT_EQ(d->front->height, 240);
  EXPECT_EQ(d->front->plane_mask, 4095u);
  EXPECT_EQ(d->renderer_count, 1);
  EXPECT_EQ(d->current_renderer, level_zero());
  EXPECT_EQ(d->previous_renderer, level_zero());
  EXPECT_EQ(d->ref_count, 1);  // the driver list's
}

TEST_F(Driver, WithoutDoubleBufferingTheBackIsTheFront) {
  kxgl_set_setting(KXGL_KEY_DOUBLE_BUFFER, 0);
  open();
  EXPECT_EQ(d->back, d->front);
  // Without a separate back buffer no direct renderer can be made.
  EXPECT_FALSE(d->create_direct_renderer(d));
  level_zero()->surface->stamp = kxgl_next_stamp();
  kxgl_record_clear();
  d->update_screen(d);
  // Back and front are one object, logged as "front". The composition copy and the final copy both
  // land on it.
  EXPECT_EQ(kxgl_record_lines({"copy_to"}),
            (Lines{"front.copy_to(surface0, renderer0)", "front.copy_to(front, renderer0)"}));
}

TEST_F(Driver, RenderersByLevel) {
  open();
  Kxgl_Renderer* above = d->create_renderer(d, d->display_colors, 3, 4095);
  ASSERT_NE(above, nullptr);
  // Level 3 sits at table index 3 + 7 = 10.
  EXPECT_EQ(d->renderers[10], above);
  EXPECT_EQ(d->renderer_count, 2);
  EXPECT_EQ(d->create_renderer(d, d->display_colors, 3, 4095), nullptr);  // taken
  EXPECT_EQ(d->renderer_count, 2);
  EXPECT_TRUE(d->destroy_renderer(d, 3));
  EXPECT_FALSE(d->destroy_renderer(d, 3));
  EXPECT_EQ(d->renderer_count, 1);
  // Level 0 held the current renderer, so destroying it also clears current_renderer.
  EXPECT_TRUE(d->destroy_renderer(d, 0));
  EXPECT_EQ(d->current_renderer, nullptr);
}

TEST_F(Driver, UpdateScreenComposesAndCopiesOnlyWhatChanged) {
  open();
  Kxgl_Renderer* above = d->create_renderer(d, d->display_colors, 2, 4095);
  ASSERT_NE(above, nullptr);
  above->surface->stamp = kxgl_next_stamp();  // newer than the back buffer
  kxgl_record_clear();
  d->update_screen(d);
  // Each renderer composes its layers into its own surface. The back then copies those surfaces in
  // level order. The back buffer is shown, the front copies from the back, and finally the back's
  // dirty area is cleared.
  EXPECT_EQ(kxgl_record_lines({"compose_layers", "copy_to", "show_back_buffer", "clear_dirty"}),
            (Lines{"renderer0.compose_layers(surface0)", "renderer2.compose_layers(surface1)",
                   "back.copy_to(surface0, renderer0)", "back.copy_to(surface1, renderer2)",
                   "driver.show_back_buffer()", "front.copy_to(back, renderer0)", "back.clear_dirty()"}));
  // Nothing newer than the back buffer: it is only shown again.
  d->back->stamp = kxgl_next_stamp();
  kxgl_record_clear();
  d->update_screen(d);
  EXPECT_EQ(kxgl_record_lines({"copy_to", "clear_dirty"}),
            (Lines{"front.copy_to(back, renderer0)", "back.clear_dirty()"}));
}

TEST_F(Driver, DirectRendererSharesTheLevelZeroState) {
  open();
  ASSERT_TRUE(d->create_direct_renderer(d));
  ASSERT_TRUE(d->create_direct_renderer(d));  // made once
  Kxgl_Renderer* direct = d->direct_renderer;
  EXPECT_EQ(direct->surface, d->front);
  EXPECT_EQ(direct->current_surface, d->front);
  EXPECT_EQ(direct->layer_count, 0);
  EXPECT_EQ(direct->state, nullptr);
  EXPECT_EQ(direct->points, nullptr);
  // Selecting the direct renderer lends it the level-0 state, so that state's count rises to 2.
  // Level 0 is remembered as previous_renderer.
  d->select_renderer(d, direct);
  EXPECT_EQ(direct->state, level_zero()->state);
  EXPECT_EQ(direct->state->ref_count, 2);
  EXPECT_EQ(d->previous_renderer, level_zero());
  // Drawing with the direct renderer updates the front from it alone.
  kxgl_record_clear();
  d->update_screen(d);
  // While the direct renderer is current, nothing is composed and only its copy to the front is
  // made.
  EXPECT_EQ(kxgl_record_lines({"copy_to", "compose_layers"}), Lines{"front.copy_to(front, direct)"});
  // Going back returns the borrowed state and forgets previous_renderer.
  d->select_renderer(d, level_zero());
  EXPECT_EQ(direct->state, nullptr);
  EXPECT_EQ(level_zero()->state->ref_count, 1);
  EXPECT_EQ(d->previous_renderer, nullptr);
}

TEST_F(Driver, DirectClearRestoresTheFrontFromTheBackBuffer) {
  open();
  ASSERT_TRUE(d->create_direct_renderer(d));
  Kxgl_Renderer* direct = d->direct_renderer;
  Kxgl_Rect drawn = {-5, 10, 20, 400, 1};
  d->front->add_dirty_rect(d->front, &drawn);
  kxgl_record_clear();
  direct->ops->clear_layer(direct);
  // The front's dirty rect reaches the back clamped, with -5 becoming 0, as [0 10 20 99]. The back
  // then repaints the front, and the front's dirty area is cleared.
  EXPECT_EQ(kxgl_record_lines({"add_dirty_rect", "copy_to", "clear_dirty"}),
            (Lines{"back.clear_dirty()", "back.add_dirty_rect([0 10 20 99])", "front.copy_to(back, direct)",
                   "front.clear_dirty()"}));
  // The level-0 renderer, whose record the direct one was made from, still
  // clears its own layer.
  kxgl_record_clear();
  level_zero()->ops->clear_layer(level_zero());
  EXPECT_EQ(kxgl_record_lines({"copy_to", "clear"}), Lines{"layer0.clear(renderer0)"});
}

TEST_F(Driver, ResizeReachesRenderersSurfacesAndPalette) {
  open();
  d->resize(d, 4, 5, 300, 150);
  // Only the front keeps the window position (4, 5); every other surface is resized at the origin.
  // Realising the palette with flag 1 then runs from the front down to the layer.
  EXPECT_EQ(kxgl_record_lines({"resize", "realize_palette"}),
            (Lines{"driver.resize(4, 5, 300, 150)", "renderer0.resize(300, 150, driver)",
                   "surface0.resize(0, 0, 300, 150, 0)", "layer0.resize(0, 0, 300, 150, 0)",
                   "back.resize(0, 0, 300, 150, 0)", "front.resize(4, 5, 300, 150, 0)", "driver.realize_palette(1)",
                   "front.realize_palette(1)", "back.realize_palette(1)", "renderer0.realize_palette(1)",
                   "surface0.realize_palette(1)", "layer0.realize_palette(1)"}));
  EXPECT_EQ(d->front->x, 4);
  EXPECT_EQ(d->back->width, 300);
}

std::vector<std::string> cursor_events;
// Logs attach and detach calls by cursor shape, so the test can check that they alternate.
bool attach(Kxgl_Cursor* cursor, Kxgl_Driver*) {
  cursor_events.push_back("attach " + std::to_string(cursor->shape));
  return true;
}
bool detach(Kxgl_Cursor* cursor, Kxgl_Driver*) {
  cursor_events.push_back("detach " + std::to_string(cursor->shape));
  return true;
}

TEST_F(Driver, CursorsAreAttachedAndDetachedOnChange) {
  open();
  Kxgl_Cursor a = {}, b = {};
  a.shape = 1;
  b.shape = 2;
  a.attach = b.attach = attach;
  a.detach = b.detach = detach;
  cursor_events.clear();
  // set_cursor returns the cursor it replaces, which is null at first.
  EXPECT_EQ(d->set_cursor(d, &a), nullptr);
  EXPECT_EQ(d->set_cursor(d, &a), &a);  // already attached: nothing
  EXPECT_EQ(d->set_cursor(d, &b), &a);
  EXPECT_EQ(d->set_cursor(d, nullptr), &b);
  EXPECT_EQ(cursor_events, (Lines{"attach 1", "detach 1", "attach 2", "detach 2"}));
}

TEST_F(Driver, TheWholeChainIsFreedWithTheSystem) {
  // With this setting the first layer gets its own surface, which is why layer0 and surface0 are
  // both destroyed below.
  kxgl_set_setting(KXGL_KEY_OWN_SURFACE_FIRST_LAYER, 1);
  open();
  d->create_renderer(d, d->display_colors, -2, 4095);
  level_zero()->ops->add_layer(level_zero(), 1);
  d->create_direct_renderer(d);
  d->select_renderer(d, d->direct_renderer);
  kxgl_record_clear();
  kxgl_terminate();
  std::vector<std::string> destroyed = kxgl_record_lines({"destroy"}, true);
  // Only which objects are destroyed is checked, not their order.
  std::sort(destroyed.begin(), destroyed.end());
  EXPECT_EQ(destroyed, (Lines{"back.destroy()", "direct.destroy()", "driver.destroy()", "front.destroy()",
                              "layer0.destroy()", "layer1.destroy()", "renderer-2.destroy()",
                              "renderer0.destroy()", "surface0.destroy()", "surface1.destroy()"}));
  EXPECT_EQ(kxgl_current_driver(), nullptr);
}

}  // namespace
