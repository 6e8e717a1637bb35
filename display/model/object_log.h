// The object log (option oblog): per frame, which objects were looked up by
// name and which were transformed. Read from "<title>.OBL" at start-up,
// extended while the prototype runs, written back at exit.
#pragma once

#include <cstdint>
#include <cstdio>

#include "kernel/main/runtime_flags.h"

// flags bits
enum : uint8_t {
  KX_OBL_REFERENCED = 1,
  KX_OBL_TRANSFORMED = 2,
};

struct KX_obl_object {
  char* name;
  uint8_t flags;
  KX_obl_object* next;  // ascending name order
};

void KX_obl_read(const char* base_name);
KX_obl_object* KX_obl_frame_objects(const char* frame);
void KX_obl_add(const char* frame, const char* object, uint8_t flags);
void KX_obl_write();
void KX_obl_print_names(const KX_obl_object* list, FILE* out);

// The five operations in their table order.
extern const KX_Obl_Table KX_object_log_table;
