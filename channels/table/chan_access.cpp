// Every access to channel data: converted reads and writes with scale and
// offset, change stamps, the hold of an action-routine write block, the
// snapshot of action-routine reads, and the block queue of QUEUED channels.
#include <cstring>
#include <initializer_list>

#include "channels/dde/dde_link.h"
#include "channels/table/channel.h"
#include "display/model/lookup.h"
#include "display/model/object_services.h"
#include "display/update/update_state.h"
#include "kernel/main/options.h"
#include "support/util/mem.h"
#include "support/util/msg.h"

// Null until a service is installed; KX_tell_chan_updated then does nothing.
const kx_chan_updated_service* kx_chan_updated = nullptr;

void KX_tell_chan_updated(Chan_Record* channel, int32_t code) {
  if (kx_chan_updated) kx_chan_updated->KX_chan_updated_hook(channel, code);
}
// Starts at 1 and is set again by each member write while update_only_modified_channels is on.
uint8_t KX_any_chan_written = 1;
// Set by KX_use_chan_buffer when an always-new buffer goes in under update_only_modified_channels.
uint8_t KX_always_new_present = 0;

namespace {

constexpr int32_t default_queue_limit = 100;
// How many blocks a QUEUED channel may keep waiting; only positive values from
// KX_set_chan_queue_limit replace it.
int32_t queue_limit = default_queue_limit;

// Holds a source of another type converted to the member type before an
// operator combines it; grows to the largest write and is kept.
void* conversion_buffer = nullptr;
size_t conversion_size = 0;

// The elements that fit between the byte offset and the end of the data, so
// that a bad offset or element count never reaches past the block.
int32_t fit(const Chan_Record* channel, int32_t byte_offset, int32_t type, int32_t n) {
  const int32_t size = KX_chan_type_size(type);
  const int32_t data_size = KX_chan_data_size(channel);
  // A negative offset, one at or past the end of the data, or a type with no size fits nothing.
  if (size < 1 || byte_offset < 0 || byte_offset >= data_size) return 0;
  // Whole elements only: 24 bytes left after offset 144 hold 3 doubles, so a request for 40 gives
  // 3.
  const int32_t room = (data_size - byte_offset) / size;
  return n < room ? n : room;
}

// Blocks and snapshots of a LOCAL copy go with its frame's pool.
void* channel_alloc(Chan_Record* channel, size_t size) {
  // Frame-pool memory is not freed one block at a time; KX_free_chan_blocks skips channels with an
  // owner frame.
  return channel->owner_frame ? KX_frame_alloc(channel->owner_frame, size) : mem_alloc(size);
}

void* ensure_conversion_buffer(size_t size) {
  // It only grows; on a failed allocation the size drops to 0 and the null return makes the write
  // give 0.
  if (size > conversion_size) {
    mem_free(conversion_buffer, conversion_size);
    conversion_buffer = mem_alloc(size);
    conversion_size = conversion_buffer ? size : 0;
  }
  return conversion_buffer;
}

}  // namespace

// Stamps are iteration counts that wrap, and a stamp above now was made before the last wrap. When
// write and since fall on the same side, plain order decides; otherwise there is a change exactly
// when since is the older one. With now 7, write 5 beats since (1 << 30) - 16, and a since of -1
// counts as after the wrap, below any write stamp of 0 or more.
bool KX_chan_changed_since(int32_t write_stamp, int32_t since, int32_t now) {
  const bool w_old = write_stamp > now;  // made before the counter last wrapped
  const bool s_old = since > now;
  if (w_old == s_old) return write_stamp > since;
  return s_old;
}

