// The body of the video players' fuzz targets: the input's first 8 bytes
// choose how the movie is opened and which slots are called on it in turn;
// the rest is the movie file. Every frame a player hands out is read to its
// last pixel, so a bitmap shorter than its header says is caught.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "support/mosk/player_service.h"
#include "support/util/fuzz_input.h"

inline void video_player_touch_frame(Video_Player* h) {
  void* frame = nullptr;
  h->latest_frame(h, &frame);
  if (frame == nullptr) return;
  const auto* dib = static_cast<const uint8_t*>(frame);
  uint32_t header, colours;
  int32_t width, height;
  uint16_t bits;
  std::memcpy(&header, dib, 4);
  std::memcpy(&width, dib + 4, 4);
  std::memcpy(&height, dib + 8, 4);
  std::memcpy(&bits, dib + 14, 2);
  std::memcpy(&colours, dib + 32, 4);
  if (header < 40 || width <= 0 || height == 0 || bits == 0 || colours > 256) abort();
  const int64_t stride = (int64_t(width) * bits + 31) / 32 * 4;
  const int64_t rows = height < 0 ? -int64_t(height) : height;
  // The last byte of the pixels, behind the header and the palette.
  volatile uint8_t last = dib[header + colours * 4 + stride * rows - 1];
  (void)last;
}

inline void video_player_fuzz_one(const Video_Player* table, const uint8_t* data, size_t size) {
  uint8_t control[8] = {};
  if (size >= 8) {
    std::memcpy(control, data, 8);
    data += 8;
    size -= 8;
  }
  std::string path = fuzz_write_file("input", data, size);
  auto* h = static_cast<Video_Player*>(std::calloc(1, sizeof(Video_Player)));
  std::memcpy(h, table, sizeof(Video_Player));
  const int32_t code = h->open(h, nullptr, path.c_str(), 0, 0, 0.5f, 0.5f, control[0] & 1, 0);
  if (h->error_text(code) == nullptr) abort();
  for (int i = 1; i < 8; i++) {
    const uint8_t c = control[i];
    int32_t value = 0;
    switch (c % 10) {
      case 0: h->play(h); break;
      case 1:
        // A few passes of the controller while the movie plays.
        for (int n = 0; n <= (c >> 4 & 3); n++) h->update(h, 0);
        break;
      case 2: h->update(h, 1); break;
      case 3: h->stop(h); break;
      case 4: h->set_loop(h, (c >> 4) & 1); break;
      case 5: h->seek(h, (c >> 4) * 97 - 300, (c >> 2) & 3); break;
      case 6: h->get_info(h, &value, (c >> 4) % 4); break;
      case 7: h->is_playing(h, &value); break;
      case 8: video_player_touch_frame(h); break;
      default:
        h->move(h, c >> 4, 1, 0.25f, 0.25f);
        h->set_volume(h, c % 101);
        h->set_balance(h, (c >> 1) % 201 - 100);
        break;
    }
  }
  video_player_touch_frame(h);
  h->stop(h);
  h->destroy(h);
  std::free(h);
}
