/*
 * Implements the Audio and Video routines. Each public routine passes its arguments through
 * AR_CALL to the matching ar_video_ or ar_audio_ body. That body gets an ar_call whose args hold
 * the frame name, the object name and then, from index 2, the routine's own values. The bodies
 * share a few templates parameterised by a kind, which supplies only the messages and the file
 * test. A request stores into the object's media record and then pauses; a read or a stop answers
 * a value from that record. On failure a body answers its row's failure value, which differs by
 * routine: GET_BAL gives 0 where GET_VOL gives -1.
 */
#include "actions/media.h"

#include "actions/core/ar_wrapper.h"
#include "actions/core/dispatch.h"
#include "display/classes/media.h"
#include "display/media/media_records.h"
#include "support/osi/osi.h"
#include "support/util/msg.h"

namespace {

// A message argument may be null, for example when a routine is called with a null name; %s then
// gets an empty string, so a null file name prints as empty brackets.
const char* text_or_empty(const char* t) { return t ? t : ""; }

// What differs between the two kinds: the messages of each kind's
// catalogue set and its file test.
struct video_kind {
  static void not_found(const char* frame, const char* object) {
    KX_MSG_ERROR(87, 10, "Cannot Find Video Object: [%s.%s]\n", frame, object);
  }
  static void no_file(const char* name) { KX_MSG_ERROR(87, 12, "Cannot open file  [%s].\n", name); }
  // The file test runs before any record change, so a name that cannot be opened leaves the stored
  // file and every counter as they were.
  static int exists(const char* name) { return video_file_exists(name, 0); }
};

struct audio_kind {
  static void not_found(const char* frame, const char* object) {
    KX_MSG_ERROR(86, 10, "Cannot Find Audio Object: [%s.%s]\n", frame, object);
  }
  static void no_file(const char* name) { KX_MSG_ERROR(86, 12, "Cannot open file  [%s].\n", name); }
  static int exists(const char* name) { return audio_file_exists(name, 0); }
};

// The object the lookup found, when it has its record: an object of the
// class without one counts as not found, and either way the kind's own
// message follows the lookup's.
template <typename Kind>
gobject* find(const ar_call& c) {
  // The dispatcher has already resolved the frame and object names into c.object. The tests show
  // that an unknown name and an object whose record was discarded both fail the record test here.
  gobject* o = c.object;
  if (!KX_media_has_record(o)) {
    Kind::not_found(text_or_empty(c.args[0].text), text_or_empty(c.args[1].text));
    return nullptr;
  }
  return o;
}

// A request: the class stores it, counts it and wakes the controller; a
// pause gives the controller the chance to run.
template <typename Kind, typename Store>
intptr_t request(ar_call& c, Store store, bool pause = true) {
  // The store call reports whether the record took the request. A failed lookup or a refused store
  // returns the row's failure value at once, with no pause. Success answers 0, which the void
  // routines discard.
  gobject* o = find<Kind>(c);
  if (!o || !store(o)) return c.row->failure;
  if (pause) osi_sleep(1);
  return 0;
}

template <typename Kind>
intptr_t read(ar_call& c, bool (*get)(gobject*, int32_t*)) {
  // The getter writes value only when it succeeds; otherwise the row's failure value is returned,
  // which is -1 for GET_VOL but 0 for GET_BAL.
  gobject* o = find<Kind>(c);
  int32_t value = 0;
  return o && get(o, &value) ? value : c.row->failure;
}

template <typename Kind>
intptr_t file(ar_call& c) {
  // Every path answers 0 because the File routines return nothing. The lookup comes before the
  // file test, so a missing object gets only the not-found messages and no file message.
  gobject* o = find<Kind>(c);
  if (!o) return 0;
  const char* name = c.args[2].text;
  // The tests show that a null or empty name also fails this test, and the message prints it as
  // empty brackets.
  if (!Kind::exists(name)) {
    Kind::no_file(text_or_empty(name));
    return 0;
  }
  // The tests show that storing keeps a copy of the name and counts both file_counter (which wraps
  // to 1 past 60000) and change_counter. The pause follows only a stored name.
  if (KX_media_set_file(o, name)) osi_sleep(1);
  return 0;
}

template <typename Kind>
intptr_t start(ar_call& c) {
  // Both values are read before the lookup. The unit tells the controller how to read the
  // position, as the header describes, and is stored unchanged.
  const int32_t position = c.args[2].i, unit = c.args[3].i;
  return request<Kind>(c, [&](gobject* o) { return KX_media_start(o, position, unit); });
}

template <typename Kind>
intptr_t stop(ar_call& c) {
  // Unlike the requests, a stop does not pause. It answers the value the record held before the
  // call, picked by the unit; unit 2, for example, answers percent. The record's command becomes
  // the stop with this unit, and the start's position is kept.
  gobject* o = find<Kind>(c);
  int32_t position = 0;
  return o && KX_media_stop(o, c.args[2].i, &position) ? position : c.row->failure;
}

template <typename Kind>
intptr_t set_int(ar_call& c, bool (*set)(gobject*, int32_t)) {
  // There is no range check: a volume of 150 or a balance of -300 is stored as given.
  const int32_t value = c.args[2].i;
  return request<Kind>(c, [&](gobject* o) { return set(o, value); });
}

template <typename Kind>
intptr_t set_flag(ar_call& c, bool (*set)(gobject*, uint8_t)) {
  // Only the low byte is kept: 1 and 257 store 1, 256 stores 0, and -1 stores 255.
  const auto value = static_cast<uint8_t>(c.args[2].i & 0xFF);
  return request<Kind>(c, [&](gobject* o) { return set(o, value); });
}

}  // namespace

