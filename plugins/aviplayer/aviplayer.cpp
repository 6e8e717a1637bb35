// The AVI player. Its slots are called by a media controller's thread; a
// sound thread of the player's own keeps the two-second sound buffer filled,
// one second at a time. Both share the player's state under its mutex; the
// flags either side polls are atomics. Pictures go to the window layer as
// copies, through a child rectangle that the GUI thread draws.
#include "plugins/aviplayer/aviplayer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <climits>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "platform/avi/avi_file.h"
#include "platform/os/os.h"
#include "platform/sound/sound.h"
#include "platform/win/window.h"
#include "plugins/player_common/player_common.h"

namespace {

// Output devices: 1 until an entry that opens the device counts them, so
// that a device adopted from another player is taken as there. The module
// holds a use of the shared device of its own: another player's terminate
// gives back only that player's use, and the device stays open under this
// one.
std::atomic<int> device_count{1};
std::atomic<sound_device*> shared_device{nullptr};

// Makes device the module's: a use of it is taken and the use of the device
// held before is given back.
bool keep_device(sound_device* device) {
  if (shared_device.load() == device) return true;
  if (sound_device_retain(device) != SOUND_OK) return false;
  if (sound_device* before = shared_device.exchange(device)) sound_device_close(before);
  return true;
}

constexpr int kRingSlots = 5;
constexpr int kMaxStreams = 50;
constexpr int64_t kNoStart = 0x7FFFFFFF;

struct avi_state {
  std::mutex lock;
  // Polled by the sound thread and the slots alike.
  std::atomic<int> loop{0};
  std::atomic<int> end_flag{0};
  std::atomic<int> stop_request{0};
  std::atomic<int> playing{0};

  // Sound, in bytes of the sound as read (16-bit PCM).
  sound_buffer* buffer = nullptr;
  uint32_t half_size = 0;
  uint32_t last_cursor = 0;
  uint64_t played_base = 0;
  uint64_t sound_length = 0;
  uint64_t requested_start = 0;  // sound bytes with a sound buffer, else milliseconds
  uint64_t read_end = 0;
  uint64_t stop_position = 0;
  uint32_t bytes_per_second = 0;  // 0 without a sound buffer
  uint32_t samples_per_second = 0;
  uint32_t block_align = 0;
  uint64_t next_sample = 0;
  std::thread sound_thread;

  int32_t current_frame = 0;
  win_child* window = nullptr;
  avi_file* file = nullptr;
  int32_t video_stream = -1, sound_stream = -1;
  int64_t video_first_sample = 0;
  avi_frames* frames = nullptr;
  avi_sound* sound = nullptr;

  // Picture time, in milliseconds.
  int64_t start_tick = 0;
  int64_t time_at_start_tick = 0;
  int64_t offset = 0;
  int64_t start_time = kNoStart, end_time = 0;

  float x = 0, y = 0;
  int32_t width = 0, height = 0;
  int32_t movie_width = 0, movie_height = 0;
  int32_t native = 0, own_window = 0;

