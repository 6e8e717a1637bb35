/*
 * Tests window CRTs on the display test panel, with "panel" as the default window. It covers list
 * order and root choice, lookup by names, window prefixes, viewport sizing and pixel scale. It
 * also checks what removing a window's CRTs leaves in flashing, draw rates, the receive chain,
 * memory and visibility. The engine globals stored for the root are read back from the recording
 * engine.
 */
#include "display/frames/window_crts.h"

#include <string>
#include <vector>

#include "display/model/attr_override.h"
#include "display/frames/crt.h"
#include "display/update/draw_rates.h"
#include "display/update/flashing.h"
#include "display/model/geometry.h"
#include "display/test_support/probe_channel_test_support.h"
#include "display/test_support/recording_atn_test_support.h"
#include "display/test_support/test_panel_test_support.h"
#include "display/update/update_cycle.h"
#include "display/update/update_state.h"
#include "kernel/events/events.h"
#include "support/util/mem.h"

namespace {

// Each viewport notice as "window WxH", filled by the callback set in SetUp.
std::vector<std::string> viewport_changes;

class WindowCrts : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    KX_set_default_window_name("panel");
    viewport_changes.clear();
    KX_set_viewport_changed_fct([](crt_window_info* info) {
      viewport_changes.push_back(std::string(info->window_name) + " " + std::to_string(info->width) + "x" +
                                 std::to_string(info->height));
    });
  }
  void TearDown() override {
    while (crt_record* c = KX_first_crt()) KX_free_root_crt(c);
    KX_root_crt = root;
    KX_set_default_window_name("");
    DisplayTest::TearDown();
  }
  crt_record* make(const char* window, const char* widget = "") {
    // No OS window or driver; a 0..640 by 0..480 world.
    return KX_create_window_crt(window, widget, nullptr, nullptr, 0, 640, 0, 480);
  }
};

TEST_F(WindowCrts, ANewCrtHeadsTheListBecomesRootAndTellsTheEngine) {
  crt_record* a = make("", "");
  crt_record* b = make("other", "w");
  // Newest first: b heads the list and is root.
  EXPECT_EQ(KX_first_crt(), b);
  EXPECT_EQ(KX_next_crt(b), a);
  EXPECT_EQ(KX_next_crt(a), nullptr);
  EXPECT_EQ(KX_root_crt, b);
  EXPECT_STREQ(a->window->window_name, "panel");  // the default title
  // No size until a viewport is set, so the viewport is not yet valid either.
  EXPECT_EQ(a->window->width, -1);
  EXPECT_FALSE(a->viewport_valid);
  EXPECT_EQ(a->range_x, 640);
  EXPECT_EQ(a->range_y, 480);
  ASSERT_NE(a->input, nullptr);
  EXPECT_EQ(atn_record.globals,
            (std::vector<std::string>{"Root_Crt_Window=panel", "Root_Crt_Widget=", "Root_Crt_Window=other",
                                      "Root_Crt_Widget=w"}));
  // Null names pick the default window's CRT with the empty widget.
  EXPECT_EQ(KX_find_window_crt(nullptr, nullptr), a);
  EXPECT_EQ(KX_find_window_crt("other", "w"), b);
  // The window matches but the widget does not.
  EXPECT_EQ(KX_find_window_crt("other", ""), nullptr);
}

TEST_F(WindowCrts, TwoCrtsOfOneWindowAreCountedAndEitherCanBeMadeRoot) {
  crt_record* a = make("cockpit", "a");
  crt_record* b = make("cockpit", "b");
  make("other");
  EXPECT_EQ(Contains_Root_Crt("cockpit"), 2);
  // The empty name means the default window, which has no CRT here.
  EXPECT_EQ(Contains_Root_Crt(""), 0);
  atn_record.globals.clear();
  EXPECT_EQ(Set_Root_Crt("cockpit", "b"), 1);
  EXPECT_EQ(KX_root_crt, b);
  EXPECT_EQ(atn_record.globals,
            (std::vector<std::string>{"Root_Crt_Window=cockpit", "Root_Crt_Widget=b"}));
  EXPECT_EQ(Set_Root_Crt("cockpit", "b"), 1);  // already root: nothing stored
  EXPECT_EQ(atn_record.globals.size(), 2u);
  // An unknown widget fails, reports an error and leaves b as root.
  EXPECT_EQ(Set_Root_Crt("cockpit", "c"), 0);
  EXPECT_EQ(take_errors(), (std::vector<std::string>{"Set_Root_Crt: root crt <c> not found in window <cockpit>\n"}));
  EXPECT_EQ(KX_root_crt, b);
  Set_Root_Crt("cockpit", "a");
  EXPECT_EQ(KX_root_crt, a);
}

