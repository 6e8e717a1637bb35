// The audio controller: the video controller's twin for the audio records
// and the AUDIO services. Its players draw nothing: no update, no frames.
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "display/media/media_records.h"
#include "plugins/multimedia/media_controllers.h"
#include "plugins/multimedia/media_services.h"
#include "support/mosk/mosk.h"
#include "support/osi/osi.h"
#include "support/util/mem.h"
#include "support/util/msg.h"

void (*audio_status_hook)(const char* name, const char* state) = nullptr;

namespace {

struct controller_state {
  media_services<Audio_Player> players;
  int32_t last_seen = 0;
  audio_object_rec* cursor = nullptr;
  int suspended = 0;
  int32_t last_status_error = 0;
};
controller_state C;

struct requests {
  char* file_name;
  bool file_request;
  int32_t volume, balance, command, position, position_unit;
  uint8_t loop, mute, delete_request;
};

using guard = std::lock_guard<std::mutex>;
std::mutex& records() { return audio_records_lock(); }

void replace_text(char*& text, const char* with) {
  free(text);
  text = with ? strdup(with) : nullptr;
}

const char* error_text(const Audio_Player* p, int32_t code) {
  const char* t = p && p->error_text ? p->error_text(code) : nullptr;
  return t ? t : "Unknown error\n";
}

int32_t report(audio_object_rec* r, int32_t code) {
  if (code == 0) return 0;
  const char* text = error_text(r->player, code);
  r->last_error = code;
  replace_text(r->last_error_text, text);
  KX_PRINT_ERROR("%s", text);
  return code;
}

bool started(const audio_object_rec* r) { return r->state == 1 || r->state == 3; }

int32_t stop(Audio_Player* p) { return p->stop ? p->stop(p) : 0; }
int32_t play(Audio_Player* p) { return p->play ? p->play(p) : 0; }
int32_t seek(Audio_Player* p, int32_t position, int32_t unit) { return p->seek ? p->seek(p, position, unit) : 0; }
int32_t destroy(Audio_Player* p) { return p->destroy ? p->destroy(p) : 0; }
int32_t set_volume(Audio_Player* p, int32_t v) { return p->set_volume ? p->set_volume(p, v) : 0; }
int32_t set_balance(Audio_Player* p, int32_t b) { return p->set_balance ? p->set_balance(p, b) : 0; }
int32_t set_loop(Audio_Player* p, int32_t on) { return p->set_loop ? p->set_loop(p, on) : 0; }
int32_t get_position(Audio_Player* p, int32_t* value, int32_t unit) {
  return p->get_position ? p->get_position(p, value, unit) : 0;
}

template <typename T>
void store(T& field, T value) {
  guard hold(records());
  field = value;
}

void take_out(audio_object_rec* r, uint32_t wait) {
  {
    guard hold(records());
    if (C.cursor == r) C.cursor = r->next;
  }
  if (r->player) {
    stop(r->player);
    media_sleep(wait);
    destroy(r->player);
  }
  guard hold(records());
  audio_discard_object(r);
}

void close_player(audio_object_rec* r) {
  stop(r->player);
  media_sleep(1);
  destroy(r->player);
  mem_free(r->player, sizeof(Audio_Player));
  {
    guard hold(records());
    r->player = nullptr;
    r->state = 2;
  }
  media_sleep(1);
}

void open_file(audio_object_rec* r, const requests& q) {
  const char* name = q.file_name;
  if (!audio_file_exists(name, 0)) {
    KX_PRINT_ERROR("%s", name);
    replace_text(r->last_error_text, "\nFile not found\n");
    KX_PRINT_ERROR("\nFile not found\n");
    return;
  }
  const media_service_entry<Audio_Player>* service = C.players.for_file(name);
  if (r->player) close_player(r);
  {
    guard hold(records());
    free(r->open_file);
    r->open_file = nullptr;
  }
  if (!service) {
    KX_PRINT_ERROR("%s\nNo player for this kind of file\n", name);
    replace_text(r->last_error_text, "\nNo player for this kind of file\n");
    store(r->state, 2);
    return;
  }
  auto* p = static_cast<Audio_Player*>(mem_alloc(sizeof(Audio_Player)));
  *p = *service->table;
  p->player_state = nullptr;
  {
    guard hold(records());
    r->player = p;
  }
  const int32_t rc = p->open ? p->open(p, name) : 0;
  {
    guard hold(records());
    replace_text(r->open_file, name);
  }
  if (rc != 0) {
    r->last_error = rc;
    replace_text(r->last_error_text, error_text(p, rc));
    KX_PRINT_ERROR("%s%s\n", r->last_error_text, name);
    guard hold(records());
    r->state = 2;
    free(r->open_file);
    r->open_file = nullptr;
  }
  media_sleep(3);
  set_volume(p, q.volume);
  r->applied_volume = q.volume;
  set_balance(p, q.balance);
  r->applied_balance = q.balance;
  set_loop(p, q.loop);
  r->applied_loop = q.loop;
}

void stop_for_restart(audio_object_rec* r, uint32_t wait) {
  if (!started(r)) return;
  if (const int32_t rc = stop(r->player)) {
    report(r, rc);
    media_sleep(wait);
  }
}

void apply(audio_object_rec* r, const requests& q) {
  Audio_Player* p = r->player;
  if (q.position_unit != r->applied_position_unit) r->applied_position_unit = q.position_unit;
  if (q.position != r->applied_position) {
    report(r, seek(p, q.position, r->applied_position_unit));
    r->applied_position = q.position;
    media_sleep(3);
  }
  if (q.volume != r->applied_volume) {
    report(r, set_volume(p, q.volume));
    r->applied_volume = q.volume;
  }
  if (q.mute != r->applied_mute) {
    report(r, set_volume(p, q.mute ? 0 : r->applied_volume));
    r->applied_mute = q.mute;
  }
  if (q.balance != r->applied_balance) {
    report(r, set_balance(p, q.balance));
    r->applied_balance = q.balance;
  }
  if (q.loop != r->applied_loop) {
    report(r, set_loop(p, q.loop));
    r->applied_loop = q.loop;
  }
  switch (q.command) {
    case 1:
      if (!r->open_file) break;
      stop_for_restart(r, 100);
      report(r, seek(p, q.position, q.position_unit));
      r->applied_position = q.position;
      r->applied_position_unit = q.position_unit;
      media_sleep(3);
      report(r, play(p));
      break;
    case 3:
      stop_for_restart(r, 3);
      report(r, play(p));
      break;
    case 2: {
      if (!r->open_file) break;
      if (const int32_t rc = stop(p)) {
        report(r, rc);
        media_sleep(3);
      }
      int32_t* fields[] = {&r->time, &r->percent};
      for (int32_t unit = PLAYER_UNITS_TIME; unit <= PLAYER_UNITS_PERCENT; ++unit) {
        int32_t value = 0;
        if (const int32_t rc = get_position(p, &value, unit)) {
          report(r, rc);
          value = 0;
        }
        store(*fields[unit - 1], value);
      }
      break;
    }
    default:
      break;
  }
  if (q.command != 0) store(r->state, q.command);
}

bool take_requests(audio_object_rec* r, requests* q) {
  guard hold(records());
  if (!r->active || r->change_counter == r->seen_change_counter || !r->file_name || !r->file_name[0]) {
    C.cursor = r->next;
    return false;
  }
  r->seen_change_counter = r->change_counter;
  *q = requests{};
  q->file_request = r->file_counter != r->file_base;
  if (q->file_request) {
    r->file_counter = r->file_base;
    q->file_name = strdup(r->file_name);
  }
  q->volume = r->volume;
  q->balance = r->balance;
  q->command = r->command;
  r->command = 0;
  q->position = r->position;
  q->position_unit = r->position_unit;
  q->loop = r->loop;
  q->mute = r->mute;
  q->delete_request = r->delete_request;
  return true;
}

void settings_pass() {
  for (;;) {
    audio_object_rec* r = nullptr;
    {
      guard hold(records());
      r = C.cursor;
    }
    if (!r) return;
    requests q{};
    if (!take_requests(r, &q)) continue;
    if (q.file_request && q.file_name) open_file(r, q);
    free(q.file_name);
    if (r->player) apply(r, q);
    if (q.delete_request) {
      take_out(r, 3);
    } else {
      guard hold(records());
      if (C.cursor == r) C.cursor = r->next;
    }
  }
}

template <typename Fn>
void each_record(Fn fn) {
  audio_object_rec* r = nullptr;
  {
    guard hold(records());
    r = audio_first_object();
  }
  while (r) {
    fn(r);
    guard hold(records());
    r = r->next;
  }
}

void status_pass() {
  const int32_t suspend = audio_suspend_requested();
  if (suspend && !C.suspended) {
    C.suspended = 1;
    each_record([](audio_object_rec* r) {
      if (r->player && started(r)) stop(r->player);
    });
    media_sleep(100);
  } else if (suspend) {
    media_sleep(100);
  } else if (C.suspended) {
    C.suspended = 0;
    each_record([](audio_object_rec* r) {
      if (r->player && started(r)) play(r->player);
    });
  }
  each_record([](audio_object_rec* r) {
    uint8_t active = 0, info = 0;
    {
      guard hold(records());
      active = r->active;
      info = r->info;
    }
    Audio_Player* p = r->player;
    if (r->state != 0 && p) {
      int32_t playing = r->playing;
      const int32_t rc = p->is_playing ? p->is_playing(p, &playing) : 0;
      store(r->playing, playing);
      if (rc && r->open_file) {
        r->last_error = rc;
        replace_text(r->last_error_text, error_text(p, rc));
        if (rc != C.last_status_error) {
          C.last_status_error = rc;
          KX_PRINT_ERROR("%s", r->last_error_text);
        }
      }
      if (audio_status_hook && playing != r->notified_state) {
        audio_status_hook(r->third_name, playing == 1 ? "PLAY" : "STOP");
        r->notified_state = playing;
      }
    }
    if (p && active && info) {
      int32_t t = r->time, pc = r->percent;
      get_position(p, &t, PLAYER_UNITS_TIME);
      get_position(p, &pc, PLAYER_UNITS_PERCENT);
      guard hold(records());
      r->time = t;
      r->percent = pc;
    }
  });
}

}  // namespace

