/*
 * Reads, writes and takes addresses of single elements of named channel members, and overwrites or
 * stamps a whole channel. Each public routine packs its arguments into an ar_value array for the
 * dispatcher, which calls the matching ar_ body further down. The variadic forms first turn their
 * index argument into an index list. Most bodies trace the call, turn the index list or the
 * numbered indices into an element, and find the channel, its LOCAL copy and the member's byte
 * offset through locate. Buffer transfers and traced addresses then set the channel's ATN reader
 * or writer flags and tell the communication layer about the channel once, and about its first
 * reader and writer, before any data moves.
 */
#include "actions/channel_members.h"

#include <climits>
#include <cstdarg>
#include <string>

#include "actions/core/ar_wrapper.h"
#include "actions/core/dispatch.h"
#include "channels/dde/dde_link.h"
#include "channels/table/channel.h"
#include "display/model/lookup.h"
#include "display/update/update_state.h"
#include "kernel/events/events.h"
#include "kernel/main/options.h"
#include "kernel/main/runtime_flags.h"
#include "support/util/msg.h"

namespace {

// Largest dimension count an element may have. It bounds both the count taken from the index
// argument and the size of element::index, so a larger count is refused before any index is
// copied.
constexpr int32_t MAX_DIMENSIONS = 3;

// Null names are treated as empty, so a null channel, frame, object or member reaches lookups and
// messages as "" (a null channel is reported as []).
const char* or_empty(const char* t) { return t ? t : ""; }

// The trace of these routines prints the routine's name before the texts;
// the catalogue's format is filled as the dispatcher fills a row's.
constexpr ar_row trace_layout = {
    .name = "trace",
    .args = {{"name", ar_type::text},
             {"channel", ar_type::text},
             {"frame", ar_type::text},
             {"object", ar_type::text},
             {"member", ar_type::text}},
};

// Prints one trace line, only when tracing is on for the row and msg_trace_hook is set. The format
// comes from kx_msg_lookup with the row's trace set, number and format. It is filled with the
// routine's name and a[0..3], so those four arguments must always be the channel, frame, object
// and member texts.
void trace(const ar_row& row, const char* name, const ar_value* a) {
  if (!KX_ar_trace_on(row)) return;
  KX_print_trace_prefix();
  const char* format = kx_msg_lookup(row.trace.set, row.trace.number, row.trace.format);
  // The routine's name fills the name slot of trace_layout, and the four texts follow in layout
  // order.
  const ar_value texts[] = {{.text = name}, a[0], a[1], a[2], a[3]};
  const std::string line = KX_ar_format(format, trace_layout, texts);
  if (msg_trace_hook) msg_trace_hook("%s", line.c_str());
}

// A count the routines cannot take, from the index argument or an index list.
bool refuse_dimensions(const char* name, long long count) {
  // The count is clamped into int range for %d. An index argument of INT32_MIN gives a count of
  // 2147483648, which is printed as 2147483647.
  KX_MSG_ERROR(8, 13, "%s: Number of dimensions is invalid [%d]\n", name,
               static_cast<int>(count > INT_MAX ? INT_MAX : count < INT_MIN ? INT_MIN : count));
  // Code 6 goes to Sim_Error. Returning false lets a bool checker refuse in a single return
  // statement.
  KX_ar_set_sim_error(6);
  return false;
}

// The element the call names: the dimension count and the indices (the
// locator may rewrite them).
struct element {
  int32_t dimensions = 0;
  // Only the first `dimensions` entries are meaningful. locate hands the array to the locator,
  // which may rewrite it.
  int32_t index[MAX_DIMENSIONS] = {0, 0, 0};
};

// Copies an index list into e. A null list counts as zero dimensions, which passes here and is
// left for the locator to reject. Counts below 0 or above MAX_DIMENSIONS are refused with code 6,
// and e is then left untouched.
bool element_of(const char* name, const ar_indices* list, element& e) {
  const int32_t count = list ? list->count : 0;
  if (count < 0 || count > MAX_DIMENSIONS) return refuse_dimensions(name, count);
  e.dimensions = count;
  for (int32_t k = 0; k < count; ++k) e.index[k] = list->index[k];
  return true;
}

// For the numbered forms, n indices are read as integers from consecutive arguments. n comes from
// the row's argument count and is not checked here.
element element_of(const ar_value* indices, int32_t n) {
  element e;
  e.dimensions = n;
  for (int32_t k = 0; k < n; ++k) e.index[k] = indices[k].i;
  return e;
}

// The index argument of the variadic forms and the indices after it; the
// count when it cannot be taken (nothing more is read then), else 0.
long long read_indices(int32_t word, va_list& ap, ar_indices& out) {
  // out is cleared first, so unused index slots are zero even when the count is refused.
  out = {};
  // A non-negative word is itself the single index: 5 gives count 1 and index[0] 5, and no other
  // variadic argument is read as an index.
  if (word >= 0) {
    out.count = 1;
    out.index[0] = word;
    return 0;
  }
  // Negated in long long, so INT32_MIN becomes 2147483648 instead of overflowing. The word is
  // negative here, so the count is at least 1; for example, -2 reads the next two int32 arguments
  // as indices.
  const long long count = -static_cast<long long>(word);
  // Above three dimensions nothing more is read from ap. The caller must stop reading too, because
  // the positions of count, type and the rest are then unknown.
  if (count > MAX_DIMENSIONS) return count;
  out.count = static_cast<int32_t>(count);
  for (int32_t k = 0; k < out.count; ++k) out.index[k] = va_arg(ap, int32_t);
  return 0;
}

// The frame of a LOCAL channel's copy; looked up only when a name is given.
gnode* frame_of(const char* frame, const char* object) {
  // With neither a frame nor an object name, no lookup is made and null is returned; for a LOCAL
  // channel this means no frame was given.
  if (!(frame && *frame) && !(object && *object)) return nullptr;
  return KX_find_object(or_empty(frame), or_empty(object), KX_CLASS_FRAME);
}

// Result of locate. elements is the locator's element count, or -1 on failure. channel may still
// be set after a failure.
struct located {
  gnode* frame = nullptr;
  Chan_Record* channel = nullptr;
  const Chan_Member_Row* member = nullptr;
  int32_t byte_offset = 0;
  int32_t elements = -1;
};

// a: channel, frame, object, member.
located locate(const char* name, const ar_value* a, element& e) {
  located l;
  l.frame = frame_of(a[1].text, a[2].text);
  l.elements = KX_locate_chan_member(l.frame, name, or_empty(a[0].text), or_empty(a[3].text),
                                     e.dimensions, e.index, &l.channel, &l.member, &l.byte_offset);
  // A non-negative count without a member row is turned into a failure, so callers dereference
  // member only after checking elements >= 0. The channel found is kept; address_of uses it to
  // return the whole block when no member was named.
  if (l.elements >= 0 && !l.member) l.elements = -1;
  return l;
}

// The communication layer knows each channel once.
void register_channel(Chan_Record* channel, gnode* frame) {
  // Registration needs a communication table with a register entry and happens only while
  // comm_handle is null. Storing the returned handle makes every later call for this channel do
  // nothing.
  if (!KX_comm_table || channel->comm_handle || !KX_comm_table->chan_register) return;
  channel->comm_handle = KX_comm_table->chan_register(channel, frame, nullptr);
}

void add_reader(Chan_Record* channel) {
  if (KX_comm_table && KX_comm_table->chan_add_reader) KX_comm_table->chan_add_reader(channel);
}

void add_writer(Chan_Record* channel) {
  if (KX_comm_table && KX_comm_table->chan_add_writer) KX_comm_table->chan_add_writer(channel);
}

// A negative count or size asks for nothing.
int32_t transfer_count(int32_t count, int32_t size) {
  // The smaller of count and size, floored at 0. Count 10 with size 4 gives 4, count -3 gives 0,
  // and INT32_MIN with INT32_MAX gives 0.
  const int32_t n = count < size ? count : size;
  return n > 0 ? n : 0;
}

int32_t refuse_access(const char* name) {
  // Sets code 4 in Sim_Error and returns -1, the buffer routines' failure result.
  KX_MSG_ERROR(8, 14, "%s : Bad argument value (op_type)\n", name);
  KX_ar_set_sim_error(4);
  return -1;
}

// The arguments after the indices: count, type, buffer, size, op_type.
struct transfer {
  int32_t count, type;
  const void* buffer;
  int32_t size, op_type;
};

// p must point at the count argument: args+5 for the index-list forms, args+4+n for the numbered
// ones.
transfer transfer_of(const ar_value* p) { return {p[0].i, p[1].i, p[2].data, p[3].i, p[4].i}; }

// convert reads through KX_read_chan_member and may first be answered by the DDE link; raw copies
// through KX_copy_chan_member and skips the DDE request.
enum class reader { convert, raw };

// Returns the read call's result, or 0 when a plain read finds the channel held, or -1 on a bad
// op_type, a failed location or a plug conflict. The channel is marked as ATN-read and the
// communication layer is told only after the element is located and the conflict check has passed.
int32_t read_buffer(const char* name, const ar_value* a, element e, const transfer& t, reader how) {
  const int32_t count = transfer_count(t.count, t.size);
  // Only bits 0-1 choose the access; a read ignores the higher operator bits.
  const int32_t access = t.op_type & 3;
  // Checked before any lookup, so a bad op_type is reported as code 4 even for a channel that does
  // not exist.
  if (access != KX_CHAN_READ && access != KX_CHAN_READ_SNAPSHOT) return refuse_access(name);
  void* buffer = const_cast<void*>(t.buffer);
  // A one-dimensional converted read is first offered to the DDE link's request. A positive result
  // ends the call without touching the channel or its flags; otherwise the table is read as usual.
  if (how == reader::convert && e.dimensions == 1) {
    const int32_t fetched = dcdde_request_member(or_empty(a[0].text), or_empty(a[1].text), or_empty(a[2].text),
                                                 or_empty(a[3].text), e.index[0], count, t.type, buffer, t.size);
    if (fetched > 0) return fetched;
  }
  located l = locate(name, a, e);
  if (l.elements < 0) return -1;
  Chan_Record* channel = l.channel;
  // Taken before atn_read is set below, so add_reader runs only when this call makes the channel's
  // first reader.
  const bool had_reader = KX_chan_has_reader(channel);
  // A snapshot read neither checks for plug conflicts nor sets atn_read. It may still register the
  // channel, but it never adds a reader.
  if (access != KX_CHAN_READ_SNAPSHOT) {
    // A QUEUED channel read by plugs cannot also be read by an action routine. The conflict is
    // reported and atn_read stays unset.
    if (channel->queued && channel->plug_readers > 0) {
      KX_report_chan_conflict(channel, 1);
      return -1;
    }
    channel->atn_read = 1;
  }
  if (KX_comm_table) {
    register_channel(channel, l.frame);
    if (!had_reader && channel->atn_read) add_reader(channel);
  }
  // A plain read of a held channel returns 0 and leaves the buffer unchanged. This happens only
  // after the reader has been counted and registered; the test holds the channel with a write
  // using op_type 3.
  if (access == KX_CHAN_READ && channel->held) return 0;
  if (how == reader::raw) {
    return KX_copy_chan_member(channel, l.byte_offset, l.member->type, l.elements, buffer, t.type, count, 1.0f,
                               0.0f, access, 0);
  }
  return KX_read_chan_member(channel, l.byte_offset, l.member->type, l.elements, buffer, t.type, count, 1.0f,
                             0.0f, access, 0);
}

int32_t write_buffer(const char* name, const ar_value* a, element e, const transfer& t) {
  const int32_t count = transfer_count(t.count, t.size);
  const int32_t access = t.op_type & 3;
  // Only access 2 (write and end the block) and 3 (write and keep it open) are accepted. The full
  // op_type, operator bits included, goes on to KX_write_chan_member.
  if (access != KX_CHAN_WRITE_RELEASE && access != KX_CHAN_WRITE_HOLD) return refuse_access(name);
  located l = locate(name, a, e);
  if (l.elements < 0) return -1;
  Chan_Record* channel = l.channel;
  const bool had_writer = KX_chan_has_writer(channel);
  // For a QUEUED channel that plugs also write, the conflict is only a warning, and only before
  // the first ATN write, because atn_write is set next. The write goes ahead either way.
  if (channel->queued && channel->plug_writers > 0 && !channel->atn_write) KX_report_chan_conflict(channel, 0);
  channel->atn_write = 1;
  if (KX_comm_table) {
    register_channel(channel, l.frame);
    if (!had_writer) add_writer(channel);
  }
  return KX_write_chan_member(t.buffer, t.type, count, 1.0f, 0.0f, channel, l.byte_offset, l.member->type,
                              l.elements, t.op_type, 0);
}

enum class addressing { traced, plain };

// Returns the element's address in the channel's data, the whole data block, or null. The traced
// form refuses QUEUED channels, marks the channel always new and may count a reader or writer. The
// plain form returns the element's address for any located channel and changes nothing.
void* address_of(const char* name, const ar_value* a, element e, int32_t op_type, addressing how) {
  located l = locate(name, a, e);
  Chan_Record* channel = l.channel;
  if (l.elements < 0) {
    // No member named: the caller wants the whole block (not the table's
    // record standing for a LOCAL channel's copies).
    const bool whole = how == addressing::traced && channel && !*or_empty(a[3].text) &&
                       !(channel->local && !l.frame);
    // Every other failure returns null, with whatever the locator reported. The plain form never
    // returns the block, even with an empty member name.
    return whole ? channel->data : nullptr;
  }
  // The plain form skips the QUEUED check, the always-new flag and registration.
  if (how == addressing::plain) return channel->data + l.byte_offset;
  // Refused with a message only; unlike a locator failure, no Sim_Error code is set here.
  if (channel->queued) {
    KX_MSG_ERROR(8, 17, "%s: Cannot get the address of a QUEUED channel member\n", name);
    return nullptr;
  }
  const bool had_writer = KX_chan_has_writer(channel);
  const bool had_reader = KX_chan_has_reader(channel);
  // The caller may change the data through the address at any time.
  if (!KX_options.no_channel_always_new) {
    // With update_only_modified_channels on, KX_always_new_present records that at least one
    // channel is now always new.
    channel->always_new = 1;
    if (KX_options.update_only_modified_channels) KX_always_new_present = 1;
  }
  // register_channel checks for a communication table itself, so this call needs no guard.
  register_channel(channel, l.frame);
  const int32_t access = op_type & 3;
  // Access 0 counts the caller as a reader and 2 as a writer. Accesses 1 and 3 return the address
  // without counting either.
  if (access == KX_CHAN_READ) {
    channel->atn_read = 1;
    if (!had_reader) add_reader(channel);
  } else if (access == KX_CHAN_WRITE_RELEASE) {
    channel->atn_write = 1;
    if (!had_writer) add_writer(channel);
  }
  return channel->data + l.byte_offset;
}

// The dispatcher returns intptr_t, so addresses travel through it as integers and are converted
// back here.
void* as_pointer(intptr_t r) { return reinterpret_cast<void*>(r); }
intptr_t as_result(void* p) { return reinterpret_cast<intptr_t>(p); }

// The numbered forms have as many index arguments as their name says.
int32_t indices_in(const ar_row& row, int32_t others) { return ar_arg_count(row) - others; }

}  // namespace

