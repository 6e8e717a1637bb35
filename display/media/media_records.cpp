/*
 * Keeps, for each media kind, a doubly linked list of records and a set of atomic module words in
 * one static module, and gives the GUI side and the controller thread flat functions over both.
 * The creators append a filled record at the tail under the kind's mutex. They then start the
 * controller through the installed kx_media_controllers service outside that lock. discard frees a
 * record's texts, picture and player block, clears its owner's slot and unlinks it. Releasing a
 * frame either marks its records and bumps the request counter, or discards them at once when no
 * controller was started. KX_paint_media_pictures draws each changed picture through the installed
 * painter or a GDI default.
 */
#include "display/media/media_records.h"

#include <cstdlib>
#include <cstring>

#include "platform/gdi/gdi.h"
#include "support/mosk/player_service.h"
#include "support/osi/osi.h"
#include "support/util/mem.h"

// Both services stay null until another layer installs them; each use in this file checks for null
// first.
const kx_media_controllers_service* kx_media_controllers = nullptr;
const kx_media_painter_service* kx_media_painter = nullptr;

namespace {

// One instance per kind: lock guards head, tail and the records' fields, while the atomic words
// are read and written without it.
template <typename Rec>
struct media_module {
  std::mutex lock;
  Rec* head = nullptr;
  Rec* tail = nullptr;
  // running and stopping are set as a pair by the start and stop functions; reset puts every word
  // back to 0.
  std::atomic<int32_t> running{0};
  std::atomic<uint8_t> stopping{0};
  std::atomic<int32_t> requests{0};
  std::atomic<int32_t> spare{0};
  std::atomic<int32_t> status{0};
  std::atomic<int32_t> suspend{0};
};

media_module<video_object_rec> video;
media_module<audio_object_rec> audio;

template <typename Rec>
Rec* alloc_object() {
  // The block is neither linked nor checked here; new_object checks it for null.
  return static_cast<Rec*>(mem_alloc(sizeof(Rec)));
}

// Appends at the tail: on an empty list the new record becomes both head and tail, otherwise the
// old tail's next points at it.
template <typename Rec>
Rec* new_object(media_module<Rec>& m) {
  Rec* r = alloc_object<Rec>();
  if (!r) return nullptr;
  r->previous = m.tail;
  if (m.tail) {
    m.tail->next = r;
  } else {
    m.head = r;
  }
  m.tail = r;
  return r;
}

// Returns 10 for a null record and 0 after freeing; the record is not unlinked, so only a record
// already out of the list belongs here.
template <typename Rec>
uint8_t free_object(Rec* r) {
  if (!r) return 10;
  mem_free(r, sizeof(Rec));
  return 0;
}

// Unlinks by patching the neighbours, or head or tail where there is none. Deleting the only
// record therefore leaves both head and tail null.
template <typename Rec>
uint8_t delete_object(media_module<Rec>& m, Rec* r) {
  if (!r) return 10;
  if (r->previous) {
    r->previous->next = r->next;
  } else {
    m.head = r->next;
  }
  if (r->next) {
    r->next->previous = r->previous;
  } else {
    m.tail = r->previous;
  }
  return free_object(r);
}

// Only the whole string "*" is a wildcard and matches even a null name; a null pattern matches
// only a null name.
bool pattern_matches(const char* pattern, const char* name) {
  if (pattern && std::strcmp(pattern, "*") == 0) return true;
  if (!pattern || !name) return pattern == name;
  return std::strcmp(pattern, name) == 0;
}

// Starting after the given record lets a caller pass each result back in to walk every match in
// list order; that record must still be linked.
template <typename Rec>
Rec* find_object(media_module<Rec>& m, const char* a, const char* b, const char* c, Rec* after) {
  for (Rec* r = after ? after->next : m.head; r; r = r->next) {
    if (pattern_matches(a, r->first_name) && pattern_matches(b, r->second_name) && pattern_matches(c, r->third_name))
      return r;
  }
  return nullptr;
}

// The largest value is 65537: the increment that finds it stores 0.
int32_t bump(std::atomic<int32_t>& counter) {
  int32_t before = counter.load();
  while (!counter.compare_exchange_weak(before, before > 65536 ? 0 : before + 1)) {
  }
  return before;
}

// strdup allocates with malloc, which is why release_text frees with free.
char* copy_text(const char* t) { return t ? strdup(t) : nullptr; }

// Taking the field by reference nulls it, so a second release frees nothing.
void release_text(char*& t) {
  free(t);
  t = nullptr;
}

template <typename Rec>
void release_common(Rec* r) {
  release_text(r->first_name);
  release_text(r->second_name);
  release_text(r->third_name);
  release_text(r->file_name);
  release_text(r->open_file);
  release_text(r->last_error_text);
  // The object's pointer is cleared before the record goes, so the object never holds a freed
  // record.
  if (r->owner_slot) *r->owner_slot = nullptr;
  r->owner_slot = nullptr;
}

// The caller holds the video lock. The record is unlinked and freed last, after every field has
// been read.
void discard(video_object_rec* r) {
  release_common(r);
  free(r->picture);
  r->picture = nullptr;
  if (r->player) mem_free(r->player, sizeof(Video_Player));
  r->player = nullptr;
  delete_object(video, r);
}

void discard(audio_object_rec* r) {
  release_common(r);
  if (r->player) mem_free(r->player, sizeof(Audio_Player));
  r->player = nullptr;
  delete_object(audio, r);
}

// The walk saves next before handling a record, because discard frees it. Bumps happen after the
// lock is dropped, one per marked record. Example: two marked records raise the count by 2.
template <typename Rec>
void release_frame(media_module<Rec>& m, frame_instance* frame, bool controller_started) {
  int changed = 0;
  {
    std::lock_guard<std::mutex> hold(m.lock);
    for (Rec* r = m.head, *next = nullptr; r; r = next) {
      next = r->next;
      if (r->owner_frame != frame) continue;
      if (!controller_started) {
        // Nothing would ever take it out: its player (none ever opened)
        // and texts go now.
        discard(r);
        continue;
      }
      r->active = 0;
      r->delete_request = 1;
      r->active = 1;
      ++r->change_counter;
      // The owning object's memory goes with the frame, so its pointer is cleared here instead of
      // at deletion.
      if (r->owner_slot) *r->owner_slot = nullptr;
      r->owner_slot = nullptr;
      ++changed;
    }
  }
  for (int i = 0; i < changed; ++i) bump(m.requests);
  osi_sleep(1);
}

// Names are copied, so the caller's strings need not outlive the record. The slot learns the
// record before it is marked active, all under the caller's lock.
template <typename Rec>
void fill(Rec* r, const media_record_init& init, Rec** slot) {
  r->first_name = copy_text(init.names[0]);
  r->second_name = copy_text(init.names[1]);
  r->third_name = copy_text(init.names[2]);
  r->owner_frame = init.owner_frame;
  r->info = init.info;
  r->volume = init.volume;
  r->balance = init.balance;
  r->owner_slot = slot;
  if (slot) *slot = r;
  r->active = 1;
}

// Each discard unlinks the current head, so the loop empties the list; every word then returns to
// 0.
template <typename Rec>
void reset(media_module<Rec>& m) {
  std::lock_guard<std::mutex> hold(m.lock);
  while (m.head) discard(m.head);
  m.running = 0;
  m.stopping = 0;
  m.requests = 0;
  m.spare = 0;
  m.status = 0;
  m.suspend = 0;
}

}  // namespace

