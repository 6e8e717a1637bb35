// What the players share: the table of slots each entry hands its caller,
// and the error texts of the players that sound through platform/sound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/sound/sound.h"

// A copy of a player's slots that the caller frees with free(); null when
// memory runs out.
template <typename Player>
Player* player_table_new(const Player& slots) {
  auto* table = static_cast<Player*>(std::calloc(1, sizeof(Player)));
  if (table != nullptr) *table = slots;
  return table;
}

struct player_error_row {
  int32_t code;
  const char* text;
};

// A player's own codes first, then the sound device's, then one text for
// the rest.
template <size_t N>
const char* player_error_text(const player_error_row (&rows)[N], int32_t code) {
  for (const player_error_row& r : rows) {
    if (r.code == code) return r.text;
  }
  const char* sound = sound_error_text(code);
  return sound ? sound : "Unknown error\n";
}
