/*
 * Implements the Audio and Video object classes. Creating one starts the object, keeps its
 * description only if the check passes, and asks the media layer for a record built from the frame
 * and object names, the window and the description. Each later request goes through on_record: it
 * chooses the video or audio records lock by the object's class, edits the record under that lock,
 * counts a change, and wakes the controller once the lock is released. Drawing a Video projects
 * its box to window pixels and stores the rectangle in its record under the same lock. Records are
 * released with their frame through an unload listener registered at creation.
 */
#include "display/classes/media_private.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "display/classes/instrument.h"
#include "display/model/crt_record.h"
#include "display/model/crt_window_info.h"
#include "display/frames/frames.h"
#include "display/media/media_records.h"
#include "display/model/class_record.h"
#include "display/model/node_tree.h"
#include "display/update/redraw.h"
#include "graphics/gil/gil.h"

namespace {

// Null for an object whose description failed the check in create.
const media_desc* description_of(const gobject* o) { return static_cast<const media_desc*>(o->class_descriptor); }

// A frame's records go with it, the audio ones first.
void frame_unloading(frame_instance* frame) {
  KX_release_frame_audios(frame);
  KX_release_frame_videos(frame);
}

crt_record* window_crt_of(gnode* node) {
  // Climbs the parent chain to the nearest CRT that has a window. A CRT without one is passed
  // over, and null comes back when the root is reached.
  for (gnode* n = node; n; n = n->parent) {
    if (KX_is_crt(n)) {
      auto* crt = static_cast<crt_record*>(n);
      if (crt->window) return crt;
    }
  }
  return nullptr;
}

crt_window_info* window_of(gnode* node) {
  crt_record* crt = window_crt_of(node);
  return crt ? crt->window : nullptr;
}

// The window's height in pixels; before its first resize, the viewport's.
int32_t window_height(const crt_record* crt) {
  if (crt->window->height > 0) return crt->window->height;
  // The viewport's bounds are inclusive, so a y2 of 599 gives 600 pixels. The 0 returned when
  // neither is known makes video_draw draw no picture.
  return crt->viewport_valid ? crt->viewport.y2 + 1 : 0;
}

media_record_init init_of(media_object* o, const media_desc* d) {
  // The frame name goes in slot 0 and the object name in slots 1 and 2, with empty strings where a
  // name is missing. Without a description, every field is zero except a volume of 100.
  media_record_init init{};
  auto* frame = static_cast<frame_instance*>(o->frame);
  init.names[0] = frame && frame->name ? frame->name : "";
  init.names[1] = o->name ? o->name : "";
  init.names[2] = o->name ? o->name : "";
  init.owner_frame = frame;
  if (crt_window_info* w = window_of(o)) init.window = static_cast<win_window*>(w->os_window);
  if (d) {
    init.own_window = d->own_window;
    init.native_size = d->native_size;
    init.info = d->info;
    init.volume = d->volume;
    init.balance = d->balance;
  } else {
    init.volume = 100;
  }
  return init;
}

void create(media_object* o, const media_desc* desc, const class_record* cls) {
  KX_start_object(o, cls, desc);
  o->video = nullptr;
  o->audio = nullptr;
  // A failed check leaves the description null, so KX_media_has_record returns false and
  // video_draw returns early, though the record is still created.
  o->class_descriptor = KX_check_description(o, desc) ? desc : nullptr;
  KX_add_frame_unload_listener(frame_unloading);
}

// The picture's rectangle follows the object: its box projected to the
// window's pixels, top down, as the player and the painter take it.
void video_draw(gnode* node) {
  auto* o = static_cast<media_object*>(node);
  KX_draw_children(o);
  const media_desc* d = description_of(o);
  crt_record* crt = window_crt_of(o);
  if (!d || !crt) return;
  crt_window_info* w = crt->window;
  const int32_t window_pixels = window_height(crt);
  if (window_pixels <= 0) return;
  float ax = d->x1, ay = d->y1, bx = d->x2, by = d->y2;
  KX_prim_project_point(&ax, &ay);
  KX_prim_project_point(&bx, &by);
  const float left = std::min(ax, bx), right = std::max(ax, bx);
  const float bottom = std::min(ay, by), top = std::max(ay, by);
  // Pixel rows count from the top and the bounds are inclusive. With a 600-pixel window and a top
  // of 400, y = 600 - 1 - 400 = 199; a span from 10 to 109 gives a width of 100.
  const float x = left, y = static_cast<float>(window_pixels) - 1.0f - top;
  const float width = right - left + 1.0f, height = top - bottom + 1.0f;
  bool moved = false;
  {
    std::lock_guard<std::mutex> hold(video_records_lock());
    video_object_rec* r = o->video;
    // The record may have gone since the last draw; then nothing is stored and the controller is
    // not woken.
    if (!r) return;
    // The comparison runs before the fields are overwritten, so a redraw at an unchanged place
    // counts no change.
    moved = r->window != w->os_window || r->x != x || r->y != y || r->width != width || r->height != height;
    r->window = static_cast<win_window*>(w->os_window);
    r->x = x;
    r->y = y;
    r->width = width;
    r->height = height;
    if (moved) ++r->change_counter;
    // The redraw may have covered the picture.
    r->painted_serial = r->picture_serial - 1;
  }
  // As in on_locked_record, the controller is woken only after the lock is released.
  if (moved) video_bump_request();
}

}  // namespace

