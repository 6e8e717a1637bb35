#include "display/plugs/system_plugs.h"

#include <cstring>
#include <string>
#include <vector>

#include "display/model/attr_override.h"
#include "channels/table/plug_test_support.h"
#include "display/frames/crt.h"
#include "display/update/flashing.h"
#include "display/frames/frames.h"
#include "display/model/lookup.h"
#include "display/model/node_tree.h"
#include "display/test_support/display_links_test_support.h"
#include "graphics/gil/gil.h"

namespace {

using plug_test::deck;
using plug_test::deck_block;
using plug_test::PlugTest;

// Ship's "heading" holds three doubles: each system plug below reads one.
constexpr int32_t heading = 144;

class SystemPlugs : public PlugTest {
 protected:
  // Binds a system plug of the object to element k of "heading".
  void Bind(gobject* object, int32_t plug, int32_t k = 0) {
    ASSERT_NE(KX_connect_plug(object, plug, KX_CHAN_DOUBLE, 1, Ship(), heading + 8 * k, 1.0f, 0.0f),
              nullptr);
  }
  // Sets element k and runs one pass.
  void Send(double value, int32_t k = 0) {
    KX_write_chan_member(&value, KX_CHAN_DOUBLE, 1, 1.0f, 0.0f, Ship(), heading + 8 * k,
                         KX_CHAN_DOUBLE, 1, KX_CHAN_WRITE_RELEASE, 0);
    Pass();
  }
  // The same through an int member, for the plugs that read ints.
  void SendInt(int32_t value) {
    KX_write_chan_member(&value, KX_CHAN_INT, 1, 1.0f, 0.0f, Ship(), 4, KX_CHAN_INT, 1,
                         KX_CHAN_WRITE_RELEASE, 0);
    Pass();
  }
  // All three elements, then one pass.
  void SendAll(double a, double b, double c) {
    const double values[3] = {a, b, c};
    KX_write_chan_member(values, KX_CHAN_DOUBLE, 3, 1.0f, 0.0f, Ship(), heading, KX_CHAN_DOUBLE,
                         3, KX_CHAN_WRITE_RELEASE, 0);
    Pass();
  }
  void BindInt(gobject* object, int32_t plug) {
    ASSERT_NE(KX_connect_plug(object, plug, KX_CHAN_INT, 1, Ship(), 4, 1.0f, 0.0f), nullptr);
  }