// Converts count source elements, capped at available and at the room in the data, into the member
// at byte_offset, optionally combining them with what is there. A count or available below 1 comes
// back as it is; other refusals return 0. Bits 2 to 4 of op_type pick the operator, 0 meaning a
// plain store, and the low two bits pick hold or release.
int32_t KX_write_chan_member(const void* source, int32_t source_type, int32_t count, float scale,
                             float offset, Chan_Record* channel, int32_t byte_offset,
                             int32_t member_type, int32_t available, int32_t op_type,
                             int32_t from_plug) {
  int32_t n = count < available ? count : available;
  if (n < 1) return n;
  const int32_t op = (op_type >> 2) & 7;
  const KX_chan_convert_fn convert = KX_chan_converter(source_type, member_type);
  const KX_chan_convert_fn combine = op ? KX_chan_operator(member_type, op) : nullptr;
  // Types outside the converter tables, or an operator code with no operator (5, for instance),
  // write nothing.
  if (!channel || !source || !convert || (op && !combine)) return 0;
  // A QUEUED channel with waiting blocks writes into its newest block; any other channel into the
  // record's own data.
  Chan_Record* block = channel->write_block ? channel->write_block : channel;
  n = fit(block, byte_offset, member_type, n);
  if (n < 1) return 0;

  if (KX_options.update_only_modified_channels) KX_any_chan_written = 1;
  uint8_t* target = block->data + byte_offset;
  if (!op) {
    convert(source, target, n, scale, offset);
  } else if (source_type == member_type) {
    combine(source, target, n, scale, offset);
  } else {
    // Other types: the source converts with scale and offset first, and the operator then runs
    // with scale 1 and offset 0 so they do not apply twice; a float 2.5 times an int 10 thus gives
    // 2 * 10 = 20.
    void* converted = ensure_conversion_buffer(static_cast<size_t>(n) *
                                               static_cast<size_t>(KX_chan_type_size(member_type)));
    if (!converted) return 0;
    convert(source, converted, n, scale, offset);
    combine(converted, target, n, 1.0f, 0.0f);
  }

  // Record and block both take the stamp, so a change check against either sees the write.
  channel->write_stamp = block->write_stamp = KX_iteration_counter;
  KX_tell_chan_updated(channel, from_plug ? KX_CHAN_UPDATED_PLUG : KX_CHAN_UPDATED_ATN);
  dcdde_member_modified(channel->name, channel->data + byte_offset, count, member_type);
  // A plug write to a QUEUED channel leaves its block for KX_cycle_queued_chans to queue at the
  // end of the iteration, unless a plug read clears the mark first.
  if (channel->queued && from_plug) channel->written_this_iteration = 1;
  // A release ends any hold and, on a QUEUED channel, queues the block at once, clearing the mark
  // so the cycle does not queue it twice.
  if ((op_type & 3) == KX_CHAN_WRITE_RELEASE) {
    channel->held = 0;
    if (channel->queued) {
      channel->written_this_iteration = 0;
      KX_chan_queue_block(channel);
    }
  } else if (!from_plug) {
    // Only action-routine writes hold; a plug write with the hold code leaves held as it was.
    channel->held = 1;
  }
  return n;
}

// Converts up to count elements from the member into destination. A count or available below 1
// comes back as it is; a QUEUED channel with nothing written gives 0 outside snapshot mode, and a
// snapshot read before any snapshot exists gives -1.
int32_t KX_read_chan_member(Chan_Record* channel, int32_t byte_offset, int32_t member_type,
                            int32_t available, void* destination, int32_t destination_type,
                            int32_t count, float scale, float offset, int32_t mode,
                            int32_t from_plug) {
  int32_t n = available < count ? available : count;
  if (n < 1) return n;
  if (!channel || !destination) return 0;
  if (channel->queued && channel->write_stamp == -1 && mode != KX_CHAN_READ_SNAPSHOT) return 0;
  if (mode == KX_CHAN_READ_SNAPSHOT && !channel->snapshot) return -1;
  const KX_chan_convert_fn convert = KX_chan_converter(member_type, destination_type);
  n = fit(channel, byte_offset, member_type, n);
  if (!convert || n < 1) return 0;

  // Snapshot reads take the copy made when the last block was consumed.
  const uint8_t* from = mode == KX_CHAN_READ_SNAPSHOT ? channel->snapshot : channel->data;
  convert(from + byte_offset, destination, n, scale, offset);
  // Only KX_CHAN_READ stamps or advances; other modes read without side effects.
  if (mode != KX_CHAN_READ) return n;
  // A plug read stamps record and block and clears the write mark, so the cycle after this pass
  // consumes the block instead of queueing it.
  if (from_plug) {
    channel->read_stamp = KX_iteration_counter;
    if (channel->write_block) channel->write_block->read_stamp = KX_iteration_counter;
    channel->written_this_iteration = 0;
  } else {
    // An action-routine read consumes the block at once, taking the snapshot first when atn_read
    // is set.
    KX_chan_next_block(channel);
  }
  return n;
}

