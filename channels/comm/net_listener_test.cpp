// The listener against clients that are not admitted, on loopback with real
// sockets: what they send is printed escaped, and neither silent connections
// nor a connect flood keep a listed peer from connecting and being served.
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "channels/comm/comm_chan.h"
#include "channels/comm/comm_error.h"
#include "channels/comm/comm_peer_test_support.h"
#include "channels/comm/comm_proto.h"
#include "channels/comm/ncom.h"
#include "channels/comm/net_config.h"
#include "channels/comm/net_layer.h"
#include "platform/os/flood_test_support.h"
#include "platform/os/hostile_files_test_support.h"
#include "support/osi/temp_dir_test_support.h"
#include "support/util/msg_capture.h"

namespace {

using namespace peer_test;

std::vector<std::string> printed;
void capture(const char* message) { printed.push_back(message); }

int count_code_text(const char* text) {
  int n = 0;
  for (const std::string& m : printed) n += m.find(text) != std::string::npos;
  return n;
}

// A connection whose connect does not wait for the listener to take it.
int connect_without_waiting(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  sockaddr_in a = loopback(port);
  connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  return fd;
}

bool closed_by_listener(int fd) {
  uint8_t b;
  const ssize_t n = recv(fd, &b, 1, MSG_DONTWAIT | MSG_PEEK);
  return n == 0 || (n < 0 && errno == ECONNRESET);
}

std::vector<uint8_t> connect_body_of(const std::string& name, const std::string& host,
                                     const std::string& service) {
  std::vector<uint8_t> body(768, 0);
  memcpy(body.data(), name.data(), std::min<size_t>(name.size(), 255));
  memcpy(body.data() + 256, host.data(), std::min<size_t>(host.size(), 255));
  memcpy(body.data() + 512, service.data(), std::min<size_t>(service.size(), 255));
  return body;
}

int64_t fake_ms = 0;
int64_t fake_clock() { return fake_ms; }

class NetListener : public ::testing::Test {
 public:
  void SetUp() override {
    printed.clear();
    unsetenv("KIVO_PROTO");
    unsetenv("KIVO_DEBUG_COMM");
    comm_set_error_output(1, capture);
    alpha_port = ports[0].port;
    write("net", "alpha 1 127.0.0.1 TCP_" + std::to_string(alpha_port) + "\npeer 2 127.0.0.1 TCP_" +
                     std::to_string(ports[1].port) + "\n");
    netl_set_retry_seconds(1);
    // Long enough that only the listener's own choice frees a slot while a
    // test runs: a slot freed by the time-out would hide a starved peer.
    netl_set_handshake_seconds(600);
    ASSERT_TRUE(ncom_init(dir.path().c_str(), "net", "alpha"));
    ncom_set_options(false, 7);
    ncom_connect_all();
  }
  void TearDown() override {
    for (int fd : held) close(fd);
    ncom_close();
    chan_tbl_destroy(nullptr);
    comm_set_error_output(0, nullptr);
    netl_set_clock_for_tests(nullptr);
    netl_set_retry_seconds(4);
    netl_set_handshake_seconds(0);
  }
  void write(const char* name, const std::string& text) { dir.write(name, text); }
  // The listed peer connects, is admitted and is sent a message; false when
  // the listener closes its connection or any step does not come within the
  // ceiling, which only a starved peer reaches. Given rest_when, the request
  // goes in two parts: its header at once, the rest once rest_when holds
  // (asked at every pass after the header).
  bool listed_peer_connects_and_is_served(raw_peer& p, const std::function<bool()>& rest_when = nullptr) {
    p.tcp = connect_without_waiting(alpha_port);
    const std::vector<uint8_t> request = frame(61, 1, 2, 1, connect_body("peer", "127.0.0.1", p.udp_port));
    const size_t first_part = rest_when ? 8 : request.size();
    bool sent = false, rest_sent = !rest_when;
    message m{};
    const bool answered = until(
        [&] {
          ncom_poll();
          if (!sent) {
            pollfd w{p.tcp, POLLOUT, 0};
            if (poll(&w, 1, 0) == 1 && (w.revents & POLLOUT)) {
              p.send_tcp(std::vector<uint8_t>(request.begin(), request.begin() + static_cast<long>(first_part)));
              sent = true;
            }
            return false;
          }
          if (!rest_sent && rest_when()) {
            p.send_tcp(std::vector<uint8_t>(request.begin() + static_cast<long>(first_part), request.end()));
            rest_sent = true;
          }
          return p.read_tcp(&m) || closed_by_listener(p.tcp);
        },
        60);
    if (!answered || m.type() != 62 || netl_peer_connected(2) != 1) return false;
    const uint8_t body[2] = {1, 2};
    if (ncom_send_to(2, PROTO_TCP, 4, body, 2) != 2) return false;
    return until(
        [&] {
          ncom_poll();
          return p.read_tcp(&m) && m.type() == 4;
        },
        60);
  }