// ---- The public routines ----------------------------------------------------

namespace {

// The variadic forms: the indices into an index list, then the rest. A count
// that cannot be taken is reported here, after the trace line the routine
// prints first, and the call goes no further.
int32_t refuse_call(ar_id id, const char* name, const ar_value* a, long long count) {
  // Traces before reporting, so the trace line comes first, and never reaches the dispatcher. At
  // this point a holds only the four name texts, which is all that trace reads.
  trace(KX_ar_row(id), name, a);
  refuse_dimensions(name, count);
  return -1;
}

// Fills a[4..9] in the order of the public signature: the index list, then count, type, buffer,
// size and op_type. a[4] points at a local list, which stays valid only for the dispatcher call.
intptr_t call_buffer(ar_id id, const char* name, ar_value (&a)[10], int32_t index, va_list& ap) {
  ar_indices indices;
  if (long long refused = read_indices(index, ap, indices)) return refuse_call(id, name, a, refused);
  a[4].data = &indices;
  a[5].i = va_arg(ap, int32_t);
  a[6].i = va_arg(ap, int32_t);
  a[7].data = va_arg(ap, const void*);
  a[8].i = va_arg(ap, int32_t);
  a[9].i = va_arg(ap, int32_t);
  return KX_call_ar(id, a);
}

void* call_address(ar_id id, const char* name, ar_value (&a)[6], int32_t index, va_list& ap) {
  ar_indices indices;
  if (long long refused = read_indices(index, ap, indices)) {
    // The plain address form prints no trace line, so a refused count is only reported.
    if (id == AR_KX_chan_member_address) {
      refuse_dimensions(name, refused);
    } else {
      refuse_call(id, name, a, refused);
    }
    return nullptr;
  }
  a[4].data = &indices;
  a[5].i = va_arg(ap, int32_t);
  return as_pointer(KX_call_ar(id, a));
}

}  // namespace

