// ATN instances: finding an ATN in the registered units, starting,
// suspending and resuming its instances, and the action routines Get_Atn and
// Remove_ATN.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kernel/atn/atn_globals.h"
#include "kernel/atn/atn_internal.h"
#include "support/util/mem.h"

// The registered units. The walks stop at units_end, while the test reset walks until the first
// null entry.
atn_unit* const* KX_atn_units = nullptr;
const char* const* KX_atn_init_list = nullptr;
// Get_Atn and Remove_ATN reach the engine only through this service; while it is null, they do not
// start or suspend anything.
const kx_atn_engine_service* kx_atn_engine = nullptr;
int32_t KX_atn_unit_count = 0;
atn_context __atn_current_context = {};

// The table is initialised by position, so these entries must follow the member order of
// kx_atn_engine_service.
const kx_atn_engine_service atn_engine_hooks = {
    __atn_init_event_handler, __atn_iterate,        __atn_work_pending,       __atn_post_event,
    __atn_start_by_file,      __atn_suspend_by_file, Store_Integer_Global,    Store_String_Global,
    Store_Float_Global,       __atn_current_state_text, __atn_freeze_timers,
};

namespace {

// This stays 0, so walks see no units, until atn_fix_unit_end copies KX_atn_unit_count; the test
// reset sets it back to 0.
int32_t units_end = 0;

const char* const kMain = "MAIN";

// A linear scan that skips null descriptors and unnamed ones; the first exact name match wins.
atn_descriptor* atn_in_unit(const atn_unit* unit, const char* name) {
  for (int32_t i = 0; i < unit->atn_count; ++i) {
    atn_descriptor* atn = unit->atns[i];
    if (atn && atn->name && strcmp(atn->name, name) == 0) return atn;
  }
  return nullptr;
}

// The first ATN of that name in a unit that qualifies: any unit for an empty
// unit text, else the unit whose unit name (by_unit) or file name matches.
atn_descriptor* find_atn(const char* unit_text, const char* atn_name, bool by_unit) {
  // A null or empty ATN name means "MAIN".
  const char* name = atn_name && *atn_name ? atn_name : kMain;
  for (int32_t u = 0; u < atn_unit_end(); ++u) {
    const atn_unit* unit = KX_atn_units[u];
    if (!unit) continue;
    // With an empty unit text, every unit qualifies, and the first one in list order holding the
    // name wins.
    if (unit_text && *unit_text) {
      const char* key = by_unit ? unit->name : unit->file_name;
      if (!key || strcmp(key, unit_text) != 0) continue;
    }
    if (atn_descriptor* atn = atn_in_unit(unit, name)) return atn;
  }
  return nullptr;
}

// The range is half-open: 0 up to, but not including, the limit.
bool index_ok(int32_t index, int32_t limit) { return index >= 0 && index < limit; }

// The hot paths index the tables without checks; a table that would send
// them out of bounds is refused here, at each start.
bool tables_valid(const atn_descriptor* atn) {
  if (atn->state_count < 1 || !atn->states) {
    KX_PRINT_ERROR("Run error : ATN %s has no states and cannot be started.\n", atn->name);
    return false;
  }
  // The total is the bound for every transition index in the lists and for sub_atn_transition.
  const int32_t total = atn_transition_total(atn);
  for (int32_t s = 0; s < atn->state_count; ++s) {
    const atn_state& state = atn->states[s];
    bool ok = state.transition_count >= 0 && state.timer_count >= 0 && state.inherited_count >= 0 &&
              (state.transition_count == 0 || state.transitions) && (state.timer_count == 0 || state.timers) &&
              (state.inherited_count == 0 || state.inherited) &&
              (state.sub_atn_transition == -1 || index_ok(state.sub_atn_transition, total));
    // Every timer must have a transition to take when it fires.
    for (int32_t t = 0; ok && t < state.timer_count; ++t) ok = state.timers[t].transition != nullptr;
    // Inherited entries are state indexes, not transition indexes.
    for (int32_t i = 0; ok && i < state.inherited_count; ++i) ok = index_ok(state.inherited[i], atn->state_count);
    // Each of the state's lists needs a non-negative count and entries below the transition total.
    for (const atn_index_list& list : state.lists) {
      ok = ok && list.count >= 0 && (list.count == 0 || list.index);
      for (int32_t i = 0; ok && i < list.count; ++i) ok = index_ok(list.index[i], total);
    }
    for (int32_t t = 0; ok && t < state.transition_count; ++t) {
      const atn_transition& transition = state.transitions[t];
      ok = transition.pattern_count >= 0 && (transition.pattern_count == 0 || transition.patterns);
    }
    if (!ok) {
      KX_PRINT_ERROR("Run error : ATN %s: state %s has a table entry out of range; the ATN is not started.\n",
                     atn->name, atn_or_empty(state.name));
      return false;
    }
  }
  return true;
}

// Matches on both index and name; a null name and "" count as the same.
atn_instance* find_instance(const atn_descriptor* atn, const char* name, int32_t index) {
  for (atn_instance* i = atn->first_instance; i; i = i->next)
    if (i->index == index && atn_same_name(i->name, name)) return i;
  return nullptr;
}

// Every '^' pattern of the ATN is compiled once, whichever instance starts
// first; the programs live as long as the tables.
void compile_patterns(atn_descriptor* atn) {
  const int32_t total = atn_transition_total(atn);
  for (int32_t t = 0; t < total; ++t) {
    atn_transition& transition = atn->transitions[t];
    for (int32_t p = 0; p < transition.pattern_count; ++p) {
      atn_pattern& pattern = transition.patterns[p];
      // Only patterns whose text starts with '^' are compiled; the others keep whatever compiled
      // value they already have.
      if (pattern.text && pattern.text[0] == '^') pattern.compiled = atn_regexp_compile(pattern.text);
    }
  }
}

// The new instance is appended at the tail of the ATN's instance list. A previous_state of -1
// marks that no earlier state exists yet.
atn_instance* new_instance(atn_descriptor* atn, const char* name, int32_t index) {
  auto* instance = mem_new<atn_instance>();
  if (!instance) {
    KX_MSG_FATAL(74, 3, "No Memory - __internal_create_atn()");
    return nullptr;
  }
  instance->atn = atn;
  instance->name = __atn_copy_text(name);
  instance->index = index;
  instance->previous_state = -1;
  // With no last instance the list is empty, so the new one also becomes the first.
  if (atn->last_instance) {
    atn->last_instance->next = instance;
  } else {
    atn->first_instance = instance;
  }
  atn->last_instance = instance;
  return instance;
}

void free_instance(atn_instance* instance) {
  atn_free_text(instance->name);
  atn_free_text(instance->next_state_name);
  mem_delete(instance);
}

// Example: "/some/dir/MAIN" gives "MAIN", and null gives "".
const char* base_name(const char* path) {
  path = atn_or_empty(path);
  const char* slash = strrchr(path, '/');
  return slash ? slash + 1 : path;
}

// Suspend and resume: one walk, told apart by the flag.
int switch_instance(const char* unit_text, const char* atn_name, const char* instance_name, int32_t index,
                    bool resume) {
  // The ATN is always looked up by unit name here, never by file name.
  const char* name = atn_name && *atn_name ? atn_name : kMain;
  atn_descriptor* atn = find_atn(unit_text, name, true);
  if (!atn) {
    KX_PRINT_ERROR("Trying to suspend ATN %s, but this ATN is not active.\n", name);
    return 0;
  }
  // A null instance name takes the ATN's first instance; "" is looked up like any other name.
  atn_instance* instance = instance_name ? find_instance(atn, instance_name, index) : atn->first_instance;
  if (!instance) return 0;
  if (!resume && !instance->active) {
    KX_PRINT_ERROR("Trying to suspend ATN %s, but this ATN is not active.\n", name);
    return 0;
  }
  if (resume && instance->active) {
    KX_PRINT_ERROR("Trying to resume ATN %s, but this ATN is already active.\n", name);
    return 0;
  }
  // The suspend or resume list is run in the instance's current state, with that state carried in
  // the context.
  const atn_state* state = &atn->states[instance->current_state];
  atn_context context = {instance, nullptr, 0, nullptr, instance->current_state, nullptr, nullptr};
  // Resume sets the instance active before its list runs, and suspend clears it only after its
  // list runs, so in both directions the list runs with the instance active. Timers are armed or
  // disarmed before the list in both cases.
  if (resume) {
    __atn_arm_state_timers(instance);
    instance->active = 1;
    atn_run_state_list(&context, state, ATN_LIST_RESUME);
  } else {
    __atn_disarm_instance_timers(instance);
    atn_run_state_list(&context, state, ATN_LIST_SUSPEND);
    instance->active = 0;
  }
  return 1;
}

}  // namespace

