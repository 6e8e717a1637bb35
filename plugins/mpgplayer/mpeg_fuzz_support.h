// The body of the decoder's fuzz targets: the bytes as a movie file, opened
// and stepped to the film's end, then once more as a looping film.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "plugins/mpgplayer/mpeg_lowlevel.h"

inline void mpeg_fuzz_one(const uint8_t* data, size_t size, const uint8_t* prefix,
                          size_t prefix_size, int output_type = 7, int depth = 24) {
  // Small pictures keep each input fast, in any shape up to the widest and
  // tallest a header can declare; the bound is the caller's own. A small bit
  // buffer makes the refills and the system layer's growing of the buffer
  // happen within the few kilobytes of an input.
  static const bool bounded = [] {
    mpeg_set_max_picture_pixels(128 * 128);
    return true;
  }();
  (void)bounded;
  std::vector<uint8_t> bytes(prefix, prefix + prefix_size);
  bytes.insert(bytes.end(), data, data + size);
  if (bytes.empty()) return;
  FILE* f = fmemopen(bytes.data(), bytes.size(), "rb");
  if (!f) return;
  // Standard error stays quiet: the messages are the decoder's answer, not news.
  FILE* saved = stderr;
  static FILE* sink = fopen("/dev/null", "w");
  if (sink) stderr = sink;
  MpegDisplay display{};
  display.depth = depth;
  display.output_type = output_type;
  MpegStream* s = NewMpegStream(1024);
  if (s) {
    s->file = f;
    s->output_type = output_type;
    s->depth = depth;
    s = MpegOpenStream(s, &display);
  }
  if (s) {
    for (int i = 0; i < 60 && !s->end_met; i++) {
      if (!MpegStepStream(s, &display) && s->film_ended) break;
    }
    s->loop = 1;
    MpegRestartStream(s, &display);
    for (int i = 0; i < 10 && !s->end_met; i++) {
      int before = s->frame_count;
      MpegStepStream(s, &display);
      if (s->frame_count < before) break;  // restarted at its end
    }
    FreeMpegStream(s, &display);
  }
  stderr = saved;
  fclose(f);
}
