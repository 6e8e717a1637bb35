// Flashing: objects shown and hidden in turn with a period and a duty cycle,
// toggled once per iteration through the ordinary visibility function.
#pragma once

#include <cstdint>

struct gobject;
struct gnode;

void KX_start_flash(gobject* object, int32_t period_ms, int32_t duty_percent);
void KX_stop_flash(gobject* object);
void KX_update_flash_timing(gobject* object);
// The flash period and duty cycle of the object's description (period at
// least 1, duty 0..100 percent), for every instance of its frame; a
// flashing object takes them at once.
void KX_set_flash_period(gobject* object, int32_t period);
void KX_set_flash_duty(gobject* object, int32_t duty);
void KX_update_flashing();
// Drops the records of the node and of every object below it (the frames
// embedded in a frame, the frames and the CRT itself of a released CRT),
// without showing them.
void KX_stop_frame_flashing(gnode* frame);
// Tests only: the on and off times of a flashing object; false when it does
// not flash.
bool KX_get_flash_times(const gobject* object, int32_t* on_ms, int32_t* off_ms);
