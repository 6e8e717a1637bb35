/*
 * Keeps channels: reads a channel's definition from a ".CHA" file, lays its members out one after
 * another in a single block, gives it storage, and moves data in and out as whole blocks or member
 * by member with type conversion. A FAST channel has one live block whose first 8 bytes come
 * before the data; the first four of those hold the updated flag, which puts set and advances
 * clear. A QUEUED channel writes into the newest block of its queue and opens a new one once
 * new_block_pending is set; advances copy the oldest block into current and drop it. BR, BW, ER
 * and EW operations add producers and consumers to its user lists and remove them again. Channels
 * are registered in a global table, or in tables a finder supplies for local names, under mapped
 * names; file loads that failed are remembered, so an unchanged bad file is not read again.
 */
#include "channels/comm/comm_chan.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "channels/comm/comm_error.h"
#include "channels/comm/comm_proto.h"
#include "channels/comm/def_parse.h"
#include "channels/comm/net_config.h"
#include "channels/comm/net_layer.h"
#include "channels/comm/shm_catalogue.h"
#include "support/util/data_type.h"

namespace {

// Optional hooks: create gives each new channel its user_data, and release is handed that value
// just before chan_free deletes the channel.
chan_hook_create create_hook = nullptr;
chan_hook_release release_hook = nullptr;

// The global table, by search name; created on first use.
Chan_Table* global_table = nullptr;
// Joins the local name and the channel name into one global table key when no local table finder
// is set; chan_set_tbl_fcn changes it and refuses zero.
char local_separator = '\1';

// The handlers a new channel starts with, which chan_set_msg_handler restores when given null:
// control records the user and data writes the block received.
int default_control(Comm_Chan* channel, int operation, int nickname) {
  return chan_control(channel, operation, nickname, nullptr, 0);
}
int default_data(Comm_Chan* channel, const uint8_t* bytes, int length, int operation) {
  return chan_putbuf(channel, bytes, length, operation);
}

// The updated flag is the first four bytes of a FAST live block. It is copied byte by byte, so no
// alignment of live is assumed, and a channel without a live block keeps no flag.
void set_updated(Comm_Chan* channel, uint32_t value) {
  if (channel->live) memcpy(channel->live, &value, sizeof value);
}
// Zero when there is no live block, so a channel without storage never reads as updated.
uint32_t updated(const Comm_Chan* channel) {
  uint32_t value = 0;
  if (channel->live) memcpy(&value, channel->live, sizeof value);
  return value;
}

// A none argument is bad input: reported with code 60 and the argument's
// text.
bool absent(const void* argument, const char* reporter, const char* text) {
  // Returns true after the report, so callers can write "if (absent(...)) return" for each
  // argument.
  if (argument) return false;
  comm_error(reporter, 60, text);
  return true;
}

// The text used to report a user: its own name if it has one, else the configured name of its
// nickname, else empty.
const char* user_text(const Chan_User& user) {
  if (!user.name.empty()) return user.name.c_str();
  const char* name = ncfg_name_by_nick(user.nickname);
  return name ? name : "";
}

// Zero in the element's own type: a fraction is not zero, a negative zero
// is; raw data is zero when all its bytes are.
bool element_is_zero(int type, const uint8_t* element) {
  // Raw types are compared byte by byte; a size of zero or less gives an empty range, which counts
  // as zero.
  if (type >= DT_VC && type <= DT_VD) {
    const int size = data_type_size(type);
    return std::all_of(element, element + (size > 0 ? size : 0), [](uint8_t b) { return b == 0; });
  }
  // Starts at 1 so that a conversion that leaves value unwritten makes the element count as not
  // zero.
  double value = 1;
  data_type_convert(type, element, DT_D, &value, DT_ASSIGN);
  return value == 0;
}

// The shared segment's lock around one data access; always held for
// process memory.
struct storage_guard {
  // The channel and lock type to release; held is true when the lock was taken or was never
  // needed.
  const Comm_Chan* channel;
  int type;
  bool held;
  // Process memory needs no lock; the test here spares every access to it
  // two calls.
  storage_guard(const Comm_Chan* c, int t)
      : channel(c), type(t), held(!c->storage.locking || chan_storage_lock(c, t)) {}
  // Unlocks only a lock it took: a failed lock is never released, and process memory never had
  // one.
  ~storage_guard() {
    if (held && channel->storage.locking) chan_storage_unlock(channel, type);
  }
  // A copy would release the same lock a second time.
  storage_guard(const storage_guard&) = delete;
  storage_guard& operator=(const storage_guard&) = delete;
};

// Channel files that failed to load, each with the state it had when it was
// read: a peer may name the same bad file at every call, and reading a large
// one again each time would stall the loop. A file is read again once it is
// another file, or its size or modification time changed.
struct file_state {
  // The default state (all zeros) stands for a file that was never read.
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  // Equal only when all five fields match; any change to device, inode, size or modification time
  // means another read.
  bool operator==(const file_state& o) const {
    return device == o.device && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec &&
           modified.tv_nsec == o.modified.tv_nsec;
  }
};

// With the code and message the failure left, which a refusal from memory
// leaves again.
struct failed_file {
  // The failure's code and message are recorded so that a refusal from memory reports exactly what
  // the real read reported.
  std::string path;
  file_state state;
  int32_t code;
  std::string message;
};

// Bounded: the oldest failure is forgotten first, and is then only read once more.
constexpr size_t kFailedFilesKept = 64;
// Ordered oldest first: new failures are appended and eviction takes the front.
std::vector<failed_file> failed_files;

// Whether the file is there to be read; a missing one is never remembered,
// as looking for it costs no more than remembering would.
bool state_of(const std::string& path, file_state* state) {
  // A failed stat returns false and leaves state as it was; chsp_load then reads the path without
  // consulting or updating the memory.
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return false;
  *state = {status.st_dev, status.st_ino, status.st_size, status.st_mtim};
  return true;
}

// A linear search, as the list holds at most kFailedFilesKept entries.
std::vector<failed_file>::iterator failure_of(const std::string& path) {
  return std::find_if(failed_files.begin(), failed_files.end(), [&](const failed_file& f) { return f.path == path; });
}

// Any earlier entry for the path is dropped first, so each path appears at most once. A success
// only forgets the path; a failure stores the current comm_last_error code and message, so it must
// run straight after the failed load, before anything else reports.
void remember_outcome(const std::string& path, const file_state& state, bool failed) {
  const auto known = failure_of(path);
  if (known != failed_files.end()) failed_files.erase(known);
  if (!failed) return;
  // Once the list is full, the oldest entry makes room, as its comment above says.
  if (failed_files.size() >= kFailedFilesKept) failed_files.erase(failed_files.begin());
  failed_files.push_back({path, state, comm_last_error(), comm_last_message()});
}

}  // namespace

// The channel is allocated with new and belongs to the caller; chan_free releases it and calls the
// release hook. A null name gives an empty name.
Comm_Chan* chan_create(const char* name) {
  auto* channel = new Comm_Chan;
  channel->name = name ? name : "";
  channel->control_handler = default_control;
  channel->data_handler = default_data;
  channel->protocol_kind = proto_get(PROTO_FC);
  // The hook runs after the defaults are set, so it sees the channel's name, handlers and protocol
  // kind.
  if (create_hook) channel->user_data = create_hook(channel);
  return channel;
}

