#include "display/classes/ppi_private.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "display/classes/class_table.h"
#include "display/classes/graphic_object_private.h"
#include "display/frames/crt.h"
#include "display/frames/frames.h"
#include "display/model/class_record.h"
#include "display/model/lookup.h"
#include "display/model/node_tree.h"
#include "display/model/attr_override.h"
#include "display/test_support/probe_channel_test_support.h"
#include "display/test_support/scope_test_support.h"
#include "display/test_support/test_panel_test_support.h"
#include "display/update/redraw.h"
#include "display/update/update_state.h"
#include "graphics/gil/gil.h"
#include "graphics/kxgl/flat_api.h"
#include "graphics/kxgl/record_backend_test_support.h"
#include "graphics/kxgl/settings.h"

namespace {

// Frame "SCOPE" holds the PPI "radar" over -50..50 of its -100..100 window,
// which are also the PPI's own coordinates, centred on the world origin. Frame "BLIP" is a target: one object that notes its fill colour.
struct scope_block {
  frame_instance frame;
  ppi_record radar;
};

struct blip_block {
  frame_instance frame;
  static_gnode statics[1];
  graphic_object dot;
};

enum : int16_t { kSweepRow, kMaskRow, kLevelRow0, kLevelRow1, kLevelRow2 };

Frame_Color scope_colors[] = {
    {255, 255, 0, 0, 11}, {0, 0, 64, 0, 12}, {255, 0, 0, 0, 13}, {0, 255, 0, 0, 14}, {0, 0, 255, 0, 15},
};

ppi_descriptor descriptor;

graphic_desc dot_desc{object_head("dot", -1, 1, -1, 1), 0, nullptr, 0, nullptr};

void draw_dot(gnode*) {
  KX_set_fill_color(1);
  note_drawing("draw:dot fill=" + std::to_string(KX_get_current_color()));
}

frame_instance* scope_create(frame_instance* block, int32_t kind, int32_t instance) {
  auto* b = reinterpret_cast<scope_block*>(block ? block : KX_alloc_frame_instance(&scope_template));
  KX_frame_create(&b->frame, &scope_frame_desc, instance, kind, 0, nullptr, nullptr);
  b->radar.cls = &KX_ppi_class;
  KX_crt_init(&b->radar, &scope_radar_desc);
  KX_ppi_init(&b->radar, &descriptor);
  KX_end_object_gnode();
  KX_end_object_gnode();
  return &b->frame;
}

frame_instance* blip_create(frame_instance* block, int32_t kind, int32_t instance) {
  auto* b = reinterpret_cast<blip_block*>(block ? block : KX_alloc_frame_instance(&scope_blip_template));
  KX_frame_create(&b->frame, &scope_blip_desc, instance, kind, 0, nullptr, b->statics);
  KX_graphic_create(&b->dot, &dot_desc, nullptr);
  KX_init_static_gnode(0, draw_dot, 1);
  KX_end_object_gnode();
  KX_end_object_gnode();
  return &b->frame;
}

// A rotating PPI turning a quarter turn a second with increasing azimuth,
// three levels stepping down twice a second, no mask.
ppi_descriptor rotating() {
  ppi_descriptor d{};
  d.sweep_type = KX_PPI_ROTATING;
  d.direction = 1;
  d.sweep_length = 50;
  d.sweep_color = kSweepRow;
  d.sweep_linestyle = -1;
  d.mask_color = kMaskRow;
  d.sweep_rate = 0.25f;
  d.decay_rate = 2;
  d.level_count = 3;
  d.level_colors[0] = kLevelRow0;
  d.level_colors[1] = kLevelRow1;
  d.level_colors[2] = kLevelRow2;
  return d;
}

class Ppi : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    unsetenv("MASK_NUM");
    KX_ppi_reset_for_tests();
    scope_template = test_template("SCOPE", sizeof(scope_block), scope_create, scope_colors,
                                   sizeof scope_colors / sizeof scope_colors[0]);
    scope_blip_template = test_template("BLIP", sizeof(blip_block), blip_create);
    static frame_template* const templates[] = {&panel_template, &scope_template, &scope_blip_template, nullptr};
    KX_register_frame_templates(templates);
    descriptor = rotating();
    KX_iteration_time = time_val{100, 0};
  }
  void TearDown() override {
    KX_remove_named_frame("", "SCOPE");
    KX_ppi_reset_for_tests();
    KX_remove_frame_unload_listener(KX_ppi_forget_frame);
    unsetenv("MASK_NUM");
    register_panel();
    DisplayTest::TearDown();
  }

  ppi_record* load_scope(const char* name = "SCOPE") {
    KX_get_frame("", name, 0, FOREGROUND_FRAME);
    auto* f = static_cast<frame_instance*>(KX_find_in_table(&root->names, name));
    return f ? &reinterpret_cast<scope_block*>(f)->radar : nullptr;
  }

  // A target at (x, y) of the PPI's world.
  frame_instance* load_blip(float x, float y, int32_t instance = 0) {
    KX_get_frame("SCOPE.radar", "BLIP", instance, FIXED_ICON_FRAME | PPI_TARGET_FRAME);
    char name[32];
    KX_make_frame_name("BLIP", instance, name, sizeof name);
    auto* f = static_cast<frame_instance*>(KX_find_in_table(&scope()->names, name));
    if (f) KX_set_frame_transform(f, KX_FRAME_X | KX_FRAME_Y, 0, 1, 1, x, y);
    return f;
  }

  ppi_record* scope() {
    auto* f = static_cast<frame_instance*>(KX_find_in_table(&root->names, "SCOPE"));
    return f ? &reinterpret_cast<scope_block*>(f)->radar : nullptr;
  }

  // One iteration `seconds` after the last: the clock moves, every PPI asks
  // for its redraw and the root CRT is drawn.
  void iterate(double seconds) {
    const int64_t us = static_cast<int64_t>(KX_iteration_time.sec) * 1000000 + KX_iteration_time.usec +
                       static_cast<int64_t>(std::llround(seconds * 1e6));
    KX_iteration_time = time_val{static_cast<int32_t>(us / 1000000), static_cast<int32_t>(us % 1000000)};
    clear_drawing_log();
    KX_update_ppis();
    redraw(root);
  }

  int32_t row_color(int16_t row) { return scope()->frame ? static_cast<frame_instance*>(scope()->frame)->colors[row].color_index : -1; }
  std::string dot_fill(int16_t row) { return "draw:dot fill=" + std::to_string(row_color(row)); }

  // The angle of the last sweep line drawn, in tenths of a degree: the line
  // lies along x, turned by the matrix.
  int last_sweep_angle() {
    int angle = -1;
    const std::vector<std::string> lines = kxgl_record_lines({"rotate", "draw_polyline"}, false);
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
      if (lines[i + 1] != "draw_polyline(layer0; 0,0 50,0)") continue;
      sscanf(lines[i].c_str(), "rotate(%d", &angle);
    }
    return angle;
  }
};

