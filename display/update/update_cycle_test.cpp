/*
 * Tests the update cycle on one window CRT with a 1000x1000 viewport holding the PANEL frame. A
 * test clock is installed, and window functions count window selections and flushes. Each test
 * drives KX_update_all_crts through update(), which returns the "draw:" notes of the static
 * routines drawn in that call. The tests check which CRTs redraw, the iteration counter,
 * throttling, reruns, the rate overlay, clearing and the root-CRT shortcut.
 */
#include "display/update/update_cycle.h"

#include <string>
#include <vector>

#include "display/plugs/system_plugs.h"
#include "display/frames/crt.h"
#include "display/test_support/probe_channel_test_support.h"
#include "display/test_support/recording_atn_test_support.h"
#include "display/update/redraw.h"
#include "display/test_support/test_panel_test_support.h"
#include "display/update/update_state.h"
#include "display/frames/window_crts.h"
#include "graphics/kxgl/record_backend_test_support.h"
#include "kernel/main/options.h"

namespace {

using lines = std::vector<std::string>;

int selections = 0;
int flushes = 0;

class UpdateCycle : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    install_test_clock(5000);
    selections = flushes = 0;
    KX_set_select_window_fct([](crt_window_info*) -> Kxgl_Driver* {
      ++selections;
      return nullptr;
    });
    KX_set_redraw_done_fct([] { ++flushes; });
    KX_options.norefresh = 1;
    crt = KX_create_window_crt("w", "", nullptr, nullptr, 0, 1000, 0, 1000);
    KX_set_crt_viewport(crt, 0, 999, 0, 999);
    KX_get_frame("", "PANEL", 0, FOREGROUND_FRAME);
    p = panel("PANEL", crt);
  }
  // Frees every CRT the test left and gives the root CRT back.
  void TearDown() override {
    while (crt_record* c = KX_first_crt()) KX_free_root_crt(c);
    KX_root_crt = root;
    KX_options.norefresh = 0;
    remove_test_clock();
    DisplayTest::TearDown();
  }
  // One update; the objects whose static routines it drew.
  lines update(int* result = nullptr) {
    clear_drawing_log();
    const int r = KX_update_all_crts();
    if (result) *result = r;
    lines drawn_now;
    // Keeps each note up to its first space, such as "draw:needle".
    for (const auto& n : notes("draw:")) drawn_now.push_back(n.substr(0, n.find(' ')));
    return drawn_now;
  }
  crt_record* crt = nullptr;
  panel_block* p = nullptr;
};

TEST_F(UpdateCycle, OnlyShownValidDirtyCrtsAreRedrawnAndTheWindowIsSelectedOnce) {
  int drew = 0;
  // The first update draws the four static routines of the freshly loaded panel.
  EXPECT_EQ(update(&drew).size(), 4u);
  EXPECT_EQ(drew, 1);
  EXPECT_EQ(selections, 2);  // once for the iteration, once for the redraw
  EXPECT_EQ(flushes, 1);
  // Nothing is dirty any more, so nothing is redrawn and the result is 0.
  EXPECT_EQ(update(&drew), lines{});
  EXPECT_EQ(drew, 0);
  KX_set_gnode_dirty(&p->needle, KX_REDRAW_LAYERS);
  EXPECT_EQ(update(), lines{"draw:needle"});
  // A hidden window's CRT is not drawn even though its needle is dirty.
  KX_show_window_crts("w", 0);
  KX_set_gnode_dirty(&p->needle, KX_REDRAW_LAYERS);
  EXPECT_EQ(update(), lines{});
  KX_show_window_crts("w", 1);
  KX_set_crt_viewport(crt, 0, 0, 0, 999);  // no width
  EXPECT_EQ(update(&drew), lines{});
  EXPECT_EQ(drew, 0);
}

TEST_F(UpdateCycle, WithUpdatesDisabledTheCounterStopsAndDeferredLoadsWait) {
  update();
  // The CRT's load-frame plug asks for PANEL#7: a load the cycle runs.
  probe_channel load;
  KX_load_frame_request request{"PANEL#7", 0};
  Plug_Entry entry = load.entry(-17, PROBE_COUNT);
  entry.request_block = &request;
  Plug_Record plugs = probe_sends();
  plugs.receive_entries = &entry;
  crt->plugs = &plugs;
  // Writing the count is what the plug reacts to; the load it asks for then waits for the cycle's
  // bookkeeping.
  load.write_count(2);
  KX_receive_system_plugs(crt);
  crt->plugs = nullptr;
  const int32_t counter = KX_iteration_counter;
  KX_enable_crt_update("", 0);
  KX_set_gnode_dirty(&p->needle, KX_REDRAW_LAYERS);
  // With updates off, the cycle returns before bookkeeping: nothing is drawn, the counter is
  // unchanged and the requested frame is not loaded.
  EXPECT_EQ(update(), lines{});
  EXPECT_EQ(KX_iteration_counter, counter);
  EXPECT_EQ(panel("PANEL#7", crt), nullptr);
  KX_enable_crt_update("", 1);
  // Back on, the dirty needle is drawn, and the single bookkeeping advances the counter and runs
  // the deferred load.
  EXPECT_EQ(update().size(), 1u);
  EXPECT_EQ(KX_iteration_counter, counter + 1);
  EXPECT_NE(panel("PANEL#7", crt), nullptr);
}

