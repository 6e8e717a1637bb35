/*
 * Keeps a doubly linked list of window records keyed by name, where an empty or null name stands
 * for the default window title. A record is made the first time a name is looked up through
 * KX_named_window_record. Its window is created later, on demand, by the record's own creator or
 * else by the global one. A count of existing windows is kept, and destroying the last counted
 * window calls the quit function. Destroy_Window, Appear_Window and Exit_Re trace the call and
 * then hand over to the native window layer or end the process.
 */
#include "display/frames/named_windows.h"

#include <cstdlib>
#include <cstring>

#include "display/frames/crt.h"
#include "display/model/object_services.h"
#include "display/frames/window_crts.h"
#include "display/frames/window_glue.h"
#include "kernel/events/events.h"
#include "kernel/input/input.h"
#include "kernel/main/runtime_flags.h"
#include "support/util/mem.h"
#include "support/util/msg.h"

// Set by Exit_Re just before exit(0); only the test reset clears it.
int32_t KX_exit_flag = 0;

namespace {

// New records are pushed at the head, so the head's previous is always null.
window_record* records = nullptr;
window_creator_fn create_window = nullptr;
// Rises only on a successful creation and falls only when a record with a window is destroyed, so
// it stays at or above zero.
int32_t window_count = 0;

// An empty or null name stands for the default window title.
const char* effective(const char* name) { return name && name[0] ? name : KX_get_default_window_name(); }

void trace_prefix() { KX_print_trace_prefix(); }

}  // namespace

// Names are unique because KX_named_window_record adds a record only after this lookup fails.
window_record* KX_find_named_window(const char* name) {
  name = effective(name);
  for (window_record* r = records; r; r = r->next) {
    if (strcmp(r->name, name) == 0) return r;
  }
  return nullptr;
}

win_window* KX_named_window_handle(const char* name) {
  window_record* r = KX_find_named_window(name);
  return r ? r->window : nullptr;
}

window_record* KX_named_window_record(const char* name) {
  if (window_record* r = KX_find_named_window(name)) return r;
  // Made under the name lookups use, so that an empty name finds it again.
  auto* r = mem_new<window_record>();
  r->name = KX_strdup(effective(name));
  r->next = records;
  if (records) records->previous = r;
  records = r;
  return r;
}

win_window* KX_get_named_window(const char* name) {
  window_record* r = KX_named_window_record(name);
  if (r->window) return r->window;
  // With no creator of either kind, null is returned and the record stays windowless, so a later
  // call tries again.
  window_creator_fn make = r->creator ? r->creator : create_window;
  if (!make) return nullptr;
  r->window = make();
  // Only windows that exist are counted: a failed creation counted would
  // keep the run from ending when the real windows are all closed.
  if (r->window) ++window_count;
  return r->window;
}

void KX_set_window_creator(const char* name, window_creator_fn creator) {
  KX_named_window_record(name)->creator = creator;
}

void KX_set_window_create_fct(window_creator_fn create) { create_window = create; }

int KX_destroy_named_window(const char* name) {
  window_record* r = KX_find_named_window(name);
  // A record that only has a creator is not destroyed and stays listed.
  if (!r || !r->window) return 0;
  if (KX_logic_traced()) {
    trace_prefix();
    KX_PRINT_TRACE("Destroying Window: \"%s\"\n", r->name);
  }
  // Uses r->name, so it must run before the name is freed below.
  KX_remove_window_crts(r->name);
  if (r->previous) {
    r->previous->next = r->next;
  } else {
    records = r->next;
  }
  if (r->next) r->next->previous = r->previous;
  KX_free_string(r->name);
  mem_delete(r);
  --window_count;
  if (window_count == 0) KX_call_quit_fct();
  return 1;
}

int32_t KX_named_window_count() { return window_count; }

void KX_quit_no_windows() {
  if (KX_logic_traced()) {
    trace_prefix();
    KX_PRINT_TRACE(">>> Quitting because no windows left\n");
  }
  Exit_Re("");
}

int Destroy_Window(const char* name) {
  if (!name) name = "";
  if (KX_logic_traced()) {
    trace_prefix();
    KX_PRINT_TRACE("Destroy_Window( \"%s\")\n", name);
  }
  // Checks only that a record exists, not that it has a window; the CRTs are hidden before the
  // native destroy.
  if (!KX_find_named_window(name)) {
    KX_PRINT_ERROR("Unable to delete window <%s>\n", name);
    return 0;
  }
  KX_show_window_crts(name, 0);
  return ntwnd_destroy_window(effective(name));
}

int Appear_Window(const char* name) {
  if (!name) name = "";
  if (KX_logic_traced()) {
    trace_prefix();
    KX_PRINT_TRACE("Appear_Window( \"%s\")\n", name);
  }
  return ntwnd_appear_window(name) ? 1 : 0;
}

void Exit_Re(const char* name) {
  if (KX_logic_traced()) {
    trace_prefix();
    KX_PRINT_TRACE("Exit_Re( \"%s\")\n", name ? name : "");
  }
  KX_exit_flag = 1;
  exit(0);
}

// Frees every record without destroying windows or calling the quit function.
void KX_named_windows_reset_for_tests() {
  while (window_record* r = records) {
    records = r->next;
    KX_free_string(r->name);
    mem_delete(r);
  }
  create_window = nullptr;
  window_count = 0;
  KX_exit_flag = 0;
}
