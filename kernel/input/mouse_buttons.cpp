// Mouse-button roles. The texts here are printed as they stand, without the
// message catalogue.
#include "kernel/input/mouse_buttons.h"

#include "platform/os/time_base.h"
#include "kernel/main/kernel_services.h"
#include "kernel/main/runtime_flags.h"
#include "support/util/msg.h"

namespace {

// Bits of user_events; Define_Mouse_Button accepts any combination from 0 to 7.
enum : int32_t { USER_MOUSE_UP = 1, USER_MOUSE_DOWN = 2, USER_MOUSE_REPEAT = 4 };

// Per-button state, indexed by button 0 to 2; the pressed flags are written by
// KX_eval_mouse_buttons and read by user_step.
struct button_record {
  int32_t user_events;
  int32_t press_period;
  time_val press_time;
  uint8_t pressed_before;
  uint8_t pressed_now;
};

button_record records[3];

// One mask of button bits per role, indexed by role (role 0 holds none): left
// selects, middle exits, right is the debug button.
constexpr uint16_t default_role_masks[6] = {0, 2, 1, 0, 4, 0};
// Live masks; Define_Mouse_Button keeps each button bit in at most one of roles 1 to 5, and role 0
// stays 0.
uint16_t role_masks[6] = {0, 2, 1, 0, 4, 0};

void default_roles() {
  for (int i = 0; i < 6; ++i) role_masks[i] = default_role_masks[i];
}

const char* const button_names[] = {"LEFT_MOUSE_BUTTON", "MIDDLE_MOUSE_BUTTON",
                                    "RIGHT_MOUSE_BUTTON"};
const char* const role_names[] = {"NULL_MOUSE_BUTTON",   "EXIT_MOUSE_BUTTON",
                                  "SELECT_MOUSE_BUTTON", "USER_MOUSE_BUTTON",
                                  "DEBUG_MOUSE_BUTTON",  "HOOK_MOUSE_BUTTON"};

// Invalid values still get a name, since Define_Mouse_Button traces before it validates.
const char* button_name(int32_t b) {
  return b >= 0 && b <= 2 ? button_names[b] : "INVALID_MOUSE_BUTTON";
}
const char* role_name(int32_t r) { return r >= 0 && r <= 5 ? role_names[r] : "INVALID_MOUSE_BUTTON_TYPE"; }

// The order in which a button is looked for when it changes role.
const int32_t role_search_order[] = {KX_ROLE_SELECT, KX_ROLE_EXIT, KX_ROLE_USER, KX_ROLE_DEBUG,
                                     KX_ROLE_HOOK};

void iteration_time(time_val* now) {
  if (kx_display) {
    kx_display->KX_get_iteration_time(now);
  } else {
    KX_get_time(now);
  }
}

void trace_user_input() {
  if (KX_trace_logic) KX_PRINT_TRACE("\n== USER INPUT ==> ");
}

// A release after a press gives MOUSE_UP when UP is set. A new press gives MOUSE_DOWN when DOWN or
// REPEAT is set. A hold with REPEAT gives another MOUSE_DOWN each time press_period has passed
// since the last one. With a period of 500, checks at 0, 300, 500, 900 and 1000 ms give downs at
// 0, 500 and 1000.
void user_step(int32_t button, int x, int y) {
  button_record& r = records[button];
  if (!r.pressed_now) {
    if (r.pressed_before && (r.user_events & USER_MOUSE_UP)) {
      trace_user_input();
      if (kx_events) kx_events->Generate_Mouse_Up(button, x, y);
    }
    return;
  }
  bool due = false;
  time_val now;
  if (!r.pressed_before) {
    iteration_time(&r.press_time);
    due = (r.user_events & (USER_MOUSE_DOWN | USER_MOUSE_REPEAT)) != 0;
  } else if (r.user_events & USER_MOUSE_REPEAT) {
    iteration_time(&now);
    if (KX_time_elapsed(&r.press_time, &now, r.press_period)) {
      r.press_time = now;
      due = true;
    }
  }
  if (due) {
    trace_user_input();
    if (kx_events) kx_events->Generate_Mouse_Down(button, x, y);
  }
}

}  // namespace

