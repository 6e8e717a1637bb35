// The channel's side of the plugs: how a plug entry reads and writes its
// bound member, follows a Reference's mappings out to the enclosing frame's
// channel, and is counted by its channel while it is bound. The display's
// plug layer calls these through its channel service.
#pragma once

#include <cstdint>

struct Chan_Record;
struct Plug_Entry;
struct gnode;
struct gobject;

// One row of a Reference's channel mappings: an element of a channel of the
// embedded frame stands for an element of a channel of the enclosing one.
// A row with outer_type -1 ends the table.
struct Chan_Mapping {
  Chan_Record* inner_channel;
  const void* inner_element;  // inside the inner record's inline data
  Chan_Record* outer_channel;
  const void* outer_element;  // inside the outer record's inline data
  int32_t outer_type;
};
int KX_chan_plug_read(Plug_Entry* entry, int32_t since, void* destination, int32_t type, int32_t n,
                      int32_t always, int32_t* got);
int32_t KX_chan_plug_whole_count(const Plug_Entry* entry);
// The bound element's address in the channel's data; null outside it.
void* KX_chan_plug_data_address(const Plug_Entry* entry);
void KX_chan_plug_send(Plug_Entry* entry, int32_t source_type, const void* source, int32_t count);
Chan_Record* KX_chan_for_frame(Chan_Record* channel, gnode* frame);
void KX_chan_bind_plug(Plug_Entry* entry, gnode* frame, gobject* object, int32_t receive);
void KX_chan_unbind_plug(Plug_Entry* entry, int32_t receive);
// Each step moves the entry out to the frame enclosing a Reference whose
// mapping names the entry's element.
void KX_follow_reference_binding(gnode* frame, Plug_Entry* entry);
void KX_set_chan_always_new(Chan_Record* channel, int32_t value);
int KX_chan_receive_due();
