// The channel's side of the plugs: the read and the write behind the typed
// plug operations, and what a channel counts and starts while plugs are
// bound to it.
#include "channels/table/chan_plugs.h"

#include <cstring>

#include "channels/table/channel.h"
#include "channels/table/stimulation.h"
#include "display/model/class_record.h"
#include "display/model/node_tree.h"
#include "display/model/object_desc.h"
#include "display/model/object_services.h"
#include "display/plugs/plugs.h"
#include "display/update/update_state.h"
#include "kernel/main/options.h"
#include "kernel/main/runtime_flags.h"
#include "support/util/msg.h"

namespace {

// A Reference's mapping table is its generated description's.
const Chan_Mapping* reference_mappings(const gobject* reference) {
  // A Reference without a generated description has no mapping table, and the binding walk stops
  // there.
  const auto* desc = static_cast<const reference_desc*>(reference->class_descriptor);
  return desc ? desc->channel_mappings : nullptr;
}

Comm_Table const* comm() { return KX_comm_table; }

// A since value of -1 or an always_new channel counts as changed whatever its stamp.
bool changed(const Chan_Record* channel, int32_t since) {
  return since == -1 || channel->always_new ||
         KX_chan_changed_since(channel->write_stamp, since, KX_iteration_counter);
}

}  // namespace

// Returns HELD at once for a held channel, with got left 0. Otherwise data is copied when the
// channel is queued, when always is set, or when it has changed. A queued channel reports READ
// only if elements arrived. Any other channel reports by change alone, so an always read of an
// unchanged channel copies data yet returns UNCHANGED.
int KX_chan_plug_read(Plug_Entry* e, int32_t since, void* destination, int32_t type, int32_t n,
                      int32_t always, int32_t* got) {
  *got = 0;
  Chan_Record* channel = e->channel;
  if (channel->held) return KX_PLUG_HELD;
  const bool change = changed(channel, since);
  if (channel->queued || always || change) {
    // n counts from the bound element and may reach past the member; the
    // read itself stays inside the channel's data.
    *got = KX_read_chan_member(channel, e->byte_offset, e->type, n, destination, type, n,
                               e->scale, e->offset, KX_CHAN_READ, 1);
  }
  if (channel->queued) return *got > 0 ? KX_PLUG_READ : KX_PLUG_HELD;
  return change ? KX_PLUG_READ : KX_PLUG_UNCHANGED;
}

int32_t KX_chan_plug_whole_count(const Plug_Entry* e) {
  int32_t n = e->element_count;
  const int32_t size = KX_chan_type_size(e->type);
  if (size > 0) {
    // Clamps to the elements that fit between byte_offset and the end of the data. Data of 10
    // bytes at offset 4 holds 3 shorts, so a count of 5 becomes 3. An offset past the end gives 0,
    // and an invalid type, with size -1, is not clamped.
    const int32_t room = (KX_chan_data_size(e->channel) - e->byte_offset) / size;
    if (room < n) n = room > 0 ? room : 0;
  }
  return n;
}

void* KX_chan_plug_data_address(const Plug_Entry* e) {
  Chan_Record* channel = e->channel;
  if (!channel || !channel->data || e->byte_offset < 0 || e->byte_offset >= KX_chan_data_size(channel)) return nullptr;
  return channel->data + e->byte_offset;
}

void KX_chan_plug_send(Plug_Entry* e, int32_t source_type, const void* source, int32_t count) {
  if (e->channel->held) return;
  KX_write_chan_member(source, source_type, count, e->scale, e->offset, e->channel, e->byte_offset,
                       e->type, e->element_count, KX_CHAN_WRITE_HOLD, 1);
}

// LOCAL channels resolve to the frame's own copy.
Chan_Record* KX_chan_for_frame(Chan_Record* channel, gnode* frame) {
  return channel->local ? KX_local_chan_copy(channel, frame, 0) : channel;
}