// Copies the member's bytes as they are, with no conversion, scale, offset or stamps; the same
// caps and fit apply as for reads.
int32_t KX_copy_chan_member(Chan_Record* channel, int32_t byte_offset, int32_t member_type,
                            int32_t available, void* destination, int32_t destination_type,
                            int32_t count, float scale, float offset, int32_t mode,
                            int32_t from_plug) {
  int32_t n = available < count ? available : count;
  if (n < 1 || !channel || !destination) return n < 1 ? n : 0;
  n = fit(channel, byte_offset, member_type, n);
  if (n < 1) return 0;
  memmove(destination, channel->data + byte_offset,
          static_cast<size_t>(n) * static_cast<size_t>(KX_chan_type_size(member_type)));
  return n;
}

// Consumes the current data: a channel read by action routines first keeps a snapshot of it,
// allocated on first use, and a QUEUED channel then takes the oldest waiting block into its own
// data and puts that block on the free list.
void KX_chan_next_block(Chan_Record* channel) {
  if (!channel) return;
  const int32_t data_size = KX_chan_data_size(channel);
  if (channel->atn_read) {
    if (!channel->snapshot) {
      channel->snapshot = static_cast<uint8_t*>(channel_alloc(channel, static_cast<size_t>(data_size)));
    }
    if (channel->snapshot) memcpy(channel->snapshot, channel->data, static_cast<size_t>(data_size));
  }
  if (!channel->queued) return;

  Chan_Record* head = channel->queue_head;
  // Nothing waiting: -1 stamps make the channel unreadable until the next write, while the data
  // itself stays.
  if (!head) {
    channel->read_stamp = -1;
    channel->write_stamp = -1;
    channel->queued_count = 0;
    channel->held = 0;
    channel->written_this_iteration = 0;
    return;
  }
  memcpy(channel->data, head->data, static_cast<size_t>(data_size));
  // The newest block is the write block, copied with -1 stamps when queued; reaching it unwritten
  // makes the channel unreadable again.
  if (head->write_stamp == -1) channel->write_stamp = -1;
  if (head->read_stamp == -1) channel->read_stamp = -1;
  channel->queue_head = head->queue_head;
  // Queue empty: writes go to the record itself again.
  if (!channel->queue_head) channel->write_block = channel;
  head->queue_head = channel->free_blocks;
  channel->free_blocks = head;
  channel->queued_count -= 1;
}

// Closes the block being written and opens a new write block behind it. At the limit the oldest
// blocks are consumed unread first, so at most queue_limit blocks wait. The new block comes from
// the free list or a fresh allocation of total_size and starts as a copy of the block just
// written, with -1 stamps.
void KX_chan_queue_block(Chan_Record* channel) {
  if (!channel || !channel->queued) return;
  while (channel->queued_count >= queue_limit) KX_chan_next_block(channel);

  Chan_Record* block = channel->free_blocks;
  if (block) {
    channel->free_blocks = block->queue_head;
  } else {
    block = static_cast<Chan_Record*>(channel_alloc(channel, static_cast<size_t>(channel->total_size)));
    // On a failed allocation the last written block stays the write block and nothing is queued.
    if (!block) return;
  }
  Chan_Record* written = channel->write_block ? channel->write_block : channel;
  KX_chan_copy_record(block, written);
  block->write_stamp = -1;
  block->read_stamp = -1;
  block->written_this_iteration = 0;
  // While nothing waits the record itself is the write block, and its link
  // is the queue head: the new block is then the first of the queue.
  written->queue_head = block;
  channel->write_block = block;
  channel->queued_count += 1;
}

// Copies record and data, then points data at the copy's own inline area so the copy shares no
// buffer with its source; links and block references are cleared, leaving the copy its own write
// block with nothing queued.
void KX_chan_copy_record(Chan_Record* copy, const Chan_Record* source) {
  *copy = *source;
  memcpy(KX_chan_inline_data(copy), source->data, static_cast<size_t>(KX_chan_data_size(source)));
  copy->data = KX_chan_inline_data(copy);
  copy->hash_next = nullptr;
  copy->next_local = nullptr;
  KX_chan_forget_blocks(copy);
}

// Drops the block references without freeing them; KX_free_chan_blocks frees first, and after a
// record copy the references belong to the source.
void KX_chan_forget_blocks(Chan_Record* channel) {
  channel->queue_head = channel->free_blocks = nullptr;
  channel->snapshot = nullptr;
  channel->write_block = channel;
  channel->queued_count = 0;
}