int32_t Channel_Member_Get_Buffer(const char* channel, const char* frame, const char* object,
                                  const char* member, int32_t index, ...) {
  // Only the four names are set here; call_buffer fills the rest. The dispatcher's intptr_t result
  // is narrowed back to int32_t.
  ar_value a[10] = {{.text = channel}, {.text = frame}, {.text = object}, {.text = member}};
  va_list ap;
  va_start(ap, index);
  const intptr_t r = call_buffer(AR_Channel_Member_Get_Buffer, "Channel_Member_Get_Buffer", a, index, ap);
  va_end(ap);
  return static_cast<int32_t>(r);
}

int32_t Channel_Member_Get_Buffer1(const char* channel, const char* frame, const char* object,
                                   const char* member, int32_t i, int32_t count, int32_t type,
                                   void* buffer, int32_t size, int32_t op_type) {
  return AR_CALL(Channel_Member_Get_Buffer1, channel, frame, object, member, i, count, type, buffer, size, op_type);
}

int32_t Channel_Member_Get_Buffer2(const char* channel, const char* frame, const char* object,
                                   const char* member, int32_t i, int32_t j, int32_t count,
                                   int32_t type, void* buffer, int32_t size, int32_t op_type) {
  return AR_CALL(Channel_Member_Get_Buffer2, channel, frame, object, member, i, j, count, type, buffer, size, op_type);
}

