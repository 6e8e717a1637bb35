#include "platform/os/time_base.h"

#include <chrono>

namespace {

int64_t monotonic_msecs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

KX_tick_source tick_source = monotonic_msecs;
bool first_call = true;
// Kept as a 64-bit tick rather than split into seconds: a 32-bit tick count
// turns negative after 24.8 days of uptime, and the difference from the base
// stays exact however long the machine has been up.
int64_t base_msecs = 0;

}  // namespace

void KX_get_time(time_val* now) {
  const int64_t t = tick_source();
  if (first_call) {
    first_call = false;
    base_msecs = t;
  }
  const int64_t since = t - base_msecs;
  now->sec = static_cast<int32_t>(since / 1000);
  now->usec = static_cast<int32_t>(since % 1000) * 1000;
  if (now->usec < 0) {
    now->usec += 1000000;
    now->sec -= 1;
  }
}

void KX_time_subtract(const time_val* a, const time_val* b, time_val* result) {
  int32_t sec = a->sec - b->sec;
  int32_t usec = a->usec - b->usec;
  if (usec < 0) {
    usec += 1000000;
    sec -= 1;
  }
  result->sec = sec;
  result->usec = usec;
}

void KX_time_add(const time_val* a, const time_val* b, time_val* result) {
  int32_t sec = a->sec + b->sec;
  int32_t usec = a->usec + b->usec;
  if (usec >= 1000000) {
    usec -= 1000000;
    sec += 1;
  }
  result->sec = sec;
  result->usec = usec;
}

int KX_time_compare(const time_val* a, const time_val* b) {
  if (a->sec != b->sec) return a->sec < b->sec ? -1 : 1;
  if (a->usec != b->usec) return a->usec < b->usec ? -1 : 1;
  return 0;
}

bool KX_time_elapsed(const time_val* start, const time_val* now, int32_t msecs) {
  // In 64-bit microseconds a period of any int32 size, negative included,
  // cannot overflow.
  const int64_t deadline = int64_t{start->sec} * 1000000 + start->usec + int64_t{msecs} * 1000;
  return deadline <= int64_t{now->sec} * 1000000 + now->usec;
}

void KX_wait_msecs(int32_t) {}

KX_tick_source KX_set_tick_source(KX_tick_source source) {
  KX_tick_source previous = tick_source;
  tick_source = source ? source : monotonic_msecs;
  return previous;
}

void KX_reset_time_base() {
  first_call = true;
  base_msecs = 0;
}
