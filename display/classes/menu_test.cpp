/*
 * Tests the Menu class through a three-item menu whose input areas are side by side along x, with
 * probe plugs and report channels that record plug sends, traces, events, redraws and drawing
 * calls. Each test builds a description with a given item style and optional reset after
 * selection, then drives the menu by pointer, direct input calls, device reads or
 * KX_menu_set_state. Results are read as a string of the current item and one digit per highlight
 * flag, and as report lines in order.
 */
#include "display/classes/menu_private.h"

#include <limits>

#include "display/input/input_record.h"
#include "display/input/pointer_input.h"
#include "display/model/class_record.h"
#include "display/frames/frames.h"
#include "display/model/node_tree.h"
#include "display/test_support/instrument_panel_test_support.h"
#include "display/test_support/probe_channel_test_support.h"
#include "display/test_support/probe_panel_test_support.h"
#include "display/update/redraw.h"

namespace {

using lines = std::vector<std::string>;

const char* const codes[] = {"ALT", "HDG", "NAV"};
const int32_t recoloured[] = {1, 1, 1};
const int32_t boxed[] = {2, 2, 2};
const int32_t shown_nodes[] = {3, 3, 3};
// Each item's rectangle matches its input area, so the filled rectangle lies exactly under the
// item.
const menu_item_rect rects[] = {{100, 100, 200, 200, 0, 0}, {200, 100, 300, 200, 0, 0}, {300, 100, 400, 200, 0, 0}};
// One area an item, side by side.
const input_area item_areas[] = {{KX_AREA_RECTANGLE, {100, 100, 200, 200}},
                                 {KX_AREA_RECTANGLE, {200, 100, 300, 200}},
                                 {KX_AREA_RECTANGLE, {300, 100, 400, 200}},
                                 {KX_AREA_END, {}}};

// Every test description posts both events and shares the three codes, areas and rectangles; only
// count, style table and reset vary.
menu_desc describe(int16_t count, const int32_t* styles, uint8_t reset = 0) {
  menu_desc d{};
  d.head = object_head("mn", 0, 1000, 0, 1000, item_areas);
  d.highlight_events = 1;
  d.select_events = 1;
  d.reset_after_select = reset;
  d.item_count = count;
  d.item_codes = codes;
  d.item_styles = styles;
  d.item_rects = rects;
  return d;
}

class Menu : public InstrumentTest {
 protected:
  void build(const menu_desc& d) {
    // The probe plugs are attached only after the rebuild, which zeroes the object; until then no
    // plug send reaches the reports.
    menu.plugs = nullptr;
    reload([&] {
      description = d;
      menu = menu_object{};
      KX_menu_init(&menu, &description, items, flags);
      add_states(description.item_count, true);
      KX_end_object_gnode();
    });
    KX_init_input_context(root);
    menu.plugs = &plugs;
  }
  void TearDown() override {
    // Detaches the menu from this fixture's plug record before the base tear-down runs.
    menu.plugs = nullptr;
    InstrumentTest::TearDown();
  }
  void at(uint8_t held, float x, float y) { pointer_at(root, &menu, held, x, y); }
  // The highlight flags, one digit an item.
  std::string highlights() {
    std::string s;
    // For example "2:010" means item 2 is current and only its flag is on.
    for (int32_t k = 0; k < description.item_count; ++k) s += static_cast<char>('0' + flags[k]);
    return std::to_string(menu.item) + ":" + s;
  }
  menu_desc description{};
  menu_object menu{};
  sub_gnode items[3]{};
  uint8_t flags[3]{};
  Plug_Record plugs = probe_sends();
};

TEST_F(Menu, PressedOnOneItemAndReleasedOnAnotherItHighlightsBothAndSelectsTheLast) {
  build(describe(3, recoloured));
  at(1, 250, 150);  // item 2
  at(1, 350, 150);  // dragged onto item 3
  at(0, 350, 150);
  EXPECT_EQ(highlights(), "3:001");
  // Each item the pointer passes over gives a highlight send, trace and event; the release adds
  // only the select send, trace and event for item 3.
  EXPECT_EQ(reports(), (lines{"send:0=2", "trace:== USER INPUT ==> \n", "event:MENU_HIGHLIGHT|mn|HDG|2",  //
                              "send:0=3", "trace:== USER INPUT ==> \n", "event:MENU_HIGHLIGHT|mn|NAV|3",  //
                              "send:1=3", "trace:== USER INPUT ==> \n", "event:MENU_SELECT|mn|NAV|3"}));
}

TEST_F(Menu, AnAbortedGesturePutsTheHighlightBackWhereItBegan) {
  build(describe(3, recoloured));
  input_record r{};
  r.object = &menu;
  // Notified but never made active: the gesture does not end as a selection.
  KX_menu_input(&r, 1, 0, 0, 0, 0, 2);
  KX_menu_input(&r, 1, 0, 0, 0, 0, 3);
  EXPECT_EQ(highlights(), "3:001");
  clear_reports();
  KX_menu_input(&r, 0, 0, 1, 0, 0, 0);
  EXPECT_EQ(highlights(), "1:100");
  EXPECT_EQ(reports(), lines{}) << "nothing is selected";
}

TEST_F(Menu, WithResetAfterSelectItShowsItemOneWithoutHighlight) {
  build(describe(3, recoloured, 1));
  for (float x : {250.0f, 350.0f}) {
    at(1, x, 150);
    at(0, x, 150);
    EXPECT_EQ(highlights(), "1:000") << x;
  }
  const lines r = reports();
  // Two gestures of six lines each: a highlight send, trace and event, then a select send, trace
  // and event, so the select events are the sixth and twelfth lines.
  ASSERT_EQ(r.size(), 12u);
  EXPECT_EQ(r[5], "event:MENU_SELECT|mn|HDG|2");
  EXPECT_EQ(r[11], "event:MENU_SELECT|mn|NAV|3");
}

TEST_F(Menu, SetStateTakesOnlyItsItemsAndRedrawsOnlyOnAChange) {
  build(describe(3, recoloured));
  // Zero, one past the count, negatives and the extremes of the type are all rejected and leave
  // item 1 unhighlighted.
  for (int32_t item : {0, 4, -1, INT32_MIN, INT32_MAX}) {
    KX_menu_set_state(&menu, item, 1);
    EXPECT_EQ(highlights(), "1:000") << item;
  }
  redraw_notes();
  KX_menu_set_state(&menu, 2, 1);
  EXPECT_EQ(highlights(), "2:010");
  EXPECT_FALSE(redraw_notes().empty());
  KX_menu_set_state(&menu, 2, 1);
  EXPECT_EQ(redraw_notes(), lines{}) << "no change, no redraw";
  KX_menu_set_state(&menu, 2, 0);
  EXPECT_EQ(highlights(), "2:000");
  // Setting the state directly sends no plug value and posts no event.
  EXPECT_EQ(reports(), lines{});
}

TEST_F(Menu, ItemsOfTheNodeStyleAreShownOnlyWhileHighlighted) {
  build(describe(3, shown_nodes));
  auto visible = [&] {
    std::string s;
    for (const sub_gnode& n : items) s += n.state_flags & KX_HIDDEN ? '.' : '+';
    return s;
  };
  EXPECT_EQ(visible(), "...");
  KX_menu_set_state(&menu, 2, 1);
  EXPECT_EQ(visible(), ".+.");
  // Node-style items all take the flag, yet only the highlighted item's node is visible.
  EXPECT_EQ(highlights(), "2:111") << "every item of the style takes the flag";
  KX_menu_set_state(&menu, 3, 0);
  EXPECT_EQ(visible(), "...");
}

TEST_F(Menu, TheInitialPlugValuesSayWhetherThereIsAChoice) {
  build(describe(1, recoloured));
  // One item gives no choice, so both plugs start at 0.
  KX_menu_send_plugs(&menu);
  EXPECT_EQ(reports(), (lines{"send:0=0", "send:1=0"}));
  build(describe(3, recoloured));
  KX_menu_send_plugs(&menu);
  EXPECT_EQ(reports(), (lines{"send:0=1", "send:1=1"}));
}

TEST_F(Menu, TheRectangleStyleFillsItsRectangleBehindTheHighlightedItemOnly) {
  build(describe(3, boxed));
  redraw_notes();
  KX_menu_set_state(&menu, 2, 1);
  clear_drawing_log();
  redraw(root);
  const std::string unit = "draw_polygon(layer0; -0.5,-0.5 -0.5,0.5 0.5,0.5 0.5,-0.5)";
  // Every item's node draws a unit polygon; only the highlighted item 2 gets its rectangle
  // polygon, drawn before its node.
  EXPECT_EQ(drawing_log({"draw_polygon"}),
            (lines{"draw:mn/state", unit,  //
                   "draw_polygon(layer0; 200,100 200,200 300,200 300,100)", "draw:mn/state", unit,  //
                   "draw:mn/state", unit}));
  KX_menu_set_state(&menu, 2, 0);
  clear_drawing_log();
  redraw(root);
  EXPECT_EQ(drawing_log({"draw_polygon"}), (lines{"draw:mn/state", unit, "draw:mn/state", unit, "draw:mn/state", unit}))
      << "no rectangle without the highlight";
}

TEST_F(Menu, ADeviceReadHighlightsOrSelects) {
  build(describe(3, recoloured));
  device_read(&menu, 0, 2);
  device_read(&menu, 1, 3);
  // Kind 7 is neither highlight nor select, so it adds nothing. The select read names item 3 but
  // sends and posts item 2, because a selection always reports the current item.
  device_read(&menu, 7, 1);
  EXPECT_EQ(reports(), (lines{"send:0=2", "trace:== USER INPUT ==> \n", "event:MENU_HIGHLIGHT|mn|HDG|2",  //
                              "send:1=2", "trace:== USER INPUT ==> \n", "event:MENU_SELECT|mn|HDG|2"}));
}

TEST_F(Menu, WithoutItsNodesOrItemsItStaysInert) {
  menu_desc d = describe(3, recoloured);
  load([&] {
    KX_menu_init(&menu, &d, nullptr, nullptr);
    KX_end_object_gnode();
  });
  // Initialising without nodes and flags is reported as an error; the menu then accepts neither
  // state changes nor actions.
  EXPECT_FALSE(take_errors().empty());
  KX_menu_set_state(&menu, 2, 1);
  KX_menu_action(&menu, 1, 2, 1, 1);
  EXPECT_EQ(reports(), lines{});
}


TEST_F(Menu, ADeviceReadOfNoNumberOrBeyondAnyItemChangesNothing) {
  build(describe(3, recoloured));
  KX_menu_set_state(&menu, 2, 1);
  clear_reports();
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const struct {
    float kind, item;
  } reads[] = {{nan, 1}, {0, nan}, {inf, 1}, {-inf, 1}, {0, 1e20f}, {0, -1e20f}, {1e20f, 3}, {0, 4294967297.0f}};
  for (const auto& r : reads) {
    device_read(&menu, r.kind, r.item);
    EXPECT_EQ(highlights(), "2:010") << r.kind << " " << r.item;
  }
  // Highlighting nothing still names the current item, as the pointer does.
  for (const std::string& line : reports()) {
    // Only lines that start with "event:" are checked.
    if (line.rfind("event:", 0) == 0) {
      EXPECT_EQ(line, "event:MENU_HIGHLIGHT|mn|HDG|2");
    }
  }
}

}  // namespace