// Either hook may be null, and replacing them later does not affect channels already created.
void chan_set_hooks(chan_hook_create create, chan_hook_release release) {
  create_hook = create;
  release_hook = release;
}

// Example: directory "cfg" and name "pos" give "cfg/pos.CHA"; a null directory gives "./pos.CHA".
// The message is cleared first, so afterwards only this load's outcome is left.
Comm_Chan* chsp_load(const char* directory, const char* name, const char* local_name) {
  const std::string path = std::string(directory ? directory : ".") + "/" + (name ? name : "") + ".CHA";
  comm_clear_message();
  file_state state;
  const bool present = state_of(path, &state);
  if (present) {
    const auto known = failure_of(path);
    // A remembered failure with an unchanged file is refused without reading it, and the stored
    // code and message are restored as if the read had just failed again.
    if (known != failed_files.end() && known->state == state) {
      comm_restore_last(known->code, known->message.c_str());
      return nullptr;
    }
  }
  Comm_Chan* channel = chan_create(name);
  channel->directory = directory ? directory : "";
  channel->has_directory = directory != nullptr;
  // The block check runs only after a successful parse; loaded counts as failed when either step
  // fails.
  const bool read = pars_read_file(PARS_CHANNEL_FILE, path.c_str(), channel);
  const bool loaded = read && chan_block_init(channel);
  // Only a file that stat found is remembered; a missing file is tried again on every call.
  if (present) remember_outcome(path, state, !loaded);
  if (!loaded) {
    chan_free(channel);
    return nullptr;
  }
  // The local name is kept only for LOCAL scope; any other channel, or a null argument, gets an
  // empty one.
  channel->local_name = channel->scope == CHAN_LOCAL && local_name ? local_name : "";
  // The protocol kind follows the channel type read from the file, replacing the FC default that
  // chan_create set.
  channel->protocol_kind = proto_get(channel->type == CHAN_QUEUED ? PROTO_QC : PROTO_FC);
  return channel;
}

// Checks only that the type is FAST or QUEUED; any other type is reported with code 62.
bool chan_block_init(Comm_Chan* channel) {
  if (channel->type != CHAN_FAST && channel->type != CHAN_QUEUED) {
    comm_error("chan_block_init", 62, channel->name.c_str());
    return false;
  }
  return true;
}

// Releases whatever storage the channel had, then empties the pointers and the queue before
// allocating again. A FAST channel takes the global shared segment descriptor and gets its buffers
// there; any other channel gets a zeroed current block and starts with an empty queue.
bool chan_storage_init(Comm_Chan* channel) {
  if (channel->type == CHAN_FAST && (channel->live || channel->current)) chan_buf_free(channel);
  if (channel->type != CHAN_FAST) free(channel->current);
  channel->live = nullptr;
  channel->current = nullptr;
  channel->queue.clear();
  if (channel->type == CHAN_FAST) {
    channel->storage = *chan_get_gbl_shmid();
    channel->has_storage = chan_buf_alloc(channel, channel->storage.object);
    return channel->has_storage;
  }
  // Never a null block, even for a channel of no members.
  channel->current = static_cast<uint8_t*>(calloc(channel->block_length + 1u, 1));
  channel->has_storage = channel->current != nullptr;
  return channel->has_storage;
}

// If storage cannot be set up, the loaded channel is freed and null is returned, so a caller never
// receives a channel without storage.
Comm_Chan* chan_create_from_file(const char* directory, const char* name, const char* local_name) {
  Comm_Chan* channel = chsp_load(directory, name, local_name);
  if (!channel) return nullptr;
  if (!chan_storage_init(channel)) {
    chan_free(channel);
    return nullptr;
  }
  return channel;
}

// Null is ignored. Deletes the member chain, returns the channel's id (when it has one) to the id
// pool, forgets the peer ids recorded for it, and frees its buffers by type, all before the
// release hook and the delete.
void chan_free(Comm_Chan* channel) {
  if (!channel) return;
  for (Comm_Member* m = channel->first_member; m;) {
    Comm_Member* next = m->next;
    delete m;
    m = next;
  }
  if (channel->own_id >= 0) chan_id_free(channel->own_id);
  // -1 marks the channel as having no id.
  channel->own_id = -1;
  proto_id_forget(channel);
  if (channel->type == CHAN_FAST) {
    chan_buf_free(channel);
  } else {
    free(channel->live);
    free(channel->current);
  }
  if (release_hook) release_hook(channel, channel->user_data);
  delete channel;
}

const char* chan_get_name(const Comm_Chan* c) {
  // Each getter below reports code 60 on a null channel and returns null, -1 or 0.
  return absent(c, "chan_get_name", "chan") ? nullptr : c->name.c_str();
}
const char* chan_get_local_name(const Comm_Chan* c) {
  return absent(c, "chan_get_local_name", "chan") ? nullptr : c->local_name.c_str();
}
const char* chan_get_directory(const Comm_Chan* c) {
  // Null when no directory was set, which is not the same as an empty one.
  return absent(c, "chan_get_directory", "chan") || !c->has_directory ? nullptr : c->directory.c_str();
}
int32_t chan_get_scope(const Comm_Chan* c) { return absent(c, "chan_get_scope", "chan") ? -1 : c->scope; }
int32_t chan_get_type(const Comm_Chan* c) { return absent(c, "chan_get_type", "chan") ? -1 : c->type; }
const chan_storage* chan_get_storage(const Comm_Chan* c) {
  return absent(c, "chan_get_storage", "chan") ? nullptr : &c->storage;
}
intptr_t chan_get_user_data(const Comm_Chan* c) { return absent(c, "chan_get_user_data", "chan") ? 0 : c->user_data; }
int32_t chan_get_consumer_count(const Comm_Chan* c) {
  return absent(c, "chan_get_consumer_count", "chan") ? -1 : c->consumer_count;
}
int32_t chan_get_producer_count(const Comm_Chan* c) {
  return absent(c, "chan_get_producer_count", "chan") ? -1 : c->producer_count;
}
int32_t chan_get_member_count(const Comm_Chan* c) {
  return absent(c, "chan_get_member_count", "chan") ? -1 : c->member_count;
}

bool chan_set_name(Comm_Chan* channel, const char* name) {
  // A null channel or name is reported and leaves the name unchanged.
  if (absent(channel, "chan_set_name", "chan") || absent(name, "chan_set_name", "name")) return false;
  channel->name = name;
  return true;
}

bool chan_set_directory(Comm_Chan* channel, const char* directory) {
  if (absent(channel, "chan_set_directory", "chan")) return false;
  // A null directory clears it and records that none is set, so chan_get_directory returns null.
  channel->directory = directory ? directory : "";
  channel->has_directory = directory != nullptr;
  return true;
}

bool chan_set_user_data(Comm_Chan* channel, intptr_t user_data) {
  if (absent(channel, "chan_set_user_data", "chan")) return false;
  channel->user_data = user_data;
  return true;
}