// Exposed so callers can hold the kind's lock around their own list work.
std::mutex& video_records_lock() { return video.lock; }
std::mutex& audio_records_lock() { return audio.lock; }

video_object_rec* video_first_object() { return video.head; }
video_object_rec* video_last_object() { return video.tail; }
video_object_rec* video_alloc_object() { return alloc_object<video_object_rec>(); }
video_object_rec* video_new_object() { return new_object(video); }
// These set head or tail alone, touching no links; the caller keeps the list consistent.
void video_set_first_object(video_object_rec* r) { video.head = r; }
void video_set_last_object(video_object_rec* r) { video.tail = r; }
uint8_t video_free_object(video_object_rec* r) { return free_object(r); }
uint8_t video_delete_object(video_object_rec* r) { return delete_object(video, r); }
video_object_rec* video_find_object(const char* a, const char* b, const char* c, video_object_rec* after) {
  return find_object(video, a, b, c, after);
}

audio_object_rec* audio_first_object() { return audio.head; }
audio_object_rec* audio_last_object() { return audio.tail; }
audio_object_rec* audio_alloc_object() { return alloc_object<audio_object_rec>(); }
audio_object_rec* audio_new_object() { return new_object(audio); }
void audio_set_first_object(audio_object_rec* r) { audio.head = r; }
void audio_set_last_object(audio_object_rec* r) { audio.tail = r; }
uint8_t audio_free_object(audio_object_rec* r) { return free_object(r); }
uint8_t audio_delete_object(audio_object_rec* r) { return delete_object(audio, r); }
audio_object_rec* audio_find_object(const char* a, const char* b, const char* c, audio_object_rec* after) {
  return find_object(audio, a, b, c, after);
}

