// Stands in for the sound layer until it is part of the tree: no output
// device, so the player plays every file silent.
#pragma once

#include <cstdint>

// Declared only and never defined here, so callers can hold pointers to these but never look
// inside them.
struct sound_device;
struct sound_buffer;
// Describes the PCM data a buffer would hold; no function here reads it.
struct sound_format {
  uint16_t format_tag;
  uint16_t channels;
  uint32_t samples_per_sec;
  uint32_t avg_bytes_per_sec;
  uint16_t block_align;
  uint16_t bits_per_sample;
};
enum : uint16_t { SOUND_FORMAT_PCM = 1 };
// Every open, create and buffer call returns SOUND_ERR_NO_DRIVER, so a caller that checks for
// SOUND_OK takes its no-sound path.
enum : int32_t { SOUND_OK = 0, SOUND_ERR_NO_DRIVER = static_cast<int32_t>(0x88780078) };
enum : uint32_t { SOUND_LOCK_ENTIRE_BUFFER = 2 };
enum : uint32_t { SOUND_PLAY_LOOPING = 1 };
enum : uint32_t { SOUND_STATUS_PLAYING = 1, SOUND_STATUS_BUFFER_LOST = 2 };

// With a count of zero, a caller that counts devices before opening one never reaches
// sound_device_open.
inline int sound_output_device_count() { return 0; }
// The out pointer is left unwritten, so a caller must not read it after this failure.
inline int32_t sound_device_open(sound_device**) { return SOUND_ERR_NO_DRIVER; }
// Close reports success, so teardown that closes a device goes through even though none was
// opened.
inline int32_t sound_device_close(sound_device*) { return SOUND_OK; }
inline int32_t sound_buffer_create(sound_device*, const sound_format*, uint32_t, sound_buffer**) {
  return SOUND_ERR_NO_DRIVER;
}
inline int32_t sound_buffer_release(sound_buffer*) { return SOUND_ERR_NO_DRIVER; }
inline int32_t sound_buffer_lock(sound_buffer*, uint32_t, uint32_t, void**, uint32_t*, void**, uint32_t*, uint32_t) {
  return SOUND_ERR_NO_DRIVER;
}
inline int32_t sound_buffer_unlock(sound_buffer*, void*, uint32_t, void*, uint32_t) { return SOUND_ERR_NO_DRIVER; }
inline int32_t sound_buffer_play(sound_buffer*, uint32_t) { return SOUND_ERR_NO_DRIVER; }
inline int32_t sound_buffer_stop(sound_buffer*) { return SOUND_ERR_NO_DRIVER; }
// Both out positions are left untouched, so only a caller that ignores the return code would read
// them.
inline int32_t sound_buffer_get_position(sound_buffer*, uint32_t*, uint32_t*) { return SOUND_ERR_NO_DRIVER; }
inline int32_t sound_buffer_set_position(sound_buffer*, uint32_t) { return SOUND_ERR_NO_DRIVER; }
inline int32_t sound_buffer_get_status(sound_buffer*, uint32_t*) { return SOUND_ERR_NO_DRIVER; }
inline int32_t sound_buffer_set_volume(sound_buffer*, int32_t) { return SOUND_ERR_NO_DRIVER; }
inline int32_t sound_buffer_set_pan(sound_buffer*, int32_t) { return SOUND_ERR_NO_DRIVER; }
