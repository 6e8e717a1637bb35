// The out-of-line half of the bit reader: refills, start-code search and
// header data.
#include <cstdlib>
#include <cstring>

#include "plugins/mpgplayer/mpeg_stream.h"

const uint32_t bit_mask[8] = {0x00000000, 0x80000000, 0xC0000000, 0xE0000000,
                              0xF0000000, 0xF8000000, 0xFC000000, 0xFE000000};

namespace {

constexpr uint32_t kEndWords[2] = {0x00000000, 0x000001B7};

// Once the data has run out, the reader goes on through end words only: those
// written behind the last valid word, then a pattern of them at the buffer's
// start, so that no parser, however lost, reads outside the buffer and every
// one of them soon meets a sequence end code.
void keep_reader_in_buffer(MpegStream* s) {
  if (s->words_left >= 1) {
    uint32_t* tail = s->word_ptr + s->words_left;
    tail[0] = kEndWords[0];
    tail[1] = kEndWords[1];
    return;
  }
  int phase = (-s->words_left) & 1;
  for (int i = 0; i < 6; i++) s->buffer_start[i] = kEndWords[i & 1];
  s->word_ptr = s->buffer_start + phase;
  s->words_left = -phase;
}

}  // namespace

uint32_t* mpeg_alloc_buffer(long words) {
  auto* raw = static_cast<uint32_t*>(calloc(words + kMpegBufferSlack + 1, 4));
  return raw ? raw + 1 : nullptr;
}

void mpeg_free_buffer(uint32_t* buffer) {
  if (buffer) free(buffer - 1);
}

void RefillBits(MpegStream* s) {
  if (!FillBitBuffer(s)) {
    if (s->words_left < 1) {
      s->film_ended = 1;
      if (s->loop) ResetSystemState(s);
    }
    keep_reader_in_buffer(s);
  }
  s->cur_bits = s->bit_offset ? s->word_ptr[0] << s->bit_offset : s->word_ptr[0];
}

int PeekBitsEqual(int n, uint32_t value, MpegStream* s) {
  if (!s) return -1;
  return mpeg_show(s, n) == value ? 1 : 0;
}

int SeekStartCode(MpegStream* s) {
  if (!s) return -1;
  if (s->words_left < 4) RefillBits(s);
  int r = s->bit_offset % 8;
  if (r) {
    mpeg_flush(s, 8 - r);
  }
  int zeros = 0;
  // Past the data the reader stands in end words, which hold a start code:
  // the search always ends, and at the end of the data it finds the end code.
  for (int searched = 0;; searched++) {
    if (s->words_left < 4) RefillBits(s);
    if (s->words_left < 2) RefillBits(s);
    if (s->film_ended && s->words_left < 1 && searched > 64) return -2;
    uint32_t byte = mpeg_get(s, 8);
    if (byte == 0) {
      if (zeros < 2) zeros++;
    } else if (byte == 1 && zeros == 2) {
      break;
    } else {
      zeros = 0;
    }
  }
  s->bit_offset -= 24;
  if (s->bit_offset < 0) {
    s->bit_offset += 32;
    // The bytes stepped back over are the prefix's zeros, which a refill
    // may have moved out of the buffer.
    if (s->word_ptr == s->buffer_start) s->word_ptr[-1] = 0;
    s->word_ptr--;
    s->words_left++;
  }
  s->cur_bits = s->bit_offset ? s->word_ptr[0] << s->bit_offset : s->word_ptr[0];
  return 1;
}

void mpeg_start_reading(MpegStream* s) {
  s->system_layer = -1;
  s->leftover_count = 0;
  s->leftover_word = 0;
  s->seek_offset = 0;
  s->end_seen = 0;
  SeekStartCode(s);
}

namespace {

// Appends one byte to a growing array; false when memory ran out.
bool push_byte(uint8_t*& data, int& count, int& capacity, uint8_t byte) {
  if (count == capacity) {
    auto* grown = static_cast<uint8_t*>(realloc(data, capacity + 1024));
    if (!grown) return false;
    data = grown;
    capacity += 1024;
  }
  data[count++] = byte;
  return true;
}

uint8_t* fit(uint8_t* data, int count) {
  if (count == 0) {
    free(data);
    return nullptr;
  }
  auto* fitted = static_cast<uint8_t*>(realloc(data, count));
  return fitted ? fitted : data;
}

}  // namespace

uint8_t* ReadHeaderData(MpegStream* s) {
  auto* data = static_cast<uint8_t*>(malloc(1024));
  if (!data) return nullptr;
  int count = 0, capacity = 1024;
  // The end words behind the data hold a start code, so the loop ends with
  // the data at the latest.
  while (PeekBitsEqual(24, 0x000001, s) == 0) {
    if (!push_byte(data, count, capacity, static_cast<uint8_t>(mpeg_get(s, 8)))) break;
  }
  return fit(data, count);
}

uint8_t* ReadExtraInfo(MpegStream* s) {
  if (mpeg_get1(s) == 0) return nullptr;
  auto* data = static_cast<uint8_t*>(malloc(1024));
  if (!data) return nullptr;
  int count = 0, capacity = 1024;
  do {
    uint8_t byte = static_cast<uint8_t>(mpeg_get(s, 8));
    // A stream of flag bits that never ends is cut at the end of the data.
    if (s->film_ended && count > 4096) break;
    if (!push_byte(data, count, capacity, byte)) break;
  } while (mpeg_get1(s));
  return fit(data, count);
}
