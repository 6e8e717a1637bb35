// What a program may add around the display model's own work: another
// source of frames (frames read from files) and observers of frame loads and
// removals, of CRTs released and of the current path. The generated
// application installs none of it; without the record every such step is
// skipped.
#pragma once

#include <cstdint>

struct crt_record;
struct frame_instance;

struct kx_display_watch_service {
  // In frame-file mode: the frame read from the file (base: the file's base
  // name), or null when it cannot be loaded.
  frame_instance* (*load_frame_file)(const char* file, const char* base, int32_t kind, int32_t instance);
  // After a frame came from a file.
  void (*after_frame_load)();
  void (*frame_loaded)(const char* crt_name, const char* frame_name, int32_t instance, frame_instance* frame);
  void (*frame_removed)(frame_instance* frame);
  // A root CRT that is being released.
  void (*crt_freed)(crt_record* crt);
  // The external interpreter, told every new current path ("*": none).
  void (*path_changed)(const char* path);
};
extern const kx_display_watch_service* kx_display_watch;
