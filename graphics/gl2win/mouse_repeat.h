// Auto-repeat of the mouse: while a button is held over a display window,
// that window's last mouse message is sent again about every 100 ms.
#pragma once

// Window longs of display windows (byte offsets) that the repeat reads: the
// CRT record, and the last mouse or keyboard message with its parameters.
enum : int {
  NTWND_LONG_CRT = 0,
  NTWND_LONG_MESSAGE = 8,
  NTWND_LONG_WPARAM = 12,
  NTWND_LONG_LPARAM = 16,
};

// Run once per pass by the main iteration.
void ntwnd_repeat_captured_mouse();
// Tests start from a known last repeat time.
void ntwnd_reset_mouse_repeat();
