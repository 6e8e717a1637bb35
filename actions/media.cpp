#include "actions/media.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "actions/core/ar_wrapper.h"
#include "actions/core/dispatch.h"
#include "display/classes/media.h"
#include "display/media/media_records.h"
#include "support/osi/osi.h"
#include "support/util/msg.h"

namespace {

const char* text_or_empty(const char* t) { return t ? t : ""; }

// What differs between the two kinds: the record, its lock and counter, and
// the messages of each kind's catalogue set.
struct video_kind {
  using rec = video_object_rec;
  static std::mutex& lock() { return video_records_lock(); }
  static rec* record_of(gobject* o) { return KX_video_record(o); }
  static void bump() { video_bump_request(); }
  static void not_found(const char* frame, const char* object) {
    KX_MSG_ERROR(87, 10, "Cannot Find Video Object: [%s.%s]\n", frame, object);
  }
  static void no_file(const char* name) { KX_MSG_ERROR(87, 12, "Cannot open file  [%s].\n", name); }
  static int exists(const char* name) { return video_file_exists(name, 0); }
  static int32_t stopped_at(const rec* r, int32_t unit) {
    if (unit == 2) return r->percent;
    if (unit == 3) return r->frame;
    return r->time;
  }
};

struct audio_kind {
  using rec = audio_object_rec;
  static std::mutex& lock() { return audio_records_lock(); }
  static rec* record_of(gobject* o) { return KX_audio_record(o); }
  static void bump() { audio_bump_request(); }
  static void not_found(const char* frame, const char* object) {
    KX_MSG_ERROR(86, 10, "Cannot Find Audio Object: [%s.%s]\n", frame, object);
  }
  static void no_file(const char* name) { KX_MSG_ERROR(86, 12, "Cannot open file  [%s].\n", name); }
  static int exists(const char* name) { return audio_file_exists(name, 0); }
  static int32_t stopped_at(const rec* r, int32_t unit) { return unit == 2 ? r->percent : r->time; }
};

// The object the lookup found, when it has its record: an object of the
// class without one counts as not found, and either way the kind's own
// message follows the lookup's.
template <typename Kind>
gobject* find(const ar_call& c) {
  gobject* o = c.object;
  bool usable = false;
  if (o && o->class_descriptor) {
    std::lock_guard<std::mutex> hold(Kind::lock());
    usable = Kind::record_of(o) != nullptr;
  }
  if (!usable) {
    Kind::not_found(text_or_empty(c.args[0].text), text_or_empty(c.args[1].text));
    return nullptr;
  }
  return o;
}

// A request: store it under the lock (the record may have gone meanwhile),
// count it, wake the controller and give it the chance to run.
template <typename Kind, typename Store>
intptr_t request(ar_call& c, Store store, bool pause = true) {
  gobject* o = find<Kind>(c);
  if (!o) return c.row->failure;
  intptr_t result = 0;
  {
    std::lock_guard<std::mutex> hold(Kind::lock());
    typename Kind::rec* r = Kind::record_of(o);
    if (!r) return c.row->failure;
    result = store(r);
    ++r->change_counter;
  }
  Kind::bump();
  if (pause) osi_sleep(1);
  return result;
}

template <typename Kind, typename Rec>
intptr_t read(ar_call& c, int32_t Rec::*field) {
  gobject* o = find<Kind>(c);
  if (!o) return c.row->failure;
  std::lock_guard<std::mutex> hold(Kind::lock());
  typename Kind::rec* r = Kind::record_of(o);
  return r ? r->*field : c.row->failure;
}

template <typename Kind>
intptr_t file(ar_call& c) {
  gobject* o = find<Kind>(c);
  if (!o) return 0;
  const char* name = c.args[2].text;
  if (!Kind::exists(name)) {
    Kind::no_file(text_or_empty(name));
    return 0;
  }
  // The copy is made before the lock and the old name freed after it: the
  // controller copies the name under the same lock, so it never reads one
  // being freed.
  char* copy = strdup(name);
  if (!copy) return 0;
  char* old = nullptr;
  {
    std::lock_guard<std::mutex> hold(Kind::lock());
    typename Kind::rec* r = Kind::record_of(o);
    if (!r) {
      free(copy);
      return 0;
    }
    old = r->file_name;
    r->file_name = copy;
    if (r->file_counter > 60000) r->file_counter = 0;
    ++r->file_counter;
    ++r->change_counter;
  }
  free(old);
  Kind::bump();
  osi_sleep(1);
  return 0;
}

template <typename Kind>
intptr_t start(ar_call& c) {
  const int32_t position = c.args[2].i, unit = c.args[3].i;
  return request<Kind>(c, [&](typename Kind::rec* r) {
    r->command = 1;
    r->position = position;
    r->position_unit = unit;
    return intptr_t{0};
  });
}

template <typename Kind>
intptr_t stop(ar_call& c) {
  const int32_t unit = c.args[2].i;
  return request<Kind>(
      c,
      [&](typename Kind::rec* r) {
        r->position_unit = unit;
        r->command = 2;
        return static_cast<intptr_t>(Kind::stopped_at(r, unit));
      },
      false);
}

template <typename Kind, typename Rec>
intptr_t set_int(ar_call& c, int32_t Rec::*field) {
  const int32_t value = c.args[2].i;
  return request<Kind>(c, [&](typename Kind::rec* r) {
    r->*field = value;
    return intptr_t{0};
  });
}

template <typename Kind, typename Rec>
intptr_t set_flag(ar_call& c, uint8_t Rec::*field) {
  const auto value = static_cast<uint8_t>(c.args[2].i & 0xFF);
  return request<Kind>(c, [&](typename Kind::rec* r) {
    r->*field = value;
    return intptr_t{0};
  });
}

}  // namespace

