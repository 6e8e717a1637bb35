// The ATN engine: augmented transition networks that the code generator
// compiles into the tables below, run against the events of the runtime.
//
// The generated tables are read in place; the engine writes only the fields
// they reserve for it (compiled patterns, visited and initialised flags, the
// instance lists). Everything runs on the GUI thread and nothing here is
// re-entrant: ATN work runs only from the main pass (KX_execute_actions).
#pragma once

#include <cstdint>

struct atn_context;
struct atn_instance;
struct atn_unit;
struct atn_transition;
struct atn_string_list;
struct regexp;

// Next-state codes of a transition; 0 and above is a state index.
enum : int32_t {
  ATN_SAME_STATE = -1,      // "SAME_STATE": leave and re-enter the current state
  ATN_RETURN = -2,          // "RETURN": end a called sub-ATN, continue its caller
  ATN_EXIT = -3,            // "EXIT": the instance ends
  ATN_PREVIOUS_STATE = -4,  // "PREVIOUS_STATE"
  ATN_NO_CHANGE = -6,       // "NO_CHANGE": the action only
  ATN_COMPUTED_STATE = -8,  // the dispatcher names the next state
  ATN_NEXT_STATE = -9,      // "NEXT_STATE": the state chosen by Set_Next_State
  ATN_UNKNOWN_STATE = -10,  // a name that is neither a keyword nor a state
};

// Why a transition runs (atn_context::mode).
enum : int32_t {
  ATN_MODE_EVENT = 0,
  ATN_MODE_TIMER = 1,
  ATN_MODE_EXIT = 2,
  ATN_MODE_FIRST_VISIT = 3,
  ATN_MODE_ENTER = 4,  // ENTER and NILEVENT lists
  ATN_MODE_FIFTH = 5,
  ATN_MODE_START = 9,
  ATN_MODE_SUSPEND = 10,
  ATN_MODE_RESUME = 11,
};

// The seven transition lists of a state, in table order.
enum atn_list_kind : int {
  ATN_LIST_EXIT,
  ATN_LIST_FIRST_VISIT,
  ATN_LIST_ENTER,
  ATN_LIST_NILEVENT,
  ATN_LIST_FIFTH,
  ATN_LIST_SUSPEND,
  ATN_LIST_RESUME,
  ATN_LIST_COUNT
};

// The dispatcher answers pointer-wide: for a computed next state its answer
// is the address of the state's name.
using atn_dispatcher = intptr_t (*)(atn_context* context, int32_t state, int32_t index);

// ---- Generated tables ----------------------------------------------------

struct atn_pattern {
  const char* text;   // "ANYEVENT" first matches all; '^' starts a regular expression; null matches anything
  regexp* compiled;   // null in the tables; the engine compiles '^' texts at the ATN's first start
};

struct atn_transition {
  atn_pattern* patterns;
  int32_t pattern_count;
  int32_t consume;     // non-zero: the event is offered to nobody else once this has run
  int32_t condition;   // 0 none, else a dispatcher index whose zero answer fails
  int32_t action;      // runs when greater than 0
  int32_t next_state;  // a state index or a code above
  int32_t argument;    // dispatcher index for ATN_COMPUTED_STATE
  const char* sub_atn; // non-null: the transition calls this ATN instead of matching
};

struct atn_timer_def {
  atn_transition* transition;
  int32_t periodic;
  int32_t absolute;  // sec/usec are the due time itself, else an interval from arming
  int32_t sec;
  int32_t usec;
};

struct atn_index_list {
  int32_t count;
  const int32_t* index;  // indexes into the ATN's transition array
};

struct atn_state {
  const char* name;
  int32_t transition_count;
  atn_transition* transitions;  // this state's contiguous block, offered in order
  int32_t visited;              // set by the engine on the first entry
  int32_t timer_count;
  atn_timer_def* timers;
  atn_index_list lists[ATN_LIST_COUNT];
  int32_t sub_atn_transition;  // transition index whose sub-ATN is called on entry, -1 none
  int32_t inherited_count;
  const int32_t* inherited;    // state indexes whose transitions this state offers too
};

struct atn_descriptor {
  const char* name;
  atn_unit* unit;
  atn_state* states;  // state 0 is the initial state
  atn_transition* transitions;
  atn_dispatcher dispatcher;
  int32_t initialised;
  int32_t state_count;
  atn_instance* first_instance;
  atn_instance* last_instance;
};

struct atn_unit {
  const char* name;
  const char* file_name;
  int32_t atn_count;
  atn_descriptor* const* atns;
};

// ---- Run-time records ----------------------------------------------------

struct atn_instance {
  atn_instance* next;  // next instance of the same ATN
  atn_descriptor* atn;
  int32_t active;
  int32_t index;
  char* name;  // the engine's own copy; null and empty are the same name
  int32_t current_state;
  int32_t previous_state;   // -1 until the first change of state
  char* next_state_name;    // the last name Set_Next_State accepted
  atn_instance* called;     // the sub-ATN instance this one waits for
  atn_instance* caller;     // the instance that called this one
  atn_transition* calling_transition;
};

