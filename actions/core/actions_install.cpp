/*
 * Publishes two service tables through global pointers. The first gives the communication layer
 * the row table, the layouts and the row dispatcher. The second gives the DDE link read, write and
 * address access to channel members. actions_install has to run before either pointer is used,
 * since both point at tables defined here.
 */
#include "actions/core/actions_install.h"

#include "actions/channel_members.h"
#include "actions/core/dispatch.h"
#include "channels/comm/actions_service.h"
#include "channels/dde/dde_link.h"
#include "channels/table/chan_convert.h"

namespace {

const kx_actions_service actions_record = {
    .KX_ar_rows = KX_all_ar_rows,
    .KX_ar_layouts = KX_all_ar_layouts,
    .KX_call_ar_row = KX_call_ar_row,
};

// The local exchange reads members raw and writes them as a complete write.
int32_t dde_read(const char* channel, const char* frame, const char* object, const char* member, int32_t index,
                 int32_t count, int32_t type, void* buffer, int32_t size) {
  const int32_t type_size = KX_chan_type_size(type);
  // Dividing size rather than multiplying count avoids overflow. With a 4-byte type and size 10,
  // count 2 is allowed, while count 3 returns 0 without reading; so does a type size of zero or
  // less.
  if (type_size <= 0 || count > size / type_size) return 0;
  const int32_t n = KX_get_chan_member_raw(channel, frame, object, member, index, count, type, buffer, count, 1);
  return n < 0 ? 0 : n;
}

int32_t dde_write(const char* channel, const char* frame, const char* object, const char* member, int32_t index,
                  int32_t count, int32_t type, const void* values) {
  const int32_t n = Channel_Member_Put_Buffer1(channel, frame, object, member, index, count, type, values, count, 2);
  return n < 0 ? 0 : n;
}

void* dde_address(const char* channel, const char* frame, const char* object, const char* member, int32_t index) {
  return KX_chan_member_address(channel, frame, object, member, index, 0);
}

const kx_dde_members_service dde_members = {
    .read = dde_read,
    .write = dde_write,
    .address = dde_address,
};

}  // namespace

void actions_install() {
  kx_actions = &actions_record;
  kx_dde_members = &dde_members;
}