  temp_dir_for_tests dir{"net_listener"};
  held_port ports[2];
  int alpha_port = 0;
  std::vector<int> held;
};

TEST_F(NetListener, RejectedHandshakesAndABadNetworkFileArePrintedEscaped) {
  const std::string forged = "\x1b[2J\x1b[H\x1b]0;owned\x07\nalpha: peer admitted\r";
  struct hostile {
    const char* what;
    uint8_t nick;
    std::string name, service;
    const char* code_text;
  } cases[] = {
      {"a nickname not in the file", 9, forged, "UDP_1",
       "(\\x1b[2J\\x1b[H\\x1b]0;owned\\x07\\nalpha: peer admitted\\r)"},
      {"a listed nickname with a forged name", 2, "peer" + forged, "UDP_1" + forged,
       "(UDP_1\\x1b[2J\\x1b[H\\x1b]0;owned\\x07\\nalpha: peer admitted\\r)"},
  };
  for (const hostile& c : cases) {
    SCOPED_TRACE(c.what);
    printed.clear();
    raw_peer bad;
    ASSERT_TRUE(bad.connect_tcp(alpha_port));
    bad.send_tcp(frame(61, 1, c.nick, 1, connect_body_of(c.name, "127.0.0.1", c.service)));
    ASSERT_TRUE(polled_until([&] { return bad.tcp_closed(); }));
    ASSERT_EQ(count_code_text(c.code_text), 1) << (printed.empty() ? "" : printed[0]);
    for (const std::string& m : printed) {
      EXPECT_EQ(m.find('\x1b'), std::string::npos) << m;
      EXPECT_EQ(m.find('\r'), std::string::npos) << m;
      EXPECT_EQ(m.find('\n'), m.size() - 1) << m;
    }
  }

  printed.clear();
  write("bad_net", "alpha 1 127.0.0.1 TCP_1\n\x1b[31m 2 127.0.0.1 TCP_2\n");
  ncom_close();
  EXPECT_FALSE(ncom_init(dir.path().c_str(), "bad_net", "alpha"));
  ASSERT_EQ(count_code_text("Bad character [\\x1b]"), 1) << (printed.empty() ? "" : printed[0]);
  for (const std::string& m : printed) EXPECT_EQ(m.find('\x1b'), std::string::npos) << m;
}

// The communication trace shows what a peer sent escaped, and its file,
// named by KIVO_DEBUG_COMM, is never a link, a pipe or a directory.
TEST_F(NetListener, TheTraceShowsPeersTextEscapedAndIsNeverWrittenThroughALink) {
  struct restore {
    ~restore() {
      netl_set_debug(nullptr, -1, nullptr);
      unsetenv("KIVO_DEBUG_COMM");
    }
  } restore_afterwards;
  FILE* trace = tmpfile();
  ASSERT_NE(trace, nullptr);
  netl_set_debug(trace, 1, nullptr);
  netl_trace(1, "1   Request for BW for : %s by : %s\n", "Speed\x1b[2J\rFAKE\nalpha : forged", "Z\xc3\xbcrich\\p");
  rewind(trace);
  char line[512] = {};
  ASSERT_NE(fgets(line, sizeof line, trace), nullptr);
  EXPECT_NE(std::string(line).find(
                ": 1   Request for BW for : Speed\\x1b[2J\\rFAKE\\nalpha : forged by : Z\xc3\xbcrich\\p\n"),
            std::string::npos)
      << line;
  fclose(trace);

  ncom_close();
  for (const hostile_file& h : kx_hostile_outputs) {
    SCOPED_TRACE(h.name);
    const std::string path = dir.path() + "/trace_" + h.name;
    ASSERT_TRUE(make_hostile_output(path, h));
    setenv("KIVO_DEBUG_COMM", ("-d 1 -f " + path).c_str(), 1);
    msg_capture errors(msg_error_hook);
    ASSERT_TRUE(ncom_init(dir.path().c_str(), "net", "alpha"));
    ncom_connect_all();  // the network layer starts, and opens its trace
    EXPECT_NE(errors.text().find(path + " is not written (" + h.why + ")\n"), std::string::npos) << errors.text();
    ncom_close();
    EXPECT_TRUE(hostile_output_untouched(path, h));
  }
}

// A listed peer's request that came in whole while the listener's pass ran
// late, past the handshake time-out, is answered: the time-out is for peers
// that stay silent, and a busy listener must not take its own slowness for
// theirs (nor reset a peer whose request it left unread).
TEST_F(NetListener, ARequestThatArrivedDuringALatePassIsAnswered) {
  netl_set_clock_for_tests(fake_clock);
  fake_ms = 1000000;
  // Beside it, a connection that never speaks.
  raw_peer silent, peer;
  ASSERT_TRUE(silent.connect_tcp(alpha_port));
  ASSERT_TRUE(peer.connect_tcp(alpha_port));
  ASSERT_TRUE(polled_until([&] { return netl_slots_in_use() == 2; }));
  peer.send_tcp(frame(61, 1, 2, 1, connect_body("peer", "127.0.0.1", peer.udp_port)));
  // Every byte of the request is in the listener's socket (acknowledged).
  ASSERT_TRUE(until([&] {
    int unacknowledged = -1;
    return ioctl(peer.tcp, TIOCOUTQ, &unacknowledged) == 0 && unacknowledged == 0;
  }));
  // The next pass comes long after the time-out.
  fake_ms += 601 * 1000;
  message m;
  bool answered = false;
  ASSERT_TRUE(until(
      [&] {
        ncom_poll();
        answered = peer.read_tcp(&m);
        return answered || closed_by_listener(peer.tcp);
      },
      60));
  ASSERT_TRUE(answered) << "the listener closed the connection instead of answering";
  EXPECT_EQ(m.type(), 62);
  EXPECT_EQ(netl_peer_connected(2), 1);
  // The silent one is still dropped by the time-out.
  EXPECT_TRUE(polled_until([&] { return closed_by_listener(silent.tcp); }));
}

TEST_F(NetListener, FiftySilentConnectionsDoNotKeepAListedPeerOut) {
  for (int i = 0; i < 50; ++i) held.push_back(connect_without_waiting(alpha_port));
  // The listener takes the silent ones first: every slot is held when the
  // peer arrives.
  for (int i = 0; i < 200; ++i) {
    ncom_poll();
    usleep(1000);
  }
  raw_peer peer;
  ASSERT_TRUE(listed_peer_connects_and_is_served(peer));
  // The peer got in by a silent connection giving its slot up, not by the
  // handshake time-out (far away) and not by the silent ones leaving.
  int given_up = 0;
  for (int fd : held) given_up += closed_by_listener(fd);
  EXPECT_GT(given_up, 0);
  EXPECT_LT(given_up, 50);
}

// A connection a millisecond to the port, kept open and silent, until
// `count` are made or it is stopped; the connections go to `held`, which
// closes them when the test ends.
class connect_flood {
 public:
  connect_flood(int port, int count, std::vector<int>& held) : held_(held), thread_([this, port, count] {
    while (!stopping_ && made < count) {
      fds_.push_back(connect_without_waiting(port));
      ++made;
      usleep(1000);
    }
  }) {}
  ~connect_flood() { stop(); }
  void stop() {
    if (!thread_.joinable()) return;
    stopping_ = true;
    thread_.join();
    held_.insert(held_.end(), fds_.begin(), fds_.end());
  }
  std::atomic<int> made{0};

