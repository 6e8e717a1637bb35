#include "platform/os/library.h"

#include <dlfcn.h>

#include <string>

namespace {
// A copy, per thread: dlerror's text lasts only until the next call of the
// loader, and players load their libraries on their own threads.
thread_local std::string last_error;

void note(const char* error) { last_error = error ? error : ""; }
}

os_library* os_library_open(const char* path) {
  if (path == nullptr || path[0] == '\0') return nullptr;
  // RTLD_LOCAL keeps two plug-ins' symbols apart; RTLD_NOW reports a missing
  // dependency here rather than at the first call into the plug-in.
  void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  note(handle ? nullptr : dlerror());
  return static_cast<os_library*>(handle);
}

void* os_library_symbol(os_library* library, const char* name) {
  if (library == nullptr || name == nullptr) return nullptr;
  dlerror();
  void* address = dlsym(library, name);
  note(address ? nullptr : dlerror());
  return address;
}

void os_library_close(os_library* library) {
  if (library != nullptr) dlclose(library);
}

const char* os_library_error() { return last_error.empty() ? nullptr : last_error.c_str(); }

os_library* os_library_open_first(const char* const* files, int count) {
  std::string first_error;
  for (int i = 0; i < count; i++) {
    if (os_library* library = os_library_open(files[i])) return library;
    if (i == 0) first_error = last_error;
  }
  last_error = first_error;
  return nullptr;
}

std::string os_library_failure(const std::string& what) {
  const char* why = os_library_error();
  return "cannot load " + what + (why ? std::string(": ") + why : "");
}
