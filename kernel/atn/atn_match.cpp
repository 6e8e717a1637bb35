// Event matching and transitions: the walk that finds, for one event, the
// next transition whose patterns match it, and the executor that runs a
// transition with every change of state it implies.
#include <cstdio>
#include <cstring>

#include "kernel/atn/atn_internal.h"

namespace {

constexpr int kRing = 100;
constexpr int kMaxStateChangeNesting = 200;

// The walk is kept between calls so that offering an event can go on after
// a transition has run. One walk at a time is all there can be: the matcher
// runs only from __atn_iterate, reached through KX_execute_actions, which
// refuses to run from inside an ATN program, and a sub-ATN that the walk
// calls starts through the executor, never through the matcher.
struct walk_state {
  int32_t unit;
  int32_t atn;
  atn_instance* top;    // top-level instance being looked at
  atn_instance* focus;  // the innermost instance below it
  int32_t ring[kRing];  // states to examine: the current one, then the inherited ones
  int read;
  int write;
  int examined;         // states examined for this instance
  int32_t state;        // the state being examined
  atn_transition* next; // next transition of it to look at
  atn_transition* end;
} walk;

// The event of list transitions, rebuilt from the patterns of each.
atn_event_node list_event = {};

void (*event_hook)(atn_string_list*) = nullptr;

// The ATN and state names last recorded by a lookup or a state entry. A
// looked-up name may be a dispatcher's transient text, so it is copied.
const char* recorded_atn = nullptr;
const char* recorded_state = nullptr;
char looked_up_name[256];
char state_text[512];

// Counts changes of state, so a sub-ATN call that failed can be told from
// one whose instance started and returned at once.
uint32_t state_changes = 0;

constexpr int32_t kListMode[ATN_LIST_COUNT] = {
    ATN_MODE_EXIT, ATN_MODE_FIRST_VISIT, ATN_MODE_ENTER, ATN_MODE_ENTER,
    ATN_MODE_FIFTH, ATN_MODE_SUSPEND, ATN_MODE_RESUME,
};

struct keyword {
  const char* text;
  int32_t code;
};
constexpr keyword kKeywords[] = {
    {"NO_CHANGE", ATN_NO_CHANGE}, {"SAME_STATE", ATN_SAME_STATE}, {"RETURN", ATN_RETURN},
    {"EXIT", ATN_EXIT},           {"PREVIOUS_STATE", ATN_PREVIOUS_STATE},
};

intptr_t dispatch(atn_context* context, int32_t state, int32_t index) {
  atn_dispatcher dispatcher = context->instance->atn->dispatcher;
  return dispatcher ? dispatcher(context, state, index) : 0;
}

void record_state(const atn_descriptor* atn, const char* state_name) {
  recorded_atn = atn->name;
  recorded_state = state_name;
}

// Examines the state at the read position: its inherited states join the
// ring first. False when the inheritance is too complex: the ring overflows,
// or (a cycle that adds one state for each it examines never fills the
// ring) more states are examined than the ring holds.
bool examine_state() {
  const atn_descriptor* atn = walk.focus->atn;
  walk.state = walk.ring[walk.read];
  const atn_state& state = atn->states[walk.state];
  bool too_complex = ++walk.examined > kRing;
  for (int32_t i = 0; i < state.inherited_count && !too_complex; ++i) {
    walk.write = (walk.write + 1) % kRing;
    too_complex = walk.write == walk.read;
    walk.ring[walk.write] = state.inherited[i];
  }
  if (too_complex) {
    KX_MSG_FATAL(74, 2, "overly complex ANYSTATE in ATN %s STATE %s\n", atn->name, atn_or_empty(state.name));
    return false;
  }
  walk.next = state.transitions;
  walk.end = state.transitions + state.transition_count;
  return true;
}

// Starts on the top-level instance: false when it is passed over.
bool begin_instance() {
  atn_instance* top = walk.top;
  if (top->caller) return false;
  atn_instance* focus = top;
  while (focus->called) focus = focus->called;
  if (!focus->active) return false;
  walk.focus = focus;
  walk.read = walk.write = walk.examined = 0;
  walk.ring[0] = focus->current_state;
  return examine_state();
}

// Moves to the next top-level instance that takes events; false after the
// last unit.
bool next_instance() {
  for (;;) {
    if (walk.top) walk.top = walk.top->next;
    while (!walk.top) {
      if (walk.unit >= atn_unit_end()) return false;
      const atn_unit* unit = KX_atn_units[walk.unit];
      if (!unit || ++walk.atn >= unit->atn_count) {
        ++walk.unit;
        walk.atn = -1;
        continue;
      }
      if (const atn_descriptor* atn = unit->atns[walk.atn]) walk.top = atn->first_instance;
    }
    if (begin_instance()) return true;
  }
}

void skip_state() { walk.next = walk.end; }

// Most comparisons of the walk fail at the first character; testing it
// first keeps them out of strcmp.
inline bool same_text(const char* a, const char* b) { return a[0] == b[0] && strcmp(a, b) == 0; }

// Runs one list of the state: returns as __atn_run_list does.
int run_list_of(atn_context* context, const atn_state& state, atn_list_kind list) {
  context->mode = kListMode[list];
  const atn_index_list& l = state.lists[list];
  return l.count > 0 ? __atn_run_list(context, l.index, l.count) : ATN_STATE_KEPT;
}

}  // namespace

