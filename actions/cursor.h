// Driving a Cursor from the ATN or a peer: its mapping (azimuth, ranges,
// references), its trigger, its two representations and its data point,
// through the same operations its receive plugs go through.
#pragma once

#include <cstdint>

// Degrees in; the cursor keeps tenths.
void Drive_Cursor_Vertical_Azimuth(const char* frame, const char* cursor, float azimuth);
void Drive_Cursor_Range(const char* frame, const char* cursor, float x_range, float y_range);
void Drive_Cursor_X_Range(const char* frame, const char* cursor, float x_range);
void Drive_Cursor_Y_Range(const char* frame, const char* cursor, float y_range);
void Drive_Cursor_Ref_Value(const char* frame, const char* cursor, float x_reference, float y_reference);
void Drive_Cursor_Trigger(const char* frame, const char* cursor, int32_t state);
// The representation shown while selected, and while deselected.
void Set_Cursor_Selection_Rep(const char* frame, const char* cursor, int32_t representation);
void Set_Cursor_Deselection_Rep(const char* frame, const char* cursor, int32_t representation);
void Move_Cursor(const char* frame, const char* cursor, float x, float y);
