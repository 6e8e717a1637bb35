// The wave player: the "AUDIO" service for uncompressed PCM WAVE files
// (extension ".wav"). Short files are loaded whole into one sound buffer;
// files over ten seconds stream through a two-second buffer that a thread
// of the player refills.
#pragma once

#include "support/mosk/player_service.h"

// The entry: a new table of the player's operations, or null when the
// process has no sound output device or the shared sound object cannot be
// made. The window is not needed to play sound here.
Audio_Player* AP_init(win_window* window, sound_holder* holder);

// Codes of the wave player besides the shared ones.
enum {
  WAVE_PLAYER_ERR_NO_MEMORY = -5,
};
