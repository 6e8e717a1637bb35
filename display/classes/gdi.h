// GDI objects: rectangles of a frame whose contents a user driver draws,
// feeds and reads. The driver is a row of the input-device driver table of
// kind KX_DRIVER_GDI; it is opened with the object, reads and writes channel
// data through the object's system plugs, draws inside the object's pixel
// rectangle, takes commands from Drive_Gdi and is closed with the object's
// frame or at exit. Every callback reports failure in a status word, after
// which the driver's error callback is asked for a text.
#pragma once

#include <cstdint>

#include "display/model/gnode.h"
#include "kernel/input/input_devices.h"

struct class_record;
struct frame_instance;

// The callbacks of a GDI driver, as its row's slots hold them (cast to
// driv_callback). user is the description's user argument; status is 0 on
// entry and set non-zero by the driver on failure.
using gdi_open_fn = void (*)(int32_t user, int32_t* word1, int32_t* word2, int32_t* status);
// position: 1-based among the object's receive (read) or send (write)
// entries; data: the bound element of the connected member, null when the
// entry is not connected.
using gdi_read_fn = void (*)(int32_t user, int32_t position, void* data, int32_t* status);
using gdi_write_fn = void (*)(int32_t user, int32_t position, void* data, int32_t* status);
using gdi_draw_fn = void (*)(int32_t user, int16_t x1, int16_t x2, int16_t y1, int16_t y2, int32_t* status);
using gdi_close_fn = void (*)(int32_t user, int32_t* status);
using gdi_atn_fn = void (*)(int32_t user, int16_t length, const void* data, int32_t* status);
// text starts as "GDI Error"; the driver may point it at its own text.
using gdi_error_fn = void (*)(int32_t user, const char** text, int32_t* status);

extern const class_record KX_gdi_class;

void KX_gdi_receive_plugs(gobject* object);
void KX_gdi_io(gobject* object);
void KX_gdi_draw(gnode* node);
// With all set every object of the list is closed and the list emptied;
// otherwise only the objects of that frame (or of the frames it embeds).
void KX_gdi_close(gnode* frame, int all);
int32_t KX_gdi_def_color(int16_t index, int32_t red, int32_t green, int32_t blue);

// The first row of the driver table with that name, -1 when none; its kind,
// -1 for a null name or one not in the table.
int32_t KX_driver_index(const char* name);
int32_t KX_driver_kind(const char* name);

// What Drive_Gdi needs of an object: its driver's name (null when the
// description names none), and one call of its atn callback: false when the
// driver reported failure (nothing is printed), true otherwise, also when
// the driver has no atn callback.
const char* KX_gdi_driver_name(const gobject* object);
bool KX_gdi_atn(gobject* object, int16_t length, const void* data);
// After a failed callback: the driver's own text, or why there is none.
void KX_gdi_error_protocol(gobject* object);
// The line that goes ahead of every message about a driver: the reporting
// source file and line.
void KX_gdi_location(const char* file, int line);
#define KX_GDI_LOCATION() KX_gdi_location(__FILE__, __LINE__)

// The object whose callback is running, null between callbacks.
gobject* KX_gdi_current();

// Tests only: an empty list (nothing closed), no listener for frame removal.
void KX_gdi_reset_for_tests();
