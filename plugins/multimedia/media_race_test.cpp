// The routines, the frame release and the painter on the test's thread while
// both controllers run on their own: run under the sanitizers, the locks
// are what keeps this sound (a name freed while the controller copies it, a
// list walked while the controller unlinks from it).
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "actions/media.h"
#include "display/classes/media_private.h"
#include "display/frames/frames.h"
#include "display/model/node_tree.h"
#include "display/test_support/instrument_panel_test_support.h"
#include "kernel/main/kernel_services.h"
#include "plugins/multimedia/media_controller_test_support.h"
#include "support/util/msg.h"

namespace {

// Counts every paint call; the painter installed in SetUp sends KX_paint_media_pictures here
// instead of to a window.
std::atomic<int> paints{0};
void count_paint(win_window*, float, float, float, float, const uint8_t*, size_t) { ++paints; }
constexpr kx_media_painter_service counting_painter = {.paint = count_paint};

// Short real waits: the threads interleave without the test taking long.
void short_wait(uint32_t msecs) {
  // Any nonzero wait becomes 100 microseconds, and a zero wait returns at once, so the 500 ms
  // take-out and close waits cost almost nothing.
  if (msecs) usleep(100);
}

class MediaRace : public InstrumentTest {
 protected:
  // The sleep, error capture and registry are set before multimedia_install, so the controllers
  // run under them from their first turn.
  void SetUp() override {
    InstrumentTest::SetUp();
    media_records_reset_for_tests();
    fake_players_reset();
    fake_registry_begin();
    media_set_sleep_for_tests(short_wait);
    media_take_errors();
    msg_error_hook = media_capture_error;
    multimedia_install();
    kx_media_painter = &counting_painter;
    // A 100 by 100 box and full volume give each record made from these descriptors a real
    // rectangle and an audible player.
    for (media_desc* d : {&video_desc, &audio_desc}) {
      d->head.box[1] = d->head.box[3] = 100;
      d->x2 = d->y2 = 100;
      d->volume = 100;
    }
    video_desc.head.name = "v";
    audio_desc.head.name = "a";
  }
  // Both controllers are stopped first, before the base teardown and before the globals they read
  // are cleared to null.
  void TearDown() override {
    media_stop_audio_controller();
    media_stop_video_controller();
    InstrumentTest::TearDown();
    kx_media_controllers = nullptr;
    kx_media = nullptr;
    kx_media_painter = nullptr;
    media_records_reset_for_tests();
    fake_registry_end();
    fake_players_reset();
    media_set_sleep_for_tests(nullptr);
    for (const std::string& f : files) unlink(f.c_str());
  }
  // mkstemps keeps the last strlen(extension) characters as the suffix, so
  // "/tmp/kivo_race_XXXXXX.fak" gets six random characters and keeps ".fak"; an empty extension
  // gives suffix length 0. Every name is kept for unlinking in TearDown.
  std::string file(const char* extension) {
    char name[64];
    std::snprintf(name, sizeof name, "/tmp/kivo_race_XXXXXX%s", extension);
    const int fd = mkstemps(name, static_cast<int>(std::strlen(extension)));
    if (fd >= 0) close(fd);
    files.emplace_back(name);
    return files.back();
  }