TEST_F(Ppi, IsACrtToLookupsAndDrawsItsSweepAtTheClocksAngle) {
  ppi_record* p = load_scope();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(KX_find_object(".SCOPE.radar", "", KX_CLASS_CRT), p);
  EXPECT_EQ(KX_find_class(KX_CLASS_PPI), &KX_ppi_class);
  ASSERT_NE(KX_ppi_list, nullptr);
  EXPECT_EQ(KX_ppi_list->ppi, p);

  // A quarter turn a second: half a second later the sweep stands at 45
  // degrees, and whole turns in one long iteration change nothing.
  struct step {
    double seconds;
    int16_t azimuth;
  } steps[] = {{0.5, 450}, {2.0, 2250}, {1.0, 3150}, {0.75, 225}, {41.0, 1125}, {4.0, 1125}, {1.5, 2475}};
  int16_t before = 0;
  for (const step& s : steps) {
    iterate(s.seconds);
    EXPECT_EQ(p->previous_azimuth, before) << s.seconds;
    EXPECT_EQ(p->azimuth, s.azimuth) << s.seconds;
    EXPECT_EQ(last_sweep_angle(), s.azimuth) << s.seconds;
    before = p->azimuth;
  }
  for (const std::string& e : take_errors()) ADD_FAILURE() << e;
}

