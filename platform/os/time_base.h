// The runtime's time base: seconds and microseconds counted from the first
// time anyone asks for the time.
#pragma once

#include <cstdint>

struct time_val {
  int32_t sec;
  int32_t usec;  // 0 .. 999999 when normalised
};

void KX_get_time(time_val* now);
void KX_time_subtract(const time_val* a, const time_val* b, time_val* result);
void KX_time_add(const time_val* a, const time_val* b, time_val* result);
int KX_time_compare(const time_val* a, const time_val* b);
// True when start + msecs is not later than now.
bool KX_time_elapsed(const time_val* start, const time_val* now, int32_t msecs);
// Returns at once: the iteration never blocks on the time base.
void KX_wait_msecs(int32_t msecs);

// The millisecond tick counter the time base reads. Tests install their own
// clock; null restores the monotonic system clock. Returns the previous one.
using KX_tick_source = int64_t (*)();
KX_tick_source KX_set_tick_source(KX_tick_source source);
// Tests only: the next KX_get_time is the first again.
void KX_reset_time_base();