bool chan_set_protocol_kind(Comm_Chan* channel, int kind) {
  if (absent(channel, "chan_set_protocol_kind", "chan")) return false;
  // Kinds outside PROTO_TCP through PROTO_EITHER are refused and leave the current kind in place.
  if (kind < PROTO_TCP || kind > PROTO_EITHER) {
    comm_error("chan_set_protocol_kind", 60, "kind");
    return false;
  }
  channel->protocol_kind = kind;
  return true;
}

// which 1 sets the control handler and 0 the data handler; null restores the default. Returns the
// old handler as void* so the caller can restore it; any other which is reported and returns null
// without changing anything.
void* chan_set_msg_handler(Comm_Chan* channel, int which, void* function) {
  if (!channel) return nullptr;
  if (which == 1) {
    void* old = reinterpret_cast<void*>(channel->control_handler);
    channel->control_handler = function ? reinterpret_cast<chan_control_handler>(function) : default_control;
    return old;
  }
  if (which == 0) {
    void* old = reinterpret_cast<void*>(channel->data_handler);
    channel->data_handler = function ? reinterpret_cast<chan_data_handler>(function) : default_data;
    return old;
  }
  comm_error("chan_set_msg_handler", 60, "type");
  return nullptr;
}

// ---- members ----------------------------------------------------------------

Comm_Member* chan_get_member(Comm_Chan* channel, const char* name) {
  if (!channel || !name) return nullptr;
  // An unknown member is reported with code 33, giving the channel and member names.
  auto it = channel->member_table.find(name);
  if (it == channel->member_table.end()) {
    comm_error("chan_get_member", 33, error_context_text(channel->name.c_str(), name));
    return nullptr;
  }
  return it->second;
}

Comm_Member* chan_memb_next(Comm_Chan* channel, Comm_Member* member) {
  // A null member starts the walk at the first member, so a loop starts from
  // chan_memb_next(channel, nullptr) and stops at null.
  if (member) return member->next;
  if (!channel) {
    comm_error("chan_memb_next", 60, "chan");
    return nullptr;
  }
  return channel->first_member;
}

// Places the member at the current end of the block and grows the block by its size. Example: a
// block of 10 bytes and dims {3, 4} of a 4-byte type give count 12, offset 10 and a new
// block_length of 58. A type of unknown size takes one byte per element.
bool chan_member_layout(Comm_Chan* channel, Comm_Member* member) {
  int64_t count = 1;
  for (int d = 0; d < member->ndims; ++d) {
    count *= member->dims[d];
    // Stopping once past 65535 keeps the product from overflowing; the end check below then
    // refuses the member.
    if (count > 65535) break;
  }
  const int size = data_type_size(member->type);
  const int64_t end = channel->block_length + count * (size > 0 ? size : 1);
  // A block is counted in 16 bits: a longer one would wrap and overrun.
  if (member->ndims == 0 || end > 65535) {
    comm_error("pars_set_member_data_type", 69,
               error_context_text(channel->name.c_str(), member->name.c_str()));
    return false;
  }
  member->count = static_cast<int32_t>(count);
  member->offset = channel->block_length;
  channel->block_length = static_cast<uint16_t>(end);
  return true;
}

// Returns the element number, not a byte offset, with the first index varying fastest. Example:
// dims {3, 4} and indices {2, 1} give 2 + 1 * 3 = 5. An index out of range is reported with code
// 72.
int chan_memb_offset(Comm_Chan* channel, Comm_Member* member, const int32_t* indices) {
  if (!channel || !member || !indices) return -1;
  int64_t element = 0, stride = 1;
  for (int d = 0; d < member->ndims; ++d) {
    if (indices[d] < 0 || indices[d] >= member->dims[d]) {
      comm_error("chan_memb_offset", 72,
                 error_context_text(channel->name.c_str(), std::to_string(indices[d]).c_str()));
      return -1;
    }
    element += indices[d] * stride;
    stride *= member->dims[d];
  }
  return static_cast<int>(element);
}

// The inverse of chan_memb_offset: element 5 with dims {3, 4} gives {2, 1}. Results live in a
// static ring of 512 slots, so a returned pointer holds its values only until later calls come
// round and reuse those slots.
const int32_t* chan_memb_index(Comm_Chan* channel, Comm_Member* member, int element) {
  static int32_t ring[512];
  static int position = 0;
  if (!channel || !member || element < 0) return nullptr;
  // Wraps to the start when the member's dimensions would not fit in the slots that remain.
  if (position + member->ndims > 512) position = 0;
  int32_t* out = ring + position;
  int64_t rest = element;
  for (int d = 0; d < member->ndims; ++d) {
    out[d] = static_cast<int32_t>(rest % member->dims[d]);
    rest /= member->dims[d];
  }
  // A remainder means the element lies past the member's last element; it is reported with code 73
  // and the slots are not kept.
  if (rest) {
    comm_error("chan_memb_index", 73, error_context_text(channel->name.c_str(), std::to_string(element).c_str()));
    return nullptr;
  }
  position += member->ndims;
  return out;
}

int32_t chan_memb_get_type(const Comm_Member* member) {
  return absent(member, "chan_memb_get_type", "memb") ? -1 : member->type;
}

int32_t chan_memb_get_count(const Comm_Member* member) {
  return absent(member, "chan_memb_get_count", "memb") ? -1 : member->count;
}

std::span<const int32_t> chan_memb_get_dims(const Comm_Member* member) {
  if (absent(member, "chan_memb_get_dims", "memb")) return {};
  // Clamping ndims keeps a negative count from making a huge span, and a large one from reading
  // past CHAN_MAX_DIMS.
  return {member->dims, static_cast<size_t>(std::clamp(member->ndims, 0, CHAN_MAX_DIMS))};
}

// ---- whole blocks -----------------------------------------------------------

namespace {

// The block a read takes: the current copy (which 1), else the FAST live
// block's data or the oldest queued block; null when there is none.
const uint8_t* read_block(const Comm_Chan* channel, int which) {
  // which 1 reads the current copy, whatever the channel type.
  if (which == 1) return channel->current;
  if (channel->type == CHAN_FAST) return channel->live ? channel->live + 8 : nullptr;
  return channel->queue.empty() ? nullptr : channel->queue.front().data();
}

}  // namespace

// Writes go to the newest queued block (the back of the queue), while reads take the oldest (the
// front).
uint8_t* chan_write_block(Comm_Chan* channel) {
  if (channel->type == CHAN_FAST) return channel->live ? channel->live + 8 : nullptr;
  return channel->queue.empty() ? nullptr : channel->queue.back().data();
}

// Copies min(length, block_length) bytes: a 100-byte buffer on a 64-byte block gets 64. Returns 0
// when reading is disabled or there is no buffer or block, and -1 on a bad argument or a failed
// lock.
int chan_getbuf(Comm_Chan* channel, void* buffer, int length, int which) {
  if (!channel) {
    comm_error("chan_getbuf", 60, "chan");
    return -1;
  }
  if (which != 0 && which != 1) {
    comm_error("chan_getbuf", 60, "op_type");
    return -1;
  }
  if (channel->read_disabled || !buffer || length <= 0) return 0;
  // Lock type 0 is used for reads and 1 for writes, throughout this file.
  storage_guard guard(channel, 0);
  if (!guard.held) return -1;
  const uint8_t* source = read_block(channel, which);
  if (!source) return 0;
  const int n = std::min<int>(length, channel->block_length);
  memcpy(buffer, source, n);
  return n;
}

