// Input devices: hardware panels read through the drivers of the driver
// table, whose values go to the bound object's class. The same table holds
// the GDI drivers (kind 2).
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

// Device input reaches the bound object's class through the display: one
// read of a driver, its three values as read, mapped by the class.
struct kx_device_input_service {
  void (*push_value)(gnode* object, float v1, float v2, float v3);
};
extern const kx_device_input_service* kx_device_input;  // null until installed

void KX_init_input_devices();
void KX_open_input_devices();
bool KX_bind_input_device(gnode* object);
int32_t KX_find_input_driver(const char* name);
void KX_read_input_devices();
void KX_read_input_driver(int32_t row, int32_t bound_index);
void KX_dispatch_device_input(gnode* object, float v1, float v2, float v3);
void KX_close_input_devices();

// Tests only: no blocks, not initialised.
void KX_input_devices_reset_for_tests();
