// Moving elements between a caller's memory and a channel's data: one
// converter per (source type, destination type) and one in-place operator
// per (member type, operation), each applying destination = source x scale +
// offset.
#pragma once

#include <cstdint>

// Type codes of channel members and of the callers' data.
enum : int32_t {
  KX_CHAN_CHAR = 0,    // signed 8-bit
  KX_CHAN_SHORT = 1,   // signed 16-bit
  KX_CHAN_INT = 2,     // signed 32-bit
  KX_CHAN_FLOAT = 3,   // 32-bit IEEE 754
  KX_CHAN_DOUBLE = 4,  // 64-bit IEEE 754
  KX_CHAN_TYPE_COUNT = 5,
};

// In-place operators, as numbered in an action routine's op_type bits 2..4.
enum : int32_t {
  KX_CHAN_ASSIGN = 0,
  KX_CHAN_ADD = 1,
  KX_CHAN_SUB = 2,
  KX_CHAN_MUL = 3,
  KX_CHAN_DIV = 4,
  KX_CHAN_OP_SLOTS = 6,  // column 0 and the column after 4 stay empty
};

// A count below 1 does nothing. Element data need not be aligned.
using KX_chan_convert_fn = void (*)(const void* source, void* destination, int32_t count,
                                    float scale, float offset);

// [source type][destination type], all 25 filled.
extern const KX_chan_convert_fn KX_chan_converters[KX_CHAN_TYPE_COUNT][KX_CHAN_TYPE_COUNT];
// [member type][operator]: columns 1..4 filled, 0 and 5 null. Source and
// destination both have the member type.
extern const KX_chan_convert_fn KX_chan_operators[KX_CHAN_TYPE_COUNT][KX_CHAN_OP_SLOTS];

// Size in bytes of a type code; -1 for any other code.
int32_t KX_chan_type_size(int32_t type);
inline bool KX_chan_type_valid(int32_t type) { return type >= 0 && type < KX_CHAN_TYPE_COUNT; }

// The converter or operator of a pair, null for a code outside the tables, so
// that a bad type from outside never indexes past them.
KX_chan_convert_fn KX_chan_converter(int32_t source_type, int32_t destination_type);
KX_chan_convert_fn KX_chan_operator(int32_t member_type, int32_t op);