// Reference bindings are followed first, so counts, registration and readers/writers land on the
// outermost channel. A reader on a queued channel with atn_read is refused: the entry is cleared
// before anything is counted. A writer conflict is only reported, and binding goes on.
void KX_chan_bind_plug(Plug_Entry* entry, gnode* frame, gobject* object, int32_t receive) {
  KX_follow_reference_binding(frame, entry);

  Chan_Record* channel = entry->channel;
  if (!channel) return;
  bool first_reader = false, first_writer = false;
  if (receive) {
    if (channel->queued && channel->atn_read) {
      KX_report_chan_conflict(channel, 1);
      entry->channel = nullptr;
      return;
    }
    first_reader = ++channel->plug_readers == 1;
    if (first_reader && channel == KX_stimulation_chan()) KX_update_stimulation();
  } else {
    if (channel->queued && channel->atn_write && channel->plug_writers == 0) {
      KX_report_chan_conflict(channel, 0);
    }
    first_writer = ++channel->plug_writers == 1;
  }
  const Comm_Table* table = comm();
  // Registration with the comm table happens once per channel, on the first bind that finds no
  // handle.
  if (!channel->comm_handle && table && table->chan_register) {
    channel->comm_handle = table->chan_register(channel, frame, object);
  }
  if (KX_class_has(object, KX_CLASS_DRIVER_PLUGS)) {
    channel->always_new = 1;
    if (KX_options.update_only_modified_channels) KX_always_new_present = 1;
  }
  // add_writer and add_reader run only for the first plug of their kind, and only when the
  // matching atn flag is not set.
  if (first_writer && !channel->atn_write && table && table->chan_add_writer) {
    table->chan_add_writer(channel);
  }
  if (first_reader && !channel->atn_read && table && table->chan_add_reader) {
    table->chan_add_reader(channel);
  }
}

// Each pass maps the entry one Reference outward, until the frame's parent does not embed frames
// or no mapping row matches.
void KX_follow_reference_binding(gnode* frame, Plug_Entry* entry) {
  // The bound only guards a malformed tree.
  for (int depth = 0; frame && entry && entry->channel && depth < 1000; ++depth) {
    gnode* parent = KX_get_gnode_parent(frame);
    if (!KX_class_has(parent, KX_CLASS_EMBEDS_FRAME)) return;
    auto* reference = static_cast<gobject*>(parent);
    const Chan_Mapping* table = reference_mappings(reference);
    // The table ends at a row whose outer_type is -1. Rows with a null channel are skipped.
    if (!table || !table[0].inner_channel || !table[0].outer_channel) return;
    const Chan_Mapping* row = table;
    for (; row->outer_type != -1; ++row) {
      const Chan_Record* inner = row->inner_channel;
      if (!inner || !row->outer_channel) continue;
      const bool same_name = inner->name == entry->channel->name ||
                             (inner->name && entry->channel->name &&
                              strcmp(inner->name, entry->channel->name) == 0);
      // An element's byte offset is its address minus the record's start, minus
      // KX_CHAN_HEADER_SIZE. This is the same measure as byte_offset.
      const auto offset = static_cast<const uint8_t*>(row->inner_element) -
                          reinterpret_cast<const uint8_t*>(inner) - KX_CHAN_HEADER_SIZE;
      if (same_name && offset == entry->byte_offset) break;
    }
    if (row->outer_type == -1) return;

    Chan_Record* outer = row->outer_channel;
    const auto outer_offset = static_cast<int32_t>(static_cast<const uint8_t*>(row->outer_element) -
                                                   reinterpret_cast<const uint8_t*>(outer) -
                                                   KX_CHAN_HEADER_SIZE);
    if (outer->local) {
      outer = KX_local_chan_copy(outer, reference->frame, 1);
      if (!outer) {
        KX_MSG_FATAL(38, 12, "Could not allocate memory for LOCAL channel.\n");
        entry->channel = nullptr;
        return;
      }
    }
    // The entry takes the outer channel, offset and type, and the walk continues from the
    // Reference's own frame.
    entry->type = row->outer_type;
    entry->channel = outer;
    entry->byte_offset = outer_offset;
    frame = reference->frame;
  }
}

void KX_chan_unbind_plug(Plug_Entry* entry, int32_t receive) {
  if (!entry || !entry->channel) return;
  Chan_Record* channel = entry->channel;
  const Comm_Table* table = comm();
  if (receive) {
    // Counts are clamped at zero. Clearing entry->channel makes a second unbind of the same entry
    // return early.
    if (--channel->plug_readers <= 0) {
      channel->plug_readers = 0;
      if (!channel->atn_read && table && table->chan_remove_reader) table->chan_remove_reader(channel);
    }
  } else {
    if (--channel->plug_writers <= 0) {
      channel->plug_writers = 0;
      if (!channel->atn_write && table && table->chan_remove_writer) table->chan_remove_writer(channel);
    }
  }
  entry->channel = nullptr;
}

void KX_set_chan_always_new(Chan_Record* channel, int32_t value) {
  channel->always_new = static_cast<uint8_t>(value);
  // The presence flag is set even when value is 0.
  if (KX_options.update_only_modified_channels) KX_always_new_present = 1;
}

int KX_chan_receive_due() {
  if (!KX_any_chan_written && !KX_always_new_present) return 0;
  // Only with this option is the written flag consumed. Without it, once set, every later call
  // returns 1.
  if (KX_options.update_only_modified_channels) KX_any_chan_written = 0;
  return 1;
}
