/*
 * Keeps one static channel record of thirteen float members and fills them from a private clock of
 * 1/60 s ticks. KX_update_stimulation counts ticks from its first call, leaving out time that
 * KX_pause_stimulation adds to the base. It writes sine, cosine, triangle and square values for
 * three frequencies plus a ramp, then stamps the channel. It does nothing while paused or when the
 * tick has not moved.
 */
#include "channels/table/stimulation.h"

#include <cstring>

#include "channels/table/channel.h"
#include "display/model/geometry.h"
#include "display/update/update_state.h"
#include "platform/os/time_base.h"
#include "kernel/main/options.h"

namespace {

constexpr int32_t member_count = 13;
constexpr int32_t data_size = member_count * 4;

constexpr Chan_Member_Row float_member(const char* name, int32_t index) {
  return {name, KX_CHAN_FLOAT, index * 4, 1, 1, {1, 0, 0}};
}

const Chan_Member_Row members[member_count] = {
    float_member("sin_1_0_Hz", 0),   float_member("cos_1_0_Hz", 1),
    float_member("tri_1_0_Hz", 2),   float_member("square_1_0_Hz", 3),
    float_member("sin_0_1_Hz", 4),   float_member("cos_0_1_Hz", 5),
    float_member("tri_0_1_Hz", 6),   float_member("square_0_1_Hz", 7),
    float_member("sin_0_01_Hz", 8),  float_member("cos_0_01_Hz", 9),
    float_member("tri_0_01_Hz", 10), float_member("square_0_01_Hz", 11),
    float_member("ramp_10_0_Hz", 12),
};

Chan_Static<data_size> record =
    KX_chan_static<data_size>("Stimulation", 0, 0, members, member_count);

// The clock. Ticks are counted in 64 bits: 32-bit milliseconds turn
// negative after 24.8 days, which would throw every waveform out of phase.
bool started = false;
bool paused = false;
int64_t base = 0;
int64_t last = 0;
int64_t pause_start = 0;

// One frequency: the angle in tenths of a degree at tick t, and the triangle
// period in ticks.
struct wave {
  int32_t first_member;
  int64_t (*angle)(int64_t t);
  int64_t period;
};

// Each angle gains 3600 tenths per period at 60 ticks a second. t * 60 turns once in 60 ticks, t *
// 6 once in 600 and t * 0.6 once in 6000, matching each triangle period.
const wave waves[3] = {
    {0, [](int64_t t) { return t * 60; }, 60},
    {4, [](int64_t t) { return t * 6; }, 600},
    {8, [](int64_t t) { return static_cast<int64_t>(static_cast<double>(t) * 0.6); }, 6000},
};

float* member(int32_t index) { return reinterpret_cast<float*>(record.data) + index; }

// A triangle from -1 to 1, shifted a quarter period so that it rises through 0 at t = 0 like the
// sine. For period 60 and t = 15: p = 30, q = 0 and r = 0, and p is not below half, so the result
// is 1. At t = 45, p = 0 and the result is -1.
float triangle(int64_t t, int64_t period) {
  const int64_t half = period / 2;
  const int64_t p = (t + period / 4) % period;
  const int64_t q = p % half;
  const auto r = static_cast<float>(2.0 * static_cast<double>(q) / static_cast<double>(half));
  return p < half ? r - 1.0f : 1.0f - r;
}

}  // namespace

Chan_Record* KX_stimulation_chan() {
  KX_chan_attach_self(&record.head);
  return &record.head;
}

int64_t KX_stimulation_ticks() {
  time_val now;
  KX_get_time(&now);
  const int64_t msecs = static_cast<int64_t>(now.sec) * 1000 + now.usec / 1000;
  // Truncates toward zero: 16 ms gives 0 ticks, 17 ms gives 1 and 250 ms gives 15.
  return static_cast<int64_t>(static_cast<double>(msecs) * 0.06);
}

void KX_update_stimulation() {
  if (paused) return;
  const int64_t now = KX_stimulation_ticks();
  // The first update fixes the base, so t starts at 0. Later calls within the same tick return
  // without rewriting or restamping the channel.
  if (!started) {
    started = true;
    base = last = now;
  } else if (now == last) {
    return;
  }
  const int64_t t = now - base;
  last = now;

  // Each wave fills four consecutive members from first_member. The square is 1 only while the
  // sine is above 0, so at t = 0 it is -1. The ramp after the loop is t / 6, which gains 10 each
  // second.
  for (const wave& w : waves) {
    // A whole turn is 3600 tenths; reducing first keeps the angle an int.
    float sine = 0.0f, cosine = 0.0f;
    KX_sin_cos(static_cast<int32_t>(w.angle(t) % 3600), &sine, &cosine);
    *member(w.first_member) = sine;
    *member(w.first_member + 1) = cosine;
    *member(w.first_member + 2) = triangle(t, w.period);
    *member(w.first_member + 3) = sine > 0.0f ? 1.0f : -1.0f;
  }
  *member(12) = static_cast<float>(static_cast<double>(t) / 6.0);

  Chan_Record* channel = KX_stimulation_chan();
  channel->write_stamp = KX_iteration_counter;
  channel->write_block->write_stamp = KX_iteration_counter;
  if (KX_options.update_only_modified_channels) KX_any_chan_written = 1;
}

void KX_pause_stimulation(int flag) {
  const bool pause = flag != 0;
  // A repeated pause returns here, so a second pause keeps the first pause_start.
  if (pause == paused) return;
  const int64_t now = KX_stimulation_ticks();
  paused = pause;
  if (pause) {
    pause_start = now;
  } else {
    // Resuming moves the base forward by the paused ticks. Paused at t = 60 for 180 ticks, the
    // clock gives t = 66 six ticks after resuming.
    base += now - pause_start;
  }
}

int KX_stimulation_in_use() { return record.head.plug_readers > 0 || record.head.atn_read; }

void KX_reset_stimulation_for_tests() {
  started = paused = false;
  base = last = pause_start = 0;
  std::memset(record.data, 0, sizeof record.data);
  record.head.write_stamp = record.head.read_stamp = -1;
  record.head.plug_readers = record.head.plug_writers = 0;
  record.head.atn_read = record.head.atn_write = 0;
}
