/*
 * Finishes registering channels with the communication layer, and gives a new LOCAL copy its own
 * communication channel: an existing one under the frame's local name, or one created from the
 * channel's definition file once communications are initialised.
 */
#include "channels/table/chan_setup.h"

#include "channels/comm/comm_chan.h"
#include "channels/comm/comm_setup.h"
#include "channels/table/channel.h"

void* KX_complete_chan_registration(Chan_Record* channel, void* handle, int already_registered) {
  return KX_comm_complete_registration(channel, handle, already_registered);
}

void KX_register_local_copy(Chan_Record* copy, gnode* frame) {
  if (!copy || !copy->name) return;
  const char* name = copy->comm_name ? copy->comm_name : copy->name;
  const char* local_name = KX_chan_local_name(frame);
  Comm_Chan* handle = chan_find_local(name, local_name);
  if (!handle && !KX_comm_initialised()) return;
  if (!handle && KX_comm_initialised()) {
    const char* directory = KX_find_chan_file(name);
    // A directory found for the name is used before the record's own definition directory.
    handle = chan_create_from_file(directory ? directory : copy->definition_directory, name, local_name);
    if (handle) handle = static_cast<Comm_Chan*>(KX_complete_chan_registration(copy, handle, 0));
  }
  copy->comm_handle = handle;
}
