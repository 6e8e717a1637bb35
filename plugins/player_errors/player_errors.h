// The error texts of the players that sound through platform/sound: each
// player's own codes first, then the sound device's, then one text for the
// rest.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/sound/sound.h"

struct player_error_row {
  int32_t code;
  const char* text;
};

template <size_t N>
const char* player_error_text(const player_error_row (&rows)[N], int32_t code) {
  for (const player_error_row& r : rows) {
    if (r.code == code) return r.text;
  }
  const char* sound = sound_error_text(code);
  return sound ? sound : "Unknown error\n";
}
