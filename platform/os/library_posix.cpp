#include "platform/os/library.h"

#include <dlfcn.h>

namespace {
const char* last_error = nullptr;
}

os_library* os_library_open(const char* path) {
  if (path == nullptr || path[0] == '\0') return nullptr;
  // RTLD_LOCAL keeps two plug-ins' symbols apart; RTLD_NOW reports a missing
  // dependency here rather than at the first call into the plug-in.
  void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  last_error = handle ? nullptr : dlerror();
  return static_cast<os_library*>(handle);
}

void* os_library_symbol(os_library* library, const char* name) {
  if (library == nullptr || name == nullptr) return nullptr;
  dlerror();
  void* address = dlsym(library, name);
  last_error = address ? nullptr : dlerror();
  return address;
}

void os_library_close(os_library* library) {
  if (library != nullptr) dlclose(library);
}

const char* os_library_error() { return last_error; }
