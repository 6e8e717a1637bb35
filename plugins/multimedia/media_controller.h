// The media controller, written once for both media kinds: the thread that
// owns every player of its kind. Each turn it applies the requests of the
// records that changed (a settings pass) or polls the players (a status
// pass). What differs between audio and video stands in the kind's constant
// record: its module words, its waits, and the steps and slots that only one
// kind has (the video's geometry, picture updates and frame hand-over).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "display/media/media_records.h"
#include "plugins/multimedia/media_controllers.h"
#include "plugins/multimedia/media_services.h"
#include "support/util/mem.h"
#include "support/util/msg.h"

template <typename Record, typename Player, typename Extra>
class media_controller {
 public:
  // What a settings pass takes from a record under the lock; the file name
  // is a copy, so that the file routine may replace the record's own at any
  // time.
  struct requests {
    char* file_name;
    bool file_request;
    int32_t volume, balance, command, position, position_unit;
    uint8_t loop, mute, delete_request;
    Extra extra;  // what only this kind's player is handed
  };

  struct kind;
  // One step of a record's settings pass, run with the record's player.
  using step = void (*)(const kind& k, Record* r, const requests& q);

  struct kind {
    const char* registry_type;  // the registry rows served
    const char* player_name;    // in the message of a player that cannot be made
    const char* ready_event;
    int window_word;  // of the thread's two-word parameter
    uint32_t entry_settle_ms;

    // Waits: between stop and destroy when a turn takes its cursor record
    // out, when a settings pass takes a record out, when a file is closed
    // (and after it), after an open, after a failed stop of a play or stop
    // command, after the seek of a start, in the teardown.
    uint32_t cursor_take_out_ms, pass_take_out_ms, close_ms, after_close_ms, after_open_ms, failed_stop_ms,
        start_seek_ms, teardown_ms;
    // The open hands volume, balance and loop over as applied values.
    bool open_applies_settings;
    // A start seeks in the unit it was given (and keeps it), not the applied one.
    bool start_takes_requested_unit;
    // A record passed over in a settings pass still goes when it asks to.
    bool passed_over_deletes;
    // The record's fields of the positions read by unit (1, 2, ...), up to
    // the first empty one.
    int32_t Record::* positions[3];

    // The kind's records and module words.
    std::mutex& (*records_lock)();
    Record* (*first_object)();
    void (*discard_object)(Record* r);
    int (*file_exists)(const char* file_name, int mode);
    int32_t (*request_count)();
    int32_t (*suspend_requested)();
    uint8_t (*stopping)();
    void (*start)();
    void (*stop)();
    void (*set_status)(int32_t status);
    // Tells a follower of the record's new playing state; false when none
    // follows, and the change is told to the first that comes.
    bool (*tell_status)(const char* name, const char* state);

    // The player calls whose forms differ between the kinds.
    int32_t (*open)(Player* p, const char* file_name, const requests& q);
    int32_t (*read_position)(Player* p, int32_t* value, int32_t unit);
    // Takes the kind's own requests, under the lock.
    void (*take_extra)(Record* r, requests* q);
    // The settings pass's steps in their order.
    const step* steps;
    size_t step_count;
    // Optional: after a record's player was polled; for an active record with
    // a player, at the end of its status.
    void (*after_poll)(Record* r);
    void (*after_status)(Record* r);
  };

  explicit constexpr media_controller(const kind& k) : k_(k) {}

  int startup(win_window* window) {
    state_ = state{};
    k_.set_status(0);
    if (!state_.players.load(k_.registry_type, k_.player_name, window, k_.entry_settle_ms, k_.stop)) {
      k_.set_status(-1);
      return -1;
    }
    media_signal_ready(k_.ready_event);
    k_.start();
    {
      guard hold(k_.records_lock());
      state_.cursor = k_.first_object();
    }
    while (k_.suspend_requested() && !k_.stopping()) media_sleep(100);
    return 0;
  }