// Every argument is checked and each fault reported, so one call can print several messages; any
// fault returns 0 with nothing changed. user_events and press_period are checked and stored only
// for the USER role.
int32_t Define_Mouse_Button(const char* window, int32_t button, int32_t role,
                            int32_t user_events, int32_t press_period) {
  if (KX_trace_logic) {
    KX_PRINT_TRACE("Define_Mouse_Button(%s, %s)\n", button_name(button), role_name(role));
  }
  int errors = 0;
  if (button < 0 || button > 2) {
    KX_PRINT_FATAL("Run error : invalid mouse button value [%d]\n", button);
    ++errors;
  }
  if (role < 0 || role > 5) {
    KX_PRINT_FATAL("Run error : invalid mouse button type [%d]\n", role);
    ++errors;
  }
  if (role == KX_ROLE_USER) {
    if (user_events < 0 || user_events > 7) {
      KX_PRINT_FATAL("Run error : invalid user mouse events [%d]\n", user_events);
      ++errors;
    }
    if (press_period < 0) {
      KX_PRINT_FATAL("Run error : invalid user mouse press period [%d]\n", press_period);
      ++errors;
    }
  }
  if (errors > 0) return 0;
  button_record& r = records[button];
  if (role == KX_ROLE_USER) {
    r.user_events = user_events;
    r.press_period = press_period;
  }
  r.pressed_before = 0;
  r.pressed_now = 0;
  uint16_t bit = static_cast<uint16_t>(1u << button);
  // Removes the bit from the first role that holds it. Moving left (bit 1) to EXIT turns SELECT
  // from 1 into 0 and EXIT from 2 into 3.
  for (int32_t from : role_search_order) {
    if (role_masks[from] & bit) {
      role_masks[from] = static_cast<uint16_t>(role_masks[from] & ~bit);
      break;
    }
  }
  // NULL gets no bit, so the button is left with no role.
  if (role != KX_ROLE_NULL) role_masks[role] = static_cast<uint16_t>(role_masks[role] | bit);
  return 1;
}

// Each call pulls the button from whatever role it had; the stored user events and periods stay.
int32_t Reset_Mouse_Buttons() {
  Define_Mouse_Button("", KX_MOUSE_LEFT, KX_ROLE_SELECT, 0, 0);
  Define_Mouse_Button("", KX_MOUSE_MIDDLE, KX_ROLE_EXIT, 0, 0);
  Define_Mouse_Button("", KX_MOUSE_RIGHT, KX_ROLE_DEBUG, 0, 0);
  return 1;
}

void KX_clear_mouse_button_states() {
  for (button_record& r : records) {
    r.pressed_before = 0;
    r.pressed_now = 0;
  }
}

// touch clears SELECT in role_masks itself, so the drop lasts past this call. Each field is the
// mask ANDed with that role's buttons, and exit is set only in new_roles. With the defaults and
// now = 3, select is 1 and exit is 2.
void KX_eval_mouse_buttons(uint8_t previous, uint8_t now, uint8_t touch,
                           kx_mouse_roles* previous_roles, kx_mouse_roles* new_roles) {
  if (touch) role_masks[KX_ROLE_SELECT] = 0;
  for (int b = 0; b < 3; ++b) {
    records[b].pressed_before = (previous >> b) & 1;
    records[b].pressed_now = (now >> b) & 1;
  }
  auto fill = [](uint8_t mask, kx_mouse_roles* roles) {
    roles->select = mask & role_masks[KX_ROLE_SELECT];
    roles->debug = mask & role_masks[KX_ROLE_DEBUG];
    roles->user = mask & role_masks[KX_ROLE_USER];
    roles->hook = mask & role_masks[KX_ROLE_HOOK];
    roles->exit = 0;
  };
  fill(previous, previous_roles);
  fill(now, new_roles);
  new_roles->exit = now & role_masks[KX_ROLE_EXIT];
}

// Uses the pressed flags stored by the last KX_eval_mouse_buttons call.
void KX_user_mouse_buttons(int x, int y) {
  for (int32_t b = 0; b < 3; ++b) user_step(b, x, y);
}

// With the defaults, 1|2|8 becomes 1|8: only the exit button is cleared, both here and in its
// pressed flag.
void KX_strip_exit_buttons(uint8_t* mask) {
  uint16_t exit = role_masks[KX_ROLE_EXIT];
  *mask = static_cast<uint8_t>(*mask & ~exit);
  for (int b = 0; b < 3; ++b) {
    if (exit & (1u << b)) records[b].pressed_now = 0;
  }
}

void KX_mouse_buttons_reset_for_tests() {
  default_roles();
  for (button_record& r : records) r = {};
}
