// Devices and buffers, whatever back-end plays them. Everything the mixer
// reads (the buffer list, positions, gains, the data) changes under the
// device's lock; lock/unlock hand out a staging copy so that a writer never
// touches bytes the mixer may be reading.
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/sound/sound_internal.h"

namespace {

// The back-end that sound_device_open copies into each new device; it is atomic so a concurrent
// select and open see a whole pointer.
std::atomic<const sound_backend*> chosen{&sound_backend_sdl};

// Maps hundredths of a dB to a gain in 1/65536. 0 gives 65536 and -602 gives about 32770, half of
// that. Anything at or below SOUND_VOLUME_SILENT gives exactly 0.
int32_t gain_of(int32_t hundredths_db) {
  if (hundredths_db <= SOUND_VOLUME_SILENT) return 0;
  return static_cast<int32_t>(std::lround(65536.0 * std::pow(10.0, hundredths_db / 2000.0)));
}

// Gains from volume and pan; under the device's lock.
void set_gains(sound_buffer* b) {
  int32_t left = b->volume;
  int32_t right = b->volume;
  // Pan only lowers one side. Volume -301 with pan 301 gives left -602 and right -301; pan -301
  // gives left -301 and right -602. A sum below SOUND_VOLUME_SILENT becomes gain 0.
  if (b->pan > 0) left -= b->pan;
  if (b->pan < 0) right += b->pan;
  b->gain_left = gain_of(left);
  b->gain_right = gain_of(right);
}

// Volume and pan: a level within [low, high] that sets the gains.
int32_t set_level(sound_buffer* b, int32_t sound_buffer::*level, int32_t value, int32_t low, int32_t high) {
  // The range is checked before locking, so a rejected value leaves the level and both gains
  // unchanged.
  if (b == nullptr || value < low || value > high) return SOUND_ERR_INVALID_ARG;
  std::lock_guard<std::mutex> hold(b->device->lock);
  b->*level = value;
  set_gains(b);
  return SOUND_OK;
}

int32_t get_level(sound_buffer* b, int32_t sound_buffer::*level, int32_t* value) {
  if (b == nullptr || value == nullptr) return SOUND_ERR_INVALID_ARG;
  std::lock_guard<std::mutex> hold(b->device->lock);
  *value = b->*level;
  return SOUND_OK;
}

bool format_usable(const sound_format* f) {
  if (f->format_tag != SOUND_FORMAT_PCM) return false;
  if (f->channels != 1 && f->channels != 2) return false;
  if (f->bits_per_sample != 8 && f->bits_per_sample != 16 && f->bits_per_sample != 24 && f->bits_per_sample != 32)
    return false;
  // block_align must equal channels x bits / 8, for example 4 for stereo 16-bit, because the mixer
  // steps through data by block_align.
  if (f->block_align != f->channels * f->bits_per_sample / 8) return false;
  return f->samples_per_sec >= 1 && f->samples_per_sec <= 384000;
}

// Drops one reference; the last one stops the output and frees the device.
void device_unref(sound_device* d) {
  bool last;
  {
    std::lock_guard<std::mutex> hold(d->lock);
    // Only the decision is made under the lock. close waits for a mix in progress, which takes
    // this same lock, and the mutex belongs to the object deleted below.
    last = --d->references == 0;
  }
  if (!last) return;
  d->backend->close(d);
  delete d;
}

}  // namespace

void sound_select_backend(sound_backend_kind kind) {
  // Devices already open keep the back-end they were opened with.
  chosen = kind == SOUND_BACKEND_MANUAL ? &sound_backend_manual : &sound_backend_sdl;
}

int sound_output_device_count() { return chosen.load()->device_count(); }

int32_t sound_device_open(sound_device** out) {
  if (out == nullptr) return SOUND_ERR_INVALID_ARG;
  *out = nullptr;
  // Value-initialised, so the buffer list is empty and closed is false before the back-end can
  // start mixing.
  auto* d = new (std::nothrow) sound_device{};
  if (d == nullptr) return SOUND_ERR_OUT_OF_MEMORY;
  d->backend = chosen.load();
  d->users = 1;
  d->references = 1;
  int32_t code = d->backend->open(d);
  // A failed open leaves no output running, so the device is deleted without calling close.
  if (code != SOUND_OK) {
    delete d;
    return code;
  }
  *out = d;
  return SOUND_OK;
}