int chan_putbuf(Comm_Chan* channel, const void* bytes, int length, int operation) {
  if (!channel) {
    comm_error("chan_putbuf", 60, "chan");
    return -1;
  }
  if (operation != CHAN_PUT_COMPLETE && operation != CHAN_PUT_PARTIAL) {
    comm_error("chan_putbuf", 60, "op_type");
    return -1;
  }
  if (channel->write_disabled) return 0;
  // Copies at most one block; a null source writes nothing but can still publish or complete the
  // block.
  const int n = bytes ? std::clamp<int>(length, 0, channel->block_length) : 0;
  if (channel->type == CHAN_FAST) {
    if (!channel->live) {
      comm_error("chan_putbuf", 24, channel->name.c_str());
      return -1;
    }
    storage_guard guard(channel, 1);
    if (!guard.held) return -1;
    if (n) memcpy(channel->live + 8, bytes, n);
    // chan_update's work, under the lock already held.
    if ((operation == CHAN_PUT_COMPLETE || channel->new_block_pending) && !channel->update_disabled) {
      channel->new_block_pending = 0;
      set_updated(channel, 1);
    }
    return n;
  }
  // A QUEUED channel opens a new block when the queue is empty or the last block was completed, so
  // partial puts keep filling the same back block until a complete put marks it done.
  if (channel->queue.empty() || channel->new_block_pending) {
    // A disabled or failed enqueue writes nothing and returns 0, not an error.
    if (!chan_enqueue(channel)) return 0;
  }
  if (n) memcpy(channel->queue.back().data(), bytes, n);
  if (operation == CHAN_PUT_COMPLETE) channel->new_block_pending = 1;
  return n;
}

bool chan_is_type(const Comm_Chan* channel, int32_t type, const char* routine) {
  if (!channel) return false;
  if (channel->type == type) return true;
  // Reports code 56 when a FAST channel was expected and 55 otherwise.
  comm_error(routine, type == CHAN_FAST ? 56 : 55, channel->name.c_str());
  return false;
}

bool chan_update(Comm_Chan* channel) {
  // Publishes the live block: it clears the pending mark and sets the updated flag under the write
  // lock. It returns false when updates are disabled.
  if (!chan_is_type(channel, CHAN_FAST, "chan_update")) return false;
  if (channel->update_disabled) return false;
  storage_guard guard(channel, 1);
  if (!guard.held) return false;
  channel->new_block_pending = 0;
  set_updated(channel, 1);
  return true;
}

// Reuses a spare buffer that chan_advance kept when there is one, zero-filled to the current
// block_length. It clears the pending mark so that writes go into this new block. The queue has no
// size limit here.
bool chan_enqueue(Comm_Chan* channel) {
  if (!chan_is_type(channel, CHAN_QUEUED, "chan_enqueue")) return false;
  if (channel->enqueue_disabled) return false;
  channel->new_block_pending = 0;
  if (!channel->spare.empty()) {
    channel->queue.push_back(std::move(channel->spare.back()));
    channel->spare.pop_back();
    channel->queue.back().assign(channel->block_length, 0);
  } else {
    channel->queue.emplace_back(channel->block_length, 0);
  }
  return true;
}

// FAST: clears the updated flag and copies the live data into current under one lock, so a reader
// never sees the flag cleared with old data. QUEUED: copies the oldest block into current and
// removes it. Both return false when there is nothing to take or no current block.
bool chan_advance(Comm_Chan* channel) {
  if (!channel || channel->advance_disabled) return false;
  if (channel->type == CHAN_FAST) {
    if (!channel->live || !channel->current) return false;
    storage_guard guard(channel, 1);
    if (!guard.held) return false;
    set_updated(channel, 0);
    memcpy(channel->current, channel->live + 8, channel->block_length);
    return true;
  }
  if (channel->queue.empty() || !channel->current) return false;
  std::vector<uint8_t>& oldest = channel->queue.front();
  memcpy(channel->current, oldest.data(), std::min<size_t>(oldest.size(), channel->block_length));
  // The buffer is moved out before pop_front so that its storage survives as a spare; at most five
  // are kept.
  if (channel->spare.size() < 5) channel->spare.push_back(std::move(oldest));
  channel->queue.pop_front();
  return true;
}

bool chan_has_new(Comm_Chan* channel) {
  if (!channel) return false;
  if (channel->type == CHAN_FAST) {
    storage_guard guard(channel, 0);
    // A lock that cannot be taken reads as nothing new.
    return guard.held && updated(channel) != 0;
  }
  return !channel->queue.empty();
}

// Only which 0 is accepted. Writes through the returned pointer bypass both the lock and the
// updated flag.
uint8_t* chan_getaddr(Comm_Chan* channel, int which) {
  if (!chan_is_type(channel, CHAN_FAST, "chan_getaddr")) return nullptr;
  if (which != 0) {
    comm_error("chan_getaddr", 60, "type ");
    return nullptr;
  }
  return channel->live ? channel->live + 8 : nullptr;
}

// The low two bits of operation must be 2 or more, and CHAN_PUT_COMPLETE among them publishes the
// block. Bits 2 to 4 choose a combination whose quarter is passed to the conversion as its mode;
// 20 is handled separately and anything higher is refused.
int chan_memb_putbuf(Comm_Chan* channel, Comm_Member* member, int first, int last,
                     int source_type, const void* source, int source_count, int operation) {
  if (!channel) {
    comm_error("chan_memb_putbuf", 60, "chan");
    return -1;
  }
  if ((operation & 3) < 2) {
    comm_error("chan_memb_putbuf", 60, "op_type");
    return -1;
  }
  if (!member) {
    comm_error("chan_memb_putbuf", 60, "memb");
    return -1;
  }
  if (channel->write_disabled) return 0;
  const int combination = operation & 0x1c;
  if (combination > 20) {
    comm_error("chan_memb_putbuf", 60, "op_type");
    return -1;
  }
  // Combination 20 fills from its zero to the member's end, whatever last says.
  if (combination == 20 || last > member->count - 1) last = member->count - 1;
  if (first < 0) first = 0;
  if (channel->type == CHAN_QUEUED) {
    // A new queued block is seeded from current, so members this write does not touch keep their
    // last values.
    if (channel->queue.empty() || channel->new_block_pending) {
      if (!chan_enqueue(channel)) return 0;
      if (channel->current) memcpy(channel->queue.back().data(), channel->current, channel->block_length);
    }
  } else if (channel->new_block_pending) {
    // A FAST write that was left pending is published before this one starts.
    chan_update(channel);
  }
  // The lock is taken only after chan_update, which takes the same lock itself.
  storage_guard guard(channel, 1);
  if (!guard.held) return -1;
  uint8_t* block = chan_write_block(channel);
  if (!block) {
    comm_error("chan_memb_putbuf", 24, channel->name.c_str());
    return -1;
  }
  const int size = data_type_size(member->type);
  int done = 0;
  if (combination == 20) {
    int start = first;
    while (start <= last && !element_is_zero(member->type, block + member->offset + start * size)) ++start;
    if (start <= last && source) {
      done = data_type_convert_array(source_type, source, source_count, member->type,
                                     block + member->offset + start * size, last - start + 1,
                                     DT_ASSIGN);
    }
  } else if (first <= last && source) {
    done = data_type_convert_array(source_type, source, source_count, member->type,
                                   block + member->offset + first * size, last - first + 1,
                                   combination / 4);
  }
  // Fewer elements converted than given is reported with code 25, but the count done is still
  // returned.
  if (done < source_count) {
    comm_error("chan_memb_putbuf", 25, error_context_text(channel->name.c_str(), member->name.c_str()));
  }
  if ((operation & 3) == CHAN_PUT_COMPLETE) {
    if (channel->type == CHAN_FAST) {
      // FAST sets the flag directly; QUEUED only marks the block complete, so the next write opens
      // another.
      set_updated(channel, 1);
    } else {
      channel->new_block_pending = 1;
    }
  }
  return done;
}

