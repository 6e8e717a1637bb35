/*
 * Tests of the flat drawing API against recording fakes from the test support. Each test opens a
 * driver through the fixture and calls flat entries. It then compares the recorded calls on the
 * driver, renderer, surfaces and layers with expected lines, or reads the render state back
 * through getters and the renderer. Some tests clear the record first so that only later calls
 * count. The text and cursor tests install their own callback tables, which write into one shared
 * log, seen, instead of the record.
 */
#include "graphics/kxgl/flat_api.h"

#include <gtest/gtest.h>

#include <cstring>

#include "graphics/kxgl/cursor.h"
#include "graphics/kxgl/driver.h"
#include "graphics/kxgl/font.h"
#include "graphics/kxgl/pattern_table.h"
#include "graphics/kxgl/surface.h"
#include "graphics/kxgl/kxgl_test_support.h"

namespace {

using Lines = std::vector<std::string>;

// Fixture over the recording test base: d is the driver that open() makes current, and r() reaches
// that driver's current renderer so a test can inspect or alter it directly.
class FlatApi : public kxgl_test::RecordTest {
 protected:
  Kxgl_Renderer* r() { return d->current_renderer; }
};

// With no current driver each getter here gives its neutral value (-1, 0 or null). Output pointers
// keep what they held, so width stays 7 and x stays 3. Drawing, colour, text and driver calls
// record nothing.
TEST_F(FlatApi, WithoutADriverEveryEntryIsNeutral) {
  ASSERT_EQ(kxgl_current_driver(), nullptr);
  EXPECT_EQ(kxgl_add_layer(1), -1);
  EXPECT_EQ(kxgl_remove_layer(1), 0);
  EXPECT_EQ(kxgl_get_layer_count(), 0);
  EXPECT_EQ(kxgl_has_layer(0), 0);
  EXPECT_EQ(kxgl_get_color(), 0xFFFFFFFFu);
  EXPECT_EQ(kxgl_get_smoothing(), 0u);
  EXPECT_EQ(kxgl_get_line_width(), 0.0f);
  EXPECT_EQ(kxgl_get_line_style(), -1);
  EXPECT_EQ(kxgl_get_fill_pattern(), -1);
  EXPECT_EQ(kxgl_realize_palette(), 0);
  EXPECT_EQ(kxgl_create_direct_renderer(), 0);
  EXPECT_EQ(kxgl_query_front_surface(), -1);
  EXPECT_EQ(kxgl_get_cursor_color(), 0xFFFFFFFFu);
  EXPECT_EQ(kxgl_save_image("x.bmp"), 0);
  EXPECT_EQ(kxgl_scaled_image_size(1, 1), 0);
  EXPECT_EQ(kxgl_get_font(), nullptr);
  int32_t width = 7;
  kxgl_get_window_size(&width, nullptr);
  EXPECT_EQ(width, 7);
  float x = 3, y = 4;
  kxgl_world_to_device(&x, &y);
  EXPECT_EQ(x, 3);
  kxgl_draw_rect(0, 0, 1, 1, 1);
  kxgl_set_rgba_color(1, 2, 3, 4);
  kxgl_draw_text("abc", -1, &x, &y, 1);
  kxgl_flush_current_driver();
  kxgl_close_current_driver();
  EXPECT_TRUE(kxgl_record_calls().empty());
}

// draw_line becomes a polyline fed one vertex per call. A filled draw_rect becomes a polygon and
// draw_rect_outline a closed polyline, both with corners ordered (x0,y0), (x0,y1), (x1,y1),
// (x1,y0), so (0,0,10,5) gives 0,0 0,5 10,5 10,0. An unfilled draw_shape becomes a closed
// polyline. Each draw names its layer, here layer0.
TEST_F(FlatApi, PrimitivesReachTheRendererSlotsInOrder) {
  open();
  kxgl_set_color(5);
  kxgl_set_line_width(2.5f);
  kxgl_draw_line(1, 2, 3, 4);
  kxgl_draw_rect(0, 0, 10, 5, 1);
  kxgl_draw_rect_outline(1, 2, 3, 4);
  const Kxgl_Point tri[3] = {{0, 0}, {4, 0}, {2, 3}};
  kxgl_draw_shape(3, tri, 0);
  kxgl_begin_polygon();
  kxgl_add_point(9, 9);
  kxgl_add_vertex(&tri[1]);
  // add_vertices(tri, 2) takes only the first two points, so the polygon is 9,9 then 4,0 then 0,0
  // 4,0.
  kxgl_add_vertices(tri, 2);
  kxgl_end_polygon();
  kxgl_draw_point(6, 7);
  kxgl_flush_renderer();
  EXPECT_EQ(kxgl_record_lines(),
            (Lines{"renderer0.set_color(5)",
                   "renderer0.set_line_width(2.5)",
                   "renderer0.begin_polyline()",
                   "renderer0.add_vertices(1; 1,2)",
                   "renderer0.add_vertices(1; 3,4)",
                   "renderer0.draw_polyline(layer0; 1,2 3,4)",
                   "renderer0.begin_polygon()",
                   "renderer0.add_vertices(4; 0,0 0,5 10,5 10,0)",
                   "renderer0.draw_polygon(layer0; 0,0 0,5 10,5 10,0)",
                   "renderer0.begin_closed_polyline()",
                   "renderer0.add_vertices(4; 1,2 1,4 3,4 3,2)",
                   "renderer0.draw_closed_polyline(layer0; 1,2 1,4 3,4 3,2)",
                   "renderer0.begin_closed_polyline()",
                   "renderer0.add_vertices(3; 0,0 4,0 2,3)",
                   "renderer0.draw_closed_polyline(layer0; 0,0 4,0 2,3)",
                   "renderer0.begin_polygon()",
                   "renderer0.add_vertices(1; 9,9)",
                   "renderer0.add_vertices(1; 4,0)",
                   "renderer0.add_vertices(2; 0,0 4,0)",
                   "renderer0.draw_polygon(layer0; 9,9 4,0 0,0 4,0)",
                   "renderer0.draw_point(layer0, 6, 7)",
                   "renderer0.flush()"}));
}

// With the renderer's surface cleared, end_polygon, draw_point and draw_image draw nothing, and
// the one buffered polygon point is still counted afterwards.
TEST_F(FlatApi, WithoutADrawingSurfaceNothingIsDrawnAndThePointsStay) {
  open();
  kxgl_begin_polygon();
  kxgl_add_point(1, 1);
  r()->current_surface = nullptr;
  kxgl_end_polygon();
  kxgl_draw_point(1, 1);
  kxgl_draw_image(0, 0, 4, 4, "image");
  EXPECT_TRUE(kxgl_record_lines({"draw_polygon", "draw_point", "draw_image"}).empty());
  EXPECT_EQ(r()->point_count, 1);
}

TEST_F(FlatApi, MatrixViewportAndClipEntriesReachTheirSlots) {
  open();
  const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  kxgl_select_matrix(1);
  kxgl_push_matrix();
  kxgl_load_matrix(m);
  kxgl_translate(1, 2, 3);
  kxgl_scale(2, 3, 4);
  // The axis character 'z' is recorded as its code, 122.
  kxgl_rotate(450, 'z');
  kxgl_multiply_matrix(m);
  kxgl_pop_matrix();
  kxgl_load_identity();
  // With the 200 by 100 viewport, the window 0..10 by 0..20 gives scales 200/10 = 20 and 100/20 =
  // 5. Its centre (5,10) is moved to (99.5, 49.5), half of 199 and of 99, through the renderer's
  // own identity, translate and scale slots.
  kxgl_set_world_window(0, 10, 0, 20);
  kxgl_push_viewport();
  kxgl_set_viewport(1, 2, 3, 4);
  // Popping the viewport, like popping the clip below, is recorded as the pop followed by a set
  // back to the full 200 by 100 area.
  kxgl_pop_viewport();
  kxgl_push_clip();
  kxgl_set_clip(5, 6, 7, 8);
  kxgl_pop_clip();
  EXPECT_EQ(kxgl_record_lines({"push_matrix", "load_matrix", "translate", "scale", "rotate", "multiply_matrix",
                               "pop_matrix", "load_identity", "set_world_window", "push_viewport", "set_viewport",
                               "pop_viewport", "push_clip", "set_clip", "pop_clip"},
                              false),
            (Lines{"push_matrix()", "load_matrix(1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1)", "translate(1, 2, 3)",
                   "scale(2, 3, 4)", "rotate(450, 122)", "multiply_matrix(1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1)",
                   "pop_matrix()", "load_identity()", "set_world_window(0, 10, 0, 20)",
                   // the world window goes through the renderer's own slots
                   "load_identity()", "translate(99.5, 49.5, 0)", "scale(20, 5, 1)", "translate(-5, -10, 0)",
                   "push_viewport()", "set_viewport(1, 2, 3, 4)", "pop_viewport()", "set_viewport(0, 0, 200, 100)",
                   "push_clip()", "set_clip(5, 6, 7, 8)", "pop_clip()", "set_clip(0, 0, 200, 100)"}));
  float x = 5, y = 10;
  // The window's centre (5,10) lands on (99.5, 49.5); the inverse brings x back to 5, and
  // world_to_device followed by device_to_world returns y to 10.
  kxgl_transform_point(&x, &y);
  EXPECT_FLOAT_EQ(x, 99.5f);
  EXPECT_FLOAT_EQ(y, 49.5f);
  kxgl_inverse_transform_point(&x, &y);
  EXPECT_FLOAT_EQ(x, 5.0f);
  kxgl_world_to_device(&x, &y);
  kxgl_device_to_world(&x, &y);
  EXPECT_FLOAT_EQ(y, 10.0f);
}

// With styles switched off, setting style 5 leaves style 0 and a solid line; with widths switched
// off, a width of 3 reads back as 1.
TEST_F(FlatApi, LineWidthAndStyleCanBeSwitchedOffForTheRun) {
  open();
  kxgl_define_line_style(5, 0x00FF);
  kxgl_set_line_style(5);
  EXPECT_EQ(kxgl_get_line_style(), 5);
  EXPECT_EQ(r()->state->line_kind, KXGL_LINE_PATTERNED);
  kxgl_disable_line_styles();
  kxgl_disable_line_widths();
  kxgl_set_line_style(5);
  kxgl_set_line_width(3.0f);
  EXPECT_EQ(kxgl_get_line_style(), 0);
  EXPECT_EQ(r()->state->line_kind, KXGL_LINE_SOLID);
  EXPECT_FLOAT_EQ(kxgl_get_line_width(), 1.0f);
  kxgl_enable_line_styles();
  kxgl_enable_line_widths();
  // Switching widths on again affects only later sets, so the width is set anew before it reads 3.
  kxgl_set_line_width(3.0f);
  EXPECT_FLOAT_EQ(kxgl_get_line_width(), 3.0f);
}

TEST_F(FlatApi, FillPatternsAndAttributes) {
  open();
  const uint16_t rows[16] = {1};
  EXPECT_TRUE(kxgl_define_bitmap_pattern(3, 16, rows));
  kxgl_set_fill_pattern(3);
  EXPECT_EQ(kxgl_get_fill_pattern(), 3);
  kxgl_set_fill_pattern(99);  // unknown: no pattern
  EXPECT_EQ(kxgl_get_fill_pattern(), -1);
  // Smoothing, alpha and the outline flag set here are read back from the render state; the dash
  // bits are set without a check.
  kxgl_set_smoothing(2);
  kxgl_set_alpha(17);
  kxgl_set_dash_bits(7);
  kxgl_set_outline_flag(1);
  EXPECT_EQ(kxgl_get_smoothing(), 2u);
  EXPECT_EQ(r()->state->alpha, 17);
  EXPECT_EQ(r()->state->outline_flag, 1u);
  kxgl_set_color(0x123);
  EXPECT_EQ(kxgl_get_color(), 0x123u);
}

TEST_F(FlatApi, DirectColourSetsTheStateColourAndTheOpacity) {
  open();
  kxgl_record_clear();
  kxgl_set_rgba_color(0x12, 0x34, 0x56, 200);
  // The opacity through its slot; the colour in the true-colour device form.
  EXPECT_EQ(kxgl_record_lines(), (Lines{"renderer0.set_alpha(200)"}));
  // Red lands in the low byte and blue in the high byte: 0x12, 0x34, 0x56 pack to 0x563412. The
  // opacity goes only to set_alpha, so white at opacity 255 reads 0xFFFFFF.
  EXPECT_EQ(kxgl_record_calls().back().color, 0x563412);
  EXPECT_EQ(kxgl_get_color(), 0x563412u);
  EXPECT_EQ(r()->state->alpha, 200);
  kxgl_set_rgba_color(255, 255, 255, 255);
  EXPECT_EQ(kxgl_get_color(), 0xFFFFFFu);
}

TEST_F(FlatApi, LayersOfTheCurrentRenderer) {
  // Set before open, so the first layer added takes slot 0 and the next slot 1.
  kxgl_set_setting(KXGL_KEY_OWN_SURFACE_FIRST_LAYER, 1);
  open();
  EXPECT_EQ(kxgl_add_layer(1), 0);
  EXPECT_EQ(kxgl_add_layer(2), 1);
  // Two layers added give a count of 3. has_layer takes a slot, so slot 2 and slot 40 hold none.
  EXPECT_EQ(kxgl_get_layer_count(), 3);
  EXPECT_EQ(kxgl_has_layer(1), 1);
  EXPECT_EQ(kxgl_has_layer(2), 0);
  EXPECT_EQ(kxgl_has_layer(40), 0);
  EXPECT_EQ(kxgl_set_layer_priority(1, 50), 1);
  EXPECT_EQ(kxgl_layer_priority_used(50), 1);
  EXPECT_EQ(kxgl_set_layer_visible(1, 0), 1);
  kxgl_select_layer(1);
  kxgl_clear_layer();
  // After removing by 1, slot 1 no longer holds a layer.
  EXPECT_EQ(kxgl_remove_layer(1), 1);
  EXPECT_EQ(kxgl_has_layer(1), 0);
}

TEST_F(FlatApi, ALayerMadeInTheFirstSlotCanBeRemovedBySlot) {
  EXPECT_EQ(kxgl_remove_layer_slot(0), 0);  // no driver
  kxgl_set_setting(KXGL_KEY_OWN_SURFACE_FIRST_LAYER, 1);
  open();
  ASSERT_EQ(kxgl_add_layer(1), 0);
  ASSERT_EQ(kxgl_add_layer(2), 1);
  const int32_t count = kxgl_get_layer_count();
  // By id, 0 names the base layer, which stays.
  kxgl_remove_layer(0);
  EXPECT_EQ(kxgl_has_layer(0), 1);
  // Slot removal reaches slot 0, which removal by id 0 left in place, and drops the count by one.
  EXPECT_EQ(kxgl_remove_layer_slot(0), 1);
  EXPECT_EQ(kxgl_has_layer(0), 0);
  EXPECT_EQ(kxgl_get_layer_count(), count - 1);
  EXPECT_EQ(kxgl_remove_layer_slot(0), 0);  // already gone
  EXPECT_EQ(kxgl_remove_layer_slot(1), 1);
  EXPECT_EQ(kxgl_has_layer(1), 0);
  // The out-of-range slots -1, KXGL_LAYER_SLOTS, 1024 and INT32_MIN each return 0.
  for (int32_t slot : {-1, KXGL_LAYER_SLOTS, 1024, INT32_MIN}) EXPECT_EQ(kxgl_remove_layer_slot(slot), 0);
}

TEST_F(FlatApi, MakeCurrentFollowsTheDeviceOnlyOnAChange) {
  open();
  // Making the already current driver current returns it and records nothing. Switching to null
  // returns the old driver, again recording nothing. Switching back from none returns null while
  // the driver's layer0 is made current and selected.
  EXPECT_EQ(kxgl_make_current(d), d);
  EXPECT_TRUE(kxgl_record_calls().empty());
  EXPECT_EQ(kxgl_make_current(nullptr), d);
  EXPECT_EQ(kxgl_make_current(d), nullptr);
  EXPECT_EQ(kxgl_record_lines(), (Lines{"layer0.make_current()", "layer0.select()"}));
}

TEST_F(FlatApi, RasterIdsRunThroughSixThousandValues) {
  open();
  int16_t id = 0;
  // Call k returns k modulo 6000, so the 6000th call gives 0 and the 6001st gives 1.
  for (int i = 0; i < 5999; i++) id = kxgl_next_raster_id();
  EXPECT_EQ(kxgl_next_raster_id(), 0);
  EXPECT_EQ(kxgl_next_raster_id(), 1);
  // With unlimited rasters the counter goes on to 32767 and wraps.
  Kxgl_Settings* own = d->settings;
  // Written into the driver's own settings through their set slot, so the count goes on past 5999
  // and wraps as an int16_t from 32767 to -32768.
  own->set(own, KXGL_KEY_UNLIMITED_RASTERS, 1);
  for (int i = 2; i < 6000; i++) id = kxgl_next_raster_id();
  EXPECT_EQ(kxgl_next_raster_id(), 6000);
  for (int i = 6001; i < 32767; i++) id = kxgl_next_raster_id();
  EXPECT_EQ(kxgl_next_raster_id(), 32767);
  EXPECT_EQ(kxgl_next_raster_id(), -32768);
  own->set(own, KXGL_KEY_UNLIMITED_RASTERS, 0);
  // Limiting again reduces the next count, -32767, modulo 6000 with C++'s truncating remainder,
  // giving -2767.
  EXPECT_EQ(kxgl_next_raster_id(), -32767 % 6000);
  (void)id;
}

TEST_F(FlatApi, OutputEntries) {
  open(200, 100);
  EXPECT_EQ(kxgl_scaled_image_size(0.5f, 0.5f), 15056);
  // A zero scale returns 0 before any surface is called.
  EXPECT_EQ(kxgl_save_image_scaled("x.bmp", 0.0f, 1.0f), 0);
  EXPECT_TRUE(kxgl_record_calls().empty());
  EXPECT_EQ(kxgl_save_image_scaled("x.bmp", 0.5f, 1.0f), 0);
  // A 50-pixel thumbnail of the 200 by 100 window scales each side to 50 (50/200 = 0.25 and 50/100
  // = 0.5) and saves through the back surface like a scaled save.
  EXPECT_EQ(kxgl_save_thumbnail("t.bmp", 50), 0);
  kxgl_clear_back_buffer();
  kxgl_end_page();
  EXPECT_EQ(kxgl_query_back_surface(), -1);
  int32_t width = 0, height = 0;
  kxgl_get_window_size(&width, &height);
  EXPECT_EQ(width, 200);
  EXPECT_EQ(height, 100);
  EXPECT_EQ(kxgl_record_lines({"save_image_scaled", "clear", "end_page", "query"}),
            (Lines{"back.save_image_scaled(renderer0, ptr, 0.5, 1)", "back.save_image_scaled(renderer0, ptr, 0.25, 0.5)",
                   "back.clear(renderer0)", "layer0.end_page()", "back.query()"}));
}

TEST_F(FlatApi, DriverEntries) {
  open();
  // Resizing passes the size to the renderer and then to surface0, layer0, back and front in that
  // order. Flushing the driver records update_screen.
  kxgl_resize_driver(0, 0, 100, 50);
  kxgl_flush_current_driver();
  EXPECT_EQ(kxgl_create_direct_renderer(), 1);
  // Using the direct renderer switches the current renderer to it and back to level zero,
  // recording a select_renderer call each way.
  kxgl_use_direct_renderer(1);
  EXPECT_EQ(d->current_renderer, d->direct_renderer);
  kxgl_use_direct_renderer(0);
  EXPECT_EQ(d->current_renderer, kxgl_driver_level_zero(d));
  EXPECT_EQ(kxgl_record_lines({"resize", "update_screen", "create_direct_renderer", "select_renderer"}),
            (Lines{"driver.resize(0, 0, 100, 50)", "renderer0.resize(100, 50, driver)",
                   "surface0.resize(0, 0, 100, 50, 0)", "layer0.resize(0, 0, 100, 50, 0)",
                   "back.resize(0, 0, 100, 50, 0)", "front.resize(0, 0, 100, 50, 0)", "driver.update_screen()",
                   "driver.create_direct_renderer()", "driver.select_renderer(direct)",
                   "driver.select_renderer(renderer0)"}));
  // One extra reference first, so closing leaves the driver with a count of 1 while no driver is
  // current.
  kxgl_ref(d);
  kxgl_close_current_driver();  // drops one reference
  EXPECT_EQ(kxgl_current_driver(), nullptr);
  EXPECT_EQ(d->ref_count, 1);
}

TEST_F(FlatApi, SettingsOfTheSystem) {
  kxgl_set_setting(61, 9);
  EXPECT_EQ(kxgl_get_setting(61), 9);
  // An unknown key such as 500 reads -1.
  EXPECT_EQ(kxgl_get_setting(500), -1);
}

TEST_F(FlatApi, DefiningTheLastDisplayColourRealisesThePalette) {
  open();
  // Only defining the last display index, count - 1, realises the palette, with argument 1;
  // defining index 3 does not.
  int32_t last = kxgl_get_color_count() - 1;
  kxgl_define_display_color(3, 1, 2, 3);
  EXPECT_TRUE(kxgl_record_lines({"realize_palette"}).empty());
  kxgl_define_display_color(last, 255, 255, 255);
  EXPECT_EQ(kxgl_record_lines({"realize_palette"}).front(), "driver.realize_palette(1)");
}

}  // namespace