void KX_free_chan_blocks(Chan_Record* channel) {
  // A LOCAL copy's blocks and snapshot go with its frame's pool.
  if (!channel || channel->owner_frame) return;
  const auto total = static_cast<size_t>(channel->total_size);
  // Waiting and free blocks are both chained through queue_head and were allocated at total_size.
  for (Chan_Record* chain : {channel->queue_head, channel->free_blocks}) {
    while (chain) {
      Chan_Record* next = chain->queue_head;
      mem_free(chain, total);
      chain = next;
    }
  }
  if (channel->snapshot) mem_free(channel->snapshot, static_cast<size_t>(KX_chan_data_size(channel)));
  KX_chan_forget_blocks(channel);
}

// Runs after the counter advances at the end of a pass: a QUEUED channel written by a plug in that
// pass gets its block queued; otherwise one read in that pass has its block consumed.
void KX_cycle_queued_chans() {
  KX_for_each_chan([](Chan_Record* channel) {
    if (!channel->queued) return;
    if (channel->written_this_iteration) {
      KX_chan_queue_block(channel);
      channel->written_this_iteration = 0;
    } else if (channel->read_stamp == KX_previous_iteration(KX_iteration_counter)) {
      KX_chan_next_block(channel);
    }
  });
}

void KX_set_chan_queue_limit(int32_t n) {
  // Zero and negative limits are ignored.
  if (n > 0) queue_limit = n;
}

int32_t KX_chan_queue_limit() { return queue_limit; }

void KX_report_chan_conflict(Chan_Record* channel, int32_t read_flag) {
  // A missing channel or name prints empty brackets.
  const char* name = channel && channel->name ? channel->name : "";
  // 1 reports a read conflict as an error; any other flag reports a write conflict as a warning.
  if (read_flag == 1) {
    KX_MSG_ERROR(8, 7, "Run error : Plug/ATN read conflict on channel [%s]\n", name);
  } else {
    KX_MSG_ERROR(8, 8, "Run warning : Plug/ATN write conflict on channel [%s]\n", name);
  }
}

// Points the channel's data at the caller's buffer; make_always_new marks the channel always-new
// unless no_channel_always_new is set.
void KX_use_chan_buffer(Chan_Record* channel, void* buffer, int32_t make_always_new) {
  if (!channel || !buffer) return;
  channel->data = static_cast<uint8_t*>(buffer);
  if (make_always_new && !KX_options.no_channel_always_new) {
    channel->always_new = 1;
    if (KX_options.update_only_modified_channels) KX_always_new_present = 1;
  }
}

int32_t KX_set_chan_buffer(const char* frame_name, const char* object_name,
                           const char* channel_name, void* buffer) {
  gnode* frame = nullptr;
  // The frame is looked up only when a frame or object name is non-empty; otherwise the channel is
  // looked up with a null frame.
  if ((frame_name && *frame_name) || (object_name && *object_name)) {
    frame = KX_find_object(frame_name, object_name, KX_CLASS_FRAME);
  }
  if (!channel_name) channel_name = "";
  Chan_Record* channel = KX_find_chan(channel_name, frame);
  if (!channel) {
    KX_MSG_ERROR(8, 9, "%s: Cannot locate channel [%s].\n", "KX_set_chan_buffer", channel_name);
    return -1;
  }
  // Refused because KX_chan_next_block copies each consumed block into a QUEUED channel's data.
  if (channel->queued) {
    KX_MSG_ERROR(8, 10, "%s: Channel [%s] is QUEUED,\nits buffer cannot be set.\n",
                 "KX_set_chan_buffer", channel_name);
    return -1;
  }
  // A LOCAL channel needs the frame found above.
  if (channel->local && !frame) {
    KX_MSG_ERROR(8, 11,
                 "%s: Cannot find enclosing frame for LOCAL channel [%s],\nchannel data buffer is "
                 "not reset.\n",
                 "KX_set_chan_buffer", channel->name);
    return -1;
  }
  KX_use_chan_buffer(channel, buffer, 1);
  return 0;
}

// Tests only: the state before the first access.
void KX_reset_chan_access_for_tests() {
  queue_limit = default_queue_limit;
  mem_free(conversion_buffer, conversion_size);
  conversion_buffer = nullptr;
  conversion_size = 0;
  KX_any_chan_written = 1;
  KX_always_new_present = 0;
  kx_chan_updated = nullptr;
}
