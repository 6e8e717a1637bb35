// The wave player under any file: the RIFF reader, the WAVE routines, the
// player's open (loaded whole or streamed) and its position maths, with the
// sound mixed on the hand-stepped back-end. The first 8 bytes of an input
// choose volume, balance, loop, seek and how much is played; the rest is
// the file.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/sound/sound_internal.h"
#include "plugins/waveplayer/wave_player.h"
#include "support/util/fuzz_input.h"

// No SDL here: its back-end is the hand-stepped one.
const sound_backend sound_backend_sdl = sound_backend_manual;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static sound_holder holder = nullptr;
  static Audio_Player* table = [] {
    sound_select_backend(SOUND_BACKEND_MANUAL);
    return AP_init(nullptr, &holder);
  }();
  if (table == nullptr) abort();
  uint8_t control[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  if (size >= 8) {
    std::memcpy(control, data, 8);
    data += 8;
    size -= 8;
  }
  std::string path = fuzz_write_file("input", data, size);
  auto* h = static_cast<Audio_Player*>(std::calloc(1, sizeof(Audio_Player)));
  std::memcpy(h, table, sizeof(Audio_Player));
  int32_t code = h->open(h, path.c_str());
  if (h->error_text(code) == nullptr) abort();
  if (code == 0) {
    h->set_volume(h, control[0] % 102);
    h->set_balance(h, control[1] % 203 - 101);
    h->set_loop(h, control[2] & 1);
    int32_t at = static_cast<int16_t>(control[3] | control[4] << 8);
    int32_t units = control[2] >> 1 & 3;
    h->seek(h, at, units);
    h->play(h);
    int16_t out[2 * 2048];
    uint32_t frames = 64u * (control[5] % 32);
    sound_device_render(holder, out, frames);
    int32_t value = 0, playing = 0;
    h->get_position(h, &value, 1);
    h->get_position(h, &value, 2);
    h->is_playing(h, &playing);
    if (control[6] & 1) {
      h->stop(h);
      h->get_position(h, &value, units);
      h->play(h);
      sound_device_render(holder, out, 2048);
    }
    h->stop(h);
  }
  h->destroy(h);
  std::free(h);
  return 0;
}
