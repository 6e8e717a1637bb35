// The program's entry and main window: start-up in its fixed order, the
// window class of every display window, the timers that drive the main
// iteration, and the message loop.
#pragma once

#include <pthread.h>
#include <semaphore.h>

#include <cstdint>

#include "platform/win/window.h"

struct crt_record;

// The program: start-up, the message loop, the wait for the media
// controllers. Returns 0 when start-up fails or a stop signal ended the
// loop, else the exit code the loop ended with.
int kx_shell_main(int argc, char** argv);

// ---- Argument vector ----
constexpr int kMainArgvSlots = 255;
extern int main_argc;
extern char* main_argv[kMainArgvSlots];
// Entry 0: the executable's file name without directory and extension, lower
// case (module is its path; null: the running executable); then argv[1..] as
// they are. Words beyond the vector's 254 are refused with a message.
void main_build_argv(const char* module, int argc, char** argv);

// ---- Window class "OutputWClass" ----
// Window longs, by byte offset.
enum : int {
  MAIN_LONG_CRT = 0,
  MAIN_LONG_SHIFT = 4,
  MAIN_LONG_MESSAGE = 8,
  MAIN_LONG_WPARAM = 12,
  MAIN_LONG_LPARAM = 16,
  MAIN_LONG_BYTES = 20,
};
enum : uint16_t { MAIN_CMD_EXIT = 202, MAIN_CMD_REFRESH = 203 };

uint16_t main_register_class();
win_result main_window_proc(win_window* window, uint32_t message, win_wparam wparam,
                            win_lparam lparam);
uint8_t main_map_mouse_keys(win_wparam key_flags);
// The special key code of a key (0 for none); Delete depends on Shift.
uint16_t main_special_key_code(uint32_t key, bool shift_down);
void main_redraw_crt(crt_record* crt);
win_window* main_create_window();
// Prints what the window system answered to the window layer's last failing
// call, one "Window system: ..." line per failure; the window layer keeps
// it and prints nothing itself.
void main_report_window_errors();
void main_quit();
// The window the shell opens itself when no display model makes windows;
// closing it ends the run as closing the last display window does.
extern win_window* main_own_window;

// ---- Timers ----
// The main timer's period for a display refresh rate (0 or less: none).
uint32_t main_timer_period(int refresh_rate);
int main_start_timers();
void main_timer_proc(win_window* window, uint32_t message, uintptr_t id, uint32_t time);
extern uintptr_t main_timer_id;
extern uintptr_t main_poll_timer_id;

// ---- Media controllers ----
// Whatever starts a controller thread records it here; after the loop the
// shell stops each recorded controller and waits for its thread.
struct main_controller_thread {
  pthread_t thread;
  int set;
};
extern main_controller_thread main_audio_thread;
extern main_controller_thread main_video_thread;
void main_wait_for_controllers();
// Serialises the creation of media players.
extern sem_t main_player_semaphore;

// Tests only: the shell's state before start-up.
void main_reset_for_tests();
void main_window_reset_for_tests();
