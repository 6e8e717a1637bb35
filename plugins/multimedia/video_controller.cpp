// The video controller: the thread that owns every video player. Each turn
// it applies the requests of the records that changed (a settings pass) or
// polls the players, advances their pictures and fetches their newest
// frames (a status pass).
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

void (*video_status_hook)(const char* name, const char* state) = nullptr;
void (*video_frame_hook)(void* target) = nullptr;

namespace {

struct controller_state {
  media_services<Video_Player> players;
  int32_t last_seen = 0;
  video_object_rec* cursor = nullptr;
  int suspended = 0;
  int32_t last_status_error = 0;
};
controller_state C;

// What a settings pass takes from a record under the lock; the file name is
// a copy, so that Video_File may replace the record's own at any time.
struct requests {
  char* file_name;
  bool file_request;
  int32_t volume, balance, command, position, position_unit;
  uint8_t loop, mute, delete_request, native_size, own_window;
  float x, y, width, height;
  win_window* window;
};

using guard = std::lock_guard<std::mutex>;
std::mutex& records() { return video_records_lock(); }

void replace_text(char*& text, const char* with) {
  free(text);
  text = with ? strdup(with) : nullptr;
}

const char* error_text(const Video_Player* p, int32_t code) {
  const char* t = p && p->error_text ? p->error_text(code) : nullptr;
  return t ? t : "Unknown error\n";
}

// A player's failure: kept in the record and shown on the error hook.
int32_t report(video_object_rec* r, int32_t code) {
  if (code == 0) return 0;
  const char* text = error_text(r->player, code);
  r->last_error = code;
  replace_text(r->last_error_text, text);
  KX_PRINT_ERROR("%s", text);
  return code;
}

bool started(const video_object_rec* r) { return r->state == 1 || r->state == 3; }

// Slots a player left empty answer 0, as a slot that did nothing.
int32_t stop(Video_Player* p) { return p->stop ? p->stop(p) : 0; }
int32_t play(Video_Player* p) { return p->play ? p->play(p) : 0; }
int32_t seek(Video_Player* p, int32_t position, int32_t unit) { return p->seek ? p->seek(p, position, unit) : 0; }
int32_t update(Video_Player* p, int32_t force) { return p->update ? p->update(p, force) : 0; }
int32_t destroy(Video_Player* p) { return p->destroy ? p->destroy(p) : 0; }
int32_t set_volume(Video_Player* p, int32_t v) { return p->set_volume ? p->set_volume(p, v) : 0; }
int32_t set_balance(Video_Player* p, int32_t b) { return p->set_balance ? p->set_balance(p, b) : 0; }
int32_t set_loop(Video_Player* p, int32_t on) { return p->set_loop ? p->set_loop(p, on) : 0; }
int32_t get_info(Video_Player* p, int32_t* value, int32_t kind) {
  return p->get_info ? p->get_info(p, value, kind) : 0;
}

template <typename T>
void store(T& field, T value) {
  guard hold(records());
  field = value;
}

// Stops and destroys the record's player, then frees the record; the
// cursor moves on first.
void take_out(video_object_rec* r) {
  {
    guard hold(records());
    if (C.cursor == r) C.cursor = r->next;
  }
  if (r->player) {
    stop(r->player);
    media_sleep(500);
    destroy(r->player);
  }
  guard hold(records());
  video_discard_object(r);
}

void close_player(video_object_rec* r) {
  stop(r->player);
  media_sleep(500);
  destroy(r->player);
  mem_free(r->player, sizeof(Video_Player));
  guard hold(records());
  r->player = nullptr;
  r->state = 2;
}

void open_file(video_object_rec* r, const requests& q) {
  const char* name = q.file_name;
  if (!video_file_exists(name, 0)) {
    // The record keeps the player and file it had.
    KX_PRINT_ERROR("%s", name);
    replace_text(r->last_error_text, "\nFile not found\n");
    KX_PRINT_ERROR("\nFile not found\n");
    return;
  }
  const media_service_entry<Video_Player>* service = C.players.for_file(name);
  if (r->player) close_player(r);
  {
    guard hold(records());
    free(r->open_file);
    r->open_file = nullptr;
  }
  if (!service) {
    // Only this record is left without a player; the others go on.
    KX_PRINT_ERROR("%s\nNo player for this kind of file\n", name);
    replace_text(r->last_error_text, "\nNo player for this kind of file\n");
    store(r->state, 2);
    return;
  }
  auto* p = static_cast<Video_Player*>(mem_alloc(sizeof(Video_Player)));
  *p = *service->table;
  p->player_state = nullptr;
  {
    guard hold(records());
    r->player = p;
  }
  const int32_t rc = p->open ? p->open(p, q.window, name, q.x, q.y, q.width, q.height, q.native_size, q.own_window) : 0;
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
  set_volume(p, q.volume);
  set_balance(p, q.balance);
  set_loop(p, q.loop);
}

void stop_for_restart(video_object_rec* r) {
  if (!started(r)) return;
  if (const int32_t rc = stop(r->player)) {
    report(r, rc);
    media_sleep(100);
  }
}

void apply_command(video_object_rec* r, const requests& q) {
  Video_Player* p = r->player;
  switch (q.command) {
    case 1:
      if (!r->open_file) break;
      stop_for_restart(r);
      report(r, seek(p, q.position, r->applied_position_unit));
      r->applied_position = q.position;
      media_sleep(1);
      report(r, play(p));
      break;
    case 3:
      stop_for_restart(r);
      report(r, play(p));
      break;
    case 2: {
      if (!r->open_file) break;
      if (const int32_t rc = stop(p)) {
        report(r, rc);
        media_sleep(100);
      }
      // Stored as the player gives them, as the status pass does.
      int32_t* fields[] = {&r->time, &r->percent, &r->frame};
      for (int32_t kind = VIDEO_INFO_TIME; kind <= VIDEO_INFO_FRAME; ++kind) {
        int32_t value = 0;
        const int32_t rc = get_info(p, &value, kind);
        if (rc) {
          report(r, rc);
          value = 0;
        }
        store(*fields[kind - 1], value);
      }
      break;
    }
    default:
      break;
  }
  if (q.command != 0) store(r->state, q.command);
}

void apply(video_object_rec* r, const requests& q) {
  Video_Player* p = r->player;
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
  if (q.position_unit != r->applied_position_unit) {
    if (q.position_unit >= PLAYER_UNITS_TIME && q.position_unit <= PLAYER_UNITS_FRAME)
      r->applied_position_unit = q.position_unit;
    update(p, 1);
  }
  if (q.loop != r->applied_loop) {
    report(r, set_loop(p, q.loop));
    r->applied_loop = q.loop;
  }
  if (q.x != r->applied_x || q.y != r->applied_y || q.width != r->applied_width || q.height != r->applied_height) {
    r->applied_x = q.x;
    r->applied_y = q.y;
    r->applied_width = q.width;
    r->applied_height = q.height;
    if (p->move) p->move(p, q.x, q.y, q.width, q.height);
  }
  apply_command(r, q);
  if (r->applied_position != q.position) {
    if (started(r)) {
      if (const int32_t rc = stop(p)) {
        report(r, rc);
        media_sleep(100);
      }
      report(r, seek(p, q.position, r->applied_position_unit));
      r->applied_position = q.position;
      media_sleep(100);
      report(r, play(p));
    } else {
      report(r, seek(p, q.position, r->applied_position_unit));
      r->applied_position = q.position;
      media_sleep(1);
      update(p, 1);
    }
  }
}

// The record's requests, taken under the lock; false when the record is
// passed over (the cursor has moved on, or the record was taken out).
bool take_requests(video_object_rec* r, requests* q) {
  bool out = false;
  {
    guard hold(records());
    if (!r->active || r->change_counter == r->seen_change_counter || !r->file_name || !r->file_name[0]) {
      if (!r->delete_request) {
        C.cursor = r->next;
        return false;
      }
      out = true;
    } else {
      r->seen_change_counter = r->change_counter;
      *q = requests{};
      q->file_request = r->file_counter != r->file_base;
      if (q->file_request) {
        r->frame_ready = 0;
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
      q->native_size = r->native_size;
      q->own_window = r->own_window;
      q->x = r->x;
      q->y = r->y;
      q->width = r->width;
      q->height = r->height;
      q->window = r->window;
    }
  }
  if (out) {
    take_out(r);
    return false;
  }
  return true;
}

void settings_pass() {
  for (;;) {
    video_object_rec* r = nullptr;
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
      take_out(r);
    } else {
      guard hold(records());
      if (C.cursor == r) C.cursor = r->next;
    }
  }
}

template <typename Fn>
void each_record(Fn fn) {
  video_object_rec* r = nullptr;
  {
    guard hold(records());
    r = video_first_object();
  }
  while (r) {
    fn(r);
    guard hold(records());
    r = r->next;
  }
}

void fetch_frame(video_object_rec* r) {
  Video_Player* p = r->player;
  if (!p->latest_frame) return;
  const int32_t next = r->ring_index + 1 >= VIDEO_FRAME_RING ? 0 : r->ring_index + 1;
  // Starts empty: a player that writes nothing must not republish the
  // slot's frame of ten turns ago.
  void* frame = nullptr;
  p->latest_frame(p, &frame);
  const size_t size = media_dib_size(frame);
  void* target = nullptr;
  {
    guard hold(records());
    r->frame_ring[next] = frame;
    if (frame) {
      r->ring_index = next;
      r->frame_ready = 1;
      if (size) {
        if (size != r->picture_size) {
          free(r->picture);
          r->picture = static_cast<uint8_t*>(malloc(size));
          r->picture_size = r->picture ? size : 0;
        }
        if (r->picture) {
          std::memcpy(r->picture, frame, size);
          ++r->picture_serial;
        }
      }
      target = r->frame_hook_target;
    }
  }
  if (target && video_frame_hook) video_frame_hook(target);
}

void status_pass() {
  const int32_t suspend = video_suspend_requested();
  if (suspend && !C.suspended) {
    C.suspended = 1;
    each_record([](video_object_rec* r) {
      if (r->player && started(r)) stop(r->player);
    });
    media_sleep(100);
  } else if (suspend) {
    media_sleep(100);
  } else if (C.suspended) {
    C.suspended = 0;
    each_record([](video_object_rec* r) {
      if (r->player && started(r)) play(r->player);
    });
  }
  each_record([](video_object_rec* r) {
    uint8_t active = 0, info = 0, own_window = 0;
    {
      guard hold(records());
      active = r->active;
      info = r->info;
      own_window = r->own_window;
    }
    Video_Player* p = r->player;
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
      if (video_status_hook && playing != r->notified_state) {
        video_status_hook(r->third_name, playing == 1 ? "PLAY" : "STOP");
        r->notified_state = playing;
      }
      if (started(r)) update(p, 0);
    }
    if (p && active && info) {
      int32_t t = r->time, pc = r->percent, f = r->frame;
      get_info(p, &t, VIDEO_INFO_TIME);
      get_info(p, &pc, VIDEO_INFO_PERCENT);
      get_info(p, &f, VIDEO_INFO_FRAME);
      guard hold(records());
      r->time = t;
      r->percent = pc;
      r->frame = f;
    }
    if (p && active && !own_window) fetch_frame(r);
  });
}

}  // namespace