namespace {

// Shared log for the fake font and cursor callbacks; each test clears it before the calls it
// checks.
std::vector<std::string> seen;

// Fake draw callback: logs text, length, pen position and advance, adds " on surface" only when
// both renderer and surface are given, and moves the pen 10 units right.
void font_draw(Kxgl_Font*, Kxgl_Renderer* renderer, Kxgl_Surface* surface, const char* text, int32_t length, float* x,
               float* y, uint8_t advance) {
  seen.push_back(std::string("draw ") + text + " " + std::to_string(length) + " " + std::to_string(int(*x)) + "," +
                 std::to_string(int(*y)) + " " + std::to_string(advance) + (renderer && surface ? " on surface" : ""));
  *x += 10;
}
// Fake extent: 13 units per character, using strlen when the length is negative, and a height of
// 23.
void font_extent(Kxgl_Font*, const char* text, int32_t length, float* width, float* height) {
  *width = float(length < 0 ? strlen(text) : length) * 13;
  *height = 23;
}
// Fake advance: the last character advances 11, any other by its code, so 'A' gives 65.
void font_advance(Kxgl_Font*, float* height, float* advance, float* descent, uint16_t code, uint8_t last) {
  *height = 23;
  *advance = last ? 11 : float(code);
  *descent = -5;
}

TEST_F(FlatApi, TextGoesToTheCurrentFont) {
  open();
  float x = 3, y = 4, width = 0, height = 0;
  kxgl_draw_text("abc", -1, &x, &y, 1);  // no font yet: nothing
  Kxgl_Font font = {};
  font.draw_text = font_draw;
  font.text_extent = font_extent;
  font.char_advance = font_advance;
  kxgl_set_font(&font);
  EXPECT_EQ(kxgl_get_font(), &font);
  seen.clear();
  // With a font set, draw_text passes the current renderer and surface and the length -1
  // unchanged, and the pen moves from 3 to 13.
  kxgl_draw_text("abc", -1, &x, &y, 1);
  EXPECT_EQ(seen, std::vector<std::string>{"draw abc -1 3,4 1 on surface"});
  EXPECT_FLOAT_EQ(x, 13.0f);
  // Length 2 of "abcd" gives 2 x 13 = 26.
  kxgl_get_text_extent("abcd", 2, &width, &height);
  EXPECT_FLOAT_EQ(width, 26.0f);
  EXPECT_FLOAT_EQ(height, 23.0f);
  float advance = 0, descent = 0;
  kxgl_get_char_advance(&height, &advance, &descent, 'A', 0);
  EXPECT_FLOAT_EQ(advance, 65.0f);
  kxgl_get_char_advance(&height, &advance, &descent, 'A', 1);
  EXPECT_FLOAT_EQ(advance, 11.0f);
  kxgl_set_font(nullptr);
}

// A cursor manager holding two cursors once its defaults are made.
struct Cursors : Kxgl_Cursor_Manager {
  // Shapes 0 and 1, filled in by make_defaults.
  Kxgl_Cursor shapes[2];
};
// Stores the colour on the cursor, logs the shape, reports success.
bool cursor_colour(Kxgl_Cursor* cursor, uint32_t color) {
  cursor->color = color;
  seen.push_back("colour " + std::to_string(cursor->shape));
  return true;
}
bool cursor_attach(Kxgl_Cursor* cursor, Kxgl_Driver*) {
  seen.push_back("attach " + std::to_string(cursor->shape));
  return true;
}
// Logs the shape and the value passed through prepare_cursor.
bool cursor_apply(Kxgl_Cursor* cursor, intptr_t value) {
  seen.push_back("apply " + std::to_string(cursor->shape) + " " + std::to_string(value));
  return true;
}
// defaults_made guards the build, so a second call does nothing and "defaults" appears once in the
// log.
void make_defaults(Kxgl_Cursor_Manager* manager) {
  auto* m = static_cast<Cursors*>(manager);
  if (m->defaults_made) return;
  seen.push_back("defaults");
  for (int i = 0; i < 2; i++) {
    m->shapes[i] = {};
    m->shapes[i].shape = i;
    m->shapes[i].set_color = cursor_colour;
    m->shapes[i].attach = cursor_attach;
    m->shapes[i].apply = cursor_apply;
  }
  m->defaults_made = 1;
}
// Shapes outside 0 and 1 give null, which the flat API treats as no cursor.
Kxgl_Cursor* find_shape(Kxgl_Cursor_Manager* manager, int32_t shape) {
  auto* m = static_cast<Cursors*>(manager);
  return shape >= 0 && shape < 2 ? &m->shapes[shape] : nullptr;
}
// Factory the test installs in debugw_parts before open, so the driver's cursor manager is one of
// these.
Kxgl_Cursor_Manager* cursors_new() {
  auto* m = kxgl_new<Cursors>();
  m->create_defaults = make_defaults;
  m->find = find_shape;
  return m;
}

TEST_F(FlatApi, CursorsAreColouredAndAttachedToTheCurrentDriver) {
  debugw_parts.cursor_manager_new = cursors_new;
  open();
  seen.clear();
  // The log, cleared after open, still starts with "defaults", so the defaults are made at the
  // first cursor call. set_cursor colours the shape and then attaches it to the driver.
  kxgl_set_cursor(1, 0xFF000000);
  kxgl_set_cursor(0, 0x00FF0000);
  EXPECT_EQ(kxgl_get_cursor_color(), 0x00FF0000u);
  kxgl_set_cursor(5, 0);  // no such shape: the driver gets none
  EXPECT_EQ(kxgl_get_cursor_color(), 0xFFFFFFFFu);
  // prepare_cursor colours the shape and applies the value 42 without attaching; an unknown shape
  // returns false and logs nothing.
  EXPECT_TRUE(kxgl_prepare_cursor(1, 7, 42));
  EXPECT_FALSE(kxgl_prepare_cursor(3, 7, 42));
  EXPECT_EQ(seen, (std::vector<std::string>{"defaults", "colour 1", "attach 1", "colour 0", "attach 0", "colour 1",
                                            "apply 1 42"}));
  // All three set_cursor calls reach the driver, the unknown shape included.
  EXPECT_EQ(kxgl_record_lines({"set_cursor"}).size(), 3u);
}

}  // namespace
