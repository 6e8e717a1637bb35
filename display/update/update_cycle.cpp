/*
 * Runs the display half of each main iteration. KX_update_all_crts walks the CRTs and has
 * KX_redraw_crt draw each dirty, shown one inside a damage pass. draw_again is the pass's way to
 * draw the CRT once more in full. bookkeeping then advances the iteration clock and counter,
 * measures the redraw rate for the overlay and paces the loop to the set period. Everything shares
 * the one cycle_state: bookkeeping clears its per-iteration fields (redraw count, window
 * selection, background change) at the end, so anything that reads them must run before it. The
 * window layer is reached only through the optional window_functions set at start-up.
 */
#include "display/update/update_cycle.h"

#include <cstdlib>
#include <cstring>

#include "display/media/media_records.h"
#include "display/model/class_record.h"
#include "display/model/crt_record.h"
#include "display/model/crt_window_info.h"
#include "display/update/damage.h"
#include "display/model/display_hooks.h"
#include "display/update/flashing.h"
#include "display/model/frame_tables.h"
#include "display/update/redraw.h"
#include "display/update/static_pictures.h"
#include "display/update/update_links.h"
#include "display/update/update_state.h"
#include "display/update/user_draw.h"
#include "graphics/port/font_front.h"
#include "platform/os/time_base.h"
#include "graphics/kxgl/flat_api.h"
#include "kernel/events/events.h"
#include "kernel/input/input_devices.h"
#include "kernel/main/body.h"
#include "kernel/main/options.h"
#include "kernel/main/runtime_flags.h"
#include "support/util/msg.h"

// Set while drawing to ask for a rerun; KX_update_all_crts clears it before the one rerun it
// allows.
uint8_t KX_run_again = 0;
// Nonzero makes damage_certain report false.
uint8_t KX_draw_rates_in_use = 0;
float KX_pixel_scale_x = 1.0f;
float KX_pixel_scale_y = 1.0f;