  media_desc video_desc{}, audio_desc{};
  media_object video{}, audio{};
  std::vector<std::string> files;
};

TEST_F(MediaRace, RoutinesAndReleasesRaceTheControllers) {
  load([&] {
    KX_video_create(&video, &video_desc);
    KX_end_object_gnode();
    KX_audio_create(&audio, &audio_desc);
    KX_end_object_gnode();
  });
  ASSERT_NE(kx_media_controllers->video_controller_started(), 0) << "the first record starts its controller";
  ASSERT_NE(kx_media_controllers->audio_controller_started(), 0);
  // ".FAK" is served because media_services::for_file compares extensions without case; ".xyz" and
  // the name with no dot have no player.
  const std::string films[] = {file(".fak"), file(".FAK"), file(".xyz")};
  const std::string sounds[] = {file(".fau"), file("")};
  video_object_rec* extra_video[8] = {};
  audio_object_rec* extra_audio[8] = {};
  // Frames that own nothing but the extra records: their release races the
  // controller taking the records out.
  static frame_instance fake_frames[4];
  // Every pass sends a full set of routines from the test thread while both controller threads
  // apply them; the moduli keep file, position, volume and unit changing from one pass to the
  // next.
  for (int i = 0; i < 400; ++i) {
    Video_File("INSTR", "v", films[i % 3].c_str());
    Video_START("INSTR", "v", i % 50, 1 + i % 3);
    Video_SET_VOL("INSTR", "v", i % 120);
    Video_MUTE("INSTR", "v", i & 1);
    Video_STOP("INSTR", "v", 1 + i % 4);
    Audio_File("INSTR", "a", sounds[i % 2].c_str());
    Audio_START("INSTR", "a", i % 70, 1 + i % 2);
    Audio_SET_BAL("INSTR", "a", i % 200 - 100);
    Audio_STOP("INSTR", "a", 2);
    KX_paint_media_pictures();
    // Every eighth pass makes an extra video and audio pair owned by one of four frames, cycling
    // frames by (i / 8) % 4 and slots by (i / 8) % 8; at i = 40 that is frame 1 and slot 5.
    if (i % 8 == 0) {
      frame_instance* owner = &fake_frames[(i / 8) % 4];
      media_record_init init{};
      init.names[0] = "X";
      init.names[1] = init.names[2] = "extra";
      init.owner_frame = owner;
      video_object_rec* v = video_create_record(init, &extra_video[(i / 8) % 8]);
      audio_object_rec* a = audio_create_record(init, &extra_audio[(i / 8) % 8]);
      ASSERT_NE(v, nullptr);
      ASSERT_NE(a, nullptr);
      {
        std::lock_guard<std::mutex> hold(video_records_lock());
        // The slot may already be null, because a release four passes earlier let the controller
        // take the record out.
        if (extra_video[(i / 8) % 8]) {
          free(extra_video[(i / 8) % 8]->file_name);
          extra_video[(i / 8) % 8]->file_name = strdup(films[0].c_str());
          ++extra_video[(i / 8) % 8]->file_counter;
          ++extra_video[(i / 8) % 8]->change_counter;
        }
      }
      video_bump_request();
    }
    // At i = 4, 12, 20 and so on the frame filled four passes before is released; at i = 4 this is
    // frame (4 / 8) % 4 = 0, the owner from i = 0.
    if (i % 8 == 4) {
      KX_release_frame_audios(&fake_frames[(i / 8) % 4]);
      KX_release_frame_videos(&fake_frames[(i / 8) % 4]);
    }
  }
  // The frame itself goes while its records still play.
  KX_remove_named_frame("", "INSTR");
  media_stop_audio_controller();
  media_stop_video_controller();
  EXPECT_EQ(kx_media_controllers->video_controller_started(), 0);
  // After the stops, both lists are empty and every pointer back to a record, the object's and all
  // sixteen slots, is cleared.
  EXPECT_EQ(video_first_object(), nullptr) << "the stop takes every record down";
  EXPECT_EQ(audio_first_object(), nullptr);
  EXPECT_EQ(video.video, nullptr);
  for (video_object_rec* slot : extra_video) EXPECT_EQ(slot, nullptr);
  for (audio_object_rec* slot : extra_audio) EXPECT_EQ(slot, nullptr);
  const std::vector<std::string> calls = fake_player_calls();
  // The play and latest_frame calls show that the controllers really served the records during the
  // race.
  EXPECT_NE(std::find(calls.begin(), calls.end(), "play"), calls.end()) << "the controllers did play";
  EXPECT_NE(std::find(calls.begin(), calls.end(), "latest_frame"), calls.end());
}

// With no video player in the registry the controller's start-up fails and
// its thread ends: the frame's removal then frees the records itself.
TEST_F(MediaRace, AControllerThatCouldNotStartLeavesTheRecordsToTheRelease) {
  static Mosk_List audio_only[] = {
      {"AUDIO", "fake_audio_entry", reinterpret_cast<mosk_entry>(fake_audio_entry), ".fau", "Fake Audio", 1, 0, "fake",
       1, nullptr, 0},
      {nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr, 0, nullptr, 0}};
  fake_registry_begin(audio_only);
  load([&] {
    KX_video_create(&video, &video_desc);
    KX_end_object_gnode();
  });
  // Polls up to 1000 times every 10 ms, about ten seconds, first for the failed status and then
  // for the started flag to clear.
  for (int i = 0; i < 1000 && video_controller_status() != -1; ++i) usleep(10 * 1000);
  ASSERT_EQ(video_controller_status(), -1);
  for (int i = 0; i < 1000 && kx_media_controllers->video_controller_started(); ++i) usleep(10 * 1000);
  ASSERT_EQ(kx_media_controllers->video_controller_started(), 0);
  // The record outlives its failed controller; only the frame's removal below takes it out.
  ASSERT_NE(video_first_object(), nullptr);
  KX_remove_named_frame("", "INSTR");
  EXPECT_EQ(video_first_object(), nullptr);
  EXPECT_EQ(video.video, nullptr);
}

}  // namespace
