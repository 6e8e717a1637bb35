// The window-system callbacks, the routing of mouse buttons and the input
// queue.
#include "kernel/input/input.h"

#include <cstring>

#include "kernel/input/mouse_buttons.h"
#include "kernel/main/kernel_services.h"
#include "kernel/main/options.h"
#include "kernel/main/runtime_flags.h"
#include "support/util/mem.h"
#include "support/util/msg.h"

namespace {

// Positional: the order must match the fields of inp_callbacks; KX_input_reset_for_tests restores
// these defaults.
constexpr inp_callbacks initial_callbacks = {
    KX_input_close, KX_input_expose, KX_input_key,          KX_input_char,
    KX_input_vkey,  KX_input_button, KX_input_motion,       KX_input_resize,
    KX_input_cursor_motion, KX_input_resize_float, KX_input_quit,
};

// The callbacks in force: the defaults until the program sets its own.
inp_callbacks callbacks = initial_callbacks;

// Hooks set by the program; while null, hook mouse roles do nothing and word events stop queue
// processing.
kx_user_mouse_fn user_mouse_hook = nullptr;
kx_user_word_fn user_word_hook = nullptr;

// Singly linked FIFO of pending input; released records go onto free_records for reuse by
// KX_input_record_new.
inp_event* queue_head = nullptr;
inp_event* queue_tail = nullptr;
inp_event* free_records = nullptr;
// Masks from the previous button and motion calls, compared with the new ones to find press edges;
// debug_toggle flips on each debug press under testdraw.
uint8_t last_button_mask = 0;
uint8_t last_motion_mask = 0;
uint8_t debug_toggle = 0;

// Special key codes to keysyms.
struct key_code_row {
  uint16_t code;
  uint32_t keysym;
};
// Searched linearly by KX_map_key_code; a code not listed maps to 0.
const key_code_row key_code_table[] = {
    {62, 0xFFFF},   // Delete
    {73, 0xFF51},   // Left
    {74, 0xFF54},   // Down
    {80, 0xFF53},   // Right
    {81, 0xFF52},   // Up
    {99, 0xFF0B},   // Clear
    {161, 0xFF63},  // Insert
    {162, 0xFF50},  // Home
    {163, 0xFF55},  // Prior (Page Up)
    {164, 0xFF57},  // End
    {165, 0xFF56},  // Next (Page Down)
};

crt_record* root_crt() { return kx_display ? kx_display->KX_root_crt() : nullptr; }

// Window y (top-down) to the runtime's bottom-up y, against the root CRT's
// window height; unchanged while no window glue can say that height.
int flip_y(int y) { return kx_window_glue ? kx_window_glue->ntwnd_flip_y(y) : y; }

// True only when the display reports that the pointer event was taken; with no display it is
// false.
bool pointer_event(crt_record* crt, uint8_t held, int x, int y) {
  return kx_display && kx_display->KX_pointer_button_event(crt, held, x, y, 2) != 0;
}

void generate_no_device(int x, int y) {
  if (kx_events) {
    kx_events->Generate_No_Device("", static_cast<float>(x), static_cast<float>(y));
  }
}

// Fills the record with 0x7F bytes before linking it, so a read of a released record sees that
// pattern instead of its old values; reuse clears it again.
void release_record(inp_event* r) {
  memset(r, 0x7F, sizeof *r);
  r->next = free_records;
  free_records = r;
}

void make_root(crt_record* crt) {
  if (kx_display && crt) kx_display->KX_make_root_crt(crt);
}

// The callback's result tells KX_process_input_queue whether to go on; a missing callback yields 0
// and stops it. form 0 picks the integer variant, any other value the float one.
uint8_t dispatch(const inp_event* r) {
  const inp_callbacks& cb = callbacks;
  switch (r->kind) {
    case KX_INP_CLOSE: return cb.close ? cb.close() : 0;
    case KX_INP_CHAR: return cb.character ? cb.character(static_cast<uint16_t>(r->value)) : 0;
    case KX_INP_KEY: return cb.key ? cb.key(r->value) : 0;
    case KX_INP_VKEY: return cb.vkey ? cb.vkey(static_cast<uint16_t>(r->value)) : 0;
    case KX_INP_EXPOSE: return cb.expose ? cb.expose(r->crt) : 0;
    case KX_INP_RESIZE:
      if (r->form == 0) return cb.resize ? cb.resize(r->crt, r->x1, r->x2, r->y1, r->y2) : 0;
      return cb.resize_float ? cb.resize_float(r->crt, r->fx1, r->fx2, r->fy1, r->fy2) : 0;
    case KX_INP_BUTTON: return cb.button ? cb.button(r->mask, r->x1, r->x2) : 0;
    case KX_INP_MOTION:
      if (r->form == 0) return cb.motion ? cb.motion(r->mask, r->x1, r->x2) : 0;
      return cb.cursor_motion ? cb.cursor_motion(r->mask, r->fx1, r->fx2) : 0;
    case KX_INP_WORD:
      if (user_word_hook == nullptr) return 0;
      user_word_hook(r->word);
      return 1;
    default: return 0;
  }
}

// User-input kinds first make their record's window the root; expose, resize and word records
// leave the root as it is.
bool makes_root_first(int32_t kind) {
  return kind == KX_INP_CLOSE || kind == KX_INP_CHAR || kind == KX_INP_KEY ||
         kind == KX_INP_VKEY || kind == KX_INP_BUTTON || kind == KX_INP_MOTION;
}

inp_event* new_record(int32_t kind) {
  inp_event* r = KX_input_record_new();
  r->kind = kind;
  return r;
}

void queue_value(int32_t kind, uint32_t value) {
  inp_event* r = new_record(kind);
  r->value = value;
  KX_input_queue_append(r);
}

// A position is kept in the first pair of corners.
void queue_position(int32_t kind, uint8_t mask, int x, int y) {
  inp_event* r = new_record(kind);
  r->mask = mask;
  r->x1 = x;
  r->x2 = y;
  KX_input_queue_append(r);
}

}  // namespace

