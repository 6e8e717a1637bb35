// The channel table: a 64-bucket name hash of every known record, and the
// list of the records that take part in communication and in the
// per-iteration work (every process-wide record but Stimulation, and every
// LOCAL copy).
#include <cstring>

#include "channels/dde/dde_link.h"
#include "channels/table/channel.h"
#include "channels/table/chan_frames.h"
#include "channels/table/chan_setup.h"
#include "display/plugs/plugs.h"
#include "channels/table/stimulation.h"
#include "display/model/frame_instance.h"
#include "display/model/lookup.h"
#include "display/model/node_tree.h"
#include "display/model/object_services.h"
#include "kernel/atn/atn.h"
#include "kernel/main/runtime_flags.h"
#include "support/util/list.h"
#include "support/util/mem.h"
#include "support/util/msg.h"
#include "support/util/name_hash.h"

namespace {

// Name-hash buckets chained through hash_next; lookups hash the key of the asked name, so a record
// is found only under its exact stored name.
Chan_Record* buckets[KX_NAME_HASH_BUCKETS];
// Buckets are cleared on the first KX_init_chan_table only, so a later call adds records to those
// already hashed.
bool initialised = false;
// Created on first use; the records KX_for_each_chan visits and KX_free_chan_table walks. A LOCAL
// record joins only when a frame adopts or copies it.
list_rec* chan_list = nullptr;
KX_chan_loader_fn loader = nullptr;
// The frame whose copies KX_release_frame_chans is taking out of the list.
gnode* releasing_frame = nullptr;

bool is_separator(char c) { return c == '\\' || c == '/'; }

// Prepends to the bucket; the same record offered again is skipped, but a different record of the
// same name goes in front and hides the earlier one.
void hash_in(Chan_Record* channel) {
  const int b = KX_name_hash(channel->name);
  for (Chan_Record* c = buckets[b]; c; c = c->hash_next) {
    if (c == channel) return;  // a loader may hand back a record it gave before
  }
  channel->hash_next = buckets[b];
  buckets[b] = channel;
}

Chan_Record* hash_find(const char* key) {
  for (Chan_Record* c = buckets[KX_name_hash(key)]; c; c = c->hash_next) {
    if (c->name && strcmp(c->name, key) == 0) return c;
  }
  return nullptr;
}

// Listed once per record by pointer identity, so repeated init or loader results add no duplicate.
void list_in(Chan_Record* channel) {
  if (!chan_list) chan_list = list_create();
  if (!list_find(chan_list, channel, [](const void* key, void* data) { return key == data; })) {
    list_prepend(chan_list, channel);
  }
}

void zero_data(Chan_Record* channel) {
  if (channel->data) memset(channel->data, 0, static_cast<size_t>(KX_chan_data_size(channel)));
}

bool owned_by_releasing_frame(void* data) {
  return static_cast<Chan_Record*>(data)->owner_frame == releasing_frame;
}

void unregister_released(void* data) {
  auto* channel = static_cast<Chan_Record*>(data);
  if (KX_comm_table && KX_comm_table->chan_unregister) KX_comm_table->chan_unregister(channel);
  // A generated record that served the frame itself outlives it: it must
  // not keep the frame, nor blocks and a snapshot from the frame's pool.
  channel->owner_frame = nullptr;
  channel->next_local = nullptr;
  KX_chan_forget_blocks(channel);
}

// A frame without local copies costs nothing; otherwise its listed copies are removed, its chain
// forgotten, and releasing_frame cleared for the next call.
void release_copies_of(gnode* frame) {
  if (!KX_frame_local_chans(frame)) return;
  releasing_frame = frame;
  list_remove_if(chan_list, owned_by_releasing_frame, unregister_released);
  KX_forget_frame_local_chans(frame);
  releasing_frame = nullptr;
}

bool registered_process_wide(void* data) {
  const auto* c = static_cast<Chan_Record*>(data);
  return c->comm_handle && !c->local;
}

}  // namespace

// Nothing is stored when no ATN engine or no integer-store entry is installed; the caller's
// message is separate.
void KX_chan_sim_error(int32_t code) {
  if (kx_atn_engine && kx_atn_engine->store_integer_global) {
    kx_atn_engine->store_integer_global("Sim_Error", code);
  }
}

// Only fields still null are set, so a record already writing into a block or a caller's buffer
// keeps it.
void KX_chan_attach_self(Chan_Record* channel) {
  if (!channel->write_block) channel->write_block = channel;
  if (!channel->data) channel->data = KX_chan_inline_data(channel);
}