namespace {

// Through these the window layer is told to select, flush and resize a
// CRT's window; the program sets them at start-up (null: none).
struct window_functions {
  // The driver it returns is not used here; it is called once per iteration before the first CRT
  // is looked at, and again before each CRT that is drawn.
  Kxgl_Driver* (*select_window)(crt_window_info* info);
  // Called after each CRT's redraw, once KX_damage_end (and any second pass) is done and before
  // KX_damage_finish.
  void (*redraw_done)();
  // Called from bookkeeping, and only for an iteration that redrew at least one CRT.
  void (*iteration_done)();
  void (*viewport_changed)(crt_window_info* info);
  // When set, it takes the period Set_Iteration_Msecs is given, in place of the cycle's own
  // pacing.
  void (*iteration_period)(int32_t msecs);
};
window_functions window_fcts = {};

constexpr int32_t kBufferIdSetting = 5;
constexpr int32_t kSmoothPolygonsSetting = 7;
// Period applied while no CRT could be drawn because every window was minimised.
constexpr int32_t kThrottleMsecs = 20;
// Blank overlay: a 16-character label, then the rate field at column 16 (9 characters) and the
// redraw count at column 25 (5 characters).
constexpr char kOverlayText[] = "Redraw rate/cnt:              ";
static_assert(sizeof kOverlayText == 31, "the overlay is 30 characters");
constexpr int kRateColumn = 16;
constexpr int kCountColumn = 25;

struct cycle_state {
  // Off (KX_enable_crt_update) makes KX_update_all_crts return at once, skipping even bookkeeping,
  // so the counter stops and deferred frame loads wait.
  uint8_t crt_update = 1;
  // Off, only CRTs whose draw flags carry KX_DRAW_BELOW_DIRTY are drawn.
  uint8_t extra_draw = 1;
  uint8_t clear_before = 0;
  // Nonzero while the overlay is shown; rate_ready turns on once the first rate is written, and
  // only from then on are redraw counts written into the overlay.
  int32_t rate_display = 0;
  uint8_t rate_ready = 0;
  // CRT redraws in the current iteration; bookkeeping returns this count and zeroes it.
  int32_t redraws = 0;
  uint8_t window_selected = 0;
  // Taken from the last CRT reached; an iteration with a background change adds no redraw time or
  // count to the rate.
  uint8_t background_change = 0;
  // Start of the previous iteration, which pace measures from.
  time_val previous_time{};
  // Milliseconds per iteration; zero or less means no waiting.
  int32_t period = 0;
  int32_t saved_period = 0;
  uint8_t throttled = 0;
  // Running sums for the rate: all iteration time, time of iterations that redrew, and redraws
  // counted; all three restart each time a rate is written.
  time_val rate_iteration_time{};
  time_val rate_redraw_time{};
  int32_t rate_count = 0;
  // Thresholds a rate must pass before it is written, checked in account_rate.
  int32_t min_seconds = 2;
  int32_t min_redraw_msecs = 250;
  int32_t min_count = 5;
  char overlay[sizeof kOverlayText] = "Redraw rate/cnt:              ";
  int32_t display_started = 1;  // 1: not yet
  // Nonzero while the KX_run_again rerun runs, which blocks a further one.
  int32_t rerun_depth = 0;
};
cycle_state state;

bool minimised(const crt_record* crt) { return crt->window && crt->window->minimised; }

void select_window(crt_record* crt) {
  if (window_fcts.select_window && crt->window) window_fcts.select_window(crt->window);
}

// The text is a fixed-width overlay: a field is written over its columns
// without the terminator, and never past the end.
void write_at(int column, const char* text, size_t width) {
  // Example: the count at column 25 has room for 30 - 25 = 5 characters, enough for a redraw count
  // kept under 10000.
  const size_t room = sizeof kOverlayText - 1 - static_cast<size_t>(column);
  size_t n = strlen(text);
  if (n > width) n = width;
  if (n > room) n = room;
  memcpy(state.overlay + column, text, n);
}

// Whole milliseconds; microseconds below 1000 are dropped.
int64_t msecs_of(const time_val& t) { return static_cast<int64_t>(t.sec) * 1000 + t.usec / 1000; }

// Called only while the rate is displayed. Iteration time always accumulates, but an iteration
// with no redraw or with a background change stops there. A redraw is counted only while no rate
// is due, so the redraw that makes one due divides the earlier count by a redraw time that
// includes its own delta.
void account_rate(const time_val& delta, int32_t redraws) {
  KX_time_add(&state.rate_iteration_time, &delta, &state.rate_iteration_time);
  if (redraws <= 0 || state.background_change) return;
  KX_time_add(&state.rate_redraw_time, &delta, &state.rate_redraw_time);
  const bool due = state.rate_iteration_time.sec >= state.min_seconds && state.rate_count >= state.min_count &&
                   msecs_of(state.rate_redraw_time) > state.min_redraw_msecs;
  if (!due) {
    ++state.rate_count;
    return;
  }
  // Example from the tests: 19 redraws counted over 2000 ms of redraw time give 19 / 2.0 = 9.5,
  // written as "  9.5 Hz/", which fills exactly the 9 columns from 16 to 25.
  const double seconds = static_cast<double>(msecs_of(state.rate_redraw_time)) / 1000.0;
  char rate[32];
  snprintf(rate, sizeof rate, " %4.1f Hz/", state.rate_count / seconds);
  write_at(kRateColumn, rate, kCountColumn - kRateColumn);
  state.rate_ready = 1;
  // Both sums and the count start over, so each rate covers only the time since the previous one.
  state.rate_iteration_time = state.rate_redraw_time = time_val{};
  state.rate_count = 0;
}

// Waits out the rest of the period, measured from the previous iteration's start, to which
// bookkeeping has just moved previous_time. Example: with a period of 50 ms, 30 ms elapsed waits
// 20 ms and 60 ms elapsed waits nothing.
void pace() {
  if (state.period <= 0) return;
  time_val now, elapsed;
  KX_get_time(&now);
  KX_time_subtract(&now, &state.previous_time, &elapsed);
  // Seconds are capped at 60 before multiplying, so a long gap still gives a small product and no
  // wait for any period under a minute.
  const int64_t seconds = elapsed.sec > 60 ? 60 : elapsed.sec;
  const int64_t msecs = seconds * 1000 + elapsed.usec / 1000;
  if (msecs < state.period) KX_wait_msecs(static_cast<int32_t>(state.period - msecs));
}

// Closes the iteration and returns how many CRTs it redrew. The order matters. previous_time must
// take the old iteration time before it is replaced, since both the rate delta and pace measure
// from it. account_rate must read redraws and background_change before they are cleared at the
// end.
int32_t bookkeeping() {
  const int32_t redraws = state.redraws;
  if (window_fcts.iteration_done && redraws > 0) window_fcts.iteration_done();
  kx_update_links->do_deferred_frame_loads();
  state.previous_time = KX_iteration_time;
  KX_get_time(&KX_iteration_time);
  time_val delta;
  KX_time_subtract(&KX_iteration_time, &state.previous_time, &delta);
  // Advanced even when nothing was redrawn, so it counts iterations, not redraws.
  KX_iteration_counter = KX_next_iteration(KX_iteration_counter);
  if (state.rate_display) account_rate(delta, redraws);
  pace();
  state.redraws = 0;
  state.window_selected = 0;
  state.background_change = 0;
  return redraws;
}

// Counts every redraw of a windowed CRT, cycling from 0 to 9999, but writes the count into the
// overlay only once a first rate is there.
void count_redraw(crt_record* crt) {
  crt_window_info* info = crt->window;
  if (!info) return;
  info->redraw_count = (info->redraw_count + 1) % 10000;
  if (state.rate_ready) {
    char count[16];
    snprintf(count, sizeof count, "%d", info->redraw_count);
    // The count field runs to the end of the overlay: 5 columns, enough for four digits.
    write_at(kCountColumn, count, sizeof kOverlayText - 1 - kCountColumn);
  }
}

// Draws the overlay inside its own damage scope, with a pixel-unit world that reaches half a pixel
// past each edge and has its origin at the viewport's corner. It fills a 332x24 background and
// writes the text over it. The matrix push and pop leave the CRT's transform as it was.
void draw_redraw_rate(crt_record* crt) {
  damage_scope scope;
  KX_damage_overlay_begin(&scope);
  const Pixel_Rect& v = crt->viewport;
  KX_prim_push_matrix();
  KX_prim_set_viewport(v.x1, v.x2, v.y1, v.y2);
  KX_prim_set_world_window(-0.5f, v.x2 - v.x1 + 0.5f, -0.5f, v.y2 - v.y1 + 0.5f);
  KX_prim_load_identity();
  KX_set_overlay_back_color();
  KX_use_solid_texture(0);
  KX_prim_fill_rect(0, 0, 332, 24);
  KX_set_overlay_text_color();
  KX_select_font(-1, 0);
  KX_draw_text(0, 0, state.overlay);
  KX_prim_pop_matrix();
  KX_damage_overlay_end(&scope);
}

// Runs once per first pass; draw_again calls draw_redraw_rate directly, so a repeated pass is not
// counted twice.
void KX_draw_redraw_rate(crt_record* crt) {
  count_redraw(crt);
  draw_redraw_rate(crt);
}

// What the CRT asked for at the start of its redraw: a second pass over
// damage the first could not know asks for it again.
struct crt_request {
  uint32_t dirty;
  uint8_t draw_flags;
  uint32_t repaint_layers;
};
// Filled by KX_redraw_crt just before KX_damage_begin; it holds meaning only during that CRT's
// damage pass.
crt_request first_pass_request{};

// Given to KX_damage_end as the way to draw the CRT once more. It swaps the first pass's request
// in, draws, then puts back what the first pass left, so the CRT's fields afterwards are as if
// only one pass had run.
void draw_again(crt_record* crt) {
  const crt_request after{crt->dirty, crt->draw_flags, crt->repaint_layers};
  crt->dirty = first_pass_request.dirty;
  // Drawn as a whole redraw draws it, so that nothing rests on what the
  // first pass worked out.
  crt->draw_flags = first_pass_request.draw_flags | KX_DRAW_FULL_UPDATE;
  crt->repaint_layers = first_pass_request.repaint_layers;
  KX_prim_reset_matrices();
  KX_reset_draw_attributes();
  crt->draw(crt);
  // The CRT draw ends here, so no layer counts as cleared for what follows.
  KX_cleared_layers = 0;
  crt->dirty = after.dirty;
  crt->draw_flags = after.draw_flags;
  crt->repaint_layers = after.repaint_layers;
  // The overlay goes over the new pass without another redraw being counted.
  if (state.rate_display) draw_redraw_rate(crt);
}

// The redraw clears and repaints every layer of the CRT.
bool repaints_whole_layer(const crt_record* crt) {
  // Example: mask 0b11 with repaint_layers 0b111 and dirty 0b11 passes, while dirty 0b01 fails. A
  // zero mask never passes, and neither does any layer already cleared or clearing before the
  // redraw.
  const uint32_t mask = crt->layer_mask;
  return mask && (crt->repaint_layers & mask) == mask && (crt->dirty & mask) == mask &&
         (crt->draw_flags & KX_DRAW_ERASE) && (crt->draw_flags & KX_DRAW_PROPAGATE) && KX_cleared_layers == 0 &&
         !state.clear_before;
}

// Nothing draws in ways the damage record cannot follow.
bool damage_certain(const crt_record* crt) {
  // Together these allow only one parentless root CRT, single-buffered, with plain orientation and
  // no forced full or background redraw.
  return !crt->parent && KX_first_crt() == crt && !KX_next_crt(crt) && !KX_double_buffering() &&
         !KX_draw_rates_in_use && !kx_update_links->help_mode_on() && !(crt->view_flags & (KX_VIEW_ROTATED | KX_VIEW_MIRRORED)) &&
         !(crt->draw_flags & (KX_DRAW_FULL_UPDATE | KX_DRAW_BACKGROUND_CHANGED));
}

}  // namespace

