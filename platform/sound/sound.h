// Sound output: one device playing at 44100 Hz, 16-bit stereo, into which
// every playing sound buffer is mixed. A buffer holds sound in its own PCM
// format; it is written through lock and unlock, plays once or looping,
// keeps its position when stopped, and has a volume and a pan in hundredths
// of a decibel. Results are 0 or one of the codes below, which the players
// explain to the user.
//
// Back-ends: SDL audio (whatever driver SDL picks or SDL_AUDIODRIVER
// names), or a manual one that mixes only when a caller asks for frames, so
// that tests step the output by hand.
#pragma once

#include <atomic>
#include <cstdint>

struct sound_device;
struct sound_buffer;

struct sound_format {
  uint16_t format_tag;  // SOUND_FORMAT_PCM
  uint16_t channels;    // 1 or 2
  uint32_t samples_per_sec;
  uint32_t avg_bytes_per_sec;
  uint16_t block_align;      // channels x bits / 8
  uint16_t bits_per_sample;  // 8 (unsigned), 16, 24 or 32 (signed)
};

enum : uint16_t { SOUND_FORMAT_PCM = 1 };

// The device's own rate and format.
enum : uint32_t {
  SOUND_DEVICE_RATE = 44100,
  SOUND_DEVICE_CHANNELS = 2,
};

enum : int32_t {
  SOUND_OK = 0,
  SOUND_ERR_GENERIC = static_cast<int32_t>(0x80004005),
  SOUND_ERR_OUT_OF_MEMORY = static_cast<int32_t>(0x8007000E),
  SOUND_ERR_INVALID_ARG = static_cast<int32_t>(0x80070057),
  SOUND_ERR_ALLOCATED = static_cast<int32_t>(0x8878000A),
  SOUND_ERR_INVALID_CALL = static_cast<int32_t>(0x88780032),
  SOUND_ERR_BAD_FORMAT = static_cast<int32_t>(0x88780064),
  SOUND_ERR_NO_DRIVER = static_cast<int32_t>(0x88780078),
  SOUND_ERR_BUFFER_LOST = static_cast<int32_t>(0x88780096),
  SOUND_ERR_UNINITIALIZED = static_cast<int32_t>(0x887800AA),
};

enum : int32_t {
  SOUND_VOLUME_SILENT = -10000,  // and anything below it
  SOUND_VOLUME_FULL = 0,
  SOUND_PAN_LEFT = -10000,
  SOUND_PAN_RIGHT = 10000,
};

// Lock flags.
enum : uint32_t {
  SOUND_LOCK_FROM_WRITE_CURSOR = 1,  // the offset argument is ignored
  SOUND_LOCK_ENTIRE_BUFFER = 2,      // the size argument is ignored
};
// Play flags.
enum : uint32_t { SOUND_PLAY_LOOPING = 1 };
// Status bits.
enum : uint32_t {
  SOUND_STATUS_PLAYING = 1,
  SOUND_STATUS_BUFFER_LOST = 2,
  SOUND_STATUS_LOOPING = 4,
};

enum sound_backend_kind {
  SOUND_BACKEND_SDL,
  SOUND_BACKEND_MANUAL,
};
// Chooses the back-end of devices opened from now on (SDL at start).
void sound_select_backend(sound_backend_kind kind);

// Output devices the back-end offers: 0 when there is no sound at all.
int sound_output_device_count();

// The device starts playing (silence) at once, with one user: its opener.
// Whoever else keeps the device joins as a user of its own
// (sound_device_retain); each user gives its use back with
// sound_device_close, and the last one's close closes the device (no new
// buffers from then on), so that one player leaving cannot close the device
// under another. A device lives until it is closed and its last buffer
// released.
int32_t sound_device_open(sound_device** out);
// SOUND_ERR_UNINITIALIZED when the device is already closed.
int32_t sound_device_retain(sound_device* device);
// SOUND_ERR_INVALID_CALL when the device is already closed.
int32_t sound_device_close(sound_device* device);
// A player leaving: gives back the use its module keeps in `kept` and the
// use in `*held` (then cleared); the first failure's code, else SOUND_OK.
int32_t sound_device_give_back(std::atomic<sound_device*>* kept, sound_device** held);
// Manual back-end: mixes the next frames (interleaved left, right) into out.
// SOUND_ERR_INVALID_CALL on any other back-end.
int32_t sound_device_render(sound_device* device, int16_t* out, uint32_t frames);

// A stopped buffer of bytes bytes (at least one block) at position 0, full
// volume, centred, holding silence.
int32_t sound_buffer_create(sound_device* device, const sound_format* format, uint32_t bytes,
                            sound_buffer** out);
int32_t sound_buffer_release(sound_buffer* buffer);
// The format as the buffer was made with it, its size in bytes.
int32_t sound_buffer_get_format(sound_buffer* buffer, sound_format* format, uint32_t* bytes);

// Gives the bytes from offset on as up to two parts (the second from the
// start of the buffer when the range wraps); what is written there plays
// once unlock has handed the same parts back. The parts hold the buffer's
// contents when locked.
int32_t sound_buffer_lock(sound_buffer* buffer, uint32_t offset, uint32_t bytes, void** part1, uint32_t* bytes1,
                          void** part2, uint32_t* bytes2, uint32_t flags);
int32_t sound_buffer_unlock(sound_buffer* buffer, void* part1, uint32_t bytes1, void* part2, uint32_t bytes2);

// Plays from the current position; without SOUND_PLAY_LOOPING the buffer
// stops by itself at its end and goes back to position 0.
int32_t sound_buffer_play(sound_buffer* buffer, uint32_t flags);
// Stops and keeps the position.
int32_t sound_buffer_stop(sound_buffer* buffer);
// Byte positions: the next byte to be played, and the first byte that is
// safe to write (the same here: unlock hands data over atomically).
int32_t sound_buffer_get_position(sound_buffer* buffer, uint32_t* play, uint32_t* write);
// Position in bytes, rounded down to a whole block; the size itself is
// allowed (a buffer played from there ends at once).
int32_t sound_buffer_set_position(sound_buffer* buffer, uint32_t play);
int32_t sound_buffer_get_status(sound_buffer* buffer, uint32_t* status);

// Hundredths of a dB, SOUND_VOLUME_SILENT..0: gain 10^(volume / 2000).
int32_t sound_buffer_set_volume(sound_buffer* buffer, int32_t volume);
int32_t sound_buffer_get_volume(sound_buffer* buffer, int32_t* volume);
// Hundredths of a dB, -10000..10000: the channel away from the pan loses
// |pan| (positive pans to the right, so the left loses).
int32_t sound_buffer_set_pan(sound_buffer* buffer, int32_t pan);
int32_t sound_buffer_get_pan(sound_buffer* buffer, int32_t* pan);

// The message a player gives for a failure of the sound device: the codes
// above and the rest of their family, which a player passes on as it got
// them. Null for any other code.
const char* sound_error_text(int32_t code);
