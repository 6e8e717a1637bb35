// The window procedure of every display window: mouse, keyboard, size, paint,
// menu and palette messages become calls of the input layer and redraws.
#include "kernel/input/input.h"
#include "kernel/main/body.h"
#include "kernel/main/kernel_services.h"
#include "kernel/main/options.h"
#include "kernel/shell/shell.h"

namespace {

// F1 flips it and hands the new value to Enable_Help_Mode; one value for all windows.
uint8_t help_toggle = 0;
// Set by the first non-client paint of any window, so only that window is given the focus this
// way.
int32_t focus_once = 0;

// Keys that hand a special key code to the input layer. Delete is Clear (99)
// while Shift is held.
struct key_row {
  uint32_t key;
  uint16_t code;
};
// Searched in order by main_special_key_code; a key not listed gives 0, which key_down treats as
// no special key.
const key_row key_table[] = {
    {WIN_VK_PRIOR, 163}, {WIN_VK_NEXT, 165}, {WIN_VK_END, 164},    {WIN_VK_HOME, 162},
    {WIN_VK_LEFT, 73},   {WIN_VK_UP, 81},    {WIN_VK_RIGHT, 80},   {WIN_VK_DOWN, 74},
    {WIN_VK_INSERT, 161}, {WIN_VK_DELETE, 62},
};
constexpr uint16_t kShiftDeleteCode = 99;

// Mouse key flags to the runtime's button bits.
struct mouse_row {
  uint32_t flag;
  uint8_t bit;
};
// Each flag present in wparam adds its bit; e.g. the left button with Shift gives KX_BUTTON_LEFT |
// KX_BUTTON_SHIFT.
const mouse_row mouse_table[] = {
    {WIN_MK_LBUTTON, KX_BUTTON_LEFT},   {WIN_MK_MBUTTON, KX_BUTTON_MIDDLE},
    {WIN_MK_RBUTTON, KX_BUTTON_RIGHT},  {WIN_MK_SHIFT, KX_BUTTON_SHIFT},
    {WIN_MK_CONTROL, KX_BUTTON_CONTROL},
};

// The CRT the window holds in its MAIN_LONG_CRT slot; the handlers below treat null as a window
// without a CRT.
crt_record* crt_of(win_window* w) {
  return reinterpret_cast<crt_record*>(win_get_window_long(w, MAIN_LONG_CRT));
}

// Null when there is no CRT or no display service, so callers test only the result.
crt_window_info* info_of(crt_record* crt) {
  return crt && kx_display ? kx_display->crt_window_info_of(crt) : nullptr;
}

const char* window_name(crt_record* crt) {
  crt_window_info* info = info_of(crt);
  return info && kx_display ? kx_display->window_info_name(info) : nullptr;
}

void make_current(crt_record* crt) {
  crt_window_info* info = info_of(crt);
  if (info && kx_window_glue) kx_window_glue->ntwnd_make_window_current(info);
}

void make_root(crt_record* crt) {
  if (crt && kx_display) kx_display->KX_make_root_crt(crt);
}

void set_minimised(crt_record* crt, int minimised) {
  crt_window_info* info = info_of(crt);
  if (info && kx_display) {
    kx_display->window_info_set_minimised(info, minimised);
  }
}

// Keeps the last message and its parameters in the window's slots; WIN_MOUSE_MOVE reads the
// message slot back to tell a drag from a plain move.
void remember(win_window* w, uint32_t message, win_wparam wparam, win_lparam lparam) {
  win_set_window_long(w, MAIN_LONG_MESSAGE, message);
  win_set_window_long(w, MAIN_LONG_WPARAM, static_cast<intptr_t>(wparam));
  win_set_window_long(w, MAIN_LONG_LPARAM, lparam);
}

bool is_button_down(intptr_t message) {
  return message == WIN_LBUTTON_DOWN || message == WIN_MBUTTON_DOWN ||
         message == WIN_RBUTTON_DOWN;
}

// Both coordinates are signed 16-bit client values.
void hand_pointer(crt_record* crt, win_wparam wparam, win_lparam lparam) {
  // Runs a main iteration at once instead of leaving the event to the next timer tick.
  KX_input_button_at(crt, main_map_mouse_keys(wparam), win_lparam_x(lparam),
                     win_lparam_y(lparam));
  KX_main_iteration();
}

// A button pressed or let go in a window makes that window's CRT the
// current and root one before the display sees the button.
void hand_button(crt_record* crt, win_wparam wparam, win_lparam lparam) {
  if (crt == nullptr) return;
  make_current(crt);
  make_root(crt);
  hand_pointer(crt, wparam, lparam);
}

void resize(crt_record* crt, int width, int height) {
  // Passes inclusive bounds: a 640 by 480 client area becomes 0..639 and 0..479.
  KX_input_resize(crt, 0, width - 1, 0, height - 1);
}

void key_down(win_window* w, crt_record* crt, win_wparam key, win_lparam lparam) {
  uint16_t code = 0;
  // Shift is tracked per window so that a later Delete becomes Clear; WIN_KEY_UP clears it.
  if (key == WIN_VK_SHIFT) {
    win_set_window_long(w, MAIN_LONG_SHIFT, 1);
  } else if (key == WIN_VK_F1) {
    help_toggle = !help_toggle;
    if (kx_display) kx_display->Enable_Help_Mode(help_toggle);
  } else if (key == WIN_VK_F2) {
    if (kx_display) kx_display->KX_next_help_page();
  } else {
    code = main_special_key_code(static_cast<uint32_t>(key),
                                 win_get_window_long(w, MAIN_LONG_SHIFT) != 0);
  }
  // Any key, special or not, makes a CRT with display info current and root.
  if (info_of(crt) != nullptr) {
    make_current(crt);
    make_root(crt);
  }
  remember(w, WIN_KEY_DOWN, key, lparam);
  // Shift, F1 and F2 leave code at 0 and send nothing; otherwise, when KX_input_vkey returns zero,
  // a main iteration runs at once.
  if (code != 0 && !KX_input_vkey(code)) KX_main_iteration();
}

// Exit closes every window, one after the other; the last one gone ends the
// run through the quit function.
void exit_command() {
  if (kx_display == nullptr) return;
  // The first CRT is read again after each destroy instead of following a link, since the
  // destroyed one may be gone from the list.
  for (crt_record* crt = kx_display->KX_first_crt(); crt != nullptr;) {
    const char* name = window_name(crt);
    // A window without a name, or no glue service, ends the loop and leaves the rest open.
    if (name == nullptr || kx_window_glue == nullptr) return;
    kx_window_glue->ntwnd_destroy_window(name);
    crt_record* next = kx_display->KX_first_crt();
    if (next == crt) return;  // the window stayed: stop rather than spin
    crt = next;
  }
}

// A positive result of realizing the palette repaints the whole window, and the result is also the
// message's answer.
win_result palette_changed(win_window* w) {
  int r = kx_graphics ? kx_graphics->kxgl_realize_palette() : 0;
  if (r > 0) win_invalidate(w, 1);
  return r;
}

}  // namespace