  bool turn() {
    {
      guard hold(k_.records_lock());
      if (!state_.cursor && k_.stopping()) return false;
    }
    if (k_.stopping()) {
      release_all();
      guard hold(k_.records_lock());
      state_.cursor = nullptr;
    } else {
      const int32_t counter = k_.request_count();
      Record* cursor = nullptr;
      bool delete_cursor = false;
      {
        guard hold(k_.records_lock());
        cursor = state_.cursor;
        delete_cursor = cursor && cursor->delete_request;
      }
      if (counter != state_.last_seen && delete_cursor) {
        state_.last_seen = counter;
        take_out(cursor, k_.cursor_take_out_ms);
      }
      if (counter == state_.last_seen || k_.suspend_requested()) {
        status_pass();
      } else {
        state_.last_seen = counter;
        settings_pass();
      }
      media_sleep(100);
    }
    guard hold(k_.records_lock());
    if (!state_.cursor) state_.cursor = k_.first_object();
    return true;
  }

  intptr_t finish() {
    state_.players.unload();
    return 1;
  }

  intptr_t main(void* parameter) {
    void** words = static_cast<void**>(parameter);
    win_window* window = words ? static_cast<win_window*>(words[k_.window_word]) : nullptr;
    if (startup(window) != 0) return -1;
    while (turn()) {
    }
    return finish();
  }

  void release_all() {
    each_record([](Record* r) {
      if (r->player) stop(r->player);
    });
    media_sleep(k_.teardown_ms);
    each_record([this](Record* r) {
      if (r->player) {
        destroy(r->player);
        mem_free(r->player, sizeof(Player));
        guard hold(k_.records_lock());
        r->player = nullptr;
      }
      media_sleep(1);
    });
    guard hold(k_.records_lock());
    while (Record* r = k_.first_object()) k_.discard_object(r);
  }

  // ---- For the kinds' steps and slots ----
  static bool started(const Record* r) { return r->state == 1 || r->state == 3; }

  // A player's failure: kept in the record and shown on the error hook.
  static int32_t report(Record* r, int32_t code) {
    if (code == 0) return 0;
    const char* text = error_text(r->player, code);
    r->last_error = code;
    replace_text(r->last_error_text, text);
    KX_PRINT_ERROR("%s", text);
    return code;
  }

  template <typename T>
  static void store(const kind& k, T& field, T value) {
    guard hold(k.records_lock());
    field = value;
  }

  // Slots a player left empty answer 0, as a slot that did nothing.
  static int32_t stop(Player* p) { return p->stop ? p->stop(p) : 0; }
  static int32_t play(Player* p) { return p->play ? p->play(p) : 0; }
  static int32_t seek(Player* p, int32_t position, int32_t unit) {
    return p->seek ? p->seek(p, position, unit) : 0;
  }
  static int32_t destroy(Player* p) { return p->destroy ? p->destroy(p) : 0; }
  static int32_t set_volume(Player* p, int32_t v) { return p->set_volume ? p->set_volume(p, v) : 0; }
  static int32_t set_balance(Player* p, int32_t b) { return p->set_balance ? p->set_balance(p, b) : 0; }
  static int32_t set_loop(Player* p, int32_t on) { return p->set_loop ? p->set_loop(p, on) : 0; }

  // A failed stop is reported and waited after.
  static void stop_reporting(Record* r, uint32_t wait) {
    if (const int32_t rc = stop(r->player)) {
      report(r, rc);
      media_sleep(wait);
    }
  }

  // A setting asked for that differs from the one applied reaches the
  // player once, as the value given.
  template <typename T>
  static void apply(Record* r, T asked, T& applied, int32_t (*set)(Player*, int32_t), int32_t given) {
    if (asked == applied) return;
    report(r, set(r->player, given));
    applied = asked;
  }

  // The steps both kinds take.
  static void volume_step(const kind&, Record* r, const requests& q) {
    apply(r, q.volume, r->applied_volume, set_volume, q.volume);
  }
  static void mute_step(const kind&, Record* r, const requests& q) {
    apply(r, q.mute, r->applied_mute, set_volume, q.mute ? 0 : r->applied_volume);
  }
  static void balance_step(const kind&, Record* r, const requests& q) {
    apply(r, q.balance, r->applied_balance, set_balance, q.balance);
  }
  static void loop_step(const kind&, Record* r, const requests& q) {
    apply(r, q.loop, r->applied_loop, set_loop, q.loop);
  }

