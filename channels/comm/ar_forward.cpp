/*
 * Decides whether an action-routine call leaves this process. KX_forward_ar_call hands every call
 * to the test forwarder when one is set, and otherwise to forward. forward packs a block by the
 * number's layout, or fills only the names when no layout fits. It then reads the process nickname
 * from the routing name and sends the block. Non-zero means the call was handled, by sending or by
 * a message.
 */
#include "channels/comm/ar_forward.h"

#include <cstdio>
#include <cstring>

#include "channels/comm/actions_service.h"
#include "channels/comm/comm_setup.h"
#include "channels/comm/remote_ar.h"
#include "support/util/msg.h"

KX_ar_forwarder_fn KX_ar_forwarder = nullptr;
const kx_actions_service* kx_actions = nullptr;

namespace {

// The names of a routine no layout places: by its form.
void names_of(const ar_row& row, const ar_value* args, const char** lu, const char** name) {
  *lu = *name = nullptr;
  if (row.form == ar_form::frame_object) {
    *lu = args[0].text;
    *name = args[1].text;
  } else if (row.form == ar_form::crt) {
    *lu = args[0].text;
  } else if (row.form == ar_form::path) {
    *name = args[0].text;
  }
}

int forward(const ar_row& row, const ar_value* args) {
  if (!KX_comm_initialised() || KX_ar_call_from_peer()) return 0;
  // The row's forward number wins over its first peer number; with forward 0, the number reaches
  // only the packing and the refusal message.
  const int number = row.forward ? row.forward : row.numbers[0].number;
  uint8_t block[AR_CALL_BLOCK_SIZE];
  const bool packed = KX_pack_ar_call(row, number, args, block);
  if (!packed) {
    memset(block, 0, sizeof block);
    const char *lu, *name;
    names_of(row, args, &lu, &name);
    if (lu) snprintf(reinterpret_cast<char*>(block + AR_BLOCK_LU), 256, "%s", lu);
    if (name) snprintf(reinterpret_cast<char*>(block + AR_BLOCK_NAME), 256, "%s", name);
  }
  char* lu = reinterpret_cast<char*>(block + AR_BLOCK_LU);
  char* name = reinterpret_cast<char*>(block + AR_BLOCK_NAME);
  char* routing = *lu ? lu : name;
  if (!*routing) return 0;
  uint8_t nickname = 255;
  if (!sim_split_node_name(routing, &nickname)) return 0;
  // A split that succeeds yet leaves the starting 255 is reported as a bad process name.
  if (nickname == 255) {
    KX_MSG_ERROR(31, 4, "Run error : Invalid KIVO Process Name [%s]\n", routing);
    return 1;
  }
  // Unpacked calls and rows without a forward number are refused but still return 1, so they do
  // not run here either.
  if (!packed || !row.forward) {
    KX_MSG_ERROR(5, 3, "This remote action routine call is not supported. AR class %d, LU = %s, NAME = %s\n", number,
                 lu, name);
    return 1;
  }
  KX_send_ar_call(block, nickname);
  return 1;
}

}  // namespace

int KX_forward_ar_call(const ar_row& row, const ar_value* args) {
  if (KX_ar_forwarder) return KX_ar_forwarder(row, args);
  return forward(row, args);
}
