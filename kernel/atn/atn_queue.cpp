// The event queues (one FIFO per priority, 0 served first) and one engine
// iteration: deferred starts, the clock, due timers, then every event queued
// before the iteration began. Events posted while it runs wait for the next.
#include <cstdarg>

#include "kernel/atn/atn_internal.h"
#include "support/util/mem.h"

time_val atn_clock = {0, 0};
uint32_t atn_iteration = 0;
int32_t atn_running = 0;

namespace {

constexpr uint32_t kQueues = 10;

struct event_queue {
  atn_event_node* last;
  atn_event_node* first;
};
event_queue queues[kQueues] = {};
uint32_t position = kQueues;  // where this iteration's search resumes
uint32_t position_stamp = 0;

atn_context* deferred_first = nullptr;
atn_context* deferred_last = nullptr;

atn_event_node* take_next_event() {
  if (position_stamp < atn_iteration) {
    position_stamp = atn_iteration;
    position = 0;
  }
  for (; position < kQueues; ++position) {
    event_queue& queue = queues[position];
    atn_event_node* node = queue.first;
    if (node && node->iteration != atn_iteration) {
      queue.first = node->next;
      if (!queue.first) queue.last = nullptr;
      node->next = nullptr;
      return node;
    }
  }
  return nullptr;
}

void run_deferred_starts() {
  // Starts asked for meanwhile (a sub-ATN entered by one of these) join the
  // end of the list and run in the same pass.
  while (deferred_first) {
    atn_context* start = deferred_first;
    deferred_first = start->next;
    if (!deferred_first) deferred_last = nullptr;
    __atn_change_state(start, 0, 0);
    mem_delete(start);
  }
}

// Offers one event until a transition that consumes it has run.
void offer(atn_event_node* event) {
  atn_context context = {};
  int found = __atn_match_event(&context, 1, 0, event);
  while (found) {
    context.mode = ATN_MODE_EVENT;
    const int r = __atn_execute_transition(&context);
    // A change of state runs the new state's lists on the same context, so
    // the consume flag is that of the last transition the context ran.
    if (r != ATN_CONDITION_FAILED && context.transition->consume != 0) break;
    found = __atn_match_event(&context, 0, r, event);
  }
}

}  // namespace

void atn_defer_start(const atn_context* start) {
  auto* copy = mem_new<atn_context>();
  if (!copy) return;
  *copy = *start;
  copy->next = nullptr;
  if (deferred_last) {
    deferred_last->next = copy;
  } else {
    deferred_first = copy;
  }
  deferred_last = copy;
}

void __atn_post_event(uint32_t priority, int32_t count, const char* kind, ...) {
  const char* small[16];
  const int32_t further_count = count > 1 ? count - 1 : 0;
  const char** further =
      further_count <= 16 ? small : mem_new<const char*>(static_cast<size_t>(further_count));
  va_list args;
  va_start(args, kind);
  for (int32_t i = 0; i < further_count; ++i) further[i] = va_arg(args, const char*);
  va_end(args);

  atn_event_node* node = atn_new_event(count, further, kind);
  node->iteration = atn_iteration;
  if (further != small) mem_delete(further, static_cast<size_t>(further_count));

  event_queue& queue = queues[priority < kQueues ? priority : kQueues - 1];
  if (queue.last) {
    queue.last->next = node;
  } else {
    queue.first = node;
  }
  queue.last = node;
}

void __atn_iterate() {
  run_deferred_starts();
  KX_get_time(&atn_clock);
  if (atn_unit_end() == 0) return;
  ++atn_iteration;
  atn_running = 1;
  if (!atn_timers_frozen()) __atn_fire_due_timers();
  while (atn_event_node* event = take_next_event()) {
    offer(event);
    atn_free_event(event);
  }
}

void __atn_reset_clock() {
  KX_get_time(&atn_clock);
  atn_fix_unit_end();
}

int __atn_events_queued() {
  for (const event_queue& queue : queues)
    if (queue.first) return 1;
  return 0;
}

void __atn_dump_event_queues() {
  KX_MSG_ERROR(75, 1, "Current Iteration = %ld\n", static_cast<long>(atn_iteration));
  for (uint32_t q = 0; q < kQueues; ++q) {
    KX_MSG_ERROR(75, 2, "Event Queue %d\n", static_cast<int>(q));
    for (const atn_event_node* node = queues[q].first; node; node = node->next)
      __atn_print_string_list(node->strings);
  }
}

void atn_reset_queue() {
  for (event_queue& queue : queues) {
    while (queue.first) {
      atn_event_node* next = queue.first->next;
      atn_free_event(queue.first);
      queue.first = next;
    }
    queue.last = nullptr;
  }
  while (deferred_first) {
    atn_context* next = deferred_first->next;
    mem_delete(deferred_first);
    deferred_first = next;
  }
  deferred_last = nullptr;
  position = kQueues;
  position_stamp = 0;
  atn_clock = {0, 0};
  atn_iteration = 0;
  atn_running = 0;
}