int32_t Channel_Member_Get_Buffer3(const char* channel, const char* frame, const char* object,
                                   const char* member, int32_t i, int32_t j, int32_t k,
                                   int32_t count, int32_t type, void* buffer, int32_t size,
                                   int32_t op_type) {
  return AR_CALL(Channel_Member_Get_Buffer3, channel, frame, object, member, i, j, k, count, type, buffer, size, op_type);
}

int32_t Channel_Member_Put_Buffer(const char* channel, const char* frame, const char* object,
                                  const char* member, int32_t index, ...) {
  ar_value a[10] = {{.text = channel}, {.text = frame}, {.text = object}, {.text = member}};
  va_list ap;
  va_start(ap, index);
  const intptr_t r = call_buffer(AR_Channel_Member_Put_Buffer, "Channel_Member_Put_Buffer", a, index, ap);
  va_end(ap);
  return static_cast<int32_t>(r);
}

int32_t Channel_Member_Put_Buffer1(const char* channel, const char* frame, const char* object,
                                   const char* member, int32_t i, int32_t count, int32_t type,
                                   const void* buffer, int32_t size, int32_t op_type) {
  return AR_CALL(Channel_Member_Put_Buffer1, channel, frame, object, member, i, count, type, buffer, size, op_type);
}

int32_t Channel_Member_Put_Buffer2(const char* channel, const char* frame, const char* object,
                                   const char* member, int32_t i, int32_t j, int32_t count,
                                   int32_t type, const void* buffer, int32_t size,
                                   int32_t op_type) {
  return AR_CALL(Channel_Member_Put_Buffer2, channel, frame, object, member, i, j, count, type, buffer, size, op_type);
}

