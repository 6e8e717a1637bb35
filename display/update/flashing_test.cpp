/*
 * Tests flashing on the PANEL lamp. The fixture sets the iteration clock to zero, and teardown
 * stops the lamp's flash so no record carries over to the next test. shown_at moves the clock,
 * runs one flashing update and reports whether the lamp is visible.
 */
#include "display/update/flashing.h"

#include "display/update/redraw.h"
#include "display/test_support/test_panel_test_support.h"
#include "display/update/update_state.h"

namespace {

class Flashing : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    KX_get_frame("", "PANEL", 0, FOREGROUND_FRAME);
    lamp = &panel()->lamp;
    KX_iteration_time = time_val{0, 0};
  }
  void TearDown() override {
    KX_stop_flash(lamp);
    DisplayTest::TearDown();
  }
  // Moves the iteration clock and runs the flashing of that iteration.
  bool shown_at(int32_t ms) {
    // Milliseconds are split into seconds and microseconds; for example, 2249 becomes {2, 249000}.
    KX_iteration_time = time_val{ms / 1000, (ms % 1000) * 1000};
    KX_update_flashing();
    return !(lamp->state_flags & KX_HIDDEN);
  }
  gobject* lamp = nullptr;
};

TEST_F(Flashing, PeriodAndDutyGiveTheOnAndOffTimes) {
  const struct {
    int32_t period, duty, on, off;
  } cases[] = {
      {1000, 25, 250, 750}, {0, 50, 0, 1}, {1000, 150, 1000, 0}, {1000, -5, 0, 1000}, {3, 50, 1, 2},
  };
  for (const auto& c : cases) {
    KX_start_flash(lamp, c.period, c.duty);
    int32_t on = -1, off = -1;
    ASSERT_TRUE(KX_get_flash_times(lamp, &on, &off));
    EXPECT_EQ(on, c.on) << c.period << "/" << c.duty;
    EXPECT_EQ(off, c.off) << c.period << "/" << c.duty;
  }
}

TEST_F(Flashing, TogglesWithTheIterationClock) {
  KX_start_flash(lamp, 1000, 25);
  EXPECT_TRUE(shown_at(0));
  EXPECT_TRUE(shown_at(249));
  // At 250 the 250 ms on time has elapsed: the lamp hides and its phase starts at 250. At 1000 the
  // 750 ms off time has elapsed and the lamp shows again.
  EXPECT_FALSE(shown_at(250));
  EXPECT_FALSE(shown_at(999));
  EXPECT_TRUE(shown_at(1000));
  EXPECT_FALSE(shown_at(1250));
  // Starting again changes the times and keeps the phase.
  KX_start_flash(lamp, 2000, 50);
  // The phase began hidden at 1250, and the new off time is 1000, so the lamp stays hidden until
  // 2250.
  EXPECT_FALSE(shown_at(2249));
  EXPECT_TRUE(shown_at(2250));
  KX_stop_flash(lamp);
  EXPECT_FALSE(KX_get_flash_times(lamp, nullptr, nullptr));
}

TEST_F(Flashing, StoppingShowsTheObjectUnloadingDoesNot) {
  KX_start_flash(lamp, 1000, 50);
  shown_at(500);
  ASSERT_TRUE(lamp->state_flags & KX_HIDDEN);
  KX_stop_flash(lamp);
  EXPECT_FALSE(lamp->state_flags & KX_HIDDEN);

  KX_start_flash(lamp, 1000, 50);
  shown_at(500);
  KX_stop_frame_flashing(lamp->frame);
  // Unloading drops the record but leaves the lamp hidden.
  EXPECT_TRUE(lamp->state_flags & KX_HIDDEN);
  EXPECT_FALSE(KX_get_flash_times(lamp, nullptr, nullptr));
}

TEST_F(Flashing, TimingFollowsTheDescriptionWithoutRestartingThePhase) {
  KX_start_flash(lamp, 1000, 50);
  shown_at(500);
  lamp_desc.head.flash_period = 400;
  lamp_desc.head.flash_duty = 25;
  KX_update_flash_timing(lamp);
  lamp_desc.head.flash_period = 1000;
  lamp_desc.head.flash_duty = 50;
  int32_t on = 0, off = 0;
  KX_get_flash_times(lamp, &on, &off);
  // 25 % of 400 gives on 100 and off 300. The record kept these values although the description
  // was set back before they were read.
  EXPECT_EQ(on, 100);
  EXPECT_EQ(off, 300);
  // The phase began hidden at 500 and the off time is 300, so the lamp shows at 800.
  EXPECT_FALSE(shown_at(799));
  EXPECT_TRUE(shown_at(800));
}

}  // namespace