TEST_F(Ppi, TheSweepTurnsBackwardsWrapsAtTheTurnAndStopsWithoutARate) {
  descriptor.direction = 0;
  ppi_record* p = load_scope();
  ASSERT_NE(p, nullptr);
  iterate(0.5);
  EXPECT_EQ(p->azimuth, 3150);
  iterate(1.0);
  EXPECT_EQ(p->azimuth, 2250);
  EXPECT_EQ(last_sweep_angle(), 2250);
  // A rate of no number changes nothing; none or a negative one stops it.
  KX_set_ppi_sweep_rate(p, NAN);
  EXPECT_EQ(p->sweep_rate, 0.25f);
  KX_set_ppi_sweep_rate(p, -3);
  iterate(1.0);
  EXPECT_EQ(p->azimuth, 2250);
  EXPECT_EQ(p->sweep_rate, 0.0f);

  // Forwards from 3500 by 200 lands on 100; exactly on the turn stays 3600.
  descriptor.direction = 1;
  p->azimuth = 3500;
  KX_set_ppi_sweep_rate(p, 1.0f);
  KX_ppi_advance_sweep(p, 55556);  // 200 tenths
  EXPECT_EQ(p->azimuth, 100);
  p->azimuth = 3400;
  KX_ppi_advance_sweep(p, 55556);
  EXPECT_EQ(p->azimuth, 3600);
}

TEST_F(Ppi, ATargetLightsUpAtItsLevelWhenTheSweepPassesAndFadesLevelByLevel) {
  ppi_record* p = load_scope();
  ASSERT_NE(p, nullptr);
  frame_instance* blip = load_blip(10, 10);  // 45 degrees
  ASSERT_NE(blip, nullptr);
  ASSERT_NE(blip->ppi_target, nullptr);
  auto* t = static_cast<ppi_target*>(blip->ppi_target);
  EXPECT_EQ(t->azimuth, 450);
  EXPECT_TRUE(blip->state_flags & KX_HIDDEN) << "hidden until the sweep finds it";
  KX_set_target_intensity(blip, 1);
  EXPECT_EQ(t->set_level, 0);

  iterate(0.25);  // the sweep at 22.5 degrees
  EXPECT_TRUE(notes("draw:dot").empty());
  iterate(0.25);  // 45 degrees: hit; the frame shows from the next drawing
  EXPECT_FALSE(blip->state_flags & KX_HIDDEN);
  // Each drawing shows the level the last one left: 0, then one step per
  // half second, then nothing.
  const std::vector<std::vector<std::string>> expected = {
      {dot_fill(kLevelRow0)}, {dot_fill(kLevelRow1)}, {dot_fill(kLevelRow2)}, {}};
  for (const auto& e : expected) {
    iterate(0.5);
    EXPECT_EQ(notes("draw:dot"), e);
  }
  EXPECT_TRUE(blip->state_flags & KX_HIDDEN);
  EXPECT_NE(row_color(kLevelRow0), row_color(kLevelRow1));
  EXPECT_GE(row_color(kLevelRow0), 0);

  // The next turn finds it again; a level of 0 then keeps it hidden.
  iterate(2.1);  // from 225 to 54 degrees, through 0 and past the target
  EXPECT_FALSE(blip->state_flags & KX_HIDDEN);
  KX_set_target_intensity(blip, 0);
  EXPECT_EQ(t->set_level, -1);
  iterate(4.0);
  EXPECT_TRUE(blip->state_flags & KX_HIDDEN);
  KX_set_target_intensity(blip, 4);
  EXPECT_EQ(t->set_level, -1) << "beyond the level count";
  for (const std::string& e : take_errors()) ADD_FAILURE() << e;
}

TEST_F(Ppi, OneLongIterationSkipsLevelsAndNoDecayRateMeansNoFading) {
  for (float rate : {0.0f, -1.0f, NAN}) {
    descriptor = rotating();
    descriptor.decay_rate = rate;
    ppi_record* p = load_scope();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->decay_period, 0) << rate;
    frame_instance* blip = load_blip(10, 10);
    KX_set_target_intensity(blip, 2);
    iterate(0.5);
    iterate(0.9);
    iterate(3.0);
    EXPECT_EQ(notes("draw:dot"), std::vector<std::string>{dot_fill(kLevelRow1)}) << rate;
    KX_remove_named_frame("", "SCOPE");
  }
  descriptor = rotating();
  load_scope();
  frame_instance* blip = load_blip(10, 10);
  KX_set_target_intensity(blip, 1);
  iterate(0.5);
  iterate(1.0);  // two decay periods at once: level 0 to level 2
  iterate(0.1);
  EXPECT_EQ(notes("draw:dot"), std::vector<std::string>{dot_fill(kLevelRow2)});
}