// Returns 1 when bookkeeping found redraws, else 0. A rerun's own bookkeeping has already taken
// and cleared the redraws before it, and returning early with updates off gives 0.
int KX_update_all_crts() {
  // Returns before bookkeeping, so there is no clock, counter, deferred load or pacing in this
  // iteration.
  if (!state.crt_update) return 0;
  bool handled = false;
  for (crt_record* c = KX_first_crt(); c; c = KX_next_crt(c)) {
    if (minimised(c)) continue;
    // Any CRT whose window is not minimised ends the throttle and gives the saved period back
    // before pacing.
    if (state.throttled) {
      state.period = state.saved_period;
      state.throttled = 0;
    }
    KX_redraw_crt(c);
    // Counts as handled even when KX_redraw_crt then finds nothing to draw; only minimised windows
    // leave it false.
    handled = true;
  }
  // Over what was just drawn: the controllers' newest video frames.
  if (handled) KX_paint_media_pictures();
  // Saved once: a second throttled iteration would otherwise save the
  // throttle's own period and never give the old one back.
  if (!handled && KX_first_crt() && !state.throttled) {
    state.saved_period = state.period;
    state.period = kThrottleMsecs;
    state.throttled = 1;
  }
  // One more run at most: a change made while drawing asks for one more,
  // not for an endless chain.
  if (KX_run_again && state.rerun_depth == 0) {
    KX_run_again = 0;
    ++state.rerun_depth;
    // The rerun runs its own bookkeeping, so the iteration counter advances twice in such an
    // iteration.
    KX_update_all_crts();
    --state.rerun_depth;
  }
  return bookkeeping() > 0;
}

