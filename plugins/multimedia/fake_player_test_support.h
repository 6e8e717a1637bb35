// Tests only: audio and video players that do nothing but note each call
// ("open a.fak", "seek 100 1", ...) in one log, answer the codes a test
// sets, and give 24-bit DIB frames of one colour each, the colour counting
// up from frame to frame.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "support/mosk/mosk.h"
#include "support/mosk/player_service.h"

struct fake_player_script {
  // A call's result by its name ("open", "stop", "is_playing", ...); 0 when
  // not set.
  std::map<std::string, int32_t> results;
  int32_t info[4] = {0, 0, 0, 0};  // get_info / get_position output by kind
  int32_t playing = 0;
  bool give_frames = true;  // latest_frame writes a frame, else nothing
  int32_t frame_width = 4, frame_height = 2;
  win_window* entry_window = nullptr;  // the window the last entry was given
};

// The log and the script; reset by fake_players_reset.
std::vector<std::string> fake_player_calls();
void fake_player_clear_calls();
fake_player_script& fake_player();
void fake_players_reset();
// The colour (0x00RRGGBB) of the n-th frame given (from 0).
uint32_t fake_frame_colour(int n);

Video_Player* fake_video_entry(win_window* window, sound_holder* holder);
Audio_Player* fake_audio_entry(win_window* window, sound_holder* holder);
// Entries whose player cannot be made.
Video_Player* failing_video_entry(win_window* window, sound_holder* holder);
Audio_Player* failing_audio_entry(win_window* window, sound_holder* holder);

// A registry of one VIDEO row (".fak") and one AUDIO row (".fau"), or of the
// rows given; the registry is forgotten again by fake_registry_end.
void fake_registry_begin();
void fake_registry_begin(Mosk_List* rows);
void fake_registry_end();