TEST_F(Ppi, AMovedTargetKeepsItsShownPlaceUntilTheSweepCrossesTheNewOne) {
  ppi_record* p = load_scope();
  frame_instance* blip = load_blip(10, 1);  // 5.7 degrees
  KX_set_target_intensity(blip, 1);
  iterate(0.1);  // 9 degrees: passes it
  EXPECT_EQ(blip->frame_transform.x, 10.0f);
  KX_set_frame_transform(blip, KX_FRAME_X | KX_FRAME_Y, 0, 1, 1, 0, 20);  // 90 degrees
  auto* t = static_cast<ppi_target*>(blip->ppi_target);
  EXPECT_EQ(t->azimuth, 900);
  EXPECT_EQ(blip->frame_transform.x, 10.0f) << "still shown where the sweep last found it";
  iterate(1.0);  // 99 degrees: passes 90
  EXPECT_EQ(blip->frame_transform.x, 0.0f);
  EXPECT_EQ(blip->frame_transform.y, 20.0f);
  (void)p;
}

TEST_F(Ppi, AzimuthsStayWithinATurnUnderAnyViewRotation) {
  ppi_record* p = load_scope();
  frame_instance* blip = load_blip(10, 0);
  auto* t = static_cast<ppi_target*>(blip->ppi_target);
  struct turn {
    float rotation;  // tenths
    int16_t azimuth;
  } turns[] = {{-900, 2700}, {900, 900}, {-3599, 1}, {3500, 3500}, {0, 0}};
  for (const turn& c : turns) {
    KX_drive_crt(p, KX_DRIVE_ROTATION, c.rotation, 0, 0, 0, 0);
    KX_for_each_ppi_target(p, 0, KX_ppi_locate_target);
    EXPECT_EQ(t->azimuth, c.azimuth) << c.rotation;
  }
  // A target at the centre, or in a view of no extent, points at 0.
  KX_set_frame_transform(blip, KX_FRAME_X, 0, 1, 1, 0, 0);
  EXPECT_EQ(t->azimuth, 0);
  KX_set_frame_transform(blip, KX_FRAME_X | KX_FRAME_Y, 0, 1, 1, -10, -10);
  EXPECT_EQ(t->azimuth, 2250);
  p->range_x = p->range_y = 0;
  KX_ppi_locate_target(blip, 0);
  EXPECT_EQ(t->azimuth, 0);
}

TEST_F(Ppi, ALinearScanWrapsItsRingAndHitsOnBothSidesOfTheWrap) {
  descriptor = rotating();
  descriptor.sweep_type = KX_PPI_LINEAR_SCAN;
  descriptor.transmit_range = 20;
  descriptor.sweep_length = 40;
  descriptor.sweep_rate = 1;
  ppi_record* p = load_scope();
  ASSERT_NE(p, nullptr);
  // 20 over half of 100, times half of the 100 wide design.
  EXPECT_FLOAT_EQ(p->scan_scale, 0.4f);
  EXPECT_FLOAT_EQ(p->scan_length, 20.0f);
  KX_set_ppi_transmit_range(p, 25);
  EXPECT_FLOAT_EQ(p->scan_length, 25.0f);

  frame_instance* a = load_blip(0, 4, 1);  // range 4
  frame_instance* b = load_blip(0, 24, 2);  // range 24
  frame_instance* c = load_blip(12, 0, 3);  // range 12
  EXPECT_FLOAT_EQ(static_cast<ppi_target*>(a->ppi_target)->range, 4.0f);
  for (frame_instance* f : {a, b, c}) KX_set_target_intensity(f, 1);
  p->radius = 20;
  iterate(0.4);  // 10 further: 30 wraps to 5
  EXPECT_FLOAT_EQ(p->radius, 5.0f);
  EXPECT_FALSE(a->state_flags & KX_HIDDEN);
  EXPECT_FALSE(b->state_flags & KX_HIDDEN);
  EXPECT_TRUE(c->state_flags & KX_HIDDEN);
  // Many scans in one iteration move the ring by what is left over.
  iterate(10.2);  // 255 = 10 scans and 5
  EXPECT_FLOAT_EQ(p->radius, 10.0f);
  // A rotating PPI has no transmit range to set.
  KX_remove_named_frame("", "SCOPE");
  descriptor = rotating();
  p = load_scope();
  KX_set_ppi_transmit_range(p, 25);
  EXPECT_EQ(p->transmit_range, 0.0f);
}

