// Shared between the message loop and the window-system back-end of the
// window layer; nothing outside platform/win includes it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/window.h"

struct win_window {
  uint32_t magic;  // WIN_WINDOW_MAGIC while alive
  std::string class_name;
  win_proc proc;
  uint32_t background;
  std::vector<intptr_t> longs;  // one per 4-byte offset
  uint32_t style;
  std::string title;
  int x, y, width, height;  // client area on the screen
  bool visible;
  bool exposed_once;
  bool needs_paint;
  bool needs_erase;
  void* native;  // the back-end's window
  uint32_t native_id;
  const void* shown_surface = nullptr;  // the back-end surface last shown in full
  const void* memory_seen = nullptr;    // the back-end memory last lent
};

constexpr uint32_t WIN_WINDOW_MAGIC = 0x57494E44;

// Live windows, oldest first.
std::vector<win_window*>& win_live_windows();
// The class registered under the name, or null.
const win_class* win_find_class(const char* name);

// The window system moved the keyboard focus (null: to no window of ours).
void win_focus_changed(win_window* window);

// Kills every timer of the window.
void win_kill_window_timers(win_window* window);

// Appends a message to the posted queue (GUI thread or any thread).
void win_queue_append(const win_msg& msg);

// The failures win_error_text hands out: forgotten when a call begins,
// noted as the back-end meets them.
void win_forget_errors();
void win_note_error(std::string text);

// ---- Back-end ---------------------------------------------------------------
bool win_backend_ready();
// Turns waiting window-system events into queued messages. When none waits,
// waits up to timeout_ms (-1: until one comes) for the first. Returns
// whether it turned at least one event into messages or was woken.
bool win_backend_pump(int timeout_ms);
// Wakes a pump that waits (from any thread).
void win_backend_wake();
bool win_backend_create(win_window* window);
void win_backend_destroy(win_window* window);
void win_backend_show(win_window* window, bool show);
void win_backend_set_title(win_window* window);
void win_backend_set_focus(win_window* window);
void win_backend_capture(bool on);
void win_backend_erase(win_window* window);
// Modifier keys held now, as WIN_MK_SHIFT | WIN_MK_CONTROL.
uint32_t win_backend_modifiers();

// ---- Child rectangles -------------------------------------------------------
// Draws the shown child rectangles of the window over its surface, clipped
// to the area (right and bottom exclusive), before the area is shown.
void win_children_draw_over(win_window* window, const win_rect& area);
// Draws one picture (0x00RRGGBB rows, top row first; null: the rectangle is
// filled white) scaled into `place` of the window's surface, clipped to
// `clip`; with `show`, the clipped part is shown at once.
void win_backend_draw_child(win_window* window, const win_rect& place, const uint32_t* pixels, int width,
                            int height, const win_rect& clip, bool show);
// Wakes the GUI thread's loop from another thread.
void win_wake_loop();
