// Shared libraries loaded at run time (plug-ins).
#pragma once

#include <mutex>
#include <string>

struct os_library;  // opaque

// Loads the library at path; null when it cannot be loaded (os_library_error
// then says why).
os_library* os_library_open(const char* path);
// The address of an exported function or object; null when there is none.
void* os_library_symbol(os_library* library, const char* name);
// Drops one load of the library.
void os_library_close(os_library* library);
// Why the last call of this layer on this thread failed, or null.
const char* os_library_error();

// The first of the files that loads; null when none does (os_library_error
// then says why the first one failed).
os_library* os_library_open_first(const char* const* files, int count);

// "cannot load " and what did not load, with the reason os_library_error
// gives when it gives one.
std::string os_library_failure(const std::string& what);

// Runs Load once in the run, whichever thread asks first; every call answers
// what it answered then, so a library that failed is not tried again.
template <bool (*Load)()>
bool os_library_load_once() {
  static std::once_flag once;
  static bool loaded = false;
  std::call_once(once, [] { loaded = Load(); });
  return loaded;
}

// Fills a table of entry points from libraries loaded once and kept for the
// rest of the run (the table points into them). `slot` is a function
// pointer of the table; false, with `name` in `missing`, when no library has it.
template <typename Function>
bool os_library_bind(os_library* const* libraries, int count, const char* name, Function& slot,
                     const char** missing) {
  slot = nullptr;
  for (int i = 0; i < count && !slot; i++) slot = reinterpret_cast<Function>(os_library_symbol(libraries[i], name));
  if (!slot) *missing = name;
  return slot != nullptr;
}
