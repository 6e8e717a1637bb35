// Every action routine runs through its row: forwarding to the process that
// owns the object, expansion of collections, the trace line, the lookup of
// the object, then the routine's own work (the body in its row).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "actions/core/ar_table.h"

// A call from this process (ATN actions, the application).
intptr_t KX_call_ar(ar_id id, ar_value* args);
// A call by row; from_peer when another process asked for it.
intptr_t KX_call_ar_row(const ar_row& row, ar_value* args, bool from_peer);

inline const char* ar_text_result(intptr_t r) { return reinterpret_cast<const char*>(r); }
inline intptr_t ar_text(const char* text) { return reinterpret_cast<intptr_t>(text); }

// The shared steps, for bodies of routines whose rows say AR_OWN_STEPS.
bool KX_ar_trace_on(const ar_row& row);
// The prefix and the row's trace line, when the trace is on.
void KX_ar_trace(const ar_row& row, const ar_value* args);
// True when the names were a collection and the call went to each member.
bool KX_ar_expand(const ar_row& row, ar_value* args, bool from_peer);
// The lookup by the row's form and class; null after its message.
gobject* KX_ar_lookup(const ar_row& row, const ar_value* args);

// The row's format filled in with the call's arguments, the way printf
// would, except that a conversion that does not fit its argument's type (a
// translated format may differ) prints the argument in the conversion's
// type instead of reading something else.
std::string KX_ar_format(const char* format, const ar_row& row, const ar_value* args);

// A NaN or infinite value would poison what it drives for good (and end up
// as a pixel position): false after "Run error : <routine>: <value> is not a
// usable value" for the first such value.
bool KX_ar_finite(const char* routine, std::initializer_list<float> values);

// The error code of the channel routines, in the ATN integer global
// "Sim_Error".
void KX_ar_set_sim_error(int32_t code);
