/*
 * Tests prototype start-up against two fixed templates, A and B. The frame-table code fills
 * indices into their colour, line style, texture, font and text-style rows in place. The fixture's
 * TearDown clears both once-flags and the trace switches, so each test registers afresh. The rows
 * are statics, though, so indices written in one test stay for the next.
 */
#include "display/start/prototype.h"

#include <string>
#include <vector>

#include "display/model/frame_tables.h"
#include "display/model/frame_template.h"
#include "display/frames/frames.h"
#include "display/model/lookup.h"
#include "display/test_support/probe_channel_test_support.h"
#include "display/test_support/recording_atn_test_support.h"
#include "display/test_support/test_panel_test_support.h"
#include "kernel/main/runtime_flags.h"

namespace {

using lines = std::vector<std::string>;

// A's first row and B's only row have the same red, green and blue and differ only in their layer
// flags. The test expects them to end on one shared index. A's second row has a different colour,
// so it must not share it.
Frame_Color colors_a[] = {{10, 20, 30, 2, -1}, {200, 0, 0, 1 | 4, -1}};
Frame_Color colors_b[] = {{10, 20, 30, 0, -1}};
frame_linestyle_row styles_a[] = {{0xF0F0, 2.0f, -1}, {0xFFFF, 1.0f, -1}};
frame_texture_row textures_a[] = {{{0xAAAA, 0x5555}, -1}};
frame_font_row fonts_a[] = {{nullptr, -1}, {"unknown font", -1}};
// Local font rows of A's text style. Row 1 maps through fonts_a[1], row 0 through the unnamed row,
// and 7 lies past A's two font rows.
int16_t style_fonts[] = {1, 0, 7};
frame_text_style text_styles_a[] = {{3, style_fonts}};

frame_template template_a = [] {
  frame_template t = test_template("A", 0, nullptr, colors_a, 2);
  t.linestyle_count = 2;
  t.linestyles = styles_a;
  t.texture_count = 1;
  t.textures = textures_a;
  t.font_count = 2;
  t.fonts = fonts_a;
  t.text_style_count = 1;
  t.text_styles = text_styles_a;
  return t;
}();
frame_template template_b = test_template("B", 0, nullptr, colors_b, 1);
frame_template* templates[] = {&template_a, &template_b, nullptr};
// An empty channel list, so a fixture description registers no channels unless a test swaps in its
// own.
Chan_Record* const no_channels[] = {nullptr};

class Prototype : public DisplayTest {
 protected:
  void TearDown() override {
    KX_prototype_reset_for_tests();
    KX_trace_logic = 0;
    KX_trace_colors = 0;
    DisplayTest::TearDown();
  }
  // Both raster counts get the same value here, so no raster row is dropped by the bound in
  // KX_load_init_frames. init_frame_count is the only cut on the frame list.
  KX_proto_desc desc(int32_t frames, frame_template** list, int32_t rasters, const KX_raster_row* rows) {
    KX_proto_desc d{};
    d.init_frame_count = frames;
    d.frame_templates = list;
    d.channels = no_channels;
    d.init_raster_count = rasters;
    d.raster_count = rasters;
    d.rasters = rows;
    return d;
  }
};

TEST_F(Prototype, RegistrationAndFrameTablesHappenOnceAndShareEqualColours) {
  probe_channel first("First"), second("Second");
  Chan_Record* const first_channels[] = {first.record(), nullptr};
  Chan_Record* const second_channels[] = {second.record(), nullptr};
  KX_proto_desc d = desc(0, templates, 0, nullptr);
  KX_def_color(0, 0, 0, 0);  // the application's colour table comes first
  d.channels = first_channels;
  KX_register_prototype(&d);
  d.channels = second_channels;
  // This second registration carries a different channel. The once-flag must keep it out of the
  // table.
  KX_register_prototype(&d);
  EXPECT_EQ(probe_registered("First"), first.record());
  EXPECT_EQ(probe_registered("Second"), nullptr) << "the channel table is made once";
  EXPECT_EQ(KX_find_frame_template("B"), &template_b);
  KX_trace_colors = 1;
  // With colour tracing on, the frame-table code logs one header per template and then a closing
  // line. The loop below picks those lines out by their leading dashes.
  KX_add_frame_colors(&d, 0);
  const int16_t shared = colors_a[0].color_index;
  EXPECT_GT(shared, 0);
  EXPECT_EQ(colors_b[0].color_index, shared);
  EXPECT_NE(colors_a[1].color_index, shared);
  EXPECT_GE(styles_a[0].linestyle_index, 0);
  EXPECT_NE(styles_a[0].linestyle_index, styles_a[1].linestyle_index);
  EXPECT_GE(textures_a[0].texture_index, 0);
  EXPECT_EQ(fonts_a[0].font_index, -1);  // no name: left alone
  EXPECT_EQ(fonts_a[1].font_index, 0);   // unknown: the default font
  // Local font 1 became display font 0; local 0 kept its -1; 7 names no row.
  EXPECT_EQ(style_fonts[0], 0);
  EXPECT_EQ(style_fonts[1], -1);
  EXPECT_EQ(style_fonts[2], 7);
  lines ours;
  for (const auto& t : captured_traces) {
    if (t.rfind("--", 0) == 0) ours.push_back(t);
  }
  EXPECT_EQ(ours, (lines{"-- Adding frame <A> colors --\n", "-- Adding frame <B> colors --\n", "--\n"}));
  // One index is set back to -1. If a second pass ran, it would write that index again and the
  // check would fail.
  colors_a[0].color_index = -1;
  KX_add_frame_colors(&d, 0);
  EXPECT_EQ(colors_a[0].color_index, -1) << "a second call does nothing";
}

TEST_F(Prototype, AnEmptyInitLoadListLoadsNothingButStartsTheAtns) {
  KX_trace_logic = 1;
  const KX_proto_desc d = desc(0, templates, 0, nullptr);
  KX_load_init_frames(&d);
  EXPECT_EQ(captured_traces,
            (lines{">>> Begin loading -init_load rasters:\n", ">>> End loading -init_load rasters.\n",
                   ">>> Begin loading -init_load frames:\n", ">>> End loading -init_load frames.\n",
                   ">>> Begin loading -init_load ATNs:\n", ">>> End loading -init_load ATNs.\n"}));
  // Nothing reaches the root CRT's foreground, yet the ATNs still start exactly once.
  EXPECT_EQ(root->foreground.head, nullptr);
  EXPECT_EQ(atn_record.starts, 1);
}

TEST_F(Prototype, InitLoadRastersAndFramesAreShownOnTheRootCrt) {
  // init_frame_count is 1, so only PANEL is shown, even though A follows it in the list.
  static frame_template* list[] = {&panel_template, &template_a, nullptr};
  static const KX_raster_row rows[] = {{"logo", "."}};
  const KX_proto_desc d = desc(1, list, 1, rows);
  KX_load_init_frames(&d);
  ASSERT_NE(root->foreground.head, nullptr);
  EXPECT_STREQ(root->foreground.head->name, "PANEL");
  EXPECT_EQ(root->foreground.head, root->foreground.tail);  // A is past the count
  // There is no such bitmap: the raster frame asked for is reported.
  const lines errors = take_errors();
  ASSERT_FALSE(errors.empty());
  EXPECT_NE(errors[0].find("logo"), std::string::npos) << errors[0];
  EXPECT_EQ(atn_record.starts, 1);
}

}  // namespace