// Destroys the root window by its name, or by an empty name when there is no root or no window
// info; returning 0 stops queue processing after a close.
uint8_t KX_input_close() {
  if (KX_trace_logic) {
    if (kx_events) kx_events->KX_print_trace_prefix();
    KX_PRINT_TRACE("\n== USER INPUT ==> ");
  }
  crt_record* root = root_crt();
  crt_window_info* info =
      root && kx_display ? kx_display->crt_window_info_of(root) : nullptr;
  const char* name = info && kx_display ? kx_display->window_info_name(info) : "";
  if (kx_display) kx_display->Destroy_Window(name);
  return 0;
}

uint8_t KX_input_expose(crt_record* crt) {
  if (kx_display && crt) kx_display->KX_refresh_crt(crt, 1);
  return 0;
}

uint8_t KX_input_key(uint32_t keysym) {
  return kx_display && kx_display->KX_keyboard_dispatch_key(keysym) ? 1 : 0;
}

uint8_t KX_input_char(uint16_t c) {
  // Control characters travel as keysyms 0xFF00 + c (Backspace 0xFF08,
  // Return 0xFF0D); everything printable, Latin-1 letters included, as is.
  uint32_t keysym = c;
  // For example 0x0D becomes 0xFF0D and 0x85 becomes 0xFF85, while 0x41 and 0xE9 pass unchanged.
  if (c < 0x20 || (c >= 0x7F && c < 0xA0)) keysym = 0xFF00u + c;
  return KX_input_key(keysym);
}

uint8_t KX_input_vkey(uint16_t code) {
  uint32_t keysym = KX_map_key_code(code);
  // An unmapped code is dropped but returns 1, so the queue keeps going.
  if (keysym == 0) return 1;
  return KX_input_key(keysym);
}

uint8_t KX_input_button(uint8_t mask, int x, int y) {
  KX_route_mouse_button(root_crt(), mask, x, flip_y(y));
  return 0;
}

uint8_t KX_input_button_at(crt_record* crt, uint8_t mask, int x, int y) {
  KX_route_mouse_button(crt, mask, x, flip_y(y));
  return 0;
}

uint8_t KX_input_motion(uint8_t mask, int x, int y) {
  y = flip_y(y);
  bool found = pointer_event(root_crt(), mask, x, y);
  // No-device fires only on the motion where buttons go from none held to some held, with nothing
  // under the pointer and the nodevice option on; mask 0 then 1 fires once, 1 then 1 never.
  if (!found && KX_options.nodevice && mask != 0 && last_motion_mask == 0) {
    generate_no_device(x, y);
  }
  last_motion_mask = mask;
  return 0;
}