// The message is cut to 255 characters, and nothing is printed while no error hook is set.
void atn_print_error_v(const char* format, va_list args) {
  char text[256];
  vsnprintf(text, sizeof text, format, args);
  if (msg_error_hook) msg_error_hook("%s", text);
}

int32_t atn_unit_end() { return KX_atn_units ? units_end : 0; }

void atn_fix_unit_end() { units_end = KX_atn_unit_count; }

// All states' transitions share one array, each state owning a block of it. Example from the MAIN
// test: Init's block starts at 0 with 2 transitions (end 2), and Wait's starts at 2 with 1 (end
// 3), so the total is 3.
int32_t atn_transition_total(const atn_descriptor* atn) {
  int32_t total = 0;
  for (int32_t s = 0; s < atn->state_count; ++s) {
    const atn_state& state = atn->states[s];
    // States without transitions are skipped. For the others, the pointer difference assumes each
    // state's block lies inside atn->transitions.
    if (state.transition_count < 1 || !state.transitions) continue;
    const int32_t end = static_cast<int32_t>(state.transitions - atn->transitions) + state.transition_count;
    if (end > total) total = end;
  }
  return total;
}

bool atn_same_name(const char* a, const char* b) { return strcmp(atn_or_empty(a), atn_or_empty(b)) == 0; }