void __atn_set_event_hook(void (*hook)(atn_string_list*)) { event_hook = hook; }

int __atn_pattern_matches(const char* string, const atn_pattern* pattern) {
  if (!pattern->text) return 1;
  if (pattern->text[0] == '^') return atn_regexp_matches(pattern->compiled, string);
  return string && same_text(string, pattern->text);
}

int __atn_transition_matches(const atn_event_node* event, const atn_transition* transition) {
  const atn_pattern* patterns = transition->patterns;
  if (transition->pattern_count > 0 && patterns[0].text && same_text(patterns[0].text, "ANYEVENT")) return 1;
  const atn_string_list* string = event ? event->strings : nullptr;
  for (int32_t i = 0; i < transition->pattern_count; ++i, string = string->next) {
    if (!string || !__atn_pattern_matches(string->text, &patterns[i])) return 0;
  }
  return 1;
}

int __atn_match_event(atn_context* context, int restart, int previous, atn_event_node* event) {
  if (restart) {
    walk.unit = 0;
    walk.atn = -1;
    walk.top = nullptr;
    if (!next_instance()) return ATN_WALK_OVER;
  } else if (previous == ATN_STATE_CHANGED) {
    skip_state();
  }
  for (;;) {
    while (walk.next < walk.end) {
      atn_transition* transition = walk.next++;
      if (transition->sub_atn) {
        atn_instance* focus = walk.focus;
        const uint32_t changes = state_changes;
        if (__atn_call_sub_atn(focus, transition)) {
          // Offer the event to the new innermost instance.
          if (!begin_instance() && !next_instance()) return ATN_WALK_OVER;
        } else if (state_changes != changes) {
          // The sub-ATN started and returned at once: its caller has moved
          // on as if a transition had changed its state.
          skip_state();
        }
        // A call that could not be made passes the transition by, so the
        // walk cannot meet it again and again.
        continue;
      }
      if (__atn_transition_matches(event, transition)) {
        *context = {walk.focus, transition, ATN_MODE_EVENT, event, walk.state, nullptr, nullptr};
        return ATN_MATCH_FOUND;
      }
    }
    if (walk.read != walk.write) {
      walk.read = (walk.read + 1) % kRing;
      if (examine_state()) continue;
      walk.read = walk.write;
    }
    if (!next_instance()) return ATN_WALK_OVER;
  }
}

int __atn_execute_transition(atn_context* context) {
  const atn_transition* transition = context->transition;
  if (transition->condition != 0 && dispatch(context, context->state, transition->condition) == 0)
    return ATN_CONDITION_FAILED;
  if (KX_trace_logic && atn_trace_switch) __atn_trace_transition(context);
  if (transition->action > 0) {
    if (event_hook) event_hook(context->event ? context->event->strings : nullptr);
    dispatch(context, context->state, transition->action);
  }
  if (context->mode == ATN_MODE_EXIT || context->mode == ATN_MODE_SUSPEND ||
      transition->next_state == ATN_NO_CHANGE)
    return ATN_STATE_KEPT;
  return __atn_change_state(context, transition->next_state, transition->argument);
}

