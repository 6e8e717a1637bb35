// libFuzzer target: the real listener on loopback, its accept and its
// handshake slots. Each input is a program of clients that connect, send
// handshake bytes whole, in pieces or not at all, and vanish, while the
// listener's clock jumps ahead by chosen steps. Whatever they do, nothing
// crashes, and once every client is gone and the handshake time has passed
// no slot is held.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "channels/comm/comm_error.h"
#include "channels/comm/comm_peer_test_support.h"
#include "channels/comm/comm_socket.h"
#include "channels/comm/net_config.h"
#include "channels/comm/net_layer.h"
#include "support/util/fuzz_input.h"
#include "support/util/msg.h"

namespace {

using peer_test::connect_body;
using peer_test::frame;
using peer_test::free_port;

constexpr int kClients = 24;
int64_t fake_ms = 1000000;
int64_t fake_clock() { return fake_ms; }
int listen_port = 0;

// Closing with a reset leaves no connection waiting out its time on either
// end, so a million inputs do not use up the loopback's ports.
void reset_on_close(int fd) {
  const linger l{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
}

bool set_up() {
  msg_error_hook = fuzz_print;
  // Output on, to nowhere: what a peer's bytes make the library report
  // passes the summariser of repeated reports.
  comm_set_error_output(1, [](const char*) {});
  ncfg_set_hostname_for_tests("fuzzhost");
  listen_port = free_port();
  const std::string net = "alpha 1 127.0.0.1 TCP_" + std::to_string(listen_port) + "\npeer 2 127.0.0.1 TCP_" +
                          std::to_string(free_port()) + "\n";
  fuzz_write_file("input", reinterpret_cast<const uint8_t*>(net.data()), net.size());
  if (!ncfg_read_file(fuzz_temp_dir().c_str(), "input")) abort();
  ncfg_set_procname("alpha");
  netl_set_clock_for_tests(fake_clock);
  if (!netl_init() || !netl_own_tcp()) abort();
  // Accepted connections take this from the listening socket.
  reset_on_close(netl_own_tcp()->socket);
  return true;
}

void pass() {
  comm_select(false);
  netl_accept_connection();
}

// The listed peer's handshake, as a peer of the wire format sends it, with
// or without the body that names its datagram end point.
std::vector<uint8_t> handshake(uint8_t nickname, bool with_body) {
  return with_body ? frame(61, 1, nickname, 1, connect_body("peer", "127.0.0.1", 9))
                   : frame(60, 1, nickname, 1, {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = set_up();
  (void)ready;
  fuzz_reader in{data, size};
  std::vector<int> clients;
  int steps = 0;
  while (in.more() && steps++ < 64) {
    const uint8_t op = in.byte();
    const size_t k = clients.empty() ? 0 : in.byte() % clients.size();
    switch (op % 5) {
      case 0:
        if (clients.size() < kClients) {
          const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
          reset_on_close(fd);
          sockaddr_in a{};
          a.sin_family = AF_INET;
          a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
          a.sin_port = htons(static_cast<uint16_t>(listen_port));
          connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
          clients.push_back(fd);
        }
        break;
      case 1:
        if (!clients.empty()) {
          size_t n = in.byte() | static_cast<size_t>(in.byte() & 3) << 8;
          n = std::min(n, size - in.at);
          send(clients[k], data + in.at, n, MSG_NOSIGNAL | MSG_DONTWAIT);
          in.at += n;
        }
        break;
      case 2:
        if (!clients.empty()) {
          close(clients[k]);
          clients.erase(clients.begin() + static_cast<long>(k));
        }
        break;
      case 3:
        fake_ms += in.byte() * 25;
        break;
      default:
        if (!clients.empty()) {
          const uint8_t how = in.byte();
          const std::vector<uint8_t> bytes = handshake(how & 1 ? 2 : how >> 1, (how & 2) == 0);
          // The whole handshake, or a piece of it that leaves the rest unsaid.
          const size_t n = how >= 0xf0 ? bytes.size() : std::min<size_t>(bytes.size(), how * 4u);
          send(clients[k], bytes.data(), n, MSG_NOSIGNAL | MSG_DONTWAIT);
        }
        break;
    }
    pass();
  }
  for (int fd : clients) close(fd);
  for (int i = 0; i < 8; ++i) {
    fake_ms += 10000;
    pass();
  }
  if (netl_slots_in_use() != 0) abort();
  // Whatever was admitted goes, so the next input starts alike.
  netl_disconnect(2, 2);
  return 0;
}