void KX_audio_create(media_object* o, const media_desc* desc) {
  create(o, desc, &KX_audio_class);
  audio_create_record(init_of(o, description_of(o)), &o->audio);
}

void KX_video_create(media_object* o, const media_desc* desc) {
  create(o, desc, &KX_video_class);
  media_record_init init = init_of(o, description_of(o));
  video_create_record(init, &o->video);
}

audio_object_rec* KX_audio_record(gobject* object) { return static_cast<media_object*>(object)->audio; }

video_object_rec* KX_video_record(gobject* object) { return static_cast<media_object*>(object)->video; }

namespace {

// The position a stopped player reports in the unit asked.
int32_t stopped_at(const video_object_rec& r, int32_t unit) {
  // Audio records have no frame count, so the audio overload answers unit 3 with time.
  if (unit == 2) return r.percent;
  if (unit == 3) return r.frame;
  return r.time;
}
int32_t stopped_at(const audio_object_rec& r, int32_t unit) { return unit == 2 ? r.percent : r.time; }

// Runs fn on the record under its kind's lock (the record may have gone
// meanwhile); false without one. A change is counted and wakes the
// controller.
template <typename Rec, typename Fn>
bool on_locked_record(std::mutex& lock, Rec* const& record, void (*wake)(), bool change, Fn& fn) {
  {
    std::lock_guard<std::mutex> hold(lock);
    // Without a record fn never runs and the controller is not woken.
    if (!record) return false;
    fn(*record);
    if (change) ++record->change_counter;
  }
  if (change) wake();
  return true;
}

// The same for the object's record, of whichever kind it has.
template <typename Fn>
bool on_record(gobject* object, bool change, Fn fn) {
  auto* o = static_cast<media_object*>(object);
  if (!o) return false;
  // Any class other than Video is treated as Audio.
  if (o->cls == &KX_video_class) {
    return on_locked_record(video_records_lock(), o->video, video_bump_request, change, fn);
  }
  return on_locked_record(audio_records_lock(), o->audio, audio_bump_request, change, fn);
}

}  // namespace

bool KX_media_has_record(gobject* object) {
  // Requires a description as well as a record, so an object that failed its check answers false
  // even though its record exists.
  return object && object->class_descriptor && on_record(object, false, [](auto&) {});
}

bool KX_media_set_file(gobject* object, const char* name) {
  // The copy is made before the lock and the old name freed after it: the
  // controller copies the name under the same lock, so it never reads one
  // being freed.
  char* copy = name ? strdup(name) : nullptr;
  // A null name, or a strdup that fails, returns false without touching the record.
  if (!copy) return false;
  char* old = nullptr;
  const bool stored = on_record(object, true, [&](auto& r) {
    old = r.file_name;
    r.file_name = copy;
    // The counter is reset above 60000 and then incremented, so it stays between 1 and 60001.
    if (r.file_counter > 60000) r.file_counter = 0;
    ++r.file_counter;
  });
  // Once stored, the replaced name is freed; otherwise the unused copy is.
  free(stored ? old : copy);
  return stored;
}

bool KX_media_start(gobject* object, int32_t position, int32_t unit) {
  return on_record(object, true, [&](auto& r) {
    r.command = 1;
    r.position = position;
    r.position_unit = unit;
  });
}

bool KX_media_stop(gobject* object, int32_t unit, int32_t* position) {
  return on_record(object, true, [&](auto& r) {
    r.position_unit = unit;
    r.command = 2;
    // The position is read under the same lock from the values the record held when the stop was
    // written.
    if (position) *position = stopped_at(r, unit);
  });
}

bool KX_media_set_volume(gobject* object, int32_t volume) {
  return on_record(object, true, [&](auto& r) { r.volume = volume; });
}

bool KX_media_set_balance(gobject* object, int32_t balance) {
  return on_record(object, true, [&](auto& r) { r.balance = balance; });
}

bool KX_media_set_mute(gobject* object, uint8_t on) {
  return on_record(object, true, [&](auto& r) { r.mute = on; });
}

bool KX_media_set_loop(gobject* object, uint8_t on) {
  return on_record(object, true, [&](auto& r) { r.loop = on; });
}

bool KX_media_volume(gobject* object, int32_t* volume) {
  return on_record(object, false, [&](const auto& r) { *volume = r.volume; });
}

bool KX_media_balance(gobject* object, int32_t* balance) {
  return on_record(object, false, [&](const auto& r) { *balance = r.balance; });
}

// Audio has no draw routine, and neither class has plugs.
const class_record KX_audio_class = {
    .class_code = KX_CLASS_AUDIO,
    .class_name = "Audio",
    .own_viewport = 0,
    .plug_count = 0,
    .flags = 0,
    .input_code = 33,  // P_AUDIO
};

const class_record KX_video_class = {
    .class_code = KX_CLASS_VIDEO,
    .class_name = "Video",
    .own_viewport = 0,
    .plug_count = 0,
    .draw = video_draw,
    .flags = 0,
    .input_code = 34,  // P_VIDEO
};
