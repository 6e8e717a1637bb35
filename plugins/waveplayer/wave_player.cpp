// The wave player over the sound layer and the WAVE file routines.
//
// A streaming handle has a thread that polls the play cursor and refills the
// half of the buffer just played. The thread and the slots share the state
// under the state's lock; stop and destroy wake the thread and wait for it
// to end, so the state is never freed under it.
#include "plugins/waveplayer/wave_player.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>

#include "platform/mm/mm.h"
#include "platform/sound/sound.h"
#include "plugins/player_common/player_common.h"
#include "plugins/waveplayer/wave_file.h"

namespace {

constexpr auto kPoll = std::chrono::milliseconds(100);

// Module-wide: the device count (1 before AP_init counts) and the shared
// sound object, of which the module holds a use of its own: another
// player's terminate gives back only that player's use, and the device
// stays open under this one.
std::atomic<int> device_count{1};
std::atomic<sound_device*> shared_device{nullptr};

// Makes device the module's: a use of it is taken (or handed over by the
// caller, who opened it for the module alone), and the use of the device
// held before is given back.
bool keep_device(sound_device* device, bool handed_over) {
  if (shared_device.load() == device) {
    if (handed_over) sound_device_close(device);
    return true;
  }
  if (!handed_over && sound_device_retain(device) != SOUND_OK) return false;
  if (sound_device* before = shared_device.exchange(device)) sound_device_close(before);
  return true;
}

struct wave_state {
  std::mutex lock;
  std::condition_variable wake;
  std::thread streamer;
  sound_buffer* buffer = nullptr;
  bool is_static = false;
  bool loop = false;
  bool end_flag = false;
  bool stop_request = false;
  bool seek_pending = false;  // a seek (or a stream's end) came since the last play
  uint32_t half_size = 0;
  uint32_t last_cursor = 0;
  uint64_t played_base = 0;  // 64-bit: a looping stream passes any 32-bit count
  uint32_t data_size = 0;
  uint64_t requested_start = 0;  // at most the data size, but for a stop in a looping stream
  uint32_t end_offset = 0;
  uint64_t stop_position = 0;
  uint32_t bytes_per_second = 0;
  uint16_t block_align = 1;
  uint8_t silence = 0;
  wave_format* format = nullptr;
  mm_file* file = nullptr;
  mm_chunk data{};
  mm_chunk riff{};
};

wave_state* state_of(Audio_Player* handle) {
  return handle == nullptr ? nullptr : static_cast<wave_state*>(handle->player_state);
}

// The state of a handle that may be played: null when the handle, its state
// or its buffer is missing.
wave_state* playable(Audio_Player* handle) {
  wave_state* s = state_of(handle);
  return s != nullptr && s->buffer != nullptr ? s : nullptr;
}

bool no_device() { return device_count.load() < 1; }

uint32_t align_down(uint64_t position, uint16_t block) {
  return static_cast<uint32_t>(block > 1 ? position - position % block : position);
}

// Reads what follows into a locked part; at the end of the data, wraps to
// its start when looping, else marks the end and fills with silence.
// Under the state's lock.
int32_t fill(wave_state* s, uint8_t* to, uint32_t bytes, uint32_t buffer_offset) {
  uint32_t got = 0;
  int32_t code = wave_read(s->file, bytes, to, &s->data, &got);
  if (code != 0) return code;
  if (got == bytes) return 0;
  if (s->loop && s->data_size > 0) {
    while (got < bytes) {
      code = wave_start_data_read(s->file, &s->data, &s->riff);
      if (code != 0) return code;
      uint32_t more = 0;
      code = wave_read(s->file, bytes - got, to + got, &s->data, &more);
      if (code != 0) return code;
      if (more == 0) break;
      got += more;
    }
    if (got == bytes) return 0;
  }
  s->end_flag = true;
  s->end_offset = buffer_offset + got;
  std::memset(to + got, s->silence, bytes - got);
  return 0;
}

// The whole buffer again from the requested start, after a seek.
int32_t refill_all(wave_state* s) {
  void* part = nullptr;
  uint32_t bytes = 0;
  int32_t code = sound_buffer_lock(s->buffer, 0, 0, &part, &bytes, nullptr, nullptr, SOUND_LOCK_ENTIRE_BUFFER);
  if (code != SOUND_OK) return code;
  if (wave_start_data_read(s->file, &s->data, &s->riff) == 0) {
    s->played_base = s->requested_start;
    uint64_t start = s->requested_start % (static_cast<uint64_t>(s->data_size) + 1);
    if (wave_seek_data(s->file, &s->data, static_cast<uint32_t>(start)) < 0) {
      sound_buffer_unlock(s->buffer, part, 0, nullptr, 0);
      return 1;
    }
  }
  s->end_flag = false;
  code = fill(s, static_cast<uint8_t*>(part), bytes, 0);
  int32_t unlocked = sound_buffer_unlock(s->buffer, part, bytes, nullptr, 0);
  return code != 0 ? code : unlocked;
}

// Whether the cursor has passed the end of the data since the last poll.
bool passed_end(const wave_state* s, uint32_t cursor) {
  uint32_t last = s->last_cursor, end = s->end_offset;
  if (cursor >= last) return last < end && end <= cursor;
  return end > last || end <= cursor;
}

void stream(wave_state* s) {
  std::unique_lock<std::mutex> hold(s->lock);
  if (s->buffer == nullptr) return;
  while (!s->stop_request) {
    uint32_t status = 0, cursor = 0;
    if (sound_buffer_get_status(s->buffer, &status) != SOUND_OK) return;
    if ((status & SOUND_STATUS_BUFFER_LOST) || !(status & SOUND_STATUS_PLAYING)) return;
    if (sound_buffer_get_position(s->buffer, &cursor, nullptr) != SOUND_OK) return;
    if (s->end_flag && passed_end(s, cursor)) {
      if (sound_buffer_stop(s->buffer) == SOUND_OK) return;
    }
    bool crossed = cursor >= s->half_size && s->last_cursor < s->half_size;
    bool wrapped = cursor < s->last_cursor;
    if ((crossed || wrapped) && !s->end_flag) {
      uint32_t offset = cursor >= s->half_size ? 0 : s->half_size;
      if (offset != 0) s->played_base += 2ull * s->half_size;
      void* part = nullptr;
      uint32_t bytes = 0;
      if (sound_buffer_lock(s->buffer, offset, s->half_size, &part, &bytes, nullptr, nullptr, 0) != SOUND_OK) return;
      int32_t code = fill(s, static_cast<uint8_t*>(part), bytes, offset);
      if (sound_buffer_unlock(s->buffer, part, bytes, nullptr, 0) != SOUND_OK || code != 0) return;
    } else if ((crossed || wrapped) && cursor < s->half_size) {
      s->played_base += 2ull * s->half_size;
    }
    s->last_cursor = cursor;
    s->wake.wait_for(hold, kPoll, [s] { return s->stop_request; });
  }
}

// Asks the streaming thread to end and waits for it. Not under the lock.
void end_streamer(wave_state* s) {
  {
    std::lock_guard<std::mutex> hold(s->lock);
    s->stop_request = true;
  }
  s->wake.notify_all();
  if (s->streamer.joinable()) s->streamer.join();
}

void free_state(wave_state* s) {
  end_streamer(s);
  if (s->buffer != nullptr) sound_buffer_release(s->buffer);
  wave_close_read(&s->file, &s->format);
  delete s;
}

int32_t wave_destroy(Audio_Player* handle) {
  if (no_device()) return 0;
  wave_state* s = state_of(handle);
  if (s == nullptr) return PLAYER_ERR_CHANNEL;
  // A handle whose open failed still has its state to free.
  free_state(s);
  handle->player_state = nullptr;
  return 0;
}

const char* wave_error_text(int32_t code) {
  static const player_error_row rows[] = {
      {-2, "Value for volume is out of range\n"},
      {-3, "Value for balance is out of range\n"},
      {-4, "Audio channel is not valid\n"},
      {-5, "Cannot allocate sufficient memory\n"},
      {0xE000, "Cannot allocate sufficient memory\n"},
      {0xE100, "Cannot open wave file\n"},
      {0xE101, "Error this is not a wave file\n"},
      {0xE102, "Error reading wave file\n"},
  };
  return player_error_text(rows, code);
}

int32_t wave_get_pan(Audio_Player* handle, int32_t* pan) {
  if (no_device()) return 0;
  wave_state* s = playable(handle);
  if (s == nullptr || pan == nullptr) return PLAYER_ERR_CHANNEL;
  return sound_buffer_get_pan(s->buffer, pan);
}

int32_t wave_get_position(Audio_Player* handle, int32_t* out, int32_t units) {
  if (no_device()) return 0;
  wave_state* s = playable(handle);
  if (s == nullptr) return PLAYER_ERR_CHANNEL;
  std::lock_guard<std::mutex> hold(s->lock);
  uint32_t cursor = 0;
  int32_t code = sound_buffer_get_position(s->buffer, &cursor, nullptr);
  if (code != SOUND_OK) return code;
  uint64_t position = cursor + (s->is_static ? 0 : s->played_base);
  if (out == nullptr) return 0;
  if (units == PLAYER_UNITS_TIME) {
    // In 64 bits: bytes a second / 100 is 0 below 100 bytes a second.
    if (position != 0 && s->data_size > 0 && s->bytes_per_second > 0)
      position = position % s->data_size * 100 / s->bytes_per_second;
    *out = static_cast<int32_t>(position);
  } else if (units == PLAYER_UNITS_PERCENT) {
    if (position != 0 && s->data_size > 0) position %= s->data_size;
    *out = s->data_size > 0 ? static_cast<int32_t>(static_cast<double>(position) / s->data_size * 10000.0) : 0;
  }
  return 0;
}

// A volume or pan, in the sound device's terms, given to the sound's buffer;
// a refusal is also said on standard output.
int32_t set_sound_level(Audio_Player* handle, int32_t (*set)(sound_buffer*, int32_t), int32_t level,
                        const char* refused) {
  if (no_device()) return 0;
  wave_state* s = playable(handle);
  if (s == nullptr) return PLAYER_ERR_CHANNEL;
  int32_t code = set(s->buffer, level);
  if (code != SOUND_OK) {
    std::fputs(refused, stdout);
    return code;
  }
  return 0;
}

// A new buffer of size bytes, filled from the start of the sound's data:
// the whole of a short sound, or the first two halves of a streamed one.
// The file is closed when no buffer could be made.
int32_t fill_new_buffer(wave_state* s, sound_device* device, const sound_format& f, uint32_t size, uint32_t* bytes) {
  int32_t code = sound_buffer_create(device, &f, size, &s->buffer);
  if (code != SOUND_OK) {
    wave_close_read(&s->file, &s->format);
    return code;
  }
  void* part = nullptr;
  code = sound_buffer_lock(s->buffer, 0, 0, &part, bytes, nullptr, nullptr,
                           SOUND_LOCK_FROM_WRITE_CURSOR | SOUND_LOCK_ENTIRE_BUFFER);
  if (code != SOUND_OK) return code;
  uint32_t got = 0;
  code = wave_read(s->file, *bytes, part, &s->data, &got);
  int32_t unlocked = sound_buffer_unlock(s->buffer, part, *bytes, nullptr, 0);
  return code != 0 ? code : unlocked;
}

int32_t wave_open(Audio_Player* handle, const char* file_name) {
  if (no_device()) return 0;
  if (handle == nullptr) return PLAYER_ERR_CHANNEL;
  // Opening again replaces what the handle held.
  if (handle->player_state != nullptr) {
    free_state(static_cast<wave_state*>(handle->player_state));
    handle->player_state = nullptr;
  }
  auto* s = new (std::nothrow) wave_state;
  if (s == nullptr) return WAVE_PLAYER_ERR_NO_MEMORY;
  handle->player_state = s;
  sound_device* device = shared_device.load();
  if (device == nullptr) return SOUND_ERR_UNINITIALIZED;
  std::lock_guard<std::mutex> hold(s->lock);
  int32_t code = wave_open_read(file_name, &s->file, &s->format, &s->riff);
  if (code != 0) return code;
  s->bytes_per_second = s->format->avg_bytes_per_sec;
  s->block_align = s->format->block_align;
  s->silence = s->format->bits_per_sample == 8 ? 0x80 : 0;
  code = wave_start_data_read(s->file, &s->data, &s->riff);
  if (code != 0) return code;
  s->data_size = s->data.size;
  sound_format f{s->format->format_tag,     s->format->channels,    s->format->samples_per_sec,
                 s->format->avg_bytes_per_sec, s->format->block_align, s->format->bits_per_sample};
  if (s->data_size > 10ull * s->bytes_per_second) {
    s->is_static = false;
    uint64_t size = 2ull * s->bytes_per_second;
    if (size > UINT32_MAX) {
      wave_close_read(&s->file, &s->format);
      return SOUND_ERR_BAD_FORMAT;
    }
    uint32_t bytes = 0;
    code = fill_new_buffer(s, device, f, static_cast<uint32_t>(size), &bytes);
    if (code != SOUND_OK) return code;
    s->half_size = bytes / 2;
    s->last_cursor = 0;
    return 0;
  }
  s->is_static = true;
  uint32_t bytes = 0;
  code = fill_new_buffer(s, device, f, s->data_size, &bytes);
  wave_close_read(&s->file, &s->format);
  return code;
}

int32_t wave_set_loop(Audio_Player* handle, int32_t flag) {
  if (no_device()) return 0;
  wave_state* s = playable(handle);
  if (s == nullptr) return PLAYER_ERR_CHANNEL;
  std::lock_guard<std::mutex> hold(s->lock);
  s->loop = flag != 0;
  return 0;
}

int32_t wave_play(Audio_Player* handle) {
  if (no_device()) return 0;
  wave_state* s = playable(handle);
  if (s == nullptr) return PLAYER_ERR_CHANNEL;
  if (s->is_static) {
    std::lock_guard<std::mutex> hold(s->lock);
    // The seek put the buffer at 0, even when it named the stop position.
    if (s->stop_position != s->requested_start || s->seek_pending) {
      int32_t code = sound_buffer_set_position(s->buffer, static_cast<uint32_t>(s->requested_start));
      if (code != SOUND_OK) return code;
      s->seek_pending = false;
    }
    int32_t code = sound_buffer_play(s->buffer, s->loop ? uint32_t{SOUND_PLAY_LOOPING} : 0u);
    if (code == SOUND_ERR_BUFFER_LOST) return code;
    return 0;
  }
  // One streaming thread at a time: a play while one runs restarts it.
  end_streamer(s);
  std::lock_guard<std::mutex> hold(s->lock);
  uint32_t status = 0;
  sound_buffer_get_status(s->buffer, &status);
  // Streamed data that ran out plays again from its start.
  if (s->end_flag && !(status & SOUND_STATUS_PLAYING) && !s->seek_pending) {
    s->requested_start = 0;
    s->seek_pending = true;
  }
  if (s->stop_position != s->requested_start || s->seek_pending) {
    int32_t code = sound_buffer_set_position(s->buffer, 0);
    if (code != SOUND_OK) return code;
    code = refill_all(s);
    if (code != 0) return code;
    s->last_cursor = 0;
    s->seek_pending = false;
  }
  int32_t code = sound_buffer_play(s->buffer, SOUND_PLAY_LOOPING);
  if (code != SOUND_OK) return code;
  s->stop_request = false;
  s->streamer = std::thread(stream, s);
  return 0;
}

int32_t wave_is_playing(Audio_Player* handle, int32_t* playing) {
  if (no_device()) return 0;
  wave_state* s = playable(handle);
  if (s == nullptr) return PLAYER_ERR_CHANNEL;
  // The sound layer's status is current at once: no need to yield first.
  uint32_t status = 0;
  int32_t code = sound_buffer_get_status(s->buffer, &status);
  if (code != SOUND_OK) return code;
  if (playing != nullptr) *playing = (status & SOUND_STATUS_PLAYING) ? 1 : 0;
  return 0;
}

// Gives back the module's use of the device and the holder's; the device
// closes with the last of its users, which may be another player.
int32_t wave_terminate(sound_holder* holder) {
  return sound_device_give_back(&shared_device, holder);
}

int32_t wave_set_balance(Audio_Player* handle, int32_t balance) {
  if (balance < -100 || balance > 100) return PLAYER_ERR_BALANCE;
  return set_sound_level(handle, sound_buffer_set_pan, player_pan_for_balance(balance), "fail in set balance\n");
}

int32_t wave_seek(Audio_Player* handle, int32_t position, int32_t units) {
  if (no_device()) return 0;
  wave_state* s = playable(handle);
  if (s == nullptr) return PLAYER_ERR_CHANNEL;
  std::lock_guard<std::mutex> hold(s->lock);
  int32_t code = sound_buffer_set_position(s->buffer, 0);
  if (code != SOUND_OK) return code;
  s->last_cursor = 0;
  s->seek_pending = true;
  uint64_t p = position > 0 ? static_cast<uint64_t>(position) : 0;
  uint64_t start;
  if (units == PLAYER_UNITS_TIME) {
    // Exact in 64 bits, on a whole block, and never past the end.
    start = p * s->bytes_per_second / 100;
  } else if (units == PLAYER_UNITS_PERCENT) {
    if (p > 10000) {
      s->requested_start = s->data_size;
      return 0;
    }
    start = static_cast<uint64_t>(static_cast<double>(p) / 10000.0 * s->data_size);
  } else {
    return 0;
  }
  if (start > s->data_size) start = s->data_size;
  s->requested_start = align_down(start, s->block_align);
  s->played_base = s->requested_start;
  return 0;
}

int32_t wave_set_volume(Audio_Player* handle, int32_t volume) {
  if (volume < 0 || volume > 100) return PLAYER_ERR_VOLUME;
  return set_sound_level(handle, sound_buffer_set_volume, player_sound_level(volume), "fail in set volume\n");
}

int32_t wave_stop(Audio_Player* handle) {
  if (no_device()) return 0;
  wave_state* s = playable(handle);
  if (s == nullptr) return PLAYER_ERR_CHANNEL;
  int32_t code = sound_buffer_stop(s->buffer);
  if (code != SOUND_OK) return code;
  end_streamer(s);
  std::lock_guard<std::mutex> hold(s->lock);
  uint32_t cursor = 0;
  code = sound_buffer_get_position(s->buffer, &cursor, nullptr);
  if (code != SOUND_OK) return code;
  uint64_t position = cursor + (s->is_static ? 0 : s->played_base);
  s->requested_start = s->stop_position = position;
  return 0;
}

int32_t wave_spare() { return 0; }

}  // namespace

Audio_Player* AP_init(win_window*, sound_holder* holder) {
  int count = mm_wave_out_device_count();
  device_count = count;
  if (count < 1) return nullptr;
  sound_device* device = holder != nullptr ? *holder : nullptr;
  const bool opened = device == nullptr;
  if (opened) {
    if (sound_device_open(&device) != SOUND_OK) return nullptr;
    if (holder != nullptr) *holder = device;
  }
  // The holder keeps the opener's use; without a holder it is the module's.
  if (!keep_device(device, opened && holder == nullptr)) return nullptr;
  static const Audio_Player slots{.player_state = nullptr,
                                  .destroy = wave_destroy,
                                  .error_text = wave_error_text,
                                  .get_pan = wave_get_pan,
                                  .get_position = wave_get_position,
                                  .open = wave_open,
                                  .set_loop = wave_set_loop,
                                  .play = wave_play,
                                  .is_playing = wave_is_playing,
                                  .terminate = wave_terminate,
                                  .set_balance = wave_set_balance,
                                  .seek = wave_seek,
                                  .set_volume = wave_set_volume,
                                  .stop = wave_stop,
                                  .spare = wave_spare};
  return player_table_new(slots);
}