  static void command_step(const kind& k, Record* r, const requests& q) {
    Player* p = r->player;
    switch (q.command) {
      case 1: {
        if (!r->open_file) break;
        if (started(r)) stop_reporting(r, 100);
        const int32_t unit = k.start_takes_requested_unit ? q.position_unit : r->applied_position_unit;
        report(r, seek(p, q.position, unit));
        r->applied_position = q.position;
        r->applied_position_unit = unit;
        media_sleep(k.start_seek_ms);
        report(r, play(p));
        break;
      }
      case 3:
        if (started(r)) stop_reporting(r, k.failed_stop_ms);
        report(r, play(p));
        break;
      case 2:
        if (!r->open_file) break;
        stop_reporting(r, k.failed_stop_ms);
        // Stored as the player gives them, as the status pass does.
        for (int32_t unit = 1; unit <= 3 && k.positions[unit - 1]; ++unit) {
          int32_t value = 0;
          if (const int32_t rc = k.read_position(p, &value, unit)) {
            report(r, rc);
            value = 0;
          }
          store(k, r->*k.positions[unit - 1], value);
        }
        break;
      default:
        break;
    }
    if (q.command != 0) store(k, r->state, q.command);
  }

 private:
  using guard = std::lock_guard<std::mutex>;

  struct state {
    media_services<Player> players;
    int32_t last_seen = 0;
    Record* cursor = nullptr;
    int suspended = 0;
    int32_t last_status_error = 0;
  };

  static void replace_text(char*& text, const char* with) {
    free(text);
    text = with ? strdup(with) : nullptr;
  }

  static const char* error_text(const Player* p, int32_t code) {
    const char* t = p && p->error_text ? p->error_text(code) : nullptr;
    return t ? t : "Unknown error\n";
  }

  // Stops and destroys the record's player, then frees the record; the
  // cursor moves on first.
  void take_out(Record* r, uint32_t wait) {
    {
      guard hold(k_.records_lock());
      if (state_.cursor == r) state_.cursor = r->next;
    }
    if (r->player) {
      stop(r->player);
      media_sleep(wait);
      destroy(r->player);
    }
    guard hold(k_.records_lock());
    k_.discard_object(r);
  }

  void close_player(Record* r) {
    stop(r->player);
    media_sleep(k_.close_ms);
    destroy(r->player);
    mem_free(r->player, sizeof(Player));
    {
      guard hold(k_.records_lock());
      r->player = nullptr;
      r->state = 2;
    }
    if (k_.after_close_ms) media_sleep(k_.after_close_ms);
  }

  void open_file(Record* r, const requests& q) {
    const char* name = q.file_name;
    if (!k_.file_exists(name, 0)) {
      // The record keeps the player and file it had.
      KX_PRINT_ERROR("%s", name);
      replace_text(r->last_error_text, "\nFile not found\n");
      KX_PRINT_ERROR("\nFile not found\n");
      return;
    }
    const media_service_entry<Player>* service = state_.players.for_file(name);
    if (r->player) close_player(r);
    {
      guard hold(k_.records_lock());
      free(r->open_file);
      r->open_file = nullptr;
    }
    if (!service) {
      // Only this record is left without a player; the others go on.
      KX_PRINT_ERROR("%s\nNo player for this kind of file\n", name);
      replace_text(r->last_error_text, "\nNo player for this kind of file\n");
      store(k_, r->state, 2);
      return;
    }
    auto* p = static_cast<Player*>(mem_alloc(sizeof(Player)));
    *p = *service->table;
    p->player_state = nullptr;
    {
      guard hold(k_.records_lock());
      r->player = p;
    }
    const int32_t rc = k_.open(p, name, q);
    {
      guard hold(k_.records_lock());
      replace_text(r->open_file, name);
    }
    if (rc != 0) {
      r->last_error = rc;
      replace_text(r->last_error_text, error_text(p, rc));
      // The line end that ends the player's text goes in the format: in a
      // text printed, only what the format writes starts a line.
      const size_t length = strlen(r->last_error_text);
      if (length > 0 && r->last_error_text[length - 1] == '\n') {
        KX_PRINT_ERROR("%.*s\n%s\n", int(length - 1), r->last_error_text, name);
      } else {
        KX_PRINT_ERROR("%s%s\n", r->last_error_text, name);
      }
      guard hold(k_.records_lock());
      r->state = 2;
      free(r->open_file);
      r->open_file = nullptr;
    }
    if (k_.after_open_ms) media_sleep(k_.after_open_ms);
    set_volume(p, q.volume);
    set_balance(p, q.balance);
    set_loop(p, q.loop);
    if (k_.open_applies_settings) {
      r->applied_volume = q.volume;
      r->applied_balance = q.balance;
      r->applied_loop = q.loop;
    }
  }

