// What the sound layer's back-ends and its mixer share.
#pragma once

#include <cstdint>
#include <mutex>

#include "platform/sound/sound.h"

struct sound_backend {
  const char* name;
  // Starts output that calls sound_mix for every block it plays.
  int32_t (*open)(sound_device* device);
  // Stops output; no sound_mix runs once it returns.
  void (*close)(sound_device* device);
  int (*device_count)();
  bool manual;  // frames come only from sound_device_render
};

extern const sound_backend sound_backend_sdl;
extern const sound_backend sound_backend_manual;

struct sound_buffer {
  sound_device* device;
  sound_buffer* prev;
  sound_buffer* next;
  sound_format format;
  uint32_t bytes;
  uint32_t frames;  // whole blocks in the buffer
  uint8_t* data;     // what the mixer reads, under the device's lock
  uint8_t* staging;  // what lock hands out; unlock copies it into data
  // Position: frame, and the fraction of the next frame in units of
  // 1/SOUND_DEVICE_RATE of a source frame.
  uint32_t frame;
  uint32_t fraction;
  bool playing;
  bool looping;
  int32_t volume;
  int32_t pan;
  // Gains in 1/65536, 65536 being unity.
  int32_t gain_left;
  int32_t gain_right;
};

struct sound_device {
  const sound_backend* backend;
  std::mutex lock;  // guards the buffer list and every buffer's play state
  sound_buffer* buffers;
  int users;       // the opener and every retainer not yet closed
  int references;  // one per user and one per buffer
  bool closed;     // the last user has closed it
  uint32_t sdl_id;
};

// Mixes every playing buffer into frames frames of interleaved 16-bit
// stereo, saturating. Takes the device's lock; allocates nothing.
void sound_mix(sound_device* device, int16_t* out, uint32_t frames);