TEST_F(Ppi, TheMaskTakesItsSectorsFromTheEnvironmentOncePerRun) {
  struct mask_case {
    const char* value;  // null: unset
    int32_t sectors;
  } cases[] = {{nullptr, 40}, {"361", 360}, {"41", 40}, {"12", 12}, {"3", 2}, {"2", 2},
               {"1", 40},     {"0", 40},    {"-6", 40}, {"ten", 40}, {"8x", 40}, {"", 40}};
  descriptor.mask = 1;
  // A back-end that fills convex pieces only is given the strips: at least
  // one fill a sector.
  kxgl_set_setting(KXGL_KEY_QUAD_SPLIT, 1);
  for (const mask_case& c : cases) {
    KX_ppi_reset_for_tests();
    if (c.value) {
      setenv("MASK_NUM", c.value, 1);
    } else {
      unsetenv("MASK_NUM");
    }
    ppi_record* p = load_scope();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(KX_ppi_mask_sectors(), c.sectors) << (c.value ? c.value : "unset");
    ASSERT_NE(p->mask_quads, nullptr);
    iterate(0.1);
    size_t fills = 0;
    for (const Kxgl_Record_Call& call : kxgl_record_calls()) fills += call.slot == "draw_polygon";
    EXPECT_GE(fills, static_cast<size_t>(c.sectors)) << (c.value ? c.value : "unset");
    KX_remove_named_frame("", "SCOPE");
  }
  kxgl_set_setting(KXGL_KEY_QUAD_SPLIT, 0);
  // Read once: a later PPI keeps the count whatever the variable says now.
  KX_ppi_reset_for_tests();
  unsetenv("MASK_NUM");
  load_scope();
  KX_remove_named_frame("", "SCOPE");
  setenv("MASK_NUM", "10", 1);
  ppi_record* p = load_scope();
  EXPECT_EQ(KX_ppi_mask_sectors(), 40);

  // The first sector of 9 degrees: from the circle out to the square's top.
  const float* q = p->mask_quads;
  const float c9 = 50 * std::cos(9 * M_PI / 180), s9 = 50 * std::sin(9 * M_PI / 180);
  const float expected[8] = {50, 0, c9, s9, c9, 50, 50, 50};
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(q[i], expected[i], 0.05) << i;
  // A sector of the lower half reaches down to the square's bottom.
  EXPECT_FLOAT_EQ(q[8 * 20 + 5], -50.0f);
  EXPECT_FLOAT_EQ(q[8 * 20 + 7], -50.0f);
}

TEST_F(Ppi, RemovingAFrameTakesOnlyItsPpisOutOfTheList) {
  ppi_record* first = load_scope("SCOPE");
  KX_get_frame("", "SCOPE", 2, FOREGROUND_FRAME);
  auto* second_frame = static_cast<frame_instance*>(KX_find_in_table(&root->names, "SCOPE#2"));
  ASSERT_NE(second_frame, nullptr);
  ppi_record* second = &reinterpret_cast<scope_block*>(second_frame)->radar;
  ASSERT_NE(KX_ppi_list, nullptr);
  EXPECT_EQ(KX_ppi_list->ppi, second);
  KX_remove_named_frame("", "SCOPE#2");
  ASSERT_NE(KX_ppi_list, nullptr);
  EXPECT_EQ(KX_ppi_list->ppi, first);
  EXPECT_EQ(KX_ppi_list->next, nullptr);
  iterate(0.5);
  EXPECT_EQ(first->azimuth, 450) << "the PPI left goes on sweeping";
}