int __atn_change_state(atn_context* context, int32_t code, int32_t argument) {
  atn_instance* instance = context->instance;
  atn_descriptor* atn = instance->atn;
  const int32_t mode = context->mode;

  // A state whose ENTER or NILEVENT list always leaves it (for itself or for
  // a state that comes straight back) changes state from inside its own
  // change: without a bound the chain only ends when the stack does.
  static int nesting = 0;
  if (nesting >= kMaxStateChangeNesting) {
    KX_PRINT_ERROR("Run error : ATN %s: state <%s> keeps changing state from its own lists; "
                   "it stays there.\n",
                   atn->name, atn_state_name(atn, instance->current_state));
    return ATN_STATE_KEPT;
  }
  struct nesting_guard {
    nesting_guard() { ++nesting; }
    ~nesting_guard() { --nesting; }
  } guard;

  if (code == ATN_COMPUTED_STATE) {
    const char* name = reinterpret_cast<const char*>(dispatch(context, instance->current_state, argument));
    code = __atn_state_index(name, atn);
    if (code == ATN_UNKNOWN_STATE) {
      KX_MSG_ERROR(74, 4, "ATN: State Identifyer <%s> is not defined in automaton <%s>.", name, atn->name);
      KX_MSG_ERROR(74, 5, "ATN: State Transition is defaulted to state <%s>.",
                   atn_state_name(atn, instance->current_state));
      code = ATN_SAME_STATE;
    }
  }
  if (code == ATN_NEXT_STATE) code = __atn_state_index(__atn_next_state_name(), atn);

  int32_t target = code;
  if (mode != ATN_MODE_START) {
    switch (code) {
      case ATN_PREVIOUS_STATE:
        if (instance->previous_state < 0) {
          KX_MSG_FATAL(74, 1, "No previous state...");
          return ATN_STATE_KEPT;
        }
        target = instance->previous_state;
        break;
      case ATN_EXIT:
        __atn_disarm_instance_timers(instance);
        instance->active = 0;
        return ATN_STATE_CHANGED;
      case ATN_RETURN:
        if (__atn_return_from_sub_atn(instance) == ATN_EXIT) {
          __atn_disarm_instance_timers(instance);
          instance->active = 0;
        }
        return ATN_STATE_CHANGED;
      case ATN_SAME_STATE:
        target = instance->current_state;
        break;
      default:
        break;
    }
  }
  if (!atn_is_state(atn, target)) {
    // A name that resolved to "NO_CHANGE" asks for no change; anything else
    // names no state, and indexing the tables with it would run out of them.
    if (target != ATN_NO_CHANGE)
      KX_PRINT_ERROR("Run error : ATN %s: the next state of state <%s> is not a state of the automaton; "
                     "it stays in <%s>.\n",
                     atn->name, atn_state_name(atn, instance->current_state),
                     atn_state_name(atn, instance->current_state));
    return ATN_STATE_KEPT;
  }

  const bool changed = mode != ATN_MODE_START && target != instance->current_state;
  if (mode != ATN_MODE_START) {
    if (changed) {
      __atn_disarm_instance_timers(instance);
    } else if (context->timer) {
      __atn_disarm_timer(context->timer->def, instance);
    }
    // The fired timer is gone now; the exit list must not see it.
    context->timer = nullptr;
    run_list_of(context, atn->states[instance->current_state], ATN_LIST_EXIT);
  }
  ++state_changes;
  instance->previous_state = instance->current_state;
  instance->current_state = target;
  context->state = target;
  context->timer = nullptr;
  if (changed) {
    __atn_arm_state_timers(instance);
  } else {
    __atn_rearm_state_timers(instance);
  }

  atn_state& state = atn->states[target];
  if (mode == ATN_MODE_START && run_list_of(context, state, ATN_LIST_RESUME) == ATN_STATE_CHANGED)
    return ATN_STATE_CHANGED;
  record_state(atn, state.name);
  if (!state.visited) {
    state.visited = 1;
    if (run_list_of(context, state, ATN_LIST_FIRST_VISIT) == ATN_STATE_CHANGED) return ATN_STATE_CHANGED;
  }
  // A "SAME_STATE" asked by an ENTER or NILEVENT transition would run the
  // ENTER list again and again.
  if (!(mode == ATN_MODE_ENTER && code == ATN_SAME_STATE) &&
      run_list_of(context, state, ATN_LIST_ENTER) == ATN_STATE_CHANGED)
    return ATN_STATE_CHANGED;
  if (run_list_of(context, state, ATN_LIST_NILEVENT) == ATN_STATE_CHANGED) return ATN_STATE_CHANGED;
  if (run_list_of(context, state, ATN_LIST_FIFTH) == ATN_STATE_CHANGED) return ATN_STATE_CHANGED;
  if (state.sub_atn_transition != -1) __atn_call_sub_atn(instance, &atn->transitions[state.sub_atn_transition]);
  return ATN_STATE_CHANGED;
}

int __atn_run_list(atn_context* context, const int32_t* index, int32_t count) {
  atn_transition* transitions = context->instance->atn->transitions;
  for (int32_t i = 0; i < count; ++i) {
    atn_transition* transition = &transitions[index[i]];
    context->transition = transition;
    __atn_free_string_list(list_event.strings);
    list_event.strings = __atn_string_list_from_patterns(transition->pattern_count, transition->patterns);
    list_event.iteration = atn_iteration;
    context->event = &list_event;
    const int r = __atn_execute_transition(context);
    if (r == ATN_STATE_CHANGED || r == ATN_CONDITION_FAILED) return r;
  }
  return ATN_STATE_KEPT;
}