TEST_F(WindowCrts, TheWindowPrefixNamesWhatIsNotTheDefaultWindow) {
  const struct {
    const char* window;
    const char* widget;
    const char* prefix;
  } cases[] = {
      {"", "", nullptr},
      {"panel", "w", ".w:"},
      {"cockpit", "", "cockpit.:"},
      {"cockpit", "w", "cockpit.w:"},
  };
  for (const auto& c : cases) {
    crt_record* crt = make(c.window, c.widget);
    const char* prefix = KX_get_window_prefix(crt);
    if (c.prefix) {
      ASSERT_NE(prefix, nullptr) << c.window << "/" << c.widget;
      EXPECT_STREQ(prefix, c.prefix);
    } else {
      EXPECT_EQ(prefix, nullptr) << c.window << "/" << c.widget;
    }
  }
}

TEST_F(WindowCrts, AViewportFollowsTheWindowAndTheSameSizeOnlyRefreshes) {
  crt_record* crt = make("");
  // Edges given high to low are swapped to 0..639 by 0..479; origin x is (0+639)/2 = 319.5, and
  // the window notice reports the inclusive size 640x480.
  KX_set_crt_viewport(crt, 639, 0, 479, 0);
  EXPECT_TRUE(crt->viewport_valid);
  EXPECT_EQ(crt->viewport.x1, 0);
  EXPECT_EQ(crt->viewport.x2, 639);
  EXPECT_EQ(crt->viewport.y2, 479);
  const crt_desc* d = KX_crt_description(crt);
  EXPECT_EQ(d->design[1], 639);
  EXPECT_EQ(d->design[3], 479);
  EXPECT_EQ(d->head.origin_x, 319.5f);
  EXPECT_EQ(crt->range_x, 639);
  EXPECT_EQ(crt->repaint_layers, 0xFFFFFFFFu);
  EXPECT_NE(crt->dirty, 0u);
  EXPECT_TRUE(crt->draw_flags & KX_DRAW_FULL_UPDATE);
  EXPECT_EQ(viewport_changes, (std::vector<std::string>{"panel 640x480"}));

  // Cleared so the next call shows that it refreshes the CRT again.
  crt->dirty = 0;
  crt->repaint_layers = 0;
  KX_set_crt_viewport(crt, 0, 639, 0, 479);
  EXPECT_EQ(viewport_changes.size(), 1u);  // only refreshed
  EXPECT_EQ(crt->repaint_layers, 0xFFFFFFFFu);
  EXPECT_NE(crt->dirty, 0u);

  KX_set_crt_viewport(crt, 0, 0, 0, 479);  // no width: not drawn until it grows
  EXPECT_FALSE(crt->viewport_valid);
  EXPECT_EQ(viewport_changes.size(), 1u);
  // Growing back makes the viewport valid and sends a notice with the new size.
  KX_set_crt_viewport(crt, 0, 99, 0, 49);
  EXPECT_TRUE(crt->viewport_valid);
  EXPECT_EQ(viewport_changes.back(), "panel 100x50");
}

TEST_F(WindowCrts, ThePixelScaleDividesTheDesignWindowAndZeroIsRefused) {
  crt_record* crt = make("");
  // Scale 2 on x and 0 on y: the x edge 199 becomes 99.5.
  KX_set_pixel_scale(2, 0);
  KX_set_crt_viewport(crt, 0, 199, 0, 99);
  const crt_desc* d = KX_crt_description(crt);
  EXPECT_FLOAT_EQ(d->design[1], 99.5f);
  EXPECT_FLOAT_EQ(d->design[3], 99.0f) << "a zero divisor leaves that axis as it was";
  EXPECT_EQ(crt->viewport.x2, 199) << "the pixel viewport is not scaled";
  KX_set_pixel_scale(1, 1);
}

TEST_F(WindowCrts, RemovingTheRootsWindowMakesTheNextCrtRootOrElseTheOneBefore) {
  crt_record* c = make("c");
  crt_record* b = make("b");
  // Each CRT is pushed at the head, so creating c, b, a gives the list a, b, c.
  crt_record* a = make("a");  // list: a b c
  KX_make_root_crt(b);
  KX_remove_window_crts("b");
  // The root's successor c takes over; removing c then leaves only a, which was before it.
  EXPECT_EQ(KX_root_crt, c);
  EXPECT_EQ(KX_next_crt(a), c);
  KX_remove_window_crts("c");
  EXPECT_EQ(KX_root_crt, a);
  KX_remove_window_crts("a");
  EXPECT_EQ(KX_root_crt, nullptr);
  EXPECT_EQ(KX_first_crt(), nullptr);
}

