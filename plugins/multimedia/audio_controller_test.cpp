/*
 * Tests that drive the audio controller through the fake player and check three things: the calls
 * it makes, the record fields it writes and the error lines it prints. Each test builds records
 * with the fixture's audio, audio_file and ask helpers. It runs turns with audio_turns, which
 * returns the fake player's calls logged during those turns, and reads printed errors back with
 * media_take_errors. fake_player() scripts the result of each call by name, the positions that
 * get_position hands back and the playing flag that is_playing reports. Together the tests cover
 * opening and starting, refused settings, stopping, bad file names, released records, suspend,
 * status polling, the status hook and shutdown.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "plugins/multimedia/media_controller_test_support.h"

namespace {

using calls = std::vector<std::string>;

// The fixture adds one helper that leaves a record opened and started, so most tests begin from a
// playing record.
class AudioController : public MediaControllerTest {
 protected:
  // A record with its file open and started at 0 in hundredths of a second.
  audio_object_rec* playing(const char* name) {
    audio_object_rec* r = audio(name);
    // The controller is started only on the first call, so two playing records in one test share
    // one controller.
    if (!audio_running) start_audio();
    audio_file(r, file(".fau"));
    ask(r, [](audio_object_rec* a) {
      a->command = 1;
      a->position_unit = 1;
    });
    // One turn is enough for both the open and the start, so the record already has a player when
    // it is returned.
    audio_turns();
    return r;
  }
};

TEST_F(AudioController, AFileAndAStartOpenSetAndPlay) {
  audio_object_rec* r = audio("a");
  start_audio();
  const std::string f = file(".fau");
  audio_file(r, f);
  ask(r, [](audio_object_rec* a) {
    a->command = 1;
    a->position = 150;
    a->position_unit = 1;
  });
  // The open applies volume, balance and loop at once; the position comes
  // before the command's own seek.
  EXPECT_EQ(audio_turns(), (calls{"open " + f, "set_volume 100", "set_balance 0", "set_loop 0", "seek 150 1",
                                  "seek 150 1", "play"}));
  EXPECT_EQ(r->state, 1);
  // Nothing was asked since the last turn, so the next turn only polls the player.
  EXPECT_EQ(audio_turns(), calls{"is_playing"});
}

// A start hands its own unit to the seek and keeps it, whatever it is.
TEST_F(AudioController, AStartSeeksInTheUnitItGives) {
  audio_object_rec* r = playing("a");
  ask(r, [](audio_object_rec* a) {
    a->command = 1;
    a->position_unit = 7;
  });
  // A seek result of 3 makes the start's seek fail. Its error is printed, yet the stop, seek and
  // play sequence still runs and unit 7 stays applied.
  fake_player().results["seek"] = 3;
  EXPECT_EQ(audio_turns(), (calls{"stop", "seek 0 7", "play"}));
  EXPECT_EQ(r->applied_position_unit, 7);
  EXPECT_EQ(media_take_errors(), calls{"Fake error\n"});
}

TEST_F(AudioController, ARefusedVolumeIsReportedAndNotTriedAgain) {
  audio_object_rec* r = playing("a");
  // The fake maps -2 to the volume out-of-range text.
  fake_player().results["set_volume"] = -2;
  ask(r, [](audio_object_rec* a) { a->volume = 150; });
  EXPECT_EQ(audio_turns(), calls{"set_volume 150"});
  EXPECT_EQ(media_take_errors(), calls{"Value for volume is out of range\n"});
  // The applied volume takes the refused value, so the controller sees no change left to apply.
  EXPECT_EQ(r->applied_volume, 150);
  // Balance 0 equals what the open already applied, so this turn makes no call, and the refused
  // volume is not sent again.
  ask(r, [](audio_object_rec* a) { a->balance = 0; });
  EXPECT_EQ(audio_turns(), calls{});
}

TEST_F(AudioController, AStopStoresThePositionOrZeroWhenItFails) {
  audio_object_rec* r = playing("a");
  // The fake's get_position returns info[unit], so units 1 and 2 give 320 and 4500.
  fake_player().info[1] = 320;
  fake_player().info[2] = 4500;
  ask(r, [](audio_object_rec* a) { a->command = 2; });
  EXPECT_EQ(audio_turns(), (calls{"stop", "get_position 1", "get_position 2"}));
  EXPECT_EQ(r->time, 320);
  EXPECT_EQ(r->percent, 4500);
  // With get_position failing, both reads fail, each prints one error, and time and percent are
  // stored as zero.
  fake_player().results["get_position"] = 4;
  ask(r, [](audio_object_rec* a) { a->command = 2; });
  audio_turns();
  EXPECT_EQ(r->time, 0);
  EXPECT_EQ(r->percent, 0);
  EXPECT_EQ(media_take_errors(), calls(2, "Fake error\n"));
}

TEST_F(AudioController, ANameWithoutAnExtensionLeavesTheControllerRunning) {
  audio_object_rec* odd = audio("odd");
  start_audio();
  // A name with no extension matches no registry row. No player is made, the record ends in state
  // 2 with one error, and the record that follows still opens.
  const std::string name = file("");
  audio_file(odd, name);
  EXPECT_EQ(audio_turns(), calls{});
  EXPECT_EQ(odd->state, 2);
  EXPECT_EQ(media_take_errors(), calls{name + "\nNo player for this kind of file\n"});
  audio_object_rec* next = audio("next");
  audio_file(next, file(".fau"));
  EXPECT_FALSE(audio_turns().empty());
  EXPECT_NE(next->player, nullptr);
}

// A released record without a file is taken out when it is the cursor at
// the start of a turn in which the counter changed.
TEST_F(AudioController, AReleasedRecordWithoutAFileGoesAsTheCursor) {
  audio_object_rec* r = audio("a");
  start_audio();
  {
    // Fields are changed under the records lock, the same lock the controller takes when it reads
    // them.
    std::lock_guard<std::mutex> hold(audio_records_lock());
    r->delete_request = 1;
    ++r->change_counter;
  }
  audio_bump_request();
  audio_turns();
  EXPECT_EQ(audio_first_object(), nullptr);
  EXPECT_EQ(audio_slots[0], nullptr);
}

// A loop asked with the file is set by the open and not again by the next
// request.
TEST_F(AudioController, TheLoopSetByTheOpenIsNotSetAgain) {
  audio_object_rec* r = audio("a");
  start_audio();
  const std::string f = file(".fau");
  // The file and the loop are set in one request, so the open sees loop 1 and applies it along
  // with volume and balance.
  ask(r, [&](audio_object_rec* a) {
    free(a->file_name);
    a->file_name = strdup(f.c_str());
    ++a->file_counter;
    a->loop = 1;
  });
  EXPECT_EQ(audio_turns(), (calls{"open " + f, "set_volume 100", "set_balance 0", "set_loop 1"}));
  ask(r, [](audio_object_rec* a) { a->volume = 70; });
  EXPECT_EQ(audio_turns(), calls{"set_volume 70"});
}

TEST_F(AudioController, ASuspendStopsWhatPlaysAndResumesOnlyThat) {
  audio_object_rec* playing = audio("playing");
  audio_object_rec* stopped = audio("stopped");
  start_audio();
  audio_file(playing, file(".fau"));
  audio_file(stopped, file(".fau"));
  ask(playing, [](audio_object_rec* a) { a->command = 1; });
  ask(stopped, [](audio_object_rec* a) { a->command = 2; });
  audio_turns();
  // Suspending stops only the record that was playing, and only once. Resuming plays only that
  // record, and also only once.
  audio_set_suspend(1);
  calls got = audio_turns();
  EXPECT_EQ(std::count(got.begin(), got.end(), "stop"), 1);
  got = audio_turns();
  EXPECT_EQ(std::count(got.begin(), got.end(), "stop"), 0) << "stopped once while suspended";
  EXPECT_EQ(std::count(got.begin(), got.end(), "play"), 0);
  audio_set_suspend(0);
  got = audio_turns();
  EXPECT_EQ(std::count(got.begin(), got.end(), "play"), 1);
  got = audio_turns();
  EXPECT_EQ(std::count(got.begin(), got.end(), "play"), 0) << "resumed once";
}

// With its info flag, a record's time and percent follow the player on
// every status pass, each read in its own unit.
TEST_F(AudioController, TheStatusPassKeepsTimeAndPercentOfInformedRecords) {
  audio_object_rec* r = playing("a");
  {
    std::lock_guard<std::mutex> hold(audio_records_lock());
    r->info = 1;
  }
  // The status pass polls is_playing, then reads unit 1 into time and unit 2 into percent.
  fake_player().info[1] = 320;
  fake_player().info[2] = 4500;
  EXPECT_EQ(audio_turns(), (calls{"is_playing", "get_position 1", "get_position 2"}));
  EXPECT_EQ(r->time, 320);
  EXPECT_EQ(r->percent, 4500);
}

TEST_F(AudioController, AStatusErrorIsPrintedOncePerRunOfEqualCodes) {
  audio_object_rec* a = playing("a");
  audio_object_rec* b = playing("b");
  // Both records fail with code 9 for three turns, yet one line is printed. Each record still
  // keeps the code and its text.
  fake_player().results["is_playing"] = 9;
  audio_turns(3);
  EXPECT_EQ(media_take_errors(), calls{"Fake error\n"});
  EXPECT_EQ(a->last_error, 9);
  EXPECT_STREQ(b->last_error_text, "Fake error\n");
  fake_player().results["is_playing"] = 8;
  audio_turns();
  EXPECT_EQ(media_take_errors(), calls{"Fake error\n"}) << "a new code is printed again";
}

std::vector<std::string> status_log;
// Status hook for the test: it logs "name state" so the order of changes can be compared.
void note_status(const char* name, const char* state) { status_log.push_back(std::string(name) + " " + state); }
constexpr kx_media_followers_service followers = {
    .video_status_hook = note_status,
    .video_frame_hook = [](void*) {},
    .audio_status_hook = note_status,
};

TEST_F(AudioController, TheStatusHookHearsEachChangeOnce) {
  playing("a");
  status_log.clear();
  kx_media_followers = &followers;
  // Each state is held for two turns, so a repeated report would show as an extra log entry.
  fake_player().playing = 1;
  audio_turns(2);
  fake_player().playing = 0;
  audio_turns(2);
  kx_media_followers = nullptr;
  EXPECT_EQ(status_log, (calls{"a PLAY", "a STOP"}));
}

TEST_F(AudioController, TheStopTakesEveryRecordDown) {
  playing("a");
  audio_controller_stop();
  fake_player_clear_calls();
  // After a stop, the first turn takes the records down and returns true. The next turn returns
  // false, and finish returns 1.
  EXPECT_TRUE(audio_controller_turn());
  EXPECT_FALSE(audio_controller_turn());
  EXPECT_EQ(audio_controller_finish(), 1);
  audio_running = false;
  // Taking a playing record down stops it, destroys its handle and then terminates.
  EXPECT_EQ(fake_player_calls(), (calls{"stop", "destroy", "terminate"}));
  EXPECT_EQ(audio_first_object(), nullptr);
}

}  // namespace
