/*
 * Tests draw rates on the test panel. The fixture installs a test clock at 1000 ms, loads the
 * PANEL frame, draws it once and clears the log, so each test starts with nothing dirty. Each
 * iteration runs the rate tick before the redraw, as the update cycle does, and counts the drawing
 * notes of one object. Teardown resets the rate module before it removes the clock.
 */
#include "display/update/draw_rates.h"

#include <algorithm>

#include "display/update/redraw.h"
#include "display/test_support/test_panel_test_support.h"
#include "display/update/update_cycle.h"

namespace {

class DrawRates : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    install_test_clock(1000);
    KX_get_frame("", "PANEL", 0, FOREGROUND_FRAME);
    p = panel();
    redraw(root);
    clear_drawing_log();
  }
  void TearDown() override {
    KX_draw_rates_reset_for_tests();
    remove_test_clock();
    DisplayTest::TearDown();
  }
  // One iteration: the draw-rate tick, then the redraw; how often the
  // object was drawn in it.
  int iterate(const char* object) {
    // kx_draw_rates stays null until a rate is first set, so tests that set none skip the tick.
    if (kx_draw_rates) kx_draw_rates->tick();
    clear_drawing_log();
    redraw(root);
    const auto lines = notes(drawn(object));
    return static_cast<int>(lines.size());
  }
  panel_block* p = nullptr;
};

TEST_F(DrawRates, AnObjectChangedEveryIterationIsDrawnOncePerPeriod) {
  Set_Object_Draw_Rate("PANEL", "lamp", 500);
  EXPECT_TRUE(p->lamp.state_flags & KX_RATE_CONTROLLED);
  EXPECT_EQ(KX_draw_rates_in_use, 1);
  int draws = 0;
  // With 10 ms steps and a 500 ms period, the second's worth of iterations contains two ends of
  // period. The lamp is marked dirty in every iteration but is drawn only twice.
  for (int i = 0; i < 100; ++i) {  // one second of 10 ms iterations
    test_clock_ms += 10;
    KX_set_gnode_dirty(&p->lamp, KX_REDRAW_LAYERS);
    draws += iterate("lamp");
  }
  EXPECT_EQ(draws, 2);
}

TEST_F(DrawRates, AChangeBelowDuringThePeriodWaitsForALaterChange) {
  Set_Object_Draw_Rate("PANEL", "main_go", 500);
  test_clock_ms += 100;
  KX_set_gnode_dirty(&p->needle, KX_REDRAW_LAYERS);  // dropped: the period runs
  int draws = 0;
  // The rate sits on main_go, above the needle. With no new mark, 60 iterations draw nothing even
  // after the period has run out.
  for (int i = 0; i < 60; ++i, test_clock_ms += 10) draws += iterate("needle");
  EXPECT_EQ(draws, 0);
  // Changed in every iteration, it is drawn when each period runs out.
  for (int i = 0; i < 100; ++i, test_clock_ms += 10) {
    KX_set_gnode_dirty(&p->needle, KX_REDRAW_LAYERS);
    draws += iterate("needle");
  }
  EXPECT_EQ(draws, 2);
}

TEST_F(DrawRates, CancellingAppliesTheHeldRequestAtOnceAndZeroOnlyCancels) {
  Set_Object_Draw_Rate("PANEL", "lamp", 500);
  KX_set_gnode_dirty(&p->lamp, KX_REDRAW_LAYERS);
  // Inside the period the request is held, so nothing is drawn.
  EXPECT_EQ(iterate("lamp"), 0);
  Cancel_Object_Draw_Rate("PANEL", "lamp");
  EXPECT_FALSE(p->lamp.state_flags & KX_RATE_CONTROLLED);
  EXPECT_EQ(KX_draw_rates_in_use, 0);
  // Cancelling applies the held request: the lamp draws in the next iteration without a new mark.
  EXPECT_EQ(iterate("lamp"), 1);

  Set_Object_Draw_Rate("PANEL", "lamp", 500);
  // A period of 0 only removes the rate; it sets none.
  Set_Object_Draw_Rate("PANEL", "lamp", 0);
  EXPECT_FALSE(p->lamp.state_flags & KX_RATE_CONTROLLED);
  KX_set_gnode_dirty(&p->lamp, KX_REDRAW_LAYERS);
  EXPECT_EQ(iterate("lamp"), 1);
}

TEST_F(DrawRates, RemovingTheFrameDropsItsLimits) {
  Set_Object_Draw_Rate("PANEL", "lamp", 500);
  Set_Object_Draw_Rate("PANEL", "needle", 500);
  KX_remove_named_frame("", "PANEL");
  EXPECT_EQ(KX_draw_rates_in_use, 0);
  test_clock_ms += 1000;
  // kx_draw_rates is not null here because the first Set call installed it. The tick must run
  // without touching the nodes of the removed frame.
  kx_draw_rates->tick();  // nothing left to tick
}

}  // namespace