// Reads elements first through last of the member, converted to target_type. An out-of-range
// request is reported with code 35 and then clamped: with count 10, a range of -2 to 12 reads 0 to
// 9. It returns the number of elements converted.
int chan_memb_getbuf(Comm_Chan* channel, Comm_Member* member, int first, int last,
                     int target_type, void* target, int target_count, int which) {
  if (!channel) {
    comm_error("chan_memb_getbuf", 60, "chan");
    return -1;
  }
  if (channel->read_disabled || !member) return 0;
  if (which != 0 && which != 1) {
    comm_error("chan_memb_getbuf", 60, "op_type");
    return -1;
  }
  storage_guard guard(channel, 0);
  if (!guard.held) return -1;
  const uint8_t* block = read_block(channel, which);
  if (!block || !target) return 0;
  if (first < 0 || last > member->count - 1) {
    comm_error("chan_memb_getbuf", 35, error_context_text(channel->name.c_str(), member->name.c_str()));
    first = std::max(first, 0);
    last = std::min(last, member->count - 1);
  }
  if (first > last) return 0;
  const int size = data_type_size(member->type);
  const int done = data_type_convert_array(member->type, block + member->offset + first * size,
                                           last - first + 1, target_type, target, target_count,
                                           DT_ASSIGN);
  if (done < last - first + 1) {
    comm_error("chan_memb_getbuf", 25, error_context_text(channel->name.c_str(), member->name.c_str()));
  }
  return done;
}

namespace {

// The element an index list names, -1 (reported) when the list is none or
// shorter than the member's dimensions or an index is out of range.
int element_of(Comm_Chan* channel, Comm_Member* member, std::span<const int32_t> indices,
               const char* reporter) {
  // A list shorter than the member's dimensions would be read past its end by chan_memb_offset, so
  // it is refused here.
  if (!indices.data() || indices.size() < static_cast<size_t>(std::max(member->ndims, 0))) {
    comm_error(reporter, 60, "indices");
    return -1;
  }
  return chan_memb_offset(channel, member, indices.data());
}

// The first and last elements of a range given as index lists; false after
// the report of the first bad argument.
bool element_range(Comm_Chan* channel, Comm_Member* member, std::span<const int32_t> first,
                   std::span<const int32_t> last, const char* reporter, int* from, int* to) {
  if (absent(channel, reporter, "chan") || absent(member, reporter, "memb")) return false;
  *from = element_of(channel, member, first, reporter);
  *to = *from < 0 ? -1 : element_of(channel, member, last, reporter);
  return *to >= 0;
}

}  // namespace

// Takes the range as index lists, not element numbers, and otherwise behaves exactly as
// chan_memb_putbuf.
int chan_memb_putbuf_idx(Comm_Chan* channel, Comm_Member* member, std::span<const int32_t> first,
                         std::span<const int32_t> last, int source_type, const void* source,
                         int source_count, int operation) {
  int from = 0, to = 0;
  if (!element_range(channel, member, first, last, "chan_memb_putbuf_idx", &from, &to)) return -1;
  return chan_memb_putbuf(channel, member, from, to, source_type, source, source_count, operation);
}

int chan_memb_getbuf_idx(Comm_Chan* channel, Comm_Member* member, std::span<const int32_t> first,
                         std::span<const int32_t> last, int target_type, void* target,
                         int target_count, int which) {
  int from = 0, to = 0;
  if (!element_range(channel, member, first, last, "chan_memb_getbuf_idx", &from, &to)) return -1;
  return chan_memb_getbuf(channel, member, from, to, target_type, target, target_count, which);
}

// ---- users and control ------------------------------------------------------

bool chan_user_resolve_by_name(Chan_User* user) {
  if (!user) return false;
  // A nickname other than the by-name mark counts as resolved only when it is below that mark.
  if (user->nickname != CHAN_NICK_BY_NAME) return user->nickname < CHAN_NICK_BY_NAME;
  // Names can only be looked up once our own configuration entry is chosen; until then the user
  // stays unresolved and is tried again later.
  if (!ncfg_own_chosen()) return false;
  uint8_t nickname = 0;
  if (ncfg_find_by_name(user->name.c_str()) && ncfg_get_nickname(user->name.c_str(), &nickname)) {
    user->nickname = nickname;
    return true;
  }
  // A failed lookup stores CHAN_NICK_UNKNOWN, so the name is not looked up again on later calls.
  user->nickname = CHAN_NICK_UNKNOWN;
  comm_error("chan_user_resolve_nick", 68, user->name.c_str());
  return false;
}

// A named user stores the by-name mark, which is resolved later; a named user without a name is
// refused. A null entry makes a new one, which belongs to the caller.
Chan_User* chan_user_make(Chan_User* entry, int nickname, const char* name, int flags) {
  const bool named = (flags & CHAN_USER_NAMED) != 0;
  if (named && absent(name, "chan_user_make", "name")) return nullptr;
  if (!entry) entry = new Chan_User;
  entry->named = named;
  entry->nickname = static_cast<uint8_t>(named ? CHAN_NICK_BY_NAME : nickname);
  entry->name = named ? name : "";
  return entry;
}

bool chan_user_equal(Chan_User* a, Chan_User* b) {
  if (absent(a, "chan_user_equal", "user") || absent(b, "chan_user_equal", "user")) return false;
  chan_user_resolve_nick(a);
  chan_user_resolve_nick(b);
  // Two resolved nicknames decide; otherwise both names must be set and equal.
  if (a->nickname < CHAN_NICK_BY_NAME && b->nickname < CHAN_NICK_BY_NAME) return a->nickname == b->nickname;
  return !a->name.empty() && !b->name.empty() && a->name == b->name;
}

// Resolves each entry in place as it goes, so a lookup also settles named users.
static bool list_has(std::deque<Chan_User>& list, int nickname) {
  for (Chan_User& user : list) {
    chan_user_resolve_nick(&user);
    if (user.nickname == nickname) return true;
  }
  return false;
}