int32_t Channel_Member_Put_Buffer3(const char* channel, const char* frame, const char* object,
                                   const char* member, int32_t i, int32_t j, int32_t k,
                                   int32_t count, int32_t type, const void* buffer, int32_t size,
                                   int32_t op_type) {
  return AR_CALL(Channel_Member_Put_Buffer3, channel, frame, object, member, i, j, k, count, type, buffer, size, op_type);
}

void* Channel_Member_Get_Address(const char* channel, const char* frame, const char* object,
                                 const char* member, int32_t index, ...) {
  ar_value a[6] = {{.text = channel}, {.text = frame}, {.text = object}, {.text = member}};
  va_list ap;
  va_start(ap, index);
  void* r = call_address(AR_Channel_Member_Get_Address, "Channel_Member_Get_Address", a, index, ap);
  va_end(ap);
  return r;
}

void* Channel_Member_Get_Address1(const char* channel, const char* frame, const char* object,
                                  const char* member, int32_t i, int32_t op_type) {
  return AR_CALL(Channel_Member_Get_Address1, channel, frame, object, member, i, op_type);
}

void* Channel_Member_Get_Address2(const char* channel, const char* frame, const char* object,
                                  const char* member, int32_t i, int32_t j, int32_t op_type) {
  return AR_CALL(Channel_Member_Get_Address2, channel, frame, object, member, i, j, op_type);
}

