// The players one controller serves its records with: a use of every
// service-registry row of its media kind and the player table each row's
// entry made, found again by a file's extension.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "plugins/multimedia/media_controllers.h"
#include "support/mosk/mosk.h"
#include "support/osi/osi.h"
#include "support/util/msg.h"

template <typename Player>
class media_services {
 public:
  using entry_function = Player* (*)(win_window* window, sound_holder* holder);

  // Takes a use of every row of the type and makes its player, `settle_ms`
  // after each entry. A row that refuses its use or an entry that makes no
  // player is reported (as the player kind `what`), runs `stop`, and leaves
  // nothing behind: false.
  bool load(const char* type, const char* what, win_window* window, uint32_t settle_ms, void (*stop)()) {
    Mosk_List** rows = nullptr;
    const int count = mosk_list(type, 1, 0, &rows);
    if (count < 1) {
      free(rows);
      return false;
    }
    rows_ = rows;
    row_count_ = count;
    entries_ = static_cast<media_service_entry<Player>*>(calloc(size_t(count), sizeof *entries_));
    entry_count_ = entries_ ? count : 0;
    if (!entries_) return release(0);
    for (int i = 0; i < count; ++i) {
      Mosk_List* row = rows[i];
      const int r = mosk_addref(row, 0);
      if (r < 1) {
        const char* why = reinterpret_cast<const char*>(
            mosk_query(reinterpret_cast<Mosk_List*>(static_cast<intptr_t>(r)), MOSK_FIELD_ERROR_TEXT));
        KX_PRINT_ERROR("%s %s \n", row_text(row, MOSK_FIELD_DESCRIPTION), why ? why : "");
        stop();
        return release(i);
      }
      auto entry = reinterpret_cast<entry_function>(mosk_query(row, MOSK_FIELD_ENTRY));
      if (!entry) continue;
      media_lock_player_creation();
      Player* table = entry(window, &media_sound_holder);
      if (settle_ms) media_sleep(settle_ms);
      if (!table) {
        KX_PRINT_ERROR("Cannot create the %s with %s\n", what, row_text(row, MOSK_FIELD_DESCRIPTION));
        media_unlock_player_creation();
        stop();
        return release(i + 1);
      }
      entries_[i].table = table;
      entries_[i].extension = strdup(row_text(row, MOSK_FIELD_EXTENSION));
      media_unlock_player_creation();
    }
    return true;
  }

  // The player serving the file's extension (compared without case), or null.
  const media_service_entry<Player>* for_file(const char* file_name) const {
    const char* dot = std::strrchr(file_name, '.');
    if (!dot) return nullptr;
    for (int i = 0; i < entry_count_; ++i) {
      const auto& s = entries_[i];
      if (s.table && s.extension && osi_strcasecmp(s.extension, dot) == 0) return &s;
    }
    return nullptr;
  }

  // Terminates every player and gives back every row's use.
  void unload() {
    // The other controller may be making its players from the same holder.
    media_lock_player_creation();
    for (int i = 0; i < entry_count_; ++i) {
      Player* t = entries_[i].table;
      if (t && t->terminate) t->terminate(&media_sound_holder);
    }
    media_unlock_player_creation();
    release(row_count_);
  }

 private:
  static const char* row_text(Mosk_List* row, int field) {
    const char* t = reinterpret_cast<const char*>(mosk_query(row, field));
    return t ? t : "";
  }

  // Gives back the first `made_uses` rows' uses and frees the tables; false.
  bool release(int made_uses) {
    for (int i = 0; i < made_uses; ++i) mosk_release(rows_[i], 0);
    for (int i = 0; i < entry_count_; ++i) {
      free(entries_[i].table);
      free(entries_[i].extension);
    }
    free(entries_);
    entries_ = nullptr;
    entry_count_ = 0;
    free(rows_);
    rows_ = nullptr;
    row_count_ = 0;
    return false;
  }

  media_service_entry<Player>* entries_ = nullptr;
  int entry_count_ = 0;
  Mosk_List** rows_ = nullptr;
  int row_count_ = 0;
};
