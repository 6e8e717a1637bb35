// Channels: named blocks of typed members that objects read and write
// through their plugs, action routines by channel and member name, and peer
// processes through the communication library.
//
// This header holds the runtime channel record, its member rows, the channel
// table (lookup by name, one LOCAL copy per frame instance, member addressing)
// and every access to channel data (conversion, stamps, holds, snapshots and
// the block queue of QUEUED channels).
#pragma once

#include <cstddef>
#include <cstdint>

#include "channels/table/chan_convert.h"

struct gnode;

// One member, in the order of the channel's definition. Elements of a
// multi-dimensional member are stored row-major (the last index fastest).
struct Chan_Member_Row {
  const char* name;
  int32_t type;           // KX_CHAN_CHAR .. KX_CHAN_DOUBLE
  int32_t offset;         // byte offset of the first element in the data block
  int32_t element_count;  // product of the dimensions
  int32_t dimensions;     // 1..3; a scalar is one dimension of size 1
  int32_t size[3];        // sizes beyond the dimension count are 0
};

// The header of a channel; its data block follows inline (generated records
// and every copy are one block of total_size bytes). Records live only in
// this process: anything sent to peers is laid out field by field elsewhere.
struct Chan_Record {
  const char* name;
  Chan_Record* hash_next;
  int32_t local;         // 1: one copy per frame instance
  int32_t queued;        // 1: writes are queued as blocks
  int32_t total_size;    // header plus data, bytes
  int32_t member_count;
  int32_t write_stamp;   // iteration of the last write, -1 never
  int32_t send_stamp;    // iteration of the last send to peers, -1 never
  const Chan_Member_Row* members;
  Chan_Record* next_local;    // next copy of the owning frame
  uint8_t* snapshot;          // data as it was when the channel last moved on
  Chan_Record* queue_head;    // first waiting block; in a block: the next one
  Chan_Record* write_block;   // where writes go: the last block, or the record
  Chan_Record* free_blocks;   // consumed blocks kept for reuse
  gnode* owner_frame;         // frame instance owning this LOCAL copy
  int32_t held;               // an action-routine write block is open
  int32_t queued_count;
  uint8_t atn_write;          // an action routine has written the channel
  uint8_t atn_read;           // an action routine has read it (not in snapshot mode)
  int32_t plug_writers;
  int32_t plug_readers;
  int32_t read_stamp;         // iteration of the last plug read, -1 none
  const char* definition_directory;
  const char* comm_name;      // definition file name without ".CHA"
  void* comm_handle;          // the communication library's channel, once registered
  uint8_t always_new;         // every plug read reports a change
  uint8_t written_this_iteration;
  uint8_t* data;              // the inline data, the library's block or a caller's buffer
  int32_t flags;              // KX_CHAN_EXPORTED, KX_CHAN_ALLOCATED
  int32_t spare;
};

enum : int32_t {
  KX_CHAN_EXPORTED = 1,   // frames nested in the owner frame use this copy
  KX_CHAN_ALLOCATED = 2,  // record and texts come from mem_alloc (KX_free_chan may free them)
};

constexpr int32_t KX_CHAN_HEADER_SIZE = static_cast<int32_t>(sizeof(Chan_Record));

// Whether a plug or an action routine reads (writes) the channel: only then
// does the communication layer receive (send) it.
inline bool KX_chan_has_reader(const Chan_Record* channel) {
  return channel->plug_readers > 0 || channel->atn_read;
}
inline bool KX_chan_has_writer(const Chan_Record* channel) {
  return channel->plug_writers > 0 || channel->atn_write;
}

inline uint8_t* KX_chan_inline_data(Chan_Record* channel) {
  return reinterpret_cast<uint8_t*>(channel) + KX_CHAN_HEADER_SIZE;
}
inline int32_t KX_chan_data_size(const Chan_Record* channel) {
  const int32_t size = channel->total_size - KX_CHAN_HEADER_SIZE;
  return size > 0 ? size : 0;
}

// A statically allocated record with its data block right behind the header,
// as the generated application and the built-in channels declare them.
template <int32_t DataSize>
struct Chan_Static {
  Chan_Record head;
  alignas(8) uint8_t data[DataSize];
};

// The fields a generated record carries; everything else starts at 0.
template <int32_t DataSize>
constexpr Chan_Static<DataSize> KX_chan_static(const char* name, int32_t local, int32_t queued,
                                               const Chan_Member_Row* members,
                                               int32_t member_count,
                                               const char* definition_directory = nullptr,
                                               const char* comm_name = nullptr) {
  Chan_Static<DataSize> s{};
  s.head.name = name;
  s.head.local = local;
  s.head.queued = queued;
  s.head.total_size = KX_CHAN_HEADER_SIZE + DataSize;
  s.head.member_count = member_count;
  s.head.write_stamp = -1;
  s.head.send_stamp = -1;
  s.head.read_stamp = -1;
  s.head.members = members;
  s.head.definition_directory = definition_directory;
  s.head.comm_name = comm_name;
  return s;
}
// Points write block and data at the record itself; a record made by
// KX_chan_static needs this once before it is used (KX_init_chan_table does
// it for the generated records).
void KX_chan_attach_self(Chan_Record* channel);

// ---- Channel table ----------------------------------------------------------

using KX_chan_loader_fn = Chan_Record* (*)(const char* name, gnode* frame);

