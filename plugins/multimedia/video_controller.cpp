// The video controller: the media controller over the video records and the
// VIDEO services. Beyond the audio's steps its players take a geometry, draw
// their pictures on every status pass and hand their newest frames over to
// the GUI thread.
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "display/media/media_records.h"
#include "plugins/multimedia/media_controller.h"
#include "plugins/multimedia/media_controllers.h"

namespace {

bool tell_status(const char* name, const char* state) {
  if (!kx_media_followers) return false;
  kx_media_followers->video_status_hook(name, state);
  return true;
}

// What only the video player's open is handed.
struct view {
  uint8_t native_size, own_window;
  float x, y, width, height;
  win_window* window;
};
using controller = media_controller<video_object_rec, Video_Player, view>;
using requests = controller::requests;

int32_t update(Video_Player* p, int32_t force) { return p->update ? p->update(p, force) : 0; }

int32_t open_player(Video_Player* p, const char* file_name, const requests& q) {
  const view& v = q.extra;
  return p->open ? p->open(p, v.window, file_name, v.x, v.y, v.width, v.height, v.native_size, v.own_window) : 0;
}

int32_t get_info(Video_Player* p, int32_t* value, int32_t kind) {
  return p->get_info ? p->get_info(p, value, kind) : 0;
}

void take_view(video_object_rec* r, requests* q) {
  if (q->file_request) r->frame_ready = 0;
  q->extra = view{r->native_size, r->own_window, r->x, r->y, r->width, r->height, r->window};
}

// A unit out of range is not kept; the picture is drawn again either way.
void position_unit_step(const controller::kind&, video_object_rec* r, const requests& q) {
  if (q.position_unit == r->applied_position_unit) return;
  if (q.position_unit >= PLAYER_UNITS_TIME && q.position_unit <= PLAYER_UNITS_FRAME)
    r->applied_position_unit = q.position_unit;
  update(r->player, 1);
}

void geometry_step(const controller::kind&, video_object_rec* r, const requests& q) {
  const view& v = q.extra;
  if (v.x == r->applied_x && v.y == r->applied_y && v.width == r->applied_width && v.height == r->applied_height)
    return;
  r->applied_x = v.x;
  r->applied_y = v.y;
  r->applied_width = v.width;
  r->applied_height = v.height;
  Video_Player* p = r->player;
  if (p->move) p->move(p, v.x, v.y, v.width, v.height);
}

// After the command: a playing file is stopped around its seek, a stopped
// one shows the picture at its new position.
void position_step(const controller::kind&, video_object_rec* r, const requests& q) {
  if (r->applied_position == q.position) return;
  Video_Player* p = r->player;
  const bool playing = controller::started(r);
  if (playing) controller::stop_reporting(r, 100);
  controller::report(r, controller::seek(p, q.position, r->applied_position_unit));
  r->applied_position = q.position;
  if (playing) {
    media_sleep(100);
    controller::report(r, controller::play(p));
  } else {
    media_sleep(1);
    update(p, 1);
  }
}

void draw_picture(video_object_rec* r) {
  if (controller::started(r)) update(r->player, 0);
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
    std::lock_guard<std::mutex> hold(video_records_lock());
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
  if (target && kx_media_followers) kx_media_followers->video_frame_hook(target);
}

// A player with a window of its own shows its frames there itself.
void hand_over_frame(video_object_rec* r) {
  uint8_t own_window = 0;
  {
    std::lock_guard<std::mutex> hold(video_records_lock());
    own_window = r->own_window;
  }
  if (!own_window) fetch_frame(r);
}

constexpr controller::step steps[] = {
    controller::volume_step, controller::mute_step,    controller::balance_step, position_unit_step,
    controller::loop_step,   geometry_step,            controller::command_step, position_step,
};

constexpr controller::kind video = {
    .registry_type = "VIDEO",
    .player_name = "Video_Player",
    .ready_event = kVideoControllerEvent,
    .window_word = 1,
    .entry_settle_ms = 4,
    .cursor_take_out_ms = 500,
    .pass_take_out_ms = 500,
    .close_ms = 500,
    .after_close_ms = 0,
    .after_open_ms = 0,
    .failed_stop_ms = 100,
    .start_seek_ms = 1,
    .teardown_ms = 500,
    .open_applies_settings = false,
    .start_takes_requested_unit = false,
    .passed_over_deletes = true,
    .positions = {&video_object_rec::time, &video_object_rec::percent, &video_object_rec::frame},
    .records_lock = video_records_lock,
    .first_object = video_first_object,
    .discard_object = video_discard_object,
    .file_exists = video_file_exists,
    .request_count = video_request_count,
    .suspend_requested = video_suspend_requested,
    .stopping = video_controller_stopping,
    .start = video_controller_start,
    .stop = video_controller_stop,
    .set_status = video_set_controller_status,
    .tell_status = tell_status,
    .open = open_player,
    .read_position = get_info,
    .take_extra = take_view,
    .steps = steps,
    .step_count = std::size(steps),
    .after_poll = draw_picture,
    .after_status = hand_over_frame,
};

controller the_controller{video};

}  // namespace

int video_controller_startup(win_window* window) { return the_controller.startup(window); }
bool video_controller_turn() { return the_controller.turn(); }
intptr_t video_controller_finish() { return the_controller.finish(); }
intptr_t video_controller_main(void* parameter) { return the_controller.main(parameter); }
void video_controller_release_all() { the_controller.release_all(); }
