/*
 * Tests of Buttons, Switches and Lights. Each case builds one object with at most three state
 * nodes inside a loaded frame, then drives it through a set, the pointer and device input
 * handlers, the push steps or the receive plugs. It then compares the state, the pictures shown
 * and the logged reports (plug sends, traces, events). A case that builds a second object first
 * removes the frame "INSTR" and resets the object, so each build starts from a fresh frame.
 */
#include "display/classes/button_private.h"

#include <cmath>
#include <limits>

#include "display/model/class_record.h"
#include "display/input/input_record.h"
#include "display/test_support/instrument_panel_test_support.h"
#include "display/model/node_tree.h"
#include "display/test_support/probe_channel_test_support.h"
#include "display/update/redraw.h"

namespace {

using lines = std::vector<std::string>;

// A state's event text is the entry at state minus one, so state 2 reports "ON".
const char* const state_names[] = {"OFF", "ON", "AUTO"};
// Positions 1 and 3 release to themselves, so selecting either leaves the switch there.
const int32_t switch_release[] = {1, 1, 3};  // position 2 springs back to 1

// Every description shares the three names above, so a state count above 3 would read past them. A
// null release table means no position springs back, as the last part of
// ASwitchNeverReadsPastItsReleaseStates shows.
bslite_desc desc(const char* name, int32_t states, int32_t initial, const int32_t* release = nullptr) {
  bslite_desc d{};
  d.head = object_head(name, 0, 10, 0, 10);
  d.state_count = states;
  d.initial_state = initial;
  d.state_names = state_names;
  d.release_states = release;
  return d;
}

// Fixture holding one object, its description and a three-node state array, with helpers to build,
// read the shown pictures and press.
class Bslite : public InstrumentTest {
 protected:
  // The object with its states, each drawing one static node.
  void build(void (*create)(bslite_object*, const bslite_desc*, sub_gnode*), const bslite_desc& d) {
    // The description is copied into the fixture so that the object's descriptor pointer, checked
    // against &description.head, outlives the temporary from desc().
    description = d;
    load([&] {
      // The object is created first, its state nodes added after it, and the object closed last;
      // states has three elements, so no test may use more than three states.
      create(&object, &description, states);
      add_states(description.state_count, true);
      KX_end_object_gnode();
    });
  }
  // The shown state nodes, 1-based.
  std::string shown() {
    std::string s;
    // A hidden node shows as '.', a shown one as its 1-based digit; a three-state object in state
    // 2 gives ".2.".
    for (int32_t k = 0; k < description.state_count; ++k) s += states[k].state_flags & KX_HIDDEN ? '.' : '1' + k;
    return s;
  }
  // One press of the default behaviour: notify, active and end at once.
  void press(int region = 1) {
    // A Switch gets the press (notify, active) and the release (end) as two calls, so that the
    // release can spring back; a Button gets all three in one call.
    input_record r{};
    r.object = &object;
    if (object.cls == &KX_switch_class) {
      KX_switch_input(&r, 1, 1, 0, 0, 0, region);
      KX_switch_input(&r, 0, 0, 1, 0, 0, region);
    } else {
      KX_button_input(&r, 1, 1, 1, 0, 0, region);
    }
  }
  bslite_desc description{};
  bslite_object object{};
  sub_gnode states[3]{};
  // Sends are logged only while a test points object.plugs at this record, and each test clears
  // that pointer again after.
  Plug_Record plugs = probe_sends();
};

TEST_F(Bslite, CreationShowsTheInitialStateOnly) {
  build(KX_button_create, desc("btn", 3, 2));
  EXPECT_EQ(object.state, 2);
  EXPECT_EQ(shown(), ".2.");
  EXPECT_EQ(object.cls, &KX_button_class);
  EXPECT_EQ(object.descriptor, &description.head);
}

TEST_F(Bslite, StatesAreTruncatedAndCheckedAgainstTheClassRange) {
  struct state_case {
    const char* what;
    const class_record* cls;
    float value;
    int32_t state;
    const char* shown;
  };
  // Values are truncated toward zero (2.7 to 2, -0.5 to 0, NaN to 0). A Light accepts 0 and then
  // shows no picture, while a Button or a Switch keeps 1..count. Anything outside the class range
  // leaves the state unchanged.
  const state_case cases[] = {
      {"a Light set to 0 hides every picture", &KX_light_class, 0.0f, 0, "..."},
      {"a Button keeps its state for 0", &KX_button_class, 0.0f, 1, "1.."},
      {"above the count is ignored", &KX_button_class, 4.0f, 1, "1.."},
      {"above the count is ignored by a Light too", &KX_light_class, 4.0f, 1, "1.."},
      {"2.7 is state 2", &KX_switch_class, 2.7f, 2, ".2."},
      {"-0.5 is 0 for a Light", &KX_light_class, -0.5f, 0, "..."},
      {"-0.5 is 0, refused by a Button", &KX_button_class, -0.5f, 1, "1.."},
      {"a huge value is held at the int range and refused", &KX_light_class, 1e30f, 1, "1.."},
      {"not a number is 0 for a Light", &KX_light_class, std::nanf(""), 0, "..."},
  };
  for (const state_case& c : cases) {
    auto create = c.cls == &KX_light_class ? KX_light_create : c.cls == &KX_switch_class ? KX_switch_create
                                                                                          : KX_button_create;
    // Reset before each build and remove the frame after it, so that every case starts from state
    // 1 of a fresh object.
    object = bslite_object{};
    build(create, desc("obj", 3, 1));
    KX_bslite_set_state(&object, c.value);
    EXPECT_EQ(object.state, c.state) << c.what;
    EXPECT_EQ(shown(), c.shown) << c.what;
    KX_remove_named_frame("", "INSTR");
  }
}

TEST_F(Bslite, ASetRedrawsTheStatesAndTheSameStateNothing) {
  build(KX_light_create, desc("lamp", 2, 1));
  EXPECT_EQ(redraw_notes(), lines{});
  // A change redraws once under "lamp/state"; setting the state it already has redraws nothing.
  KX_bslite_set_state(&object, 2);
  EXPECT_EQ(redraw_notes(), lines{"draw:lamp/state"});
  KX_bslite_set_state(&object, 2);
  EXPECT_EQ(redraw_notes(), lines{});
  EXPECT_EQ(reports(), lines{}) << "no plug value and no event";
}

TEST_F(Bslite, AButtonStepsThroughItsStatesAndReportsEachPress) {
  build(KX_button_create, desc("btn", 3, 1));
  object.plugs = &plugs;
  // Four presses from state 1 of 3 give 2, 3, then wrap to 1, then 2, each reported as send, trace
  // and event in that order.
  for (int i = 0; i < 4; ++i) press();
  object.plugs = nullptr;
  EXPECT_EQ(reports(), (lines{"send:0=2", "trace:== USER INPUT ==> \n", "event:BUTTON|btn|ON|2",
                               "send:0=3", "trace:== USER INPUT ==> \n", "event:BUTTON|btn|AUTO|3",
                               "send:0=1", "trace:== USER INPUT ==> \n", "event:BUTTON|btn|OFF|1",
                               "send:0=2", "trace:== USER INPUT ==> \n", "event:BUTTON|btn|ON|2"}));
}

TEST_F(Bslite, AOneStateButtonStaysButStillReports) {
  build(KX_button_create, desc("btn", 1, 1));
  object.plugs = &plugs;
  // The expected list has this explicit send first, as send:0=0, then the press's send:0=1.
  KX_button_send_plugs(&object);
  press();
  object.plugs = nullptr;
  EXPECT_EQ(object.state, 1);
  EXPECT_EQ(reports(), (lines{"send:0=0", "send:0=1", "trace:== USER INPUT ==> \n", "event:BUTTON|btn|OFF|1"}));
}

TEST_F(Bslite, AnUncommittedPressPutsThePictureBackSilently) {
  build(KX_button_create, desc("btn", 3, 1));
  input_record r{};
  r.object = &object;
  // Notify without active steps the picture to 2; the end without a commit puts it back to 1 and
  // reports nothing.
  KX_button_input(&r, 1, 0, 0, 0, 0, 1);  // notify only: steps, no report
  EXPECT_EQ(object.state, 2);
  KX_button_input(&r, 0, 0, 1, 0, 0, 1);
  EXPECT_EQ(object.state, 1);
  EXPECT_EQ(reports(), lines{});
}

TEST_F(Bslite, ASwitchSelectsPositionsAndSpringsBack) {
  build(KX_switch_create, desc("sw", 3, 1, switch_release));
  // Position 1 is already the state, so nothing is reported. Position 2 is then selected and its
  // release springs back to 1, which gives two events.
  press(1);
  EXPECT_EQ(reports(), lines{}) << "the current position: nothing";
  press(2);
  EXPECT_EQ(reports(), (lines{"trace:== USER INPUT ==> \n", "event:SWITCH|sw|ON|2", "trace:== USER INPUT ==> \n",
                               "event:SWITCH|sw|OFF|1"}));
  EXPECT_EQ(shown(), "1..");
  clear_reports();
  // Position 3 releases to 3, so one event is reported and the state stays.
  press(3);
  EXPECT_EQ(object.state, 3);
  EXPECT_EQ(reports(), (lines{"trace:== USER INPUT ==> \n", "event:SWITCH|sw|AUTO|3"}));
}

TEST_F(Bslite, ADeviceReadPressesAButtonAndPutsASwitchWhereItSays) {
  build(KX_button_create, desc("btn", 3, 1));
  // For a Button the read acts as one press, stepping state 1 to 2 and reporting it.
  device_read(&object, 0.9f, 7, 9);
  EXPECT_EQ(object.state, 2);
  EXPECT_EQ(reports(), (lines{"trace:== USER INPUT ==> \n", "event:BUTTON|btn|ON|2"}));
  KX_remove_named_frame("", "INSTR");
  object = bslite_object{};
  build(KX_switch_create, desc("sw", 3, 1, switch_release));
  clear_reports();
  device_read(&object, 3.9f);  // the position is the value as an integer
  EXPECT_EQ(object.state, 3);
  EXPECT_EQ(reports(), (lines{"trace:== USER INPUT ==> \n", "event:SWITCH|sw|AUTO|3"}));
  KX_remove_named_frame("", "INSTR");
  object = bslite_object{};
  build(KX_light_create, desc("lamp", 2, 1));
  device_read(&object, 2);
  EXPECT_EQ(object.state, 1) << "a Light takes no device input";
}

// A device value that is no number or lies beyond any position leaves the
// switch where it is.
TEST_F(Bslite, UnusableDeviceValuesLeaveASwitchWhereItIs) {
  build(KX_switch_create, desc("sw", 3, 2, switch_release));
  const float inf = std::numeric_limits<float>::infinity();
  // NaN, both infinities and values beyond any position all leave state 2 in place.
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), inf, -inf, 1e20f, -1e20f}) {
    device_read(&object, bad);
    EXPECT_EQ(object.state, 2) << bad;
  }
}

