/*
 * Runs help mode against the test panel frame. Each test fills that frame template's help tables
 * through load before the frame is loaded, and shown records the documents handed to the display
 * function. The tests cover switching the mode, finding documents through area and paged rows,
 * what help mode lets be picked, outlining, and which input objects join the frame.
 */
#include "display/input/help_mode.h"

#include <cstring>
#include <string>
#include <vector>

#include "display/model/class_record.h"
#include "display/test_support/probe_channel_test_support.h"
#include "display/test_support/recording_atn_test_support.h"
#include "display/update/redraw.h"
#include "display/test_support/test_panel_test_support.h"
#include "graphics/kxgl/record_backend_test_support.h"

namespace {

using lines = std::vector<std::string>;

// Every document the display function received, in order; cleared in SetUp.
lines shown;
int show_document(const char* document) {
  shown.push_back(document);
  return 0;
}

// main_go's second area has help only in the ATN state MAIN:run.
const help_row rows[] = {
    {"main_go", 1, "main.htm", nullptr},
    {"main_go", 2, "running.htm", "MAIN:run"},
    {"lamp", 1, "lamp.htm", nullptr},
};
// Page 1 has a row for any value and a row for value 4.
const help_page_row pages[] = {
    {0, "main_go", -1, "page0.htm"},
    {1, "main_go", -1, "page1.htm"},
    {1, "main_go", 4, "page1-state4.htm"},
};

class HelpMode : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    shown.clear();
    install_test_clock(0);
  }
  // Whether the Stimulation clock runs: the help mode pauses it.
  static bool stimulation_runs() { return !probe_stimulation_paused(); }
  // The tables are cleared so that later frame loads find none.
  void TearDown() override {
    remove_test_clock();
    panel_template.help_count = 0;
    panel_template.help_rows = nullptr;
    panel_template.help_page_count = 0;
    panel_template.state_help_count = 0;
    panel_template.state_help_rows = nullptr;
    DisplayTest::TearDown();
  }
  // Zero or negative counts leave the row pointers null. The tables are set before KX_get_frame so
  // that registration can mark the objects they name.
  panel_block* load(int32_t help_count, int32_t page_count, int32_t paged_count) {
    panel_template.help_count = help_count;
    panel_template.help_rows = help_count > 0 ? rows : nullptr;
    panel_template.help_page_count = page_count;
    panel_template.state_help_count = paged_count;
    panel_template.state_help_rows = paged_count > 0 ? pages : nullptr;
    KX_get_frame("", "PANEL", 0, FOREGROUND_FRAME);
    return panel();
  }
};

// Without a display function, the ATN record's frozen value stays -1 and stimulation keeps
// running.
TEST_F(HelpMode, WithoutADisplayFunctionHelpModeCannotBeSwitchedOn) {
  EXPECT_EQ(Enable_Help_Mode(1), 0);
  EXPECT_FALSE(KX_help_mode_on());
  EXPECT_EQ(atn_record.frozen, -1);
  EXPECT_TRUE(stimulation_runs());
}

TEST_F(HelpMode, SwitchingFreezesTimersPausesStimulationAndRedrawsTheRoot) {
  KX_set_help_display_fct(show_document);
  root->draw_flags = 0;
  EXPECT_EQ(Enable_Help_Mode(1), 1);
  EXPECT_TRUE(KX_help_mode_on());
  EXPECT_EQ(atn_record.frozen, 1);
  EXPECT_FALSE(stimulation_runs());
  EXPECT_TRUE(root->draw_flags & KX_DRAW_FULL_UPDATE);
  Enable_Help_Mode(0);
  EXPECT_FALSE(KX_help_mode_on());
  EXPECT_EQ(atn_record.frozen, 0);
  EXPECT_TRUE(stimulation_runs());
}

// Area 1 gives main.htm. Area 2 gives nothing without a state or in MAIN:idle, and gives
// running.htm in MAIN:run. Display_Help finds main_go and goes the same way as area 1, so three
// documents are shown.
TEST_F(HelpMode, ObjectRowsGiveTheDocumentOfTheAreaAndTheAtnState) {
  KX_set_help_display_fct(show_document);
  panel_block* p = load(3, 0, 0);
  EXPECT_TRUE(p->main_go.state_flags & KX_HELP_NAMED);
  KX_show_help(&p->main_go, 1);
  KX_show_help(&p->main_go, 2);  // no ATN state text: the row needs one
  atn_record.state = "MAIN:idle";
  KX_show_help(&p->main_go, 2);
  atn_record.state = "MAIN:run";
  KX_show_help(&p->main_go, 2);
  Display_Help("PANEL", "main_go", 1);
  EXPECT_EQ(shown, (lines{"main.htm", "running.htm", "main.htm"}));
}