void* Channel_Member_Get_Address3(const char* channel, const char* frame, const char* object,
                                  const char* member, int32_t i, int32_t j, int32_t k,
                                  int32_t op_type) {
  return AR_CALL(Channel_Member_Get_Address3, channel, frame, object, member, i, j, k, op_type);
}

int32_t KX_get_chan_member_raw(const char* channel, const char* frame, const char* object,
                               const char* member, int32_t index, ...) {
  ar_value a[10] = {{.text = channel}, {.text = frame}, {.text = object}, {.text = member}};
  va_list ap;
  va_start(ap, index);
  // Passes the Get_Buffer name, so the raw copy's trace line and messages name
  // Channel_Member_Get_Buffer.
  const intptr_t r = call_buffer(AR_KX_get_chan_member_raw, "Channel_Member_Get_Buffer", a, index, ap);
  va_end(ap);
  return static_cast<int32_t>(r);
}

void* KX_chan_member_address(const char* channel, const char* frame, const char* object,
                             const char* member, int32_t index, ...) {
  ar_value a[6] = {{.text = channel}, {.text = frame}, {.text = object}, {.text = member}};
  va_list ap;
  va_start(ap, index);
  // Messages name Channel_Member_Get_Address, as for the traced form.
  void* r = call_address(AR_KX_chan_member_address, "Channel_Member_Get_Address", a, index, ap);
  va_end(ap);
  return r;
}

int32_t Channel_Put_Whole_Buffer(const char* channel, const char* frame, const char* object,
                                 const void* data, int32_t length) {
  return AR_CALL(Channel_Put_Whole_Buffer, channel, frame, object, data, length);
}

void Channel_Set_Updated(const char* channel, const char* frame, const char* object) {
  return AR_CALL(Channel_Set_Updated, channel, frame, object);
}

// ---- The rows' bodies -------------------------------------------------------

namespace {

// The unnumbered forms: their index list, judged after the trace line.
bool listed_element(const ar_call& c, const char* name, element& e) {
  // args[4] holds the index list pointer; a null pointer means zero dimensions.
  return element_of(name, static_cast<const ar_indices*>(c.args[4].data), e);
}

}  // namespace

// Traces before the index list is judged, so a refused count still leaves a trace line. The
// transfer arguments follow the list at args+5.
intptr_t ar_channel_member_get_buffer(ar_call& c) {
  const char* name = c.row->name;
  trace(*c.row, name, c.args);
  element e;
  if (!listed_element(c, name, e)) return -1;
  return read_buffer(name, c.args, e, transfer_of(c.args + 5), reader::convert);
}

intptr_t ar_channel_member_get_buffer_n(ar_call& c) {
  const char* name = c.row->name;
  trace(*c.row, name, c.args);
  // For Channel_Member_Get_Buffer2 the row has 11 arguments, so n is 11 - 9 = 2. The indices are
  // args[4] and args[5], and the transfer starts at args[6].
  const int32_t n = indices_in(*c.row, 9);
  return read_buffer(name, c.args, element_of(c.args + 4, n), transfer_of(c.args + 4 + n), reader::convert);
}

intptr_t ar_get_chan_member_raw(ar_call& c) {
  // The row's own name is not used: traces and messages name Channel_Member_Get_Buffer.
  const char* name = "Channel_Member_Get_Buffer";
  trace(*c.row, name, c.args);
  element e;
  if (!listed_element(c, name, e)) return -1;
  return read_buffer(name, c.args, e, transfer_of(c.args + 5), reader::raw);
}

