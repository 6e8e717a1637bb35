// Input devices: hardware panels read through the drivers of the driver
// table, whose values go to the device-input handler of the bound object's
// class. The same table holds the GDI drivers (kind 2).
#pragma once

#include <cstdint>

struct gnode;

using driv_callback = void (*)();

// Kinds of driver-table rows.
enum : int32_t {
  KX_DRIVER_DISABLED = -1,
  KX_DRIVER_PER_DEVICE = 0,  // read once per bound device, the minor number given
  KX_DRIVER_PER_POLL = 1,    // read once per poll, returning the minor number
  KX_DRIVER_GDI = 2,
};

struct driv_entry {
  char name[20];
  int32_t kind;
  // Each slot holds the callback of its row's kind, cast to driv_callback.
  driv_callback open, read, write, draw, input, close, atn, error;
};

struct driv_tbl {
  int32_t count;
  driv_entry* rows;
};

// The application's driver table; null counts as an empty table.
extern driv_tbl* KX_driver_table;

// The callbacks of input drivers; error is 0 on success.
using driv_open_fn = void (*)(int32_t* error);
using driv_read_fn = void (*)(int32_t* minor, uint8_t* has_data, float values[3],
                              int32_t* error);
using driv_close_fn = void (*)(int32_t* error);
using driv_error_fn = void (*)(int32_t minor, int32_t zero, int32_t* error);

// Device-input handlers, one per class family; the trailing 1, 1 are always
// passed as they are.
using kx_button_input_fn = void (*)(gnode* object, int32_t, int32_t);
using kx_menu_input_fn = void (*)(gnode* object, int32_t select, int32_t item, int32_t, int32_t);
using kx_switch_input_fn = void (*)(gnode* object, int32_t value, int32_t, int32_t);
using kx_field_input_fn = void (*)(gnode* object);
using kx_value_input_fn = void (*)(gnode* object, float value, int32_t, int32_t);
using kx_locator_input_fn = void (*)(gnode* object, int32_t action, float x, float y, int32_t,
                                     int32_t);
using kx_class_input_fn = void (*)(gnode* object);

void KX_set_button_input_fct(kx_button_input_fn f);
void KX_set_menu_input_fct(kx_menu_input_fn f);
void KX_set_switch_input_fct(kx_switch_input_fn f);
void KX_set_field_input_fct(kx_field_input_fn f);
void KX_set_knob_input_fct(kx_value_input_fn f);
void KX_set_pot_input_fct(kx_value_input_fn f);
void KX_set_locator_input_fct(kx_locator_input_fn f);
void KX_set_rotor_input_fct(kx_value_input_fn f);
// Class codes 18, 20 and 21 only; others are ignored.
void KX_set_class_input_fct(int32_t class_code, kx_class_input_fn f);

void KX_init_input_devices();
void KX_open_input_devices();
bool KX_bind_input_device(gnode* object);
int32_t KX_find_input_driver(const char* name);
void KX_read_input_devices();
void KX_read_input_driver(int32_t row, int32_t bound_index);
void KX_dispatch_device_input(gnode* object, float v1, float v2, float v3);
void KX_close_input_devices();

// Tests only: no blocks, not initialised, no handlers.
void KX_input_devices_reset_for_tests();
