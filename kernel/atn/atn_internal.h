// What the modules of the ATN engine call of each other.
#pragma once

#include <cstdarg>
#include <cstddef>

#include "platform/os/time_base.h"
#include "support/util/ustr.h"
#include "kernel/atn/atn.h"
#include "kernel/events/events.h"
#include "kernel/main/runtime_flags.h"
#include "support/util/msg.h"

// The trace of an action routine while the action-routine trace is on: the
// prefix, then the print given (a KX_MSG_TRACE or KX_PRINT_TRACE call).
#define ATN_TRACED(print)        \
  do {                           \
    if (KX_trace_logic) {        \
      KX_print_trace_prefix();   \
      print;                     \
    }                            \
  } while (0)

inline const char* atn_or_empty(const char* text) { return text ? text : ""; }

// ---- Tables (atn_instances.cpp) ----------------------------------------------

// Units the walks look at: the registered list up to the count fixed by the
// init operation.
int32_t atn_unit_end();
void atn_fix_unit_end();  // from KX_atn_unit_count
bool atn_same_name(const char* a, const char* b);  // null and "" are the same name
// Formats into 256 bytes and prints on the error hook.
void atn_print_error_v(const char* format, va_list args);
// Whether index names a state of the ATN.
inline bool atn_is_state(const atn_descriptor* atn, int32_t index) {
  return index >= 0 && index < atn->state_count;
}
// The state's name for messages; "" for no state or a state without one.
inline const char* atn_state_name(const atn_descriptor* atn, int32_t index) {
  return atn_is_state(atn, index) ? atn_or_empty(atn->states[index].name) : "";
}

// Transitions from the start of the ATN's array to the end of its last
// state's block.
int32_t atn_transition_total(const atn_descriptor* atn);

// ---- Matching and transitions (atn_match.cpp) --------------------------------

// What running a transition, a list of them or a change of state came to.
enum atn_run_result : int {
  ATN_STATE_KEPT = 0,        // ran; the state stayed, or could not change
  ATN_STATE_CHANGED = 1,     // changed state, or the instance ended or returned
  ATN_CONDITION_FAILED = 2,  // the condition answered 0, so nothing else ran
};
// Answers of __atn_match_event.
enum : int { ATN_WALK_OVER = 0, ATN_MATCH_FOUND = 1 };
// __atn_return_from_sub_atn answers this, or ATN_EXIT when the instance has
// no caller to return to.
constexpr int ATN_RETURNED = 0;

int __atn_match_event(atn_context* context, int restart, int previous, atn_event_node* event);
int __atn_transition_matches(const atn_event_node* event, const atn_transition* transition);
int __atn_pattern_matches(const char* string, const atn_pattern* pattern);
int __atn_execute_transition(atn_context* context);
int __atn_change_state(atn_context* context, int32_t code, int32_t argument);
int __atn_run_list(atn_context* context, const int32_t* index, int32_t count);
int __atn_call_sub_atn(atn_instance* instance, atn_transition* transition);
int __atn_return_from_sub_atn(atn_instance* instance);
int32_t __atn_state_index(const char* name, const atn_descriptor* atn);
const char* __atn_next_state_name();
// Runs one of the state's lists in its mode; the context's state is the state.
int atn_run_state_list(atn_context* context, const atn_state* state, atn_list_kind list);
void atn_reset_matcher();

// ---- Global store (atn_globals.cpp) ---------------------------------------------

// A variable whose row the caller keeps between stores: the event hook
// stores the same few variables for every event. Stores through it are
// those of Store_String_Global and its siblings, untraced.
struct atn_global_ref {
  const char* name;
  void* row;
  uint32_t generation;
};
void atn_store_text_ref(atn_global_ref* ref, const char* value);
void atn_store_float_ref(atn_global_ref* ref, float value);
void atn_store_integer_ref(atn_global_ref* ref, int32_t value);

// ---- Regular expressions of '^' patterns (atn_regexp.cpp) --------------------

