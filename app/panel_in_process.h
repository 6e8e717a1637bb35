// Tests and benchmarks: the panel started inside the calling process in the
// order the shell starts it, on SDL's offscreen driver, without the message
// loop: the caller runs the main iterations itself, on a clock it moves.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "app/panel_services.h"
#include "platform/os/time_base.h"
#include "kernel/input/input.h"
#include "kernel/main/body.h"
#include "kernel/main/kernel_services.h"
#include "kernel/main/options.h"
#include "kernel/shell/shell.h"
#include "platform/win/window.h"
#include "support/mosk/mosk.h"
#include "support/util/msg.h"

namespace panel_in_process {

// Milliseconds of the injected clock.
inline int64_t clock_ms = 0;
inline int64_t clock() { return clock_ms; }

// Starts the panel with the given options (argv[0] is the program's name) and
// runs its first iteration, which shows frame MAIN. False when no window
// system can be opened. The panel starts once per process: test suites that
// share a program share its panel, and a later call gives the first's answer.
inline bool start_once(int argc, char** argv);
inline bool start(int argc, char** argv) {
  static const bool started = start_once(argc, argv);
  // A suite in between may have taken the services away (installing them
  // again keeps the same records).
  if (started) panel_install_services();
  return started;
}
// Set before the start, the panel opens on the display of the environment
// (an Xvfb of the test's own) in place of SDL's offscreen driver.
inline bool on_display = false;
inline bool start_once(int argc, char** argv) {
  if (!on_display) unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("SDL_VIDEODRIVER");
  KX_set_tick_source(clock);
  KX_reset_time_base();
  panel_install_services();
  mosk_terminate(0);
  if (kx_app) kx_app->KX_init_mosk();
  main_build_argv(nullptr, argc, argv);
  KX_parse_options(main_argc, main_argv);
  if (kx_graphics) kx_graphics->kxgl_init();
  if (main_register_class() == 0) return false;
  const int windows = win_init();
  main_report_window_errors();
  if (!windows) return false;
  KX_body_start();
  KX_body_comm_setup();
  if (kx_display) kx_display->KX_set_window_create_fct(main_create_window);
  KX_set_quit_fct([] {});
  if (kx_display) kx_display->install_window_functions();
  if (kx_display) kx_display->KX_init_display_once();
  KX_body_init_load();
  KX_main_iteration();
  return true;
}

// Moves the clock on by ms and runs one iteration.
inline void step(int64_t ms) {
  clock_ms += ms;
  KX_main_iteration();
}

// Runs iterations 1/60 s apart until the clock has moved on by ms.
inline void run_for(int64_t ms) {
  for (int64_t done = 0; done < ms; done += 16) step(16);
}

// For benchmarks, which measure the run and not the start: the panel started
// with the options and run on for a second, past its start-up drawing, with
// every instrument moving. Later calls give the first's answer.
inline bool start_and_settle(int argc, char** argv) {
  static const bool settled = [&] {
    if (!start(argc, argv)) return false;
    run_for(1000);
    return true;
  }();
  return settled;
}

// The panel of the whole test program: started by the first suite that
// asks, shared by the others (a process starts it only once).
inline bool start_once() {
  static char name[] = "panel";
  static char* argv[] = {name, nullptr};
  return start(1, argv);
}

}  // namespace panel_in_process
