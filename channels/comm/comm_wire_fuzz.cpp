// libFuzzer target: any bytes from a peer, as a stream of framed messages on
// an admitted connection, as datagrams, and as a connection's first message
// (the handshake), through the library's reading and dispatch.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "channels/comm/chan_msg.h"
#include "channels/comm/comm_chan.h"
#include "channels/comm/comm_error.h"
#include "channels/comm/comm_socket.h"
#include "channels/comm/def_parse.h"
#include "channels/comm/net_config.h"
#include "channels/comm/net_layer.h"
#include "support/util/fuzz_input.h"
#include "support/util/msg.h"

namespace {

bool set_up() {
  msg_error_hook = fuzz_print;
  // Output on, to nowhere: what a peer's bytes make the library report
  // passes the summariser of repeated reports.
  comm_set_error_output(1, [](const char*) {});
  ncfg_set_hostname_for_tests("fuzzhost");
  const char net[] = "alpha 1 0.0.0.0 TCP_1\npeer 2 0.0.0.0 TCP_2\n";
  fuzz_write_file("input", reinterpret_cast<const uint8_t*>(net), sizeof net - 1);
  if (!ncfg_read_file(fuzz_temp_dir().c_str(), "input")) abort();
  ncfg_set_procname("alpha");
  netl_start_without_listeners();
  cmsg_init();
  const char chan[] = "SCOPE SESSION\nCONSUMERS alpha\nPRODUCER peer\nTYPE QUEUED\nv 3 F\nn 2 S\nd 1 D\n";
  fuzz_write_file("input.OBL", reinterpret_cast<const uint8_t*>(chan), sizeof chan - 1);
  const std::string dir = fuzz_temp_dir();
  // chsp_load reads <dir>/<name>.CHA: the name "input" with ".OBL" is not it,
  // so the record is filled by hand from the same text.
  Comm_Chan* channel = chan_create("Gauge");
  if (!pars_read_file(PARS_CHANNEL_FILE, (dir + "/input.OBL").c_str(), channel) || !chan_storage_init(channel)) abort();
  chan_tbl_register(nullptr, channel, 0);
  return true;
}

void pump(Net_Endpoint* ep) {
  for (int i = 0; i < 4096; ++i) {
    comm_select(false);
    if (!comm_is_ready(ep->socket)) break;
    if (netl_read(ep, 0, cmsg_handle) < 0) break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = set_up();
  (void)ready;
  if (size < 1) return 0;
  const uint8_t mode = data[0] % 3;
  ++data;
  --size;
  int pair[2];
  if (socketpair(AF_UNIX, mode == 1 ? SOCK_DGRAM : SOCK_STREAM, 0, pair) != 0) return 0;
  auto* ep = new Net_Endpoint;
  ep->socket = pair[0];
  ep->kind = mode == 1 ? EP_UDP : EP_TCP;
  ep->state = EP_CONNECTED;
  ep->nick = mode == 2 ? -1 : 2;
  comm_watch(pair[0]);
  if (mode == 1) {
    // Each datagram: a one-byte length, then that many bytes.
    size_t at = 0;
    while (at < size) {
      const size_t n = std::min<size_t>(data[at], size - at - 1);
      send(pair[1], data + at + 1, n, MSG_DONTWAIT);
      at += 1 + n;
    }
  } else if (size) {
    send(pair[1], data, std::min<size_t>(size, 100000), MSG_DONTWAIT);
  }
  close(pair[1]);
  if (mode == 2) {
    if (netl_take_slot(ep)) {
      for (int i = 0; i < 8; ++i) {
        comm_select(false);
        netl_accept_connection();
      }
    } else {
      netl_close_ep(ep);
      delete ep;
    }
    // Whatever was admitted goes, so the next input starts alike.
    netl_disconnect(2, 2);
  } else {
    pump(ep);
    netl_close_ep(ep);
    delete ep;
  }
  if (Comm_Chan* c = chan_find_session("Gauge")) {
    while (chan_advance(c)) {
    }
  }
  return 0;
}
