/*
 * Takes action-routine calls and replies from peers, checks them, and runs each call through its
 * layout and table row. The same routines serve the rest of the program through KX_remote_table. A
 * peer's call is copied into a fixed block and dispatched. While it runs, received_call is set, so
 * the routine can tell it came from a peer. Registering the handlers binds message types 3, 4 and
 * 5 to their receive and byte-order routines.
 */
#include "channels/comm/remote_ar.h"

#include <cstring>

#include "channels/comm/actions_service.h"
#include "channels/comm/chan_msg.h"
#include "channels/comm/comm_error.h"
#include "channels/comm/net_config.h"
#include "channels/comm/remote_decode.h"
#include "channels/comm/remote_events.h"
#include "channels/comm/remote_layouts.h"
#include "channels/comm/remote_reply.h"
#include "channels/comm/remote_send.h"
#include "channels/comm/remote_special.h"
#include "kernel/events/events.h"
#include "kernel/main/runtime_flags.h"
#include "support/util/msg.h"
#include "support/util/msg_format.h"

using namespace kx_remote;

namespace {

// True only while KX_dispatch_ar_call runs a call from a peer; save_screen passes it on and
// KX_ar_call_from_peer reports it.
bool received_call = false;

// A layout handled by hand ends here; otherwise the call is decoded against its row, run, and
// answered with the result. A missing row or a failed decode drops the call unanswered.
void run_layout(const call_context& c, const ar_layout& l, const ar_layout* all, int count) {
  if (run_by_hand(c, l, all, count)) return;
  const ar_row* row = row_of(l.id);
  if (!row) return;
  decoded_call d;
  if (!decode(c, l, *row, d, gathered_text(c))) return;
  intptr_t result = 0;
  // The save-screen layout goes to the table's routine when one is set, given the first two
  // decoded texts.
  if (l.special == ar_special::save_screen && KX_remote_ar_table && KX_remote_ar_table->save_screen) {
    result = KX_remote_ar_table->save_screen(d.args[0].text, d.args[1].text);
  } else {
    result = run(*row, d.args);
  }
  answer(c, l, *row, d, result);
}

// Number 136 reaches the routine through the table, as every number does
// through its row.
int save_screen(const char* lu, const char* name) {
  int count = 0;
  const ar_layout* l = layouts_of(136, &count);
  const ar_row* row = l ? row_of(l->id) : nullptr;
  if (!row || !kx_actions) return 0;
  ar_value a[AR_MAX_ARGS] = {};
  a[0].text = lu;
  a[1].text = name;
  return static_cast<int>(kx_actions->KX_call_ar_row(*row, a, received_call));
}

}  // namespace

bool KX_ar_call_from_peer() { return received_call; }

void KX_dispatch_ar_call(const uint8_t* block, int received, bool remote, int source) {
  received_call = remote;
  if (KX_trace_logic) {
    KX_print_trace_prefix();
    KX_MSG_TRACE(5, 2, "== REMOTE AR CALL ==> \n");
  }
  // The routine's number is the block's first 32-bit word.
  const call_context c{block, received, get32(block, 0), source, remote};
  const ar_layout* l = layout_for(c.number, block, false);
  int count = 0;
  const ar_layout* all = layouts_of(c.number, &count);
  if (l && kx_actions) run_layout(c, *l, all, count);
  // Cleared afterwards, so a local call that follows is not taken for a peer's.
  received_call = false;
}

int KX_recv_ar_call(int nickname, const uint8_t*, uint8_t* body, int length) {
  // A body under 8 bytes is dropped, reported through the per-peer summary of repeated reports.
  if (!body || length < 8) {
    say_about_peer(nickname, "Run error : short action-routine calls dropped",
                   msg_format("Run error : an action-routine call of %d bytes from %s is too short; it is dropped\n",
                              length, ncfg_shown_name(nickname)));
    return 0;
  }
  // Only processes of the network file reach this far; still, a call under
  // the own nickname or a free row's is nobody's.
  if (nickname == ncfg_own_nick() || !ncfg_name_by_nick(nickname) || !*ncfg_name_by_nick(nickname)) {
    KX_PRINT_ERROR("Run error : an action-routine call from an unknown process (%d) is dropped\n", nickname);
    return 0;
  }
  // The block starts zeroed; a shorter body leaves its tail zero, and a longer one is cut to
  // AR_CALL_BLOCK_SIZE.
  uint8_t block[AR_CALL_BLOCK_SIZE] = {};
  const int n = length < AR_CALL_BLOCK_SIZE ? length : AR_CALL_BLOCK_SIZE;
  memcpy(block, body, static_cast<size_t>(n));
  KX_dispatch_ar_call(block, n, true, nickname);
  return 1;
}

int KX_recv_ar_reply(int nickname, const uint8_t*, uint8_t* body, int length) {
  // This system has no interpreter to hand answers to; a short reply is
  // still reported, as any malformed message is.
  if (!body || length < 4) {
    say_about_peer(nickname, "Run error : short action-routine replies dropped",
                   msg_format("Run error : an action-routine reply of %d bytes from %s is too short; it is dropped\n",
                              length, ncfg_shown_name(nickname)));
  }
  // Replies are never handled here, so every reply yields 0.
  return 0;
}

void KX_register_remote_handlers() {
  cmsg_set_recv_handler(3, KX_recv_ar_call);
  cmsg_set_swap_handler(3, swap_ar_call_message);
  cmsg_set_recv_handler(5, KX_recv_remote_event);
  cmsg_set_swap_handler(5, swap_event_message);
  cmsg_set_recv_handler(4, KX_recv_ar_reply);
  cmsg_set_swap_handler(4, swap_ar_reply_message);
}

const Remote_Ar_Table KX_remote_table = {
    .register_remote_handlers = KX_register_remote_handlers,
    .send_remote_event = KX_send_remote_event,
    .enable_event_broadcast = KX_enable_event_broadcast,
    .save_screen = save_screen,
};

// Clears the flag and the per-peer reports, events, gatherings, sent calls and replies, so each
// test starts alike.
void KX_remote_reset_for_tests() {
  received_call = false;
  comm_end_peer_reports();
  reset_events();
  reset_gatherings();
  reset_sent_calls();
  reset_replies();
}
