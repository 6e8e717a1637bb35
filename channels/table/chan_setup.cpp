#include "channels/table/chan_setup.h"

#include "channels/table/channel.h"

void* KX_complete_chan_registration(Chan_Record* channel, void* handle, int already_registered) {
  return handle;
}

void KX_register_local_copy(Chan_Record* copy, gnode* frame) {}
