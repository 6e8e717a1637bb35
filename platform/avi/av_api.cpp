/*
 * Loads FFmpeg's libraries by their sonames and fills avl_av's table through os_library_load_once,
 * which runs the binding once. Defining AVL_NO_REDIRECT first keeps the header's macros from
 * renaming the FFmpeg names this file uses as entry point names.
 */
#define AVL_NO_REDIRECT
#include "platform/avi/av_api.h"

#include <string>

#include "platform/os/library.h"

avl_entry_points avl_av;

namespace {

// The sonames of the FFmpeg release the program is built against.
constexpr const char* kLibraryFiles[] = {
    "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
    "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
    "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
    "libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR),
    "libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR),
};

std::string failure;

bool bind_entry_points() {
  os_library* libraries[std::size(kLibraryFiles)] = {};
  const int count = int(std::size(kLibraryFiles));
  for (int i = 0; i < count; i++) {
    // Libraries open in list order; the first that fails stops the load with the loader's reason
    // for that file.
    libraries[i] = os_library_open_first(&kLibraryFiles[i], 1);
    if (!libraries[i]) {
      failure = os_library_failure(kLibraryFiles[i]);
      return false;
    }
  }
  const char* missing = nullptr;
  bool bound = true;
// Each entry point is looked up across all opened libraries; after the first missing name the &&
// skips later lookups, so missing names that first one.
#define AVL_BIND(name) bound = bound && os_library_bind(libraries, count, #name, avl_av.name, &missing);
  AVL_ENTRY_POINTS(AVL_BIND)
#undef AVL_BIND
  if (!bound) failure = std::string("FFmpeg's libraries have no entry point ") + missing;
  return bound;
}

}  // namespace

bool avl_load_library() { return os_library_load_once<bind_entry_points>(); }

const char* avl_library_error() { return failure.c_str(); }