// The tests show that these routines are also reached by routine number, by a peer's call and,
// except for STOP, by collection expansion.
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

// Both kinds use the same templates and record setters, so audio and video rows differ only in
// their messages and file test.
intptr_t ar_video_file(ar_call& c) { return file<video_kind>(c); }
intptr_t ar_video_start(ar_call& c) { return start<video_kind>(c); }
intptr_t ar_video_stop(ar_call& c) { return stop<video_kind>(c); }
intptr_t ar_video_set_vol(ar_call& c) { return set_int<video_kind>(c, KX_media_set_volume); }
intptr_t ar_video_get_vol(ar_call& c) { return read<video_kind>(c, KX_media_volume); }
intptr_t ar_video_set_bal(ar_call& c) { return set_int<video_kind>(c, KX_media_set_balance); }
intptr_t ar_video_get_bal(ar_call& c) { return read<video_kind>(c, KX_media_balance); }
intptr_t ar_video_mute(ar_call& c) { return set_flag<video_kind>(c, KX_media_set_mute); }
intptr_t ar_video_loop(ar_call& c) { return set_flag<video_kind>(c, KX_media_set_loop); }

intptr_t ar_audio_file(ar_call& c) { return file<audio_kind>(c); }
intptr_t ar_audio_start(ar_call& c) { return start<audio_kind>(c); }
intptr_t ar_audio_stop(ar_call& c) { return stop<audio_kind>(c); }
intptr_t ar_audio_set_vol(ar_call& c) { return set_int<audio_kind>(c, KX_media_set_volume); }
intptr_t ar_audio_get_vol(ar_call& c) { return read<audio_kind>(c, KX_media_volume); }
intptr_t ar_audio_set_bal(ar_call& c) { return set_int<audio_kind>(c, KX_media_set_balance); }
intptr_t ar_audio_get_bal(ar_call& c) { return read<audio_kind>(c, KX_media_balance); }
intptr_t ar_audio_mute(ar_call& c) { return set_flag<audio_kind>(c, KX_media_set_mute); }
intptr_t ar_audio_loop(ar_call& c) { return set_flag<audio_kind>(c, KX_media_set_loop); }
