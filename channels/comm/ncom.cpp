/*
 * Keeps whether the library is started and the own nickname, and runs the other layers in order:
 * ncom_init reads the network file and chooses the own process, ncom_connect_all builds the mesh,
 * sends and polls go through the message and network layers, and ncom_close tells connected peers,
 * disconnects and resets the tables so init can run again. Before init succeeds, the calls return
 * 2, false or 0 without touching the network.
 */
#include "channels/comm/ncom.h"

#include <csignal>

#include "channels/comm/chan_msg.h"
#include "channels/comm/comm_error.h"
#include "channels/comm/comm_proto.h"
#include "channels/comm/net_config.h"
#include "channels/comm/net_layer.h"

namespace {

bool initialised = false;
// 255 means no own process, the value ncfg_own_nick gives before a row is chosen.
int my_nick = 255;

}  // namespace

bool comm_winsock_startup() {
  // A peer that goes away must give an error on send, never end the run.
  signal(SIGPIPE, SIG_IGN);
  return true;
}

bool ncom_is_initialised() { return initialised; }
int ncom_my_nickname() { return my_nick; }

bool ncom_init(const char* directory, const char* network_file, const char* process_name) {
  if (!ncfg_read_file(directory, network_file)) return false;
  const bool chosen = ncfg_set_procname(process_name);
  // Error 4: the name is not in the file, but the single row on this machine was chosen; startup
  // goes on with it, and init returns false to tell the caller.
  if (!chosen && comm_last_error() != 4) return false;
  my_nick = ncfg_own_nick();
  initialised = true;
  cmsg_init();
  return chosen;
}

bool ncom_set_options(bool on, uint8_t bits) {
  netl_set_options(on, bits);
  return true;
}

bool ncom_connect_all() {
  if (!initialised || !netl_init()) return false;
  ncfg_rewind();
  uint8_t nick = 0;
  int processes = 0;
  while (ncfg_next_nickname(&nick)) {
    ++processes;
    // Only the lower nickname of a pair dials, so each pair is dialed from one side.
    if (nick < my_nick) netl_connect(nick, 2);
    if (nick != my_nick) netl_poll(false);
  }
  // The count includes the own row: with 4 processes, 3 connections mean done; otherwise one more
  // poll, then the same test.
  if (netl_count_connected() >= processes - 1) return true;
  netl_poll(false);
  return netl_count_connected() >= processes - 1;
}

uint8_t ncom_send_to(int nickname, int kind, int type, const uint8_t* bytes, int length) {
  if (!initialised) return 2;
  return static_cast<uint8_t>(cmsg_send_to(nickname, kind, type, bytes, length));
}

uint8_t ncom_send_all(int kind, int type, const uint8_t* bytes, int length) {
  if (!initialised) return 2;
  return static_cast<uint8_t>(cmsg_send_all(kind, type, bytes, length));
}

bool ncom_poll() {
  if (!initialised) return false;
  netl_poll(true);
  bool any = false;
  for (int n = 0; n < NCFG_MAX_PROCS; ++n) {
    if (n == my_nick || netl_state_quiet(n, EP_TCP) != EP_CONNECTED) continue;
    if (netl_read_from(n, 2, 0, cmsg_handle)) any = true;
  }
  return any;
}

int ncom_flush() {
  if (initialised) netl_poll(false);
  return 2;
}

int ncom_wait() {
  if (!initialised) return 0;
  netl_poll(true);
  return netl_count_connected();
}

void ncom_close() {
  if (!initialised) return;
  // Peers hear that we leave at once instead of waiting for empty reads.
  for (int n = 0; n < NCFG_MAX_PROCS; ++n) {
    if (n == my_nick || netl_state_quiet(n, EP_TCP) != EP_CONNECTED) continue;
    // A MSG_ERROR header with the own nickname and no data serves as the notice of leaving.
    if (netl_put_hdr_to(n, EP_TCP, MSG_ERROR, my_nick) && netl_put_data_to(n, EP_TCP, nullptr, 0)) {
      netl_send_to(n, EP_TCP);
    }
  }
  for (int n = 0; n < NCFG_MAX_PROCS; ++n) netl_disconnect(n, 2);
  netl_shutdown();
  ncfg_reset();
  proto_reset();
  initialised = false;
  my_nick = 255;
}

void ncom_set_protocols(int cm, int qc, int fc, int ar, int ae) { proto_set(cm, fc, qc, ar, ae); }
