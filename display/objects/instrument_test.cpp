/*
 * Checks the helpers that turn instrument values into integers, and how instrument classes behave
 * when they are made without a description. The first test runs each value through KX_trunc_int
 * and KX_trunc_long. The second builds six objects inside the fixture's load and expects one error
 * line for each. It then drives every object and expects neither redraw notes nor reports.
 */
#include "display/objects/instrument.h"

#include <cmath>
#include <limits>

#include "display/objects/adi.h"
#include "display/objects/button.h"
#include "display/objects/dial.h"
#include "display/objects/field.h"
#include "display/objects/instrument_panel.h"
#include "display/objects/node_tree.h"
#include "display/objects/scale.h"
#include "display/objects/tape.h"

namespace {

using lines = std::vector<std::string>;

// Values are cut toward zero and held at the type's limits, and NaN gives 0. 3e9 fits in 64 bits,
// so the long form gives 3000000000 while the int form stops at INT32_MAX; 1e30 reaches the limit
// of both.
TEST(Instrument, ValuesBecomeIntegersTowardZeroAndHeldAtTheRange) {
  struct trunc_case {
    double value;
    int32_t as_int;
    int64_t as_long;
  };
  const double inf = std::numeric_limits<double>::infinity();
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
    // Streaming the value names the failing case in the message.
    EXPECT_EQ(KX_trunc_int(c.value), c.as_int) << c.value;
    EXPECT_EQ(KX_trunc_long(c.value), c.as_long) << c.value;
  }
}

using Instruments = InstrumentTest;

// Every class made without its description says so and then ignores what is
// asked of it.
TEST_F(Instruments, ObjectsWithoutDescriptionsAreReportedAndInert) {
  bslite_object light{};
  dial_object knob{};
  scale_object pot{};
  tape_object tape{};
  adi_object adi{};
  field_object field{};
  // Each create is closed by KX_end_object_gnode before the next starts, so every object ends its
  // own node.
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
  EXPECT_EQ(take_errors(), (lines{"Object <> of class Light has no description\n",
                                  "Object <> of class Knob has no description\n",
                                  "Object <> of class Potentiometer has no description\n",
                                  "Object <> of class Tape has no description\n",
                                  "Object <> of class ADI has no description\n",
                                  "Object <> of class Output Field has no description\n"}));
  // Each call below must do nothing on an object that has no description: no redraw is noted and
  // nothing is reported.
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

}  // namespace
