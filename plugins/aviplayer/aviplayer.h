// The AVI player: the "VIDEO" service for ".avi" files. It shows the
// picture in a child rectangle of its own in the window it is given, or only
// keeps the newest frames for its caller to draw, and plays the sound
// through the shared sound device; the picture follows the sound when the
// file has one, else the millisecond clock.
#pragma once

#include "support/mosk/player_service.h"

// The registry row's entry: a new player table, or null when the player
// cannot be used. The first entry to find the holder empty opens the sound
// device into it; without an output device the player goes on without sound.
Video_Player* KX_init(win_window* window, sound_holder* holder);

// Codes of this player besides the shared ones.
enum {
  AVI_PLAYER_ERR_HANDLE = -5,     // null handle or no state
  AVI_PLAYER_ERR_MEMORY = -6,
  AVI_PLAYER_ERR_NO_STREAM = -7,
  AVI_PLAYER_ERR_NO_WINDOW = 1400,  // an own window asked for without a window to hold it
};
