/*
 * Builds and sends the reply to a peer's call. answer starts a zeroed reply that echoes the call's
 * request word, places each reply-kind argument, and then places the result or status where the
 * layout says. send_reply hands the reply to an installed sink or to ncom. While ncom_send_to
 * runs, the file's answering state holds the reply's layout, member type and count. The reply
 * byte-order conversion reads them through reply_being_sent. The layout pointer is cleared right
 * after the send.
 */
#include "channels/comm/remote_reply.h"

#include <cstring>

#include "channels/comm/comm_proto.h"
#include "channels/comm/ncom.h"
#include "channels/comm/remote_ar.h"
#include "channels/comm/remote_layouts.h"

namespace kx_remote {

namespace {

// When set, replies go here instead of the network, and the answering state is not set.
void (*reply_sink)(int, const uint8_t*) = nullptr;
// The layout and sizes of the reply being sent, for its conversion.
const ar_layout* answering = nullptr;
// These are only meaningful while answering is non-null.
int answering_type = -1;
int answering_count = 0;

// Nothing is written when the field has no width or would leave the data area between
// AR_REPLY_DATA and AR_REPLY_STATUS. A null text writes an empty string.
void put_text(uint8_t* reply, int at, int width, const char* text) {
  if (at < AR_REPLY_DATA || width <= 0 || at + width > AR_REPLY_STATUS) return;
  const size_t n = text ? strnlen(text, static_cast<size_t>(width - 1)) : 0;
  if (n) memcpy(reply + at, text, n);
  reply[at + n] = 0;
}

// The value cell is chosen by the row's type and the wire width. A float-reply field gets the
// integer cell converted to float. A 4-byte field gets the raw float or int bits. 2- and 1-byte
// fields use h or b only for out_i16 and out_u8, and otherwise truncate i.
void put_value(uint8_t* reply, const ar_wire_arg& at, ar_type type, const decoded_call::out_cell& v) {
  if (at.offset < AR_REPLY_DATA || at.offset + at.width > AR_REPLY_STATUS) return;
  const bool real = type == ar_type::out_f32 || type == ar_type::f32;
  if (at.kind == ar_wire::reply_float) {
    putf(reply, at.offset, static_cast<float>(v.i));
  } else if (at.width == 4) {
    memcpy(reply + at.offset, real ? static_cast<const void*>(&v.f) : static_cast<const void*>(&v.i), 4);
  } else if (at.width == 2) {
    const int16_t h = static_cast<int16_t>(type == ar_type::out_i16 ? v.h : v.i);
    memcpy(reply + at.offset, &h, 2);
  } else if (at.width == 1) {
    reply[at.offset] = static_cast<uint8_t>(type == ar_type::out_u8 ? v.b : v.i);
  }
}

}  // namespace

void send_reply(const call_context& c, const ar_layout* l, uint8_t* reply, int type, int count) {
  // Calls of this process get no reply.
  if (!c.remote) return;
  if (reply_sink) {
    reply_sink(c.source, reply);
    return;
  }
  // This is set before the send so that conversion during ncom_send_to can find the reply's
  // layout, type and count.
  answering = l;
  answering_type = type;
  answering_count = count;
  // Replies go as message type 4, where calls go as 3.
  ncom_send_to(c.source, proto_get(PROTO_AR), 4, reply, AR_REPLY_BLOCK_SIZE);
  answering = nullptr;
}

void new_reply(const call_context& c, uint8_t* reply) {
  memset(reply, 0, AR_REPLY_BLOCK_SIZE);
  // Bytes 4..7 of the call, its request word, become the reply's first word, by which the caller
  // matches the reply to its call.
  memcpy(reply, c.block + 4, 4);
}

void answer(const call_context& c, const ar_layout& l, const ar_row& row, decoded_call& d, intptr_t result) {
  // Layouts without an answer, and local calls, send nothing.
  if (l.answer == ar_answer::none || !c.remote) return;
  uint8_t reply[AR_REPLY_BLOCK_SIZE];
  new_reply(c, reply);
  // Outputs are placed by argument index, since the layout's args line up with the row's.
  for (int i = 0; i < ar_arg_count(row); ++i) {
    const ar_wire_arg& a = l.args[i];
    if (a.kind != ar_wire::reply && a.kind != ar_wire::reply_float) continue;
    if (row.args[i].type == ar_type::out_text) {
      put_text(reply, a.offset, a.width, d.out_text[i]);
    } else {
      put_value(reply, a, row.args[i].type, d.outs[i]);
    }
  }
  switch (l.answer) {
    case ar_answer::result:
      // A text result is the routine's returned pointer. A float result arrives as its bit pattern
      // in the low 32 bits of result, e.g. 1.0f comes as 0x3F800000 and is copied back into v.f.
      if (row.result == ar_result::text) {
        put_text(reply, l.result.offset, l.result.width, reinterpret_cast<const char*>(result));
      } else {
        decoded_call::out_cell v{};
        if (row.result == ar_result::f32) {
          const uint32_t bits = static_cast<uint32_t>(result);
          memcpy(&v.f, &bits, 4);
        } else {
          v.i = static_cast<int32_t>(result);
        }
        put_value(reply, l.result, row.result == ar_result::f32 ? ar_type::f32 : ar_type::i32, v);
      }
      // With a result, the status word is the layout's fixed status.
      put32(reply, AR_REPLY_STATUS, l.status);
      break;
    // For status answers, the routine's result itself becomes the status.
    case ar_answer::status: put32(reply, AR_REPLY_STATUS, static_cast<int32_t>(result)); break;
    case ar_answer::fixed_status: put32(reply, AR_REPLY_STATUS, l.status); break;
    default: break;
  }
  send_reply(c, &l, reply);
}

// type and count are written even when no reply is being sent.
const ar_layout* reply_being_sent(int* type, int* count) {
  *type = answering_type;
  *count = answering_count;
  return answering;
}

// Only the layout is cleared. Type, count and the sink keep their values.
void reset_replies() { answering = nullptr; }

}  // namespace kx_remote

// Once a sink is installed, every remote reply goes to it instead of ncom, and a null sink returns
// replies to ncom.
void KX_remote_set_reply_sink(void (*sink)(int, const uint8_t*)) { kx_remote::reply_sink = sink; }
