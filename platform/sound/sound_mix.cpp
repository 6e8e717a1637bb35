// The mixer: every playing buffer stepped at its own rate against the
// device's, scaled by its gains and summed with saturation. It runs in the
// audio back-end's thread, so it allocates nothing and holds the device's
// lock only while it mixes.
#include <algorithm>
#include <cstring>

#include "platform/os/byte_order.h"
#include "platform/sound/sound_internal.h"

namespace {

// A source sample widened to the 16-bit range.
inline int32_t sample_at(const uint8_t* p, uint16_t bits) {
  switch (bits) {
    case 8:
      return (static_cast<int32_t>(p[0]) - 128) * 256;
    case 16:
      return static_cast<int16_t>(get_le16(p));
    case 24:
      return static_cast<int16_t>(get_le16(p + 1));
    default:
      return static_cast<int16_t>(get_le16(p + 2));
  }
}

inline int32_t scaled(int32_t sample, int32_t gain) {
  // C++20 shifts negative values arithmetically: this rounds to nearest.
  return static_cast<int32_t>((static_cast<int64_t>(sample) * gain + 32768) >> 16);
}

void mix_buffer(sound_buffer* b, int32_t* acc, uint32_t frames) {
  const uint32_t rate = b->format.samples_per_sec;
  const uint16_t bits = b->format.bits_per_sample;
  const uint32_t bytes_per_sample = bits / 8u;
  const bool stereo = b->format.channels == 2;
  for (uint32_t i = 0; i < frames; ++i) {
    if (b->frame >= b->frames) {
      if (!b->looping || b->frames == 0) {
        b->playing = false;
        b->frame = 0;
        b->fraction = 0;
        return;
      }
      b->frame = 0;
    }
    const uint8_t* p = b->data + static_cast<size_t>(b->frame) * b->format.block_align;
    int32_t left = sample_at(p, bits);
    int32_t right = stereo ? sample_at(p + bytes_per_sample, bits) : left;
    acc[2 * i] += scaled(left, b->gain_left);
    acc[2 * i + 1] += scaled(right, b->gain_right);
    if (rate == SOUND_DEVICE_RATE) {
      ++b->frame;
    } else {
      uint64_t f = static_cast<uint64_t>(b->fraction) + rate;
      b->frame += static_cast<uint32_t>(f / SOUND_DEVICE_RATE);
      b->fraction = static_cast<uint32_t>(f % SOUND_DEVICE_RATE);
    }
  }
}

}  // namespace

void sound_mix(sound_device* device, int16_t* out, uint32_t frames) {
  constexpr uint32_t block = 256;
  int32_t acc[block * 2];
  std::lock_guard<std::mutex> hold(device->lock);
  while (frames > 0) {
    uint32_t n = std::min(frames, block);
    std::memset(acc, 0, sizeof(int32_t) * 2 * n);
    for (sound_buffer* b = device->buffers; b != nullptr; b = b->next) {
      if (b->playing) mix_buffer(b, acc, n);
    }
    for (uint32_t i = 0; i < 2 * n; ++i) out[i] = static_cast<int16_t>(std::clamp(acc[i], -32768, 32767));
    out += 2 * n;
    frames -= n;
  }
}