// Traced: "net:chan" gives "chan"; "a:b\c" gives "b\c", as a qualifier beats separators;
// "D:\dir\chan" skips the drive colon and takes the text after the last separator; ":chan" keeps
// its colon, since the scan starts at the second character.
const char* KX_chan_name_key(const char* name) {
  if (!name || !*name) return "";
  const char* colon = nullptr;
  for (const char* p = name + 1; *p; ++p) {
    // A drive colon ("D:\dir") is not a qualifier.
    if (*p == ':' && !(p == name + 1 && is_separator(p[1]))) colon = p;
  }
  if (colon) return strrchr(name, ':') + 1;
  const char* key = name;
  for (const char* p = name; *p; ++p) {
    if (is_separator(*p)) key = p + 1;
  }
  return key;
}

// Each generated record is pointed at its own data, hashed and zeroed; only process-wide ones are
// listed and get DDE links. Stimulation is hashed and zeroed but never listed; a null array adds
// Stimulation only.
void KX_init_chan_table(Chan_Record* const* records) {
  if (!initialised) {
    memset(buckets, 0, sizeof buckets);
    initialised = true;
  }
  if (!chan_list) chan_list = list_create();
  for (Chan_Record* const* r = records; r && *r; ++r) {
    Chan_Record* channel = *r;
    KX_chan_attach_self(channel);
    hash_in(channel);
    if (!channel->local) {
      list_in(channel);
      dcdde_setup_links(channel->name);
    }
    zero_data(channel);
  }
  Chan_Record* stimulation = KX_stimulation_chan();
  KX_chan_attach_self(stimulation);
  hash_in(stimulation);
  zero_data(stimulation);
}

KX_chan_loader_fn KX_set_chan_loader(KX_chan_loader_fn hook) {
  loader = hook;
  return hook;
}

// A miss asks the loader with the full name, qualifier and all, and hashes what it returns, so the
// loader is not asked for that name again; a record without a name counts as unknown. A LOCAL
// record asked with a frame gives that frame's copy; without a frame, the record itself.
Chan_Record* KX_find_chan(const char* name, gnode* frame) {
  if (!name) return nullptr;
  Chan_Record* channel = hash_find(KX_chan_name_key(name));
  if (!channel && loader) {
    channel = loader(name, frame);
    if (channel && channel->name) {
      KX_chan_attach_self(channel);
      if (!channel->local) list_in(channel);
      hash_in(channel);
      zero_data(channel);
    } else {
      channel = nullptr;
    }
  }
  if (!channel) return nullptr;
  if (channel->local && frame) {
    Chan_Record* copy = KX_local_chan_copy(channel, frame, 1);
    if (copy && copy->comm_handle) KX_complete_chan_registration(copy, copy->comm_handle, 1);
    return copy;
  }
  return channel;
}

// Searches the frames enclosing frame, nearest first, for an exported copy of the same name;
// frame's own copies are not searched here.
Chan_Record* KX_find_exported_chan(gnode* frame, Chan_Record* channel) {
  if (!frame || !channel) return nullptr;
  gnode* parent = KX_get_gnode_parent(frame);
  gnode* enclosing = parent ? parent->frame : nullptr;
  // A frame is its own enclosing frame; stepping through parents always
  // moves outwards, and the bound guards a malformed tree.
  for (int depth = 0; enclosing && depth < 1000; ++depth) {
    for (Chan_Record* c = KX_frame_local_chans(enclosing); c; c = c->next_local) {
      if ((c->flags & KX_CHAN_EXPORTED) && strcmp(c->name, channel->name) == 0) return c;
    }
    parent = KX_get_gnode_parent(enclosing);
    gnode* outer = parent ? parent->frame : nullptr;
    if (outer == enclosing) break;
    enclosing = outer;
  }
  return nullptr;
}

// Chooses an exported copy of an enclosing frame, then this frame's copy by identity or name, then
// a new one; without create, a record no frame owns yet is adopted itself.
Chan_Record* KX_local_chan_copy(Chan_Record* channel, gnode* frame, int create) {
  if (!channel || !frame) return channel;
  if (Chan_Record* exported = KX_find_exported_chan(frame, channel)) return exported;
  for (Chan_Record* c = KX_frame_local_chans(frame); c; c = c->next_local) {
    if (c == channel || strcmp(c->name, channel->name) == 0) return c;
  }

  Chan_Record* copy = channel;
  // The record itself can serve one frame only: its single owner and list
  // link would be taken from the first frame by a second adoption.
  if (create || channel->owner_frame) {
    if (channel->total_size < KX_CHAN_HEADER_SIZE) return nullptr;
    copy = static_cast<Chan_Record*>(KX_frame_alloc(frame, static_cast<size_t>(channel->total_size)));
    if (!copy) return nullptr;
    KX_chan_copy_record(copy, channel);
    // The copy starts without the record's plugs.
    copy->plug_readers = 0;
    copy->plug_writers = 0;
    // A copy is exported only by KX_export_local_chan, and its frame-pool memory must not reach
    // the allocator through KX_free_chan.
    copy->flags &= ~(KX_CHAN_EXPORTED | KX_CHAN_ALLOCATED);
    // A registered record gets a registration of the copy's own under the frame's local name;
    // failing that, the copy keeps no handle.
    if (channel->comm_handle) {
      copy->comm_handle = nullptr;
      KX_register_local_copy(copy, frame);
    }
  }
  // Whatever record was chosen becomes the frame's: data and writes back to its inline block,
  // queue emptied, pushed onto the frame's chain and listed.
  copy->owner_frame = frame;
  copy->data = KX_chan_inline_data(copy);
  copy->queue_head = nullptr;
  copy->write_block = copy;
  copy->next_local = KX_frame_local_chans(frame);
  KX_set_frame_local_chans(frame, copy);
  if (!chan_list) chan_list = list_create();
  list_prepend(chan_list, copy);
  return copy;
}