  deck_block* Load() {
    KX_get_frame("", "DECK", 0, 0);
    return deck();
  }
};

TEST_F(SystemPlugs, FlashingFollowsItsChannels) {
  deck_block* d = Load();
  gobject* g = &d->gauge;
  auto* desc = const_cast<object_desc*>(&plug_test::gauge_desc);
  Bind(g, -18, 0);
  Bind(g, -19, 1);
  Bind(g, -20, 2);
  // Every pass reads all three: the channel changed.
  struct {
    double on_off, period_in, duty_in;
    int32_t period, duty;
    bool flashing;
  } steps[] = {
      {0.5, 1000, 50, 1000, 50, false},  // neither 0 nor 1: nothing
      {1.0, 1000, 50, 1000, 50, true},
      {1.0, 1000, 150, 1000, 100, true},  // duty clamped to 100
      {1.0, 1000, -5, 1000, 0, true},     // and to 0
      {1.0, 0.2, 0, 1, 0, true},          // a period below 1 is 1
      {1.0, 400.7, 25, 400, 25, true},
      {0.0, 400, 25, 400, 25, false},
  };
  for (const auto& s : steps) {
    SendAll(s.on_off, s.period_in, s.duty_in);
    EXPECT_EQ(desc->flash_period, s.period) << s.period_in;
    EXPECT_EQ(desc->flash_duty, s.duty) << s.duty_in;
    int32_t on = 0, off = 0;
    EXPECT_EQ(KX_get_flash_times(g, &on, &off), s.flashing) << s.on_off;
    if (s.flashing) {
      EXPECT_EQ(on, s.period * s.duty / 100);
      EXPECT_EQ(on + off, s.period);
    }
  }
  desc->flash_period = 1000;
  desc->flash_duty = 50;
}

TEST_F(SystemPlugs, OverridesColoursAndVisibility) {
  deck_block* d = Load();
  gobject* g = &d->gauge;
  static std::vector<std::string> calls;
  calls.clear();
  display_test::swapped_plug_links links;
  links.record.set_flex_color = [](gnode*, int32_t c) { calls.push_back("fill " + std::to_string(c)); };
  links.record.set_flex_pen_color = [](gnode*, int32_t c) { calls.push_back("pen " + std::to_string(c)); };
  links.record.set_flex_haloing_color = [](gnode*, int32_t c) {
    calls.push_back("halo " + std::to_string(c));
  };
  Bind(g, -1, 0);
  Bind(g, -3, 1);
  Bind(g, -5, 2);
  Send(-3, 0);
  ASSERT_NE(g->overrides, nullptr);
  EXPECT_EQ(g->overrides->texture, -1);  // below 0: -1
  EXPECT_EQ(g->overrides->fill_color, KX_OVERRIDE_UNSET);
  EXPECT_EQ(g->overrides->font, KX_FONT_UNSET);
  EXPECT_EQ(g->overrides->transparency, -1);
  EXPECT_TRUE(g->draw_flags & KX_DRAW_ERASE);
  Send(7.9, 1);
  Send(2, 2);
  EXPECT_EQ(g->overrides->pen_linestyle, 7);
  EXPECT_EQ(g->overrides->haloing_linestyle, 2);
  // The same value again asks for no redraw.
  g->draw_flags = 0;
  Send(2, 2);
  EXPECT_FALSE(g->draw_flags & KX_DRAW_ERASE);

  gobject* lamp = &d->lamp;
  Bind(lamp, -2, 0);
  Bind(lamp, -4, 1);
  Bind(lamp, -6, 2);
  Bind(lamp, -8, 2);
  SendAll(4.5, 12, 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"fill 4", "pen 12", "halo 0"}));
  EXPECT_TRUE(lamp->state_flags & KX_HIDDEN);
  // The lamp receives at most every 100 ms of iteration time.
  SendAll(4.5, 12, 1);
  EXPECT_TRUE(lamp->state_flags & KX_HIDDEN);
  Advance(200);
  Pass();  // the iteration time moves on at the end of a pass
  Pass();
  EXPECT_FALSE(lamp->state_flags & KX_HIDDEN);
}

TEST_F(SystemPlugs, TransformationsAreQueuedInListOrderAndApplied) {
  deck_block* d = Load();
  gobject* g = &d->gauge;
  Bind(g, -11, 0);  // scale x
  Bind(g, -9, 1);   // translate x
  double values[2] = {2.0, 5.0};
  KX_write_chan_member(values, KX_CHAN_DOUBLE, 2, 1.0f, 0.0f, Ship(), heading, KX_CHAN_DOUBLE, 3,
                       KX_CHAN_WRITE_RELEASE, 0);
  Pass();
  ASSERT_NE(g->overrides, nullptr);
  ASSERT_NE(g->overrides->matrix, nullptr);
  // Scaled first, then moved: x' = 2x + 5.
  EXPECT_FLOAT_EQ(g->overrides->matrix->a, 2.0f);
  EXPECT_FLOAT_EQ(g->overrides->matrix->tx, 5.0f);
  EXPECT_FLOAT_EQ(g->overrides->matrix->d, 1.0f);
}

TEST_F(SystemPlugs, ObjectReceiveSetsAPpiTargetsIntensity) {
  deck_block* d = Load();
  static std::vector<int32_t> levels;
  levels.clear();
  display_test::swapped_plug_links links;
  links.record.set_target_intensity = [](gobject*, int32_t level) { levels.push_back(level); };
  BindInt(&d->scope, -15);
  BindInt(&d->gauge, -15);
  msg_capture errors(msg_error_hook);
  const class_record* gauge = d->scope.cls;
  d->scope.cls = &plug_test::scope_class;
  SendInt((3 << 16) | 1);
  SendInt((3 << 16) | 2);
  SendInt(static_cast<int32_t>(0xFFFF0001u));  // level -1: hidden
  d->scope.cls = gauge;
  EXPECT_EQ(levels, (std::vector<int32_t>{3, -1}));
  // Only the object of the PPI class takes it; the gauge stays silent.
  EXPECT_EQ(errors.text(), "Run error : Invalid Object Reveive plug value for Frame [scope]\n");
}