bool chan_is_consumer(Comm_Chan* channel, int nickname) {
  if (!channel) return false;
  // any_consumer makes every nickname a consumer, whatever the list holds.
  return channel->any_consumer || list_has(channel->consumers, nickname);
}

bool chan_is_producer(Comm_Chan* channel, int nickname) {
  return channel && list_has(channel->producers, nickname);
}

const char* chan_op_name(int operation) {
  static const char* names[] = {"BR", "BW", "ER", "EW"};
  return operation >= 0 && operation < 4 ? names[operation] : "??";
}

// BR records a consumer and BW a producer, at the front of the list; a duplicate returns 0. ER and
// EW remove a matching unnamed entry; a named entry stays in place but still returns 1.
int chan_control(Comm_Chan* channel, int operation, int nickname, const char* name, int flags) {
  if (!channel) return 0;
  Chan_User user;
  // The flags count only with a name, so a call without one always records a user by nickname.
  chan_user_make(&user, nickname, name, name ? flags : 0);
  switch (operation) {
    case CHAN_BR:
    case CHAN_BW: {
      // A peer's BR without our id is not recorded; our own BR always is.
      if (operation == CHAN_BR && channel->peer_id == 0xffff && nickname != ncfg_own_nick()) {
        return 1;
      }
      std::deque<Chan_User>& list = operation == CHAN_BR ? channel->consumers : channel->producers;
      for (Chan_User& entry : list) {
        if (chan_user_equal(&entry, &user)) return 0;
      }
      list.push_front(user);
      int32_t& count = operation == CHAN_BR ? channel->consumer_count : channel->producer_count;
      ++count;
      // A second producer is reported with code 59 but stays recorded.
      if (operation == CHAN_BW && count > 1) {
        comm_error("chan_control", 59, error_context_text(channel->name.c_str(), user_text(user)));
      }
      return 1;
    }
    case CHAN_ER:
    case CHAN_EW: {
      std::deque<Chan_User>& list = operation == CHAN_ER ? channel->consumers : channel->producers;
      for (auto it = list.begin(); it != list.end(); ++it) {
        if (chan_user_equal(&*it, &user)) {
          if (!it->named) {
            list.erase(it);
            --(operation == CHAN_ER ? channel->consumer_count : channel->producer_count);
          }
          return 1;
        }
      }
      if (operation == CHAN_EW) {
        comm_error("chan_control", 38, error_context_text(channel->name.c_str(), user_text(user)));
        return 0;
      }
      return 0;
    }
    default:
      comm_error("chan_control", 39, error_context_text(channel->name.c_str(), user_text(user)));
      return 0;
  }
}

// ---- tables -----------------------------------------------------------------

namespace {

// With no finder, local channels share the global table under keys that combine the local name and
// the name.
chan_tbl_finder local_finder = nullptr;
chan_name_mapper name_mapper = nullptr;
chan_name_mapper local_mapper = nullptr;

// A null mapper leaves the text unchanged; a mapper that returns null gives an empty key.
std::string mapped(chan_name_mapper mapper, const std::string& text) {
  if (!mapper) return text;
  const char* out = mapper(text.c_str());
  return out ? out : "";
}

Chan_Table* global() {
  if (!global_table) global_table = new Chan_Table;
  return global_table;
}

// The table and search name a LOCAL channel of that local name is found
// under; null (after the report) when the finder knows no table.
Chan_Table* local_table_for(const std::string& name, const std::string& local, std::string* key,
                            const char* reporter) {
  // Example: local "cell", name "pos" and separator '\1' give the global key "cell\1pos".
  if (!local_finder) {
    *key = local + local_separator + name;
    return global();
  }
  *key = name;
  Chan_Table* table = local_finder(local.c_str());
  // A finder that knows no table for the local name is reported with code 65.
  if (!table) comm_error(reporter, 65, local.c_str());
  return table;
}

}  // namespace

// The finder may be null, which puts local channels back in the global table; the separator may
// not be zero.
bool chan_set_tbl_fcn(chan_tbl_finder finder, char separator) {
  if (separator == 0) {
    comm_error("chan_set_tbl_fcn", 60, "concat_char");
    return false;
  }
  local_finder = finder;
  local_separator = separator;
  return true;
}

void chan_set_name_mappers(chan_name_mapper name, chan_name_mapper local) {
  name_mapper = name;
  local_mapper = local;
}

// Operation 0 adds the channel (a key already taken is reported with code 66); 1 removes it, but
// only when the key maps to this very channel (else code 67). Names pass through the same mappers
// here as in the finders, so lookups match.
bool chan_tbl_register(Chan_Table* local_table, Comm_Chan* channel, int operation) {
  if (!channel) {
    comm_error("chan_tbl_register", 60, "chan");
    return false;
  }
  // Makes sure the global table exists, even when the entry goes into a local table.
  global();
  const std::string name = mapped(name_mapper, channel->name);
  const std::string local = mapped(local_mapper, channel->local_name);
  if (netl_trace_level() >= 1) {
    const int own = ncfg_own_chosen() ? ncfg_own_nick() : -1;
    netl_trace(1, "1   registering channel %s:%s *** producer %d\n", local.c_str(), name.c_str(),
               own >= 0 && chan_is_producer(channel, own) ? 1 : 0);
  }
  Chan_Table* table = global_table;
  std::string key = name;
  if (channel->scope == CHAN_LOCAL && local_finder) {
    // The caller names the table it keeps for this local name.
    if (!local_table) {
      comm_error("chan_tbl_register", 60, "local_tbl");
      return false;
    }
    table = local_table;
  } else if (channel->scope == CHAN_LOCAL) {
    key = local + local_separator + name;
  } else if (channel->scope != CHAN_SESSION) {
    comm_error("chan_tbl_register", 60, "scope");
    return false;
  }
  if (operation == 0) {
    if (table->entries.count(key)) {
      comm_error("chan_tbl_register", 66, key.c_str());
      return false;
    }
    table->entries[key] = channel;
    return true;
  }
  if (operation == 1) {
    auto it = table->entries.find(key);
    if (it == table->entries.end() || it->second != channel) {
      comm_error("chan_tbl_register", 67, key.c_str());
      return false;
    }
    table->entries.erase(it);
    return true;
  }
  comm_error("chan_tbl_register", 60, "op_type");
  return false;
}

Comm_Chan* chan_find_session(const char* name) {
  if (!global_table || !name) return nullptr;
  auto it = global_table->entries.find(mapped(name_mapper, name));
  // An entry of another scope under the same key is not returned.
  return it == global_table->entries.end() || it->second->scope != CHAN_SESSION ? nullptr : it->second;
}

Comm_Chan* chan_find_local(const char* name, const char* local_name) {
  if (!name) return nullptr;
  std::string key;
  Chan_Table* table = local_table_for(mapped(name_mapper, name), mapped(local_mapper, local_name ? local_name : ""),
                                      &key, "chan_find_local");
  if (!table) return nullptr;
  auto it = table->entries.find(key);
  return it == table->entries.end() || it->second->scope != CHAN_LOCAL ? nullptr : it->second;
}

