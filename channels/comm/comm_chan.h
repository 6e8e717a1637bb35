// The communication library's channel record: scope, type, typed members,
// consumers and producers, and the data (one live block for a FAST channel,
// a queue of blocks for a QUEUED one) with the current copy readers see.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "support/util/list.h"

enum : int32_t { CHAN_SESSION = 0, CHAN_LOCAL = 1, CHAN_NULL_SCOPE = 2 };
enum : int32_t { CHAN_FAST = 0, CHAN_QUEUED = 1 };
enum : int { CHAN_BR = 0, CHAN_BW = 1, CHAN_ER = 2, CHAN_EW = 3 };
enum : int { CHAN_PUT_COMPLETE = 2, CHAN_PUT_PARTIAL = 3 };
enum : uint8_t { CHAN_NICK_BY_NAME = 254, CHAN_NICK_UNKNOWN = 255 };

constexpr int CHAN_MAX_DIMS = 8;

struct Comm_Member {
  int32_t type = 0;
  int32_t offset = 0;
  int32_t count = 0;
  int32_t ndims = 0;
  int32_t dims[CHAN_MAX_DIMS] = {};  // innermost first
  Comm_Member* next = nullptr;
  std::string name;
};

struct Chan_User {
  uint8_t nickname = CHAN_NICK_BY_NAME;
  bool named = false;  // from the channel file: ER and EW leave it
  std::string name;
};

struct Comm_Chan;
using chan_control_handler = int (*)(Comm_Chan* channel, int operation, int nickname);
using chan_data_handler = int (*)(Comm_Chan* channel, const uint8_t* bytes, int length,
                                  int operation);

// Where a FAST channel's blocks live: object null (or the heap object) is
// process memory, else a shared segment (shm_catalogue.h); locking 1 takes
// the segment's lock around every data access.
struct chan_storage {
  void* object = nullptr;
  uint32_t locking = 0;
};

struct Comm_Chan {
  std::string name;
  std::string local_name;
  std::string directory;
  bool has_directory = false;
  int32_t scope = CHAN_SESSION;
  int32_t type = CHAN_FAST;
  std::unordered_map<std::string, Comm_Member*> member_table;
  Comm_Member* first_member = nullptr;
  uint16_t block_length = 0;
  uint16_t member_count = 0;
  uint8_t enqueue_disabled = 0, update_disabled = 0, advance_disabled = 0, read_disabled = 0,
          write_disabled = 0, send_disabled = 0;
  uint8_t any_consumer = 0;
  uint8_t new_block_pending = 0;
  // FAST: 8-byte header (first word: updated flag) then the data.
  uint8_t* live = nullptr;
  std::deque<std::vector<uint8_t>> queue;  // QUEUED, oldest first
  uint8_t* current = nullptr;              // block_length bytes
  bool has_storage = false;
  int32_t consumer_count = 0, producer_count = 0;
  std::deque<Chan_User> consumers, producers;
  int32_t refs[5] = {};
  chan_control_handler control_handler = nullptr;
  chan_data_handler data_handler = nullptr;
  chan_storage storage;
  uint32_t storage_capacity = 0;  // bytes the live block's data and the current copy hold
  intptr_t user_data = 0;
  int16_t own_id = -1;
  uint16_t peer_id = 0;
  int32_t protocol_kind = 0;
  std::vector<std::vector<uint8_t>> spare;  // at most 5
};

using chan_hook_create = intptr_t (*)(Comm_Chan*);
using chan_hook_release = void (*)(Comm_Chan*, intptr_t);

Comm_Chan* chan_create(const char* name);
Comm_Chan* chsp_load(const char* directory, const char* name, const char* local_name);
bool chan_block_init(Comm_Chan* channel);
Comm_Chan* chan_create_from_file(const char* directory, const char* name, const char* local_name);
bool chan_storage_init(Comm_Chan* channel);
void chan_free(Comm_Chan* channel);
void chan_set_hooks(chan_hook_create create, chan_hook_release release);

