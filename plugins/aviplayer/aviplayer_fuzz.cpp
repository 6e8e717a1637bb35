// The AVI player service under any file and any order of its slots, sound
// mixed on the hand-stepped back-end, pictures up to the bound the caller
// sets.
#include <cstdlib>

#include "platform/avi/avi_file.h"
#include "platform/sound/sound_internal.h"
#include "platform/win/window_internal.h"
#include "plugins/aviplayer/aviplayer.h"
#include "support/mosk/video_player_fuzz.h"

// No SDL here: its back-end is the hand-stepped one.
const sound_backend sound_backend_sdl = sound_backend_manual;

// No window either: the player is opened without one, so the child window's
// calls into the window system are never reached.
int win_is_window(win_window*) { abort(); }
int win_invalidate(win_window*, int) { abort(); }
void win_backend_draw_child(win_window*, const win_rect&, const uint32_t*, int, int, const win_rect&, bool) {
  abort();
}
void win_wake_loop() { abort(); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static sound_holder holder = nullptr;
  static Video_Player* table = [] {
    avi_set_max_decoded_pixels(256 * 256);
    sound_select_backend(SOUND_BACKEND_MANUAL);
    return KX_init(nullptr, &holder);
  }();
  if (table == nullptr) abort();
  video_player_fuzz_one(table, data, size);
  return 0;
}
