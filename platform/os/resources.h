// Module resources: named byte arrays compiled into the program at build
// time from the files of platform/os/resources (tools/gen_resources.py).
#pragma once

#include <cstdint>

enum : int32_t { OS_RESOURCE_BITMAP = 2 };

struct os_resource {
  int32_t type;
  const char* name;  // the file name with its last extension cut
  const uint8_t* data;  // bitmaps: the packed bitmap (information header, colour table, bits)
  uint32_t size;
};

struct os_resource_module {
  const os_resource* resources;
  int32_t count;
};

// The program's own resources.
extern const os_resource_module os_program_resources;

// The resource of that type and name, names compared without regard to case
// as resource names are; module null searches the program. Null when absent.
const os_resource* os_find_resource(const os_resource_module* module, int32_t type, const char* name);