// Accessors. A none channel is reported (code 60) and gives none, or -1 for
// a number.
const char* chan_get_name(const Comm_Chan* channel);
const char* chan_get_local_name(const Comm_Chan* channel);
const char* chan_get_directory(const Comm_Chan* channel);  // none when read from no directory
int32_t chan_get_scope(const Comm_Chan* channel);
int32_t chan_get_type(const Comm_Chan* channel);
const chan_storage* chan_get_storage(const Comm_Chan* channel);
intptr_t chan_get_user_data(const Comm_Chan* channel);  // 0 for none
int32_t chan_get_consumer_count(const Comm_Chan* channel);
int32_t chan_get_producer_count(const Comm_Chan* channel);
int32_t chan_get_member_count(const Comm_Chan* channel);
// The setters replace the record's own copy; a none directory means the
// channel was read from none.
bool chan_set_name(Comm_Chan* channel, const char* name);
bool chan_set_directory(Comm_Chan* channel, const char* directory);
bool chan_set_user_data(Comm_Chan* channel, intptr_t user_data);
// PROTO_TCP, PROTO_UDP or PROTO_EITHER.
bool chan_set_protocol_kind(Comm_Chan* channel, int kind);
void* chan_set_msg_handler(Comm_Chan* channel, int which, void* function);

// Members.
Comm_Member* chan_get_member(Comm_Chan* channel, const char* name);
Comm_Member* chan_memb_next(Comm_Chan* channel, Comm_Member* member);
// indices innermost first, one per dimension.
int chan_memb_offset(Comm_Chan* channel, Comm_Member* member, const int32_t* indices);
const int32_t* chan_memb_index(Comm_Chan* channel, Comm_Member* member, int element);
// A none member is reported (code 60) and gives -1, or no dimensions.
int32_t chan_memb_get_type(const Comm_Member* member);
int32_t chan_memb_get_count(const Comm_Member* member);
std::span<const int32_t> chan_memb_get_dims(const Comm_Member* member);  // innermost first
// Adds a member during file reading; false (with the error reported) when the
// block length would pass 65535 bytes or the element count overflows.
bool chan_member_layout(Comm_Chan* channel, Comm_Member* member);

// Whole blocks.
int chan_getbuf(Comm_Chan* channel, void* buffer, int length, int which);
int chan_putbuf(Comm_Chan* channel, const void* bytes, int length, int operation);
// Whether the channel (not null) is of the type the routine needs; one of
// the other type is reported under the routine's name.
bool chan_is_type(const Comm_Chan* channel, int32_t type, const char* routine);
bool chan_update(Comm_Chan* channel);
bool chan_enqueue(Comm_Chan* channel);
bool chan_advance(Comm_Chan* channel);
bool chan_has_new(Comm_Chan* channel);
uint8_t* chan_getaddr(Comm_Chan* channel, int which);
// The FAST live block's data (after its 8-byte header), or the newest queued block.
uint8_t* chan_write_block(Comm_Chan* channel);

int chan_memb_putbuf(Comm_Chan* channel, Comm_Member* member, int first, int last,
                     int source_type, const void* source, int source_count, int operation);
int chan_memb_getbuf(Comm_Chan* channel, Comm_Member* member, int first, int last,
                     int target_type, void* target, int target_count, int which);
// The same with the first and last element given by their indices, innermost
// first as chan_memb_offset takes them: an index out of range reports code
// 72, and a list with fewer indices than the member has dimensions code 60;
// either gives -1 with nothing written or read.
int chan_memb_putbuf_idx(Comm_Chan* channel, Comm_Member* member, std::span<const int32_t> first,
                         std::span<const int32_t> last, int source_type, const void* source,
                         int source_count, int operation);
int chan_memb_getbuf_idx(Comm_Chan* channel, Comm_Member* member, std::span<const int32_t> first,
                         std::span<const int32_t> last, int target_type, void* target,
                         int target_count, int which);