TEST_F(Ppi, TargetIntensityOutsideAPpiIsRefused) {
  KX_get_frame("", "PANEL", 0, FOREGROUND_FRAME);
  KX_set_target_intensity(&panel()->frame, 1);
  EXPECT_EQ(take_errors(), std::vector<std::string>{"Run Error: Frame <PANEL> is not a target frame\n"});
  // A frame of the PPI that is no target takes no level, without a word.
  load_scope();
  KX_get_frame("SCOPE.radar", "BLIP", 5, FIXED_ICON_FRAME);
  auto* plain = static_cast<frame_instance*>(KX_find_in_table(&scope()->names, "BLIP#5"));
  ASSERT_NE(plain, nullptr);
  KX_set_target_intensity(plain, 1);
  EXPECT_EQ(plain->ppi_target, nullptr);
  EXPECT_TRUE(take_errors().empty());
}

TEST_F(Ppi, ReceivePlugsSetTheRateTurnTheViewWithItsTargetsAndNameUnknownPlugs) {
  ppi_record* p = load_scope();
  frame_instance* blip = load_blip(10, 0);
  probe_channel rate("Rate"), rotation("Rotation"), range("Range"), stray("Stray");
  rate.write(0.5f);
  rotation.write(-90);
  range.write(30);
  stray.write(1);
  Plug_Record plugs = probe_sends();
  Plug_Entry entries[4] = {rate.entry(0), rotation.entry(1), stray.entry(12), range.entry(8)};
  for (int i = 0; i < 3; ++i) entries[i].next = &entries[i + 1];
  plugs.receive_entries = entries;
  p->plugs = &plugs;
  KX_ppi_receive_plugs(p);
  EXPECT_EQ(p->sweep_rate, 0.5f);
  EXPECT_EQ(p->view_rotation, 2700);
  EXPECT_EQ(static_cast<ppi_target*>(blip->ppi_target)->azimuth, 2700) << "the targets follow the turned view";
  EXPECT_EQ(p->transmit_range, 0.0f) << "a rotating PPI has no transmit range";
  EXPECT_EQ(take_errors(), std::vector<std::string>{"Run Error: Unknown PPI plug id 12\n"});
  // Nothing new: nothing happens, no message either.
  KX_ppi_receive_plugs(p);
  EXPECT_EQ(take_errors(), std::vector<std::string>{"Run Error: Unknown PPI plug id 12\n"});
  p->plugs = nullptr;
}


TEST_F(Ppi, ViewPlugsAndTransmitRangesThatAreNoFiniteNumberChangeNothing) {
  ppi_record* p = load_scope();
  frame_instance* blip = load_blip(10, 0);
  KX_drive_crt(p, KX_DRIVE_ROTATION, 900, 0, 0, 0, 0);
  KX_for_each_ppi_target(p, 0, KX_ppi_locate_target);
  auto* t = static_cast<ppi_target*>(blip->ppi_target);
  ASSERT_EQ(t->azimuth, 900);
  probe_channel rotation("Rotation"), x("X"), y("Y"), range_x("RangeX"), range_y("RangeY");
  Plug_Record plugs = probe_sends();
  Plug_Entry entries[5] = {rotation.entry(1), x.entry(2), y.entry(3), range_x.entry(4), range_y.entry(5)};
  for (int i = 0; i < 4; ++i) entries[i].next = &entries[i + 1];
  plugs.receive_entries = entries;
  p->plugs = &plugs;
  for (float bad : {NAN, INFINITY, -INFINITY}) {
    for (probe_channel* c : {&rotation, &x, &y, &range_x, &range_y}) c->write(bad);
    KX_ppi_receive_plugs(p);
    EXPECT_EQ(p->view_rotation, 900) << bad;
    EXPECT_EQ(p->world_x, 0.0f) << bad;
    EXPECT_EQ(p->world_y, 0.0f) << bad;
    EXPECT_EQ(p->range_x, 100.0f) << bad;
    EXPECT_EQ(p->range_y, 100.0f) << bad;
    EXPECT_EQ(t->azimuth, 900) << bad;
  }
  // A view of no extent collapses the targets onto the centre line and
  // draws nothing without a finite place.
  for (probe_channel* c : {&range_x, &range_y}) c->write(0);
  KX_ppi_receive_plugs(p);
  EXPECT_EQ(p->range_x, 0.0f);
  EXPECT_EQ(t->azimuth, 0);
  KX_set_target_intensity(blip, 1);
  iterate(0.5);
  iterate(0.5);
  for (const std::string& line : kxgl_record_lines({}, false)) {
    EXPECT_EQ(line.find("inf"), std::string::npos) << line;
    EXPECT_EQ(line.find("nan"), std::string::npos) << line;
  }
  p->plugs = nullptr;
  EXPECT_TRUE(take_errors().empty());

  KX_remove_named_frame("", "SCOPE");
  descriptor.sweep_type = KX_PPI_LINEAR_SCAN;
  descriptor.transmit_range = 20;
  p = load_scope();
  for (float bad : {NAN, INFINITY, -INFINITY}) {
    KX_set_ppi_transmit_range(p, bad);
    EXPECT_EQ(p->transmit_range, 20.0f) << bad;
    EXPECT_FLOAT_EQ(p->scan_length, 20.0f) << bad;
  }
}


