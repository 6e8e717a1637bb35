// The description of one action routine: what the dispatcher, the trace,
// the argument checks and the remote side need to know about a routine
// without calling it.
//
// The rows themselves are the action routines' (one table, actions/core);
// they are declared here because the communication layer, which sits below
// the routines, packs and unpacks calls by the same rows.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kernel/main/class_code.h"

struct gobject;

enum class ar_type : uint8_t {
  none,  // ends the argument list
  text,  // const char*, may be null
  i32,
  i16,
  u8,
  f32,
  f64,
  // const T*; the element count is the row's size, or the value of the
  // argument count_arg (the larger of the two is never read).
  i32_array,
  i16_array,
  f32_array,
  bytes,
  // A caller's buffer the routine writes: size bytes for text, one value
  // for the others.
  out_text,
  out_i32,
  out_i16,
  out_u8,
  out_f32,
  out_f64,
  // const ar_indices*: the indices of an element of a channel member, first
  // dimension first.
  indices,
};

// Whether an argument is the caller's data: an array, or bytes of any type.
constexpr bool ar_type_is_array(ar_type t) {
  return t == ar_type::i32_array || t == ar_type::i16_array || t == ar_type::f32_array || t == ar_type::bytes;
}

// The bytes of one element of an array argument (1 for bytes).
constexpr int ar_element_size(ar_type t) {
  switch (t) {
    case ar_type::i16_array: return 2;
    case ar_type::i32_array:
    case ar_type::f32_array: return 4;
    default: return 1;
  }
}

constexpr int AR_MAX_INDICES = 8;
struct ar_indices {
  int32_t count;
  int32_t index[AR_MAX_INDICES];
};

// One argument as a call hands it over; the row says which member is live.
union ar_value {
  const char* text;
  int32_t i;  // i32, i16 and u8 widened
  float f;
  double d;
  const void* data;  // arrays, bytes, indices
  void* out;         // outputs
};

// The size of an array counted by count_arg that a caller may leave out (a
// null pointer) whatever its count: the routine gives it a meaning.
constexpr int16_t AR_MAY_BE_NULL = -1;

struct ar_arg {
  const char* name = nullptr;
  ar_type type = ar_type::none;
  // Arrays: the fixed element count (0 when count_arg gives it); out_text:
  // the buffer's size in bytes; text: the width of its field on the wire
  // (0 for the rest of the argument area).
  int16_t size = 0;
  int8_t count_arg = -1;
};

// How a routine names what it acts on.
enum class ar_form : uint8_t {
  none,          // no object
  frame_object,  // arguments 0 and 1: frame and object
  path,          // argument 0: "frame.object"
  crt,           // argument 0: a display window's (or PPI's) name
};

enum ar_flag : uint16_t {
  AR_FORWARDS = 1 << 0,     // a name may carry another process's name
  AR_COLLECTIONS = 1 << 1,  // a collection name acts on each member
  AR_TRACE_COLORS = 1 << 2,  // trace_colors switches the trace on as well
  AR_PLAIN_TRACE = 1 << 3,   // the format is printed as it stands
  // The routine looks up, traces and expands in its own order; the row's
  // class and trace describe what it does.
  AR_OWN_STEPS = 1 << 4,
  // The lookup comes before the trace, and a failed one prints no trace.
  AR_LOOKUP_BEFORE_TRACE = 1 << 5,
  // The lookup comes before the trace, which follows a failed one too.
  AR_TRACE_AFTER_LOOKUP = 1 << 6,
  // A failed lookup still reaches the body (its object null), which has its
  // own message or answer for it.
  AR_BODY_ON_FAILED_LOOKUP = 1 << 7,
};

// A number under which peers ask for the routine; selector is the sub-code
// or the value of the call that chooses this routine among others of the
// same number, -1 when the number alone does.
struct ar_number {
  int16_t number = 0;
  int16_t selector = -1;
};

struct ar_trace {
  int16_t set = 0;  // catalogue set and row; 0 for a plain or no trace
  int16_t number = 0;
  const char* format = nullptr;  // null: the routine prints no trace line
  // The arguments the format prints, as a text of argument indexes ("013");
  // null for all of them in order.
  const char* args = nullptr;
};

// The word a trace line prints in place of the value of argument index (a
// name for a code, TRUE or FALSE for a flag), or null for the value itself.
// A word made up on the spot goes into buffer, of AR_WORD_SIZE bytes.
constexpr int AR_WORD_SIZE = 32;
using ar_word = const char* (*)(int index, const ar_value* args, char* buffer);

// address: a pointer into this process, for its own callers only.
enum class ar_result : uint8_t { none, i32, text, f32, address };

struct ar_row;
struct ar_call {
  const ar_row* row;
  ar_value* args;
  gobject* object;  // what the lookup found; null for rows without one
  bool from_peer;   // asked for by another process
};
// The routine's own work, once the shared steps have run. A text result is
// returned as a pointer cast to intptr_t, a float result in its bits.
using ar_body = intptr_t (*)(ar_call& call);
// Checks of the arguments, each with its own message, that come after the
// trace and before the lookup: false ends the call with the row's failure.
using ar_check = bool (*)(const ar_call& call);