uint8_t main_map_mouse_keys(win_wparam key_flags) {
  uint8_t mask = 0;
  for (const mouse_row& row : mouse_table) {
    if (key_flags & row.flag) mask |= row.bit;
  }
  return mask;
}

uint16_t main_special_key_code(uint32_t key, bool shift_down) {
  // Tested before the table, which maps Delete alone to 62.
  if (key == WIN_VK_DELETE && shift_down) return kShiftDeleteCode;
  for (const key_row& row : key_table) {
    if (row.key == key) return row.code;
  }
  return 0;
}

void main_redraw_crt(crt_record* crt) {
  if (crt == nullptr) return;
  // The CRT is passed as a gnode to be marked dirty, and a main iteration then runs at once.
  if (kx_display) kx_display->KX_set_gnode_dirty(reinterpret_cast<gnode*>(crt), 1);
  KX_main_iteration();
}

win_result main_window_proc(win_window* w, uint32_t message, win_wparam wparam,
                            win_lparam lparam) {
  crt_record* crt = crt_of(w);
  switch (message) {
    case WIN_CREATE:
      win_set_window_long(w, MAIN_LONG_SHIFT, 0);
      win_set_window_long(w, MAIN_LONG_MESSAGE, 0);
      return 0;
    case WIN_DESTROY:
      // The shell's own window stands for the display model's last window.
      if (w == main_own_window) {
        main_own_window = nullptr;
        KX_call_quit_fct();
      }
      break;
    case WIN_MOVE:
    case WIN_PAINT:
    case WIN_MENU_SELECT:
      main_redraw_crt(crt);
      break;
    case WIN_ERASE_BACKGROUND:
      if (crt == nullptr) break;  // nothing draws it: let the background show
      main_redraw_crt(crt);
      // Answering 1 stops the default handler from erasing over what was just drawn.
      return 1;
    case WIN_SIZE:
      if (crt == nullptr) break;
      // Restored or maximised: the client width and height from lparam, each masked to 16 bits,
      // resize the CRT; minimising only marks it, keeping its size.
      if (wparam == WIN_SIZE_RESTORED || wparam == WIN_SIZE_MAXIMIZED) {
        set_minimised(crt, 0);
        resize(crt, win_lparam_x(lparam) & 0xFFFF, win_lparam_y(lparam) & 0xFFFF);
        main_redraw_crt(crt);
        return 0;
      }
      if (wparam == WIN_SIZE_MINIMIZED) {
        set_minimised(crt, 1);
        return 0;
      }
      break;
    case WIN_SHOW: {
      win_rect r;
      // Only when being shown (wparam non-zero): the zoom option is set before the resize to the
      // client's right and bottom edges.
      if (wparam && crt && win_get_client_rect(w, &r)) {
        crt_window_info* info = info_of(crt);
        if (info && kx_display) {
          kx_display->window_info_set_zoom(info, KX_options.zoom);
        }
        set_minimised(crt, 0);
        resize(crt, r.right, r.bottom);
        main_redraw_crt(crt);
      }
      break;
    }
    case WIN_SET_CURSOR: {
      win_point p;
      crt_window_info* info = info_of(crt);
      // Inside the client area the glue may show its own cursor; when it does, answering 1 keeps
      // the default cursor from being set.
      if ((lparam & 0xFFFF) == WIN_HT_CLIENT && info && kx_window_glue &&
          win_get_cursor_pos(&p) && kx_window_glue->ntwnd_show_cursor(info, p.x, p.y)) {
        return 1;
      }
      break;
    }
    case WIN_NC_PAINT:
      if (!focus_once) {
        focus_once = 1;
        win_set_focus(w);
      }
      break;
    case WIN_KEY_DOWN:
      key_down(w, crt, wparam, lparam);
      break;
    case WIN_KEY_UP:
      // Only a Shift release clears the mark; any key release replaces the remembered message, so
      // a later move no longer counts as a drag.
      if (wparam == WIN_VK_SHIFT && win_get_window_long(w, MAIN_LONG_SHIFT)) {
        win_set_window_long(w, MAIN_LONG_SHIFT, 0);
      }
      win_set_window_long(w, MAIN_LONG_MESSAGE, WIN_KEY_UP);
      break;
    case WIN_CHAR:
      if (!KX_input_char(static_cast<uint16_t>(wparam))) KX_main_iteration();
      break;
    case WIN_COMMAND:
      if ((wparam & 0xFFFF) == MAIN_CMD_EXIT) {
        exit_command();
        return 0;
      }
      if ((wparam & 0xFFFF) == MAIN_CMD_REFRESH) main_redraw_crt(crt);
      break;
    case WIN_SYS_COMMAND: {
      const char* name = window_name(crt);
      // The low four bits are masked off before comparing; a close of a named window goes through
      // the glue and is not passed to the default handler.
      if ((wparam & 0xFFF0) == WIN_SC_CLOSE && name != nullptr &&
          kx_window_glue != nullptr) {
        kx_window_glue->ntwnd_destroy_window(name);
        return 0;
      }
      break;
    }
    case WIN_LBUTTON_DOWN:
    case WIN_MBUTTON_DOWN:
    case WIN_RBUTTON_DOWN:
      // Capture keeps moves and the release coming to this window while the button is held.
      win_set_capture(w);
      remember(w, message, wparam, lparam);
      hand_button(crt, wparam, lparam);
      break;
    case WIN_LBUTTON_UP:
    case WIN_MBUTTON_UP:
    case WIN_RBUTTON_UP:
      win_release_capture();
      // Forgetting the press ends the drag for WIN_MOUSE_MOVE.
      win_set_window_long(w, MAIN_LONG_MESSAGE, 0);
      hand_button(crt, wparam, lparam);
      break;
    case WIN_MOUSE_MOVE:
      // A move with no button, Shift or Control held is ignored.
      if (crt == nullptr || main_map_mouse_keys(wparam) == 0) break;
      make_current(crt);
      // During a drag the latest position replaces the press's stored lparam.
      if (is_button_down(win_get_window_long(w, MAIN_LONG_MESSAGE))) {
        win_set_window_long(w, MAIN_LONG_LPARAM, lparam);
      }
      hand_pointer(crt, wparam, lparam);
      break;
    case WIN_QUERY_NEW_PALETTE:
      return palette_changed(w);
    case WIN_PALETTE_CHANGED:
      // A palette change this window caused itself needs no realizing.
      if (reinterpret_cast<win_window*>(wparam) == w) return 0;
      return palette_changed(w);
    default:
      break;
  }
  return win_def_window_proc(w, message, wparam, lparam);
}

// Puts both file-wide flags back to zero between tests.
void main_window_reset_for_tests() {
  help_toggle = 0;
  focus_once = 0;
}
