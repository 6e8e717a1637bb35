// Mouse-button roles: what a press of each of the three buttons does.
#pragma once

#include <cstdint>

enum : int32_t {
  KX_MOUSE_LEFT = 0,
  KX_MOUSE_MIDDLE = 1,
  KX_MOUSE_RIGHT = 2,
};

enum : int32_t {
  KX_ROLE_NULL = 0,
  KX_ROLE_EXIT = 1,
  KX_ROLE_SELECT = 2,
  KX_ROLE_USER = 3,
  KX_ROLE_DEBUG = 4,
  KX_ROLE_HOOK = 5,  // hands the press to the application's user mouse hook
};

// The button bits of a mask that hold each role.
struct kx_mouse_roles {
  uint16_t select, debug, user, hook, exit;
};

// Action routine. Errors go to the fatal hook; when it returns, nothing
// changes and the result is 0, else 1.
int32_t Define_Mouse_Button(const char* window, int32_t button, int32_t role,
                            int32_t user_events, int32_t press_period);
int32_t Reset_Mouse_Buttons();
void KX_clear_mouse_button_states();
void KX_eval_mouse_buttons(uint8_t previous, uint8_t now, uint8_t touch,
                           kx_mouse_roles* previous_roles, kx_mouse_roles* new_roles);
void KX_user_mouse_buttons(int x, int y);
void KX_strip_exit_buttons(uint8_t* mask);

// Tests only: the default roles and cleared records.
void KX_mouse_buttons_reset_for_tests();