struct atn_string_list {
  char* text;
  atn_string_list* next;
};

struct atn_event_node {
  atn_event_node* next;
  atn_string_list* strings;  // kind text first, then the parameters
  uint32_t iteration;        // iteration number when it was posted
};

struct atn_pending_timer {
  atn_timer_def* def;
  int32_t sec;  // due time
  int32_t usec;
  atn_instance* instance;
  int32_t state;  // the state that owns the definition
  atn_pending_timer* next;
};

struct atn_context {
  atn_instance* instance;
  atn_transition* transition;
  int32_t mode;
  atn_event_node* event;
  int32_t state;
  atn_pending_timer* timer;
  atn_context* next;  // link of the deferred-start list
};

// Written by each generated dispatcher (its first six fields) before it runs
// anything: the instance whose condition, action or next state runs.
extern atn_context __atn_current_context;

// ---- The engine's operation table and the registration globals ------------

struct kx_atn_engine_service {
  void (*init_event_handler)();
  void (*iterate)();
  int (*work_pending)();
  void (*post_event)(uint32_t priority, int32_t count, const char* kind, ...);
  int (*start_by_file)(const char* unit, const char* file);
  int (*suspend_by_file)(const char* unit, const char* file);
  int32_t* (*store_integer_global)(const char* name, int32_t value);
  char* (*store_string_global)(const char* name, const char* value);
  float* (*store_float_global)(const char* name, float value);
  const char* (*current_state_text)();
  void (*freeze_timers)(unsigned char flag);
};
extern const kx_atn_engine_service atn_engine_hooks;

// Set by the generated KX_register_atn_units: every unit compiled in (null
// terminated), the ATN files started at load (null terminated), and the
// address of atn_engine_hooks. No ATN work happens while the table is null.
extern atn_unit* const* KX_atn_units;
extern const char* const* KX_atn_init_list;
extern const kx_atn_engine_service* kx_atn_engine;
extern int32_t KX_atn_unit_count;  // counted by KX_init_load_atns

// ---- Instances -------------------------------------------------------------

atn_instance* __internal_create_atn(atn_instance* caller, const char* unit, const char* atn_name,
                                    const char* instance_name, int32_t index, int by_unit);
int __atn_start_instance_by_unit(const char* unit, const char* atn_name, const char* instance_name,
                                 int32_t index);
int __atn_start_instance_by_file(const char* file, const char* atn_name, const char* instance_name,
                                 int32_t index);
int __atn_start_main_by_unit(const char* unit, const char* instance_name, int32_t index);
int __atn_start_main_by_file(const char* file, const char* instance_name, int32_t index);
int __atn_start_by_file(const char* unit, const char* file);
int __atn_suspend_instance(const char* unit, const char* atn_name, const char* instance_name,
                           int32_t index);
int __atn_resume_instance(const char* unit, const char* atn_name, const char* instance_name,
                          int32_t index);
int __atn_suspend_main(const char* unit);
int __atn_suspend_by_file(const char* unit, const char* file);
const char* __atn_first_unit_name();

[[noreturn]] void __atn_fatal_error(const char* format, ...) __attribute__((format(printf, 1, 2)));
void __atn_warning(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Action routines of ATN actions.
void Get_Atn(const char* process_lu, const char* path);
void Remove_ATN(const char* process_lu, const char* path);
void Set_Next_State(const char* name);

// ---- Iteration, queue, timers ----------------------------------------------

void __atn_post_event(uint32_t priority, int32_t count, const char* kind, ...);
void __atn_iterate();
void __atn_reset_clock();
int __atn_events_queued();
void __atn_dump_event_queues();

int __atn_work_pending();
void __atn_freeze_timers(unsigned char flag);
void __atn_dump_timers();

const char* __atn_current_state_text();
void __atn_set_event_hook(void (*hook)(atn_string_list* strings));

// ---- String lists, event variables, trace ------------------------------------

char* __atn_copy_text(const char* text);
atn_string_list* __atn_string_list_from_array(int32_t count, const char* const* further,
                                              const char* first);
atn_string_list* __atn_string_list_of(int32_t count, const char* first, ...);
atn_string_list* __atn_string_list_from_patterns(int32_t count, const atn_pattern* patterns);
void __atn_free_string_list(atn_string_list* list);
void __atn_print_string_list(const atn_string_list* list);

void __atn_init_event_handler();
void __atn_event_hook(atn_string_list* strings);
void __atn_suppress_trace(int flag);
void __atn_trace_transition(const atn_context* context);
void __atn_trace_event(const atn_string_list* strings);

// Tests only: forgets every instance, queued event, timer and deferred start,
// clears the flags the engine wrote into the registered tables, and frees
// their compiled patterns.
void __atn_reset_for_tests();
