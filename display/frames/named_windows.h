// Named windows: the display windows the runtime knows by name, their OS
// windows made on first use through a creator, the count of windows made,
// and the end of the run when the last one is destroyed.
#pragma once

#include <cstdint>

struct win_window;

using window_creator_fn = win_window* (*)();

struct window_record {
  win_window* window;  // null until made
  char* name;
  window_creator_fn creator;  // null: the create-window function
  window_record* next;
  window_record* previous;
};

// Read by the shell's message loop; set by Exit_Re.
extern int32_t KX_exit_flag;

window_record* KX_find_named_window(const char* name);
win_window* KX_named_window_handle(const char* name);
window_record* KX_named_window_record(const char* name);
win_window* KX_get_named_window(const char* name);
void KX_set_window_creator(const char* name, window_creator_fn creator);
void KX_set_window_create_fct(window_creator_fn create);
// Forgets the window's CRTs and record; the last window gone calls the
// quit function. 1 when a window was destroyed.
int KX_destroy_named_window(const char* name);
// Windows made through this module and not yet destroyed.
int32_t KX_named_window_count();
void KX_quit_no_windows();

// Action routines.
int Destroy_Window(const char* name);
int Appear_Window(const char* name);
[[noreturn]] void Exit_Re(const char* name);

// Tests only: no records, no create-window function, count 0.
void KX_named_windows_reset_for_tests();