// records: the generated records, null-terminated (null: none).
void KX_init_chan_table(Chan_Record* const* records);
KX_chan_loader_fn KX_set_chan_loader(KX_chan_loader_fn hook);
// The record of that name (the text after a qualifying ':' or the last
// directory separator is the key); for a LOCAL channel and a frame, that
// frame's copy. Null when unknown.
Chan_Record* KX_find_chan(const char* name, gnode* frame);
// The table key of a channel name (a pointer into the name).
const char* KX_chan_name_key(const char* name);
Chan_Record* KX_local_chan_copy(Chan_Record* channel, gnode* frame, int create);
Chan_Record* KX_export_local_chan(Chan_Record* copy);
Chan_Record* KX_find_exported_chan(gnode* frame, Chan_Record* channel);
const Chan_Member_Row* KX_find_chan_member(const Chan_Record* channel, const char* member);
// Elements from the addressed element to the member's end, or -1 after the
// message and the "Sim_Error" code. indices: at least 3 ints, may be rewritten.
int32_t KX_locate_chan_member(gnode* frame, const char* caller, const char* channel_name,
                              const char* member_name, int32_t dimensions, int32_t* indices,
                              Chan_Record** out_channel, const Chan_Member_Row** out_member,
                              int32_t* out_byte_offset);
int32_t KX_chan_member_type(const char* channel_name, const char* frame_name,
                            const char* object_name, const char* member_name, int32_t* out_type);
void KX_for_each_chan(void (*fn)(Chan_Record* channel));
struct frame_instance;
void KX_release_frame_chans(frame_instance* frame);
void KX_unhash_chan(Chan_Record* channel);
void KX_free_chan_table();
void KX_free_chan(Chan_Record* channel);
// Leaves the code of a failed channel access in the ATN integer global
// "Sim_Error" (nothing while no ATN engine is installed).
void KX_chan_sim_error(int32_t code);
// Tests only: an empty table, as before start-up.
void KX_reset_chan_table_for_tests();

// ---- Reads, writes and QUEUED blocks ----------------------------------------

// Access modes: the low two bits of op_type. Bits 2..4 select an operator.
enum : int32_t {
  KX_CHAN_READ = 0,           // current data; an action-routine read moves on
  KX_CHAN_READ_SNAPSHOT = 1,
  KX_CHAN_WRITE_RELEASE = 2,  // clears the hold; a QUEUED channel queues the block
  KX_CHAN_WRITE_HOLD = 3,
};
constexpr int32_t KX_chan_op_type(int32_t mode, int32_t op) { return mode | (op << 2); }

// Codes of the channel-updated hook.
enum : int32_t {
  KX_CHAN_UPDATED_NETWORK = 2,
  KX_CHAN_UPDATED_PLUG = 4,
  KX_CHAN_UPDATED_ATN = 8,
};
// A program that watches its channels above this layer is told of every
// write: the channel and one of the codes above. The panel watches none.
struct kx_chan_updated_service {
  void (*KX_chan_updated_hook)(Chan_Record* channel, int32_t code);
};
extern const kx_chan_updated_service* kx_chan_updated;  // null until installed
// Tells the watcher, when there is one.
void KX_tell_chan_updated(Chan_Record* channel, int32_t code);

// Set by every write (and Stimulation update) while update_only_modified_
// channels is on; starts set. Cleared by the plug update.
extern uint8_t KX_any_chan_written;
// Set once a channel was made always-new under update_only_modified_channels.
extern uint8_t KX_always_new_present;

int32_t KX_write_chan_member(const void* source, int32_t source_type, int32_t count, float scale,
                             float offset, Chan_Record* channel, int32_t byte_offset,
                             int32_t member_type, int32_t available, int32_t op_type,
                             int32_t from_plug);
// Elements read, 0 for an empty QUEUED channel, -1 for a snapshot read
// without a snapshot.
int32_t KX_read_chan_member(Chan_Record* channel, int32_t byte_offset, int32_t member_type,
                            int32_t available, void* destination, int32_t destination_type,
                            int32_t count, float scale, float offset, int32_t mode,
                            int32_t from_plug);
// min(available, count) elements of the member type, as bytes.
int32_t KX_copy_chan_member(Chan_Record* channel, int32_t byte_offset, int32_t member_type,
                            int32_t available, void* destination, int32_t destination_type,
                            int32_t count, float scale, float offset, int32_t mode,
                            int32_t from_plug);
void KX_chan_next_block(Chan_Record* channel);
void KX_chan_queue_block(Chan_Record* channel);
void KX_cycle_queued_chans();
// Makes copy (total_size bytes) a record of its own with the header and the
// current data of source: inline data, no queue, spare blocks or snapshot.
void KX_chan_copy_record(Chan_Record* copy, const Chan_Record* source);
// Drops the record's queue, spare blocks and snapshot without freeing them
// (they belong to a pool that goes as a whole).
void KX_chan_forget_blocks(Chan_Record* channel);
// Returns a process-wide channel's queued and spare blocks and its snapshot
// to the allocator; the queue is empty afterwards.
void KX_free_chan_blocks(Chan_Record* channel);
void KX_set_chan_queue_limit(int32_t n);
int32_t KX_chan_queue_limit();
void KX_report_chan_conflict(Chan_Record* channel, int32_t read_flag);
void KX_use_chan_buffer(Chan_Record* channel, void* buffer, int32_t make_always_new);
int32_t KX_set_chan_buffer(const char* frame_name, const char* object_name,
                           const char* channel_name, void* buffer);

// Tests only: default queue limit, no conversion buffer, flags as at start.
void KX_reset_chan_access_for_tests();

// True when the write stamp moved past since, with the iteration counter's
// wrap taken into account (a stamp above the current number predates it).
// A never-written stamp (-1) has not moved past a never-sent one (-1).
bool KX_chan_changed_since(int32_t write_stamp, int32_t since, int32_t now);