// A CRT with no valid viewport is skipped before it can select the window; a hidden or clean one
// still selects it.
void KX_redraw_crt(crt_record* crt) {
  if (!crt || !crt->viewport_valid) return;
  // The first drawable CRT of an iteration selects its window and updates the colour map, whether
  // or not it is then drawn.
  if (!state.window_selected) {
    state.window_selected = 1;
    select_window(crt);
    KX_update_colormap();
  }
  // Recorded for every CRT reached, even hidden or clean ones; the last one's value is what
  // account_rate sees.
  state.background_change = crt->draw_flags & KX_DRAW_BACKGROUND_CHANGED;
  if ((crt->state_flags & KX_HIDDEN) || !crt->dirty) return;
  if (!state.extra_draw && !(crt->draw_flags & KX_DRAW_BELOW_DIRTY)) return;
  if (crt->window) kxgl_set_setting(kBufferIdSetting, crt->window->buffer_id);
  select_window(crt);
  KX_prim_reset_matrices();
  KX_reset_draw_attributes();
  // Clearing every layer first marks all of them cleared, which also keeps repaints_whole_layer
  // false.
  if (state.clear_before) {
    KX_prim_begin_viewport(&crt->viewport, nullptr);
    KX_clear_layers(0xFFFFFFFFu);
    KX_cleared_layers = 0xFFFFFFFFu;
    KX_prim_end_viewport();
  }
  ++state.redraws;
  damage_pass pass;
  // Saved before the pass can change these fields, so that draw_again can replay the original
  // request.
  first_pass_request = {crt->dirty, crt->draw_flags, crt->repaint_layers};
  KX_damage_begin(crt, repaints_whole_layer(crt), damage_certain(crt), state.rate_display != 0, &pass);
  KX_draw_crt_pass(crt);
  if (state.rate_display) KX_draw_redraw_rate(crt);
  kx_update_links->draw_help_outlines(crt);
  // The damage module may call draw_again here; the flush through redraw_done comes only after
  // both passes.
  KX_damage_end(crt, &pass, draw_again);
  if (window_fcts.redraw_done) window_fcts.redraw_done();
  KX_damage_finish();
  KX_reset_draw_attributes_and_layer();
}

