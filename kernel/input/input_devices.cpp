// Input devices: binding objects to the drivers of the driver table, polling
// the drivers and handing their values to the display, whose classes read
// them.
#include "kernel/input/input_devices.h"

#include <cstring>

#include "kernel/main/kernel_services.h"
#include "support/util/mem.h"
#include "support/util/msg.h"

// Set by the application before KX_init_input_devices, which sizes the per-row blocks from this
// table's row count.
driv_tbl* KX_driver_table = nullptr;
const kx_device_input_service* kx_device_input = nullptr;

namespace {

// Each driver row holds at most this many bound objects, so the 129th bind on one row is refused
// with an error.
constexpr int kMaxBound = 128;

// Per-row state that runs parallel to the driver table and shares its row index: whether the
// driver is open, and the minor numbers and objects bound to it in bind order.
struct realdevs_block {
  uint8_t opened;
  int32_t bound_count;
  int32_t minor[kMaxBound];
  gnode* object[kMaxBound];
};

// Allocated by the first init that finds rows. Later inits reuse it, and every loop stops at
// block_count, so rows added to the table after that first allocation are never opened, bound or
// read.
realdevs_block* blocks = nullptr;
int32_t block_count = 0;
bool initialised = false;

int32_t row_count() { return KX_driver_table && KX_driver_table->rows ? KX_driver_table->count : 0; }
driv_entry& row_at(int32_t i) { return KX_driver_table->rows[i]; }
// Only per-device and per-poll rows are opened, read and closed here. GDI and disabled rows are
// skipped.
bool input_kind(int32_t kind) { return kind == KX_DRIVER_PER_DEVICE || kind == KX_DRIVER_PER_POLL; }

// A driver's own error handler, asked after a failed open or read.
void run_error_handler(const driv_entry& row) {
  // The handler is called with minor -1. An answer of zero gives the "Driver application" message,
  // and any other answer gives the "application error handler" message.
  if (row.error == nullptr) return;
  int32_t error = 0;
  reinterpret_cast<driv_error_fn>(row.error)(-1, 0, &error);
  if (error == 0) {
    KX_MSG_ERROR(44, 2, "Driver application: %s\n", row.name);
  } else {
    KX_MSG_ERROR(44, 3, "Device driver [%s] application error handler\n", row.name);
  }
}

}  // namespace

// Turns any input row with an empty name or a null read, input, open or close slot into a disabled
// row, so later calls never call through those null slots. It also clears opened and bound_count,
// so objects must be bound again after each init.
void KX_init_input_devices() {
  int32_t n = row_count();
  if (n > 0 && blocks == nullptr) {
    blocks = mem_new<realdevs_block>(static_cast<size_t>(n));
    block_count = n;
  }
  for (int32_t i = 0; i < n && i < block_count; ++i) {
    realdevs_block& b = blocks[i];
    b.opened = 0;
    b.bound_count = 0;
    memset(b.minor, 0, sizeof b.minor);
    driv_entry& row = row_at(i);
    if (input_kind(row.kind) && (row.name[0] == '\0' || row.read == nullptr ||
                                 row.input == nullptr || row.open == nullptr ||
                                 row.close == nullptr)) {
      row.kind = KX_DRIVER_DISABLED;
    }
  }
  initialised = true;
}

// Skips rows that are already open, so calling it again retries only the rows that failed. A row
// that fails to open stays closed, and binding to it returns false.
void KX_open_input_devices() {
  if (!initialised) return;
  for (int32_t i = 0; i < row_count() && i < block_count; ++i) {
    driv_entry& row = row_at(i);
    if (blocks[i].opened || !input_kind(row.kind)) continue;
    int32_t error = 0;
    reinterpret_cast<driv_open_fn>(row.open)(&error);
    if (error == 0) {
      blocks[i].opened = 1;
    } else {
      KX_MSG_ERROR(44, 5, "Cannot open device driver [%s]\n", row.name);
      run_error_handler(row);
    }
  }
}

int32_t KX_find_input_driver(const char* name) {
  if (name == nullptr) return -1;
  for (int32_t i = 0; i < row_count(); ++i) {
    // Compares at most the 20 bytes of the name field, so a name that fills the field without a
    // terminator still matches. The first matching row wins, and GDI or disabled rows can match
    // too.
    if (strncmp(row_at(i).name, name, sizeof row_at(i).name) == 0) return i;
  }
  return -1;
}