int atn_run_state_list(atn_context* context, const atn_state* state, atn_list_kind list) {
  return run_list_of(context, *state, list);
}

int __atn_call_sub_atn(atn_instance* instance, atn_transition* transition) {
  instance->calling_transition = transition;
  const atn_unit* unit = instance->atn->unit;
  atn_instance* sub =
      __internal_create_atn(instance, unit ? unit->name : nullptr, transition->sub_atn, "", 0, 1);
  if (!sub) return 0;
  instance->called = sub;
  sub->caller = instance;
  instance->active = 0;
  __atn_disarm_instance_timers(instance);
  instance->calling_transition = transition;
  return 1;
}

int __atn_return_from_sub_atn(atn_instance* instance) {
  atn_instance* caller = instance->caller;
  if (!caller) return ATN_EXIT;
  atn_transition* transition = caller->calling_transition;
  __atn_disarm_instance_timers(instance);
  instance->caller = nullptr;
  instance->active = 0;
  caller->called = nullptr;
  caller->active = 1;
  atn_context context = {caller, transition, ATN_MODE_EVENT, nullptr, caller->current_state, nullptr, nullptr};
  __atn_change_state(&context, transition ? transition->next_state : ATN_SAME_STATE,
                     transition ? transition->argument : 0);
  return ATN_RETURNED;
}

int32_t __atn_state_index(const char* name, const atn_descriptor* atn) {
  recorded_atn = atn->name;
  if (name) {
    snprintf(looked_up_name, sizeof looked_up_name, "%s", name);
    recorded_state = looked_up_name;
  } else {
    recorded_state = nullptr;
  }
  if (!name) return ATN_NO_CHANGE;
  for (const keyword& k : kKeywords)
    if (strcmp(name, k.text) == 0) return k.code;
  if (strcmp(name, "NEXT_STATE") == 0) {
    const char* chosen = __atn_next_state_name();
    // Set_Next_State never keeps "NEXT_STATE"; this only stops a loop.
    return strcmp(chosen, "NEXT_STATE") == 0 ? ATN_UNKNOWN_STATE : __atn_state_index(chosen, atn);
  }
  for (int32_t i = 0; i < atn->state_count; ++i)
    if (atn->states[i].name && strcmp(atn->states[i].name, name) == 0) return i;
  return ATN_UNKNOWN_STATE;
}

const char* __atn_next_state_name() {
  const atn_instance* instance = __atn_current_context.instance;
  return instance && instance->next_state_name ? instance->next_state_name : "SAME_STATE";
}

void Set_Next_State(const char* name) {
  atn_instance* instance = __atn_current_context.instance;
  if (!instance) return;
  const char* defaulted =
      instance->next_state_name ? instance->next_state_name : atn_state_name(instance->atn, instance->current_state);
  if (name && strcmp(name, "NEXT_STATE") == 0) {
    KX_MSG_ERROR(71, 1, "ATN: Error in Action Routine Call: Set_Next_State(\"%s\").", name);
    KX_MSG_ERROR(71, 2, "ATN: Can't set next state to \"NEXT_STATE\".");
    KX_MSG_ERROR(71, 3, "ATN: Next State Transition is defaulted to state <%s>.", defaulted);
    return;
  }
  // A null name is refused like a name the ATN does not have.
  if (!name || __atn_state_index(name, instance->atn) == ATN_UNKNOWN_STATE) {
    KX_MSG_ERROR(71, 4, "ATN: Error in Action Routine Call: Set_Next_State(\"%s\").", atn_or_empty(name));
    KX_MSG_ERROR(71, 5, "ATN: State Identifier <%s> is not defined in automaton <%s>.", atn_or_empty(name),
                 instance->atn->name);
    KX_MSG_ERROR(71, 6, "ATN: State Transition is defaulted to state <%s>.", defaulted);
    return;
  }
  atn_free_text(instance->next_state_name);
  instance->next_state_name = __atn_copy_text(name);
}

const char* __atn_current_state_text() {
  snprintf(state_text, sizeof state_text, "%s:%s", atn_or_empty(recorded_atn), atn_or_empty(recorded_state));
  return state_text;
}

void atn_reset_matcher() {
  walk = {};
  __atn_free_string_list(list_event.strings);
  list_event = {};
  recorded_atn = recorded_state = nullptr;
  state_changes = 0;
}