// Per-iteration object updates; among them, the user tests mark nodes for an erase redraw.
void KX_update_objects() {
  KX_update_flashing();
  if (kx_display_hooks) kx_display_hooks->update_ppis();
  kx_update_links->update_collectors();
  kx_update_links->update_receive_plugs();
  KX_run_user_tests();
  if (kx_draw_rates) kx_draw_rates->tick();
}

// Draws the root CRT at once, outside the damage pass. The damage record is forgotten first, and
// afterwards the CRT is marked fully dirty again so that the next cycle redraws it.
void KX_draw_root_crt_now() {
  crt_record* crt = KX_root_crt;
  if (!crt || !crt->viewport_valid || (crt->state_flags & KX_HIDDEN)) return;
  KX_set_gnode_dirty(crt, KX_REDRAW_FULL_UPDATE);
  KX_damage_forget();
  KX_update_colormap();
  KX_prim_reset_matrices();
  KX_reset_draw_attributes();
  crt->draw(crt);
  KX_cleared_layers = 0;
  KX_reset_draw_attributes_and_layer();
  KX_set_gnode_dirty(crt, KX_REDRAW_FULL_UPDATE);
}

// Turning it off marks the CRT for an erase redraw (the tests see KX_DRAW_ERASE set), since its
// layers are no longer cleared for it.
void KX_set_clear_before_redraw(crt_record* crt, uint8_t on) {
  state.clear_before = on;
  if (!on && crt) KX_set_gnode_dirty(crt, KX_REDRAW_ERASE);
}

// Starts the overlay over, with blank text and no rate until account_rate's thresholds pass again;
// the running sums are not reset here.
void KX_show_redraw_rate() {
  state.rate_display = 1;
  state.rate_ready = 0;
  memcpy(state.overlay, kOverlayText, sizeof kOverlayText);
  KX_prepare_overlay();
}

void KX_hide_redraw_rate() { state.rate_display = 0; }
void KX_set_extra_draw(uint8_t on) { state.extra_draw = on; }

