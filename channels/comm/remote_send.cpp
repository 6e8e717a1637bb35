/*
 * Packs and sends this process's calls to a peer and keeps a ring of the last 32 calls sent. A
 * reply can then be converted by the layout of the call it answers. KX_pack_ar_call lays arguments
 * into a call block by the layout whose id matches the row. KX_send_ar_call records the nickname,
 * request word and number, then sends the block. layout_of_sent_call finds that record again.
 * sim_split_node_name splits a "node!name" text into a nickname and the rest.
 */
#include "channels/comm/remote_send.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

#include "channels/comm/chan_msg.h"
#include "channels/comm/comm_proto.h"
#include "channels/comm/ncom.h"
#include "channels/comm/net_config.h"
#include "channels/comm/remote_ar.h"
#include "channels/comm/remote_layouts.h"

using namespace kx_remote;

namespace {

// Calls sent, so that a reply is converted by the call it answers.
struct sent_call {
  // Number 0 marks an unused slot, which layout_of_sent_call skips.
  int nickname = -1;
  uint32_t request = 0;
  int number = 0;
};
// The array is a ring, so the 33rd call overwrites the first. A reply that arrives after 32 later
// sends finds no layout.
sent_call sent_calls[32];
int next_sent = 0;

}  // namespace

void KX_send_ar_call(const uint8_t* block, int nickname) {
  // The sender converts its byte order by the same layouts.
  if (cmsg_get_swap_handler(3) != swap_ar_call_message) KX_register_remote_handlers();
  // The request word at 4 and the number at 0 are read in this machine's order, before the block
  // is handed to ncom.
  sent_calls[next_sent] = {nickname, get<uint32_t>(block, 4), get32(block, 0)};
  next_sent = (next_sent + 1) % static_cast<int>(sizeof sent_calls / sizeof sent_calls[0]);
  ncom_send_to(nickname, proto_get(PROTO_AR), 3, block, AR_CALL_BLOCK_SIZE);
}

// Returns false when the number has no layout for the row's id. The block is then left untouched.
bool KX_pack_ar_call(const ar_row& row, int number, const ar_value* args, uint8_t* block) {
  int count = 0;
  const ar_layout* l = layouts_of(number, &count);
  for (int i = 0; l && i < count; ++i) {
    if (l[i].id == row.id) {
      l = &l[i];
      break;
    }
  }
  // When the loop finds no match, l still points at the first layout, whose id differs, so this
  // check covers that case too.
  if (!l || l->id != row.id) return false;
  memset(block, 0, AR_CALL_BLOCK_SIZE);
  put32(block, 0, number);
  // The sending thread's id becomes the request word that the reply echoes.
  put32(block, 4, static_cast<int32_t>(syscall(SYS_gettid)));
  for (int i = 0; i < ar_arg_count(row); ++i) {
    const ar_wire_arg& a = l->args[i];
    const ar_value& v = args[i];
    // Wire kinds not listed here leave their bytes zero.
    switch (a.kind) {
      case ar_wire::text:
      case ar_wire::base_name: put_text_field(block, a.offset, a.width, v.text); break;
      case ar_wire::word:
        if (row.args[i].type == ar_type::f32) {
          putf(block, a.offset, v.f);
        } else {
          put32(block, a.offset, v.i);
        }
        break;
      case ar_wire::half: {
        const int16_t h = static_cast<int16_t>(v.i);
        memcpy(block + a.offset, &h, 2);
        break;
      }
      case ar_wire::byte:
      case ar_wire::sbyte: block[a.offset] = static_cast<uint8_t>(v.i); break;
      // An integer argument is sent as a float, e.g. 3 goes as 3.0f.
      case ar_wire::float_int: putf(block, a.offset, static_cast<float>(v.i)); break;
      case ar_wire::float64: memcpy(block + a.offset, &v.d, sizeof v.d); break;
      default: break;
    }
  }
  // Example: two indices {a, b} give 1040 = b, 1044 = a and 1048 = -1. One index {a} gives a, 0,
  // 0. No indices give 0, 0, 0.
  if (l->special == ar_special::connect_plug) {
    // The indices go last dimension first; slots no index fills hold -1,
    // except that a single index leaves the other two 0.
    const auto* indices = static_cast<const ar_indices*>(args[5].data);
    const int n = indices ? indices->count : 0;
    for (int s = 0; s < 3; ++s) put32(block, 1040 + 4 * s, n <= 1 ? 0 : -1);
    for (int d = 0; d < n && d < 3; ++d) put32(block, 1040 + 4 * (n - 1 - d), indices->index[d]);
    put32(block, 1052, args[6].i);
  }
  return true;
}

// For a known node, the text is cut to the part after '!'. For an unknown node, the '!' is put
// back and the nickname set to 255. Both cases return true. False comes only for a null text or
// one without '!'.
bool sim_split_node_name(char* text, uint8_t* nickname) {
  if (!text) return false;
  char* bang = strchr(text, '!');
  if (!bang) return false;
  *bang = 0;
  uint8_t nick = 255;
  if (ncfg_get_nickname(text, &nick)) {
    *nickname = nick;
    memmove(text, bang + 1, strlen(bang + 1) + 1);
  } else {
    *bang = '!';
    *nickname = 255;
  }
  return true;
}

namespace kx_remote {

// The first matching slot in array order wins. The number's first layout is returned, not one
// chosen by selector.
const ar_layout* layout_of_sent_call(int nickname, uint32_t request) {
  for (const sent_call& s : sent_calls) {
    if (s.nickname == nickname && s.request == request && s.number) {
      int n = 0;
      return layouts_of(s.number, &n);
    }
  }
  return nullptr;
}

// Empties every slot and restarts the ring at slot 0.
void reset_sent_calls() {
  for (sent_call& s : sent_calls) s = sent_call{};
  next_sent = 0;
}

}  // namespace kx_remote