// Page 0 has only a -1 row. On page 1, a value other than 4 fits only the -1 row, while the value
// 4 stops at its exact row. The second KX_next_help_page makes page 2, which wraps to 0 when the
// lookup uses it.
TEST_F(HelpMode, PagedRowsFollowThePageAndWrapAfterTheLast) {
  KX_set_help_display_fct(show_document);
  panel_block* p = load(0, 2, 3);
  KX_show_help(&p->main_go, 1);
  KX_next_help_page();
  KX_show_help(&p->main_go, 1);
  const class_record* plain = p->main_go.cls;
  class_record valued = *plain;
  valued.help_value = [](gobject*) { return 4; };
  p->main_go.cls = &valued;
  KX_show_help(&p->main_go, 1);  // a row of the object's value wins
  p->main_go.cls = plain;
  KX_next_help_page();
  KX_show_help(&p->main_go, 1);  // page 2 is past the last: page 0
  EXPECT_EQ(shown, (lines{"page0.htm", "page1.htm", "page1-state4.htm", "page0.htm"}));
}

// Each case sets KX_HELP_NAMED by hand after loading, overriding registration. For example, -1 and
// -1 exclude even a named object, and 0 and 3 let only a named one be picked.
TEST_F(HelpMode, WhatHelpModeLetsBePickedFollowsTheFramesTables) {
  KX_set_help_display_fct(show_document);
  const struct {
    int32_t rows, paged;
    bool named;
    bool excluded;
  } cases[] = {
      {-1, -1, false, true}, {3, 0, true, false}, {3, 0, false, true},   {0, 0, false, false},
      {0, 3, true, false},   {0, 3, false, true}, {-1, 0, false, false},
  };
  for (const auto& c : cases) {
    panel_block* p = load(c.rows, 2, c.paged);
    gobject* o = &p->main_go;
    if (c.named) {
      o->state_flags |= KX_HELP_NAMED;
    } else {
      o->state_flags &= ~KX_HELP_NAMED;
    }
    EXPECT_FALSE(KX_help_excludes(o));  // help mode is off
    Enable_Help_Mode(1);
    EXPECT_EQ(KX_help_excludes(o), c.excluded) << c.rows << " " << c.paged << " " << c.named;
    // The root is a CRT, so it is never excluded.
    EXPECT_FALSE(KX_help_excludes(root));
    Enable_Help_Mode(0);
    KX_remove_named_frame("", "PANEL");
  }
}

TEST_F(HelpMode, NamedObjectsAreOutlinedInTheHelpColourUnlessHidden) {
  KX_set_help_display_fct(show_document);
  load(3, 0, 0);
  redraw(root);
  // Outlines only in help mode.
  clear_drawing_log();
  KX_draw_help_outlines(root);
  EXPECT_TRUE(kxgl_record_lines({"draw_closed_polyline"}, false).empty());
  Enable_Help_Mode(1);
  // Enable_Help_Mode marked the root for a full update, which visible_on treats as not shown, so
  // the root is redrawn before outlining.
  redraw(root);
  Specify_Help_Color(300, 10, -1);  // only green is in range
  clear_drawing_log();
  KX_draw_help_outlines(root);
  // main_go's one area, the rectangle of its first row.
  EXPECT_EQ(kxgl_record_lines({"draw_closed_polyline"}, false).size(), 1u);
  // Red keeps its default 255, green takes 10, and blue's -1 leaves it at 0.
  int16_t r = 0, g = 0, b = 0;
  ASSERT_EQ(KX_get_color(KX_get_current_color(), &r, &g, &b), 0);
  EXPECT_EQ(r, 255);
  EXPECT_EQ(g, 10);
  EXPECT_EQ(b, 0);
  // Inside a hidden frame it is not outlined.
  KX_set_gnode_visible(&panel()->frame, 0);
  clear_drawing_log();
  KX_draw_help_outlines(root);
  EXPECT_TRUE(kxgl_record_lines({"draw_closed_polyline"}, false).empty());
  Enable_Help_Mode(0);
}

// With -1 rows main_go stays out of the active list; with 0 rows, or rows that name it, it joins.
TEST_F(HelpMode, AGraphicalObjectTakingInputJoinsItsFrameAsTheHelpTableSays) {
  const struct {
    int32_t rows;
    bool joins;
  } cases[] = {{-1, false}, {0, true}, {3, true}};
  for (const auto& c : cases) {
    panel_block* p = load(c.rows, 0, 0);
    bool active = false;
    // Walks the frame's active chain looking for main_go.
    for (gobject* o = p->frame.active; o; o = o->next_active) active |= o == &p->main_go;
    EXPECT_EQ(active, c.joins) << c.rows;
    KX_remove_named_frame("", "PANEL");
  }
}

}  // namespace