// Users and control.
enum : int { CHAN_USER_NAMED = 1, CHAN_USER_KEEP_TEXT = 8 };
// Fills the entry, or a new one the caller deletes when entry is none: with
// CHAN_USER_NAMED the name (not none) with nickname 254, else the nickname
// alone. CHAN_USER_KEEP_TEXT asks to keep the caller's text rather than a
// copy; an entry's name is its own string either way, so it gives the same
// entry.
Chan_User* chan_user_make(Chan_User* entry, int nickname, const char* name, int flags);
// Resolves both; nicknames below 254 are compared, else names.
bool chan_user_equal(Chan_User* a, Chan_User* b);
// A user named in a file gets its nickname once the process table is read.
// Inline for a user already resolved, which every send asks about.
bool chan_user_resolve_by_name(Chan_User* user);
inline bool chan_user_resolve_nick(Chan_User* user) {
  if (user && user->nickname != CHAN_NICK_BY_NAME) return user->nickname < CHAN_NICK_BY_NAME;
  return chan_user_resolve_by_name(user);
}
bool chan_is_consumer(Comm_Chan* channel, int nickname);
bool chan_is_producer(Comm_Chan* channel, int nickname);
// The user is given as for chan_user_make (flags without a name are ignored).
int chan_control(Comm_Chan* channel, int operation, int nickname, const char* name, int flags);
const char* chan_op_name(int operation);

// Tables: channels by search name (SESSION: the name; LOCAL: local name,
// separator, name), the global one unless a finder hands out tables of
// LOCAL channels per local name.
struct Chan_Table {
  std::map<std::string, Comm_Chan*> entries;
};
using chan_tbl_finder = Chan_Table* (*)(const char* local_name);
using chan_name_mapper = const char* (*)(const char* name);

bool chan_set_tbl_fcn(chan_tbl_finder finder, char separator);
void chan_set_name_mappers(chan_name_mapper name_mapper, chan_name_mapper local_mapper);
bool chan_tbl_register(Chan_Table* local_table, Comm_Chan* channel, int operation);
Comm_Chan* chan_find_session(const char* name);
Comm_Chan* chan_find_local(const char* name, const char* local_name);
void chan_tbl_for_each(Chan_Table* table, void (*function)(Comm_Chan*));
void chan_tbl_destroy(Chan_Table* table);
// The channel of that name in a list of Comm_Chan pointers; none when absent.
Comm_Chan* chan_get_channel(const list_rec* list, const char* name);

// Reference counters 0 to 4.
bool chan_inc_ref(Comm_Chan* channel, int counter, int amount);
bool chan_clr_ref(Comm_Chan* channel, int counter);
bool chan_get_ref(Comm_Chan* channel, int counter, int32_t* value);

// Access switches: 1 allows, 0 refuses; each query answers whether allowed.
bool chan_allow_get(Comm_Chan* channel, int allow);
bool chan_allow_put(Comm_Chan* channel, int allow);
bool chan_allow_advance(Comm_Chan* channel, int allow);
bool chan_allow_send(Comm_Chan* channel, int allow);
bool chan_allow_enqueue(Comm_Chan* channel, int allow);
bool chan_allow_update(Comm_Chan* channel, int allow);
bool chan_get_allowed(const Comm_Chan* channel);
bool chan_put_allowed(const Comm_Chan* channel);
bool chan_advance_allowed(const Comm_Chan* channel);
bool chan_send_allowed(const Comm_Chan* channel);
bool chan_enqueue_allowed(const Comm_Chan* channel);
bool chan_update_allowed(const Comm_Chan* channel);
bool chan_set_new_block(Comm_Chan* channel, int value);

// Address of an element of a FAST channel's live data (which 0).
uint8_t* chan_memb_getaddr(Comm_Chan* channel, Comm_Member* member, int element, int which);

// The channel as text on standard output.
void chan_dump(const Comm_Chan* channel);
// True when a channel read from its file agrees with a registered one.
bool chsp_compare(const Comm_Chan* loaded, const Comm_Chan* registered);

// Makes a FAST channel's live block and current copy hold at least `bytes`
// bytes (a runtime record larger than the file's block writes into it); the
// block length on the wire stays as defined.
bool chan_storage_reserve(Comm_Chan* channel, int bytes);