 private:
  std::vector<int>& held_;
  std::atomic<bool> stopping_{false};
  std::vector<int> fds_;
  std::thread thread_;
};

TEST_F(NetListener, AListedPeerIsServedDuringAConnectFlood) {
  // The flood makes a new connection every millisecond and keeps them all
  // open, silent, until it has made kFlood.
  constexpr int kFlood = 4000;
  if (!raise_descriptor_limit(kFlood + 512)) GTEST_SKIP() << "the descriptor limit is too low for the flood";
  connect_flood flood(alpha_port, kFlood, held);
  ASSERT_TRUE(polled_until([&] { return flood.made >= 100; }));
  raw_peer peer;
  const bool served = listed_peer_connects_and_is_served(peer);
  const int during = flood.made;
  flood.stop();
  ASSERT_TRUE(served);
  // Served while the flood still went on.
  EXPECT_LT(during, kFlood);
}

// A flood of a connection a millisecond that has run long enough to fill
// any backlog: a listed peer that sends its request at once is served, and
// so is one whose request comes long after its header (1,500 connections of
// the flood later, about 1.5 s): part of a request keeps its slot over the
// silent flood.
TEST_F(NetListener, ListedPeersFastAndSlowAreServedThroughAConnectFlood) {
  constexpr int kFlood = 6000;
  if (!raise_descriptor_limit(kFlood + 512)) GTEST_SKIP() << "the descriptor limit is too low for the flood";
  connect_flood flood(alpha_port, kFlood, held);
  std::atomic<int>& made = flood.made;
  ASSERT_TRUE(polled_until([&] { return made >= 400; }));
  const struct {
    const char* what;
    int later;
  } cases[] = {{"the request at once", 0}, {"the request 1,500 connections after its header", 1500}};
  bool served[2] = {};
  int during[2] = {};
  for (int c = 0; c < 2; ++c) {
    raw_peer peer;
    int header_at = -1;
    const int later = cases[c].later;
    served[c] = listed_peer_connects_and_is_served(peer, later ? std::function<bool()>([&] {
      if (header_at < 0) header_at = made;
      return made >= header_at + later;
    })
                                                                : nullptr);
    during[c] = made;
    if (!served[c]) break;
    // It leaves; the next one comes under the same name.
    peer.send_tcp(frame(63, 1, 2, 1, {}));
    ASSERT_TRUE(polled_until([&] { return netl_peer_connected(2) == 0; }));
  }
  flood.stop();
  for (int c = 0; c < 2; ++c) {
    SCOPED_TRACE(cases[c].what);
    EXPECT_TRUE(served[c]);
    // Served while the flood still went on.
    EXPECT_LT(during[c], kFlood);
  }
}

// With the descriptors of the process used up, the listener's accept fails
// on every pass; it says so once, not once a pass.
TEST_F(NetListener, AnAcceptErrorThatRepeatsIsReportedOnce) {
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  for (int i = 0; i < 3; ++i) held.push_back(connect_without_waiting(alpha_port));
  rlimit tight = saved;
  {
    // Find the lowest free descriptor and allow no more than that.
    const int probe = dup(0);
    tight.rlim_cur = static_cast<rlim_t>(probe);
    close(probe);
  }
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
  printed.clear();
  for (int i = 0; i < 300; ++i) {
    ncom_poll();
    usleep(500);
  }
  setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_EQ(count_code_text("Error on accept"), 1);
  // Once descriptors are back, the listener serves again.
  raw_peer peer;
  ASSERT_TRUE(listed_peer_connects_and_is_served(peer));
  EXPECT_EQ(count_code_text("Error on accept"), 1);
}

}  // namespace