intptr_t ar_channel_member_put_buffer(ar_call& c) {
  const char* name = c.row->name;
  trace(*c.row, name, c.args);
  element e;
  if (!listed_element(c, name, e)) return -1;
  return write_buffer(name, c.args, e, transfer_of(c.args + 5));
}

intptr_t ar_channel_member_put_buffer_n(ar_call& c) {
  const char* name = c.row->name;
  trace(*c.row, name, c.args);
  const int32_t n = indices_in(*c.row, 9);
  return write_buffer(name, c.args, element_of(c.args + 4, n), transfer_of(c.args + 4 + n));
}

intptr_t ar_channel_member_get_address(ar_call& c) {
  const char* name = c.row->name;
  trace(*c.row, name, c.args);
  element e;
  // 0 is the null address.
  if (!listed_element(c, name, e)) return 0;
  return as_result(address_of(name, c.args, e, c.args[5].i, addressing::traced));
}

intptr_t ar_channel_member_get_address_n(ar_call& c) {
  const char* name = c.row->name;
  trace(*c.row, name, c.args);
  const int32_t n = indices_in(*c.row, 5);
  // op_type follows the n indices; the row's argument count minus the four names and op_type gives
  // n.
  return as_result(address_of(name, c.args, element_of(c.args + 4, n), c.args[4 + n].i, addressing::traced));
}

intptr_t ar_chan_member_address(ar_call& c) {
  // Prints no trace line and, through addressing::plain, sets no flags.
  const char* name = "Channel_Member_Get_Address";
  element e;
  if (!listed_element(c, name, e)) return 0;
  return as_result(address_of(name, c.args, e, c.args[5].i, addressing::plain));
}

// Overwrites a channel's data from offset 0 with chars and ends the write block, returning the
// byte count or 0. It skips locate. An unknown channel, a LOCAL channel without a frame and null
// data all return 0 here without a message; only a negative length is reported.
intptr_t ar_channel_put_whole_buffer(ar_call& c) {
  const void* data = c.args[3].data;
  const int32_t length = c.args[4].i;
  gnode* frame = frame_of(c.args[1].text, c.args[2].text);
  Chan_Record* channel = KX_find_chan(or_empty(c.args[0].text), frame);
  if (!channel) return 0;
  // Nothing to copy: a call without data writes nothing, whatever its length.
  if (!data) return 0;
  if (length < 0) {
    KX_PRINT_ERROR("Run error : Channel_Put_Whole_Buffer: invalid length [%d] for channel [%s]\n", length,
                   channel->name);
    return 0;
  }
  // Warned at most once, as in write_buffer; the check comes before the LOCAL check below.
  if (channel->queued && channel->plug_writers > 0 && !channel->atn_write) KX_report_chan_conflict(channel, 0);
  const int32_t size = KX_chan_data_size(channel);
  // A length of 0, or more than the data size, writes the whole data. Length 3 writes three bytes,
  // while length 0 or 200 writes KX_chan_data_size bytes.
  const int32_t bytes = length != 0 && length <= size ? length : size;
  // The table's record of a LOCAL channel is never written, and no message is given.
  if (channel->local && !frame) return 0;
  const bool had_writer = KX_chan_has_writer(channel);
  channel->atn_write = 1;
  if (KX_comm_table) {
    register_channel(channel, frame);
    if (!had_writer) add_writer(channel);
  }
  return KX_write_chan_member(data, KX_CHAN_CHAR, bytes, 1.0f, 0.0f, channel, 0, KX_CHAN_CHAR, bytes,
                              KX_CHAN_WRITE_RELEASE, 0);
}

// Stamps the channel, and its write block if there is one, with the current iteration counter,
// then notifies through KX_tell_chan_updated with the ATN code. An unknown channel is ignored
// without a message.
intptr_t ar_channel_set_updated(ar_call& c) {
  gnode* frame = frame_of(c.args[1].text, c.args[2].text);
  Chan_Record* channel = KX_find_chan(or_empty(c.args[0].text), frame);
  if (!channel) return 0;
  channel->write_stamp = KX_iteration_counter;
  if (channel->write_block) channel->write_block->write_stamp = KX_iteration_counter;
  KX_tell_chan_updated(channel, KX_CHAN_UPDATED_ATN);
  return 0;
}