int video_controller_startup(win_window* window) {
  C = controller_state{};
  video_set_controller_status(0);
  if (!C.players.load("VIDEO", "Video_Player", window, 4, video_controller_stop)) {
    video_set_controller_status(-1);
    return -1;
  }
  media_signal_ready(kVideoControllerEvent);
  video_controller_start();
  {
    guard hold(records());
    C.cursor = video_first_object();
  }
  while (video_suspend_requested() && !video_controller_stopping()) media_sleep(100);
  return 0;
}

bool video_controller_turn() {
  {
    guard hold(records());
    if (!C.cursor && video_controller_stopping()) return false;
  }
  if (video_controller_stopping()) {
    video_controller_release_all();
    guard hold(records());
    C.cursor = nullptr;
  } else {
    const int32_t counter = video_request_count();
    video_object_rec* cursor = nullptr;
    bool delete_cursor = false;
    {
      guard hold(records());
      cursor = C.cursor;
      delete_cursor = cursor && cursor->delete_request;
    }
    if (counter != C.last_seen && delete_cursor) {
      C.last_seen = counter;
      take_out(cursor);
    }
    if (counter == C.last_seen || video_suspend_requested()) {
      status_pass();
    } else {
      C.last_seen = counter;
      settings_pass();
    }
    media_sleep(100);
  }
  guard hold(records());
  if (!C.cursor) C.cursor = video_first_object();
  return true;
}

intptr_t video_controller_finish() {
  C.players.unload();
  return 1;
}

intptr_t video_controller_main(void* parameter) {
  void** words = static_cast<void**>(parameter);
  win_window* window = words ? static_cast<win_window*>(words[1]) : nullptr;
  if (video_controller_startup(window) != 0) return -1;
  while (video_controller_turn()) {
  }
  return video_controller_finish();
}

void video_controller_release_all() {
  each_record([](video_object_rec* r) {
    if (r->player) stop(r->player);
  });
  media_sleep(500);
  each_record([](video_object_rec* r) {
    if (r->player) {
      destroy(r->player);
      mem_free(r->player, sizeof(Video_Player));
      guard hold(records());
      r->player = nullptr;
    }
    media_sleep(1);
  });
  guard hold(records());
  while (video_object_rec* r = video_first_object()) video_discard_object(r);
}