constexpr int AR_MAX_ARGS = 12;
constexpr int AR_MAX_NUMBERS = 3;

struct ar_row {
  int16_t id = 0;
  const char* name = nullptr;
  ar_number numbers[AR_MAX_NUMBERS] = {};
  ar_form form = ar_form::none;
  ::class_code class_code = KX_CLASS_NONE;  // the class the lookup asks for; none: no lookup
  uint16_t flags = 0;
  // The number a call for another process travels under; 0 in a row that
  // forwards: such a call is refused with a message, and nothing is sent.
  int16_t forward = 0;
  ar_trace trace = {};
  ar_word word = nullptr;  // null: the trace prints every value as it is
  ar_result result = ar_result::none;
  int32_t failure = 0;  // the result of a failed lookup (text results give "")
  ar_arg args[AR_MAX_ARGS] = {};
  ar_check check = nullptr;
  ar_body body = nullptr;
};

constexpr int ar_arg_count(const ar_row& row) {
  int n = 0;
  while (n < AR_MAX_ARGS && row.args[n].type != ar_type::none) ++n;
  return n;
}

constexpr bool ar_has_number(const ar_row& row, int number) {
  for (const ar_number& n : row.numbers)
    if (n.number == number && number != 0) return true;
  return false;
}

// ---- Calls from other processes ---------------------------------------------
//
// A peer asks for a routine by number in a call block of fixed fields; each
// number's layout says where every argument of the routine lies in the
// block, how wide it is and what it is, and what goes back in the reply.
// Decoding, the byte-order conversion of calls and replies, and the packing
// of forwarded calls all read these layouts, so the three cannot disagree.

constexpr int AR_CALL_BLOCK_SIZE = 1160;
constexpr int AR_REPLY_BLOCK_SIZE = 108;
constexpr int AR_EVENT_BLOCK_SIZE = 628;
constexpr int AR_BLOCK_LU = 8;
constexpr int AR_BLOCK_NAME = 264;
constexpr int AR_BLOCK_ARGS = 520;
constexpr int AR_REPLY_DATA = 4;
constexpr int AR_REPLY_STATUS = 104;

enum class ar_wire : uint8_t {
  none,
  text,       // a zero-terminated text inside a field of width bytes
  base_name,  // the text of the field without its directory and extension
  word,       // 32 bits, an integer or a float as the argument is
  float64,    // a 64-bit float
  half,       // a signed 16-bit integer
  byte,       // an unsigned byte
  sbyte,      // a signed byte
  float_int,  // a 32-bit float passed as an integer, truncated
  data,       // the argument's elements in place, inside width bytes
  data_length,  // the length of the bytes of the field at offset up to a zero
  empty,      // the text ""
  null,       // a null text or array
  constant,   // the integer in width
  gathered,   // the text the caller gathered with earlier calls
  reply,      // an output written into the reply's data at offset, width bytes
  reply_float,  // an integer output written into the reply as a float
};

struct ar_wire_arg {
  ar_wire kind = ar_wire::none;
  int16_t offset = 0;  // in the call block; for replies, in the reply block
  int16_t width = 0;
};

// How the selector of a number whose value chooses among routines is read.
enum class ar_choice : uint8_t {
  none,
  nonzero,    // 1 when the field is not 0, else 0
  value,      // the field's value
  float_one,  // 1 when the 32-bit float field equals 1.0, else 0
};

// Where the routine's result goes.
enum class ar_answer : uint8_t {
  none,
  result,         // the result at the reply offset in `result` (width bytes)
  status,         // the result as the reply's status
  fixed_status,   // the status `status`, the routine's result unused
  outputs,        // only what the reply arguments wrote
};

// Numbers whose arguments no fixed layout describes: the remote side
// decodes them itself (arrays that a count in the block sizes, indices,
// texts gathered over several calls).
enum class ar_special : uint8_t {
  none,
  plot_data,        // point arrays by data kind
  transform,        // step types and values sized by a count byte
  polygon_all,      // vertex pairs from a first index and a count
  data_set_points,  // packed arrays by flag bits
  text_start,       // the gathered text starts
  text_append,      // and grows
  text_values,      // a field attribute by its id
  text_get_string,  // a text attribute sent back in pieces
  key_bindings,     // one binding per byte
  channel_data,     // channel data gathered over several calls
  palette,          // colours gathered over several calls
  member_put,       // channel member writes, reads and addresses by indices
  member_get,
  member_address,
  connect_plug,     // a plug joined by up to three indices
  save_screen,      // through the remote table's slot
  geo_to_pixel,     // in-out positions as floats
  exit_run,
};

struct ar_layout {
  int16_t number = 0;
  int16_t selector = -1;
  int16_t id = -1;  // the row; -1 for the numbers that do nothing here
  ar_choice choice = ar_choice::none;
  ar_wire_arg choice_field = {};
  ar_special special = ar_special::none;
  ar_answer answer = ar_answer::none;
  ar_wire_arg result = {};  // reply field of the result
  int32_t status = 0;
  ar_wire_arg args[AR_MAX_ARGS] = {};
};
