/*
 * Tests for what the instrument classes share, run through the instrument panel test support:
 * truncation of channel values to integers, objects whose description is missing or incomplete,
 * and which plug each class reads. A missing or unusable description must log one error per
 * object, after which every setter leaves both the redraw notes and the reports empty. The receive
 * test loads one fresh object per case and attaches a plug record by hand, then checks where the
 * moving part goes and which draw that notes.
 */
#include "display/classes/instrument.h"

#include <cmath>
#include <limits>

#include "display/classes/adi_private.h"
#include "display/classes/button.h"
#include "display/model/class_record.h"
#include "display/classes/dial_private.h"
#include "display/classes/field/field.h"
#include "display/classes/adi.h"
#include "display/classes/button_private.h"
#include "display/classes/dial.h"
#include "display/classes/field/field_private.h"
#include "display/classes/field/field_case_test_support.h"
#include "display/test_support/instrument_panel_test_support.h"
#include "display/model/node_tree.h"
#include "display/test_support/probe_channel_test_support.h"
#include "display/classes/scale_private.h"
#include "display/classes/tape_private.h"

namespace {

using lines = std::vector<std::string>;

TEST(Instrument, ValuesBecomeIntegersTowardZeroAndHeldAtTheRange) {
  struct trunc_case {
    double value;
    int32_t as_int;
    int64_t as_long;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // Each case gives one double and what each conversion must return. 3e9 is beyond int32, so
  // KX_trunc_int holds it at INT32_MAX while KX_trunc_long keeps it. 1e30 is held at the top of
  // both ranges, minus infinity at the bottom of both, and NaN gives 0 in both.
  const trunc_case cases[] = {
      {2.9, 2, 2},
      {-0.5, 0, 0},
      {-7.9, -7, -7},
      {3e9, INT32_MAX, 3000000000},
      {-3e9, INT32_MIN, -3000000000},
      {1e30, INT32_MAX, INT64_MAX},
      {-inf, INT32_MIN, INT64_MIN},
      {std::nan(""), 0, 0},
  };
  for (const trunc_case& c : cases) {
    EXPECT_EQ(KX_trunc_int(c.value), c.as_int) << c.value;
    EXPECT_EQ(KX_trunc_long(c.value), c.as_long) << c.value;
  }
}

using Instruments = InstrumentTest;

// Every class made without its description says so and then ignores what is
// asked of it.
TEST_F(Instruments, ObjectsWithoutDescriptionsAreReportedAndInert) {
  // One zero-initialised local per class. Each is created with a null description and closed with
  // KX_end_object_gnode before the next one starts.
  bslite_object light{};
  dial_object knob{};
  scale_object pot{};
  tape_object tape{};
  adi_object adi{};
  field_object field{};
  load([&] {
    KX_light_create(&light, nullptr, nullptr);
    KX_end_object_gnode();
    KX_knob_create(&knob, nullptr);
    KX_end_object_gnode();
    KX_pot_create(&pot, nullptr);
    KX_end_object_gnode();
    KX_tape_create(&tape, nullptr);
    KX_end_object_gnode();
    KX_adi_create(&adi, nullptr);
    KX_end_object_gnode();
    KX_output_field_create(&field, nullptr, nullptr, nullptr, nullptr, nullptr);
    KX_end_object_gnode();
  });
  // Without a description an object has no name, so each message shows "<>"; the list also fixes
  // the order of creation.
  EXPECT_EQ(take_errors(), (lines{"Object <> of class Light has no description\n",
                                  "Object <> of class Knob has no description\n",
                                  "Object <> of class Potentiometer has no description\n",
                                  "Object <> of class Tape has no description\n",
                                  "Object <> of class ADI has no description\n",
                                  "Object <> of class Output Field has no description\n"}));
  // On a usable object each of these calls would note a redraw or send a report, so two empty logs
  // show that every object stayed inert.
  KX_bslite_set_state(&light, 1);
  KX_dialknob_set_value(&knob, 1);
  KX_knob_push(&knob, 2, 1, 1);
  KX_potscale_set_value(&pot, 1);
  KX_pot_push(&pot, 2, 1, 1);
  KX_tape_set_value(&tape, 1);
  KX_adi_set_attitude(&adi, 1, 1);
  KX_field_write_number(&field, 1, 1);
  KX_field_write_string(&field, "x");
  KX_field_clear(&field);
  EXPECT_EQ(redraw_notes(), lines{});
  EXPECT_EQ(reports(), lines{});
}

// Descriptions that lack what the class cannot do without: a Tape with
// neither range nor period, a field given no text buffer.
TEST_F(Instruments, IncompleteDescriptionsAreReportedAndInert) {
  static tape_desc bare_tape{};
  bare_tape.head.name = "bare_tape";
  tape_object tape{};
  // The field gets a description and a format, but null where the create call takes its text
  // buffer.
  field_case bufferless({template_item("II", 2, 0, KX_ITEM_UNSIGNED)}, 2);
  bufferless.desc.head.name = "bufferless";
  load([&] {
    KX_tape_create(&tape, &bare_tape);
    // The Tape is closed with a moving part, since a Tape shows its moving part through its
    // window.
    end_object_with_moving_part();
    KX_output_field_create(&bufferless.field, &bufferless.desc, nullptr, nullptr, bufferless.format.get(), nullptr);
    KX_end_object_gnode();
  });
  EXPECT_EQ(take_errors(), (lines{"Object <bare_tape> of class Tape has an incomplete description\n",
                                  "Object <bufferless> of class Output Field has an incomplete description\n"}));
  KX_tape_set_value(&tape, 5);
  KX_field_write_number(&bufferless.field, 5, 1);
  KX_field_write_string(&bufferless.field, "7");
  KX_field_clear(&bufferless.field);
  EXPECT_EQ(redraw_notes(), lines{});
}

// A display-only class reads its plug 0, an input class its state plug (-14)
// and not its output plug 0; a new value moves the moving part, an unchanged
// member is not read again, and nothing is reported.
TEST_F(Instruments, ReceivedValuesMoveTheMovingPartWithoutReporting) {
  static const tape_range range = {0, 100};
  static tape_desc tape_d{};
  tape_d.head.name = "tape";
  tape_d.head.box[1] = tape_d.head.box[3] = 1000;
  tape_d.range = &range;
  tape_d.vertical = 1;
  // 200 units over the range 0 to 100 is two per value, and the scale's 200 at maximum 100 is the
  // same ratio. So the value 30 moves either part to 60, and a case whose class does not read that
  // plug leaves it at 0.
  tape_d.extent_a = 200;  // two units a value
  tape_d.window[1] = tape_d.window[3] = 1000;
  static scale_desc scale_d{};
  scale_d.head.name = "scale";
  scale_d.head.box[1] = scale_d.head.box[3] = 1000;
  scale_d.position_at_maximum = 200;
  scale_d.maximum = 100;
  struct receive_case {
    const char* what;
    int32_t plug;
    bool tape;
    void (*create_scale)(gobject*, const scale_desc*);
    float shown;  // the moving coordinate after the value 30
  };
  const receive_case cases[] = {
      {"a Scale reads plug 0", 0, false, KX_scale_create, 60},
      {"a Scale not the state plug", -14, false, KX_scale_create, 0},
      {"a Potentiometer reads its state plug", -14, false, KX_pot_create, 60},
      {"a Potentiometer not its output plug", 0, false, KX_pot_create, 0},
      {"a Tape reads plug 0", 0, true, nullptr, 60},
  };
  probe_channel member;
  for (const receive_case& c : cases) {
    scale_object scale{};
    tape_object tape{};
    // Scales and Potentiometers are both kept in a scale_object, so one local serves both creator
    // functions; o is the object the class calls go through.
    gobject* o = c.tape ? static_cast<gobject*>(&tape) : &scale;
    load([&] {
      if (c.tape) {
        KX_tape_create(&tape, &tape_d);
      } else {
        c.create_scale(&scale, &scale_d);
      }
      end_object_with_moving_part();
    });
    const float* moving = c.tape ? tape.coordinate : scale.coordinate;
    // The plug record is a local with a single receive entry, the probe member's entry for the
    // case's plug. It stays attached to the object only for this case.
    Plug_Record plugs = probe_sends();
    Plug_Entry entry = member.entry(c.plug);
    plugs.receive_entries = &entry;
    o->plugs = &plugs;
    member.write(30);
    o->cls->receive_plugs(o);
    EXPECT_FLOAT_EQ(*moving, c.shown) << c.what;
    // A part that moved notes one draw of the object's moving node; a plug the class does not read
    // notes nothing.
    EXPECT_EQ(redraw_notes(), c.shown != 0 ? lines{std::string("draw:") + o->name + "/moving"} : lines{}) << c.what;
    probe_seen(plugs);
    // probe_seen marks the channel as seen, so the 70 poked into the member must not reach the
    // part on the next receive.
    member.poke(70);
    o->cls->receive_plugs(o);
    EXPECT_FLOAT_EQ(*moving, c.shown) << c.what << ": an unchanged member is not read again";
    // The plugs pointer is cleared before the local record goes out of scope. The frame is removed
    // so that the next case loads into a new one.
    o->plugs = nullptr;
    KX_remove_named_frame("", "INSTR");
  }
  // Checked once, after every case: receiving values never reports.
  EXPECT_EQ(reports(), lines{});
}

}  // namespace
