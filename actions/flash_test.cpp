/*
 * Checks the flash routines on PANEL's lamp and needle by reading their on/off times back from the
 * display. Set_Flash_Period and Set_Flash_Duty_Cycle write into the objects' shared description
 * records, so the fixture saves those records before each case and restores them afterwards. It
 * also covers clamping, timing changes on a flashing object, collections, unknown names, and each
 * routine's row and trace.
 */
#include "actions/flash.h"

#include <gtest/gtest.h>

#include <climits>

#include "actions/actions.h"
#include "actions/core/dispatch.h"
#include "actions/core/routine_test_support.h"
#include "display/model/node_tree.h"
#include "display/test_support/test_panel_test_support.h"
#include "display/update/flashing.h"
#include "display/update/redraw.h"
#include "kernel/main/runtime_flags.h"

namespace {

using lines = std::vector<std::string>;

class Flash : public RoutineTest<DisplayTest> {
 protected:
  void SetUp() override {
    RoutineTest::SetUp();
    // The flash words are the descriptions' own: put them back afterwards.
    saved_lamp = lamp_desc.head;
    saved_needle = needle_desc.head;
    KX_get_frame("", "PANEL", 0, 0);
    forget_printed();
  }
  void TearDown() override {
    RoutineTest::TearDown();
    lamp_desc.head = saved_lamp;
    needle_desc.head = saved_needle;
  }
  static gobject* find(const char* name) { return KX_find_object("PANEL", name, 35); }
  // "on/off" in milliseconds, or "steady" for an object that does not flash.
  static std::string times(const char* name) {
    int32_t on = 0, off = 0;
    if (!KX_get_flash_times(find(name), &on, &off)) return "steady";
    return std::to_string(on) + "/" + std::to_string(off);
  }
  object_desc saved_lamp{}, saved_needle{};
};

TEST_F(Flash, FlashObjectTakesSixtiethsOfASecondAndShowsHalfThePeriod) {
  Flash_Object("PANEL.lamp", 30);
  EXPECT_EQ(times("lamp"), "250/250");
  Flash_Object("PANEL.lamp", 1);
  // Period 1 is 1000/60 = 16 ms, which is split into 8 and 8.
  EXPECT_EQ(times("lamp"), "8/8") << "16 ms: the division truncates";
  Unflash_Object("PANEL.lamp");
  EXPECT_EQ(times("lamp"), "steady");
  EXPECT_EQ(take_errors(), lines{});
}

TEST_F(Flash, PeriodAndDutyCycleAreHeldToTheirRangesInTheDescription) {
  struct setting_case {
    void (*set)(const char*, int32_t);
    int32_t value;
    int32_t object_desc::*field;
    int32_t stored;
  };
  // Periods below 1 become 1; duty cycles are held to 0..100. Each row is checked through the
  // description field it names.
  const setting_case cases[] = {
      {Set_Flash_Period, 0, &object_desc::flash_period, 1},
      {Set_Flash_Period, -5, &object_desc::flash_period, 1},
      {Set_Flash_Period, INT_MIN, &object_desc::flash_period, 1},
      {Set_Flash_Period, 700, &object_desc::flash_period, 700},
      {Set_Flash_Duty_Cycle, 150, &object_desc::flash_duty, 100},
      {Set_Flash_Duty_Cycle, -3, &object_desc::flash_duty, 0},
      {Set_Flash_Duty_Cycle, INT_MIN, &object_desc::flash_duty, 0},
      {Set_Flash_Duty_Cycle, 30, &object_desc::flash_duty, 30},
  };
  for (const setting_case& c : cases) {
    c.set("PANEL.lamp", c.value);
    EXPECT_EQ(lamp_desc.head.*c.field, c.stored) << c.value;
  }
  EXPECT_EQ(times("lamp"), "steady") << "settings alone start nothing";
}

TEST_F(Flash, NewSettingsReachAFlashingObjectAtOnceAndALaterStart) {
  Set_Flash_Period("PANEL.lamp", 400);
  Set_Flash_Duty_Cycle("PANEL.lamp", 25);
  EXPECT_EQ(times("lamp"), "steady");
  Start_Flash("PANEL.lamp");
  // Period 400 with duty 25 gives 100 ms on and 300 off.
  EXPECT_EQ(times("lamp"), "100/300");
  Set_Flash_Period("PANEL.lamp", 1000);
  // The object is already flashing, so period 1000 applies at once: 250/750. Duty 100 then gives
  // 1000/0.
  EXPECT_EQ(times("lamp"), "250/750");
  Set_Flash_Duty_Cycle("PANEL.lamp", 100);
  EXPECT_EQ(times("lamp"), "1000/0");
}

TEST_F(Flash, StoppingShowsAnObjectThatFlashingHid) {
  Start_Flash("PANEL.lamp");
  gobject* lamp = find("lamp");
  // The flash has hidden the lamp; stopping must show it again.
  KX_set_gnode_visible(lamp, 0);
  ASSERT_TRUE(lamp->state_flags & KX_HIDDEN);
  Stop_Flash("PANEL.lamp");
  EXPECT_FALSE(lamp->state_flags & KX_HIDDEN);
  EXPECT_EQ(times("lamp"), "steady");
}

TEST_F(Flash, ACollectionFlashesEveryMemberWithTheSamePeriodAndEachTraces) {
  Add_To_Collection("BLINKERS", "PANEL", "lamp");
  Add_To_Collection("BLINKERS", "PANEL", "needle");
  KX_trace_logic = 1;
  captured_traces.clear();
  // Each member flashes at 60 sixtieths, which is 500/500. The traces name each member's own path,
  // with needle's line before lamp's, and never the collection.
  Flash_Object("BLINKERS", 60);
  EXPECT_EQ(times("lamp"), "500/500");
  EXPECT_EQ(times("needle"), "500/500");
  std::string all;
  for (const std::string& t : captured_traces) all += t;
  EXPECT_NE(all.find("Flash_Object(\"PANEL.needle\", \"60\")\n"), std::string::npos) << all;
  EXPECT_LT(all.find("PANEL.needle"), all.find("Flash_Object(\"PANEL.lamp\", \"60\")\n")) << all;
  EXPECT_EQ(all.find("BLINKERS"), std::string::npos) << all;
  EXPECT_EQ(take_errors(), lines{});
}

TEST_F(Flash, AnUnknownNameIsReportedByTheLookupAndChangesNothing) {
  // The period is saved so that the failed set on an unknown name can be shown to leave lamp's
  // description alone.
  const int32_t period = lamp_desc.head.flash_period;
  Set_Flash_Period("PANEL.nothing", 5);
  Flash_Object("PANEL.nothing", 30);
  EXPECT_EQ(take_errors(), (lines{"Run error : Cannot find object [PANEL.nothing]\n",
                                  "Run error : Cannot find object [PANEL.nothing]\n"}));
  EXPECT_EQ(lamp_desc.head.flash_period, period);
  Flash_Object("PANEL.lamp", 30);
  // A null path finds no object, so the lamp keeps flashing.
  Stop_Flash(nullptr);
  EXPECT_EQ(times("lamp"), "250/250") << "a null path finds nothing";
}

// Every flash row forwards under its own number, takes any class and names its object by path. It
// traces every argument in quotes, including the integers.
TEST_F(Flash, TheRowsCarryTheirNumbersAndTraceTheirArguments) {
  struct row_case {
    ar_id id;
    int number;
    ar_value args[2];
    const char* line;
  };
  const row_case cases[] = {
      {AR_Flash_Object, 51, {{.text = "PANEL.lamp"}, {.i = 6}}, "Flash_Object(\"PANEL.lamp\", \"6\")\n"},
      {AR_Unflash_Object, 52, {{.text = "PANEL.lamp"}}, "Unflash_Object(\"PANEL.lamp\")\n"},
      {AR_Start_Flash, 239, {{.text = "PANEL.lamp"}}, "Start_Flash(\"PANEL.lamp\")\n"},
      {AR_Stop_Flash, 240, {{.text = "PANEL.lamp"}}, "Stop_Flash(\"PANEL.lamp\")\n"},
      {AR_Set_Flash_Period, 241, {{.text = "PANEL.lamp"}, {.i = -2}}, "Set_Flash_Period(\"PANEL.lamp\", \"-2\")\n"},
      {AR_Set_Flash_Duty_Cycle, 242, {{.text = "PANEL.lamp"}, {.i = 7}},
       "Set_Flash_Duty_Cycle(\"PANEL.lamp\", \"7\")\n"},
  };
  KX_trace_logic = 1;
  for (const row_case& c : cases) {
    const ar_row& row = KX_ar_row(c.id);
    EXPECT_TRUE(ar_has_number(row, c.number)) << row.name;
    EXPECT_EQ(row.forward, c.number) << row.name;
    EXPECT_EQ(row.class_code, KX_CLASS_ANY) << row.name;
    EXPECT_EQ(row.form, ar_form::path) << row.name;
    captured_traces.clear();
    // A local copy of the arguments is passed to the row call.
    ar_value args[2] = {c.args[0], c.args[1]};
    KX_call_ar_row(row, args, true);
    std::string all;
    for (const std::string& t : captured_traces) all += t;
    EXPECT_NE(all.find(c.line), std::string::npos) << all;
  }
}

}  // namespace