  int ring_filled = 0;
  int ring_index = -1;
  std::vector<uint8_t> ring[kRingSlots];
};

avi_state* state_of(Video_Player* h) { return h ? static_cast<avi_state*>(h->player_state) : nullptr; }

// Pixels from the caller's floats; what is not a number, or is beyond any
// window, counts as nothing.
int32_t to_pixels(float v) {
  if (!std::isfinite(v)) return 0;
  return int32_t(std::fmax(-1e6f, std::fmin(1e6f, v)));
}

int64_t now_ms() { return os_tick_ms(); }

void place_window(avi_state* s) {
  if (s->window == nullptr) return;
  // At its native size the picture keeps the movie's size where it was
  // asked for; the window it lies in is not moved.
  if (s->native) {
    win_child_move(s->window, to_pixels(s->x), to_pixels(s->y), s->movie_width, s->movie_height);
  } else {
    win_child_move(s->window, to_pixels(s->x), to_pixels(s->y), std::max(0, s->width), std::max(0, s->height));
  }
}

// ---- Sound ------------------------------------------------------------------------

// Reads `samples` sample frames from `first` into dst; bytes read.
uint32_t read_sound(avi_state* s, uint64_t first, uint64_t samples, uint8_t* dst, uint32_t capacity, uint64_t* got) {
  int64_t n = 0;
  size_t bytes = 0;
  if (s->sound == nullptr ||
      avi_sound_read(s->sound, int64_t(first), int64_t(samples), dst, capacity, &n, &bytes) != AVI_OK) {
    *got = 0;
    return 0;
  }
  *got = uint64_t(n);
  return uint32_t(bytes);
}

// Fills `bytes` at dst from the next sample on; at the end of the sound it
// goes on from the start when looping, else sets the end flag and fills
// silence.
void fill(avi_state* s, uint8_t* dst, uint32_t bytes) {
  uint64_t got = 0;
  const uint32_t done = read_sound(s, s->next_sample, bytes / s->block_align, dst, bytes, &got);
  s->next_sample += got;
  s->read_end += done;
  if (done >= bytes) return;
  if (s->loop) {
    uint64_t again = 0;
    const uint32_t more = read_sound(s, 0, (bytes - done) / s->block_align, dst + done, bytes - done, &again);
    s->next_sample = again;
    s->read_end = more;
    if (done + more < bytes) memset(dst + done + more, 0, bytes - done - more);
  } else {
    s->end_flag = 1;
    memset(dst + done, 0, bytes - done);
  }
}

// After a seek: the whole buffer from the requested start, which is the
// sample asked for, not the whole second before it.
int32_t full_refill(avi_state* s) {
  void *p1 = nullptr, *p2 = nullptr;
  uint32_t b1 = 0, b2 = 0;
  int32_t r = sound_buffer_lock(s->buffer, 0, 0, &p1, &b1, &p2, &b2, SOUND_LOCK_ENTIRE_BUFFER);
  if (r != SOUND_OK) return r;
  s->next_sample = s->requested_start / s->block_align;
  s->played_base = s->requested_start;
  s->read_end = s->played_base;
  fill(s, static_cast<uint8_t*>(p1), b1);
  r = sound_buffer_unlock(s->buffer, p1, b1, p2, b2);
  return r;
}

// The sound's position in bytes from the buffer's play cursor, or false
// when the cursor cannot be read.
bool sound_position(avi_state* s, uint64_t* bytes) {
  uint32_t cursor = 0, write = 0;
  if (sound_buffer_get_position(s->buffer, &cursor, &write) != SOUND_OK) return false;
  uint64_t pos = cursor + s->played_base;
  // A wrap the thread has not counted yet.
  if (cursor < s->half_size && cursor < s->last_cursor) pos += 2ull * s->half_size;
  if (pos != 0) {
    if (s->loop) {
      if (s->sound_length > 0) pos %= s->sound_length;
    } else {
      pos = std::min(pos, s->sound_length);
    }
  }
  *bytes = pos;
  return true;
}

int64_t bytes_to_ms(const avi_state* s, uint64_t bytes) {
  return s->bytes_per_second ? int64_t(bytes * 1000 / s->bytes_per_second) : int64_t(bytes);
}

// One poll of the sound thread; false when the thread is to end.
bool sound_step(avi_state* s) {
  if (s->stop_request || s->buffer == nullptr) return false;
  uint32_t status = 0;
  if (sound_buffer_get_status(s->buffer, &status) != SOUND_OK) return false;
  if ((status & SOUND_STATUS_BUFFER_LOST) || !(status & SOUND_STATUS_PLAYING)) return false;
  uint32_t cursor = 0, write = 0;
  if (sound_buffer_get_position(s->buffer, &cursor, &write) != SOUND_OK) return false;
  if (s->end_flag && s->played_base + cursor > s->read_end) {
    if (sound_buffer_stop(s->buffer) == SOUND_OK) return false;
  }
  const uint32_t half = s->half_size;
  if ((cursor >= half && s->last_cursor < half) || cursor < s->last_cursor) {
    const uint32_t at = cursor >= half ? 0 : half;
    if (at == half) s->played_base += 2ull * half;
    void *p1 = nullptr, *p2 = nullptr;
    uint32_t b1 = 0, b2 = 0;
    if (sound_buffer_lock(s->buffer, at, half, &p1, &b1, &p2, &b2, 0) != SOUND_OK) return false;
    fill(s, static_cast<uint8_t*>(p1), b1);
    if (b2 > 0) fill(s, static_cast<uint8_t*>(p2), b2);
    if (sound_buffer_unlock(s->buffer, p1, b1, p2, b2) != SOUND_OK) return false;
  }
  s->last_cursor = cursor;
  return true;
}

void sound_thread_main(avi_state* s) {
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(s->lock);
      if (!sound_step(s)) return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Ends the sound thread and waits for it; the lock is let go meanwhile, as
// the thread takes it at every poll.
void end_sound_thread(avi_state* s, std::unique_lock<std::mutex>& held) {
  s->stop_request = 1;
  if (!s->sound_thread.joinable()) return;
  held.unlock();
  s->sound_thread.join();
  held.lock();
}

// ---- Picture ------------------------------------------------------------------------

int64_t current_time(avi_state* s) {
  uint64_t bytes = 0;
  if (s->buffer != nullptr && sound_position(s, &bytes)) return bytes_to_ms(s, bytes);
  return now_ms() - s->start_tick + s->time_at_start_tick;
}

void paint_grey(avi_state* s, uint8_t level) {
  const uint8_t pixel[4] = {level, level, level, 0};
  win_child_paint(s->window, pixel, 1, 1);
}

void draw_frame(avi_state* s) {
  const int64_t t = std::min(s->start_time + s->offset, s->end_time);
  const int64_t sample = t >= s->start_time ? avi_time_to_sample(s->file, s->video_stream, t) : 0;
  size_t size = 0;
  const uint8_t* frame = s->frames != nullptr && sample >= s->video_first_sample
                             ? avi_frames_get(s->frames, sample, &size)
                             : nullptr;
  s->current_frame = int32_t(std::clamp<int64_t>(sample, INT32_MIN, INT32_MAX));
  if (frame != nullptr) {
    if (s->window != nullptr) {
      int32_t w = 0, h = 0;
      memcpy(&w, frame + 4, 4);
      memcpy(&h, frame + 8, 4);
      win_child_paint(s->window, frame + AVI_DIB_HEADER, w, h);
    }
    const int next = (s->ring_index + 1) % kRingSlots;
    s->ring[next].assign(frame, frame + size);
    s->ring_index = next;
    s->ring_filled = 1;
  } else if (s->window != nullptr) {
    paint_grey(s, s->frames != nullptr ? 0x40 : 0xC0);
  }
}

int32_t stop_locked(avi_state* s, std::unique_lock<std::mutex>& held) {
  if (s->window != nullptr) win_child_show(s->window, 0);
  uint64_t position = 0;
  if (s->buffer != nullptr) {
    end_sound_thread(s, held);
    int32_t r = sound_buffer_stop(s->buffer);
    if (r != SOUND_OK) return r;
    uint32_t cursor = 0, write = 0;
    r = sound_buffer_get_position(s->buffer, &cursor, &write);
    if (r != SOUND_OK) return r;
    position = cursor + s->played_base;
    if (cursor < s->last_cursor) position += 2ull * s->half_size;
  } else {
    position = uint64_t(std::max<int64_t>(0, s->offset));
  }
  s->requested_start = s->stop_position = position;
  s->playing = 0;
  return 0;
}

void free_state(avi_state* s) {
  if (s->window != nullptr) win_child_destroy(s->window);
  avi_frames_close(s->frames);
  avi_sound_close(s->sound);
  avi_close(s->file);
  delete s;
}

// ---- Slots ----------------------------------------------------------------------------

int32_t avi_destroy(Video_Player* h) {
  avi_state* s = state_of(h);
  if (s == nullptr) return AVI_PLAYER_ERR_HANDLE;
  {
    // The sound thread reads the state: it ends before anything goes.
    std::unique_lock<std::mutex> held(s->lock);
    end_sound_thread(s, held);
    if (s->buffer != nullptr) {
      const int32_t r = sound_buffer_release(s->buffer);
      if (r != SOUND_OK) return r;
      s->buffer = nullptr;
    }
  }
  free_state(s);
  h->player_state = nullptr;
  return 0;
}

const char* avi_error_text(int32_t code) {
  static const player_error_row rows[] = {
      {-2, "Value for volume is out of range\n"},
      {-3, "Value for balance is out of range\n"},
      {-4, "Audio channel is not valid\n"},
      {-5, "Video channel is not valid\n"},
      {-6, "Cannot allocate sufficient memory\n"},
      {-7, "No stream for input file, check for privilege or data corruption\n"},
      // Its own spelling of one of the sound device's failures.
      {int32_t(0x887800A0), "DirectSond other apphasprio\n"},
      // The file library's own failures, which open passes on.
      {AVI_ERR_FILE_OPEN, "Cannot open AVI file\n"},
      {AVI_ERR_BAD_FORMAT, "Error this is not an AVI file\n"},
      {AVI_ERR_FILE_READ, "Error reading AVI file\n"},
      {AVI_ERR_MEMORY, "Cannot allocate sufficient memory\n"},
      {AVI_ERR_NO_LIBRARY, "Cannot load the libraries that read AVI files\n"},
      {AVI_ERR_NO_DATA, "No stream for input file, check for privilege or data corruption\n"},
      {AVI_PLAYER_ERR_NO_WINDOW, "Cannot create the video window\n"},
  };
  return player_error_text(rows, code);
}

int32_t open_sound(avi_state* s) {
  avi_stream_info info{};
  if (avi_stream_info_of(s->file, s->sound_stream, &info) != AVI_OK || info.samples_per_second <= 0) return 0;
  s->played_base = 0;
  s->sound_length = uint64_t(std::max<int64_t>(0, info.length)) * uint64_t(info.block_align);
  // Without the sound's samples, or without a device, the file plays silent.
  if (avi_sound_open(s->file, s->sound_stream, &s->sound) != AVI_OK) return 0;
  sound_device* device = shared_device.load();
  if (device_count.load() == 0 || device == nullptr) return 0;
  sound_format format{};
  format.format_tag = SOUND_FORMAT_PCM;
  format.channels = uint16_t(info.channels);
  format.samples_per_sec = uint32_t(info.samples_per_second);
  format.avg_bytes_per_sec = uint32_t(info.bytes_per_second);
  format.block_align = uint16_t(info.block_align);
  format.bits_per_sample = 16;
  int32_t r = sound_buffer_create(device, &format, 2u * format.avg_bytes_per_sec, &s->buffer);
  if (r != SOUND_OK) {
    s->buffer = nullptr;
    return r;
  }
  s->samples_per_second = format.samples_per_sec;
  s->bytes_per_second = format.avg_bytes_per_sec;
  s->block_align = format.block_align;
  s->half_size = s->bytes_per_second;
  s->next_sample = 0;
  s->read_end = 0;
  return full_refill(s);
}

int32_t avi_open_slot(Video_Player* h, win_window* window, const char* file_name, float x, float y, float width,
                      float height, int32_t native, int32_t own_window) {
  if (h == nullptr) return AVI_PLAYER_ERR_HANDLE;
  if (h->player_state != nullptr) avi_destroy(h);
  auto* s = new (std::nothrow) avi_state;
  if (s == nullptr) return AVI_PLAYER_ERR_MEMORY;
  h->player_state = s;
  std::unique_lock<std::mutex> held(s->lock);
  s->x = x;
  s->y = y;
  s->width = to_pixels(width);
  s->height = to_pixels(height);
  int32_t r = avi_open(file_name, &s->file);
  if (r != AVI_OK) return r;
  if (own_window) {
    if (window == nullptr) return AVI_PLAYER_ERR_NO_WINDOW;
    s->window = win_child_create(window, to_pixels(x), to_pixels(y), 100, 100);
    if (s->window == nullptr) return AVI_PLAYER_ERR_NO_WINDOW;
  }
  const int32_t count = std::min(avi_stream_count(s->file), kMaxStreams);
  if (count == 0) {
    avi_close(s->file);
    s->file = nullptr;
    return AVI_PLAYER_ERR_NO_STREAM;
  }
  for (int32_t i = 0; i < count; ++i) {
    avi_stream_info info{};
    if (avi_stream_info_of(s->file, i, &info) != AVI_OK) continue;
    if (info.type == AVI_STREAM_VIDEO) {
      s->video_stream = i;
      s->video_first_sample = info.start;
      s->start_time = avi_sample_to_time(s->file, i, info.start);
      s->end_time = avi_sample_to_time(s->file, i, info.start + info.length);
      s->offset = 0;
      avi_frames_close(s->frames);
      s->frames = nullptr;
      avi_frames_open(s->file, i, &s->frames);
      s->movie_width = info.width;
      s->movie_height = info.height;
    } else if (info.type == AVI_STREAM_AUDIO) {
      s->sound_stream = i;
    }
  }
  s->native = native;
  s->own_window = own_window;
  if (s->window != nullptr) place_window(s);
  if (s->sound_stream >= 0) {
    r = open_sound(s);
    if (r != 0) return r;
  }
  if (s->video_stream < 0) {
    // Sound alone: the picture's clock runs over the sound's length.
    avi_stream_info info{};
    avi_stream_info_of(s->file, s->sound_stream, &info);
    s->start_time = 0;
    s->end_time = info.samples_per_second > 0 ? info.length * 1000 / info.samples_per_second : 0;
  }
  s->start_tick = now_ms();
  s->time_at_start_tick = s->start_time + s->offset;
  return 0;
}

int32_t avi_move(Video_Player* h, float x, float y, float width, float height) {
  avi_state* s = state_of(h);
  if (s == nullptr) return AVI_PLAYER_ERR_HANDLE;
  std::lock_guard<std::mutex> lock(s->lock);
  if (!s->own_window || s->window == nullptr) return 0;
  s->x = x;
  s->y = y;
  s->width = to_pixels(width);
  s->height = to_pixels(height);
  place_window(s);
  return 0;
}

int32_t avi_set_loop(Video_Player* h, int32_t flag) {
  avi_state* s = state_of(h);
  if (s == nullptr) return AVI_PLAYER_ERR_HANDLE;
  s->loop = flag;
  return 0;
}

int32_t avi_play(Video_Player* h) {
  avi_state* s = state_of(h);
  if (s == nullptr) return AVI_PLAYER_ERR_HANDLE;
  std::unique_lock<std::mutex> held(s->lock);
  if (s->own_window && s->window == nullptr) return AVI_PLAYER_ERR_HANDLE;
  if (s->buffer != nullptr) {
    // A thread that ended by itself at the end of the sound is collected.
    end_sound_thread(s, held);
    // Refilled also when the sound ran out in the last fill and the player
    // now loops: the silence after the end would otherwise play first.
    if (s->stop_position != s->requested_start || (s->end_flag && s->loop)) {
      int32_t r = sound_buffer_set_position(s->buffer, 0);
      if (r != SOUND_OK) return r;
      r = full_refill(s);
      if (r < 0) return r;
      s->offset = int64_t(s->requested_start * 1000 / s->bytes_per_second);
      s->last_cursor = 0;
      s->end_flag = 0;
    }
    std::this_thread::yield();
    const int32_t r = sound_buffer_play(s->buffer, SOUND_PLAY_LOOPING);
    if (r != SOUND_OK) return r;
    s->stop_request = 0;
    s->sound_thread = std::thread(sound_thread_main, s);
  } else {
    s->offset = int64_t(s->requested_start);
    s->time_at_start_tick = s->start_time + s->offset;
    s->end_flag = 0;
  }
  s->playing = 1;
  if (s->window != nullptr) {
    win_child_show(s->window, 1);
    place_window(s);
  }
  s->start_tick = now_ms();
  return 0;
}

int32_t avi_is_playing(Video_Player* h, int32_t* out) {
  avi_state* s = state_of(h);
  if (s == nullptr) return AVI_PLAYER_ERR_HANDLE;
  int32_t playing = 0;
  {
    std::lock_guard<std::mutex> lock(s->lock);
    if (s->buffer != nullptr) {
      uint32_t status = 0;
      const int32_t r = sound_buffer_get_status(s->buffer, &status);
      if (r != SOUND_OK) return r;
      playing = (status & SOUND_STATUS_PLAYING) ? 1 : 0;
    } else {
      playing = s->playing == 1 ? 1 : 0;
    }
  }
  if (out) *out = playing;
  return 0;
}

// Gives back the module's use of the device and the holder's; the device
// closes with the last of its users, which may be another player.
int32_t avi_terminate(sound_holder* holder) {
  return sound_device_give_back(&shared_device, holder);
}

int32_t avi_set_balance(Video_Player* h, int32_t balance) {
  avi_state* s = state_of(h);
  if (s == nullptr) return AVI_PLAYER_ERR_HANDLE;
  std::lock_guard<std::mutex> lock(s->lock);
  if (device_count.load() == 0 || s->buffer == nullptr) return 0;
  if (balance < -100 || balance > 100) return PLAYER_ERR_BALANCE;
  const int32_t r = sound_buffer_set_pan(s->buffer, player_pan_for_balance(balance));
  if (r != SOUND_OK) {
    printf("fail in set balance\n");
    return r;
  }
  return 0;
}

int32_t avi_set_volume(Video_Player* h, int32_t volume) {
  avi_state* s = state_of(h);
  if (s == nullptr) return AVI_PLAYER_ERR_HANDLE;
  std::lock_guard<std::mutex> lock(s->lock);
  if (device_count.load() == 0 || s->buffer == nullptr) return 0;
  if (volume < 0 || volume > 100) return PLAYER_ERR_VOLUME;
  const int32_t r = sound_buffer_set_volume(s->buffer, player_sound_level(volume));
  if (r != SOUND_OK) {
    printf("fail in set volume\n");
    return r;
  }
  return 0;
}

int32_t avi_seek(Video_Player* h, int32_t position, int32_t units) {
  avi_state* s = state_of(h);
  if (s == nullptr) return AVI_PLAYER_ERR_HANDLE;
  std::lock_guard<std::mutex> lock(s->lock);
  const uint64_t bps = s->bytes_per_second;
  const int64_t p = std::max<int32_t>(position, 0);
  uint64_t start = s->requested_start;
  if (units == PLAYER_UNITS_TIME) {
    // In 64 bits and without dividing the rate first, which would give 0
    // bytes a hundredth below 100 bytes a second.
    start = bps ? uint64_t(p) * bps / 100 : uint64_t(p) * 10;
  } else if (units == PLAYER_UNITS_PERCENT) {
    const int64_t span = s->end_time - s->start_time;
    if (span > 0) {
      const double f = double(p) / 10000.0 * double(span);
      // A time base can put the end of a file beyond any count of sound
      // bytes: such a position is held at the top, past any sound.
      const double at = bps ? f * double(bps) / 1000.0 : f;
      start = at < 18446744073709551616.0 ? uint64_t(at) : UINT64_MAX;
    }
  } else if (s->video_stream >= 0) {
    // The middle of frame p, so that the frame drawn is p itself.
    const int64_t n = s->video_first_sample + p;
    const int64_t half = (avi_sample_to_time(s->file, s->video_stream, s->video_first_sample + 1) -
                          avi_sample_to_time(s->file, s->video_stream, s->video_first_sample)) / 2;
    const int64_t t = avi_sample_to_time(s->file, s->video_stream, n) - s->start_time + half;
    start = uint64_t(std::max<int64_t>(0, t));
    if (bps) start = start * bps / 1000;
  }
  // Sound starts on a whole sample frame.
  if (bps && s->block_align) start -= start % s->block_align;
  s->requested_start = start;
  s->played_base = start;
  s->offset = bps ? int64_t(start * 1000 / bps) : int64_t(start);
  return 0;
}

int32_t avi_update(Video_Player* h, int32_t force) {
  avi_state* s = state_of(h);
  if (s == nullptr) return AVI_PLAYER_ERR_HANDLE;
  std::unique_lock<std::mutex> held(s->lock);
  if (s->own_window && s->window == nullptr) return 0;
  if (s->file == nullptr || s->video_stream < 0) return 0;
  int64_t t = force ? s->start_time + s->offset : current_time(s);
  if (t != s->start_time + s->offset) {
    t = std::max(t, s->start_time);
    if (t > s->end_time) {
      if (s->loop) {
        t = 0;
        s->offset = -s->start_time;
        s->start_tick = now_ms();
        s->time_at_start_tick = 0;
      } else {
        s->offset = s->end_time - s->start_time;
        t = s->end_time;
        stop_locked(s, held);
      }
    }
    s->offset = t - s->start_time;
  }
  draw_frame(s);
  return 0;
}

int32_t avi_stop(Video_Player* h) {
  avi_state* s = state_of(h);
  if (s == nullptr) return AVI_PLAYER_ERR_HANDLE;
  std::unique_lock<std::mutex> held(s->lock);
  return stop_locked(s, held);
}

int32_t avi_get_info(Video_Player* h, int32_t* out, int32_t kind) {
  avi_state* s = state_of(h);
  if (s == nullptr) return AVI_PLAYER_ERR_HANDLE;
  std::lock_guard<std::mutex> lock(s->lock);
  int64_t value = 0;
  if (kind == VIDEO_INFO_TIME) {
    if (s->buffer != nullptr) {
      uint32_t cursor = 0, write = 0;
      const int32_t r = sound_buffer_get_position(s->buffer, &cursor, &write);
      if (r != SOUND_OK) return r;
    }
    value = (s->start_time + s->offset) / 10;
  } else if (kind == VIDEO_INFO_PERCENT) {
    const int64_t span = s->end_time - s->start_time;
    value = span > 0 ? int64_t(double(s->start_time + s->offset) * 10000.0 / double(span)) : 0;
  } else {
    value = s->current_frame;
  }
  if (out) *out = int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
  return 0;
}

int32_t avi_latest_frame(Video_Player* h, void** frame) {
  if (frame != nullptr) *frame = nullptr;
  avi_state* s = state_of(h);
  if (s == nullptr) return AVI_PLAYER_ERR_HANDLE;
  std::lock_guard<std::mutex> lock(s->lock);
  if (frame != nullptr && s->ring_filled && s->ring_index >= 0) *frame = s->ring[s->ring_index].data();
  return 0;
}

}  // namespace

Video_Player* KX_init(win_window* window, sound_holder* holder) {
  (void)window;  // the sound device belongs to no window here
  if (holder != nullptr && *holder == nullptr) {
    const int count = sound_output_device_count();
    device_count = count;
    if (count > 0) {
      sound_device* device = nullptr;
      if (sound_device_open(&device) != SOUND_OK) return nullptr;
      *holder = device;
    }
  }
  // The holder keeps the opener's use; the module takes one of its own.
  if (holder != nullptr && *holder != nullptr && !keep_device(*holder)) return nullptr;
  static const Video_Player slots{.player_state = nullptr,
                                  .destroy = avi_destroy,
                                  .error_text = avi_error_text,
                                  .get_info = avi_get_info,
                                  .open = avi_open_slot,
                                  .move = avi_move,
                                  .set_loop = avi_set_loop,
                                  .play = avi_play,
                                  .is_playing = avi_is_playing,
                                  .terminate = avi_terminate,
                                  .set_balance = avi_set_balance,
                                  .seek = avi_seek,
                                  .set_volume = avi_set_volume,
                                  .update = avi_update,
                                  .stop = avi_stop,
                                  .spare = nullptr,
                                  .latest_frame = avi_latest_frame};
  return player_table_new(slots);
}