atn_instance* __internal_create_atn(atn_instance* caller, const char* unit, const char* atn_name,
                                    const char* instance_name, int32_t index, int by_unit) {
  // by_unit chooses whether the unit text is matched against unit names or file names.
  atn_descriptor* atn = find_atn(unit, atn_name, by_unit != 0);
  if (!atn) {
    KX_MSG_ERROR(74, 8, "Cannot load %s.ATN. It is not compiled into this prototype.\n", atn_or_empty(unit));
    return nullptr;
  }
  // The tables are checked on every start, including restarts of an existing instance.
  if (!tables_valid(atn)) return nullptr;
  // Patterns are compiled once, at the first start of the ATN.
  if (!atn->initialised) {
    atn->initialised = 1;
    compile_patterns(atn);
  }
  // An existing inactive instance with the same name and index is reused, so a restart keeps its
  // list position.
  atn_instance* instance = find_instance(atn, instance_name, index);
  if (instance && instance->active) {
    KX_MSG_ERROR(74, 6,
                 "ATN Unit/File: %s  ATN: %s Instance: %s[%d] is being started. \n"
                 "However, it has already been started",
                 atn_or_empty(unit), atn->name, atn_or_empty(instance_name), index);
    return nullptr;
  }
  if (!instance) instance = new_instance(atn, instance_name, index);
  if (!instance) return nullptr;

  // The caller and its sub-instance are linked both ways. The check below reads caller->called to
  // see whether the sub-ATN has already returned.
  instance->caller = caller;
  if (caller) caller->called = instance;
  // Every start, including a restart, begins in state 0.
  instance->current_state = 0;
  instance->active = 1;

  atn_context start = {instance, nullptr, ATN_MODE_START, nullptr, 0, nullptr, nullptr};
  // Before the first counted iteration, atn_running is 0, so the start is queued and runs in that
  // iteration. The MAIN test shows no frame before KX_execute_actions for this reason.
  if (atn_running) {
    __atn_change_state(&start, 0, 0);
  } else {
    atn_defer_start(&start);
  }
  // A sub-ATN that returned while it started has already given its caller
  // back its turn.
  if (caller && caller->called == nullptr) return nullptr;
  return instance;
}

// These start functions answer 1 when an instance was started and 0 otherwise.
int __atn_start_instance_by_unit(const char* unit, const char* atn_name, const char* instance_name,
                                 int32_t index) {
  return __internal_create_atn(nullptr, unit, atn_name, instance_name, index, 1) != nullptr;
}