void chan_tbl_for_each(Chan_Table* table, void (*function)(Comm_Chan*)) {
  // A null table means the global one.
  if (!table) table = global_table;
  if (!table || !function) return;
  // A copy: the function may register or remove channels.
  std::vector<Comm_Chan*> channels;
  for (auto& [key, channel] : table->entries) channels.push_back(channel);
  for (Comm_Chan* channel : channels) function(channel);
}

// Frees every channel the table holds. The global table is deleted and its pointer reset, so the
// next use creates it anew; a local table is only emptied.
void chan_tbl_destroy(Chan_Table* table) {
  const bool is_global = !table || table == global_table;
  if (is_global) table = global_table;
  if (!table) return;
  for (auto& [key, channel] : table->entries) chan_free(channel);
  table->entries.clear();
  if (is_global) {
    delete global_table;
    global_table = nullptr;
  }
}

Comm_Chan* chan_get_channel(const list_rec* list, const char* name) {
  if (absent(list, "chan_get_channel", "list") || absent(name, "chan_get_channel", "name")) return nullptr;
  // A linear search of the list for an entry whose name matches exactly; entries with null data
  // are skipped.
  const list_node* node = list_find(list, name, [](const void* key, void* data) {
    return data && static_cast<const Comm_Chan*>(data)->name == static_cast<const char*>(key);
  });
  return node ? static_cast<Comm_Chan*>(node->data) : nullptr;
}

namespace {

// Counter numbers 0 to 4; another reports code 58 with the channel name.
int32_t* counter_of(Comm_Chan* channel, int counter, const char* reporter) {
  // Counters are numbered 0 to 4, as reported under code 58; a null channel is reported with code
  // 60.
  if (!channel) {
    comm_error(reporter, 60, "chan");
    return nullptr;
  }
  if (counter < 0 || counter > 4) {
    comm_error(reporter, 58, channel->name.c_str());
    return nullptr;
  }
  return &channel->refs[counter];
}

bool set_switch(Comm_Chan* channel, uint8_t Comm_Chan::*disabled, int allow, const char* reporter) {
  if (!channel) {
    comm_error(reporter, 60, "chan");
    return false;
  }
  // Only allow 1 enables; any other value disables.
  channel->*disabled = allow == 1 ? 0 : 1;
  return true;
}

}  // namespace

// Saturates at both ends: a value of 3 with an amount of -5 gives 0, and a sum past INT32_MAX
// stays at INT32_MAX.
bool chan_inc_ref(Comm_Chan* channel, int counter, int amount) {
  int32_t* value = counter_of(channel, counter, "chan_inc_ref");
  if (!value) return false;
  const int64_t v = static_cast<int64_t>(*value) + amount;
  *value = v < 1 ? 0 : static_cast<int32_t>(std::min<int64_t>(v, INT32_MAX));
  return true;
}

bool chan_clr_ref(Comm_Chan* channel, int counter) {
  int32_t* value = counter_of(channel, counter, "chan_clr_ref");
  if (!value) return false;
  *value = 0;
  return true;
}

bool chan_get_ref(Comm_Chan* channel, int counter, int32_t* value) {
  const int32_t* v = counter_of(channel, counter, "chan_get_ref");
  if (!v || !value) return false;
  *value = *v;
  return true;
}

// Each switch below stores the reverse of its name: allowing clears a *_disabled flag, and the
// queries report whether it is clear.
bool chan_allow_get(Comm_Chan* c, int allow) { return set_switch(c, &Comm_Chan::read_disabled, allow, "chan_allow_get"); }
bool chan_allow_put(Comm_Chan* c, int allow) { return set_switch(c, &Comm_Chan::write_disabled, allow, "chan_allow_put"); }
bool chan_allow_advance(Comm_Chan* c, int allow) {
  return set_switch(c, &Comm_Chan::advance_disabled, allow, "chan_allow_advance");
}
bool chan_allow_send(Comm_Chan* c, int allow) { return set_switch(c, &Comm_Chan::send_disabled, allow, "chan_allow_send"); }
bool chan_allow_enqueue(Comm_Chan* c, int allow) {
  return set_switch(c, &Comm_Chan::enqueue_disabled, allow, "chan_allow_enqueue");
}
bool chan_allow_update(Comm_Chan* c, int allow) {
  return set_switch(c, &Comm_Chan::update_disabled, allow, "chan_allow_update");
}
bool chan_get_allowed(const Comm_Chan* c) { return c && !c->read_disabled; }
bool chan_put_allowed(const Comm_Chan* c) { return c && !c->write_disabled; }
bool chan_advance_allowed(const Comm_Chan* c) { return c && !c->advance_disabled; }
bool chan_send_allowed(const Comm_Chan* c) { return c && !c->send_disabled; }
bool chan_enqueue_allowed(const Comm_Chan* c) { return c && !c->enqueue_disabled; }
bool chan_update_allowed(const Comm_Chan* c) { return c && !c->update_disabled; }

bool chan_set_new_block(Comm_Chan* channel, int value) {
  if (!channel) {
    comm_error("chan_set_new_block", 60, "chan");
    return false;
  }
  // Any nonzero value counts as 1.
  channel->new_block_pending = value ? 1 : 0;
  return true;
}

// Returns the byte address of one element in the FAST live data: offset 8 with a 4-byte type and
// element 3 gives live + 8 + 20. Null when there is no live block or the address falls outside the
// block.
uint8_t* chan_memb_getaddr(Comm_Chan* channel, Comm_Member* member, int element, int which) {
  if (!channel) {
    comm_error("chan_memb_getaddr", 60, "chan");
    return nullptr;
  }
  if (!chan_is_type(channel, CHAN_FAST, "chan_memb_getaddr")) return nullptr;
  if (which != 0) {
    comm_error("chan_memb_getaddr", 60, "type ");
    return nullptr;
  }
  if (!member) {
    comm_error("chan_memb_getaddr", 60, "memb");
    return nullptr;
  }
  if (element < 0 || element >= member->count) {
    comm_error("chan_memb_getaddr", 73, error_context_text(channel->name.c_str(), std::to_string(element).c_str()));
    return nullptr;
  }
  const int64_t at = member->offset + static_cast<int64_t>(element) * data_type_size(member->type);
  if (!channel->live || at >= channel->block_length) return nullptr;
  return channel->live + 8 + at;
}

// ---- dump and comparison ------------------------------------------------------