// Whether (x, y) lies inside one of the convex quadrilaterals (either turn).
bool inside_any(const float* quads, int32_t count, double x, double y) {
  for (int32_t i = 0; i < count; ++i) {
    const float* q = quads + 8 * i;
    int positive = 0, negative = 0;
    for (int k = 0; k < 4; ++k) {
      const double ax = q[2 * k], ay = q[2 * k + 1], bx = q[2 * ((k + 1) % 4)], by = q[2 * ((k + 1) % 4) + 1];
      const double cross = (bx - ax) * (y - ay) - (by - ay) * (x - ax);
      positive += cross > 1e-3;
      negative += cross < -1e-3;
    }
    if (!(positive && negative) && (positive || negative)) return true;
  }
  return false;
}

// Whether (x, y) lies inside the polygon (even-odd).
bool inside_polygon(const float* points, int32_t count, double x, double y) {
  bool in = false;
  for (int32_t i = 0, j = count - 1; i < count; j = i++) {
    const double xi = points[2 * i], yi = points[2 * i + 1], xj = points[2 * j], yj = points[2 * j + 1];
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
  }
  return in;
}

// The mask is drawn as two polygons, or where the back-end fills convex
// pieces only as horizontal strips, not as the sectors' tall quads: each
// must cover the very same area, whatever the sector count.
TEST_F(Ppi, TheMasksStripsAndHalvesCoverWhatItsQuadsCover) {
  descriptor.mask = 1;
  for (const char* sectors : {"40", "12", "14", "2", "360", "6"}) {
    KX_ppi_reset_for_tests();
    setenv("MASK_NUM", sectors, 1);
    ppi_record* p = load_scope();
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->mask_strips, nullptr) << sectors;
    const int32_t count = KX_ppi_mask_sectors();
    EXPECT_LE(p->mask_strip_count, 2 * count + 2) << sectors;
    ASSERT_NE(p->mask_halves, nullptr) << sectors;
    const float* upper = p->mask_halves;
    const float* lower = upper + 2 * p->mask_half_counts[0];
    int differ = 0, halves_differ = 0, masked = 0;
    for (double y = -49.75; y < 50; y += 0.5) {
      for (double x = -49.75; x < 50; x += 0.5) {
        const bool quad = inside_any(p->mask_quads, count, x, y);
        differ += quad != inside_any(p->mask_strips, p->mask_strip_count, x, y);
        halves_differ += quad != (inside_polygon(upper, p->mask_half_counts[0], x, y) ||
                                  inside_polygon(lower, p->mask_half_counts[1], x, y));
        masked += quad;
      }
    }
    EXPECT_EQ(differ, 0) << sectors;
    EXPECT_EQ(halves_differ, 0) << sectors;
    // The halves are what is drawn here.
    iterate(0.1);
    size_t fills = 0;
    for (const Kxgl_Record_Call& call : kxgl_record_calls()) fills += call.slot == "draw_polygon";
    EXPECT_EQ(fills, 2u) << sectors;
    EXPECT_GT(masked, 0) << sectors;
    KX_remove_named_frame("", "SCOPE");
  }
  // A sweep length that is no number has no mask at all.
  KX_ppi_reset_for_tests();
  unsetenv("MASK_NUM");
  descriptor.sweep_length = NAN;
  ppi_record* p = load_scope();
  EXPECT_EQ(p->mask_quads, nullptr);
  EXPECT_EQ(p->mask_strips, nullptr);
  iterate(0.5);
  EXPECT_EQ(p->azimuth, 450) << "it sweeps on";
  EXPECT_TRUE(kxgl_record_lines({"draw_polyline", "draw_polygon"}, false).empty()) << "but draws no line";
}

}  // namespace
