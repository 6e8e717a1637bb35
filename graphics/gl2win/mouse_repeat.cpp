// The mouse auto-repeat of the main iteration.
#include "graphics/gl2win/mouse_repeat.h"

#include "platform/win/window.h"

namespace {

uint32_t g_last_repeat;  // tick count of the last message sent again

}  // namespace

void ntwnd_reset_mouse_repeat() { g_last_repeat = 0; }

void ntwnd_repeat_captured_mouse() {
  win_window* window = win_get_capture();
  if (!window || !win_get_window_long(window, NTWND_LONG_CRT)) return;
  const auto message = static_cast<uint32_t>(win_get_window_long(window, NTWND_LONG_MESSAGE));
  if (message == WIN_KEY_DOWN || message == WIN_KEY_UP) return;
  const uint32_t now = win_tick_count();
  if (now - g_last_repeat <= 100) return;
  g_last_repeat = now;
  win_send_message(window, message, static_cast<win_wparam>(win_get_window_long(window, NTWND_LONG_WPARAM)),
                   static_cast<win_lparam>(win_get_window_long(window, NTWND_LONG_LPARAM)));
}