// Compiling and matching report bad patterns as errors and the run goes on.
regexp* atn_regexp_compile(const char* text);
bool atn_regexp_matches(regexp* program, const char* string);
void atn_regexp_free(regexp* program);

// ---- Timers (atn_timers.cpp) --------------------------------------------------

void __atn_arm_timer(atn_instance* instance, atn_timer_def* def, int32_t state);
void __atn_disarm_timer(const atn_timer_def* def, const atn_instance* instance);
void __atn_disarm_instance_timers(const atn_instance* instance);
void __atn_arm_state_timers(atn_instance* instance);
void __atn_rearm_state_timers(atn_instance* instance);
void __atn_fire_due_timers();
bool atn_timers_frozen();
void atn_reset_timers();

// ---- Iteration and queue (atn_queue.cpp) -------------------------------------

extern time_val atn_clock;          // read at the start of each iteration
extern uint32_t atn_iteration;      // iterations that ran with units compiled in
extern int32_t atn_running;         // set at the first counted iteration
void atn_defer_start(const atn_context* start);
void atn_reset_queue();

// ---- String lists (atn_strings.cpp) ------------------------------------------

// font_is_unicode_string, without a call for the common 8-bit text: only a
// text that starts with the 16-bit mark is asked (a first byte of 0xFF is
// not the end, so the second may be read).
inline bool atn_is_16bit_text(const char* text) {
  return static_cast<unsigned char>(text[0]) == 0xFF && static_cast<unsigned char>(text[1]) == 0xFE &&
         font_is_unicode_string(text);
}
// Bytes a copy of the text takes: a 16-bit text whole with its 16-bit
// terminator, any other text with its terminating byte.
size_t atn_text_bytes(const char* text);
// The text at position n of a list (0 is the kind), null when it has no such
// position.
const char* atn_list_text(const atn_string_list* list, int n);
// A posted event: its node and its string list in one block.
atn_event_node* atn_new_event(int32_t count, const char* const* further, const char* kind);
void atn_free_event(atn_event_node* node);
// Returns the blocks kept for further events and lists to the allocator.
void atn_free_kept_blocks();
void atn_free_text(char* text);

// ---- Event variables and trace (atn_event_vars.cpp, atn_trace.cpp) ---------

// The event kinds the event hook and the trace know, in this order.
enum atn_event_kind_index : int {
  ATN_KIND_BUTTON, ATN_KIND_SWITCH, ATN_KIND_ROTOR, ATN_KIND_EVENT, ATN_KIND_MENU_HIGHLIGHT,
  ATN_KIND_MENU_SELECT, ATN_KIND_NETWORK_NODE, ATN_KIND_NETWORK_LINK, ATN_KIND_KNOB,
  ATN_KIND_POTENTIOMETER, ATN_KIND_LOCATOR_DOWN, ATN_KIND_LOCATOR_DRAG, ATN_KIND_LOCATOR_RELEASE,
  ATN_KIND_FIELD, ATN_KIND_SERIAL, ATN_KIND_NODEVICE, ATN_KIND_MOUSE_UP, ATN_KIND_MOUSE_DOWN,
  ATN_KIND_SELECT, ATN_KIND_KEY, ATN_KIND_TEXT_FIELD_FOCUS_OUT, ATN_KIND_TEXT_FIELD_FOCUS_IN,
  ATN_KIND_TEXT_FIELD_KEY, ATN_KIND_AUDIO, ATN_KIND_VIDEO, ATN_KIND_COUNT
};
extern const char* const atn_event_kinds[ATN_KIND_COUNT];
// Index of the event's kind in atn_event_kinds, -1 for another kind.
int atn_event_kind(const char* text);
// Stores an event's parameters (params[0] is the first text after the kind)
// into the event variables as the event hook does; returns the position of
// the window name among the parameters (1-based), -1 for an unknown kind.
int atn_store_event_params(int kind, const char* const* params, int count);
void atn_create_event_variables(bool with_event_time);
extern int32_t atn_trace_switch;