int32_t video_request_count() { return video.requests.load(); }
void video_bump_request() { bump(video.requests); }
int32_t video_spare_count() { return video.spare.load(); }
int32_t video_bump_spare() { return bump(video.spare); }
void video_controller_start() {
  video.running = 1;
  video.stopping = 0;
}
// stopping is raised before running drops, so a poller that reads running as 0 after a stop also
// reads stopping as 1.
void video_controller_stop() {
  video.stopping = 1;
  video.running = 0;
}
int32_t video_controller_running() { return video.running.load(); }
uint8_t video_controller_stopping() { return video.stopping.load(); }
void video_set_controller_status(int32_t s) { video.status = s; }
int32_t video_controller_status() { return video.status.load(); }
// Returns the value it stored.
int32_t video_set_suspend(int32_t v) {
  video.suspend = v;
  return v;
}
int32_t video_suspend_requested() { return video.suspend.load(); }

int32_t audio_request_count() { return audio.requests.load(); }
void audio_bump_request() { bump(audio.requests); }
int32_t audio_spare_count() { return audio.spare.load(); }
int32_t audio_bump_spare() { return bump(audio.spare); }
void audio_controller_start() {
  audio.running = 1;
  audio.stopping = 0;
}
void audio_controller_stop() {
  audio.stopping = 1;
  audio.running = 0;
}
int32_t audio_controller_running() { return audio.running.load(); }
uint8_t audio_controller_stopping() { return audio.stopping.load(); }
void audio_set_controller_status(int32_t s) { audio.status = s; }
int32_t audio_controller_status() { return audio.status.load(); }
int32_t audio_set_suspend(int32_t v) {
  audio.suspend = v;
  return v;
}
int32_t audio_suspend_requested() { return audio.suspend.load(); }

// A null name gives 0 without consulting the file system; the audio check shares this one.
int video_file_exists(const char* file_name, int mode) {
  return file_name && osi_access(file_name, mode) == 0 ? 1 : 0;
}
int audio_file_exists(const char* file_name, int mode) { return video_file_exists(file_name, mode); }

void KX_release_frame_videos(frame_instance* frame) {
  // Whether a controller was started is read once, before the lock is taken.
  const bool started = kx_media_controllers && kx_media_controllers->video_controller_started();
  release_frame(video, frame, started);
}

void KX_release_frame_audios(frame_instance* frame) {
  const bool started = kx_media_controllers && kx_media_controllers->audio_controller_started();
  release_frame(audio, frame, started);
}

void video_discard_object(video_object_rec* r) {
  if (r) discard(r);
}
void audio_discard_object(audio_object_rec* r) {
  if (r) discard(r);
}

// The lock is dropped before the controller is started and taken again to read the result. With a
// slot, the result is whatever the slot holds then, null if the record has since gone. Without one
// it is the current tail, which is this record only if none was appended meanwhile.
video_object_rec* video_create_record(const media_record_init& init, video_object_rec** slot) {
  {
    std::lock_guard<std::mutex> hold(video.lock);
    video_object_rec* r = video_new_object();
    if (!r) return nullptr;
    fill(r, init, slot);
    r->window = init.window;
    r->x = init.x;
    r->y = init.y;
    r->width = init.width;
    r->height = init.height;
    r->native_size = init.native_size;
    r->own_window = init.own_window;
    // A frame hook learns which record has a new frame.
    r->frame_hook_target = r;
  }
  if (kx_media_controllers) kx_media_controllers->start_video_controller(init.window);
  std::lock_guard<std::mutex> hold(video.lock);
  return slot ? *slot : video.tail;
}

audio_object_rec* audio_create_record(const media_record_init& init, audio_object_rec** slot) {
  {
    std::lock_guard<std::mutex> hold(audio.lock);
    audio_object_rec* r = audio_new_object();
    if (!r) return nullptr;
    fill(r, init, slot);
  }
  if (kx_media_controllers) kx_media_controllers->start_audio_controller(init.window);
  std::lock_guard<std::mutex> hold(audio.lock);
  return slot ? *slot : audio.tail;
}

