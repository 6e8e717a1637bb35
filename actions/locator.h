// The locators' routines: their mapping between values and positions, a
// simulated press, drag or release at a value, the moving part's scale, and
// one locator's moving part put where another's is.
#pragma once

#include <cstdint>

struct gobject;

// Actions of Drive_Locator.
enum : int32_t { AR_LOCATOR_PRESS = 0, AR_LOCATOR_RELEASE = 1, AR_LOCATOR_DRAG = 2 };

// Flags of Drive_Locator beyond the report bits: the moving part jumps to
// the point (or follows the motion) for this call only.
enum : int32_t { AR_LOCATOR_JUMP = 16, AR_LOCATOR_FOLLOW = 32 };

void Drive_LD_X_Range(const char* frame, const char* locator, float x_range);
void Drive_LD_Y_Range(const char* frame, const char* locator, float y_range);
void Drive_LD_Range(const char* frame, const char* locator, float x_range, float y_range);
void Drive_LD_Ref_Value(const char* frame, const char* locator, float x_reference, float y_reference);
// Degrees; kept in tenths.
void Drive_LD_Vertical_Azimuth(const char* frame, const char* locator, float azimuth);
// Acts as the pointer would at the point of value (x, y). With report flags
// (other than the two mode bits) the locator reports as for the user;
// without, a press or drag only moves its part and a release does nothing.
// A bad action ends the run, unless a peer asked for it.
void Drive_Locator(const char* frame, const char* locator, int32_t action, float x, float y, int32_t flags);
// Relative to the scale the moving part was made with; non-positive scales
// are ignored.
void Scale_Loc_Moving_Part(const char* frame, const char* locator, float scale_x, float scale_y);
// Puts the moving part of locator 2 where locator 1's is, kept inside
// locator 2's limits; nothing is reported.
void Align_Locators(const char* frame, const char* locator_1, const char* locator_2);
