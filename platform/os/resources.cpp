/*
 * Finds a resource by scanning one module's table in order, matching the type exactly and the name
 * without case; the first match wins.
 */
#include "platform/os/resources.h"

#include <strings.h>

const os_resource* os_find_resource(const os_resource_module* module, int32_t type, const char* name) {
  if (!name) return nullptr;
  if (!module) module = &os_program_resources;
  for (int32_t i = 0; i < module->count; i++) {
    const os_resource& r = module->resources[i];
    if (r.type == type && strcasecmp(r.name, name) == 0) return &r;
  }
  return nullptr;
}
