// Runtime-wide switches and interface tables that the runtime body installs
// from the options and that the whole runtime reads.
#pragma once

#include <cstdint>
#include <cstdio>

#include "support/util/msg.h"

struct Chan_Record;
struct gnode;

// Copies of the options trace_logic (action-routine trace; trace_logic_full
// switches it on too), trace_logic_full (the ATN engine's trace) and
// trace_colors.
extern int32_t KX_trace_logic;
extern int32_t KX_trace_logic_full;
extern int32_t KX_trace_colors;
// Whether the action-routine trace is on and has somewhere to go: worth
// building a trace line for.
inline bool KX_logic_traced() { return KX_trace_logic && msg_trace_hook; }

// Slots of the remote action-routine table, in their order. Installed with
// the options ethernet or comm, null otherwise; every user tests it.
struct Remote_Ar_Table {
  void (*register_remote_handlers)();
  // (event number 100001..100036, then the generator's arguments: texts as
  // const char*, numbers as long, float values as double)
  void (*send_remote_event)(int32_t event_number, ...);
  void (*enable_event_broadcast)();
  // Number 136 of a peer: the action routine Save_Screen (logical unit, name).
  int (*save_screen)(const char* lu, const char* name);
};
extern const Remote_Ar_Table* KX_remote_ar_table;

// The communication interface table: 14 slots in their order. The full table
// fills them all; the one for shared memory alone only slots 0, 2, 3, 7 and
// 12. Installed by the runtime body from the options (and by the plug layer
// for GDI objects); null while communications are off, and every caller
// tests the table and the slot.
struct Comm_Table {
  void (*def_chan_path)(const char* paths);
  int (*comm_init)(const char* process_name);            // non-zero on success
  int (*shmem_init)(uint8_t clean, int32_t size_bytes);  // non-zero on success
  void* (*chan_register)(Chan_Record* channel, gnode* frame, gnode* object);
  int (*comm_receive)();
  void (*comm_send_all)();
  void (*comm_close)();
  void (*shmem_close)(int remove);
  void (*chan_add_reader)(Chan_Record* channel);
  void (*chan_add_writer)(Chan_Record* channel);
  void (*chan_remove_reader)(Chan_Record* channel);
  void (*chan_remove_writer)(Chan_Record* channel);
  void (*chan_unregister)(Chan_Record* channel);
  void (*set_comm_wait_hook)(void (*hook)(int* count, int* descriptors));
};
extern const Comm_Table* KX_comm_table;

// The object-log table (option oblog): 5 slots in their order. Installed by
// the runtime body; object lookup and the transformation queue add to it.
struct KX_obl_object;
struct KX_Obl_Table {
  void (*read)(const char* base_name);
  KX_obl_object* (*frame_objects)(const char* frame);
  void (*add)(const char* frame, const char* object, uint8_t flags);
  void (*write)();
  void (*print_names)(const KX_obl_object* list, FILE* out);
};
extern const KX_Obl_Table* KX_oblog_table;