bool KX_bind_input_device(gnode* object) {
  // Returns false with no message before init, for a null object, without the device-objects
  // service, or for an empty driver name. Only an unknown driver name reports the load error.
  if (!initialised || object == nullptr || kx_device_objects == nullptr) return false;
  const char* object_name = "";
  const char* driver = nullptr;
  int32_t minor = 0;
  if (!kx_device_objects->object_device(object, &object_name, &driver, &minor)) return false;
  if (driver == nullptr || driver[0] == '\0') return false;
  int32_t i = KX_find_input_driver(strcmp(driver, "sgi_kbd") == 0 ? "keyboard" : driver);
  if (i < 0 || i >= block_count) {
    KX_MSG_ERROR(44, 6, "Load error: Device [%s] has bad driver name\n",
                 object_name ? object_name : "");
    return false;
  }
  realdevs_block& b = blocks[i];
  if (!b.opened) return false;
  if (!input_kind(row_at(i).kind)) return true;
  if (b.bound_count >= kMaxBound) {
    KX_MSG_ERROR(44, 7, "Bad input device driver table entry [entry no %d]\n", kMaxBound);
    return false;
  }
  b.minor[b.bound_count] = minor;
  b.object[b.bound_count] = object;
  ++b.bound_count;
  // A bound object is hidden through the display model once it is bound.
  if (kx_display) kx_display->KX_set_gnode_visible(object, 0);
  return true;
}

// A per-device row gets one read for each bound object, in bind order. A per-poll row gets one
// read per pass, however many objects are bound to it.
void KX_read_input_devices() {
  if (!initialised) return;
  for (int32_t i = 0; i < row_count() && i < block_count; ++i) {
    if (!blocks[i].opened) continue;
    if (row_at(i).kind == KX_DRIVER_PER_DEVICE) {
      for (int32_t d = 0; d < blocks[i].bound_count; ++d) KX_read_input_driver(i, d);
    } else if (row_at(i).kind == KX_DRIVER_PER_POLL) {
      KX_read_input_driver(i, -1);
    }
  }
}

void KX_read_input_driver(int32_t row_index, int32_t bound_index) {
  if (row_index < 0 || row_index >= row_count() || row_index >= block_count) return;
  driv_entry& row = row_at(row_index);
  realdevs_block& b = blocks[row_index];
  if (row.read == nullptr) return;
  bool per_device = row.kind == KX_DRIVER_PER_DEVICE;
  if (per_device && (bound_index < 0 || bound_index >= b.bound_count)) return;
  int32_t minor = per_device ? b.minor[bound_index] : 0;
  uint8_t has_data = 0;
  float values[3] = {0, 0, 0};
  int32_t error = 0;
  // A per-device read gets the bound minor, and a per-poll read starts from 0. A poll driver
  // writes back the minor it read, and that minor selects the object.
  reinterpret_cast<driv_read_fn>(row.read)(&minor, &has_data, values, &error);
  if (error != 0) {
    KX_MSG_ERROR(44, 1, "Cannot READ device driver [%s]\n", row.name);
    run_error_handler(row);
    return;
  }
  if (!has_data) return;
  gnode* object = nullptr;
  if (per_device) {
    object = b.object[bound_index];
  } else {
    // The first bound object with that minor is used. For example, with a knob bound at minor 5, a
    // driver answer of 9 reports the unknown-minor error, and an answer of 5 pushes the knob's
    // values.
    for (int32_t d = 0; d < b.bound_count && object == nullptr; ++d) {
      if (b.minor[d] == minor) object = b.object[d];
    }
    if (object == nullptr) {
      KX_MSG_ERROR(44, 4, "Driver [%s] Read function returns unknown minor device number\n",
                   row.name);
      return;
    }
  }
  KX_dispatch_device_input(object, values[0], values[1], values[2]);
}

void KX_dispatch_device_input(gnode* object, float v1, float v2, float v3) {
  // Without an installed service, the values are dropped with no message.
  if (kx_device_input) kx_device_input->push_value(object, v1, v2, v3);
}

void KX_close_input_devices() {
  if (!initialised) return;
  for (int32_t i = 0; i < row_count() && i < block_count; ++i) {
    driv_entry& row = row_at(i);
    if (!blocks[i].opened || !input_kind(row.kind)) continue;
    int32_t error = 0;
    // A failed close leaves the row open, so the next close retries it. The handler is still
    // asked, but its answer is ignored and no second message follows.
    reinterpret_cast<driv_close_fn>(row.close)(&error);
    if (error == 0) {
      blocks[i].opened = 0;
    } else {
      KX_MSG_ERROR(44, 8, "Cannot close device driver [%s]\n", row.name);
      if (row.error) {
        int32_t ignored = 0;
        reinterpret_cast<driv_error_fn>(row.error)(-1, 0, &ignored);
      }
    }
  }
}

void KX_input_devices_reset_for_tests() {
  // Frees the blocks, so the next init allocates them again from whatever table is in place then.
  if (blocks) mem_delete(blocks, static_cast<size_t>(block_count));
  blocks = nullptr;
  block_count = 0;
  initialised = false;
}
