// The player services: "AUDIO" and "VIDEO" rows of the service registry
// (version 1.0) whose entry builds a table of player operations. The media
// controllers copy the table once per file they play into a zeroed block and
// pass the block itself as the handle of every operation; the player keeps
// its private state in the block's first word. The wave, AVI and MPEG-1
// players and the controllers share the tables' form through here.
#pragma once

#include <cmath>
#include <cstdint>

struct win_window;

// The one sound object of the process. The caller owns a holder (initially
// null) and hands its address to every entry and to terminate; whichever
// entry finds it empty creates the object. Each player keeps a use of the
// object of its own, so that a player's terminate (which gives back its own
// use and the holder's) never closes the object under another player: the
// object closes with its last user.
struct sound_device;
using sound_holder = sound_device*;

struct Audio_Player;
struct Video_Player;

struct Audio_Player {
  void* player_state;  // 0 in the table an entry returns; set by open, cleared by destroy
  int32_t (*destroy)(Audio_Player* handle);
  const char* (*error_text)(int32_t code);  // never null
  int32_t (*get_pan)(Audio_Player* handle, int32_t* pan);  // hundredths of a dB, -10000..10000
  int32_t (*get_position)(Audio_Player* handle, int32_t* position, int32_t units);
  int32_t (*open)(Audio_Player* handle, const char* file_name);
  int32_t (*set_loop)(Audio_Player* handle, int32_t flag);
  int32_t (*play)(Audio_Player* handle);
  int32_t (*is_playing)(Audio_Player* handle, int32_t* playing);
  int32_t (*terminate)(sound_holder* holder);
  int32_t (*set_balance)(Audio_Player* handle, int32_t balance);  // -100..100
  int32_t (*seek)(Audio_Player* handle, int32_t position, int32_t units);
  int32_t (*set_volume)(Audio_Player* handle, int32_t volume);  // 0..100
  int32_t (*stop)(Audio_Player* handle);
  int32_t (*spare)();  // always 0
};

struct Video_Player {
  void* player_state;
  int32_t (*destroy)(Video_Player* handle);
  const char* (*error_text)(int32_t code);
  // kind: VIDEO_INFO_TIME, VIDEO_INFO_PERCENT or VIDEO_INFO_FRAME.
  int32_t (*get_info)(Video_Player* handle, int32_t* value, int32_t kind);
  int32_t (*open)(Video_Player* handle, win_window* window, const char* file_name, float x, float y, float width,
                  float height, int32_t native_size, int32_t own_window);
  int32_t (*move)(Video_Player* handle, float x, float y, float width, float height);
  int32_t (*set_loop)(Video_Player* handle, int32_t flag);
  int32_t (*play)(Video_Player* handle);
  int32_t (*is_playing)(Video_Player* handle, int32_t* playing);
  int32_t (*terminate)(sound_holder* holder);
  int32_t (*set_balance)(Video_Player* handle, int32_t balance);
  int32_t (*seek)(Video_Player* handle, int32_t position, int32_t units);
  int32_t (*set_volume)(Video_Player* handle, int32_t volume);
  // Advances the picture to the current time and draws it; force redraws
  // the frame at the current position (after a seek). Once per controller
  // pass while the video plays.
  int32_t (*update)(Video_Player* handle, int32_t force);
  int32_t (*stop)(Video_Player* handle);
  int32_t (*spare)();
  // The newest decoded frame as a packed DIB (40-byte header, then pixels),
  // or null when the player holds none. It stays valid until the player has
  // stored five more frames.
  int32_t (*latest_frame)(Video_Player* handle, void** frame);
};

// Units of positions, seeks and get_info.
enum {
  PLAYER_UNITS_TIME = 1,     // hundredths of a second
  PLAYER_UNITS_PERCENT = 2,  // hundredths of a percent of the whole length, 0..10000
  PLAYER_UNITS_FRAME = 3,    // frame number (video only)
};
enum {
  VIDEO_INFO_TIME = 1,
  VIDEO_INFO_PERCENT = 2,
  VIDEO_INFO_FRAME = 3,
};

// Codes every player shares; 0 is success.
enum {
  PLAYER_ERR_VOLUME = -2,
  PLAYER_ERR_BALANCE = -3,
  PLAYER_ERR_CHANNEL = -4,  // wave player: the handle's state or its sound buffer is missing
};

// Entries (registry field 3). window: the target window; the sound object is
// bound to its parent, or to the window itself when it has none. A null
// table means the player cannot be used; the caller frees the table.
using audio_player_entry = Audio_Player* (*)(win_window* window, sound_holder* holder);
using video_player_entry = Video_Player* (*)(win_window* window, sound_holder* holder);

// The sound level of volume v (0..100) in hundredths of a dB: -10000 for
// silence, else 1000 x log10(v / 100) truncated toward zero.
inline int32_t player_sound_level(int32_t volume) {
  if (volume <= 0) return -10000;
  if (volume >= 100) return 0;
  return static_cast<int32_t>(1000.0 * std::log10(volume / 100.0));
}

// The pan of balance b (-100..100): the far side loses the level of what is
// left of it.
inline int32_t player_pan_for_balance(int32_t balance) {
  if (balance > 0) return -player_sound_level(100 - balance);
  if (balance < 0) return player_sound_level(100 + balance);
  return 0;
}