TEST_F(SystemPlugs, LoadFramePlugsLoadAndRemoveFramesAfterThePlugUpdate) {
  msg_capture errors(msg_error_hook);
  KX_set_load_frame_name("C:\\frames\\DECK");
  BindInt(root, -17);
  BindInt(root, -17);  // a second connection has its own request
  KX_set_load_frame_name(nullptr);
  EXPECT_EQ(deck(), nullptr);

  SendInt(2);
  ASSERT_NE(deck(), nullptr);  // loaded once, though both entries asked
  EXPECT_EQ(root->foreground.head, &deck()->frame);
  EXPECT_EQ(root->foreground.head->next_sibling, nullptr);
  SendInt(2);  // the same value again is no request
  EXPECT_NE(deck(), nullptr);
  SendInt(1);
  EXPECT_EQ(deck(), nullptr);
  SendInt(3);  // 0 and 3 do nothing
  SendInt(5);
  SendInt(5);
  EXPECT_EQ(errors.text(), "Run error : Invalid Load Frame plug value for CRT []\n"
                           "Run error : Invalid Load Frame plug value for CRT []\n");

  // Without a load-frame name at binding time the plug has nothing to load.
  for (Plug_Entry* e = root->plugs->receive_entries; e; e = e->next) {
    KX_disconnect_plug_entry(root, e);
  }
  deck_block* d = Load();
  BindInt(&d->gauge, -17);
  SendInt(1);
  EXPECT_NE(deck(), nullptr);
}

// Frame "BAY" holds a CRT of its own, "viewer".
struct bay_block {
  frame_instance frame;
  Plug_Entry plugs[4];
  crt_record viewer;
};

crt_desc viewer_desc = [] {
  crt_desc d{};
  d.head.name = "viewer";
  d.head.receive_period = 1;
  d.design[1] = d.design[3] = 100;
  d.range_x = d.range_y = 100;
  d.world_units = 1;
  d.unit_name = "";
  d.unit_factor = 1.0f;
  return d;
}();
frame_desc bay_desc = [] {
  frame_desc d{};
  d.head.name = "BAY";
  d.head.receive_period = 1;
  d.window[1] = d.window[3] = 100;
  return d;
}();
frame_template bay_template = [] {
  frame_template t{};
  t.name = "BAY";
  t.instance_size = sizeof(bay_block);
  t.constructor = [](frame_instance* block, int32_t kind, int32_t instance) {
    auto* b = reinterpret_cast<bay_block*>(block ? block : KX_alloc_frame_instance(&bay_template));
    KX_frame_create(&b->frame, &bay_desc, instance, kind, 4, b->plugs, nullptr);
    KX_crt_init(&b->viewer, &viewer_desc);
    KX_end_object_gnode();
    KX_end_object_gnode();
    return &b->frame;
  };
  bay_desc.tmpl = &bay_template;
  return t;
}();

// A load request of a CRT inside a frame that an earlier request of the same
// pass removes goes with that frame: the CRT's memory went with it.
TEST_F(SystemPlugs, ALoadRequestGoesWithTheFrameItsCrtLiesIn) {
  static frame_template* const templates[] = {&plug_test::deck_template, &bay_template, nullptr};
  KX_register_frame_templates(templates);
  KX_get_frame("", "BAY", 0, 0);
  auto* bay = reinterpret_cast<bay_block*>(KX_find_in_table(&root->names, "BAY"));
  ASSERT_NE(bay, nullptr);
  // The root CRT's request removes BAY; the viewer's, later in the queue,
  // would remove DECK from the viewer.
  KX_set_load_frame_name("DECK");
  BindInt(&bay->viewer, -17);
  KX_set_load_frame_name("BAY");
  BindInt(root, -17);
  KX_set_load_frame_name(nullptr);
  ASSERT_EQ(KX_first_receiver(), root);
  SendInt(1);
  EXPECT_EQ(KX_find_in_table(&root->names, "BAY"), nullptr);
  // Later passes run without it.
  SendInt(2);
  EXPECT_NE(KX_find_in_table(&root->names, "BAY"), nullptr);
}

}  // namespace
