#include "display/frames/frames.h"

#include <cmath>
#include <string>
#include <vector>


#include "display/model/class_record.h"
#include "display/plugs/collectors.h"
#include "display/test_support/display_links_test_support.h"
#include "display/model/display_watch.h"
#include "display/update/flashing.h"
#include "display/input/keyboard.h"
#include "display/model/lookup.h"
#include "display/model/node_tree.h"
#include "display/model/object_services.h"
#include "display/test_support/probe_channel_test_support.h"
#include "display/update/redraw.h"
#include "display/test_support/test_panel_test_support.h"
#include "graphics/gil/gil.h"
#include "graphics/kxgl/flat_api.h"
#include "support/util/mem.h"

namespace {

using Frames = DisplayTest;

TEST_F(Frames, TheFirstFrameMakesTheDefaultLayersInColourIndexMode) {
  // The layer in colour-index mode, with no layers of the application's own.
  KX_gil_reset_for_tests();
  kxgl_set_setting(KXGL_KEY_RGB_MODE, 0);
  KX_init_gil_tables();
  KX_gopen("");
  KX_init_device_attributes();
  ASSERT_EQ(KX_is_rgb_mode(), 0);
  KX_get_frame("", "PANEL", 0, FOREGROUND_FRAME);
  uint32_t layers[3];
  KX_get_default_layers(&layers[0], &layers[1], &layers[2]);
  EXPECT_EQ(layers[1], 0u) << "the animation layer takes the free planes";
  panel_block* p = panel();
  EXPECT_EQ(p->frame.layers[1], 0u);
  EXPECT_EQ(p->needle.layer_mask, 1u);
  EXPECT_EQ(p->lamp.layer_mask, 0u) << "no over layer";
}

TEST_F(Frames, LoadBuildsTheTemplateIntoTheForegroundListAndItsTables) {
  KX_get_frame("", "PANEL", 0, FOREGROUND_FRAME);
  panel_block* p = panel();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(root->foreground.head, &p->frame);
  EXPECT_EQ(root->foreground.tail, &p->frame);
  // The frame hangs under its CRT but is not one of its children.
  EXPECT_EQ(p->frame.parent, root);
  EXPECT_EQ(root->first_child, nullptr);
  // Objects are linked in build order; the embedded frame is the Reference's child.
  EXPECT_EQ(p->frame.first_child, &p->main_go);
  EXPECT_EQ(p->main_go.next_sibling, &p->ref);
  EXPECT_EQ(p->ref.first_child, &p->inner);
  EXPECT_EQ(p->inner_go.frame, &p->inner);
  EXPECT_EQ(p->frame.sub_frames, &p->inner);
  // Objects share the outer frame's pool and active list.
  EXPECT_EQ(KX_get_owner_frame(&p->inner), &p->frame);
  EXPECT_EQ(p->frame.active, &p->main_go);
  // Layers came from the default window's default layers.
  EXPECT_EQ(p->needle.layer_mask, 1u << 1);
  EXPECT_EQ(p->lamp.layer_mask, 1u << 2);
  EXPECT_EQ(p->main_go.layer_mask, 0x7u);
  EXPECT_EQ(root->layer_mask, 0x7u);
  EXPECT_TRUE(take_errors().empty());
}

TEST_F(Frames, InstanceNamesIgnoreDirectoriesAndATrailingZeroInstance) {
  KX_get_frame("", "PANEL", 0, FOREGROUND_FRAME);
  KX_get_frame("", "dir/PANEL#0", 0, FOREGROUND_FRAME);
  KX_get_frame("", "PANEL", -1, FOREGROUND_FRAME);
  EXPECT_EQ(root->foreground.head, root->foreground.tail) << "all three name the plain instance";
  KX_get_frame("", "PANEL", 2, FOREGROUND_FRAME);
  panel_block* second = panel("PANEL#2");
  ASSERT_NE(second, nullptr);
  EXPECT_STREQ(second->frame.name, "PANEL#2");
  EXPECT_EQ(KX_find_object("PANEL#2", "needle", KX_CLASS_GRAPHIC), &second->needle);
  KX_remove_named_frame("", "PANEL#0");
  EXPECT_EQ(panel(), nullptr);
  EXPECT_EQ(root->foreground.head, &second->frame);
}

TEST_F(Frames, ASecondLoadOfAShownInstanceOnlyShowsIt) {
  KX_get_frame("", "PANEL", 0, FOREGROUND_FRAME);
  panel_block* p = panel();
  KX_set_gnode_visible(&p->frame, 0);
  ASSERT_TRUE(p->frame.state_flags & KX_HIDDEN);
  KX_get_frame("", "PANEL", 0, FOREGROUND_FRAME);
  EXPECT_EQ(panel(), p);
  EXPECT_FALSE(p->frame.state_flags & KX_HIDDEN);
}

TEST_F(Frames, BadLoadsAreReportedAndChangeNothing) {
  KX_get_frame("", "NOPE", 0, FOREGROUND_FRAME);
  KX_get_frame("", "PANEL", 0, MAP_FRAME | PPI_TARGET_FRAME);
  KX_get_frame("", "PANEL", 0, 9);
  KX_get_frame("no_such_crt", "PANEL", 0, FOREGROUND_FRAME);
  EXPECT_EQ(take_errors(), (std::vector<std::string>{
                               "Cannot load frame <NOPE>.It is not compiled into this prototype.\n",
                               "Run Error: Frame <PANEL> is not loaded into PPI\n",
                               "Run Error: Frame <PANEL> has unknown frame kind 9\n",
                               "Run error : Cannot find object [no_such_crt.]\n"}));
  EXPECT_EQ(root->foreground.head, nullptr);
  EXPECT_EQ(root->maps.head, nullptr);
  KX_remove_named_frame("", "PANEL");
  EXPECT_TRUE(take_errors().empty()) << "removing a frame that is not there does nothing";
}

TEST_F(Frames, FirstForegroundFrameDecidesTheForegroundAndReferenceWindows) {
  KX_get_frame("", "PANEL", 0, FOREGROUND_FRAME);
  // Fit of the 100 x 100 frame window into the square design window, with a
  // margin of 1 % on each side.
  EXPECT_FLOAT_EQ(root->foreground_window[0], -1.0f);
  EXPECT_FLOAT_EQ(root->foreground_window[1], 101.0f);
  EXPECT_FLOAT_EQ(root->reference_window[1], 100.0f);
  KX_get_frame("", "PANEL", 3, FOREGROUND_FRAME);
  EXPECT_FLOAT_EQ(root->foreground_window[1], 101.0f);
}

TEST_F(Frames, FramePlugsMoveScaleAndRotate) {
  KX_get_frame("", "PANEL", 0, FOREGROUND_FRAME);
  panel_block* p = panel();
  KX_init_plug_record(&p->frame);
  probe_channel x("X"), y("Y"), sx("SX"), rot("Rot"), bad("Bad");
  probe_channel* channels[5] = {&x, &y, &sx, &rot, &bad};
  const float values[5] = {0.5f, 0.25f, 2.0f, -30.0f, 1.0f};
  const int plugs[5] = {0, 1, 2, 4, 7};
  Plug_Entry entries[5] = {};
  for (int i = 0; i < 5; ++i) {
    channels[i]->write(values[i]);
    entries[i] = channels[i]->entry(plugs[i]);
    entries[i].next = i < 4 ? &entries[i + 1] : nullptr;
  }
  p->frame.plugs->receive_entries = entries;
  redraw(root);
  take_errors();
  KX_frame_receive_plugs(&p->frame);
  EXPECT_EQ(take_errors(), std::vector<std::string>{"\aFrame plug handler: unknown plug accessed( 7 )\n"});
  // A FOREGROUND frame's position is a fraction of the reference window.
  const node_transform& t = p->frame.frame_transform;
  EXPECT_FLOAT_EQ(t.x, 50.0f);
  EXPECT_FLOAT_EQ(t.y, 25.0f);
  EXPECT_FLOAT_EQ(t.scale_x, 2.0f);
  EXPECT_EQ(t.rotation, 3300);
  EXPECT_EQ(t.flags, KX_TRANSFORM_TRANSLATE | KX_TRANSFORM_SCALE | KX_TRANSFORM_ROTATE);
  // The full update it asked for puts the new transform into the saved matrix.
  redraw(root);
  EXPECT_NEAR(p->frame.matrix.a / p->frame.matrix.b, std::cos(3300 * M_PI / 1800) / std::sin(3300 * M_PI / 1800),
              1e-3);
  // The same values again change nothing and ask for no redraw.
  ASSERT_EQ(root->dirty, 0u);
  KX_frame_receive_plugs(&p->frame);
  take_errors();
  EXPECT_EQ(root->dirty, 0u);
}

int unloads = 0;
void note_unload(frame_instance*) { ++unloads; }

TEST_F(Frames, RemovalReturnsThePoolAndForgetsEverythingThatPointedIntoIt) {
  // Warm the growing buffers and free lists so they do not count below.
  KX_get_frame("", "PANEL", 0, FOREGROUND_FRAME);
  Set_Path(".PANEL");
  KX_start_flash(&panel()->inner_go, 100, 50);
  KX_keyboard_connect(root, 0);
  KX_remove_named_frame("", "PANEL");
  KX_keyboard_disconnect(root, nullptr, 1);
  const int32_t before = mem_current_usage();

  unloads = 0;
  KX_add_frame_unload_listener(note_unload);
  KX_get_frame("", "PANEL", 0, FOREGROUND_FRAME);
  panel_block* p = panel();
  // A receive plug puts the needle on the plug layer's receive chain.
  probe_channel value;
  ASSERT_NE(KX_connect_plug(&p->needle, -1, KX_PLUG_SRC_F32, 1, value.record(), 0, 1, 0), nullptr);
  ASSERT_EQ(KX_first_receiver(), &p->needle);
  // The lamp is being edited: its CRT takes the keys.
  root->edit.field = &p->lamp;
  root->edit.buffer = KX_frame_strdup(&p->frame, "12.5");
  KX_keyboard_connect(root, 0);
  Set_Path(".PANEL.ref.INNER");
  ASSERT_EQ(KX_get_path_node(), &p->inner);
  KX_start_flash(&p->inner_go, 100, 50);
  ASSERT_GT(mem_current_usage(), before);
  KX_remove_named_frame("", "PANEL");
  KX_remove_frame_unload_listener(note_unload);

  EXPECT_EQ(mem_current_usage(), before);
  EXPECT_EQ(unloads, 1);
  EXPECT_EQ(root->foreground.head, nullptr);
  EXPECT_EQ(KX_find_in_table(&root->names, "PANEL"), nullptr);
  EXPECT_EQ(root->edit.field, nullptr);
  EXPECT_EQ(root->edit.buffer, nullptr);
  static int keys_offered = 0;
  {
    display_test::swapped_display_hooks hooks;
    hooks.record.key_input = [](gobject*, uint32_t, int32_t) -> uint8_t { return ++keys_offered, 1; };
    EXPECT_EQ(KX_keyboard_dispatch_key('a'), 0) << "the CRT no longer takes keys";
  }
  EXPECT_EQ(keys_offered, 0);
  EXPECT_EQ(KX_get_path_node(), nullptr);
  // The plug layer let go of its objects and their channels.
  EXPECT_EQ(KX_first_receiver(), nullptr);
  EXPECT_EQ(probe_of(value.record()).plug_readers, 0);
  // The flash record of the embedded frame's object went with the frame.
  int32_t on = 0, off = 0;
  EXPECT_FALSE(KX_get_flash_times(reinterpret_cast<gobject*>(&p->inner_go), &on, &off));
  KX_update_flashing();
  // The layers it drew on are cleared at the next redraw.
  EXPECT_EQ(root->repaint_layers, 0x7u);
}

// A program's frame source and observers, when installed, are asked and told
// in the loading order; without them nothing is asked or told.
TEST_F(Frames, AnInstalledWatchIsAskedForFrameFilesAndToldOfLoadsAndRemovals) {
  static std::vector<std::string> told;
  static frame_instance* loaded = nullptr;
  told.clear();
  static constexpr kx_display_watch_service watch = {
      .load_frame_file = [](const char* file, const char* base, int32_t, int32_t instance) -> frame_instance* {
        told.push_back(std::string("file ") + file + " " + base + " " + std::to_string(instance));
        return nullptr;
      },
      .after_frame_load = [] { told.push_back("after load"); },
      .frame_loaded =
          [](const char*, const char* frame_name, int32_t instance, frame_instance* frame) {
            told.push_back(std::string("loaded ") + frame_name + " " + std::to_string(instance));
            loaded = frame;
          },
      .frame_removed = [](frame_instance* frame) { told.push_back(frame == loaded ? "removed" : "removed other"); },
      .crt_freed = [](crt_record*) { told.push_back("crt freed"); },
      .path_changed = [](const char*) {},
  };
  kx_display_watch = &watch;
  KX_get_frame("", "PANEL", 0, FOREGROUND_FRAME);
  EXPECT_EQ(loaded, &panel()->frame);
  KX_remove_named_frame("", "PANEL");
  KX_set_frame_file_mode(1);
  KX_get_frame("", "PANEL", 0, FOREGROUND_FRAME);
  KX_set_frame_file_mode(0);
  kx_display_watch = nullptr;
  EXPECT_EQ(told, (std::vector<std::string>{"loaded PANEL 0", "removed", "file PANEL.FRM PANEL.FRM 0"}));
  EXPECT_EQ(take_errors(), (std::vector<std::string>{"Load error : Cannot load Frame file [PANEL]\n"}));
}

TEST_F(Frames, RemoveAllFramesEmptiesEveryList) {
  KX_get_frame("", "PANEL", 0, FOREGROUND_FRAME);
  KX_get_frame("", "PANEL", 1, MAP_FRAME);
  KX_get_frame("", "PANEL", 2, ROTATING_ICON_FRAME);
  EXPECT_NE(root->maps.head, nullptr);
  EXPECT_NE(root->icons.head, nullptr);
  KX_remove_all_frames(root);
  EXPECT_EQ(root->foreground.head, nullptr);
  EXPECT_EQ(root->maps.head, nullptr);
  EXPECT_EQ(root->icons.head, nullptr);
  for (gobject* o : root->names.bucket) EXPECT_EQ(o, nullptr);
}

TEST_F(Frames, EraseColourDependsOnTheFramesPlaceInItsCrt) {
  root->background_color = 12;
  KX_get_frame("", "PANEL", 0, FOREGROUND_FRAME);
  panel_block* fg = panel();
  EXPECT_EQ(KX_frame_erase_color(&fg->lamp), 12);
  KX_get_frame("", "PANEL", 1, FOREGROUND_FRAME);
  EXPECT_EQ(KX_frame_erase_color(&panel("PANEL#1")->lamp), -1) << "not the first of its list";
  KX_get_frame("", "PANEL", 2, MAP_FRAME);
  panel_block* map = panel("PANEL#2");
  EXPECT_EQ(KX_frame_erase_color(&fg->lamp), -1) << "a map lies under it";
  EXPECT_EQ(KX_frame_erase_color(&map->lamp), 12);
  root->foreground_below = 1;
  EXPECT_EQ(KX_frame_erase_color(&fg->lamp), 12);
  EXPECT_EQ(KX_frame_erase_color(&map->lamp), -1);
  // Through a Reference without a background nothing is erased.
  EXPECT_EQ(KX_frame_erase_color(&fg->inner_go), -1);
}

}  // namespace
