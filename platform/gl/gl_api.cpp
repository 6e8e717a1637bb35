#define GLP_NO_REDIRECT
#include "platform/gl/gl_api.h"

#include <cstdlib>
#include <string>

#include "platform/os/library.h"

glp_entry_points glp_gl;

namespace {

// Mesa's off-screen library, by the names its releases have carried.
constexpr const char* kLibraryFiles[] = {"libOSMesa.so.8", "libOSMesa.so.6", "libOSMesa.so"};

std::string failure;

bool bind_entry_points() {
  // Mesa's software renderer rasterises in the calling thread rather than
  // in a pool of threads woken and joined at every flush: the renderer
  // flushes every few points, and the pool cost more than it drew. Read
  // when the library makes its screen; a setting of the user's stands.
  setenv("LP_NUM_THREADS", "0", 0);
  os_library* library = os_library_open_first(kLibraryFiles, int(std::size(kLibraryFiles)));
  if (!library) {
    failure = os_library_failure(std::string("the OpenGL library ") + kLibraryFiles[0]);
    return false;
  }
  const char* missing = nullptr;
  bool bound = true;
#define GLP_BIND(name) bound = bound && os_library_bind(&library, 1, #name, glp_gl.name, &missing);
  GLP_ENTRY_POINTS(GLP_BIND)
#undef GLP_BIND
  if (!bound) failure = std::string("the OpenGL library has no entry point ") + missing;
  return bound;
}

}  // namespace

bool glp_load_library() { return os_library_load_once<bind_entry_points>(); }

const char* glp_library_error() { return failure.c_str(); }