TEST_F(Bslite, ASwitchNeverReadsPastItsReleaseStates) {
  // Two states against the three-entry release table; the input area 7 lies beyond both.
  build(KX_switch_create, desc("sw", 2, 1, switch_release));
  press(7);  // an input area beyond the states
  EXPECT_EQ(object.state, 1);
  object = bslite_object{};
  KX_remove_named_frame("", "INSTR");
  build(KX_switch_create, desc("sw", 2, 1, nullptr));
  press(2);
  EXPECT_EQ(object.state, 2) << "without release states nothing springs back";
}

TEST_F(Bslite, AButtonWithoutStatesStaysPut) {
  // With no states there is no name, so the event's name field is empty and the state stays 1.
  build(KX_button_create, desc("btn", 0, 1));
  press();
  EXPECT_EQ(object.state, 1);
  EXPECT_EQ(reports(), (lines{"trace:== USER INPUT ==> \n", "event:BUTTON|btn||1"})) << "no state name to give";
}

TEST_F(Bslite, DeviceInputAndTheInitialValueGoThroughThePushSteps) {
  build(KX_switch_create, desc("sw", 3, 2, switch_release));
  object.plugs = &plugs;
  KX_switch_send_plugs(&object);
  // A push to 3 with change and commit sends and reports it; the Button push that follows, with
  // advance 0 and commit 0, adds nothing.
  KX_switch_push(&object, 3, 1, 1);
  KX_button_push(&object, 0, 0);  // neither change nor commit
  object.plugs = nullptr;
  EXPECT_EQ(reports(), (lines{"send:0=2", "send:0=3", "trace:== USER INPUT ==> \n", "event:SWITCH|sw|AUTO|3"}));
}