Chan_Record* KX_export_local_chan(Chan_Record* copy) {
  if (copy) copy->flags |= KX_CHAN_EXPORTED;
  return copy;
}

const Chan_Member_Row* KX_find_chan_member(const Chan_Record* channel, const char* member) {
  if (!channel || !member || !channel->members) return nullptr;
  for (int32_t i = 0; i < channel->member_count; ++i) {
    const Chan_Member_Row* row = &channel->members[i];
    if (row->name && strcmp(row->name, member) == 0) return row;
  }
  return nullptr;
}

// Checks channel, LOCAL without frame, member, dimensions, then each index; each failure gives a
// message, a Sim_Error code and -1, except an empty member name, which fails silently. The byte
// offset is written only on success.
int32_t KX_locate_chan_member(gnode* frame, const char* caller, const char* channel_name,
                              const char* member_name, int32_t dimensions, int32_t* indices,
                              Chan_Record** out_channel, const Chan_Member_Row** out_member,
                              int32_t* out_byte_offset) {
  static const char* const ordinal[3] = {"first", "second", "third"};
  if (!caller) caller = "";
  if (!channel_name) channel_name = "";

  Chan_Record* channel = KX_find_chan(channel_name, frame);
  if (out_channel) *out_channel = channel;
  if (!channel) {
    KX_MSG_ERROR(8, 1, "%s: Cannot locate channel [%s].\n", caller, channel_name);
    KX_chan_sim_error(1);
    return -1;
  }
  if (channel->local && !frame) {
    KX_MSG_ERROR(8, 2, "Run warning: no frame name for LOCAL channel \"%s\" given in ATN call.\n",
                 channel_name);
    KX_chan_sim_error(2);
    return -1;
  }
  if (!member_name || !*member_name) return -1;

  const Chan_Member_Row* member = KX_find_chan_member(channel, member_name);
  if (out_member) *out_member = member;
  if (!member) {
    KX_MSG_ERROR(8, 3, "%s: Member [%s] does not belong to channel [%s].\n", caller, member_name,
                 channel_name);
    KX_chan_sim_error(3);
    return -1;
  }
  // One index into a three-dimensional member counts along the last dimension: {3} becomes {0, 0,
  // 3}, element 3 of the whole member.
  if (dimensions == 1 && member->dimensions == 3) {
    indices[2] = indices[0];
    indices[0] = indices[1] = 0;
    dimensions = 3;
  }
  if (dimensions != member->dimensions || dimensions < 1 || dimensions > 3) {
    KX_MSG_ERROR(8, 4, "%s: Member [%s] does not have %d dimensions.\n", caller, member_name,
                 dimensions);
    KX_chan_sim_error(6);
    return -1;
  }
  for (int32_t k = 0; k < dimensions; ++k) {
    if (indices[k] >= 0 && indices[k] < member->size[k]) continue;
    // Reported as a count one past the index: index 8 reads "does not have 9 elements", index -1
    // "0 elements".
    if (dimensions == 1) {
      // index + 1 in 64 bits: the largest int is an index too.
      KX_MSG_ERROR(8, 5, "%s: Member [%s] does not have %d elements.\n", caller, member_name,
                   static_cast<int>(static_cast<int64_t>(indices[k]) + 1));
    } else {
      KX_MSG_ERROR(8, 6, "%s: Member [%s] %s index [%d] is out of range.\n", caller, member_name,
                   ordinal[k], indices[k]);
    }
    KX_chan_sim_error(6);
    return -1;
  }

  // Row-major: for grid 4 x 5 at (2, 3), 2 * 5 + 3 = 13, so byte offset 4 + 13 * 4 = 56 and 20 -
  // 13 = 7 elements remain.
  int64_t linear = 0;
  for (int32_t k = 0; k < dimensions; ++k) linear = linear * member->size[k] + indices[k];
  const int32_t size = KX_chan_type_size(member->type);
  if (out_byte_offset) {
    *out_byte_offset = member->offset + static_cast<int32_t>(linear) * (size > 0 ? size : 0);
  }
  return member->element_count - static_cast<int32_t>(linear);
}