// Float positions go to the root's input context without the y flip.
uint8_t KX_input_cursor_motion(uint8_t mask, float x, float y) {
  crt_record* root = root_crt();
  if (root && kx_display) {
    kx_display->KX_pointer_motion_event(kx_display->crt_input_context(root), mask, x, y, nullptr,
                                     nullptr);
  }
  return 0;
}

uint8_t KX_input_resize(crt_record* crt, int x1, int x2, int y1, int y2) {
  return KX_input_resize_float(crt, static_cast<float>(x1), static_cast<float>(x2),
                               static_cast<float>(y1), static_cast<float>(y2));
}

uint8_t KX_input_resize_float(crt_record* crt, float x1, float x2, float y1, float y2) {
  if (kx_display && crt) kx_display->KX_set_crt_viewport(crt, x1, x2, y1, y2);
  return 0;
}

void KX_input_quit() {
  if (kx_display) kx_display->KX_quit_no_windows();
}

void KX_set_close_fct(uint8_t (*f)()) { callbacks.close = f; }
void KX_set_expose_fct(uint8_t (*f)(crt_record*)) { callbacks.expose = f; }
void KX_set_key_fct(uint8_t (*f)(uint32_t)) { callbacks.key = f; }
void KX_set_char_fct(uint8_t (*f)(uint16_t)) { callbacks.character = f; }
void KX_set_vkey_fct(uint8_t (*f)(uint16_t)) { callbacks.vkey = f; }
void KX_set_button_fct(uint8_t (*f)(uint8_t, int, int)) { callbacks.button = f; }
void KX_set_motion_fct(uint8_t (*f)(uint8_t, int, int)) { callbacks.motion = f; }
void KX_set_resize_fct(uint8_t (*f)(crt_record*, int, int, int, int)) {
  callbacks.resize = f;
}
void KX_set_cursor_motion_fct(uint8_t (*f)(uint8_t, float, float)) {
  callbacks.cursor_motion = f;
}
void KX_set_resize_float_fct(uint8_t (*f)(crt_record*, float, float, float, float)) {
  callbacks.resize_float = f;
}
void KX_set_quit_fct(void (*f)()) { callbacks.quit = f; }
void (*KX_get_quit_fct())() { return callbacks.quit; }
void KX_call_quit_fct() {
  if (callbacks.quit) callbacks.quit();
}
void KX_set_user_mouse_fct(kx_user_mouse_fn f) { user_mouse_hook = f; }
void KX_set_user_word_fct(kx_user_word_fn f) { user_word_hook = f; }

uint32_t KX_map_key_code(uint16_t code) {
  for (const key_code_row& row : key_code_table) {
    if (row.code == code) return row.keysym;
  }
  return 0;
}

// Roles come from the previous and the new mask; the branches are exclusive and checked in order:
// exit, select, debug press, hook, user. Select passes the held select state, and no-device fires
// only on a select press that hit nothing.
void KX_route_mouse_button(crt_record* crt, uint8_t mask, int x, int y) {
  kx_mouse_roles before, now;
  KX_eval_mouse_buttons(last_button_mask, mask, KX_options.touch, &before, &now);
  if (now.exit) {
    if (callbacks.close) callbacks.close();
  } else if (before.select || now.select) {
    bool found = pointer_event(crt, static_cast<uint8_t>(now.select), x, y);
    if (!found && KX_options.nodevice && now.select && !before.select) generate_no_device(x, y);
  } else if (now.debug & ~before.debug) {
    if (KX_options.testdraw) {
      debug_toggle = !debug_toggle;
      if (kx_display && crt) {
        kx_display->KX_set_clear_before_redraw(crt, debug_toggle);
      }
    }
  } else if (now.hook) {
    if (user_mouse_hook) user_mouse_hook(static_cast<uint8_t>(now.hook), x, y);
  } else if (before.user || now.user) {
    KX_user_mouse_buttons(x, y);
  }
  // Stored on every path, so the next call compares against this mask.
  last_button_mask = mask;
}

// Takes a record from the free list when there is one, otherwise allocates a new one.
inp_event* KX_input_record_new() {
  inp_event* r = free_records;
  if (r != nullptr) {
    free_records = r->next;
    // Cleared whole: an injector fills only the fields of its kind.
    memset(r, 0, sizeof *r);
    return r;
  }
  return mem_new<inp_event>();
}

