// Shared libraries loaded at run time (plug-ins).
#pragma once

struct os_library;  // opaque

// Loads the library at path; null when it cannot be loaded (os_library_error
// then says why).
os_library* os_library_open(const char* path);
// The address of an exported function or object; null when there is none.
void* os_library_symbol(os_library* library, const char* name);
// Drops one load of the library.
void os_library_close(os_library* library);
// Why the last call of this layer failed, or null.
const char* os_library_error();