TEST_F(Bslite, ReceivedValuesSetTheStateWithoutReporting) {
  probe_channel member;
  struct receive_case {
    void (*create)(bslite_object*, const bslite_desc*, sub_gnode*);
    int32_t plug;
    int32_t state;
  };
  // Each case names the plug the member feeds and the state expected after reading 2.9, which is
  // truncated to 2 when taken.
  const receive_case cases[] = {
      {KX_light_create, 0, 2},      // a Light reads its plug 0
      {KX_light_create, -14, 1},    // and nothing else
      {KX_button_create, -14, 2},   // a Button its state plug
      {KX_switch_create, 0, 1},     // not its output plug
  };
  for (const receive_case& c : cases) {
    object = bslite_object{};
    build(c.create, desc("obj", 3, 1));
    Plug_Entry entry = member.entry(c.plug);
    plugs.receive_entries = &entry;
    member.write(2.9f);
    object.plugs = &plugs;
    object.cls->receive_plugs(&object);
    EXPECT_EQ(object.state, c.state) << object.cls->class_name << " " << c.plug;
    // After the member is marked seen, the state is set to 3 so that a second read of the same
    // value would show up as a change back to 2.
    probe_seen(plugs);
    KX_bslite_set_state(&object, 3);
    object.cls->receive_plugs(&object);
    EXPECT_EQ(object.state, 3) << "an unchanged member is not read again";
    plugs.receive_entries = nullptr;
    object.plugs = nullptr;
    KX_remove_named_frame("", "INSTR");
  }
  EXPECT_EQ(reports(), lines{});
}

TEST_F(Bslite, AMissingDescriptionIsReportedAndTheObjectStaysInert) {
  load([&] {
    // A null description is reported once, and every later call in this test leaves the state at 0
    // and reports nothing.
    KX_button_create(&object, nullptr, states);
    KX_end_object_gnode();
  });
  EXPECT_EQ(take_errors(), lines{"Object <> of class Button has no description\n"});
  press();
  KX_bslite_set_state(&object, 1);
  KX_button_send_plugs(&object);
  EXPECT_EQ(object.state, 0);
  EXPECT_EQ(reports(), lines{});
}

}  // namespace
