#include "actions/instruments.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>

#include "actions/actions.h"
#include "actions/core/dispatch.h"
#include "actions/core/routine_test_support.h"
#include "display/classes/adi.h"
#include "display/classes/button.h"
#include "display/classes/button_test_support.h"
#include "display/classes/dial.h"
#include "display/classes/scale.h"
#include "display/classes/tape.h"
#include "display/model/frame_instance.h"
#include "display/model/class_record.h"
#include "display/model/lookup.h"
#include "display/model/node_tree.h"
#include "display/test_support/class_objects_test_support.h"
#include "display/test_support/instrument_panel_test_support.h"
#include "display/test_support/probe_channel_test_support.h"
#include "graphics/kxgl/record_backend_test_support.h"
#include "kernel/main/runtime_flags.h"
#include "support/util/msg.h"

namespace {

using lines = std::vector<std::string>;

// NaN and infinity feed the tests that check values which are not numbers, or are out of every
// range.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The descriptions, shaped as the panel's instruments are.
const node_transform pivot = {500, 500, 1, 1, 0, KX_TRANSFORM_TRANSLATE};
// Dial values 0..100 and drawn rotations 0..900. The knob test shows 50 becoming 450, and an
// infinite value holds at 900.
const dial_range dial_span = {0, 100, {}, 0, 900};
// Tape values run from 0 to 1000.
const tape_range tape_span = {0, 1000};
// One code per state, for the three-state objects made through bslite_test_make.
const char* const state_codes[] = {"OFF", "ON", "AUTO"};

// A dial 1000 units square, pivoting on its centre at 500,500 through the shared pivot transform.
dial_desc dial_description(const char* name) {
  dial_desc d{};
  d.head = object_head(name, 0, 1000, 0, 1000);
  d.transform = &pivot;
  d.range = &dial_span;
  d.centre_x = d.centre_y = 500;
  d.drawn_angle = 0;
  return d;
}

// The scale's values 2..10 are drawn between positions 100 and 300. Its minimum is also the value
// a reset returns to.
scale_desc scale_description(const char* name) {
  scale_desc d{};
  d.head = object_head(name, 0, 1000, 0, 1000);
  d.position_at_minimum = 100;
  d.position_at_maximum = 300;
  d.minimum = 2;  // also the value it is made with
  d.maximum = 10;
  return d;
}

// Every state object here has three states. add_states and shown() both rely on this count.
constexpr int32_t kStates = 3;

bslite_test_object_ptr state_description(const char* name, int32_t initial) {
  bslite_test_object_ptr o = bslite_test_make(name, kStates, initial, state_codes);
  object_desc& head = bslite_test_head(o.get());
  head.box[1] = head.box[3] = 10;
  return o;
}

// An ADI centred at 500,500 whose ball shows through the window 400..600 on each axis.
adi_desc adi_description(const char* name) {
  adi_desc d{};
  d.head = object_head(name, 0, 1000, 0, 1000);
  d.transform = &pivot;
  d.window[0] = 400;
  d.window[1] = 600;
  d.window[2] = 400;
  d.window[3] = 600;
  d.centre_x = d.centre_y = 500;
  d.reference_line_y = 700;
  d.reference_pitch = 90;
  d.roll_period = 360;
  d.ball_length = 600;
  return d;
}

// A vertical tape showing values 0..1000 through its window.
tape_desc tape_description(const char* name) {
  tape_desc d{};
  d.head = object_head(name, 0, 1000, 0, 1000);
  d.range = &tape_span;
  d.window[0] = 100;
  d.window[1] = 150;
  d.window[2] = 100;
  d.window[3] = 200;
  d.vertical = 1;
  d.extent_a = 900;
  d.extent_b = 100;
  return d;
}

// Classes whose own files are still to come, standing in with their codes
// and their drive slots.
struct test_menu : gobject {
  // The item the last set left, read back as the current item by view_test_menu.
  int32_t item = 1;
  // The highlight the last set asked for. Tests preset it to 5 so that a set which never happened
  // shows.
  int32_t highlight = 0;
};
// Item codes in item order: item n takes entry n-1, so item 2 reports "HDG".
const char* const menu_codes[] = {"ALT", "HDG", "NAV"};
// The view reads these two bytes on every call, so a test can change the menu's description
// between drives. SetUp puts both back to 1.
uint8_t menu_highlight_events = 1;
uint8_t menu_select_unhighlights = 1;

// Reports three items and the menu's current item, together with the two bytes as they stand.
bool view_test_menu(gobject* object, menu_drive_view* view) {
  auto* m = static_cast<test_menu*>(object);
  *view = {3, menu_codes, menu_highlight_events, menu_select_unhighlights, m->item};
  return true;
}
// Records the set, so that tests can see both the item and the highlight the routine chose.
void set_test_menu(gobject* object, int32_t item, int32_t highlight) {
  auto* m = static_cast<test_menu*>(object);
  m->item = item;
  m->highlight = highlight;
}
// A Menu by class code that has only the two menu drive slots.
const class_record test_menu_class = {.class_code = KX_CLASS_MENU,
                                      .class_name = "Menu",
                                      .own_viewport = 0,
                                      .plug_count = 2,
                                      .menu_view = view_test_menu,
                                      .menu_set_state = set_test_menu};

// Records each drive it receives as text, so that tests can compare what the class slot was given.
struct test_driven : gobject {
  std::vector<std::string> drives;
};
void drive_test_position(gobject* object, int32_t position) {
  static_cast<test_driven*>(object)->drives.push_back("position " + std::to_string(position));
}
void drive_test_value(gobject* object, float value) {
  char text[64];
  snprintf(text, sizeof text, "value %g", value);
  static_cast<test_driven*>(object)->drives.push_back(text);
}
const class_record test_rotor_class = {.class_code = KX_CLASS_ROTOR,
                                       .class_name = "Rotor",
                                       .own_viewport = 0,
                                       .plug_count = 1,
                                       .drive_position = drive_test_position};
const class_record test_barchart_class = {.class_code = KX_CLASS_BARCHART,
                                          .class_name = "Barchart",
                                          .own_viewport = 0,
                                          .plug_count = 1,
                                          .drive_value = drive_test_value};

// The fixture that loads every instrument into the frame INSTR and checks what the routines do to
// them.
class Drives : public RoutineTest<InstrumentTest> {
 protected:
  void SetUp() override {
    RoutineTest::SetUp();
    // Fatal reports become readable through fatals() instead of ending the run. The bad-menu test
    // relies on this.
    catch_fatals();
    menu_highlight_events = menu_select_unhighlights = 1;
    // Each object is created and its gnode closed inside the load. The helpers below finish each
    // kind of object in the order its class needs.
    load([&] {
      with_moving(KX_dial_create, dial.get(), &dial_desc_);
      with_moving(KX_dial_create, dial_twin.get(), &dial_twin_desc);
      with_moving(KX_knob_create, knob.get(), &knob_desc);
      with_moving(KX_scale_create, scale.get(), &scale_desc_);
      with_moving(KX_scale_create, scale_twin.get(), &scale_twin_desc);
      with_moving(KX_pot_create, pot.get(), &pot_desc);
      with_moving(KX_adi_create, adi.get(), &adi_desc_);
      with_moving(KX_adi_create, adi_twin.get(), &adi_twin_desc);
      with_moving(KX_tape_create, tape.get(), &tape_desc_);
      with_moving(KX_tape_create, tape_twin.get(), &tape_twin_desc);
      with_states(bslite_test_create_light, light.get(), light_states);
      with_states(bslite_test_create_light, light_twin.get(), light_twin_states);
      with_states(bslite_test_create_button, button.get(), button_states);
      with_states(bslite_test_create_switch, switch_.get(), switch_states);
      plain(&menu, &test_menu_class, &menu_desc);
      plain(&rotor, &test_rotor_class, &rotor_desc);
      plain(&barchart, &test_barchart_class, &barchart_desc);
    });
    // Messages printed while loading do not count against any test.
    forget_printed();
  }
  // Dials, knobs, scales, pots, ADIs and tapes each end their object with a moving part after
  // creation.
  template <class D>
  static void with_moving(void (*create)(gobject*, const D*), gobject* object, const D* desc) {
    create(object, desc);
    end_object_with_moving_part();
  }
  // A state object gets its three state gnodes before its own gnode is closed.
  static void with_states(void (*create)(bslite_test_object*, sub_gnode*), bslite_test_object* object,
                          sub_gnode* states) {
    create(object, states);
    add_states(kStates);
    KX_end_object_gnode();
  }
  static void plain(gobject* object, const class_record* cls, const object_desc* desc) {
    object->cls = cls;
    KX_init_object_gnode(object, desc);
    KX_finish_object_init(object);
    KX_end_object_gnode();
  }
  // Values arriving on the object's receive plugs, read as the plug update
  // reads them.
  static void through_plugs(gobject& object, std::initializer_list<std::pair<int32_t, float>> values) {
    // One probe channel per value. The unique_ptrs keep each channel in place while the vector
    // grows.
    std::vector<std::unique_ptr<probe_channel>> channels;
    std::vector<Plug_Entry> entries;
    entries.reserve(values.size());
    for (const auto& [plug, value] : values) {
      channels.push_back(std::make_unique<probe_channel>("Plug"));
      entries.push_back(channels.back()->entry(plug));
      channels.back()->write(value);
    }
    // The entries are chained only after every push, so no next pointer can point into storage
    // that was moved.
    for (size_t i = 0; i + 1 < entries.size(); ++i) entries[i].next = &entries[i + 1];
    Plug_Record plugs = probe_sends();
    plugs.receive_entries = entries.data();
    // The Plug_Record lives on this stack frame, so the object's plugs are cleared again before it
    // returns.
    object.plugs = &plugs;
    object.cls->receive_plugs(&object);
    object.plugs = nullptr;
  }
  static void through_plugs(const bslite_test_object_ptr& object,
                            std::initializer_list<std::pair<int32_t, float>> values) {
    through_plugs(*bslite_test_node(object.get()), values);
  }
  // The state number, then one character per state: its digit when shown, '.' when hidden. "2:.2."
  // means state 2 with only the second state shown, and "0:..." means all are hidden.
  static std::string shown(const bslite_test_object_ptr& o, const sub_gnode* states) {
    std::string s;
    for (int32_t k = 0; k < 3; ++k) s += states[k].state_flags & KX_HIDDEN ? '.' : '1' + k;
    return std::to_string(bslite_test_state(o.get())) + ":" + s;
  }
  // Returns every trace captured so far and clears them, so the next call sees only new lines.
  std::string traced() {
    std::string all;
    for (const std::string& t : captured_traces) all += t;
    captured_traces.clear();
    return all;
  }