// Rejects headers outside the accepted ranges and any compression. A colour table is 4 bytes per
// entry; with clr_used 0 and at most 8 bits it holds 2^bits entries. Example: a 40-byte header,
// 3x1 at 8 bits, gives 256 entries (1024 bytes) and one 4-byte row, 1068 in all.
size_t media_dib_size(const void* dib) {
  if (!dib) return 0;
  gdi_dib_header h;
  std::memcpy(&h, dib, sizeof h);
  if (h.size < sizeof h || h.size > 1024 || h.width <= 0 || h.width > 16384 || h.height == 0 ||
      h.height < -16384 || h.height > 16384 || h.compression != 0)
    return 0;
  if (h.bit_count != 1 && h.bit_count != 4 && h.bit_count != 8 && h.bit_count != 16 && h.bit_count != 24 &&
      h.bit_count != 32)
    return 0;
  size_t colours = h.clr_used;
  if (colours == 0 && h.bit_count <= 8) colours = size_t{1} << h.bit_count;
  if (colours > 256) return 0;
  // A negative height is a top-down picture; the row count is its absolute value either way.
  const size_t rows = static_cast<size_t>(h.height < 0 ? -h.height : h.height);
  return h.size + colours * 4 + static_cast<size_t>(gdi_dib_stride(h.width, h.bit_count)) * rows;
}

void video_repaint(video_object_rec* r) {
  if (!r) return;
  std::lock_guard<std::mutex> hold(video.lock);
  // The painted serial becomes one less than the picture's, so the next paint pass sees a change;
  // unsigned wrap keeps this true when the serial is 0.
  r->painted_serial = r->picture_serial - 1;
}

namespace {

// Float pixels as a device context takes them: out-of-range or not-a-number
// values give nothing drawn rather than a wrapped coordinate.
bool to_device(float v, int* out) {
  if (!(v > -32768.0f && v < 32768.0f)) return false;
  *out = static_cast<int>(v);
  return true;
}

// The pixel offset is recomputed from the header size plus the colour table and must lie within
// size. Only the bytes after it are passed, with a null table when there is none. The device
// context is released after drawing.
void paint_with_gdi(win_window* window, float x, float y, float width, float height, const uint8_t* dib,
                    size_t size) {
  int ix, iy, iw, ih;
  if (!window || !to_device(x, &ix) || !to_device(y, &iy) || !to_device(width, &iw) || !to_device(height, &ih))
    return;
  if (iw <= 0 || ih <= 0 || size < sizeof(gdi_dib_header)) return;
  gdi_dib_header h;
  std::memcpy(&h, dib, sizeof h);
  size_t colours = h.clr_used;
  if (colours == 0 && h.bit_count <= 8) colours = size_t{1} << h.bit_count;
  const size_t offset = h.size + colours * 4;
  if (offset > size) return;
  const int rows = h.height < 0 ? -h.height : h.height;
  gdi_dc* dc = gdi_get_dc(window);
  if (!dc) return;
  gdi_stretch_dib_bits(dc, ix, iy, iw, ih, 0, 0, h.width, rows, dib + offset, size - offset, &h,
                       colours ? reinterpret_cast<const gdi_rgb_quad*>(dib + h.size) : nullptr, GDI_SRCCOPY);
  gdi_release_dc(window, dc);
}

constexpr kx_media_painter_service gdi_painter = {.paint = paint_with_gdi};

}  // namespace

// The video lock is held for the whole pass. Records without a picture, already painted at this
// serial or marked for deletion are skipped, and each painted record notes the serial it drew.
void KX_paint_media_pictures() {
  const kx_media_painter_service* painter = kx_media_painter ? kx_media_painter : &gdi_painter;
  std::lock_guard<std::mutex> hold(video.lock);
  for (video_object_rec* r = video.head; r; r = r->next) {
    if (!r->picture || r->painted_serial == r->picture_serial || r->delete_request) continue;
    painter->paint(r->window, r->x, r->y, r->width, r->height, r->picture, r->picture_size);
    r->painted_serial = r->picture_serial;
  }
}

void media_records_reset_for_tests() {
  reset(video);
  reset(audio);
}