int __atn_start_instance_by_file(const char* file, const char* atn_name, const char* instance_name,
                                 int32_t index) {
  return __internal_create_atn(nullptr, file, atn_name, instance_name, index, 0) != nullptr;
}

int __atn_start_main_by_unit(const char* unit, const char* instance_name, int32_t index) {
  return __atn_start_instance_by_unit(unit, kMain, instance_name, index);
}

int __atn_start_main_by_file(const char* file, const char* instance_name, int32_t index) {
  return __atn_start_instance_by_file(file, kMain, instance_name, index);
}

// The first argument is ignored, and the MAIN instance is started with name "" and index 1.
int __atn_start_by_file(const char*, const char* file) { return __atn_start_main_by_file(file, "", 1); }

int __atn_suspend_instance(const char* unit, const char* atn_name, const char* instance_name, int32_t index) {
  return switch_instance(unit, atn_name, instance_name, index, false);
}

int __atn_resume_instance(const char* unit, const char* atn_name, const char* instance_name, int32_t index) {
  return switch_instance(unit, atn_name, instance_name, index, true);
}

// Suspends the MAIN instance named "" with index 1 in the unit whose unit name matches.
int __atn_suspend_main(const char* unit) { return __atn_suspend_instance(unit, kMain, "", 1); }

// The text is compared with the units' unit names, not their file names.
int __atn_suspend_by_file(const char*, const char* file) { return __atn_suspend_main(file); }

// The first registered unit's name, or null when there is none.
const char* __atn_first_unit_name() {
  return KX_atn_units && KX_atn_units[0] ? KX_atn_units[0]->name : nullptr;
}

// exit(-1) ends the process with status 255, as the death test expects.
void __atn_fatal_error(const char* format, ...) {
  va_list args;
  va_start(args, format);
  atn_print_error_v(format, args);
  va_end(args);
  exit(-1);
}

void __atn_warning(const char* format, ...) {
  va_list args;
  va_start(args, format);
  atn_print_error_v(format, args);
  va_end(args);
}

// process_lu is used only in the trace. KX_atn_pending is set even when no engine service is
// present.
void Get_Atn(const char* process_lu, const char* path) {
  ATN_TRACED(KX_PRINT_TRACE("Get_Atn(\"%s\", \"%s\")\n", atn_or_empty(process_lu), atn_or_empty(path)));
  if (kx_atn_engine) kx_atn_engine->start_by_file("", base_name(path));
  KX_atn_pending = 1;
}

// Only the path's base name is passed on, so "/a/MAIN" and "MAIN" reach the same unit.
void Remove_ATN(const char* process_lu, const char* path) {
  ATN_TRACED(KX_PRINT_TRACE("Remove_ATN(\"%s\", \"%s\")\n", atn_or_empty(process_lu), atn_or_empty(path)));
  if (kx_atn_engine) kx_atn_engine->suspend_by_file("", base_name(path));
}

// Queue, timers, matcher and kept blocks are cleared first. Then each unit's instances are freed,
// compiled patterns are released only where compilation happened, and visited marks are cleared,
// so the next init starts as if new.
void __atn_reset_for_tests() {
  atn_reset_queue();
  atn_reset_timers();
  atn_reset_matcher();
  atn_free_kept_blocks();
  __atn_current_context = {};
  for (atn_unit* const* u = KX_atn_units; u && *u; ++u) {
    for (int32_t a = 0; a < (*u)->atn_count; ++a) {
      atn_descriptor* atn = (*u)->atns[a];
      for (atn_instance* i = atn->first_instance; i;) {
        atn_instance* next = i->next;
        free_instance(i);
        i = next;
      }
      atn->first_instance = atn->last_instance = nullptr;
      if (atn->initialised) {
        const int32_t total = atn_transition_total(atn);
        for (int32_t t = 0; t < total; ++t)
          for (int32_t p = 0; p < atn->transitions[t].pattern_count; ++p) {
            atn_pattern& pattern = atn->transitions[t].patterns[p];
            atn_regexp_free(pattern.compiled);
            pattern.compiled = nullptr;
          }
      }
      atn->initialised = 0;
      for (int32_t s = 0; s < atn->state_count; ++s) atn->states[s].visited = 0;
    }
  }
  // With units_end at 0, no unit is seen until the next init fixes the count again.
  units_end = 0;
}
