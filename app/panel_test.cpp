// The whole panel inside the test process (SDL's offscreen driver): start-up
// as the shell does it, frame MAIN built by the ATN, its objects animated by
// the Stimulation channel, a second instance, and help through the browser
// link.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "actions/actions.h"
#include "app/frame_main.h"
#include "app/frame_main_draw.h"
#include "app/panel_in_process_test_support.h"
#include "channels/table/channel.h"
#include "channels/table/stimulation.h"
#include "display/frames/crt.h"
#include "display/update/damage.h"
#include "display/frames/window_crts.h"
#include "display/frames/frames.h"
#include "display/input/help_mode.h"
#include "display/model/lookup.h"
#include "display/input/pointer_input.h"
#include "display/update/update_cycle.h"
#include "display/update/static_pictures.h"
#include "graphics/port/font_front.h"
#include "graphics/gil/gil.h"
#include "kernel/atn/atn.h"
#include "plugins/html/kx_rnet.h"

namespace {

class Panel : public panel_in_process::PanelTest {
 protected:
  static frame_instance* main_frame() { return KX_root_crt ? KX_root_crt->foreground.head : nullptr; }
  template <typename T>
  static T* object(const char* name, int32_t wanted_class) {
    return static_cast<T*>(KX_find_object("MAIN", name, wanted_class));
  }
};

int count_kind(gnode* node, uint32_t kind) {
  int n = 0;
  for (gnode* c = node->first_child; c; c = c->next_sibling) n += (c->kind == kind) + count_kind(c, kind);
  return n;
}

TEST_F(Panel, TheAtnShowsFrameMainOnTheRootCrtAndWaits) {
  ASSERT_NE(KX_root_crt, nullptr);
  frame_instance* frame = main_frame();
  ASSERT_NE(frame, nullptr);
  EXPECT_STREQ(frame->name, "MAIN");
  EXPECT_EQ(frame->next_sibling, nullptr) << "one frame shown";
  EXPECT_STREQ(__atn_current_state_text(), "MAIN:Wait");
}

// An event names the root CRT it was made under; when a transition acts on
// it, the engine's event hook makes that CRT the root again first.
TEST_F(Panel, AnEventActedOnMakesTheRootCrtItWasMadeUnderRootAgain) {
  crt_record* panel_root = KX_root_crt;
  ASSERT_NE(panel_root, nullptr);
  ASSERT_NE(panel_root->window, nullptr);
  const std::string window = panel_root->window->window_name ? panel_root->window->window_name : "";
  const std::string widget = panel_root->window->widget_name ? panel_root->window->widget_name : "";
  crt_record* second = KX_create_window_crt(window.c_str(), "second", nullptr, nullptr, 0, 640, 0, 480);
  ASSERT_EQ(KX_root_crt, second);
  ASSERT_EQ(Set_Root_Crt(window.c_str(), widget.c_str()), 1);
  ASSERT_EQ(KX_root_crt, panel_root);
  atn_string_list* event = __atn_string_list_of(6, "BUTTON", "root_test", "1", "1", window.c_str(), "second");
  __atn_event_hook(event);
  __atn_free_string_list(event);
  EXPECT_EQ(KX_root_crt, second);
  Set_Root_Crt(window.c_str(), widget.c_str());
  KX_free_root_crt(second);
  EXPECT_EQ(KX_root_crt, panel_root);
}

TEST_F(Panel, FrameMainHoldsItsObjectsStaticNodesAndPlugBindings) {
  struct row {
    const char* name;
    int32_t class_code;
  };
  const row objects[] = {
      {"main_go", 9},        {"ADF", 9},           {"ADF_dl3", 0},       {"ADF_dl2", 0},        {"ADF_dl1", 0},
      {"adi", 9},            {"adi_adi", 4},       {"adi_sc1", 1},       {"adi_sc2", 1},        {"adi_sc3", 1},
      {"air_spd_go", 9},     {"air_spd_of1", 7},   {"air_spd_tp3", 3},   {"air_spd_dl2", 0},    {"air_spd_dl1", 0},
      {"air_spd_kb1", 15},   {"air_spd_of4", 7},   {"altimeter_go", 9},  {"altimeter_dl1", 0},  {"altimeter_of1", 7},
      {"altimeter_of2", 7},  {"altimeter_tp3", 3}, {"altimeter_of3", 7}, {"dme_go", 9},         {"dme_dl3", 0},
      {"dme_dl2", 0},        {"dme_dl1", 0},       {"dme_of1", 7},       {"dme_of2", 7},        {"hsi_go", 9},
      {"hsi_dl2", 0},        {"hsi_dl1", 0},       {"hsi_sc1", 1},       {"hsi_dl3", 0},        {"hsi_sc2", 1},
      {"hsi_of1", 7},        {"hsi_of2", 7},       {"switch", 9},        {"switch_sw1", 17},    {"alt_go", 9},
      {"alt_tp1", 3},        {"alt_of1", 7},       {"vert_spd", 9},      {"vert_spd_dl1", 0},   {"TQX_logo", 32},
  };
  for (const row& r : objects) EXPECT_NE(KX_find_object("MAIN", r.name, r.class_code), nullptr) << r.name;
  EXPECT_EQ(count_kind(main_frame(), KX_NODE_OBJECT), 45);
  EXPECT_EQ(count_kind(main_frame(), KX_NODE_STATIC), 60);

  int bound = 0;
  for (const Plug_Entry& e : block()->plugs) bound += e.channel == KX_stimulation_chan();
  EXPECT_EQ(bound, 33);
  // The ADI reads roll on plug 0 and pitch on plug 1.
  Plug_Record* plugs = block()->adi_adi.plugs;
  ASSERT_NE(plugs, nullptr);
  std::set<std::pair<int32_t, int32_t>> adi_plugs;
  for (Plug_Entry* e = plugs->receive_entries; e; e = e->next) adi_plugs.insert({e->plug, e->byte_offset});
  EXPECT_EQ(adi_plugs, (std::set<std::pair<int32_t, int32_t>>{{0, 16}, {1, 20}}));
}

TEST_F(Panel, OnlyGraphicalObjectsWithAHelpRowTakeInput) {
  std::set<std::string> active;
  for (gobject* o = main_frame()->active; o; o = o->next_active) active.insert(o->name);
  for (const char* name : {"ADF", "adi", "air_spd_go", "altimeter_go", "dme_go", "hsi_go", "vert_spd", "switch_sw1"}) {
    EXPECT_TRUE(active.count(name)) << name;
  }
  for (const char* name : {"main_go", "switch", "alt_go"}) EXPECT_FALSE(active.count(name)) << name;
}

TEST_F(Panel, TemplateTablesGetRunTimeIndexesAtDisplayStartUp) {
  // Row 2 finds the table's white, rows 3 to 5 take the three free indexes.
  EXPECT_EQ(frame_MAIN_template.colors[2].color_index, 7);
  EXPECT_EQ(frame_MAIN_template.colors[3].color_index, 17);
  EXPECT_EQ(frame_MAIN_template.colors[4].color_index, 18);
  EXPECT_EQ(frame_MAIN_template.colors[5].color_index, 19);
  EXPECT_EQ(frame_MAIN_template.colors[0].color_index, 0);
  EXPECT_GE(frame_MAIN_textures[0].texture_index, 0);
  for (const frame_linestyle_row& r : frame_MAIN_linestyles) EXPECT_GE(r.linestyle_index, 0);
  // The fonts are the compiled-in ones, registered t4, t3, t1, lcd_16segs.
  int32_t ids[4];
  for (int i = 0; i < 4; ++i) {
    ids[i] = frame_MAIN_fonts[i].font_index;
    ASSERT_GE(ids[i], 0) << frame_MAIN_fonts[i].name;
    EXPECT_STREQ(KX_get_font_name(ids[i]), frame_MAIN_fonts[i].name);
  }
  EXPECT_LT(KX_font_id_by_name("t4"), KX_font_id_by_name("t3"));
  EXPECT_LT(KX_font_id_by_name("t3"), KX_font_id_by_name("t1"));
  EXPECT_LT(KX_font_id_by_name("t1"), KX_font_id_by_name("lcd_16segs"));
}

std::vector<std::string> channel_names;

TEST_F(Panel, TheOnlyChannelIsStimulation) {
  EXPECT_EQ(KX_find_chan("Stimulation", nullptr), KX_stimulation_chan());
  // The prototype brings no channel of its own.
  channel_names.clear();
  KX_for_each_chan([](Chan_Record* c) { channel_names.push_back(c->name); });
  EXPECT_EQ(channel_names, std::vector<std::string>{});
}

TEST_F(Panel, InstrumentsFollowTheStimulationChannel) {
  auto* drum = object<tape_object>("altimeter_tp3", 3);
  auto* alt_tape = object<tape_object>("alt_tp1", 3);
  auto* alt_field = object<field_object>("alt_of1", 7);
  auto* of3 = object<field_object>("altimeter_of3", 7);
  ASSERT_TRUE(drum && alt_tape && alt_field && of3);

  // A test before may have set the drum itself: the channel drives it again
  // from the next tick on.
  panel_in_process::run_for(100);
  // The ramp grows by 10 per second: the drum by 10, wrapping every 10 s.
  const float first = drum->value;
  const float first_offset = *drum->coordinate;
  panel_in_process::run_for(2000);
  EXPECT_NEAR(drum->value - first, 20.0f, 0.5f);
  panel_in_process::run_for(8000);
  EXPECT_NEAR(drum->value - first, 100.0f, 0.5f);
  EXPECT_NEAR(*drum->coordinate, first_offset, 1.0f) << "a whole period later the drum is back";
  EXPECT_EQ(atoi(of3->text), static_cast<int>(drum->value * 0.01f));

  // Over one period of the slow sine the altitude tape and its readout sweep
  // their ranges and stay inside them.
  float low = 1e9f, high = -1e9f;
  int field_low = 100000, field_high = -1;
  for (int i = 0; i < 100; ++i) {
    panel_in_process::step(1000);
    low = std::min(low, alt_tape->value);
    high = std::max(high, alt_tape->value);
    field_low = std::min(field_low, atoi(alt_field->text));
    field_high = std::max(field_high, atoi(alt_field->text));
  }
  EXPECT_GE(low, 100.0f);
  EXPECT_LE(high, 900.0f);
  EXPECT_LT(low, 110.0f);
  EXPECT_GT(high, 890.0f);
  EXPECT_GE(field_low, 0);
  EXPECT_LE(field_high, 1000);
  EXPECT_LT(field_low, 20);
  EXPECT_GT(field_high, 980);
}

TEST_F(Panel, ASecondInstanceBuildsItsOwnTree) {
  Get_Frame("", "MAIN", 1, 0);
  auto* second = static_cast<frame_instance*>(main_frame()->next_sibling);
  ASSERT_NE(second, nullptr);
  EXPECT_STREQ(second->name, "MAIN#1");
  auto* b1 = block();
  auto* b2 = reinterpret_cast<frame_MAIN_block*>(second);
  int bound = 0;
  for (const Plug_Entry& e : b2->plugs) bound += e.channel == KX_stimulation_chan();
  EXPECT_EQ(bound, 33);
  EXPECT_EQ(count_kind(second, KX_NODE_STATIC), 60);
  // Each instance unpacks the logo into its own memory.
  ASSERT_TRUE(b1->TQX_logo.raster && b2->TQX_logo.raster);
  ASSERT_TRUE(b1->TQX_logo.raster->image && b2->TQX_logo.raster->image);
  EXPECT_NE(b1->TQX_logo.raster->image->pixels, b2->TQX_logo.raster->image->pixels);
  EXPECT_EQ(memcmp(b1->TQX_logo.raster->image->pixels, b2->TQX_logo.raster->image->pixels, 1024 * 34 * 4), 0);
  // The field templates are linked again to the same result.
  EXPECT_EQ(frame_MAIN_desc.dme_of1.last_item, &frame_MAIN_desc.dme_of1.items[0]);
  panel_in_process::step(16);
  Remove_Frame("", "MAIN#1");
  EXPECT_EQ(main_frame()->next_sibling, nullptr);
  panel_in_process::step(16);
}

std::vector<uint32_t> window_pixels() {
  const crt_window_info* info = KX_root_crt->window;
  std::vector<uint32_t> pixels(static_cast<size_t>(info->width) * info->height);
  if (!win_read_pixels(static_cast<win_window*>(info->os_window), pixels.data(), info->width, info->height)) {
    return {};
  }
  return pixels;
}

// The window as the last iteration left it against the same instant drawn
// again from scratch: empty when they are alike, else where they differ.
// The reference is drawn without kept pictures: every static node draws
// itself.
std::string differs_from_full_redraw() {
  const std::vector<uint32_t> updated = window_pixels();
  if (updated.empty()) return "no pixels";
  KX_set_static_pictures(false);
  KX_refresh_crt(KX_root_crt, 1);
  panel_in_process::step(0);
  KX_set_static_pictures(true);
  const std::vector<uint32_t> full = window_pixels();
  size_t differ = 0, first = 0;
  for (size_t p = 0; p < full.size() && p < updated.size(); ++p) {
    if ((full[p] & 0xFFFFFF) != (updated[p] & 0xFFFFFF) && differ++ == 0) first = p;
  }
  if (differ == 0) return "";
  const size_t width = static_cast<size_t>(KX_root_crt->window->width);
  return std::to_string(differ) + " pixels differ, the first at x " + std::to_string(first % width) + ", row " +
         std::to_string(first / width);
}

TEST_F(Panel, RedrawingOnlyWhatChangedGivesTheFullRedrawsPicture) {
  // Fifteen seconds: every readout changes at least once.
  for (int i = 0; i < 150; ++i) {
    panel_in_process::step(101);
    if (i % 50 != 49) continue;
    ASSERT_EQ(differs_from_full_redraw(), "") << "after " << (i + 1) << " steps";
  }
}

// The usual redraw repaints and shows only where the moved parts were and
// are: at every step of several seconds of animation, in 1/60 s ticks and in
// longer jumps that carry a needle out of the damage the first pass knew
// about, the window must hold the very picture a whole redraw gives.
TEST_F(Panel, ADamageLimitedRedrawGivesTheFullRedrawsPictureAtEveryStep) {
  const damage_counts before = KX_damage_counts();
  const static_picture_counts pictures_before = KX_static_picture_counts();
  for (int i = 0; i < 150; ++i) {
    panel_in_process::step(i % 50 == 49 ? 4000 : 17);
    if (i % 3 != 2 && i % 50 != 49) continue;
    ASSERT_EQ(differs_from_full_redraw(), "") << "after " << (i + 1) << " steps";
  }
  const damage_counts after = KX_damage_counts();
  // The limited path was the usual one, and it needed second passes too.
  EXPECT_GT(after.limited - before.limited, 80);
  EXPECT_GT(after.second_passes - before.second_passes, 0);
  // Static nodes were shown from kept pictures, and drawn where they move.
  const static_picture_counts pictures = KX_static_picture_counts();
  EXPECT_GT(pictures.shown - pictures_before.shown, 1000);
  EXPECT_GT(pictures.recorded, 10);
  EXPECT_GT(pictures.drawn - pictures_before.drawn, 1000);
  // The redraw rate over the panel goes away and comes back.
  KX_hide_redraw_rate();
  panel_in_process::step(17);
  ASSERT_EQ(differs_from_full_redraw(), "") << "without the redraw rate";
  panel_in_process::step(17);
  KX_show_redraw_rate();
  panel_in_process::step(17);
  ASSERT_EQ(differs_from_full_redraw(), "") << "with the redraw rate again";
}

// Each size change redraws every static node differently; kept pictures
// still serve the panel once it holds still, however often it changes.
TEST_F(Panel, StaticNodesKeepShowingPicturesAcrossWindowSizes) {
  auto* window = static_cast<win_window*>(KX_root_crt->window->os_window);
  ASSERT_NE(window, nullptr);
  // Sizes within the window's own, whose pixels are read back.
  const int w = KX_root_crt->window->width, h = KX_root_crt->window->height;
  for (auto [width, height] : {std::pair{w - 40, h - 30}, {w - 80, h - 60}, {w - 20, h - 10}, {w, h}}) {
    win_send_message(window, WIN_SIZE, WIN_SIZE_RESTORED, win_make_lparam(width, height));
    // Each picture wants two equal drawings before it is kept, and then a
    // hundred shows before a later change is forgiven.
    for (int i = 0; i < 104; ++i) panel_in_process::step(17);
    const static_picture_counts before = KX_static_picture_counts();
    panel_in_process::step(17);
    EXPECT_GT(KX_static_picture_counts().shown - before.shown, 20) << width << " x " << height;
    ASSERT_EQ(differs_from_full_redraw(), "") << width << " x " << height;
  }
}

std::vector<std::string> browser_args;
int record_browser(int argc, const char* const* argv) {
  browser_args.assign(argv, argv + argc);
  return 0;
}

TEST_F(Panel, HelpShowsTheObjectsDocumentInTheBrowser) {
  rnet_set_spawn_for_tests(record_browser);
  browser_args.clear();
  KX_show_help(KX_find_object("MAIN", "adi", 9), 1);
  rnet_set_spawn_for_tests(nullptr);
  ASSERT_EQ(browser_args.size(), 2u);
  const char* data = getenv("KIVO_DATA");
  if (data && *data) {
    EXPECT_EQ(browser_args[1], std::string(data) + "/html/adi.htm");
  }
  EXPECT_NE(browser_args[1].find("/html/adi.htm"), std::string::npos);
}

// The instruments as their classes read the generated descriptions, in place:
// each fixture of the frame's descriptions on the object the constructor made.
TEST_F(Panel, TheInstrumentsShowWhatTheirDescriptionsSay) {
  auto* air = object<dial_object>("air_spd_dl1", 0);
  auto* vert = object<dial_object>("vert_spd_dl1", 0);
  auto* alt = object<tape_object>("alt_tp1", 3);
  auto* drum = object<tape_object>("altimeter_tp3", 3);
  auto* adi = object<adi_object>("adi_adi", 4);
  ASSERT_TRUE(air && vert && alt && drum && adi);
  EXPECT_EQ(air->class_descriptor, &frame_MAIN_desc.air_spd_dl1);
  EXPECT_EQ(adi->class_descriptor, &frame_MAIN_desc.adi_adi);

  // The air speed needle starts at 0, turned by 913 - 1793; 450 takes it
  // clockwise through 3214 tenths to 1299.
  EXPECT_FLOAT_EQ(air->initial_value, 0);
  KX_dialknob_set_value(air, 1);
  KX_dialknob_set_value(air, 0);
  EXPECT_EQ(air->moving.transform.rotation, 3600 - 880);
  KX_dialknob_set_value(air, 450);
  EXPECT_EQ((air->moving.transform.rotation + 1793) % 3600, 1299);
  EXPECT_NEAR(air->factor * 450, -3214, 0.01);
  // The vertical speed needle at 0 stands midway along its clockwise turn
  // from 1572 to 59.
  KX_dialknob_set_value(vert, 1);
  KX_dialknob_set_value(vert, 0);
  EXPECT_NEAR((vert->moving.transform.rotation + 1803) % 3600, (1572 + 59) / 2, 1);

  // The altitude tape holds 1200 at 1000; the altimeter drum shows 130 as 30.
  KX_tape_set_value(alt, 1000);
  const float at_top = *alt->coordinate;
  KX_tape_set_value(alt, 1200);
  EXPECT_FLOAT_EQ(*alt->coordinate, at_top);
  EXPECT_FLOAT_EQ(alt->value, 1200);
  KX_tape_set_value(drum, 30);
  const float at_30 = *drum->coordinate;
  KX_tape_set_value(drum, 130);
  EXPECT_FLOAT_EQ(*drum->coordinate, at_30);

  // Roll 45 turns the ball by 1800 tenths; roll 100 shows roll 10.
  KX_adi_set_attitude(adi, 0, 45);
  EXPECT_EQ(adi->roll_angle, 1800);
  KX_adi_set_attitude(adi, 0, 100);
  EXPECT_EQ(adi->roll_angle, 400);
  EXPECT_FLOAT_EQ(frame_MAIN_desc.adi_adi.ball_length, 587.4f) << "field 26, read as the ball length";
  EXPECT_EQ(adi->copies, 1);

  // The readouts: zero-filled digits, '*' when the number does not fit.
  struct readout_case {
    const char* name;
    float value;
    const char* shown;
  };
  const readout_case readouts[] = {
      {"air_spd_of4", 45, "45"},    {"air_spd_of4", 5, "05"},       {"air_spd_of4", 100, "**"},
      {"altimeter_of1", 5, "0005"}, {"altimeter_of1", 12345, "****"}, {"hsi_of1", -1, "***"},
  };
  for (const readout_case& r : readouts) {
    auto* field = object<field_object>(r.name, 7);
    ASSERT_NE(field, nullptr) << r.name;
    KX_field_write_number(field, r.value, 0);
    EXPECT_STREQ(field->text, r.shown) << r.name << " " << r.value;
  }
}

// The switch takes one input area per state: a click on the upper half puts
// the lever up ("on", state 2), one on the lower half down ("off", state 1).
TEST_F(Panel, TheSwitchFollowsAClickOnEitherHalf) {
  auto* sw = object<bslite_object>("switch_sw1", 17);
  ASSERT_NE(sw, nullptr);
  EXPECT_EQ(sw->state, 1);
  auto click = [&](float x, float y) {
    const gobject* anchor = sw->transform_anchor ? sw->transform_anchor : sw;
    KX_prim_transform_point_by(&x, &y, &anchor->matrix);
    const int px = static_cast<int>(std::lround(x)), py = static_cast<int>(std::lround(y));
    KX_pointer_button_event(KX_root_crt, 1, px, py, 2);
    KX_pointer_button_event(KX_root_crt, 0, px, py, 2);
  };
  click(84.36f, 700.0f);
  EXPECT_EQ(sw->state, 2);
  click(84.36f, 700.0f);
  EXPECT_EQ(sw->state, 2) << "the position it is in: nothing";
  click(84.36f, 655.0f);
  EXPECT_EQ(sw->state, 1);
}

}  // namespace
