// Runtime-wide switches and interface tables that the runtime body installs
// from the options and that the whole runtime reads.
#pragma once

#include <cstdint>

// Copies of the options trace_logic (action-routine trace; trace_logic_full
// switches it on too), trace_logic_full (the ATN engine's trace) and
// trace_colors.
extern int32_t KX_trace_logic;
extern int32_t KX_trace_logic_full;
extern int32_t KX_trace_colors;

// Slots of the remote action-routine table, in their order. Installed with
// the options ethernet or comm, null otherwise; every user tests it.
struct Remote_Ar_Table {
  void (*register_remote_handlers)();
  // (event number 100001..100036, then the generator's arguments: texts as
  // const char*, numbers as long, float values as double)
  void (*send_remote_event)(int32_t event_number, ...);
  void (*enable_event_broadcast)();
  void (*save_screen)();
};
extern const Remote_Ar_Table* KX_remote_ar_table;
