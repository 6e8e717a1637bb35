// Where the display core calls into the display modules around it: help,
// dialog order, user drawing, named windows, rasters, PPIs, the fields' key
// input. One constant record, filled in from the start by the display's
// wiring (display/start/display_links.cpp); a test may point at a copy of
// it, or at none, and the core then does without those modules.
#pragma once

#include <cstdint>

struct gobject;
struct crt_record;
struct frame_instance;
struct class_record;

struct kx_display_hooks_service {
  // An object entering its frame's active-object list.
  void (*help_register)(frame_instance* frame, gobject* object);
  // Whether the frame's help table lets a Graphical Object that takes input
  // join the active objects.
  bool (*help_accepts)(frame_instance* frame, gobject* object);
  // Dialog record lookup and dialog order registration.
  void (*dialog_init)(gobject* object);
  void (*dialog_register)(gobject* object);
  // CRT plug 5: select an object by alias.
  void (*select_object_by_alias)(crt_record* crt, const char* name);
  // The fields' key input: a key (CRT plug 6, or the keyboard offering it to
  // a connected object); true when the object used it.
  uint8_t (*key_input)(gobject* object, uint32_t keysym, int32_t flags);
  // User drawing declared for a frame (null: the root CRT) now loaded.
  void (*install_user_drawing)(frame_instance* frame);
  // Shows (creating when needed) the named window; the default window when
  // the first frame is shown with none.
  int (*appear_window)(const char* name);
  // Raster frames and PPI targets.
  frame_instance* (*load_raster_frame)(const char* name, int32_t instance, int32_t last);
  void (*make_ppi_target)(crt_record* ppi, frame_instance* frame);
  // A PPI target frame moved: its PPI places it again, in place of a redraw.
  void (*ppi_target_moved)(frame_instance* frame, int32_t flags);
  // Raster frames are released by the raster module.
  void (*free_raster_frame)(frame_instance* frame);
  // The class record of raster frames (a Frame whose draw is the raster's).
  const class_record* raster_frame_class;
  // A root CRT being released: what other modules keep of it goes first
  // (its place in the CRT list, input context, keyboard connections and
  // user drawing).
  void (*crt_released)(crt_record* crt);
  // Once per iteration: every PPI advances its sweep.
  void (*update_ppis)();
};

extern const kx_display_hooks_service* kx_display_hooks;