namespace {

const char* scope_text(int32_t scope) {
  switch (scope) {
    case CHAN_SESSION: return "SESSION_CHANNEL";
    case CHAN_LOCAL: return "LOCAL_CHANNEL";
    case CHAN_NULL_SCOPE: return "NULL_CHANNEL";
    default: return "(unknown)";
  }
}

const char* type_text(int32_t type) {
  switch (type) {
    case CHAN_FAST: return "FAST_CHANNEL";
    case CHAN_QUEUED: return "QUEUED_CHANNEL";
    default: return "(unknown)";
  }
}

// The member chain agrees with the member count and every member lies
// inside the block, which every block holds whole.
bool dump_sound(const Comm_Chan* channel) {
  // Checks that the member chain's length equals member_count and that each member ends inside the
  // block; FAST storage must hold the block and each queued block must be long enough. This is
  // what makes the dump below stay within its buffers.
  int members = 0;
  for (const Comm_Member* m = channel->first_member; m; m = m->next) {
    if (++members > channel->member_count) return false;
    const int size = data_type_size(m->type);
    if (m->offset < 0 || m->count < 0 ||
        static_cast<int64_t>(m->offset) + static_cast<int64_t>(m->count) * (size > 0 ? size : 1) >
            channel->block_length) {
      return false;
    }
  }
  if (members != channel->member_count) return false;
  if (channel->type == CHAN_FAST) return !channel->live || channel->storage_capacity >= channel->block_length;
  for (const std::vector<uint8_t>& block : channel->queue) {
    if (block.size() < channel->block_length) return false;
  }
  return true;
}

// Sixteen bytes to a line, each line tab-indented; "%02x " needs 3 characters and the terminator,
// which hex holds.
void dump_block(std::string& out, const uint8_t* bytes, int length) {
  char hex[4];
  for (int i = 0; i < length; ++i) {
    if (i % 16 == 0) out += "\n\t\t";
    snprintf(hex, sizeof hex, "%02x ", bytes[i]);
    out += hex;
  }
  out += "\n\t\t------------------------------\n";
}

void append(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Any line past 599 characters is cut short.
void append(std::string& out, const char* format, ...) {
  char line[600];
  va_list args;
  va_start(args, format);
  vsnprintf(line, sizeof line, format, args);
  va_end(args);
  out += line;
}

// Users match by name only, in one direction: each wanted entry must occur in the other list.
// Entries with empty names match one another.
bool users_found(const std::deque<Chan_User>& wanted, const std::deque<Chan_User>& in) {
  for (const Chan_User& w : wanted) {
    const bool found = std::any_of(in.begin(), in.end(), [&](const Chan_User& u) { return u.name == w.name; });
    if (!found) return false;
  }
  return true;
}

}  // namespace

void chan_dump(const Comm_Chan* channel) {
  if (!channel) {
    fputs("*** NULL CHANNEL **********************************\n", stdout);
    fflush(stdout);
    return;
  }
  if (!dump_sound(channel)) {
    comm_error("chan_dump", 60, error_context_text(channel->name.c_str(), "member_count"));
    return;
  }
  // Built up in one string and written all at once, so the output of a single channel stays
  // together.
  std::string out;
  append(out, "Channel [%s] -----------------------------\n", channel->name.c_str());
  append(out, "\tscope = %s\n", scope_text(channel->scope));
  append(out, "\tlocal_nm = %s\n", channel->local_name.c_str());
  append(out, "\ttype = %s\n", type_text(channel->type));
  out += "\tmembers:\n";
  for (const Comm_Member* m = channel->first_member; m; m = m->next) {
    const char* type = data_type_name(m->type);
    append(out, "\t\t%s: type=%s  num_elem=%d  offset=%d\n", m->name.c_str(), type ? type : "(unknown)", m->count,
           m->offset);
  }
  append(out, "\tblock_len = %d\n", channel->block_length);
  append(out, "\tfast_upd = %d\n", channel->type == CHAN_FAST ? static_cast<int>(updated(channel)) : 0);
  out += "\tblocks: ----------------------------";
  if (channel->type == CHAN_FAST && channel->live) {
    dump_block(out, channel->live + 8, channel->block_length);
  } else if (channel->type == CHAN_QUEUED) {
    for (const std::vector<uint8_t>& block : channel->queue) dump_block(out, block.data(), channel->block_length);
  }
  if (out.back() != '\n') out += '\n';  // no block: the next line starts afresh
  append(out, "\tnum_consumers = %d\n", channel->consumer_count);
  append(out, "\tnum_producers = %d\n", channel->producer_count);
  append(out, "End [%s] ---------------------------------\n", channel->name.c_str());
  fwrite(out.data(), 1, out.size(), stdout);
  fflush(stdout);
}

// Compares a freshly loaded definition with the registered channel: fields, then members by name
// (type, count, offset and dimensions), then users by name. Users that are only in the registered
// channel do not cause a mismatch.
bool chsp_compare(const Comm_Chan* loaded, const Comm_Chan* registered) {
  if (!loaded || !registered) {
    comm_error("chsp_compare", 60, "chan");
    return false;
  }
  if (loaded->name != registered->name || loaded->local_name != registered->local_name ||
      loaded->type != registered->type || loaded->scope != registered->scope ||
      loaded->member_count != registered->member_count || loaded->consumer_count != registered->consumer_count ||
      loaded->producer_count != registered->producer_count || loaded->block_length != registered->block_length ||
      loaded->any_consumer != registered->any_consumer) {
    return false;
  }
  int members = 0;
  for (const Comm_Member* m = loaded->first_member; m; m = m->next) {
    // A chain longer than its count is damaged, not a definition.
    if (++members > loaded->member_count) return false;
    auto it = registered->member_table.find(m->name);
    if (it == registered->member_table.end()) return false;
    const Comm_Member* r = it->second;
    if (r->type != m->type || r->count != m->count || r->ndims != m->ndims || r->offset != m->offset) return false;
    // Checked before the dimensions are read, so a damaged ndims never indexes past dims.
    if (m->ndims < 0 || m->ndims > CHAN_MAX_DIMS) return false;
    for (int d = 0; d < m->ndims; ++d) {
      if (r->dims[d] != m->dims[d]) return false;
    }
  }
  return users_found(loaded->consumers, registered->consumers) &&
         users_found(loaded->producers, registered->producers);
}

// Grows a FAST channel's process-memory storage to hold bytes of data. A request no larger than
// the block succeeds without change; on failure the old buffers stay in place.
bool chan_storage_reserve(Comm_Chan* channel, int bytes) {
  if (!channel || channel->type != CHAN_FAST || bytes <= channel->block_length) return true;
  if (chan_storage_shared(channel)) {
    // Other processes point into a shared block: it cannot move to grow.
    if (static_cast<uint32_t>(bytes) <= channel->storage_capacity) return true;
    comm_error("chan_storage_reserve", 23, channel->name.c_str());
    return false;
  }
  // Sized as the storage is elsewhere: 8 bytes ahead of the live data, and 1 byte spare after
  // current.
  auto* live = static_cast<uint8_t*>(calloc(static_cast<size_t>(bytes) + 8, 1));
  auto* current = static_cast<uint8_t*>(calloc(static_cast<size_t>(bytes) + 1, 1));
  if (!live || !current) {
    free(live);
    free(current);
    return false;
  }
  // The live copy includes the 8-byte prefix, so the updated flag survives the move.
  if (channel->live) memcpy(live, channel->live, channel->block_length + 8u);
  if (channel->current) memcpy(current, channel->current, channel->block_length);
  free(channel->live);
  free(channel->current);
  channel->live = live;
  channel->current = current;
  channel->storage_capacity = static_cast<uint32_t>(bytes);
  return true;
}
