/*
 * Tests the video controller one turn at a time against fake players, checking the exact calls
 * each request causes. video() makes a record, start_video() starts the controller, video_file()
 * names its file, ask() changes request fields, and video_turns() runs turns and returns the calls
 * the players logged. Starting a record with a command of 1 and unit 1, then draining that turn,
 * gives each later check only the calls of its own request. The cases cover start-up failure, each
 * settings step, the status pass, the frame ring, suspend, deletion and the final stop.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/gdi/gdi.h"
#include "plugins/multimedia/media_controller_test_support.h"

namespace {

using calls = std::vector<std::string>;

class VideoController : public MediaControllerTest {
 protected:
  // A record with its file named and the controller running, before any request.
  video_object_rec* with_file(const char* name) {
    // The record exists before the controller starts, and its file is named afterwards, so the
    // first turn sees a new file.
    video_object_rec* r = video(name);
    start_video();
    video_file(r, file(".fak"));
    return r;
  }
};

TEST_F(VideoController, WithoutAVideoRowTheStartFails) {
  Mosk_List audio_only[] = {
      {"AUDIO", "fake_audio_entry", reinterpret_cast<mosk_entry>(fake_audio_entry), ".fau", "Fake Audio", 1, 0, "fake",
       1, nullptr, 0},
      {nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr, 0, nullptr, 0}};
  fake_registry_begin(audio_only);
  // With no VIDEO rows, media_services::load returns false before any row is touched, so the start
  // fails and nothing is printed.
  EXPECT_EQ(video_controller_startup(nullptr), -1);
  EXPECT_EQ(video_controller_status(), -1);
  EXPECT_TRUE(media_take_errors().empty());
}

TEST_F(VideoController, APlayerThatCannotBeMadeStopsTheStart) {
  Mosk_List failing[] = {
      {"VIDEO", "failing", reinterpret_cast<mosk_entry>(failing_video_entry), ".fak", "Failing Player", 1, 0, "fake", 1,
       nullptr, 0},
      {nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr, 0, nullptr, 0}};
  fake_registry_begin(failing);
  // The entry makes no player: load prints the row's description and runs the kind's stop, which
  // is why stopping reads 1.
  EXPECT_EQ(video_controller_startup(nullptr), -1);
  EXPECT_EQ(video_controller_status(), -1);
  EXPECT_EQ(video_controller_stopping(), 1);
  EXPECT_EQ(media_take_errors(), calls{"Cannot create the Video_Player with Failing Player\n"});
}

TEST_F(VideoController, AFileAndAStartOpenSeekAndPlay) {
  video_object_rec* r = video("v");
  start_video();
  const std::string f = file(".fak");
  video_file(r, f);
  ask(r, [](video_object_rec* v) {
    v->command = 1;
    v->position = 0;
    v->position_unit = 1;
  });
  // The view is all zero because the record has no geometry. "update 1" comes from
  // position_unit_step, since the unit moves to 1, and "seek 0 1" uses that applied unit.
  EXPECT_EQ(video_turns(), (calls{"open " + f + " 0 0 0 0 own=0", "set_volume 100", "set_balance 0", "set_loop 0",
                                  "set_volume 100", "update 1", "seek 0 1", "play"}));
  EXPECT_EQ(r->state, 1);
  EXPECT_STREQ(r->open_file, f.c_str());
  EXPECT_EQ(r->command, 0);
  EXPECT_EQ(r->file_counter, r->file_base);
  // Nothing asked: the status pass polls, draws and fetches the frame.
  EXPECT_EQ(video_turns(), (calls{"is_playing", "update 0", "latest_frame"}));
  EXPECT_TRUE(media_take_errors().empty());
}

// Requests applied to a playing file, one settings pass each: what the
// player is told.
TEST_F(VideoController, EachRequestReachesThePlayerOnce) {
  struct request_case {
    const char* what;
    void (*ask)(video_object_rec* r);
    calls expected;
  };
  // The refused unit 9 lies outside time..frame, so it is not kept, but position_unit_step still
  // redraws. A width of 64 changes only applied_width, so move gets "0 0 64 0". A new position
  // while playing is stopped, sought in unit 1 and played again.
  const request_case cases[] = {
      {"volume", [](video_object_rec* r) { r->volume = 40; }, {"set_volume 40"}},
      {"mute", [](video_object_rec* r) { r->mute = 1; }, {"set_volume 0"}},
      {"balance", [](video_object_rec* r) { r->balance = -30; }, {"set_balance -30"}},
      {"loop", [](video_object_rec* r) { r->loop = 1; }, {"set_loop 1"}},
      {"unit", [](video_object_rec* r) { r->position_unit = 3; }, {"update 1"}},
      {"refused unit", [](video_object_rec* r) { r->position_unit = 9; }, {"update 1"}},
      {"geometry", [](video_object_rec* r) { r->width = 64; }, {"move 0 0 64 0"}},
      {"position while playing", [](video_object_rec* r) { r->position = 700; }, {"stop", "seek 700 1", "play"}},
      {"play", [](video_object_rec* r) { r->command = 3; }, {"stop", "play"}},
      {"nothing new", [](video_object_rec*) {}, {}},
  };
  for (const request_case& c : cases) {
    SCOPED_TRACE(c.what);
    video_object_rec* r = video(c.what);
    // The controller is started only for the first case. Each case adds a fresh record, and the
    // video_turns() before the ask drains its open calls, leaving only the case's own calls.
    if (!video_running) start_video();
    video_file(r, file(".fak"));
    ask(r, [](video_object_rec* v) {
      v->command = 1;
      v->position_unit = 1;
    });
    video_turns();
    ask(r, c.ask);
    EXPECT_EQ(video_turns(), c.expected);
  }
}

TEST_F(VideoController, AStopStoresTimePercentAndFrameAsThePlayerGivesThem) {
  video_object_rec* r = with_file("v");
  ask(r, [](video_object_rec* v) { v->command = 1; });
  video_turns();
  fake_player().info[1] = 1234;
  fake_player().info[2] = 5678;
  fake_player().info[3] = 42;
  ask(r, [](video_object_rec* v) { v->command = 2; });
  // After the stop, info kinds 1, 2 and 3 are read into time, percent and frame, the order of the
  // kind's positions list.
  EXPECT_EQ(video_turns(), (calls{"stop", "get_info 1", "get_info 2", "get_info 3"}));
  EXPECT_EQ(r->time, 1234);
  EXPECT_EQ(r->percent, 5678);
  EXPECT_EQ(r->frame, 42);
  EXPECT_EQ(r->state, 2);

  // A failing call leaves its field 0, with the player's text.
  fake_player().results["get_info"] = 7;
  ask(r, [](video_object_rec* v) { v->command = 2; });
  video_turns();
  EXPECT_EQ(r->time, 0);
  EXPECT_EQ(r->frame, 0);
  EXPECT_EQ(media_take_errors(), calls(3, "Fake error\n"));
}

// With its info flag, a record's time, percent and frame follow the player
// on every status pass, each read in its own unit.
TEST_F(VideoController, TheStatusPassKeepsTimePercentAndFrameOfInformedRecords) {
  video_object_rec* r = with_file("v");
  ask(r, [](video_object_rec* v) {
    v->command = 1;
    v->info = 1;
  });
  video_turns();
  fake_player().info[1] = 1234;
  fake_player().info[2] = 5678;
  fake_player().info[3] = 42;
  // The info flag adds the three reads between the redraw and the frame fetch.
  EXPECT_EQ(video_turns(),
            (calls{"is_playing", "update 0", "get_info 1", "get_info 2", "get_info 3", "latest_frame"}));
  EXPECT_EQ(r->time, 1234);
  EXPECT_EQ(r->percent, 5678);
  EXPECT_EQ(r->frame, 42);
}

// A stop with a unit outside 1..3 and a start before the pass: the unit is
// refused, the redraw still asked, and the seek keeps the earlier unit.
TEST_F(VideoController, AnUnknownUnitKeepsTheAppliedOne) {
  video_object_rec* r = with_file("v");
  ask(r, [](video_object_rec* v) {
    v->command = 1;
    v->position_unit = 2;
  });
  video_turns();
  ask(r, [](video_object_rec* v) {
    v->position_unit = 4;
    v->command = 1;
    v->position = 500;
  });
  // The steps table runs position_unit_step before position_step, so the refused unit's redraw
  // comes first; the seek then keeps unit 2.
  EXPECT_EQ(video_turns(), (calls{"update 1", "stop", "seek 500 2", "play"}));
  EXPECT_EQ(r->applied_position_unit, 2);
}

TEST_F(VideoController, AFailedOpenLeavesTheRecordStoppedAndLaterStartsAlone) {
  video_object_rec* r = video("v");
  start_video();
  // A failing open prints the player's text and the file name, leaves open_file null and the
  // record stopped.
  fake_player().results["open"] = 5;
  const std::string f = file(".fak");
  video_file(r, f);
  video_turns();
  EXPECT_EQ(media_take_errors(), calls{"Fake error\n" + f + "\n"});
  EXPECT_EQ(r->state, 2);
  EXPECT_EQ(r->open_file, nullptr);
  ask(r, [](video_object_rec* v) { v->command = 1; });
  // With no open file a start makes no player calls, yet the record's state still becomes 1.
  EXPECT_EQ(video_turns(), calls{});
  EXPECT_EQ(r->state, 1) << "the command is taken though nothing could play";
}

TEST_F(VideoController, AMissingFileKeepsWhatPlays) {
  video_object_rec* r = video("v");
  start_video();
  const std::string f = file(".fak");
  video_file(r, f);
  video_turns();
  // A path that does not exist prints its name and "File not found", and the earlier file and its
  // player stay.
  video_file(r, "/no/such/film.fak");
  EXPECT_EQ(video_turns(), calls{});
  EXPECT_EQ(media_take_errors(), (calls{"/no/such/film.fak", "\nFile not found\n"}));
  EXPECT_STREQ(r->open_file, f.c_str());
  EXPECT_NE(r->player, nullptr);
}

// A file no player serves no longer ends the controller: the record is
// stopped without a player and the records after it are still served.
TEST_F(VideoController, AFileNoPlayerServesStopsOnlyItsRecord) {
  // ".xyz" matches no row, and "" has no dot, so for_file returns null for both; the round in
  // capitals is still served.
  for (const char* extension : {".xyz", ""}) {
    SCOPED_TRACE(extension);
    video_object_rec* odd = video("odd");
    video_object_rec* next = video("next");
    if (!video_running) start_video();
    std::string name = file(extension);
    video_file(odd, name);
    video_file(next, file(".FAK"));
    const calls got = video_turns();
    ASSERT_FALSE(got.empty());
    // rfind(..., 0) == 0 means the first call begins with "open ".
    EXPECT_EQ(got[0].rfind("open ", 0), 0u) << "the other record's file, its extension in capitals";
    EXPECT_EQ(odd->state, 2);
    EXPECT_EQ(odd->player, nullptr);
    EXPECT_NE(next->player, nullptr);
    EXPECT_EQ(media_take_errors(), calls{name + "\nNo player for this kind of file\n"});
    EXPECT_TRUE(video_controller_turn()) << "the controller goes on";
  }
}

TEST_F(VideoController, AStatusErrorIsPrintedOncePerRunOfEqualCodes) {
  video_object_rec* a = video("a");
  video_object_rec* b = video("b");
  start_video();
  for (video_object_rec* r : {a, b}) {
    video_file(r, file(".fak"));
    ask(r, [](video_object_rec* v) { v->command = 1; });
  }
  video_turns();
  fake_player().results["is_playing"] = 9;
  // Both records get code 9 on each of three turns, yet the text is printed once; each record
  // still holds the code and text.
  video_turns(3);
  EXPECT_EQ(media_take_errors(), calls{"Fake error\n"});
  EXPECT_EQ(a->last_error, 9);
  EXPECT_STREQ(b->last_error_text, "Fake error\n");
}

std::vector<std::string> status_log;
void note_status(const char* name, const char* state) { status_log.push_back(std::string(name) + " " + state); }
std::vector<void*> frame_targets;
void note_frame(void* target) { frame_targets.push_back(target); }
constexpr kx_media_followers_service followers = {
    .video_status_hook = note_status,
    .video_frame_hook = note_frame,
    .audio_status_hook = note_status,
};

TEST_F(VideoController, TheStatusHookHearsPlayAndStop) {
  video_object_rec* r = video("v");
  start_video();
  status_log.clear();
  kx_media_followers = &followers;
  video_file(r, file(".fak"));
  ask(r, [](video_object_rec* v) { v->command = 1; });
  video_turns();
  // The hook hears changes only: two turns while playing give one PLAY, and the turn after playing
  // drops gives STOP.
  fake_player().playing = 1;
  video_turns(2);
  fake_player().playing = 0;
  video_turns();
  kx_media_followers = nullptr;
  EXPECT_EQ(status_log, (calls{"v PLAY", "v STOP"}));
}

// Each status pass takes the newest frame into the next ring slot and a
// copy of it for the painter; a player that gives nothing leaves the slot
// empty rather than showing the frame the slot held ten passes before.
TEST_F(VideoController, FramesGoIntoTheRingAndThePicture) {
  video_object_rec* r = video("v");
  int target = 0;
  // Each fetched frame passes this target to video_frame_hook, outside the records lock.
  r->frame_hook_target = &target;
  start_video();
  frame_targets.clear();
  kx_media_followers = &followers;
  video_file(r, file(".fak"));
  ask(r, [](video_object_rec* v) { v->command = 1; });
  video_turns();
  // Starting from index 0, the VIDEO_FRAME_RING passes each advance the ring by one and wrap back
  // to 0. One hook call is made per pass, and the picture holds the last frame, number
  // VIDEO_FRAME_RING - 1.
  video_turns(VIDEO_FRAME_RING);
  EXPECT_EQ(r->ring_index, 0);
  EXPECT_EQ(r->frame_ready, 1);
  EXPECT_EQ(frame_targets.size(), static_cast<size_t>(VIDEO_FRAME_RING));
  EXPECT_EQ(frame_targets.back(), &target);
  ASSERT_NE(r->picture, nullptr);
  const uint32_t colour = fake_frame_colour(VIDEO_FRAME_RING - 1);
  const uint8_t* pixel = r->picture + sizeof(gdi_dib_header);
  // The pixel after the DIB header holds the colour's low byte first, then the middle and high
  // bytes.
  EXPECT_EQ(pixel[0], colour & 0xFF);
  EXPECT_EQ(pixel[1], (colour >> 8) & 0xFF);
  EXPECT_EQ(pixel[2], (colour >> 16) & 0xFF);
  EXPECT_EQ(r->picture_size, media_dib_size(r->picture));

  const uint32_t serial = r->picture_serial;
  // latest_frame now leaves frame null, so fetch_frame writes null into slot 1 but changes neither
  // the index nor the serial.
  fake_player().give_frames = false;
  video_turns();
  EXPECT_EQ(r->frame_ring[1], nullptr) << "the stale frame is not published again";
  EXPECT_EQ(r->ring_index, 0);
  EXPECT_EQ(r->picture_serial, serial);
  kx_media_followers = nullptr;
}

TEST_F(VideoController, ASuspendStopsWhatPlaysAndResumesIt) {
  video_object_rec* playing = video("playing");
  video_object_rec* stopped = video("stopped");
  start_video();
  video_file(playing, file(".fak"));
  video_file(stopped, file(".fak"));
  ask(playing, [](video_object_rec* v) { v->command = 1; });
  ask(stopped, [](video_object_rec* v) { v->command = 2; });
  video_turns();
  video_set_suspend(1);
  calls got = video_turns();
  // Suspend stops only the playing record, and only once; on resume only that record is played
  // again.
  EXPECT_EQ(std::count(got.begin(), got.end(), "stop"), 1);
  got = video_turns();
  EXPECT_EQ(std::count(got.begin(), got.end(), "stop"), 0);
  video_set_suspend(0);
  got = video_turns();
  EXPECT_EQ(std::count(got.begin(), got.end(), "play"), 1);
}

TEST_F(VideoController, AReleasedRecordIsTakenOutEvenWhenInactive) {
  video_object_rec* first = video("first");
  video_object_rec* second = video("second");
  start_video();
  video_file(second, file(".fak"));
  video_turns();
  {
    std::lock_guard<std::mutex> hold(video_records_lock());
    // The flags are set under the lock the controller reads them with; an inactive record is still
    // stopped, destroyed and unlinked.
    second->delete_request = 1;
    second->active = 0;
  }
  video_bump_request();
  EXPECT_EQ(video_turns(), (calls{"stop", "destroy"}));
  EXPECT_EQ(video_first_object(), first);
  EXPECT_EQ(video_last_object(), first);
  EXPECT_EQ(video_slots[1], nullptr) << "its object no longer reaches it";
}

TEST_F(VideoController, TheStopTakesEveryRecordDown) {
  video_object_rec* a = video("a");
  video("b");
  start_video();
  video_file(a, file(".fak"));
  video_turns();
  // After the stop request, one more turn takes every record down and returns true, and the next
  // returns false. Only record a had a player, so there is one stop and one destroy, followed by
  // the unload's terminate.
  video_controller_stop();
  fake_player_clear_calls();
  EXPECT_TRUE(video_controller_turn());
  EXPECT_FALSE(video_controller_turn());
  EXPECT_EQ(video_controller_finish(), 1);
  video_running = false;
  EXPECT_EQ(fake_player_calls(), (calls{"stop", "destroy", "terminate"}));
  EXPECT_EQ(video_first_object(), nullptr);
  EXPECT_EQ(video_slots[0], nullptr);
}

}  // namespace