int32_t sound_device_retain(sound_device* device) {
  if (device == nullptr) return SOUND_ERR_INVALID_ARG;
  std::lock_guard<std::mutex> hold(device->lock);
  // Once the last user has left, no one can join again.
  if (device->closed) return SOUND_ERR_UNINITIALIZED;
  ++device->users;
  ++device->references;
  return SOUND_OK;
}

int32_t sound_device_close(sound_device* device) {
  if (device == nullptr) return SOUND_ERR_INVALID_ARG;
  {
    std::lock_guard<std::mutex> hold(device->lock);
    if (device->closed) return SOUND_ERR_INVALID_CALL;
    // With the opener and one retainer, users and references go from 2 to 1 on the first close.
    // The second close sets closed and drops the last user reference, which frees the device
    // unless buffers still hold references.
    if (--device->users == 0) device->closed = true;
  }
  device_unref(device);
  return SOUND_OK;
}

int32_t sound_device_give_back(std::atomic<sound_device*>* kept, sound_device** held) {
  int32_t code = SOUND_OK;
  if (kept != nullptr) {
    // exchange takes the kept device and empties the slot in one step, so only one caller closes
    // that use.
    if (sound_device* mine = kept->exchange(nullptr)) code = sound_device_close(mine);
  }
  if (held != nullptr && *held != nullptr) {
    const int32_t r = sound_device_close(*held);
    *held = nullptr;
    // The held use is closed and cleared even when the kept one failed; the first failure's code
    // is the one returned.
    if (code == SOUND_OK) code = r;
  }
  return code;
}

int32_t sound_device_render(sound_device* device, int16_t* out, uint32_t frames) {
  if (device == nullptr || (out == nullptr && frames > 0)) return SOUND_ERR_INVALID_ARG;
  // Only the manual back-end, which has no output thread, may be mixed on the caller's thread.
  if (!device->backend->manual) return SOUND_ERR_INVALID_CALL;
  sound_mix(device, out, frames);
  return SOUND_OK;
}

int32_t sound_buffer_create(sound_device* device, const sound_format* format, uint32_t bytes, sound_buffer** out) {
  if (out == nullptr) return SOUND_ERR_INVALID_ARG;
  *out = nullptr;
  if (device == nullptr || format == nullptr) return SOUND_ERR_INVALID_ARG;
  if (!format_usable(format)) return SOUND_ERR_BAD_FORMAT;
  if (bytes < format->block_align) return SOUND_ERR_INVALID_ARG;
  auto* b = new (std::nothrow) sound_buffer{};
  if (b == nullptr) return SOUND_ERR_OUT_OF_MEMORY;
  b->data = static_cast<uint8_t*>(std::malloc(bytes));
  b->staging = static_cast<uint8_t*>(std::malloc(bytes));
  if (b->data == nullptr || b->staging == nullptr) {
    std::free(b->data);
    std::free(b->staging);
    delete b;
    return SOUND_ERR_OUT_OF_MEMORY;
  }
  // Silence is the midpoint for unsigned 8-bit samples and zero for the signed sizes. Both copies
  // start with it, so a lock before any write hands out silence.
  uint8_t silence = format->bits_per_sample == 8 ? 0x80 : 0;
  std::memset(b->data, silence, bytes);
  std::memset(b->staging, silence, bytes);
  b->device = device;
  b->format = *format;
  b->bytes = bytes;
  // Bytes after the last whole block are never played: 10 bytes with 4-byte blocks give 2 frames.
  b->frames = bytes / format->block_align;
  std::lock_guard<std::mutex> hold(device->lock);
  // Checked under the same lock sound_device_close sets closed under, so no buffer joins a device
  // whose last user has gone.
  if (device->closed) {
    std::free(b->data);
    std::free(b->staging);
    delete b;
    return SOUND_ERR_UNINITIALIZED;
  }
  // Volume and pan are 0 from value-initialisation, so both gains start at 65536.
  set_gains(b);
  // Pushed onto the head of the doubly linked list that sound_mix walks.
  b->next = device->buffers;
  if (b->next != nullptr) b->next->prev = b;
  device->buffers = b;
  // Each buffer holds a device reference, so the device outlives its last close while buffers
  // remain.
  ++device->references;
  *out = b;
  return SOUND_OK;
}