// The frame is looked up only when a frame or object name is non-empty; the result is the member
// type's byte size, -1 when channel or member is unknown.
int32_t KX_chan_member_type(const char* channel_name, const char* frame_name,
                            const char* object_name, const char* member_name, int32_t* out_type) {
  gnode* frame = nullptr;
  if ((frame_name && *frame_name) || (object_name && *object_name)) {
    frame = KX_find_object(frame_name, object_name, KX_CLASS_FRAME);
  }
  const Chan_Member_Row* member = KX_find_chan_member(KX_find_chan(channel_name, frame), member_name);
  if (!member) return -1;
  if (out_type) *out_type = member->type;
  return KX_chan_type_size(member->type);
}

void KX_for_each_chan(void (*fn)(Chan_Record* channel)) {
  if (!chan_list || !fn) return;
  list_for_each_safe_arg(
      chan_list,
      [](void* data, void* arg) {
        reinterpret_cast<void (*)(Chan_Record*)>(arg)(static_cast<Chan_Record*>(data));
      },
      reinterpret_cast<void*>(fn));
}

// The nested chain is followed until it ends, comes back to frame, or 100000 steps pass; frame's
// own copies go last.
void KX_release_frame_chans(frame_instance* frame) {
  if (!frame) return;
  // Nested frames first, bounded against a chain that loops.
  int guard = 0;
  for (gnode* f = KX_nested_frame(frame); f && f != frame && guard < 100000;
       f = KX_nested_frame(f), ++guard) {
    release_copies_of(f);
  }
  release_copies_of(frame);
}

// Removes the first bucket entry with the same name, which need not be this very record.
void KX_unhash_chan(Chan_Record* channel) {
  if (!channel || !channel->name) return;
  Chan_Record** link = &buckets[KX_name_hash(channel->name)];
  for (; *link; link = &(*link)->hash_next) {
    if ((*link)->name && strcmp((*link)->name, channel->name) == 0) {
      *link = (*link)->hash_next;
      return;
    }
  }
}

// Frees and delists only registered process-wide records, then clears the receive chain;
// everything else stays listed and hashed.
void KX_free_chan_table() {
  if (chan_list) {
    list_remove_if(chan_list, registered_process_wide,
                   [](void* data) { KX_free_chan(static_cast<Chan_Record*>(data)); });
  }
  KX_clear_receive_chain();
}

// Reader and writer registrations are removed whenever a plug or action routine used the channel,
// clearing the ATN flags but not the plug counts; unregistering always follows. Only
// KX_CHAN_ALLOCATED records are then unhashed and returned to the allocator with their texts, rows
// and blocks.
void KX_free_chan(Chan_Record* channel) {
  if (!channel) return;
  const Comm_Table* table = KX_comm_table;
  if (channel->plug_readers > 0 || channel->atn_read) {
    channel->atn_read = 0;
    if (table && table->chan_remove_reader) table->chan_remove_reader(channel);
  }
  if (channel->plug_writers > 0 || channel->atn_write) {
    channel->atn_write = 0;
    if (table && table->chan_remove_writer) table->chan_remove_writer(channel);
  }
  if (table && table->chan_unregister) table->chan_unregister(channel);
  // Generated and built-in records are not the allocator's to take back.
  if (!(channel->flags & KX_CHAN_ALLOCATED)) return;
  KX_unhash_chan(channel);
  mem_free_text(channel->name);
  mem_free_text(channel->definition_directory);
  mem_free_text(channel->comm_name);
  if (channel->members) {
    for (int32_t i = 0; i < channel->member_count; ++i) mem_free_text(channel->members[i].name);
    mem_free(const_cast<Chan_Member_Row*>(channel->members),
             sizeof(Chan_Member_Row) * static_cast<size_t>(channel->member_count));
  }
  KX_free_chan_blocks(channel);
  mem_free(channel, static_cast<size_t>(channel->total_size));
}

// Tests only: an empty table, as before start-up.
void KX_reset_chan_table_for_tests() {
  // The list is destroyed without touching the records, and every frame's local chain is
  // forgotten.
  memset(buckets, 0, sizeof buckets);
  initialised = false;
  if (chan_list) list_destroy(chan_list, nullptr);
  chan_list = nullptr;
  loader = nullptr;
  releasing_frame = nullptr;
  KX_forget_all_frame_local_chans();
}