int audio_controller_startup(win_window* window) {
  C = controller_state{};
  audio_set_controller_status(0);
  if (!C.players.load("AUDIO", "Audio_Player", window, 0, audio_controller_stop)) {
    audio_set_controller_status(-1);
    return -1;
  }
  media_signal_ready(kAudioControllerEvent);
  audio_controller_start();
  {
    guard hold(records());
    C.cursor = audio_first_object();
  }
  while (audio_suspend_requested() && !audio_controller_stopping()) media_sleep(100);
  return 0;
}

bool audio_controller_turn() {
  {
    guard hold(records());
    if (!C.cursor && audio_controller_stopping()) return false;
  }
  if (audio_controller_stopping()) {
    audio_controller_release_all();
    guard hold(records());
    C.cursor = nullptr;
  } else {
    const int32_t counter = audio_request_count();
    audio_object_rec* cursor = nullptr;
    bool delete_cursor = false;
    {
      guard hold(records());
      cursor = C.cursor;
      delete_cursor = cursor && cursor->delete_request;
    }
    if (counter != C.last_seen && delete_cursor) {
      C.last_seen = counter;
      take_out(cursor, 10);
    }
    if (counter == C.last_seen || audio_suspend_requested()) {
      status_pass();
    } else {
      C.last_seen = counter;
      settings_pass();
    }
    media_sleep(100);
  }
  guard hold(records());
  if (!C.cursor) C.cursor = audio_first_object();
  return true;
}

intptr_t audio_controller_finish() {
  C.players.unload();
  return 1;
}

intptr_t audio_controller_main(void* parameter) {
  void** words = static_cast<void**>(parameter);
  win_window* window = words ? static_cast<win_window*>(words[0]) : nullptr;
  if (audio_controller_startup(window) != 0) return -1;
  while (audio_controller_turn()) {
  }
  return audio_controller_finish();
}

void audio_controller_release_all() {
  each_record([](audio_object_rec* r) {
    if (r->player) stop(r->player);
  });
  media_sleep(100);
  each_record([](audio_object_rec* r) {
    if (r->player) {
      destroy(r->player);
      mem_free(r->player, sizeof(Audio_Player));
      guard hold(records());
      r->player = nullptr;
    }
    media_sleep(1);
  });
  guard hold(records());
  while (audio_object_rec* r = audio_first_object()) audio_discard_object(r);
}
