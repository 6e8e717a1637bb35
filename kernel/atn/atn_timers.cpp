// State timers: the pending timers of all instances in one list sorted by
// due time, armed and disarmed as instances change state, fired once per
// engine iteration.
#include "kernel/atn/atn_internal.h"
#include "support/util/mem.h"

namespace {

atn_pending_timer* pending = nullptr;
unsigned char frozen = 0;
atn_event_node timer_event = {};

// The timer whose transition is running. Its action may remove it (by
// suspending its own instance): then the firing loop must neither touch nor
// free it again, and the transition's context must forget it.
atn_pending_timer* firing = nullptr;
atn_context* firing_context = nullptr;
bool firing_removed = false;

void release(atn_pending_timer* timer) {
  if (timer == firing) {
    firing_removed = true;
    if (firing_context && firing_context->timer == timer) firing_context->timer = nullptr;
  }
  mem_delete(timer);
}

template <typename Match>
void disarm_if(Match match) {
  for (atn_pending_timer** link = &pending; *link;) {
    atn_pending_timer* timer = *link;
    if (match(timer)) {
      *link = timer->next;
      release(timer);
    } else {
      link = &timer->next;
    }
  }
}

bool has_pending(const atn_timer_def* def, const atn_instance* instance) {
  for (const atn_pending_timer* t = pending; t; t = t->next)
    if (t->def == def && t->instance == instance) return true;
  return false;
}

// Calls arm(def, state) for every timer of the current state, then of its
// chain of first inherited states. The chain is cut after as many steps as
// the ATN has states, so a cycle in it cannot hang the engine.
template <typename Arm>
void for_state_timers(atn_instance* instance, Arm arm) {
  const atn_descriptor* atn = instance->atn;
  int32_t index = instance->current_state;
  for (int32_t steps = 0; steps <= atn->state_count && atn_is_state(atn, index); ++steps) {
    const atn_state& state = atn->states[index];
    for (int32_t t = 0; t < state.timer_count; ++t) arm(&state.timers[t], index);
    if (state.inherited_count < 1) break;
    index = state.inherited[0];
  }
}

void unlink(atn_pending_timer* timer) {
  for (atn_pending_timer** link = &pending; *link; link = &(*link)->next) {
    if (*link == timer) {
      *link = timer->next;
      return;
    }
  }
}

}  // namespace

void __atn_arm_timer(atn_instance* instance, atn_timer_def* def, int32_t state) {
  auto* timer = mem_new<atn_pending_timer>();
  if (!timer) {
    KX_MSG_FATAL(77, 1, "No more memory\n");
    return;
  }
  time_val due = {def->sec, def->usec};
  if (!def->absolute) KX_time_add(&atn_clock, &due, &due);
  timer->def = def;
  timer->sec = due.sec;
  timer->usec = due.usec;
  timer->instance = instance;
  timer->state = state;
  // After every timer due earlier or at the same time: equal due times fire
  // in the order they were armed.
  atn_pending_timer** link = &pending;
  while (*link) {
    const time_val other = {(*link)->sec, (*link)->usec};
    if (KX_time_compare(&other, &due) > 0) break;
    link = &(*link)->next;
  }
  timer->next = *link;
  *link = timer;
}

void __atn_disarm_timer(const atn_timer_def* def, const atn_instance* instance) {
  disarm_if([&](const atn_pending_timer* t) { return t->def == def && t->instance == instance; });
}

void __atn_disarm_instance_timers(const atn_instance* instance) {
  disarm_if([&](const atn_pending_timer* t) { return t->instance == instance; });
}

void __atn_arm_state_timers(atn_instance* instance) {
  for_state_timers(instance, [&](atn_timer_def* def, int32_t state) { __atn_arm_timer(instance, def, state); });
}

void __atn_rearm_state_timers(atn_instance* instance) {
  for_state_timers(instance, [&](atn_timer_def* def, int32_t state) {
    if (!def->periodic) {
      __atn_disarm_timer(def, instance);
      __atn_arm_timer(instance, def, state);
    } else if (!has_pending(def, instance)) {
      __atn_arm_timer(instance, def, state);
    }
  });
}

void __atn_fire_due_timers() {
  while (pending) {
    atn_pending_timer* timer = pending;
    const time_val due = {timer->sec, timer->usec};
    if (KX_time_compare(&atn_clock, &due) <= 0) break;

    atn_timer_def* def = timer->def;
    atn_instance* instance = timer->instance;
    const int32_t state = timer->state;
    timer_event.strings = __atn_string_list_from_patterns(def->transition->pattern_count, def->transition->patterns);
    timer_event.iteration = atn_iteration;
    atn_context context = {instance, def->transition, ATN_MODE_TIMER, &timer_event, state, timer, nullptr};
    firing = timer;
    firing_context = &context;
    firing_removed = false;
    const int r = __atn_execute_transition(&context);
    firing = nullptr;
    firing_context = nullptr;
    if (!firing_removed) {
      if (r != ATN_STATE_CHANGED && def->periodic) __atn_arm_timer(instance, def, state);
      // Not necessarily at the front any more: the action may have armed a
      // timer that is due earlier.
      unlink(timer);
      mem_delete(timer);
    }
    __atn_free_string_list(timer_event.strings);
    timer_event.strings = nullptr;
    if (r == ATN_STATE_CHANGED) break;
  }
}

int __atn_work_pending() { return pending != nullptr; }

void __atn_freeze_timers(unsigned char flag) { frozen = flag; }

bool atn_timers_frozen() { return frozen != 0; }

void __atn_dump_timers() {
  KX_PRINT_ERROR(">>>>Pending Timers\n");
  KX_PRINT_ERROR("  kivo_current_time <%d:%d>\n", atn_clock.sec, atn_clock.usec);
  if (!pending) KX_PRINT_ERROR("No pending timers....\n");
  for (const atn_pending_timer* t = pending; t; t = t->next) {
    const atn_transition* transition = t->def->transition;
    const atn_descriptor* atn = t->instance->atn;
    const char* event = transition->pattern_count > 0 ? transition->patterns[0].text : nullptr;
    KX_PRINT_ERROR("  Pending Timer at %d:%d  Action %d Event %s  Atn: %s   State %s\n", t->sec, t->usec,
                   transition->action, atn_or_empty(event), atn->name,
                   atn_is_state(atn, t->state) ? atn_or_empty(atn->states[t->state].name) : "");
  }
  KX_PRINT_ERROR("<<<<<End of Pending Timers\n");
}

void atn_reset_timers() {
  while (pending) {
    atn_pending_timer* next = pending->next;
    mem_delete(pending);
    pending = next;
  }
  frozen = 0;
  firing = nullptr;
  firing_context = nullptr;
  __atn_free_string_list(timer_event.strings);
  timer_event = {};
}
