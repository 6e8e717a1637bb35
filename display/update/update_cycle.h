// The update cycle: the display half of every main iteration. Every CRT
// whose window is shown and whose tree is dirty is redrawn, then the
// iteration's bookkeeping runs (deferred frame loads, the iteration clock and
// counter, the redraw-rate measurement, pacing). Also the per-iteration
// object updates, the one-time display start-up and the window functions.
#pragma once

#include <cstdint>

struct crt_record;
struct crt_window_info;
struct Kxgl_Driver;

// A pass that changed a viewport or a draw rate asks for a second run over
// the CRTs in the same iteration.
extern uint8_t KX_run_again;
extern uint8_t KX_draw_rates_in_use;
// Divisors from window pixels to viewport units.
extern float KX_pixel_scale_x, KX_pixel_scale_y;

int KX_update_all_crts();
void KX_redraw_crt(crt_record* crt);
void KX_update_objects();
void KX_draw_root_crt_now();
void KX_set_clear_before_redraw(crt_record* crt, uint8_t on);
void KX_show_redraw_rate();
void KX_hide_redraw_rate();
void KX_set_extra_draw(uint8_t on);
void KX_set_redraw_rate_limits(int32_t seconds, int32_t msecs, int32_t count);
void KX_set_pixel_scale(float sx, float sy);
void KX_init_display_once();

void KX_set_select_window_fct(Kxgl_Driver* (*fn)(crt_window_info* info));
void KX_set_redraw_done_fcts(void (*redraw_done)(), void (*iteration_done)());
void KX_set_redraw_done_fct(void (*redraw_done)());
void KX_set_viewport_changed_fct(void (*fn)(crt_window_info* info));
void KX_set_iteration_msecs_fct(void (*fn)(int32_t msecs));
// The window layer told that the CRT's window has a new viewport (nothing
// when no function is set).
void KX_window_viewport_changed(crt_window_info* info);

// Action routines.
void Set_Iteration_Msecs(const char* window_name, int32_t msecs);
void KX_enable_crt_update(const char* window_name, uint8_t on);

// Read by tests and the rate overlay.
const char* KX_redraw_rate_text();
int32_t KX_get_iteration_msecs();

// Tests only: the state at process start (display start-up not run).
void KX_update_cycle_reset_for_tests();
