// Setting an instrument's value or state from the ATN or a peer, through
// the same class operations that a value on the object's receive plug goes
// through (they clamp, wrap and redraw), and moving a frame.
#pragma once

#include <cstdint>

// Actions of Drive_Menu.
enum : int16_t { AR_MENU_HIGHLIGHT = 0, AR_MENU_SELECT = 1 };

// Highlights or selects item state (1..the item count); events non-zero
// also generates the menu's events and writes its plugs. A bad item or
// action ends the run, unless a peer asked for it.
void Drive_Menu(const char* frame, const char* menu, int16_t action, int16_t state, int16_t events);
void Drive_Rotor(const char* frame, const char* rotor, int16_t position);
void Drive_Scale(const char* frame, const char* scale, float value);
// Back to the value the scale was made with.
void Reset_Scale(const char* frame, const char* scale);
void Drive_Pot(const char* frame, const char* potentiometer, float value);
void Drive_Dial(const char* frame, const char* dial, float value);
// Back to the value the dial was made with.
void Reset_Dial(const char* frame, const char* dial);
void Drive_Knob(const char* frame, const char* knob, float value);
void Drive_Light(const char* frame, const char* light, int16_t state);
void Drive_Button(const char* frame, const char* button, int16_t state);
void Drive_Switch(const char* frame, const char* switch_name, int16_t state);
void Drive_Barchart(const char* frame, const char* barchart, float value);
// Roll turns the ball, pitch shifts it: the ADI's receive plugs 0 and 1.
void Drive_Adi(const char* frame, const char* adi, float roll, float pitch);
void Drive_Tape(const char* frame, const char* tape, float value);
// Frames only: x and y of a FOREGROUND frame are fractions of its CRT's
// window; any other object is refused.
void Move_Object(const char* frame, const char* object, float x, float y);
