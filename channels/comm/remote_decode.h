// A call block read by its number's layout into the arguments of the
// routine's row, every text, float and count checked against the block and
// the bytes the peer sent.
#pragma once

#include <cstdint>
#include <string>

#include "channels/comm/ar_row.h"

namespace kx_remote {

// Texts a decoded call points at besides the block: base names, gathered
// texts; output storage of the reply.
struct decoded_call {
  ar_value args[AR_MAX_ARGS] = {};
  std::string base;
  union out_cell {
    int32_t i;
    float f;
    double d;
    int16_t h;
    uint8_t b;
  } outs[AR_MAX_ARGS] = {};
  char out_text[AR_MAX_ARGS][128] = {};
};

struct call_context {
  const uint8_t* block;
  int received;  // bytes the peer sent
  int number;
  int source;
  bool remote;
};

// A report that a peer's messages cause, said once and then counted for
// that peer; the count line begins with count_text.
void say_about_peer(int nickname, const char* count_text, const std::string& line);
// The call is dropped with a message naming its number and its source.
void refuse(const call_context& c, const char* why);
// A text of the block that must end inside its field.
bool text_at(const call_context& c, int at, int width, const char** out);
// The frame (or device) and object names of LU and NAME.
bool names_at(const call_context& c, const char** lu, const char** name);
// A float that becomes an integer must be one.
bool float_to_int(const call_context& c, int at, int32_t* out);
// Bytes [at, at + bytes) must lie in the field and in what was received.
bool fits_received(const call_context& c, int at, int64_t bytes, int field_end, const char* what);

// gathered: the text the caller gathered with earlier calls.
bool decode(const call_context& c, const ar_layout& l, const ar_row& row, decoded_call& d, const char* gathered);

}  // namespace kx_remote
