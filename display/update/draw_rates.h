// Draw rates: an object (and everything below it) redrawn at most once per
// period. Redraw requests made meanwhile are held and applied together when
// the period has run out.
#pragma once

#include <cstdint>

struct gnode;

// Action routines.
void Set_Object_Draw_Rate(const char* frame, const char* object, int32_t msecs);
void Cancel_Object_Draw_Rate(const char* frame, const char* object);

// Tests only: no limits, hooks removed.
// Drops the limits of the node and of everything below it, and the held
// requests of nodes below it: its memory goes.
void KX_draw_rates_forget(const gnode* top);

void KX_draw_rates_reset_for_tests();
