// The instrument drives on the panel's own frame MAIN: a drive leaves an
// instrument exactly as the same value arriving on its plugs does.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "actions/actions.h"
#include "app/frame_main.h"
#include "app/panel_in_process_test_support.h"
#include "display/classes/adi_private.h"
#include "display/classes/dial_private.h"
#include "display/frames/crt.h"
#include "display/model/lookup.h"
#include "support/util/msg.h"

namespace {

// Collects every message sent to the error hook into `errors`, so that a test can require that no
// run error occurred, or that exactly the expected texts did.
class PanelDrives : public panel_in_process::PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    if (IsSkipped()) return;
    errors.clear();
    // The hook is process-wide: the previous one is kept so that `TearDown` can put it back for
    // other suites.
    saved_error = msg_error_hook;
    msg_error_hook = keep_error;
  }
  void TearDown() override { msg_error_hook = saved_error; }
  // Formats the message like `printf` into 512 bytes; `vsnprintf` truncates longer messages.
  static int keep_error(const char* format, ...) {
    char text[512];
    va_list ap;
    va_start(ap, format);
    vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    errors.push_back(text);
    return 0;
  }
  // Static, because the hook is a plain function pointer that can reach only static state.
  static inline std::vector<std::string> errors;
  msg_print_fn saved_error = nullptr;
};

// The value and the needle's rotation together, so a single string comparison checks both what was
// stored and how it is drawn.
std::string dial_state(const dial_object& d) {
  return std::to_string(d.value) + "@" + std::to_string(d.moving.transform.rotation);
}

// The inputs (`roll`, `pitch`) together with what the ADI derives from them, so that matching
// strings prove identical drawing state.
std::string adi_state(const adi_object& a) {
  return std::to_string(a.roll) + "," + std::to_string(a.pitch) + " -> " + std::to_string(a.roll_angle) + "/" +
         std::to_string(a.offset) + "/" + std::to_string(a.copies);
}

TEST_F(PanelDrives, DriveDialSetsTheAirSpeedNeedleAsItsPlugValueDoes) {
  frame_MAIN_block* b = block();
  ASSERT_NE(b, nullptr);
  dial_object& needle = b->air_spd_dl1;
  // A pass of the plug update: the needle shows the Stimulation channel's value.
  panel_in_process::step(1500);
  const float from_plug = needle.value;
  const std::string by_plug = dial_state(needle);
  // Moved 100 away first, so that the drive back below can be shown to restore the state rather
  // than merely leave it unchanged.
  Drive_Dial("MAIN", "air_spd_dl1", from_plug + 100);
  EXPECT_NE(dial_state(needle), by_plug);
  Drive_Dial("MAIN", "air_spd_dl1", from_plug);
  EXPECT_EQ(dial_state(needle), by_plug);
  // And the other way round: a value driven is the value the plug shows.
  panel_in_process::step(700);
  const std::string by_plug_again = dial_state(needle);
  const float value = needle.value;
  // Reset first, so that the drive alone must rebuild the state the plug update produced.
  Reset_Dial("MAIN", "air_spd_dl1");
  Drive_Dial("MAIN", "air_spd_dl1", value);
  EXPECT_EQ(dial_state(needle), by_plug_again);
  EXPECT_EQ(errors, std::vector<std::string>{});
}

TEST_F(PanelDrives, DriveAdiSetsTheBallAsRollOnPlugZeroAndPitchOnPlugOneDo) {
  frame_MAIN_block* b = block();
  ASSERT_NE(b, nullptr);
  adi_object& ball = b->adi_adi;
  panel_in_process::step(2300);
  const float roll = ball.roll, pitch = ball.pitch;
  const std::string by_plugs = adi_state(ball);
  // Different offsets for roll and pitch, so that swapped arguments would leave a different ball.
  Drive_Adi("MAIN", "adi_adi", roll + 40, pitch - 20);
  EXPECT_NE(adi_state(ball), by_plugs);
  Drive_Adi("MAIN", "adi_adi", roll, pitch);
  EXPECT_EQ(adi_state(ball), by_plugs) << "roll first, pitch second in the call";
  EXPECT_EQ(errors, std::vector<std::string>{});
}

// Each mismatched lookup reports exactly one error naming frame and object, with a trailing
// newline.
TEST_F(PanelDrives, ADriveOnTheWrongObjectIsRefusedByTheLookup) {
  Drive_Dial("MAIN", "adi_adi", 3);
  Drive_Adi("MAIN", "air_spd_dl1", 1, 2);
  EXPECT_EQ(errors, (std::vector<std::string>{"Run error : Object [MAIN.adi_adi] is not a Dial\n",
                                              "Run error : Object [MAIN.air_spd_dl1] is not an ADI\n"}));
}

}  // namespace