TEST_F(UpdateCycle, WhileEveryWindowIsMinimisedThePeriodIs20MsThenTheOldOneReturns) {
  Set_Iteration_Msecs("", 50);
  crt->window->minimised = 1;
  // With every window minimised the period drops to 20 ms, and a second such update keeps 20
  // rather than saving it as the old period.
  update();
  EXPECT_EQ(KX_get_iteration_msecs(), 20);
  update();
  EXPECT_EQ(KX_get_iteration_msecs(), 20);
  crt->window->minimised = 0;
  // A drawable window gives the saved 50 ms back.
  update();
  EXPECT_EQ(KX_get_iteration_msecs(), 50);
}

TEST_F(UpdateCycle, TheCounterWrapsAfter0x40000000) {
  // The counter's top value is followed by 0, then counting resumes.
  KX_iteration_counter = 0x40000000;
  update();
  EXPECT_EQ(KX_iteration_counter, 0);
  update();
  EXPECT_EQ(KX_iteration_counter, 1);
}

TEST_F(UpdateCycle, ARunAgainRequestRedrawsOnceMoreInTheSameIteration) {
  update();
  const int32_t counter = KX_iteration_counter;
  KX_run_again = 1;
  KX_set_gnode_dirty(&p->needle, KX_REDRAW_LAYERS);
  // Two bookkeepings, one in the rerun and one in the outer call, advance the counter by two.
  update();
  EXPECT_EQ(KX_iteration_counter, counter + 2);
  EXPECT_EQ(KX_run_again, 0);
}

TEST_F(UpdateCycle, TheRateAppearsAfterTwoSecondsFiveRedrawsAndAQuarterSecondOfDrawing) {
  KX_show_redraw_rate();
  const std::string blank = "Redraw rate/cnt:              ";
  EXPECT_EQ(std::string(KX_redraw_rate_text()), blank);
  int reported_at = -1;
  // Each iteration advances the test clock by 100 ms and makes one redraw.
  for (int i = 0; i < 40 && reported_at < 0; ++i) {
    test_clock_ms += 100;
    KX_set_gnode_dirty(&p->needle, KX_REDRAW_LAYERS);
    update();
    // The overlay's background, once per redraw.
    ASSERT_EQ(kxgl_record_lines({"draw_polygon"}, false), lines{"draw_polygon(layer0; 0,0 0,24 332,24 332,0)"});
    if (std::string(KX_redraw_rate_text()) != blank) reported_at = i;
  }
  // The iteration time reaches 2 s at the 21st iteration (the first has no
  // time before it); the 19 redraws counted before it make the rate.
  EXPECT_EQ(reported_at, 20);
  // 19 redraws over 2.0 s of redraw time give 9.5 Hz, written in the 9 columns from 16.
  EXPECT_EQ(std::string(KX_redraw_rate_text()), "Redraw rate/cnt:  9.5 Hz/     ");
  test_clock_ms += 100;
  KX_set_gnode_dirty(&p->needle, KX_REDRAW_LAYERS);
  update();
  // The window's 22nd redraw (21 in the loop, plus this one) is now written at column 25.
  EXPECT_EQ(std::string(KX_redraw_rate_text()).substr(25), "22   ");  // the window's redraw count
  KX_hide_redraw_rate();
}

TEST_F(UpdateCycle, ClearingBeforeEachRedrawClearsEveryLayerFirst) {
  update();
  KX_set_clear_before_redraw(crt, 1);
  KX_set_gnode_dirty(&p->needle, KX_REDRAW_LAYERS);
  clear_drawing_log();
  KX_update_all_crts();
  const lines log = drawing_log({"clear_layer"});
  ASSERT_FALSE(log.empty());
  // The log's first clear_layer entry comes from clearing before the redraw.
  EXPECT_EQ(log[0], "clear_layer()");
  // Flags are zeroed so the check below sees only what turning the option off sets.
  crt->draw_flags = 0;
  KX_set_clear_before_redraw(crt, 0);
  EXPECT_TRUE(crt->draw_flags & KX_DRAW_ERASE);
}

TEST_F(UpdateCycle, TheIterationPeriodGoesToTheWindowLayerWhenItTakesIt) {
  static int32_t given = 0;
  KX_set_iteration_msecs_fct([](int32_t ms) { given = ms; });
  Set_Iteration_Msecs("w", 40);
  EXPECT_EQ(given, 40);
  // The cycle's own period stays at 0.
  EXPECT_EQ(KX_get_iteration_msecs(), 0);
}

TEST_F(UpdateCycle, TheRootCrtIsDrawnNowAndStaysDirtyForTheNextCycle) {
  update();
  EXPECT_EQ(crt->dirty, 0u);
  clear_drawing_log();
  // Drawn outside the cycle: all four routines run and the CRT is left dirty.
  KX_draw_root_crt_now();
  EXPECT_EQ(notes("draw:").size(), 4u);
  EXPECT_NE(crt->dirty, 0u);
}

}  // namespace
