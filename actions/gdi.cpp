#include "actions/gdi.h"

#include "actions/core/ar_wrapper.h"
#include "actions/core/dispatch.h"
#include "display/classes/gdi.h"
#include "kernel/events/events.h"
#include "support/util/msg.h"

namespace {

const char* text_or_empty(const char* t) { return t ? t : ""; }

}  // namespace

int32_t Drive_Gdi(const char* frame, const char* object, int16_t length, const void* data) {
  return AR_CALL(Drive_Gdi, frame, object, length, data);
}

// Its own steps: the trace prints the data's address, which the row's
// formatter does not, and a failed lookup has a message of its own after the
// lookup's.
intptr_t ar_drive_gdi(ar_call& c) {
  const ar_row& row = *c.row;
  const char* object_name = text_or_empty(c.args[1].text);
  const int32_t length = c.args[2].i;
  const void* data = c.args[3].data;
  if (KX_ar_trace_on(row)) {
    KX_print_trace_prefix();
    const char* format = kx_msg_lookup(row.trace.set, row.trace.number, row.trace.format);
    if (msg_trace_hook) {
      msg_trace_hook(format, text_or_empty(c.args[0].text), object_name, length,
                     static_cast<unsigned>(reinterpret_cast<uintptr_t>(data)));
    }
  }
  gobject* found = KX_ar_lookup(row, c.args);
  if (!found) {
    KX_GDI_LOCATION();
    KX_MSG_ERROR(20, 9, "Cannot locate GDI [%s] in prototype\n", object_name);
    return -1;
  }
  const char* driver = KX_gdi_driver_name(found);
  if (!driver) {
    KX_GDI_LOCATION();
    KX_MSG_ERROR(20, 10, "GDI [%s] has no specified driver\n", object_name);
    return -1;
  }
  if (KX_driver_kind(driver) != KX_DRIVER_GDI) {
    KX_GDI_LOCATION();
    KX_MSG_ERROR(20, 11, "Driver for GDI [%s] is incorrect type\n", object_name);
    return -1;
  }
  // What the driver is told it may read must be there: a peer's bytes end
  // with its call's argument area.
  const int32_t received = c.from_peer ? row.args[3].size : INT16_MAX;
  if (length < 0 || length > received) {
    KX_PRINT_ERROR("Run error : Drive_Gdi: length %d for GDI [%s] is not within the %d bytes received\n", length,
                   object_name, received);
    return -1;
  }
  if (!KX_gdi_atn(found, static_cast<int16_t>(length), data)) {
    KX_GDI_LOCATION();
    KX_MSG_ERROR(20, 12, "[%s] Atn failed\n", driver);
    KX_gdi_error_protocol(found);
    return -1;
  }
  return 0;
}
