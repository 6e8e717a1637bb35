// The input classes under the pointer on a real CRT: press, drag and release
// reach them through pointer input with their classes' behaviour, and each
// committed change gives its plug value, its trace and its event, in order.
#include <gtest/gtest.h>

#include "display/classes/button.h"
#include "display/classes/dial_private.h"
#include "display/classes/field/field.h"
#include "display/classes/button_private.h"
#include "display/classes/dial.h"
#include "display/classes/field/field_case_test_support.h"
#include "display/classes/field/field_private.h"
#include "display/classes/field/field_edit.h"
#include "display/test_support/instrument_panel_test_support.h"
#include "display/input/keyboard.h"
#include "display/model/node_tree.h"
#include "display/input/pointer_input.h"
#include "display/test_support/probe_channel_test_support.h"
#include "display/test_support/probe_panel_test_support.h"
#include "display/classes/scale_private.h"

namespace {

using lines = std::vector<std::string>;

// Each report a plug value, the trace and the event with the same value, in
// that order; the values reported.
std::vector<float> reported_values(const lines& r, const std::string& event) {
  std::vector<float> values;
  for (size_t i = 0; i < r.size(); i += 3) {
    if (i + 2 >= r.size() || r[i].rfind("send:0=", 0) != 0 || r[i + 1] != "trace:== USER INPUT ==> \n" ||
        r[i + 2].rfind("event:" + event + "|", 0) != 0) {
      ADD_FAILURE() << "report " << i / 3 << " out of order";
      break;
    }
    const float sent = std::stof(r[i].substr(7));
    const float shown = std::stof(r[i + 2].substr(r[i + 2].rfind('|') + 1));
    EXPECT_NEAR(sent, shown, 1e-3);
    values.push_back(sent);
  }
  return values;
}

const char* const switch_names[] = {"OFF", "ON", "BOOST"};
const int32_t spring_back[] = {-1, -1, 2};  // the third position springs back to the second

object_desc head(const char* name, const input_area* areas) { return object_head(name, 0, 1000, 0, 1000, areas); }

const input_area button_area[] = {{KX_AREA_RECTANGLE, {100, 100, 200, 200}}, {KX_AREA_END, {}}};
// One area a position: the switch's three positions side by side.
const input_area switch_areas[] = {{KX_AREA_RECTANGLE, {300, 100, 340, 200}},
                                   {KX_AREA_RECTANGLE, {340, 100, 380, 200}},
                                   {KX_AREA_RECTANGLE, {380, 100, 420, 200}},
                                   {KX_AREA_END, {}}};
const input_area knob_area[] = {{KX_AREA_CIRCLE, {500, 500, 100, 0}}, {KX_AREA_END, {}}};
const input_area pot_area[] = {{KX_AREA_RECTANGLE, {600, 100, 800, 120}}, {KX_AREA_END, {}}};
const input_area field_area[] = {{KX_AREA_RECTANGLE, {100, 700, 200, 720}}, {KX_AREA_END, {}}};
const input_area input_field_area[] = {{KX_AREA_RECTANGLE, {300, 700, 400, 720}}, {KX_AREA_END, {}}};

const bslite_desc button_desc = [] {
  bslite_desc d{head("btn", button_area), 2, 1, switch_names, nullptr};
  return d;
}();
const bslite_desc switch_desc = [] {
  bslite_desc d{head("sw", switch_areas), 3, 1, switch_names, spring_back};
  return d;
}();
const node_transform knob_centre = {500, 500, 1, 1, 0, KX_TRANSFORM_TRANSLATE};
const dial_range knob_range = {0, 100, {}, 0, 3000};
const dial_desc knob_desc = [] {
  dial_desc d{};
  d.head = head("knob", knob_area);
  d.transform = &knob_centre;
  d.range = &knob_range;
  d.centre_x = d.centre_y = 500;
  return d;
}();
const scale_desc pot_desc = [] {
  scale_desc d{};
  d.head = head("pot", pot_area);
  d.position_at_minimum = 600;
  d.position_at_maximum = 800;
  d.maximum = 10;
  return d;
}();

class InstrumentInput : public InstrumentTest {
 protected:
  void SetUp() override {
    InstrumentTest::SetUp();
    load([&] {
      KX_button_create(&button, &button_desc, button_states);
      add_states(2);
      KX_end_object_gnode();
      KX_switch_create(&sw, &switch_desc, switch_states);
      add_states(3);
      KX_end_object_gnode();
      KX_knob_create(&knob, &knob_desc);
      KX_begin_moving_gnode();
      KX_end_moving_gnode();
      KX_end_object_gnode();
      KX_pot_create(&pot, &pot_desc);
      KX_begin_moving_gnode();
      KX_end_moving_gnode();
      KX_end_object_gnode();
      // Only a field that is always input-active takes the pointer; others
      // take their input areas for help.
      field.desc.head = head("fld", field_area);
      field.desc.dialog_member = 1;
      field.dialog.mode = 3;
      KX_output_field_create(&field.field, &field.desc, field.text.get(), nullptr, field.format.get(), nullptr);
      KX_end_object_gnode();
      entry.desc.head = head("entry", input_field_area);
      entry.desc.dialog_member = 1;
      entry.dialog.mode = 3;
      entry.style.insert_mode = KX_EDIT_OVERWRITE;
      KX_input_field_create(&entry.field, &entry.desc, entry.text.get(), entry.recall.get(), entry.format.get(),
                            nullptr);
      KX_end_object_gnode();
    });
    KX_init_input_context(root);
    KX_field_edit_reset_for_tests();
    for (gobject* o : objects()) o->plugs = &plugs;
  }
  void TearDown() override {
    for (gobject* o : objects()) o->plugs = nullptr;
    KX_field_edit_reset_for_tests();
    InstrumentTest::TearDown();
  }
  std::vector<gobject*> objects() { return {&button, &sw, &knob, &pot, &field.field, &entry.field}; }
  // The SELECT button held (or up) over a point of the frame.
  void at(uint8_t held, float x, float y) { pointer_at(root, &button, held, x, y); }
  bslite_object button{}, sw{};
  sub_gnode button_states[2]{}, switch_states[3]{};
  dial_object knob{};
  scale_object pot{};
  field_case field{{template_item("IIII", 4, 0, KX_ITEM_UNSIGNED)}, 4};
  field_case entry{{template_item("III", 3, 0, KX_ITEM_UNSIGNED)}, 3};
  Plug_Record plugs = probe_sends();
};

TEST_F(InstrumentInput, AButtonPressStepsAndReportsOnce) {
  at(1, 150, 150);
  at(1, 160, 150);
  at(0, 160, 150);
  EXPECT_EQ(button.state, 2);
  EXPECT_EQ(reports(), (lines{"send:0=2", "trace:== USER INPUT ==> \n", "event:BUTTON|btn|ON|2"}));
}

TEST_F(InstrumentInput, ASwitchSelectsEachPositionDraggedOverAndSpringsBackOnRelease) {
  at(1, 350, 150);  // position 2
  at(1, 400, 150);  // dragged onto position 3
  at(0, 400, 150);  // released there: back to position 2
  EXPECT_EQ(sw.state, 2);
  EXPECT_EQ(reports(), (lines{"send:0=2", "trace:== USER INPUT ==> \n", "event:SWITCH|sw|ON|2",  //
                              "send:0=3", "trace:== USER INPUT ==> \n", "event:SWITCH|sw|BOOST|3",  //
                              "send:0=2", "trace:== USER INPUT ==> \n", "event:SWITCH|sw|ON|2"}));
}

TEST_F(InstrumentInput, AKnobTurnsWithThePointerAboutItsCentre) {
  at(1, 550, 500);  // at 0 degrees: where the turn starts
  at(1, 500, 550);  // a quarter turn counter-clockwise: 900 tenths at 30 a unit
  at(0, 500, 550);  // released where it was: no step
  EXPECT_NEAR(knob.value, 30, 0.5);
  const std::vector<float> values = reported_values(reports(), "KNOB");
  ASSERT_EQ(values.size(), 1u);
  EXPECT_NEAR(values[0], knob.value, 1e-3);
}

TEST_F(InstrumentInput, APotentiometerFollowsTheDragAndStopsAtItsEnd) {
  at(1, 700, 110);
  at(1, 750, 110);
  at(1, 900, 115);  // beyond its end
  at(1, 950, 115);
  at(0, 950, 115);
  EXPECT_FLOAT_EQ(pot.value, 10);
  const std::vector<float> values = reported_values(reports(), "POTENTIOMETER");
  ASSERT_EQ(values.size(), 3u) << "nothing more once at the end";
  EXPECT_NEAR(values[0], 5, 0.1);
  EXPECT_NEAR(values[1], 7.5, 0.1);
  EXPECT_FLOAT_EQ(values[2], 10);
}

TEST_F(InstrumentInput, AFieldIsSelectedOncePerPress) {
  at(1, 150, 710);
  at(1, 160, 710);
  at(0, 160, 710);
  EXPECT_EQ(reports(), (lines{"trace:\n== USER INPUT ==> ", "event:SELECT||fld", "send:1=1"}));
}

// The whole road of an entry: the click selects the field (SELECT), the
// logic starts input in it as Read_Field does, the keys come through the
// keyboard connection, and Return commits: FIELD with the frame, the object,
// the text and the keysym, then the value on plug 0.
TEST_F(InstrumentInput, AnInputFieldClickedAndTypedIntoReportsItsEntry) {
  at(1, 350, 710);
  at(1, 360, 710);
  at(0, 360, 710);
  EXPECT_EQ(reports(), (lines{"trace:\n== USER INPUT ==> ", "event:SELECT||entry", "send:1=1"}));
  clear_reports();
  KX_field_begin_input(&entry.field, 0);
  for (uint32_t key : {'4', '2', 'x'}) KX_keyboard_dispatch_key(key);
  EXPECT_EQ(entry.shown(), "42x");
  KX_keyboard_dispatch_key(KX_KEY_BACKSPACE);
  EXPECT_EQ(entry.shown(), "42 ");
  EXPECT_EQ(reports(), lines{}) << "nothing is reported while typing";
  KX_keyboard_dispatch_key(KX_KEY_RETURN);
  EXPECT_EQ(root->edit.field, nullptr);
  EXPECT_STREQ(entry.recall.get(), "42 ");
  EXPECT_EQ(reports(), (lines{"event:FIELD||entry|VALID|42|65293", "send:0=42"}));
}

}  // namespace