TEST_F(WindowCrts, AReleasedCrtIsForgottenByFlashingAndDrawRates) {
  crt_record* a = make("a");
  // b is made last, so it is root, and the empty names of Set_Object_Draw_Rate select it.
  crt_record* b = make("b");  // the root: named by the empty names
  KX_start_flash(b, 100, 50);
  Set_Object_Draw_Rate("", "", 500);
  KX_remove_window_crts("b");
  EXPECT_EQ(KX_root_crt, a);
  // Advances the iteration time by ten seconds so flashing and the draw rate run after b is gone.
  KX_iteration_time.sec += 10;
  KX_update_objects();  // flashing and the draw-rate tick
  int32_t on = 0, off = 0;
  EXPECT_FALSE(KX_get_flash_times(b, &on, &off));
  // Discards the messages the updates printed.
  take_errors();
}

TEST_F(WindowCrts, AReleasedCrtLeavesTheReceiveChainAndItsChannels) {
  crt_record* a = make("a");
  crt_record* b = make("b");
  probe_channel value;
  ASSERT_NE(KX_connect_plug(a, 0, KX_PLUG_SRC_F32, 1, value.record(), 0, 1, 0), nullptr);
  ASSERT_NE(KX_connect_plug(b, 0, KX_PLUG_SRC_F32, 1, value.record(), 0, 1, 0), nullptr);
  // b, connected last, heads the receive chain.
  ASSERT_EQ(KX_first_receiver(), b);
  KX_remove_window_crts("b");
  EXPECT_EQ(KX_first_receiver(), a);
  // Removing b drops its reader and leaves a's.
  EXPECT_EQ(probe_of(value.record()).plug_readers, 1);
  value.write(90.0f);
  KX_update_objects();
  EXPECT_EQ(a->view_rotation, 900) << "the CRT left reads on";
  KX_remove_window_crts("a");
  EXPECT_EQ(KX_first_receiver(), nullptr);
  EXPECT_EQ(probe_of(value.record()).plug_readers, 0);
  take_errors();
}

TEST_F(WindowCrts, AReleasedCrtTakesItsAttributesAndTransformWithIt) {
  make("a");  // warms the free lists of the records a CRT uses
  KX_remove_window_crts("a");
  // The baseline after warming: a second CRT with an override matrix must return usage to it once
  // removed.
  const int32_t before = mem_current_usage();
  crt_record* a = make("a");
  const float two = 2;
  // Queuing and applying a scale gives the CRT an overrides record with a matrix, both of which
  // removal must free.
  KX_queue_transform(a, KX_QUEUE_SCALE_X, &two);
  KX_apply_transforms(a);
  ASSERT_NE(a->overrides, nullptr);
  ASSERT_NE(a->overrides->matrix, nullptr);
  KX_remove_window_crts("a");
  EXPECT_EQ(mem_current_usage(), before);
}

TEST_F(WindowCrts, ShowingAWindowsCrtsHidesAndShowsOnlyThem) {
  crt_record* a = make("a", "1");
  crt_record* a2 = make("a", "2");
  crt_record* b = make("b");
  // Hides both CRTs of window a and leaves b's alone.
  KX_show_window_crts("a", 0);
  EXPECT_TRUE(a->state_flags & KX_HIDDEN);
  EXPECT_TRUE(a2->state_flags & KX_HIDDEN);
  EXPECT_FALSE(b->state_flags & KX_HIDDEN);
  KX_show_window_crts("a", 1);
  EXPECT_FALSE(a->state_flags & KX_HIDDEN);
}

TEST_F(WindowCrts, ARefreshMarksAnEmptyCrtDirtyAllTheSame) {
  crt_record* crt = make("");
  crt->dirty = 0;
  // No layers are in use, yet the refresh still marks the CRT dirty and all layers for repaint.
  crt->layer_mask = 0;
  KX_refresh_crt(crt, 0);
  EXPECT_EQ(crt->dirty, 1u);
  EXPECT_EQ(crt->repaint_layers, 0xFFFFFFFFu);
}

}  // namespace
