/*
 * Keeps a list of flashing objects, each with an on time, an off time and the start of its current
 * phase. KX_update_flashing, once per iteration, compares the phase start with KX_iteration_time
 * and toggles the object's visibility when the current interval has elapsed. Stopped records are
 * zeroed and kept on a free list to be reused. The times come either from the caller or from the
 * object's description, and changing them keeps the running phase.
 */
#include "display/update/flashing.h"

#include "display/model/gnode.h"
#include "display/model/node_tree.h"
#include "display/update/redraw.h"
#include "display/update/update_state.h"
#include "support/util/mem.h"

namespace {

struct flash_rec {
  uint32_t on_ms;
  uint32_t off_ms;
  time_val phase_start;
  gobject* object;
  flash_rec* next;
};

// Records are reused, never freed.
flash_rec* active_records = nullptr;
flash_rec* free_records = nullptr;

flash_rec* find(const gobject* object) {
  for (flash_rec* r = active_records; r; r = r->next) {
    if (r->object == object) return r;
  }
  return nullptr;
}

// The period is clamped to at least 1 and the duty to 0..100, and the on time is truncated. For
// example, period 3 at duty 50 gives on 1 and off 2, and period 0 at duty 50 gives on 0 and off 1.
void set_times(flash_rec* r, int32_t period, int32_t duty) {
  const int32_t p = period < 1 ? 1 : period;
  const int32_t d = duty < 0 ? 0 : (duty > 100 ? 100 : duty);
  const auto on = static_cast<int32_t>(static_cast<double>(p) * d / 100.0);
  r->on_ms = static_cast<uint32_t>(on);
  r->off_ms = static_cast<uint32_t>(p - on);
}

// The record is unlinked through the link that points at it, so removing the list head needs no
// special case.
void release(flash_rec** link) {
  flash_rec* r = *link;
  *link = r->next;
  *r = flash_rec{};
  r->next = free_records;
  free_records = r;
}

}  // namespace

void KX_start_flash(gobject* object, int32_t period_ms, int32_t duty_percent) {
  if (!object) return;
  flash_rec* r = find(object);
  if (!r) {
    if (free_records) {
      r = free_records;
      free_records = r->next;
    } else {
      r = mem_new<flash_rec>();
    }
    r->object = object;
    // A new record's phase starts at time zero, not at the call. Its first toggle comes once the
    // iteration clock is one interval past zero.
    r->phase_start = time_val{0, 0};
    r->next = active_records;
    active_records = r;
  }
  // A record already running keeps its phase.
  set_times(r, period_ms, duty_percent);
}

void KX_stop_flash(gobject* object) {
  for (flash_rec** link = &active_records; *link; link = &(*link)->next) {
    if ((*link)->object == object) {
      // Stopping shows the object, so it never stays hidden after an off phase;
      // KX_stop_frame_flashing does not do this.
      KX_set_gnode_visible(object, 1);
      release(link);
      return;
    }
  }
}

namespace {

// The flash words live in the object's generated description, which the
// generator leaves writable: a change reaches every instance of the frame.
object_desc* flash_words(gobject* object) { return const_cast<object_desc*>(KX_object_desc(object)); }

}  // namespace

void KX_set_flash_period(gobject* object, int32_t period) {
  object_desc* d = flash_words(object);
  if (!d) return;
  d->flash_period = period < 1 ? 1 : period;
  KX_update_flash_timing(object);
}

void KX_set_flash_duty(gobject* object, int32_t duty) {
  object_desc* d = flash_words(object);
  if (!d) return;
  d->flash_duty = duty > 100 ? 100 : duty < 0 ? 0 : duty;
  KX_update_flash_timing(object);
}

// Only an object that is already flashing takes the new times. Others are left unchanged, and no
// record is created for them.
void KX_update_flash_timing(gobject* object) {
  flash_rec* r = find(object);
  const object_desc* desc = r ? KX_object_desc(object) : nullptr;
  if (desc) set_times(r, desc->flash_period, desc->flash_duty);
}

void KX_update_flashing() {
  for (flash_rec* r = active_records; r; r = r->next) {
    const bool hidden = (r->object->state_flags & KX_HIDDEN) != 0;
    // A hidden object waits out its off time, a shown one its on time. At 1000 ms and 25 %, it is
    // shown for 250 ms and then hidden for 750 ms.
    const uint32_t interval = hidden ? r->off_ms : r->on_ms;
    if (KX_time_elapsed(&r->phase_start, &KX_iteration_time, static_cast<int32_t>(interval))) {
      // The phase restarts at this iteration's time, not at the due time, so a late iteration
      // shifts every later toggle.
      r->phase_start = KX_iteration_time;
      KX_set_gnode_visible(r->object, hidden ? 1 : 0);
    }
  }
}

void KX_stop_frame_flashing(gnode* frame) {
  if (!frame) return;
  // The link moves on only when nothing was released, because release moves the next record into
  // *link.
  for (flash_rec** link = &active_records; *link;) {
    gobject* o = (*link)->object;
    // Objects of frames embedded through References have their own frame,
    // which lies below this one: they go too, or they would outlive the pool.
    if (o->frame == frame || o == frame || KX_is_ancestor(frame, o)) {
      release(link);
    } else {
      link = &(*link)->next;
    }
  }
}

bool KX_get_flash_times(const gobject* object, int32_t* on_ms, int32_t* off_ms) {
  const flash_rec* r = find(object);
  if (!r) return false;
  if (on_ms) *on_ms = static_cast<int32_t>(r->on_ms);
  if (off_ms) *off_ms = static_cast<int32_t>(r->off_ms);
  return true;
}
