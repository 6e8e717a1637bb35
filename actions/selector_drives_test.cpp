// The drives of Menus, Rotors and Barcharts on objects of their own classes:
// each routine reaches the class through its row and its class slot.
#include <gtest/gtest.h>

#include "actions/instruments.h"
#include "display/classes/barchart.h"
#include "display/classes/menu.h"
#include "display/classes/menu_test_support.h"
#include "display/classes/rotor.h"
#include "display/model/node_tree.h"
#include "display/test_support/class_objects_test_support.h"
#include "display/test_support/instrument_panel_test_support.h"
#include "display/test_support/probe_channel_test_support.h"

namespace {

using lines = std::vector<std::string>;

// The menu's item codes, one per item: reports name the selected item by its code, so item 2
// appears as HDG in the select test.
const char* const menu_codes[] = {"ALT", "HDG", "NAV"};
const int32_t menu_styles[] = {1, 2, 3};
// Each row is a position number, a name and an angle; position 3 carries 1800, the rotation the
// rotor test reads back from the moving part.
const rotor_position rotor_positions[] = {{1, "N", 0}, {2, "W", 900}, {3, "S", 1800}};

class SelectorDrives : public InstrumentTest {
 protected:
  // Each object is built in turn and closed with KX_end_object_gnode, the rotor and barchart each
  // with an empty moving gnode pair between init and close; errors and reports from loading are
  // then taken and cleared, so each test sees only what its own drives produce.
  void SetUp() override {
    InstrumentTest::SetUp();
    rotor_desc_.head = object_head("rt");
    rotor_desc_.position_count = 3;
    rotor_desc_.initial_position = 1;
    rotor_desc_.positions = rotor_positions;
    bar_desc.head = object_head("bc");
    // With the range at 100, a value of 50 gives a bar scale of 50 / 100 = 0.5.
    bar_desc.extent_end = 100;
    bar_desc.part_end = 100;
    bar_desc.range_second = 100;
    load([&] {
      menu_test_create(menu.get(), menu_items, menu_flags);
      add_states(3);
      KX_end_object_gnode();
      KX_rotor_init(rotor.get(), &rotor_desc_);
      KX_rotor_init_moving_part(rotor.get(), &rotor_desc_);
      KX_begin_moving_gnode();
      KX_end_moving_gnode();
      KX_end_object_gnode();
      KX_barchart_init(bar.get(), &bar_desc);
      KX_barchart_init_scale(bar.get(), &bar_desc);
      KX_begin_moving_gnode();
      KX_end_moving_gnode();
      KX_end_object_gnode();
    });
    take_errors();
    clear_reports();
  }
  rotor_desc rotor_desc_{};
  barchart_desc bar_desc{};
  // Three items, matching the three codes and styles; menu_items and menu_flags are the arrays
  // menu_test_create fills, and menu_flags[1] belongs to item 2.
  menu_test_object_ptr menu = menu_test_make("mn", 3, menu_codes, menu_styles);
  sub_gnode menu_items[3]{};
  uint8_t menu_flags[3]{};
  test_object rotor = test_rotor_object();
  test_object bar = test_barchart_object();
};

TEST_F(SelectorDrives, ABarchartDrivenToHalfItsRangeShowsHalfItsBar) {
  Drive_Barchart("INSTR", "bc", 50);
  EXPECT_FLOAT_EQ(KX_barchart_value(bar.get()), 50);
  EXPECT_FLOAT_EQ(KX_barchart_bar_scale(bar.get()), 0.5f);
  // A value far past the range of 100 is held to a full bar, a scale of 1, with no error or
  // report.
  Drive_Barchart("INSTR", "bc", 1e9f);
  EXPECT_FLOAT_EQ(KX_barchart_bar_scale(bar.get()), 1);
  EXPECT_EQ(take_errors(), lines{});
  EXPECT_EQ(reports(), lines{}) << "a drive reports nothing";
}

TEST_F(SelectorDrives, ARotorDrivenToAPositionTurnsToItsAngleWithoutAReport) {
  Drive_Rotor("INSTR", "rt", 3);
  EXPECT_EQ(KX_rotor_position(rotor.get()), 3);
  EXPECT_EQ(test_moving_transform(rotor.get()).rotation, 1800);
  // There are only three positions, so 9 leaves the rotor at 3 without an error.
  Drive_Rotor("INSTR", "rt", 9);
  EXPECT_EQ(KX_rotor_position(rotor.get()), 3) << "no such position";
  EXPECT_EQ(take_errors(), lines{});
  EXPECT_EQ(reports(), lines{});
}

TEST_F(SelectorDrives, AMenuDrivenToSelectAnItemReportsWithItsCodeAndKeepsTheHighlight) {
  Plug_Record plugs = probe_sends();
  // Sends go to the probe record, which writes them as "send:" lines among the reports; it is
  // detached right after the drive so later drives do not use this local record.
  menu_test_node(menu.get())->plugs = &plugs;
  Drive_Menu("INSTR", "mn", AR_MENU_SELECT, 2, 1);
  menu_test_node(menu.get())->plugs = nullptr;
  EXPECT_EQ(menu_test_item(menu.get()), 2);
  EXPECT_EQ(menu_flags[1], 1) << "the menu does not reset after a selection";
  // Selecting item 2 first highlights it; each event is followed by its send, numbered 0 then 1.
  EXPECT_EQ(reports(), (lines{"event:MENU_HIGHLIGHT|mn|HDG|2", "send:0=2", "event:MENU_SELECT|mn|HDG|2", "send:1=2"}));
  Drive_Menu("INSTR", "mn", AR_MENU_HIGHLIGHT, 3, 0);
  EXPECT_EQ(menu_test_item(menu.get()), 3);
  EXPECT_FALSE(menu_items[2].state_flags & KX_HIDDEN) << "its node shows while highlighted";
}

TEST_F(SelectorDrives, AMenuThatResetsAfterASelectionIsLeftUnhighlighted) {
  // With reset after select on, the selected item's flag is back to 0 afterwards; no plug record
  // is attached here and nothing is reported.
  menu_test_reset_after_select(menu.get(), true);
  Drive_Menu("INSTR", "mn", AR_MENU_SELECT, 2, 0);
  EXPECT_EQ(menu_test_item(menu.get()), 2);
  EXPECT_EQ(menu_flags[1], 0);
  EXPECT_EQ(reports(), lines{});
}

}  // namespace