int32_t sound_buffer_release(sound_buffer* buffer) {
  if (buffer == nullptr) return SOUND_ERR_INVALID_ARG;
  sound_device* d = buffer->device;
  {
    // Unlinked under the lock, so the mixer cannot reach the buffer once its memory is freed
    // below.
    std::lock_guard<std::mutex> hold(d->lock);
    if (buffer->prev != nullptr) buffer->prev->next = buffer->next;
    else d->buffers = buffer->next;
    if (buffer->next != nullptr) buffer->next->prev = buffer->prev;
  }
  std::free(buffer->data);
  std::free(buffer->staging);
  delete buffer;
  // Done last, when the buffer no longer touches the device, because it may free the device.
  device_unref(d);
  return SOUND_OK;
}

int32_t sound_buffer_get_format(sound_buffer* buffer, sound_format* format, uint32_t* bytes) {
  if (buffer == nullptr) return SOUND_ERR_INVALID_ARG;
  // No lock is taken: format and bytes are set only at creation.
  if (format != nullptr) *format = buffer->format;
  if (bytes != nullptr) *bytes = buffer->bytes;
  return SOUND_OK;
}

int32_t sound_buffer_lock(sound_buffer* buffer, uint32_t offset, uint32_t bytes, void** part1, uint32_t* bytes1,
                          void** part2, uint32_t* bytes2, uint32_t flags) {
  // The parts point into staging, which the mixer never reads, so handing them out takes no device
  // lock.
  if (buffer == nullptr || part1 == nullptr || bytes1 == nullptr) return SOUND_ERR_INVALID_ARG;
  *part1 = nullptr;
  *bytes1 = 0;
  if (part2 != nullptr) *part2 = nullptr;
  if (bytes2 != nullptr) *bytes2 = 0;
  if (flags & SOUND_LOCK_FROM_WRITE_CURSOR) {
    std::lock_guard<std::mutex> hold(buffer->device->lock);
    // The write cursor is the play position. A buffer parked at its end (frame == frames) locks
    // from 0.
    offset = buffer->frame * buffer->format.block_align;
    if (offset >= buffer->bytes) offset = 0;
  }
  if (flags & SOUND_LOCK_ENTIRE_BUFFER) bytes = buffer->bytes;
  if (offset >= buffer->bytes || bytes == 0 || bytes > buffer->bytes) return SOUND_ERR_INVALID_ARG;
  // The first part stops at the end of the buffer: 80 bytes with offset 60 and 40 wanted give 20
  // bytes at 60 and 20 from the start.
  uint32_t first = buffer->bytes - offset < bytes ? buffer->bytes - offset : bytes;
  if (first < bytes && (part2 == nullptr || bytes2 == nullptr)) return SOUND_ERR_INVALID_ARG;
  *part1 = buffer->staging + offset;
  *bytes1 = first;
  if (first < bytes) {
    *part2 = buffer->staging;
    *bytes2 = bytes - first;
  }
  return SOUND_OK;
}

int32_t sound_buffer_unlock(sound_buffer* buffer, void* part1, uint32_t bytes1, void* part2, uint32_t bytes2) {
  if (buffer == nullptr) return SOUND_ERR_INVALID_ARG;
  struct part {
    void* p;
    uint32_t n;
  } parts[2] = {{part1, bytes1}, {part2, bytes2}};
  // Every part must lie inside the staging copy before anything is copied.
  for (const part& x : parts) {
    // A null or empty part is skipped, so a single-part write passes null and 0 for the second
    // part.
    if (x.p == nullptr || x.n == 0) continue;
    auto* p = static_cast<uint8_t*>(x.p);
    // Every part is bounds-checked before the lock, so one bad part leaves data untouched even
    // when the other part is valid.
    if (p < buffer->staging || p >= buffer->staging + buffer->bytes ||
        x.n > static_cast<uint32_t>(buffer->staging + buffer->bytes - p))
      return SOUND_ERR_INVALID_ARG;
  }
  std::lock_guard<std::mutex> hold(buffer->device->lock);
  for (const part& x : parts) {
    if (x.p == nullptr || x.n == 0) continue;
    size_t at = static_cast<uint8_t*>(x.p) - buffer->staging;
    // Each part lands at the same offset in data that it has in staging. The copy runs under the
    // device's lock, so a mix sees none or all of it.
    std::memcpy(buffer->data + at, x.p, x.n);
  }
  return SOUND_OK;
}