  // Each "_plug" twin gets the same description as the object it is compared with, under its own
  // name.
  dial_desc dial_desc_ = dial_description("dl"), dial_twin_desc = dial_description("dl_plug"),
            knob_desc = dial_description("kb");
  scale_desc scale_desc_ = scale_description("sc"), scale_twin_desc = scale_description("sc_plug"),
             pot_desc = scale_description("pt");
  adi_desc adi_desc_ = adi_description("ad"), adi_twin_desc = adi_description("ad_plug");
  tape_desc tape_desc_ = tape_description("tp"), tape_twin_desc = tape_description("tp_plug");
  object_desc menu_desc{.name = "mn"}, rotor_desc{.name = "rt"}, barchart_desc{.name = "bc"};

  test_object dial = test_dial_object(), dial_twin = test_dial_object(), knob = test_dial_object();
  test_object scale = test_scale_object(), scale_twin = test_scale_object(), pot = test_scale_object();
  test_object adi = test_adi_object(), adi_twin = test_adi_object();
  test_object tape = test_tape_object(), tape_twin = test_tape_object();
  bslite_test_object_ptr light = state_description("lt", 1), light_twin = state_description("lt_plug", 1),
                         button = state_description("bt", 1), switch_ = state_description("sw", 1);
  // Each state object's three state gnodes, which shown() reads for their hidden flags.
  sub_gnode light_states[3]{}, light_twin_states[3]{}, button_states[3]{}, switch_states[3]{};
  test_menu menu{};
  test_driven rotor{}, barchart{};
};

TEST_F(Drives, ADriveSetsAnInstrumentAsTheSameValueOnItsPlugWould) {
  struct pair_case {
    const char* what;
    std::function<void()> drive;
    std::function<void()> plug;
    std::function<std::string()> driven, plugged;
  };
  auto dial_state = [](const test_object& d) {
    return std::to_string(test_moving_transform(d.get()).rotation) + "@" + std::to_string(KX_dialknob_value(d.get()));
  };
  auto scale_state = [](const test_object& s) {
    return std::to_string(KX_potscale_position(s.get())) + "@" + std::to_string(KX_potscale_value(s.get()));
  };
  auto adi_state = [](const test_object& a) {
    const adi_view v = KX_adi_get_view(a.get());
    return std::to_string(v.roll_angle) + "/" + std::to_string(v.offset) + "/" + std::to_string(v.copies);
  };
  auto tape_state = [](const test_object& t) { return std::to_string(KX_tape_position(t.get())); };
  const pair_case cases[] = {
      {"dial in range", [] { Drive_Dial("INSTR", "dl", 42); }, [&] { through_plugs(*dial_twin, {{0, 42}}); },
       [&] { return dial_state(dial); }, [&] { return dial_state(dial_twin); }},
      {"dial above its range", [] { Drive_Dial("INSTR", "dl", 250); },
       [&] { through_plugs(*dial_twin, {{0, 250}}); }, [&] { return dial_state(dial); },
       [&] { return dial_state(dial_twin); }},
      {"scale", [] { Drive_Scale("INSTR", "sc", 7.5f); }, [&] { through_plugs(*scale_twin, {{0, 7.5f}}); },
       [&] { return scale_state(scale); }, [&] { return scale_state(scale_twin); }},
      {"scale below its range", [] { Drive_Scale("INSTR", "sc", -40); },
       [&] { through_plugs(*scale_twin, {{0, -40}}); }, [&] { return scale_state(scale); },
       [&] { return scale_state(scale_twin); }},
      {"adi: roll on plug 0, pitch on plug 1", [] { Drive_Adi("INSTR", "ad", 30, 5); },
       [&] { through_plugs(*adi_twin, {{0, 30}, {1, 5}}); }, [&] { return adi_state(adi); },
       [&] { return adi_state(adi_twin); }},
      {"tape", [] { Drive_Tape("INSTR", "tp", 123); }, [&] { through_plugs(*tape_twin, {{0, 123}}); },
       [&] { return tape_state(tape); }, [&] { return tape_state(tape_twin); }},
      {"light", [] { Drive_Light("INSTR", "lt", 3); }, [&] { through_plugs(light_twin, {{0, 3}}); },
       [&] { return shown(light, light_states); }, [&] { return shown(light_twin, light_twin_states); }},
      {"light off", [] { Drive_Light("INSTR", "lt", 0); }, [&] { through_plugs(light_twin, {{0, 0}}); },
       [&] { return shown(light, light_states); }, [&] { return shown(light_twin, light_twin_states); }},
  };
  // The cases run in order on the same objects, so "light off" starts from the light left at 3.
  // Each drive must change its object and then match its twin.
  for (const pair_case& c : cases) {
    const std::string before = c.driven();
    c.drive();
    c.plug();
    EXPECT_NE(c.driven(), before) << c.what << ": the drive changed the object";
    EXPECT_EQ(c.driven(), c.plugged()) << c.what;
  }
  // State 0 hides every state of the light.
  EXPECT_EQ(shown(light, light_states), "0:...");
  EXPECT_EQ(take_errors(), lines{});
  EXPECT_EQ(reports(), lines{}) << "a drive generates no event and writes no plug";
}

TEST_F(Drives, KnobsPotsButtonsAndSwitchesTakeTheirValuesThroughTheirClasses) {
  Drive_Knob("INSTR", "kb", 50);
  EXPECT_FLOAT_EQ(KX_dialknob_value(knob.get()), 50);
  // The knob shares the dial's range, so 50 becomes rotation 450.
  EXPECT_EQ(test_moving_transform(knob.get()).rotation, 450);
  Drive_Pot("INSTR", "pt", 6);
  EXPECT_FLOAT_EQ(KX_potscale_value(pot.get()), 6);
  Drive_Pot("INSTR", "pt", 60);
  EXPECT_FLOAT_EQ(KX_potscale_value(pot.get()), 10) << "held to the range";
  Drive_Button("INSTR", "bt", 2);
  EXPECT_EQ(shown(button, button_states), "2:.2.");
  Drive_Button("INSTR", "bt", 0);
  // Button states start at 1, so 0 is refused and state 2 stays.
  EXPECT_EQ(shown(button, button_states), "2:.2.") << "0 is no Button state";
  Drive_Switch("INSTR", "sw", 3);
  EXPECT_EQ(shown(switch_, switch_states), "3:..3");
  Drive_Switch("INSTR", "sw", 4);
  EXPECT_EQ(shown(switch_, switch_states), "3:..3") << "above the state count";
  // The most negative state is refused like the one above the count.
  Drive_Switch("INSTR", "sw", INT16_MIN);
  EXPECT_EQ(shown(switch_, switch_states), "3:..3");
  EXPECT_EQ(take_errors(), lines{});
}

TEST_F(Drives, ResetsGoBackToTheValueTheObjectWasMadeWith) {
  Drive_Scale("INSTR", "sc", 4);
  Drive_Scale("INSTR", "sc", 9);
  Reset_Scale("INSTR", "sc");
  // Two drives before the reset show that it does not restore the previous value.
  EXPECT_FLOAT_EQ(KX_potscale_value(scale.get()), 2) << "the description's initial value, not the value before the last drive";
  const float made_with = KX_dialknob_initial_value(dial.get());
  const int16_t made_at = test_moving_transform(dial.get()).rotation;
  Drive_Dial("INSTR", "dl", 80);
  Reset_Dial("INSTR", "dl");
  EXPECT_FLOAT_EQ(KX_dialknob_value(dial.get()), made_with);
  EXPECT_EQ(test_moving_transform(dial.get()).rotation, made_at);
}

// NaN values are dropped. Infinities are held to the range or wrapped, and neither reports an
// error.
TEST_F(Drives, ValuesThatAreNotNumbersLeaveTheInstrumentsAlone) {
  Drive_Dial("INSTR", "dl", 30);
  Drive_Scale("INSTR", "sc", 5);
  Drive_Tape("INSTR", "tp", 300);
  Drive_Adi("INSTR", "ad", 20, 10);
  const int16_t rotation = test_moving_transform(dial.get()).rotation;
  const float position = KX_potscale_position(scale.get()), tape_at = KX_tape_position(tape.get()), offset = KX_adi_get_view(adi.get()).offset;
  const int16_t roll = KX_adi_get_view(adi.get()).roll_angle;
  Drive_Dial("INSTR", "dl", kNaN);
  Drive_Knob("INSTR", "kb", kNaN);
  Drive_Scale("INSTR", "sc", kNaN);
  Drive_Tape("INSTR", "tp", kNaN);
  Drive_Adi("INSTR", "ad", kNaN, 4);
  Drive_Adi("INSTR", "ad", 4, kNaN);
  EXPECT_EQ(test_moving_transform(dial.get()).rotation, rotation);
  EXPECT_FLOAT_EQ(KX_potscale_position(scale.get()), position);
  EXPECT_FLOAT_EQ(KX_tape_position(tape.get()), tape_at);
  EXPECT_EQ(KX_adi_get_view(adi.get()).roll_angle, roll);
  EXPECT_FLOAT_EQ(KX_adi_get_view(adi.get()).offset, offset);
  // Infinities and huge values are held to the ranges or wrapped.
  Drive_Dial("INSTR", "dl", kInf);
  EXPECT_EQ(test_moving_transform(dial.get()).rotation, 900);
  Drive_Scale("INSTR", "sc", -kInf);
  EXPECT_FLOAT_EQ(KX_potscale_value(scale.get()), 2);
  Drive_Tape("INSTR", "tp", 3e38f);
  Drive_Adi("INSTR", "ad", 3e38f, -kInf);
  // However large the roll, the roll angle stays within 0..3600.
  EXPECT_GE(KX_adi_get_view(adi.get()).roll_angle, 0);
  EXPECT_LT(KX_adi_get_view(adi.get()).roll_angle, 3600);
  EXPECT_EQ(take_errors(), lines{});
}

TEST_F(Drives, BadNamesGetTheLookupsMessageAndChangeNothing) {
  const float value = KX_dialknob_value(dial.get());
  Drive_Dial("INSTR", "nothing", 10);
  Drive_Dial("INSTR", "sc", 10);
  // Null names still reach the lookup, which reports an empty object name.
  Reset_Dial(nullptr, nullptr);
  Drive_Scale("INSTR", "dl", 10);
  Drive_Light("INSTR", "bt", 1);
  Drive_Adi("NOFRAME", "ad", 1, 1);
  EXPECT_EQ(take_errors(), (lines{"Run error : Cannot find object [INSTR.nothing]\n",
                                  "Run error : Object [INSTR.sc] is not a Dial\n",
                                  "Run error : Object [] is not a Dial\n",
                                  "Run error : Object [INSTR.dl] is not a Scale\n",
                                  "Run error : Object [INSTR.bt] is not a Light\n",
                                  "Run error : Cannot find object [NOFRAME.ad]\n"}));
  EXPECT_FLOAT_EQ(KX_dialknob_value(dial.get()), value);
  EXPECT_FLOAT_EQ(KX_potscale_value(scale.get()), 2);
  EXPECT_EQ(shown(button, button_states), "1:1..");
}

TEST_F(Drives, EachRowHasItsNumberClassForwardingAndTrace) {
  struct row_case {
    ar_id id;
    int number;
    int class_code;
    bool forwards;
    std::function<void()> call;
    const char* line;
  };
  const row_case cases[] = {
      {AR_Drive_Menu, 149, 24, false, [] { Drive_Menu("INSTR", "mn", 0, 2, 0); },
       "Drive_Menu(\"INSTR\", \"mn\", AR_MENU_HIGHLIGHT, 2, 0 )\n"},
      {AR_Drive_Rotor, 122, 23, false, [] { Drive_Rotor("INSTR", "rt", 3); }, "Drive_Rotor( \"INSTR\", \"rt\", 3 )\n"},
      {AR_Drive_Scale, 26, 1, true, [] { Drive_Scale("INSTR", "sc", 3); },
       "Drive_Scale( \"INSTR\", \"sc\", 3.000000 )\n"},
      {AR_Reset_Scale, 27, 1, true, [] { Reset_Scale("INSTR", "sc"); }, "Reset_Scale( \"INSTR\", \"sc\" )\n"},
      {AR_Drive_Pot, 121, 14, true, [] { Drive_Pot("INSTR", "pt", 3); }, "Drive_Pot( \"INSTR\", \"pt\", 3.000000 )\n"},
      {AR_Drive_Dial, 24, 0, true, [] { Drive_Dial("INSTR", "dl", 1.5f); },
       "Drive_Dial( \"INSTR\", \"dl\", 1.500000 )\n"},
      {AR_Reset_Dial, 25, 0, true, [] { Reset_Dial("INSTR", "dl"); }, "Reset_Dial( \"INSTR\", \"dl\" )\n"},
      {AR_Drive_Knob, 120, 15, true, [] { Drive_Knob("INSTR", "kb", 2); },
       "Drive_Knob( \"INSTR\", \"kb\", 2.000000 )\n"},
      {AR_Drive_Light, 30, 6, false, [] { Drive_Light("INSTR", "lt", 2); }, "Drive_Light( \"INSTR\", \"lt\", 2 )\n"},
      {AR_Drive_Button, 118, 16, false, [] { Drive_Button("INSTR", "bt", 2); },
       "Drive_Button( \"INSTR\", \"bt\", 2 )\n"},
      {AR_Drive_Switch, 119, 17, false, [] { Drive_Switch("INSTR", "sw", 2); },
       "Drive_Switch( \"INSTR\", \"sw\", 2 )\n"},
      {AR_Drive_Barchart, 32, 2, true, [] { Drive_Barchart("INSTR", "bc", 0.25f); },
       "Drive_Barchart( \"INSTR\", \"bc\", 0.250000 )\n"},
      {AR_Drive_Adi, 31, 4, false, [] { Drive_Adi("INSTR", "ad", 30, 5); },
       "Drive_Adi( \"INSTR\", \"ad\", 30.000000, 5.000000 )\n"},
      {AR_Drive_Tape, 28, 3, false, [] { Drive_Tape("INSTR", "tp", 7); }, "Drive_Tape( \"INSTR\", \"tp\", 7.000000 )\n"},
      {AR_Move_Object, 9, 35, true, [] { Move_Object("", "INSTR", 0.5f, 0.25f); },
       "Move_Object(\"\", \"INSTR\", 0.500000, 0.250000 )\n"},
  };
  for (const row_case& c : cases) {
    const ar_row& row = KX_ar_row(c.id);
    EXPECT_TRUE(ar_has_number(row, c.number)) << row.name;
    EXPECT_EQ(KX_class_number(row.class_code), c.class_code) << row.name;
    EXPECT_EQ(row.form, ar_form::frame_object) << row.name;
    EXPECT_TRUE(row.flags & AR_COLLECTIONS) << row.name;
    EXPECT_EQ((row.flags & AR_FORWARDS) != 0, c.forwards) << row.name;
    EXPECT_EQ(row.forward, c.forwards ? c.number : 0) << row.name;
    // Clears earlier traces so that only this call's line is searched. A forwarding row forwards
    // under its own number, and any other row has 0.
    traced();
    c.call();
    EXPECT_NE(traced().find(c.line), std::string::npos) << row.name;
  }
  EXPECT_EQ(take_errors(), lines{});
}

TEST_F(Drives, ACollectionDrivesEveryMember) {
  // A collection's name takes the object position when the frame is empty.
  Add_To_Collection("NEEDLES", "INSTR", "dl");
  Add_To_Collection("NEEDLES", "INSTR", "dl_plug");
  Drive_Dial("", "NEEDLES", 60);
  EXPECT_FLOAT_EQ(KX_dialknob_value(dial.get()), 60);
  EXPECT_FLOAT_EQ(KX_dialknob_value(dial_twin.get()), 60);
  // The collection's name also works in the frame position with an empty object name.
  Reset_Dial("NEEDLES", "");
  EXPECT_FLOAT_EQ(KX_dialknob_value(dial.get()), KX_dialknob_initial_value(dial.get()));
  EXPECT_FLOAT_EQ(KX_dialknob_value(dial_twin.get()), KX_dialknob_initial_value(dial_twin.get()));
  EXPECT_EQ(take_errors(), lines{});
}

TEST_F(Drives, TheTapeDrawsOnItsFramesLayer) {
  kxgl_record_clear();
  Drive_Tape("INSTR", "tp", 500);
  bool selected = false;
  for (const Kxgl_Record_Call& call : kxgl_record_calls())
    if (call.slot == "select_layer" && call.args == std::to_string(tape->frame->layer_mask)) selected = true;
  EXPECT_TRUE(selected) << kxgl_record_text();
  EXPECT_FLOAT_EQ(KX_tape_value(tape.get()), 500);
}

TEST_F(Drives, RotorsAndBarchartsAreDrivenThroughTheirClassSlots) {
  Drive_Rotor("INSTR", "rt", 4);
  Drive_Barchart("INSTR", "bc", 0.75f);
  // Swapped names reach a class of the wrong kind, and the lookup refuses them with a message
  // each.
  Drive_Rotor("INSTR", "bc", 1);
  Drive_Barchart("INSTR", "rt", 1);
  EXPECT_EQ(rotor.drives, lines{"position 4"});
  EXPECT_EQ(barchart.drives, lines{"value 0.75"});
  EXPECT_EQ(take_errors(), (lines{"Run error : Object [INSTR.bc] is not a Rotor\n",
                                  "Run error : Object [INSTR.rt] is not a Barchart\n"}));
}

TEST_F(Drives, MenuSelectSetsTheItemUnhighlightedThenHighlightAndSelectEventsAndBothPlugs) {
  Plug_Record plugs = probe_sends();
  menu.plugs = &plugs;
  clear_reports();
  // Select with events on: the menu's bytes give item 2 unhighlighted, then the highlight event,
  // plug 0, the select event and plug 1, each carrying item 2.
  Drive_Menu("INSTR", "mn", AR_MENU_SELECT, 2, 1);
  menu.plugs = nullptr;
  EXPECT_EQ(menu.item, 2);
  EXPECT_EQ(menu.highlight, 0);
  EXPECT_EQ(reports(), (lines{"event:MENU_HIGHLIGHT|mn|HDG|2", "send:0=2", "event:MENU_SELECT|mn|HDG|2", "send:1=2"}));
}

TEST_F(Drives, MenuEventsFollowTheDescriptionsBytesAndTheEventsFlag) {
  struct menu_case {
    const char* what;
    uint8_t highlight_events, select_unhighlights;
    int16_t action, state, events;
    int32_t highlight;
    lines reported;
  };
  const menu_case cases[] = {
      {"events 0: the menu changes only", 1, 1, AR_MENU_SELECT, 3, 0, 0, {}},
      {"a highlight without the byte generates nothing", 0, 1, AR_MENU_HIGHLIGHT, 3, 1, 1, {}},
      {"a highlight with it", 1, 0, AR_MENU_HIGHLIGHT, 1, 1, 1, {"event:MENU_HIGHLIGHT|mn|ALT|1"}},
      {"a select keeps the highlight without the other byte", 0, 0, AR_MENU_SELECT, 3, 1, 1,
       {"event:MENU_SELECT|mn|NAV|3"}},
  };
  for (const menu_case& c : cases) {
    // Every case starts from item 2 with highlight 5, so each change comes from the case itself.
    menu.item = 2;
    menu.highlight = 5;
    menu_highlight_events = c.highlight_events;
    menu_select_unhighlights = c.select_unhighlights;
    clear_reports();
    Drive_Menu("INSTR", "mn", c.action, c.state, c.events);
    EXPECT_EQ(menu.item, c.state) << c.what;
    EXPECT_EQ(menu.highlight, c.highlight) << c.what;
    EXPECT_EQ(reports(), c.reported) << c.what;
  }
  EXPECT_EQ(fatals(), lines{});
}

TEST_F(Drives, ABadMenuStateOrActionGoesToTheFatalChannelAfterTheTrace) {
  // State 0 and state 4 fall outside items 1..3, and actions 7 and 2 are neither action. Every
  // state here is checked before its action.
  const int16_t bad[][2] = {{AR_MENU_SELECT, 0}, {AR_MENU_HIGHLIGHT, 4}, {7, 1}, {2, 2}};
  for (const auto& b : bad) Drive_Menu("INSTR", "mn", b[0], b[1], 1);
  EXPECT_EQ(fatals(), (lines{"Run error : Bad state number for device [mn]\n",
                           "Run error : Bad state number for device [mn]\n", "Run error : Bad action for device [mn]\n",
                           "Run error : Bad action for device [mn]\n"}));
  EXPECT_EQ(menu.item, 1) << "nothing changed";
  EXPECT_EQ(reports(), lines{}) << "no event";
  const std::string all = traced();
  // The trace is printed before the fatal report, naming the unknown action.
  EXPECT_NE(all.find("Drive_Menu(\"INSTR\", \"mn\", UNKNOWN_ACTION, 1, 1 )\n"), std::string::npos) << all;
  EXPECT_EQ(take_errors(), lines{});
}

TEST_F(Drives, APeersBadMenuCallIsAnErrorAndTheRunGoesOn) {
  ar_value state0[] = {{.text = "INSTR"}, {.text = "mn"}, {.i = AR_MENU_SELECT}, {.i = 0}, {.i = 1}};
  // The final true marks the call as coming from a peer, so its bad menu calls are errors and not
  // fatal.
  KX_call_ar_row(KX_ar_row(AR_Drive_Menu), state0, true);
  ar_value action9[] = {{.text = "INSTR"}, {.text = "mn"}, {.i = 9}, {.i = 1}, {.i = 1}};
  KX_call_ar_row(KX_ar_row(AR_Drive_Menu), action9, true);
  EXPECT_EQ(fatals(), lines{});
  EXPECT_EQ(take_errors(), (lines{"Run error : Bad state number for device [mn]\n",
                                  "Run error : Bad action for device [mn]\n"}));
  ar_value good[] = {{.text = "INSTR"}, {.text = "mn"}, {.i = AR_MENU_HIGHLIGHT}, {.i = 3}, {.i = 0}};
  KX_call_ar_row(KX_ar_row(AR_Drive_Menu), good, true);
  EXPECT_EQ(menu.item, 3) << "the next call still runs";
}

TEST_F(Drives, AMenuClassWithoutItsDriveSlotsIsLeftAlone) {
  // The rotor stand-in, re-badged: a Menu by code that cannot be driven.
  const class_record bare_menu = {.class_code = KX_CLASS_MENU, .class_name = "Menu", .own_viewport = 0, .plug_count = 2};
  const class_record* own = rotor.cls;
  rotor.cls = &bare_menu;
  // State 9 would be refused by a menu that could be driven. Without its slots this one is left
  // alone before any check.
  Drive_Menu("INSTR", "rt", AR_MENU_SELECT, 9, 1);
  rotor.cls = own;
  EXPECT_EQ(fatals(), lines{});
  EXPECT_EQ(take_errors(), lines{});
  EXPECT_EQ(reports(), lines{});
}

TEST_F(Drives, MoveObjectMovesFramesOnlyAndRefusesEverythingElse) {
  auto* frame = static_cast<frame_instance*>(KX_find_object("", "INSTR", KX_CLASS_FRAME));
  ASSERT_NE(frame, nullptr);
  const float scale_x = frame->frame_transform.scale_x;
  const int16_t rotation = frame->frame_transform.rotation;
  Move_Object("", "INSTR", 0.5f, 0.25f);
  // With this CRT window, a fraction of 0.5 becomes 500.
  EXPECT_FLOAT_EQ(frame->frame_transform.x, 500) << "a fraction of the CRT's window";
  EXPECT_FLOAT_EQ(frame->frame_transform.y, 250);
  EXPECT_FLOAT_EQ(frame->frame_transform.scale_x, scale_x);
  EXPECT_EQ(frame->frame_transform.rotation, rotation);
  // A button is found but is no frame, so it gets only Move_Object's refusal. A missing object
  // gets the lookup's message as well.
  Move_Object("INSTR", "bt", 1, 1);
  Move_Object("INSTR", "nothing", 1, 1);
  EXPECT_EQ(take_errors(), (lines{"Run error  : Cannot perform Move_Object on device [bt]\n",
                                  "Run error : Cannot find object [INSTR.nothing]\n",
                                  "Run error  : Cannot perform Move_Object on device [nothing]\n"}));
  // NaN and infinite positions each report an error and leave the frame where it was.
  Move_Object("", "INSTR", kNaN, 0.5f);
  Move_Object("", "INSTR", 0.5f, kInf);
  EXPECT_EQ(take_errors().size(), 2u);
  EXPECT_FLOAT_EQ(frame->frame_transform.x, 500) << "the frame stays";
  EXPECT_FLOAT_EQ(frame->frame_transform.y, 250);
}

}  // namespace
