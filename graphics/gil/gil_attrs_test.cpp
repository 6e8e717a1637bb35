/*
 * Tests of the drawing-attribute layer: colours, line styles, textures, transparency, antialiasing
 * and font overrides. Each check reads either the device calls logged by the recording renderer or
 * the layer's own getters. The fixture opens a 200 by 100 window, starts graphics, defines colour
 * rows 0 to 9 and clears the log, so a test sees only the calls its body makes. Many tests run
 * push, set and pop sequences. They show that a pushed override beats later sets of its role, and
 * that a pop either reapplies the previous override or only forgets the current value.
 */
#include <gtest/gtest.h>

#include "graphics/gil/gil.h"
#include "graphics/gil/gil_test_support.h"
#include "graphics/gl2win/graphics_system.h"
#include "graphics/kxgl/display_colors.h"
#include "graphics/kxgl/pattern_table.h"
#include "graphics/kxgl/system.h"
#include "support/util/msg_capture.h"

namespace {

using gil_test::Lines;

// Returns the current graphics system's pattern table; tests read from it, by device id, the line
// styles and fill patterns that reached the device.
Kxgl_Pattern_Table* patterns() { return debugw_get_graphics_system()->pattern_table; }

using gil_test::checker_rows;
using gil_test::solid_rows;
using gil_test::stripe_rows;

class GilAttrs : public gil_test::GilTest {
 protected:
  void SetUp() override {
    GilTest::SetUp();
    // Tests that need graphics not yet open call reset() after this and build the state they need
    // themselves.
    open(200, 100);
    start_graphics();
    // Rows 0 to 9 get distinct colours, e.g. row 3 is (30, 60, 75), so any index used below names
    // a defined row.
    for (int16_t i = 0; i < 10; i++) KX_def_color(i, 10 * i, 20 * i, 25 * i);
    // Cleared after set-up so the log holds only the calls a test body makes.
    kxgl_record_clear();
  }
  // Keeps only the logged set_color calls, so the colour tests ignore other device traffic.
  static Lines colors() { return calls({"set_color"}); }
};

// Fill 3 is sent. Pen and haloing 3 match the current colour and send nothing. Fill 4 is sent. The
// reset forgets the current colour, so fill 4 is sent again, and -1 forgets it once more, so the
// last fill 4 is sent a third time: four calls in all.
TEST_F(GilAttrs, AColourReachesTheDeviceOnlyWhenItChanges) {
  KX_set_fill_color(3);
  KX_set_pen_color(3);
  KX_set_haloing_color(3);
  KX_set_fill_color(4);
  KX_reset_draw_attributes();
  KX_set_fill_color(4);
  KX_set_fill_color(-1);  // forgets only
  KX_set_fill_color(4);
  EXPECT_EQ(colors(), (Lines{"set_color(3)", "set_color(4)", "set_color(4)", "set_color(4)"}));
}

// A fill push sends its colour at once, and every fill set is ignored while the override stands. 7
// and 8 are sent, and the first pop sends 7 again. The second pop only forgets, so the next set 3
// is sent. The pop on the empty stack forgets again, so the last set 3 is sent once more.
TEST_F(GilAttrs, PushedFillColourWinsUntilPopped) {
  KX_push_fill_color(7);
  KX_set_fill_color(3);
  KX_push_fill_color(8);
  KX_set_fill_color(3);
  KX_pop_fill_color();  // 7 is applied again
  KX_set_fill_color(3);
  KX_pop_fill_color();  // forgets, sends nothing
  KX_set_fill_color(3);
  KX_pop_fill_color();  // an empty stack only forgets
  KX_set_fill_color(3);
  EXPECT_EQ(colors(), (Lines{"set_color(7)", "set_color(8)", "set_color(7)", "set_color(3)", "set_color(3)"}));
}

// Unlike a fill push, a pen or haloing push sends nothing; its colour replaces the value of the
// next set of that role, so pen 2 becomes 5 and haloing 1 becomes 6. The pops send nothing, and
// the final pen 2 is sent because the current colour is then 6.
TEST_F(GilAttrs, PushedPenAndHaloingColoursTakeEffectAtTheNextSetOfTheirRole) {
  KX_push_pen_color(5);
  EXPECT_TRUE(colors().empty());
  KX_set_pen_color(2);
  KX_set_fill_color(2);  // the fill role has no override
  KX_push_haloing_color(6);
  KX_set_haloing_color(1);
  KX_pop_haloing_color();
  KX_pop_pen_color();
  KX_set_pen_color(2);
  EXPECT_EQ(colors(), (Lines{"set_color(5)", "set_color(2)", "set_color(6)", "set_color(2)"}));
}

TEST_F(GilAttrs, OverflowingAStackIsRefusedAndItsPopsBalance) {
  msg_capture errors(msg_error_hook);
  // 105 pushes cycle through colours 0 to 9. Only the first 100 are kept, and the error is printed
  // once, not once per refused push.
  for (int i = 0; i < 105; i++) KX_push_fill_color(static_cast<uint16_t>(i % 10));
  EXPECT_EQ(errors.text(), "Too many fill colour overrides: more than 100 pushed\n");
  // The refused pushes still take pops. These five match them and leave the 100th accepted push on
  // top: i = 99, colour 99 % 10 = 9.
  for (int i = 0; i < 5; i++) KX_pop_fill_color();  // the refused ones
  KX_set_fill_color(1);
  EXPECT_EQ(KX_get_current_color(), 99 % 10);
  // These pops empty the stack, so the next fill set is no longer overridden.
  for (int i = 0; i < 100; i++) KX_pop_fill_color();
  KX_set_fill_color(1);
  EXPECT_EQ(KX_get_current_color(), 1);
}

// -1, meaning no colour, maps to index 0. The test also expects the current colour to read 6 after
// KX_color_value(6).
TEST_F(GilAttrs, ColourIndexHelpers) {
  EXPECT_EQ(KX_color_index_or_zero(-1), 0);
  EXPECT_EQ(KX_color_index_or_zero(7), 7);
  EXPECT_EQ(KX_color_value(6), 6u);
  EXPECT_EQ(KX_get_current_color(), 6);
}

TEST_F(GilAttrs, LineStylesGetDeviceIdsAndReachTheDeviceOnceGraphicsIsOpen) {
  // Row 0, with an all-ones mask, is the solid style.
  KX_def_linestyle(0, 0xFFFF, 1.0f);
  KX_def_linestyle(3, 0x0F0F, 2.0f);
  KX_def_linestyle(4, 0x0F0F, 0.5f);  // too thin: nothing
  KX_def_linestyle(5, -1, 1.0f);      // no mask: nothing
  // The count is the highest defined row plus one. Rows 4 and 5 were refused, so rows 0 to 3
  // count, with 1 and 2 left undefined.
  EXPECT_EQ(KX_linestyle_count(), 4);
  uint16_t mask = 0;
  float width = 0;
  // Returns 0 for any row inside the table, defined or not, and -1 for row 4, which lies outside
  // it.
  EXPECT_EQ(KX_get_linestyle_def(3, &mask, &width), 0);
  EXPECT_EQ(mask, 0x0F0F);
  EXPECT_EQ(width, 2.0f);
  EXPECT_EQ(KX_get_linestyle_def(1, &mask, &width), 0);  // undefined row: mask 0 reads as solid
  EXPECT_EQ(mask, 0xFFFF);
  EXPECT_EQ(KX_get_linestyle_def(4, &mask, &width), -1);
  // Graphics is open: the patterned style is on the device at once.
  const Kxgl_Line_Style* style = patterns()->line_style(patterns(), 4);
  ASSERT_NE(style, nullptr);
  EXPECT_EQ(style->bits, 0x0F0F);

  // Setting the pen style sends both the device style id and the row's width; the layer's own
  // width getter reports the same 2.
  KX_set_pen_linestyle(3);
  EXPECT_EQ(kxgl_get_line_style(), 4);
  EXPECT_EQ(kxgl_get_line_width(), 2.0f);
  EXPECT_EQ(KX_get_line_width(), 2.0f);
  // From here the log must stay empty. The haloing set matches the current style, and rows 7 and
  // -1 are ignored rather than clearing it.
  kxgl_record_clear();
  KX_set_haloing_linestyle(3);  // one current line style for both roles
  KX_set_pen_linestyle(7);      // outside the table
  KX_set_pen_linestyle(-1);
  EXPECT_TRUE(calls({"set_line_style", "set_line_width"}).empty());
  KX_set_pen_linestyle(0);
  EXPECT_EQ(kxgl_get_line_style(), 0);
  EXPECT_EQ(KX_get_linestyle(), 0);
}

TEST_F(GilAttrs, LineStylesDefinedBeforeGraphicsOpensReachTheDeviceAtOpen) {
  // reset() leaves graphics closed, so rows defined now cannot reach the device yet.
  reset();
  KX_init_gil_tables();
  // With base 20, row 2 is expected at device id 22.
  KX_set_base_gl_linestyle(20);
  KX_def_linestyle(2, 0x00FF, 1.0f);
  EXPECT_EQ(patterns()->line_style(patterns(), 22), nullptr);
  // Opening the device attributes uploads the rows defined so far.
  KX_init_device_attributes();
  const Kxgl_Line_Style* style = patterns()->line_style(patterns(), 22);
  ASSERT_NE(style, nullptr);
  EXPECT_EQ(style->bits, 0x00FF);
  msg_capture errors(msg_error_hook);
  // Once the tables are in use the base ids are fixed, and both setters only print an error.
  KX_set_base_gl_linestyle(30);
  KX_set_base_gl_texture(30);
  EXPECT_EQ(errors.text(),
            "Called KX_set_base_gl_linestyle() too late. Call before KX_init_load_yrt()\n"
            "Called KX_set_base_gl_texture() too late. Call before KX_init_load_yrt()\n");
}

TEST_F(GilAttrs, BaseIdsBelowOneAreRefused) {
  reset();
  msg_capture errors(msg_error_hook);
  // Zero and negative bases are refused, with one error line each.
  KX_set_base_gl_linestyle(0);
  KX_set_base_gl_texture(-2);
  EXPECT_EQ(errors.text(),
            "KX_set_base_gl_linestyle() called with index < 1\nKX_set_base_gl_texture() called with index < 1\n");
}

// Row 2 is found. The first new style goes to row 3, after the highest row, even though rows 0 and
// 1 are undefined. A width of 0.5 is stored as 1, so the later lookup of width 1 finds row 4.
// KX_match_linestyle returns the hinted row when it matches, otherwise the row that does: hint 2
// has width 2, so 3 comes back, and hint 9 lies outside the table, so the search finds 2.
TEST_F(GilAttrs, FindOrAddLineStyleNeverReusesUndefinedRows) {
  KX_def_linestyle(2, 0x0F0F, 2.0f);
  EXPECT_EQ(KX_find_or_add_linestyle(0x0F0F, 2.0f), 2);
  EXPECT_EQ(KX_find_or_add_linestyle(0x0F0F, 3.0f), 3);
  EXPECT_EQ(KX_find_or_add_linestyle(0x00FF, 0.5f), 4);  // widths below 1 count as 1
  EXPECT_EQ(KX_find_or_add_linestyle(0x00FF, 1.0f), 4);
  EXPECT_EQ(KX_match_linestyle(0x0F0F, 3.0f, 3), 3);
  EXPECT_EQ(KX_match_linestyle(0x0F0F, 3.0f, 2), 3);
  EXPECT_EQ(KX_match_linestyle(0x0F0F, 2.0f, 9), 2);
}

TEST_F(GilAttrs, SunLineWidthConversionMakesEveryFoundStyleOnePixelWide) {
  // With KIVO_SUN_CONV_LS set to 1, a style found or added with width 3 is stored with width 1.
  kxgl_test::ScopedEnv sun("KIVO_SUN_CONV_LS", "1");
  const int32_t index = KX_find_or_add_linestyle(0x0F0F, 3.0f);
  uint16_t mask;
  float width = 0;
  KX_get_linestyle_def(index, &mask, &width);
  EXPECT_EQ(width, 1.0f);
}

// Only rows 0 and 20 are defined, yet the count is 21 and row 20 reads back; the rows in between
// stay undefined.
TEST_F(GilAttrs, LineStyleTableGrowsInStepsOfEight) {
  KX_def_linestyle(0, 0xFFFF, 1.0f);
  KX_def_linestyle(20, 0x0F0F, 1.0f);
  EXPECT_EQ(KX_linestyle_count(), 21);
  uint16_t mask;
  float width;
  EXPECT_EQ(KX_get_linestyle_def(20, &mask, &width), 0);
  msg_capture errors(msg_error_hook);
  // A negative index, and one too large for the table, are each refused with an error naming the
  // index.
  KX_def_linestyle(-1, 0x0F0F, 1.0f);
  KX_def_linestyle(40000, 0x0F0F, 1.0f);
  EXPECT_EQ(errors.text(),
            "KX_def_linestyle(-1): line style index out of range\n"
            "KX_def_linestyle(40000): line style index out of range\n");
}

// The push of 1 beats the set of 2. Pushing 2 and popping reapplies 1 with its width 3. Popping
// the last override forgets the current style (-1) without sending anything, and then the set of 2
// applies. KX_use_solid_linestyle(1) makes row 0, the solid style already defined, current instead
// of adding a row.
TEST_F(GilAttrs, PushedPenLineStyleWinsAndPoppingRestoresThePreviousOne) {
  KX_def_linestyle(0, 0xFFFF, 1.0f);
  KX_def_linestyle(1, 0x0F0F, 3.0f);
  KX_def_linestyle(2, 0x3333, 2.0f);
  KX_set_pen_linestyle(0);
  KX_push_pen_linestyle(1);
  KX_set_pen_linestyle(2);
  EXPECT_EQ(KX_get_linestyle(), 1);
  KX_push_pen_linestyle(2);
  KX_pop_pen_linestyle();
  EXPECT_EQ(KX_get_linestyle(), 1);
  EXPECT_EQ(kxgl_get_line_width(), 3.0f);
  KX_pop_pen_linestyle();
  EXPECT_EQ(KX_get_linestyle(), -1);  // forgotten, nothing sent
  KX_set_pen_linestyle(2);
  EXPECT_EQ(KX_get_linestyle(), 2);
  KX_use_solid_linestyle(1);
  EXPECT_EQ(KX_get_linestyle(), 0);  // the solid style already in the table
  // The test expects the current style still to read 0 after this pop and
  // KX_use_solid_linestyle(0).
  KX_pop_pen_linestyle();
  KX_use_solid_linestyle(0);
  EXPECT_EQ(KX_get_linestyle(), 0);
}

TEST_F(GilAttrs, TexturesGetDeviceIdsAndTheSolidOneIsPatternZero) {
  // Row 2 is expected at device fill pattern 3 and the solid row 0 at pattern 0.
  KX_def_texture(0, solid_rows);
  KX_def_texture(2, checker_rows);
  const Kxgl_Pattern* pattern = patterns()->fill_pattern(patterns(), 3);
  ASSERT_NE(pattern, nullptr);
  EXPECT_EQ(pattern->kind, KXGL_PATTERN_STIPPLE);
  KX_set_texture(2);
  EXPECT_EQ(kxgl_get_fill_pattern(), 3);
  EXPECT_EQ(KX_get_texture(), 2);
  KX_set_texture(0);
  EXPECT_EQ(kxgl_get_fill_pattern(), 0);  // the solid pattern
  // From here no fill pattern may be sent: texture 0 is already current, and row 9 lies outside
  // the table.
  kxgl_record_clear();
  KX_set_texture(0);
  KX_set_texture(9);  // outside the table
  EXPECT_TRUE(calls({"set_fill_pattern"}).empty());
  uint16_t rows[16] = {};
  // Row 2 reads back the checker rows it was defined with; row 9 returns -1.
  EXPECT_EQ(KX_get_texture_def(2, rows), 0);
  EXPECT_EQ(rows[1], 0x5555);
  EXPECT_EQ(KX_get_texture_def(9, rows), -1);
}

TEST_F(GilAttrs, FindOrAddTextureTakesTheLastUndefinedRow) {
  // Rows 2 and 5 are left undefined inside an eight-row table. Each row defined here repeats one
  // 16-bit value, 0x0101 times (row + 1).
  for (int32_t i : {0, 1, 3, 4, 6, 7}) {
    uint16_t rows[16];
    for (uint16_t& r : rows) r = static_cast<uint16_t>(0x0101 * (i + 1));
    KX_def_texture(i, rows);
  }
  ASSERT_EQ(KX_texture_count(), 8);
  // A new texture takes the last undefined row, 5, and the same rows then find it there. The
  // checker takes the one undefined row left, 2. With no undefined row remaining, the solid rows
  // are appended as row 8.
  EXPECT_EQ(KX_find_or_add_texture(stripe_rows), 5);
  EXPECT_EQ(KX_find_or_add_texture(stripe_rows), 5);
  EXPECT_EQ(KX_find_or_add_texture(checker_rows), 2);
  EXPECT_EQ(KX_find_or_add_texture(solid_rows), 8);
  // A matching hinted row is returned as it is. Hint 5 holds the stripe, so the search finds row
  // 2.
  EXPECT_EQ(KX_match_texture(checker_rows, 2), 2);
  EXPECT_EQ(KX_match_texture(checker_rows, 5), 2);
}

TEST_F(GilAttrs, MatchingAnUndefinedTextureRowDefinesItWithItsDeviceId) {
  // Defining row 3 leaves rows 0 to 2 undefined inside the table.
  KX_def_texture(3, checker_rows);
  const uint16_t hollow[16] = {};
  // Undefined row 1 reads as all-zero rows, matches, and is defined with device id 2.
  EXPECT_EQ(KX_match_texture(hollow, 1), 1);  // row 1 reads as zero rows
  KX_set_texture(1);
  EXPECT_EQ(kxgl_get_fill_pattern(), 2);  // a hollow stipple, not the solid fill
}

TEST_F(GilAttrs, PushedTextureWinsAndPoppingForgetsIt) {
  // As with pen line styles, the push beats the set and the pop only forgets, so the next set of 2
  // applies. The solid texture resolves to row 0.
  KX_def_texture(0, solid_rows);
  KX_def_texture(1, checker_rows);
  KX_def_texture(2, stripe_rows);
  KX_push_texture(1);
  KX_set_texture(2);
  EXPECT_EQ(KX_get_texture(), 1);
  KX_pop_texture();
  KX_set_texture(2);
  EXPECT_EQ(KX_get_texture(), 2);
  KX_use_solid_texture(1);
  EXPECT_EQ(KX_get_texture(), 0);
  KX_pop_texture();
  KX_use_solid_texture(0);
  EXPECT_EQ(KX_get_texture(), 0);
}

TEST_F(GilAttrs, LineWidthWithoutACurrentLineStyleIsTheRenderersOwn) {
  // The fixture defines no line style, so the width read back is the renderer's own; with no
  // current driver it falls back to 1.
  kxgl_set_line_width(2.5f);
  EXPECT_EQ(KX_get_line_width(), 2.5f);
  kxgl_clear_current_driver();
  EXPECT_EQ(KX_get_line_width(), 1.0f);
}

TEST_F(GilAttrs, TransparencyChangesTheOpacityOfLaterColours) {
  // Opacity starts at 255; setting 128 also turns on the renderer's transparency setting.
  EXPECT_EQ(KX_get_transparency(), 255);
  KX_set_fill_color(3);
  KX_set_transparency(128);
  EXPECT_EQ(KX_get_transparency(), 128);
  EXPECT_EQ(kxgl_get_setting(KXGL_KEY_TRANSPARENCY), 1);
  KX_set_fill_color(3);  // forgotten by the change: sent again
  EXPECT_EQ(colors(), (Lines{"set_color(3)", "set_color(3)"}));
}

TEST_F(GilAttrs, TransparencyWithoutSupportWarnsOnceAndChangesNothing) {
  // A graphics system whose settings will not take transparency.
  Kxgl_Settings* settings = debugw_get_graphics_system()->settings;
  // Static because the replacement is a capture-free lambda that must convert to the plain
  // function pointer type of settings->set. The lambda forwards every key except transparency to
  // the original store.
  static void (*store)(Kxgl_Settings*, int32_t, kxgl_setting) = nullptr;
  store = settings->set;
  settings->set = [](Kxgl_Settings* st, int32_t key, kxgl_setting value) {
    if (key != KXGL_KEY_TRANSPARENCY) store(st, key, value);
  };
  msg_capture errors(msg_error_hook);
  // Two refused calls print the warning only once, and the opacity stays at 255.
  KX_set_transparency(100);
  KX_set_transparency(50);
  EXPECT_EQ(errors.text(), "Transparency is not supported on this platform.\n");
  EXPECT_EQ(KX_get_transparency(), 255);
}

TEST_F(GilAttrs, RgbModeSendsTheRowsColourWithTheOpacity) {
  reset();
  // RGB mode is set before graphics starts, and the window is then opened with KX_gopen.
  kxgl_set_setting(KXGL_KEY_RGB_MODE, 1);
  start_graphics();
  KX_gopen("1111");
  ASSERT_EQ(KX_is_rgb_mode(), 1);
  KX_def_color(7, 30, 60, 90);
  // Beyond the display colours, which hold only as many rows as the screen
  // has colours.
  KX_def_color(5000, 1, 2, 3);
  // The opacity set here goes out with each later colour.
  KX_set_transparency(200);
  kxgl_record_clear();
  KX_set_fill_color(7);
  // No plane mask and no index: the row's own colour.
  EXPECT_EQ(calls({"set_alpha", "set_color"}), (Lines{"set_alpha(200)"}));
  // The colour reaches the renderer as the row's packed RGB.
  EXPECT_EQ(kxgl_get_color(), kxgl_packed_rgb(30, 60, 90));
  KX_set_fill_color(5000);
  EXPECT_EQ(kxgl_get_color(), kxgl_packed_rgb(1, 2, 3));

  kxgl_record_clear();
  // The overlay colours are white for text and 0 for the background, and they leave the current
  // colour index forgotten (-1).
  KX_set_overlay_text_color();
  EXPECT_EQ(calls({"select_layer", "set_alpha", "set_color"}), (Lines{"set_alpha(200)"}));
  EXPECT_EQ(kxgl_get_color(), 0xFFFFFFu);
  KX_set_overlay_back_color();
  EXPECT_EQ(kxgl_get_color(), 0u);
  EXPECT_EQ(KX_get_current_color(), -1);
}

TEST_F(GilAttrs, AntialiasAsksForPolygonSmoothingWithPsmooth) {
  // Without psmooth, antialias on asks for smoothing 1; with psmooth it asks for 2. Off is 0
  // either way.
  KX_set_antialias(1);
  KX_set_antialias(0);
  KX_options.psmooth = 1;
  KX_set_antialias(1);
  KX_set_antialias(0);
  EXPECT_EQ(calls({"set_smoothing"}),
            (Lines{"set_smoothing(1)", "set_smoothing(0)", "set_smoothing(2)", "set_smoothing(0)"}));
}

TEST_F(GilAttrs, ResetWithLayerSelectsLayerZeroInIndexModeOnly) {
  // In index mode the reset also selects layer 0; after KX_set_rgb_mode it selects no layer.
  KX_reset_draw_attributes_and_layer();
  EXPECT_EQ(calls({"select_layer"}), (Lines{"select_layer(0)"}));
  KX_set_rgb_mode();
  kxgl_record_clear();
  KX_reset_draw_attributes_and_layer();
  EXPECT_TRUE(calls({"select_layer"}).empty());
}

// A font front end that logs what the layer asks of it.
std::vector<std::string> font_log;
// The spec "t1" resolves to id 4 and any other spec to -1; selection and lock calls append to
// font_log.
const kx_font_front_end_service logging_front_end = {
    [](const char* spec) { return std::string(spec) == "t1" ? 4 : -1; },
    [](int32_t id, uint16_t size) { font_log.push_back("select " + std::to_string(id) + " " + std::to_string(size)); },
    [] { font_log.push_back("lock"); },
    [] { font_log.push_back("unlock"); },
};

// Each push unlocks, selects the override and locks again, and a pop that leaves an override
// reselects it inside the same bracket. The last pop unlocks and selects the default, -1 with size
// 0, without locking; the reset then selects the default once more.
TEST_F(GilAttrs, FontOverridesLockSelectionUntilTheLastPop) {
  font_log.clear();
  kx_font_front_end = &logging_front_end;
  KX_push_font(4, 12);
  KX_push_font(6, 0);
  KX_pop_font();
  KX_pop_font();
  KX_reset_draw_attributes();
  EXPECT_EQ(font_log, (std::vector<std::string>{"unlock", "select 4 12", "lock", "unlock", "select 6 0", "lock",
                                                "unlock", "select 4 12", "lock", "unlock", "select -1 0",
                                                "select -1 0"}));
  // Cleared so that later tests do not log through this front end.
  kx_font_front_end = nullptr;
}

TEST_F(GilAttrs, UnknownFontsFallBackToTheDefaultWithTwoWarnings) {
  kx_font_front_end = &logging_front_end;
  msg_capture errors(msg_error_hook);
  EXPECT_EQ(KX_find_font("t1"), 4);
  // An unknown name returns font 0 and prints two warning lines.
  EXPECT_EQ(KX_find_font("helvetica"), 0);
  EXPECT_EQ(errors.text(), "Font helvetica is not compiled into prototype.\nDefault font will be used\n");
  kx_font_front_end = nullptr;
}

}  // namespace