void KX_set_redraw_rate_limits(int32_t seconds, int32_t msecs, int32_t count) {
  state.min_seconds = seconds;
  state.min_redraw_msecs = msecs;
  state.min_count = count;
}

void KX_set_pixel_scale(float sx, float sy) {
  // A zero divisor would turn every viewport into infinities.
  if (sx != 0) KX_pixel_scale_x = sx;
  if (sy != 0) KX_pixel_scale_y = sy;
}

// The body runs once per process, and once more after KX_update_cycle_reset_for_tests.
void KX_init_display_once() {
  if (state.display_started != 1) return;
  state.display_started = 0;
  if (KX_options.psmooth) {
    kxgl_set_setting(kSmoothPolygonsSetting, 1);
    // Read back to learn whether the platform took the setting.
    if (kxgl_get_setting(kSmoothPolygonsSetting) != 1) {
      // Its catalogue row lies outside its set: printed as it stands.
      KX_PRINT_ERROR("Anti-aliased polygons are not supported on this platform.\n");
    }
  }
  if (KX_options.hardinput) {
    KX_init_input_devices();
    KX_open_input_devices();
  }
  KX_gopen(KX_display_signature);
  if (KX_proto_description) {
    KX_register_font_table(KX_proto_description->fonts, KX_proto_description->font_count);
    KX_add_frame_colors(KX_proto_description, 0);
  }
  if (!KX_options.norefresh) KX_show_redraw_rate();
  KX_set_extra_draw(KX_options.no_extra_draw ? 0 : 1);
  // Only when the variable exists; the literal text "$YRT_CHANNEL_PATHS" is passed, not the
  // variable's value.
  if (KX_comm_table && KX_comm_table->def_chan_path && getenv("YRT_CHANNEL_PATHS")) {
    KX_comm_table->def_chan_path("$YRT_CHANNEL_PATHS");
  }
  KX_init_device_attributes();
}

void KX_set_select_window_fct(Kxgl_Driver* (*fn)(crt_window_info* info)) { window_fcts.select_window = fn; }

void KX_set_redraw_done_fcts(void (*redraw_done)(), void (*iteration_done)()) {
  window_fcts.redraw_done = redraw_done;
  window_fcts.iteration_done = iteration_done;
}

void KX_set_redraw_done_fct(void (*redraw_done)()) { window_fcts.redraw_done = redraw_done; }
void KX_set_viewport_changed_fct(void (*fn)(crt_window_info* info)) { window_fcts.viewport_changed = fn; }
void KX_set_iteration_msecs_fct(void (*fn)(int32_t msecs)) { window_fcts.iteration_period = fn; }

void KX_window_viewport_changed(crt_window_info* info) {
  if (window_fcts.viewport_changed) window_fcts.viewport_changed(info);
}

// With a period function set, the window layer takes the period and state.period stays as it was;
// otherwise pace uses it. The window name appears only in the trace.
void Set_Iteration_Msecs(const char* window_name, int32_t msecs) {
  if (KX_logic_traced()) {
    KX_print_trace_prefix();
    KX_PRINT_TRACE("Set_Iteration_Msecs( \"%s\", %d )\n", window_name ? window_name : "", msecs);
  }
  if (window_fcts.iteration_period) {
    window_fcts.iteration_period(msecs);
  } else {
    state.period = msecs;
  }
}

// The window name is ignored: the switch covers all CRTs.
void KX_enable_crt_update(const char*, uint8_t on) { state.crt_update = on; }

const char* KX_redraw_rate_text() { return state.overlay; }
int32_t KX_get_iteration_msecs() { return state.period; }

// Also forgets the damage record and the static pictures, so that nothing from a previous test
// carries over.
void KX_update_cycle_reset_for_tests() {
  state = cycle_state{};
  window_fcts = {};
  KX_run_again = 0;
  KX_draw_rates_in_use = 0;
  KX_pixel_scale_x = KX_pixel_scale_y = 1.0f;
  KX_damage_forget();
  KX_forget_static_pictures();
}
