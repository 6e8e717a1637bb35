// The description of one action routine: what the dispatcher, the trace,
// the argument checks and the remote side need to know about a routine
// without calling it.
//
// The rows themselves are the action routines' (one table, actions/core);
// they are declared down here because the communication layer, which sits
// below the routines, packs and unpacks calls by the same rows.
#pragma once

#include <cstddef>
#include <cstdint>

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
  AR_LOOKUP_BEFORE_TRACE = 1 << 5,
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

enum class ar_result : uint8_t { none, i32, text, f32 };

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

constexpr int AR_MAX_ARGS = 12;
constexpr int AR_MAX_NUMBERS = 3;

struct ar_row {
  int16_t id = 0;
  const char* name = nullptr;
  ar_number numbers[AR_MAX_NUMBERS] = {};
  ar_form form = ar_form::none;
  int16_t class_code = 0;  // the class the lookup asks for; 0: no lookup
  uint16_t flags = 0;
  int16_t forward = 0;  // the number a forwarded call goes under
  ar_trace trace = {};
  ar_result result = ar_result::none;
  int32_t failure = 0;  // the result of a failed lookup (text results give "")
  ar_arg args[AR_MAX_ARGS] = {};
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