  // The record's requests, taken under the lock; false when the record is
  // passed over (the cursor has moved on, or the record was taken out).
  bool take_requests(Record* r, requests* q) {
    bool out = false;
    {
      guard hold(k_.records_lock());
      if (!r->active || r->change_counter == r->seen_change_counter || !r->file_name || !r->file_name[0]) {
        if (!k_.passed_over_deletes || !r->delete_request) {
          state_.cursor = r->next;
          return false;
        }
        out = true;
      } else {
        r->seen_change_counter = r->change_counter;
        *q = requests{};
        q->file_request = r->file_counter != r->file_base;
        if (q->file_request) {
          r->file_counter = r->file_base;
          q->file_name = strdup(r->file_name);
        }
        q->volume = r->volume;
        q->balance = r->balance;
        // Taken: a command given while the player works is a new change.
        q->command = r->command;
        r->command = 0;
        q->position = r->position;
        q->position_unit = r->position_unit;
        q->loop = r->loop;
        q->mute = r->mute;
        q->delete_request = r->delete_request;
        if (k_.take_extra) k_.take_extra(r, q);
      }
    }
    if (out) {
      take_out(r, k_.pass_take_out_ms);
      return false;
    }
    return true;
  }

  void settings_pass() {
    for (;;) {
      Record* r = nullptr;
      {
        guard hold(k_.records_lock());
        r = state_.cursor;
      }
      if (!r) return;
      requests q{};
      if (!take_requests(r, &q)) continue;
      if (q.file_request && q.file_name) open_file(r, q);
      free(q.file_name);
      if (r->player) {
        for (size_t i = 0; i < k_.step_count; ++i) k_.steps[i](k_, r, q);
      }
      if (q.delete_request) {
        take_out(r, k_.pass_take_out_ms);
      } else {
        guard hold(k_.records_lock());
        if (state_.cursor == r) state_.cursor = r->next;
      }
    }
  }

  template <typename Fn>
  void each_record(Fn fn) {
    Record* r = nullptr;
    {
      guard hold(k_.records_lock());
      r = k_.first_object();
    }
    while (r) {
      fn(r);
      guard hold(k_.records_lock());
      r = r->next;
    }
  }

  void suspend_or_resume() {
    const int32_t suspend = k_.suspend_requested();
    if (suspend && !state_.suspended) {
      state_.suspended = 1;
      each_record([](Record* r) {
        if (r->player && started(r)) stop(r->player);
      });
      media_sleep(100);
    } else if (suspend) {
      media_sleep(100);
    } else if (state_.suspended) {
      state_.suspended = 0;
      each_record([](Record* r) {
        if (r->player && started(r)) play(r->player);
      });
    }
  }

  void poll(Record* r, Player* p) {
    int32_t playing = r->playing;
    const int32_t rc = p->is_playing ? p->is_playing(p, &playing) : 0;
    store(k_, r->playing, playing);
    if (rc && r->open_file) {
      r->last_error = rc;
      replace_text(r->last_error_text, error_text(p, rc));
      if (rc != state_.last_status_error) {
        state_.last_status_error = rc;
        KX_PRINT_ERROR("%s", r->last_error_text);
      }
    }
    if (playing != r->notified_state && k_.tell_status(r->third_name, playing == 1 ? "PLAY" : "STOP")) {
      r->notified_state = playing;
    }
    if (k_.after_poll) k_.after_poll(r);
  }

  void status_pass() {
    suspend_or_resume();
    each_record([this](Record* r) {
      uint8_t active = 0, info = 0;
      {
        guard hold(k_.records_lock());
        active = r->active;
        info = r->info;
      }
      Player* p = r->player;
      if (r->state != 0 && p) poll(r, p);
      if (p && active && info) {
        int32_t values[3] = {};
        int32_t units = 0;
        for (; units < 3 && k_.positions[units]; ++units) {
          values[units] = r->*k_.positions[units];
          k_.read_position(p, &values[units], units + 1);
        }
        guard hold(k_.records_lock());
        for (int32_t i = 0; i < units; ++i) r->*k_.positions[i] = values[i];
      }
      if (p && active && k_.after_status) k_.after_status(r);
    });
  }

  const kind& k_;
  state state_;
};