void Video_File(const char* frame, const char* object, const char* file_name) {
  return AR_CALL(Video_File, frame, object, file_name);
}
void Video_START(const char* frame, const char* object, int32_t position, int32_t unit) {
  return AR_CALL(Video_START, frame, object, position, unit);
}
int32_t Video_STOP(const char* frame, const char* object, int32_t unit) {
  return AR_CALL(Video_STOP, frame, object, unit);
}
void Video_SET_VOL(const char* frame, const char* object, int32_t volume) {
  return AR_CALL(Video_SET_VOL, frame, object, volume);
}
int32_t Video_GET_VOL(const char* frame, const char* object) { return AR_CALL(Video_GET_VOL, frame, object); }
void Video_SET_BAL(const char* frame, const char* object, int32_t balance) {
  return AR_CALL(Video_SET_BAL, frame, object, balance);
}
int32_t Video_GET_BAL(const char* frame, const char* object) { return AR_CALL(Video_GET_BAL, frame, object); }
void Video_MUTE(const char* frame, const char* object, int32_t on) { return AR_CALL(Video_MUTE, frame, object, on); }
void Video_LOOP(const char* frame, const char* object, int32_t on) { return AR_CALL(Video_LOOP, frame, object, on); }

void Audio_File(const char* frame, const char* object, const char* file_name) {
  return AR_CALL(Audio_File, frame, object, file_name);
}
void Audio_START(const char* frame, const char* object, int32_t position, int32_t unit) {
  return AR_CALL(Audio_START, frame, object, position, unit);
}
int32_t Audio_STOP(const char* frame, const char* object, int32_t unit) {
  return AR_CALL(Audio_STOP, frame, object, unit);
}
void Audio_SET_VOL(const char* frame, const char* object, int32_t volume) {
  return AR_CALL(Audio_SET_VOL, frame, object, volume);
}
int32_t Audio_GET_VOL(const char* frame, const char* object) { return AR_CALL(Audio_GET_VOL, frame, object); }
void Audio_SET_BAL(const char* frame, const char* object, int32_t balance) {
  return AR_CALL(Audio_SET_BAL, frame, object, balance);
}
int32_t Audio_GET_BAL(const char* frame, const char* object) { return AR_CALL(Audio_GET_BAL, frame, object); }
void Audio_MUTE(const char* frame, const char* object, int32_t on) { return AR_CALL(Audio_MUTE, frame, object, on); }
void Audio_LOOP(const char* frame, const char* object, int32_t on) { return AR_CALL(Audio_LOOP, frame, object, on); }

intptr_t ar_video_file(ar_call& c) { return file<video_kind>(c); }
intptr_t ar_video_start(ar_call& c) { return start<video_kind>(c); }
intptr_t ar_video_stop(ar_call& c) { return stop<video_kind>(c); }
intptr_t ar_video_set_vol(ar_call& c) { return set_int<video_kind>(c, &video_object_rec::volume); }
intptr_t ar_video_get_vol(ar_call& c) { return read<video_kind>(c, &video_object_rec::volume); }
intptr_t ar_video_set_bal(ar_call& c) { return set_int<video_kind>(c, &video_object_rec::balance); }
intptr_t ar_video_get_bal(ar_call& c) { return read<video_kind>(c, &video_object_rec::balance); }
intptr_t ar_video_mute(ar_call& c) { return set_flag<video_kind>(c, &video_object_rec::mute); }
intptr_t ar_video_loop(ar_call& c) { return set_flag<video_kind>(c, &video_object_rec::loop); }

intptr_t ar_audio_file(ar_call& c) { return file<audio_kind>(c); }
intptr_t ar_audio_start(ar_call& c) { return start<audio_kind>(c); }
intptr_t ar_audio_stop(ar_call& c) { return stop<audio_kind>(c); }
intptr_t ar_audio_set_vol(ar_call& c) { return set_int<audio_kind>(c, &audio_object_rec::volume); }
intptr_t ar_audio_get_vol(ar_call& c) { return read<audio_kind>(c, &audio_object_rec::volume); }
intptr_t ar_audio_set_bal(ar_call& c) { return set_int<audio_kind>(c, &audio_object_rec::balance); }
intptr_t ar_audio_get_bal(ar_call& c) { return read<audio_kind>(c, &audio_object_rec::balance); }
intptr_t ar_audio_mute(ar_call& c) { return set_flag<audio_kind>(c, &audio_object_rec::mute); }
intptr_t ar_audio_loop(ar_call& c) { return set_flag<audio_kind>(c, &audio_object_rec::loop); }
