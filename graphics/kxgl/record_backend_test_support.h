// A recording back-end: a driver, surfaces and renderers whose every slot
// writes the call and its arguments to a log and then does what the base
// slot does. Tests of the flat API, of the graphics interface layer and of
// the display model check the calls that reach the device here; back-end
// tests compare against it.
//
// Objects are labelled in the log: "driver", "front", "back", "surface<n>"
// (renderer surfaces), "layer<n>", "aux<n>" (other kinds), "renderer<level>"
// and "direct". Pointer arguments that are recording objects print as their
// label, other pointers as "ptr" (or "null"); the draw slots add the points
// of the primitive after a ';'. A recording object logs its destruction as
// the slot "destroy".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/kxgl/driver.h"
#include "graphics/kxgl/renderer.h"
#include "graphics/kxgl/surface.h"

struct Kxgl_Record_Call {
  std::string object;  // label of the object whose slot was called
  std::string slot;    // slot name as in the record definitions
  std::string args;    // arguments, comma-separated
  // A renderer's render state colour as the call found it (RGB mode sets it
  // without a slot); -1 for other objects and without a render state.
  int64_t color = -1;
};

// Clears the log; reset also restarts the label numbers (for a test that
// starts without recording objects).
void kxgl_record_clear();
void kxgl_record_reset();
// While off, calls are not logged (they still run).
void kxgl_record_enable(bool on);
const std::vector<Kxgl_Record_Call>& kxgl_record_calls();
// The log as "object.slot(args)" lines; with a slot-name filter, only the
// calls of those slots (and then without the object label when
// `with_object` is false).
std::string kxgl_record_text();
std::vector<std::string> kxgl_record_lines(const std::vector<std::string>& slots = {}, bool with_object = true);

// The three factories: a recording driver (opened, with recording surfaces
// and renderers), surface and renderer.
Kxgl_Driver* kxgl_record_driver_new(Kxgl_Driver_List* list, Kxgl_Display_Colors* colors, Kxgl_Settings* settings);
Kxgl_Surface* kxgl_record_surface_new(Kxgl_Driver* driver, Kxgl_Display_Colors* colors, uint8_t kind, int32_t x,
                                      int32_t y, int32_t width, int32_t height, uint32_t plane_mask, intptr_t spare);
Kxgl_Renderer* kxgl_record_renderer_new(Kxgl_Driver* driver, Kxgl_Display_Colors* colors, int32_t level,
                                        uint32_t plane_mask);

// Everything a test needs in one call: the graphics system's settings get
// the window size (keys 24 and 25), a recording driver is made from its
// driver list and display colours, and made current. The driver list holds
// the driver; kxgl_terminate releases it with the system.
Kxgl_Driver* kxgl_record_open(int32_t width, int32_t height);