void KX_input_queue_append(inp_event* record) {
  // The root in force at queueing time is stamped here, not the one at dispatch.
  record->crt = root_crt();
  record->next = nullptr;
  if (queue_head == nullptr) {
    queue_head = queue_tail = record;
    return;
  }
  // Moves and drags with an unchanged button mask keep only the latest
  // position.
  inp_event* last = queue_tail;
  // Only the tail is compared: motions at (1,1) then (5,5) with mask 1 leave one record at (5,5);
  // a different mask, or any record in between, keeps both.
  if (last->kind == record->kind &&
      (record->kind == KX_INP_BUTTON || record->kind == KX_INP_MOTION) &&
      last->mask == record->mask) {
    last->x1 = record->x1;
    last->x2 = record->x2;
    last->y1 = record->y1;
    last->y2 = record->y2;
    last->fx1 = record->fx1;
    last->fx2 = record->fx2;
    last->fy1 = record->fy1;
    last->fy2 = record->fy2;
    release_record(record);
    return;
  }
  last->next = record;
  queue_tail = record;
}

void KX_queue_button(uint8_t mask, int x, int y) { queue_position(KX_INP_BUTTON, mask, x, y); }
void KX_queue_motion(uint8_t mask, int x, int y) { queue_position(KX_INP_MOTION, mask, x, y); }

// form 1 makes dispatch use the float cursor callback; the position sits in fx1 and fx2.
void KX_queue_cursor_motion(uint8_t mask, float x, float y) {
  inp_event* r = new_record(KX_INP_MOTION);
  r->mask = mask;
  r->form = 1;
  r->fx1 = x;
  r->fx2 = y;
  KX_input_queue_append(r);
}

void KX_queue_key(uint32_t keysym) { queue_value(KX_INP_KEY, keysym); }
void KX_queue_char(uint16_t c) { queue_value(KX_INP_CHAR, c); }
void KX_queue_vkey(uint16_t code) { queue_value(KX_INP_VKEY, code); }
void KX_queue_close() { KX_input_queue_append(new_record(KX_INP_CLOSE)); }
void KX_queue_expose() { KX_input_queue_append(new_record(KX_INP_EXPOSE)); }

void KX_queue_resize(int x1, int x2, int y1, int y2) {
  inp_event* r = new_record(KX_INP_RESIZE);
  r->x1 = x1;
  r->x2 = x2;
  r->y1 = y1;
  r->y2 = y2;
  KX_input_queue_append(r);
}

void KX_queue_resize_float(float x1, float x2, float y1, float y2) {
  inp_event* r = new_record(KX_INP_RESIZE);
  r->form = 1;
  r->fx1 = x1;
  r->fx2 = x2;
  r->fy1 = y1;
  r->fy2 = y2;
  KX_input_queue_append(r);
}

void KX_queue_word(uint32_t word) {
  inp_event* r = new_record(KX_INP_WORD);
  r->word = word;
  KX_input_queue_append(r);
}

bool KX_input_queue_empty() { return queue_head == nullptr; }

void KX_process_input_queue() {
  while (queue_head != nullptr) {
    inp_event* r = queue_head;
    // Unlinked before dispatch, so a callback may append new records safely; a 0 result breaks out
    // and leaves the rest queued for the next call.
    queue_head = r->next;
    if (queue_head == nullptr) queue_tail = nullptr;
    if (makes_root_first(r->kind)) make_root(r->crt);
    uint8_t go_on = dispatch(r);
    release_record(r);
    if (!go_on) break;
  }
}

// Frees every queued and free-list record and restores the defaults, so each test starts with an
// empty queue and fresh masks.
void KX_input_reset_for_tests() {
  callbacks = initial_callbacks;
  user_mouse_hook = nullptr;
  user_word_hook = nullptr;
  while (queue_head != nullptr) {
    inp_event* r = queue_head;
    queue_head = r->next;
    mem_delete(r);
  }
  queue_tail = nullptr;
  while (free_records != nullptr) {
    inp_event* r = free_records;
    free_records = r->next;
    mem_delete(r);
  }
  last_button_mask = 0;
  last_motion_mask = 0;
  debug_toggle = 0;
}