int32_t sound_buffer_play(sound_buffer* buffer, uint32_t flags) {
  if (buffer == nullptr) return SOUND_ERR_INVALID_ARG;
  std::lock_guard<std::mutex> hold(buffer->device->lock);
  // Looping comes from the flags on every call, so playing with 0 ends looping. The position is
  // kept.
  buffer->looping = (flags & SOUND_PLAY_LOOPING) != 0;
  buffer->playing = true;
  return SOUND_OK;
}

int32_t sound_buffer_stop(sound_buffer* buffer) {
  if (buffer == nullptr) return SOUND_ERR_INVALID_ARG;
  std::lock_guard<std::mutex> hold(buffer->device->lock);
  buffer->playing = false;
  return SOUND_OK;
}

int32_t sound_buffer_get_position(sound_buffer* buffer, uint32_t* play, uint32_t* write) {
  if (buffer == nullptr) return SOUND_ERR_INVALID_ARG;
  std::lock_guard<std::mutex> hold(buffer->device->lock);
  // A buffer past its end reports 0 if looping, where it resumes, and otherwise its size. For
  // example, 16 bytes set to 16 and not looping reports 16.
  uint32_t frame = buffer->frame < buffer->frames ? buffer->frame : (buffer->looping ? 0 : buffer->frames);
  uint32_t at = frame * buffer->format.block_align;
  if (play != nullptr) *play = at;
  if (write != nullptr) *write = at;
  return SOUND_OK;
}

int32_t sound_buffer_set_position(sound_buffer* buffer, uint32_t play) {
  if (buffer == nullptr || play > buffer->bytes) return SOUND_ERR_INVALID_ARG;
  std::lock_guard<std::mutex> hold(buffer->device->lock);
  // Rounded down to a whole block, so 61 with 4-byte blocks gives frame 15. The fraction restarts
  // so resampling steps from this frame.
  buffer->frame = play / buffer->format.block_align;
  buffer->fraction = 0;
  return SOUND_OK;
}

int32_t sound_buffer_get_status(sound_buffer* buffer, uint32_t* status) {
  if (buffer == nullptr || status == nullptr) return SOUND_ERR_INVALID_ARG;
  std::lock_guard<std::mutex> hold(buffer->device->lock);
  uint32_t bits = 0;
  if (buffer->playing) bits |= SOUND_STATUS_PLAYING;
  // Looping is reported only while playing, and these are the only two bits set here.
  if (buffer->playing && buffer->looping) bits |= SOUND_STATUS_LOOPING;
  *status = bits;
  return SOUND_OK;
}

int32_t sound_buffer_set_volume(sound_buffer* buffer, int32_t volume) {
  return set_level(buffer, &sound_buffer::volume, volume, SOUND_VOLUME_SILENT, SOUND_VOLUME_FULL);
}

int32_t sound_buffer_get_volume(sound_buffer* buffer, int32_t* volume) {
  return get_level(buffer, &sound_buffer::volume, volume);
}

int32_t sound_buffer_set_pan(sound_buffer* buffer, int32_t pan) {
  return set_level(buffer, &sound_buffer::pan, pan, SOUND_PAN_LEFT, SOUND_PAN_RIGHT);
}

int32_t sound_buffer_get_pan(sound_buffer* buffer, int32_t* pan) { return get_level(buffer, &sound_buffer::pan, pan); }

const char* sound_error_text(int32_t code) {
  struct row {
    uint32_t code;
    const char* text;
  };
  static const row rows[] = {
      {0x80004001, "DirectSound unsupported\n"},
      {0x80004005, "DirectSound generic error\n"},
      {0x80040110, "DirectSound no aggregation\n"},
      {0x8007000E, "DirectSound out of memory\n"},
      {0x80070057, "DirectSound invalid Parameter\n"},
      {0x8878000A, "Another windows application is already using the audio device\n"},
      {0x8878001E, "DirectSound volume not available\n"},
      {0x88780032, "DirectSound invalid Call\n"},
      {0x88780046, "DirectSound wrong priority level\n"},
      {0x88780064, "DirectSound bad format\n"},
      {0x88780078, "DirectSound no driver found\n"},
      {0x88780082, "DirectSound already initialized\n"},
      {0x88780096, "DirectSound buffer lost\n"},
      {0x887800A0, "DirectSound other apphasprio\n"},
      {0x887800AA, "DirectSound not initialized\n"},
  };
  for (const row& r : rows) {
    // Compared as unsigned, so the negative int32 codes match the table's hexadecimal entries. A
    // code not in the table gives null.
    if (r.code == static_cast<uint32_t>(code)) return r.text;
  }
  return nullptr;
}
