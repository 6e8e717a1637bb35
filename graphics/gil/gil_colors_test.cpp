/*
 * Tests drive the colour module's public calls on a scoped screen of a chosen depth. They check
 * the results through the getters, through the display's colour map read back by display_color,
 * through recorded library calls and through captured message text. open_display replaces the
 * screen and opens the test window, and open_tables also makes the colour tables before any colour
 * is defined. Tests that need device attributes call start_graphics, and those that need a plane
 * mask also call KX_gopen. The module keeps its state in one static, so the signature cases call
 * reset() and reopen the display for each case.
 */
#include <gtest/gtest.h>

#include <memory>

#include "graphics/gil/gil.h"
#include "graphics/gil/gil_test_support.h"
#include "graphics/gl2win/graphics_system.h"
#include "graphics/kxgl/display_colors.h"
#include "graphics/kxgl/system.h"
#include "kernel/main/service_test_support.h"
#include "support/util/msg_capture.h"

namespace {

using gil_test::Lines;

// What reaches the display's colour map.
struct DisplayColor {
  // The components as read back from the display, compared with == so that each expectation is a
  // single value.
  uint16_t red = 0, green = 0, blue = 0;
  bool operator==(const DisplayColor&) const = default;
};

// Reads a display index straight from the graphics system, independent of the module's own table.
DisplayColor display_color(int32_t index) {
  DisplayColor c;
  Kxgl_Display_Colors* colors = debugw_get_graphics_system()->display_colors;
  colors->get_color(colors, index, &c.red, &c.green, &c.blue);
  return c;
}

class GilColors : public gil_test::GilTest {
 protected:
  // A display of the given depth (bits per pixel of the screen; 12 planes
  // at most) with a current recording driver.
  void open_display(int32_t depth) {
    // The previous screen is released before the new one is built.
    screen_.reset();
    screen_ = std::make_unique<kxgl_test::ScopedScreen>(1024, 768, depth);
    open(200, 100);
  }
  // The display with the colour tables made, before any colour is defined.
  void open_tables(int32_t depth) {
    open_display(depth);
    KX_init_gil_tables();
  }
  std::unique_ptr<kxgl_test::ScopedScreen> screen_;
};

TEST_F(GilColors, DefiningAColourGrowsTheTableInStepsAndWritesTheDisplay) {
  open_tables(24);
  // The sizes follow the 512-row steps: 511 fits the first 512, 512 needs 1024, and 1600 gives
  // (1600/512+1)*512 = 2048.
  EXPECT_EQ(KX_color_table_size(), 512);
  KX_def_color(511, 1, 2, 3);
  EXPECT_EQ(KX_color_table_size(), 512);
  KX_def_color(512, 4, 5, 6);
  EXPECT_EQ(KX_color_table_size(), 1024);
  KX_def_color(1600, 7, 8, 9);
  EXPECT_EQ(KX_color_table_size(), 2048);
  EXPECT_EQ(KX_highest_color(), 1600);
  EXPECT_EQ(display_color(511), (DisplayColor{1, 2, 3}));
  EXPECT_EQ(display_color(1600), (DisplayColor{7, 8, 9}));

  // The outputs start at -9 so that failing lookups can be seen to leave them untouched.
  int16_t r = -9, g = -9, b = -9;
  EXPECT_EQ(KX_get_color(512, &r, &g, &b), 0);
  EXPECT_EQ(r, 4);
  EXPECT_EQ(b, 6);
  r = g = b = -9;
  // Row 513 lies in the table but was never defined.
  EXPECT_EQ(KX_get_color(513, &r, &g, &b), -1);  // undefined
  EXPECT_EQ(KX_get_color(5000, &r, &g, &b), -1);
  EXPECT_EQ(KX_get_color(-1, &r, &g, &b), -1);
  EXPECT_EQ(r, -9);
  uint16_t ur = 0, ug = 0, ub = 0;
  EXPECT_EQ(KX_get_color_rgb(1600, &ur, &ug, &ub), 0);
  EXPECT_EQ(ug, 8);
  // The unsigned variant reports failure as 1.
  EXPECT_EQ(KX_get_color_rgb(1601, &ur, &ug, &ub), 1);
}

TEST_F(GilColors, ANegativeIndexIsFatalAndDefinesNothing) {
  open_tables(24);
  // The error hook is captured and the fatal report is routed into it, so the message can be
  // compared as text.
  msg_capture fatal(msg_error_hook);
  gil_test::FatalInto into(msg_error_hook);
  KX_def_color(-3, 1, 2, 3);
  EXPECT_EQ(fatal.text(), "KX_def_color(-3,1,2,3): color index out of range (arg 1)\n");
  // highest is still -1: nothing was grown or defined.
  EXPECT_EQ(KX_highest_color(), -1);
}

TEST_F(GilColors, RestoringTheColourMapRewritesEveryDefinedColourAndRedrawsTheFirstCrt) {
  open_tables(24);
  KX_def_color(2, 1, 2, 3);
  KX_def_color(5, 4, 5, 6);
  // Display entries are set to 99 directly through the library, so entries this module leaves
  // alone can be told apart.
  kxgl_set_palette_colors(0, 1, std::vector<uint8_t>(4 * 8, 99).data());
  kxgl_set_palette_colors(2, 4, std::vector<uint8_t>(4 * 4, 99).data());
  // A fixed pointer that is only compared, letting the refresh hook tell the first CRT from any
  // other.
  static crt_record* const the_crt = reinterpret_cast<crt_record*>(0x1000);
  // Static, because the captureless lambdas below cannot capture locals.
  static std::vector<std::string> refreshed;
  refreshed.clear();
  const kx_display_service* const saved = kx_display;
  kernel_test::display().KX_first_crt = [] { return the_crt; };
  kernel_test::display().KX_refresh_crt = [](crt_record* crt, uint8_t full) {
    refreshed.push_back(crt == the_crt ? "first " + std::to_string(full) : "other");
  };
  KX_restore_colormap();
  // The saved service pointer is put back after the call, because the stubs below were installed
  // through kernel_test::display().
  kx_display = saved;
  EXPECT_EQ(display_color(2), (DisplayColor{1, 2, 3}));
  EXPECT_EQ(display_color(5), (DisplayColor{4, 5, 6}));
  EXPECT_EQ(display_color(3), (DisplayColor{99, 99, 99}));  // undefined rows are left alone
  // Exactly one refresh, of the first CRT, with the full flag 1.
  EXPECT_EQ(refreshed, (std::vector<std::string>{"first 1"}));
}

TEST_F(GilColors, FindOrAddReusesEqualColoursAndFreeIndices) {
  open_tables(24);
  KX_def_color(0, 0, 0, 0);
  KX_def_color(1, 255, 0, 0);
  KX_def_color(3, 0, 0, 255);
  // All -1 returns 0 with no search.
  EXPECT_EQ(KX_find_or_add_color(-1, -1, -1), 0);
  EXPECT_EQ(KX_find_or_add_color(255, 0, 0), 1);
  EXPECT_EQ(KX_find_or_add_color(0, 0, 255), 3);
  // Colour 0 is never matched; the first free index is taken.
  EXPECT_EQ(KX_find_or_add_color(0, 0, 0), 2);
  // No hole remains after 2 is filled, so green goes just past highest, to 4; the second request
  // finds it there.
  EXPECT_EQ(KX_find_or_add_color(0, 255, 0), 4);
  EXPECT_EQ(KX_find_or_add_color(0, 255, 0), 4);
  EXPECT_EQ(display_color(4), (DisplayColor{0, 255, 0}));
}

TEST_F(GilColors, AFullTableOverwritesTheLastUserColour) {
  open_tables(8);  // 256 colours, the last four reserved
  const int32_t last = kxgl_get_last_user_color();
  ASSERT_EQ(last, 251);
  for (int16_t i = 0; i <= last; i++) KX_def_color(i, i, 0, 0);
  // Rows 0..251 leave no hole, and the next index, 252, lies past the last user colour, so the
  // search overwrites 251.
  EXPECT_EQ(KX_find_or_add_color(1, 2, 3), last);
  // (4,5,6) does not match the row just written, so it also lands at 251.
  EXPECT_EQ(KX_find_or_add_color(4, 5, 6), last);
  EXPECT_EQ(display_color(last), (DisplayColor{4, 5, 6}));
  EXPECT_EQ(display_color(last + 1), (DisplayColor{0, 0, 0}));  // reserved black stays
}

TEST_F(GilColors, MatchPrefersTheGivenIndexWhenItHoldsTheColour) {
  open_tables(24);
  KX_def_color(0, 0, 0, 0);
  KX_def_color(5, 10, 20, 30);
  KX_def_color(6, 10, 20, 30);
  // The preferred row holds the colour, so it is returned.
  EXPECT_EQ(KX_match_color(10, 20, 30, 6), 6);
  EXPECT_EQ(KX_match_color(10, 20, 30, 7), 5);  // beyond the highest: searched
  // No row matches, and rows 1 to 4 are undefined, so the first hole, 1, takes the colour.
  EXPECT_EQ(KX_match_color(10, 20, 31, 6), 1);  // added at the first free index
  // An undefined row reads as black but does not stand for black.
  EXPECT_EQ(KX_match_color(0, 0, 0, 2), 2);
  int16_t r, g, b;
  EXPECT_EQ(KX_get_color(2, &r, &g, &b), 0);  // defined by the search
  // Preferred 0 is defined and black, so it is accepted here, whereas the search starting at 1
  // never returns it.
  EXPECT_EQ(KX_match_color(0, 0, 0, 0), 0);
}

TEST_F(GilColors, ResettingDynamicColoursKeepsThePredefinedOnes) {
  open_tables(24);
  KX_def_color(1, 1, 1, 1);
  KX_def_color(2, 2, 2, 2);
  KX_add_under_color(1);
  EXPECT_EQ(KX_find_or_add_color(9, 9, 9), 3);  // fixes the predefined limit at 2
  KX_reset_dynamic_colors();
  int16_t r, g, b;
  // Row 3 lay above the limit and is cleared.
  EXPECT_EQ(KX_get_color(3, &r, &g, &b), -1);
  // Row 1 is kept, although it has left the under set.
  EXPECT_EQ(KX_get_color(1, &r, &g, &b), 0);
  EXPECT_EQ(KX_highest_color(), 2);
  // The cleared index 3 is the next one reused.
  EXPECT_EQ(KX_find_or_add_color(8, 8, 8), 3);
}

TEST_F(GilColors, SignatureBuildsThePlaneMask) {
  struct Case {
    int32_t depth;
    const char* signature;
    int32_t length;  // of the signature taken
    uint32_t mask;
    uint32_t free_colors;  // 1 << free planes
    const char* reports;
  };
  // For example, "10" on 8 planes gives mask 0x80 with 6 free planes. The nine-character signature
  // keeps only the 8 real planes, 0xFF, with none free, which is 1 free colour.
  const Case cases[] = {
      {8, "10", 2, 0x80, 1 << 6, ""},
      {8, "0011", 4, 0x30, 1 << 4, ""},
      {8, "", 0, 0, 1 << 8, ""},
      {4, "1x1", 0, 0, 1 << 4, ""},  // four planes or fewer: no signature
      {8, "1x1", 3, 0xA0, 1 << 5, "KX_gopen: invalid signature string <1x1>\n"},
      // Longer than the display: its planes only, none free.
      {8, "111111111", 9, 0xFF, 1, "KX_gopen: signature <111111111> names more than the display's 8 bitplanes\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.signature);
    // Each case resets and reopens the display, so the previous case's mask and signature do not
    // carry over.
    reset();
    kxgl_terminate();
    kxgl_clear_current_driver();
    open_display(c.depth);
    // The fatal hook is captured too: it writes into the same text.
    msg_capture reports(msg_error_hook);
    gil_test::FatalInto fatal(msg_error_hook);
    EXPECT_EQ(KX_gopen(c.signature), c.length);
    EXPECT_EQ(KX_get_plane_mask(), c.mask);
    uint16_t mask16 = 0;
    uint32_t free_colors = 0;
    KX_get_plane_info(&mask16, &free_colors);
    EXPECT_EQ(mask16, c.mask);
    EXPECT_EQ(free_colors, c.free_colors);
    EXPECT_EQ(reports.text(), c.reports);
  }
}

TEST_F(GilColors, PlaneMaskGoesWithEveryColourInIndexMode) {
  open_display(8);
  start_graphics();
  KX_gopen("10");
  KX_set_fill_color(5);
  KX_set_fill_color(0);
  EXPECT_EQ(KX_color_value(3), 0x83u);
  // Each index goes out ORed with 0x80: 5 as 133, 0 as 128 and 3 as 131.
  EXPECT_EQ(calls({"set_color"}), (Lines{"set_color(133)", "set_color(128)", "set_color(131)"}));
}

TEST_F(GilColors, ColourSetsCountEachRowOnce) {
  open_tables(24);
  KX_def_color(0, 0, 0, 0);
  KX_def_color(4, 1, 1, 1);
  // No set holds a colour yet.
  EXPECT_EQ(KX_layering_needed(), 0);
  KX_add_under_color(4);
  KX_add_under_color(4);
  // The under set alone makes layering needed, and the second add is not counted twice.
  EXPECT_EQ(KX_layering_needed(), 1);
  // No animation layer yet: the colour cannot animate in index mode.
  EXPECT_EQ(KX_add_anim_color(4), 0);
  EXPECT_EQ(KX_add_anim_color(4), 1);  // already in the set
  KX_add_over_color(4);
  // Colour 0 outside the animation set needs one more colour's room.
  EXPECT_EQ(KX_planes_for_colors(0, 2), 0);
  // Row 0 is not in the animation set, so 3 colours count as 4, which needs 2 bits, and 4 count as
  // 5, which needs 3.
  EXPECT_EQ(KX_planes_for_colors(3, 2), 2);
  EXPECT_EQ(KX_planes_for_colors(4, 2), 3);
  KX_add_anim_color(0);
  // Once row 0 has joined, 4 colours need only 2 bits.
  EXPECT_EQ(KX_planes_for_colors(4, 2), 2);

  msg_capture errors(msg_error_hook);
  // -1 lies below the table and 600 lies past its 512 rows, so both are reported and the animation
  // call returns 0.
  KX_add_over_color(-1);
  EXPECT_EQ(KX_add_anim_color(600), 0);
  EXPECT_EQ(errors.text(),
            "KX_add_over_color(-1): color index out of range\nKX_add_anim_color(600): color index out of range\n");
}

TEST_F(GilColors, BitsForCount) {
  // Pairs of n and the smallest bit count with 2^bits >= n.
  const int32_t expected[][2] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {256, 8}, {257, 9}};
  for (const auto& e : expected) EXPECT_EQ(KX_bits_for_count(e[0]), e[1]) << e[0];
}

TEST_F(GilColors, DefaultLayersGiveTheFreePlanesToTheAnimationLayer) {
  open_display(8);
  start_graphics();
  // Signature "11" on 8 planes leaves 6 free planes.
  KX_gopen("11");
  KX_def_color(3, 1, 1, 1);
  KX_add_anim_color(3);
  KX_set_fill_color(3);
  // Clears the recorded calls so that only those made while the layers are created are checked.
  kxgl_record_clear();
  KX_trace_colors = 1;
  msg_capture trace(msg_trace_hook);
  KX_create_default_layers();
  uint32_t under = 0, anim = 0, over = 0;
  KX_get_default_layers(&under, &anim, &over);
  EXPECT_EQ(under, KX_LAYER_NONE);
  // The animation layer is layer 0, and the under and over layers stay unset.
  EXPECT_EQ(anim, 0u);
  EXPECT_EQ(over, KX_LAYER_NONE);
  EXPECT_EQ(trace.text(),
            "-- Initializing default layers (not created by user via Create_Layer())\n"
            "Creating animation layer: 0x0\n--\n");
  // Row 3 is already in the set, so the call returns 1.
  EXPECT_EQ(KX_add_anim_color(3), 1);
  EXPECT_EQ(KX_get_current_layer(), 0u);
  // The new layer draws in the colour that was current.
  EXPECT_EQ(calls({"select_layer", "set_color"}),
            (Lines{"select_layer(0)", "select_layer(0)", "set_color(195)"}));
}

TEST_F(GilColors, NoFreePlaneForTheDefaultLayersIsFatal) {
  open_display(8);
  start_graphics();
  // Eight 1s name every plane and leave none free.
  KX_gopen("11111111");
  // Both hooks write into one capture, in order.
  msg_capture trace(msg_trace_hook);
  gil_test::FatalInto fatal(msg_trace_hook);
  KX_create_default_layers();
  const std::string text = trace.text();
  EXPECT_EQ(text.find("-------------------- KIVO COLORS"), 0u) << text;  // the dump comes first
  // The message comes last; its length is 49 characters.
  EXPECT_EQ(text.substr(text.size() - 49), "KX_create_default_layers(): not enough bitplanes\n");
}

TEST_F(GilColors, LayerSelectionActsOnlyOnAChangeOfAnExistingLayerInIndexMode) {
  open_display(24);
  start_graphics();
  // The library has layer 0 but no layer 5.
  ASSERT_EQ(kxgl_has_layer(0), 1);
  ASSERT_EQ(kxgl_has_layer(5), 0);
  KX_set_fill_color(2);
  kxgl_record_clear();
  KX_select_layer(0);
  KX_select_layer(0);
  KX_select_layer(5);  // no such layer
  KX_select_layer(KX_LAYER_NONE);
  // Only the first selection of layer 0 reaches the library; the repeat, the missing layer and
  // KX_LAYER_NONE are dropped.
  EXPECT_EQ(calls({"select_layer", "set_color"}), (Lines{"select_layer(0)", "select_layer(0)", "set_color(2)"}));
  EXPECT_EQ(KX_get_current_layer(), 0u);
  KX_reset_draw_attributes();
  // After the attribute reset, the current layer reads KX_LAYER_NONE, so the next selection would
  // be sent.
  EXPECT_EQ(KX_get_current_layer(), KX_LAYER_NONE);

  KX_set_rgb_mode();
  kxgl_record_clear();
  KX_select_layer(0);
  // In RGB mode, selection never reaches the library.
  EXPECT_TRUE(calls({"select_layer"}).empty());
}

TEST_F(GilColors, LayerBitsAndUsedLayers) {
  EXPECT_EQ(KX_layer_bit(0), 1u);
  EXPECT_EQ(KX_layer_bit(31), 0x80000000u);
  EXPECT_EQ(KX_layer_bit(32), 0u);
  EXPECT_EQ(KX_layer_bit(-1), 0u);
  EXPECT_EQ(KX_layer_bit(static_cast<int32_t>(KX_LAYER_NONE)), 0u);
  EXPECT_EQ(KX_mark_layer_used(3), 8u);
  KX_mark_layer_used(5);
  // Layers 3 and 5 give 0x08 | 0x20 = 0x28.
  EXPECT_EQ(KX_test_layers_used(0xFF), 0x28u);
  KX_set_frame_layering(1);
  KX_set_default_layers(1, 2, 3);
  EXPECT_EQ(KX_frame_layering_in_use(), 1);
  // Frame layering alone makes layering needed.
  EXPECT_EQ(KX_layering_needed(), 1);
  KX_reset_layers();
  uint32_t layers[3];
  KX_get_default_layers(&layers[0], &layers[1], &layers[2]);
  EXPECT_EQ(layers[1], KX_LAYER_NONE);
  EXPECT_EQ(KX_frame_layering_in_use(), 0);
}

TEST_F(GilColors, ColourMapIsWrittenOnceAtTheFirstRedraw) {
  open_display(8);
  start_graphics();
  // Signature "1" on 8 planes sets the mask to 0x80.
  KX_gopen("1");
  static std::vector<std::string> written;
  written.clear();
  // Static, because the captureless hook cannot capture locals.
  KX_set_colormap_hook([](int32_t index, uint16_t r, uint16_t g, uint16_t b) {
    written.push_back(std::to_string(index) + ":" + std::to_string(r) + "," + std::to_string(g) + "," +
                      std::to_string(b));
  });
  KX_def_color(0, 10, 10, 10);
  KX_def_color(1, 20, 21, 22);
  KX_update_colormap();
  // One write for each display index below the 256 colours, starting at 0.
  ASSERT_EQ(written.size(), 256u);  // every display index below the table size
  // Row 0 lands at 0 | 0x80 = 128.
  EXPECT_EQ(written[0], "128:10,10,10");
  EXPECT_EQ(written[1], "129:20,21,22");
  // Indices past the last user colour all write the last user colour's row.
  EXPECT_EQ(written[255], "251:0,0,0");
  // The colour-map write ends by setting colour 0.
  EXPECT_EQ(calls({"set_color"}), (Lines{"set_color(0)"}));
  written.clear();
  KX_update_colormap();
  // The second update writes nothing.
  EXPECT_TRUE(written.empty());
}

TEST_F(GilColors, UserUnderlayPlanesAreLeftOutOfTheColourMap) {
  open_display(8);
  start_graphics();
  static int first_written = -1;
  first_written = -1;
  KX_set_colormap_hook([](int32_t index, uint16_t, uint16_t, uint16_t) {
    if (first_written < 0) first_written = index;
  });
  // A two-plane underlay keeps indices 0 to 3 out of the map.
  KX_def_user_underlay(2);
  ASSERT_EQ(KX_get_user_underlay_planes(), 2);
  KX_update_colormap();
  EXPECT_EQ(first_written, 4);

  kxgl_record_clear();
  KX_select_user_underlay();
  // The underlay layer is selected directly and becomes the current layer.
  EXPECT_EQ(calls({"select_layer"}), (Lines{"select_layer(" + std::to_string(KX_get_user_underlay_layer()) + ")"}));
  EXPECT_EQ(KX_get_current_layer(), KX_get_user_underlay_layer());
}

TEST_F(GilColors, RgbModeWritesNoColourMap) {
  open_display(24);
  // The setting is made before start_graphics, because the mode is read while the device
  // attributes are made.
  kxgl_set_setting(KXGL_KEY_RGB_MODE, 1);
  start_graphics();
  ASSERT_EQ(KX_is_rgb_mode(), 1);
  static int writes = 0;
  writes = 0;
  KX_set_colormap_hook([](int32_t, uint16_t, uint16_t, uint16_t) { writes++; });
  KX_update_colormap();
  KX_def_user_underlay(2);
  // RGB mode writes no colour map and defines no underlay.
  EXPECT_EQ(writes, 0);
  EXPECT_EQ(KX_get_user_underlay_planes(), 0);
}

TEST_F(GilColors, DumpListsTheTableWithRunsOfUndefinedRows) {
  open_tables(24);
  KX_def_color(0, 0, 0, 0);
  KX_def_color(2, 200, 100, 50);
  KX_def_color(6, 1, 2, 3);
  // The first search fixes the predefined limit at 6 and marks row 2 used.
  KX_find_or_add_color(200, 100, 50);  // predefined limit 6; 2 used
  KX_find_or_add_color(9, 9, 9);       // added at 1
  KX_find_or_add_color(8, 8, 8);       // added at 3
  KX_find_or_add_color(7, 7, 7);       // added at 4
  KX_find_or_add_color(6, 6, 6);       // added at 5
  KX_find_or_add_color(5, 5, 5);       // added at 7
  msg_capture trace(msg_trace_hook);
  KX_dump_colors(1);
  // Rows 0 and 6 are defined but unused, rows 1 to 5 are used, and the heading follows row 6
  // because row 7 lies above it.
  EXPECT_EQ(trace.text(),
            "-------------------- KIVO COLORS --------------------\n"
            "kivo index  (red, green, blue)\n"
            "color(s) predefined in kivo settings:\n"
            "     0  (  0,   0,   0) (unused)\n"
            "     1  (  9,   9,   9)\n"
            "     2  (200, 100,  50)\n"
            "     3  (  8,   8,   8)\n"
            "     4  (  7,   7,   7)\n"
            "     5  (  6,   6,   6)\n"
            "     6  (  1,   2,   3) (unused)\n"
            "color(s) not predefined in kivo settings (all are used):\n"
            "     7  (  5,   5,   5)\n"
            "-----------------------------------------------------\n");
  trace.clear();
  // The reset clears row 7 and turns rows 1 to 5 back into defined rows. Defining 9 and 11 then
  // leaves runs of undefined rows at 7 to 8 and at 10.
  KX_reset_dynamic_colors();
  KX_def_color(9, 1, 1, 1);
  KX_def_color(11, 1, 1, 1);
  KX_dump_colors(1);
  EXPECT_NE(trace.text().find("     6  (  1,   2,   3) (unused)\n"
                              "color(s) not predefined in kivo settings (all are used):\n"
                              "     7..8:  **undefined**\n"
                              "     9  (  1,   1,   1) (unused)\n"
                              "    10:      **undefined**\n"
                              "    11  (  1,   1,   1) (unused)\n"),
            std::string::npos)
      << trace.text();
  trace.clear();
  // No row is used after the reset, so only the headings print. The second heading still appears,
  // because highest 11 lies above the limit 6.
  KX_dump_colors(0);
  EXPECT_EQ(trace.text(),
            "-------------------- KIVO COLORS --------------------\n"
            "kivo index  (red, green, blue)\n"
            "color(s) predefined in kivo settings (used ones only):\n"
            "color(s) not predefined in kivo settings (all are used):\n"
            "-----------------------------------------------------\n");
}

TEST_F(GilColors, PrintColorsDumpsTheUsedColoursAfterAChange) {
  open_display(24);
  KX_options.print_colors = 1;
  KX_init_gil_tables();
  KX_def_color(1, 10, 10, 10);
  msg_capture trace(msg_trace_hook);
  // The definition counts as a change, so the first update prints the dump.
  KX_update_colormap();
  EXPECT_NE(trace.text().find("(used ones only)"), std::string::npos);
  trace.clear();
  // With no change since the last dump, nothing is printed.
  KX_update_colormap();
  EXPECT_TRUE(trace.text().empty());
  // The first use of a predefined colour counts as a change.
  KX_find_or_add_color(10, 10, 10);
  // Row 1 is now used, so it is printed without "(unused)".
  KX_update_colormap();
  EXPECT_NE(trace.text().find("     1  ( 10,  10,  10)\n"), std::string::npos) << trace.text();
}

TEST_F(GilColors, TraceColoursShowsDefinitionsAndSetAdditions) {
  open_tables(24);
  KX_trace_colors = 1;
  msg_capture trace(msg_trace_hook);
  KX_def_color(3, 4, 5, 6);
  KX_add_under_color(3);
  KX_add_anim_color(3);
  KX_add_over_color(3);
  // Each traced call prints its name and arguments on one line.
  EXPECT_EQ(trace.text(),
            "KX_def_color(3, 4, 5, 6)\nKX_add_under_color(3)\nKX_add_anim_color(3)\nKX_add_over_color(3)\n");
}

TEST_F(GilColors, ClearingLayersPaintsColourZeroSolidAndRestoresTheAttributes) {
  open_display(24);
  start_graphics();
  KX_gopen("1");
  KX_set_fill_color(6);
  KX_set_texture(-1);
  struct Case {
    uint32_t mask;
    Lines layer_calls;
  };
  // An all-ones mask clears layer 0, the bare 0x40000000 bit clears nothing, and with 4 added it
  // clears layer 4.
  const Case cases[] = {
      {0xFFFFFFFFu, {"select_layer(0)", "clear_layer()"}},
      {0x40000000u, {}},
      {0x40000004u, {"select_layer(4)", "clear_layer()"}},
  };
  for (const Case& c : cases) {
    KX_set_fill_color(6);
    kxgl_record_clear();
    KX_clear_layers(c.mask);
    EXPECT_EQ(calls({"select_layer", "clear_layer"}), c.layer_calls) << c.mask;
    // Colour 0 with the plane mask (index 0 | 0x800), then the pop forgets it.
    EXPECT_EQ(calls({"set_color"}), (Lines{"set_color(2048)"}));
    EXPECT_EQ(KX_get_current_color(), -1);
  }
}

TEST_F(GilColors, OverlayColoursAreTheReservedBlackAndWhite) {
  open_display(8);
  start_graphics();
  KX_gopen("1");
  KX_set_fill_color(1);
  kxgl_record_clear();
  // Without frame layering the back colour draws on layer 0 with reserved index 252; with it, the
  // text colour draws on layer 32 with 253.
  KX_set_overlay_back_color();
  KX_set_frame_layering(1);
  KX_set_overlay_text_color();
  EXPECT_EQ(calls({"select_layer", "set_color"}),
            (Lines{"select_layer(0)", "set_color(252)", "select_layer(32)", "set_color(253)"}));
  // The overlay colour leaves no cached current colour.
  EXPECT_EQ(KX_get_current_color(), -1);
}

TEST_F(GilColors, FieldOverflowCharacterMustBeGraphic) {
  EXPECT_EQ(KX_get_field_overflow_char(), '*');
  KX_set_field_overflow_char('#');
  KX_set_field_overflow_char(' ');
  KX_set_field_overflow_char('\n');
  // The space and the newline are rejected, so '#' stays.
  EXPECT_EQ(KX_get_field_overflow_char(), '#');
}

TEST_F(GilColors, AutoFlushShowsTheDrawingOnlyWhenOn) {
  open_display(24);
  KX_flush_if_enabled();
  KX_set_auto_flush(0);
  KX_flush_if_enabled();
  // One flush while auto flush is on, and none after it is turned off.
  EXPECT_EQ(calls({"update_screen"}).size(), 1u);
}

}  // namespace
