// The library against a peer written from the wire format with raw sockets,
// on loopback: handshakes both ways, framing, channel control and data in
// both byte orders, id requests, closing notices and hostile peers.
#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "channels/comm/chan_msg.h"
#include "channels/comm/comm_chan.h"
#include "channels/comm/comm_error.h"
#include "channels/comm/comm_peer_test_support.h"
#include "channels/comm/comm_proto.h"
#include "channels/comm/ncom.h"
#include "channels/comm/net_config.h"
#include "channels/comm/net_layer.h"
#include "support/osi/temp_dir_test_support.h"

namespace {

using namespace peer_test;

std::vector<int> codes;
void capture(const char*) { codes.push_back(comm_last_error()); }

bool has_code(int code) {
  for (int c : codes) {
    if (c == code) return true;
  }
  return false;
}

std::vector<uint8_t> bytes_of(const char* text) {
  return std::vector<uint8_t>(text, text + strlen(text) + 1);
}

// Big-endian bytes of a value, as a peer of that order writes them.
template <typename T>
void put_be(std::vector<uint8_t>& out, T value) {
  uint8_t raw[sizeof(T)];
  memcpy(raw, &value, sizeof raw);
  for (size_t i = sizeof raw; i-- > 0;) out.push_back(raw[i]);
}
template <typename T>
void put_le(std::vector<uint8_t>& out, T value) {
  uint8_t raw[sizeof(T)];
  memcpy(raw, &value, sizeof raw);
  out.insert(out.end(), raw, raw + sizeof raw);
}

// A block of channel Speed (d, rpm, count and b: a double, a float, a 16-bit
// integer and a byte) in the host's order or in the network's.
std::vector<uint8_t> speed_block(bool network_order, double d, float f, int16_t s, uint8_t last) {
  std::vector<uint8_t> out;
  const auto put = [&](auto value) { network_order ? put_be(out, value) : put_le(out, value); };
  put(d);
  put(f);
  put(s);
  out.push_back(last);
  return out;
}

std::vector<uint8_t> control(uint8_t op, const char* name, const char* local, int16_t id) {
  std::vector<uint8_t> body = {0, 1, op};
  const auto n = bytes_of(name), l = bytes_of(local);
  body.insert(body.end(), n.begin(), n.end());
  body.insert(body.end(), l.begin(), l.end());
  body.push_back(static_cast<uint8_t>(static_cast<uint16_t>(id) >> 8));
  body.push_back(static_cast<uint8_t>(id));
  body.push_back(0);
  body.push_back(0);
  return body;
}

int64_t fake_ms = 0;
int64_t fake_clock() { return fake_ms; }

class CommNetTest : public ::testing::Test {
 public:
  void SetUp() override {
    codes.clear();
    unsetenv("KIVO_COMM_SWAP");
    unsetenv("KIVO_PROTO");
    unsetenv("KIVO_DEBUG_COMM");
    comm_set_error_output(1, capture);
    alpha_port = ports[0].port;
    peer_port = ports[1].port;
    low_port = ports[2].port;
    write("net", "low 0 127.0.0.1 TCP_" + std::to_string(low_port) + "\nalpha 1 127.0.0.1 TCP_" +
                     std::to_string(alpha_port) + "\npeer 2 127.0.0.1 TCP_" + std::to_string(peer_port) +
                     "\nother 3 127.0.0.1 TCP_" + std::to_string(ports[3].port) + "\n");
    write("Speed.CHA", "SCOPE SESSION\nCONSUMERS peer\nPRODUCER alpha\nTYPE FAST\nd 1 D\nrpm 1 F\ncount 1 S\nb 1 C\n");
    write("Gauge.CHA", "SCOPE SESSION\nCONSUMERS alpha\nPRODUCER peer\nTYPE FAST\nv 1 F\nn 1 S\n");
    write("Log.CHA", "SCOPE SESSION\nCONSUMERS alpha\nPRODUCER peer\nTYPE QUEUED\nn 1 L\n");
    netl_set_retry_seconds(1);
    netl_set_handshake_seconds(1);
    ASSERT_TRUE(ncom_init(dir.path().c_str(), "net", "alpha"));
    ncom_set_options(false, 7);
    ncom_connect_all();
  }
  void TearDown() override {
    ncom_close();
    chan_tbl_destroy(nullptr);
    comm_set_error_output(0, nullptr);
    netl_set_clock_for_tests(nullptr);
    netl_set_retry_seconds(4);
    netl_set_handshake_seconds(10);
    unsetenv("KIVO_COMM_SWAP");
  }
  void write(const char* name, const std::string& text) { dir.write(name, text); }
  Comm_Chan* channel(const char* name) {
    Comm_Chan* c = chan_create_from_file(dir.path().c_str(), name, nullptr);
    EXPECT_NE(c, nullptr);
    EXPECT_TRUE(chan_tbl_register(nullptr, c, 0));
    return c;
  }
  // The peer "peer" (2) connects to alpha and is admitted.
  void connect_peer(raw_peer& p, uint8_t nick = 2, const char* name = "peer") {
    ASSERT_TRUE(p.connect_tcp(alpha_port));
    p.send_tcp(frame(61, 1, nick, 1, connect_body(name, "127.0.0.1", p.udp_port)));
    message m;
    ASSERT_TRUE(polled_until([&] { return p.read_tcp(&m); }));
    ASSERT_EQ(m.type(), 62);
    EXPECT_EQ(std::vector<uint8_t>(m.header, m.header + 8),
              (std::vector<uint8_t>{62, 1, 1, nick, 0, 0, 3, 0}));
    EXPECT_EQ(field(m.body, 0), "alpha");
    EXPECT_EQ(field(m.body, 1), "127.0.0.1");
    const std::string service = field(m.body, 2);
    ASSERT_EQ(service.rfind("UDP_", 0), 0u);
    p.connect_udp(atoi(service.c_str() + 4));
    EXPECT_EQ(netl_peer_connected(nick), 1);
  }
  // The peer announces that it writes a channel under an id; we record the
  // id before anything else.
  void peer_writes(raw_peer& p, Comm_Chan* c, int16_t id, uint8_t revision = 1) {
    p.send_tcp(frame(0, revision, 2, 1, control(1, c->name.c_str(), "", id)));
    ASSERT_TRUE(polled_until([&] { return proto_id_lookup(2, id) == c; }));
  }
  // A connected peer announces that it writes "Log" under id 4; the
  // library's echo is read. Null when no echo came.
  Comm_Chan* log_from_peer(raw_peer& p) {
    connect_peer(p);
    Comm_Chan* log = channel("Log");
    p.send_tcp(frame(0, 1, 2, 1, control(1, "Log", "", 4)));
    message echo;
    return next_tcp(p, &echo) ? log : nullptr;
  }
  // The library's connection to a peer that listens, as p's stream, and the
  // first message on it.
  bool accept_library(raw_listener& listener, raw_peer& p, message* first) {
    const bool accepted = polled_until([&] {
      p.tcp = listener.accept_one();
      return p.tcp >= 0;
    });
    return accepted && next_tcp(p, first);
  }
  // Gauge's next block while the library polls: its float and its short.
  bool next_gauge(Comm_Chan* gauge, float* v, int16_t* n) {
    if (!polled_until([&] { return chan_has_new(gauge); })) return false;
    chan_advance(gauge);
    memcpy(v, gauge->current, 4);
    memcpy(n, gauge->current + 4, 2);
    return true;
  }
  // Reads the next TCP message while the library polls.
  bool next_tcp(raw_peer& p, message* m) {
    return polled_until([&] { return p.read_tcp(m); });
  }
  bool next_udp(raw_peer& p, message* m, size_t* size = nullptr) {
    return polled_until([&] { return p.read_udp(m, size); });
  }
  temp_dir_for_tests dir{"comm_net"};
  held_port ports[4];
  int alpha_port = 0, peer_port = 0, low_port = 0;
};

TEST_F(CommNetTest, PeerConnectsAndShortBodiesGoOutAs68Bytes) {
  raw_peer p;
  connect_peer(p);
  EXPECT_TRUE(has_code(52));
  const uint8_t ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  EXPECT_EQ(ncom_send_to(2, PROTO_TCP, 4, ten, 10), 2);
  // A second message follows: where it begins shows where the first ended,
  // without a guess at when all of the first has come.
  const uint8_t two[2] = {7, 7};
  EXPECT_EQ(ncom_send_to(2, PROTO_TCP, 4, two, 2), 2);
  ASSERT_TRUE(until([&] {
    uint8_t chunk[200];
    const ssize_t n = recv(p.tcp, chunk, sizeof chunk, MSG_DONTWAIT);
    if (n > 0) p.pending.insert(p.pending.end(), chunk, chunk + n);
    return p.pending.size() >= 2 * 68;
  }));
  ASSERT_EQ(p.pending.size(), 2 * 68u);
  EXPECT_EQ(std::vector<uint8_t>(p.pending.begin(), p.pending.begin() + 18),
            (std::vector<uint8_t>{4, 1, 1, 2, 0, 0, 0, 10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(std::vector<uint8_t>(p.pending.begin() + 68, p.pending.begin() + 78),
            (std::vector<uint8_t>{4, 1, 1, 2, 0, 0, 0, 2, 7, 7}));
  // Our own nickname has no peer: nothing is sent.
  EXPECT_EQ(ncom_send_to(1, PROTO_TCP, 4, ten, 10), 2);

  // A 10-byte body from the peer arrives as 10 bytes (type 4 has no handler yet).
  codes.clear();
  p.send_tcp(frame(4, 1, 2, 1, std::vector<uint8_t>(ten, ten + 10)));
  ASSERT_TRUE(polled_until([&] { return has_code(46); }));
  EXPECT_TRUE(has_code(47));  // its body was flagged big-endian, and no converter is known
}

TEST_F(CommNetTest, LibraryConnectsToTheLowerNickname) {
  raw_listener listener(low_port);
  raw_peer p;
  message m;
  ASSERT_TRUE(accept_library(listener, p, &m));
  EXPECT_EQ(std::vector<uint8_t>(m.header, m.header + 8),
            (std::vector<uint8_t>{61, 1, 1, 0, 0, 0, 3, 0}));
  EXPECT_EQ(field(m.body, 0), "alpha");
  const std::string service = field(m.body, 2);
  p.connect_udp(atoi(service.c_str() + 4));
  p.send_tcp(frame(62, 1, 0, 1, connect_body("low", "127.0.0.1", p.udp_port)));
  ASSERT_TRUE(polled_until([&] { return netl_peer_connected(0) == 1; }));
  // Data to it travels over the datagram end point once connected.
  const uint8_t body[3] = {9, 8, 7};
  EXPECT_EQ(ncom_send_to(0, PROTO_UDP, 4, body, 3), 2);
  size_t size = 0;
  ASSERT_TRUE(next_udp(p, &m, &size));
  EXPECT_EQ(size, 11u);  // a datagram is exactly header and body
  EXPECT_EQ(m.header[0], 4);
  EXPECT_EQ(m.header[2], 1);
}

// The peer's answer came in whole while the library's pass ran late, past
// the handshake time-out: it is read and accepted, not taken for a peer
// that never answered.
TEST_F(CommNetTest, AnAnswerThatArrivedDuringALatePassIsAccepted) {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  // Far past any attempt made on the real clock, so the library tries at once.
  fake_ms = (static_cast<int64_t>(t.tv_sec) + 100000) * 1000;
  netl_set_clock_for_tests(fake_clock);
  raw_listener listener(low_port);
  raw_peer p;
  message m;
  ASSERT_TRUE(accept_library(listener, p, &m));
  ASSERT_EQ(m.type(), 61);
  p.send_tcp(frame(62, 1, 0, 1, connect_body("low", "127.0.0.1", p.udp_port)));
  // Every byte of the answer is in the library's socket (acknowledged).
  ASSERT_TRUE(until([&] {
    int unacknowledged = -1;
    return ioctl(p.tcp, TIOCOUTQ, &unacknowledged) == 0 && unacknowledged == 0;
  }));
  fake_ms += 5000;
  ASSERT_TRUE(polled_until([&] { return netl_peer_connected(0) == 1 || has_code(80); }));
  EXPECT_EQ(netl_peer_connected(0), 1);
  EXPECT_FALSE(has_code(80));
}

TEST_F(CommNetTest, AnswerWithAForeignNameIsRefused) {
  raw_listener listener(low_port);
  raw_peer p;
  message m;
  ASSERT_TRUE(accept_library(listener, p, &m));
  p.send_tcp(frame(62, 1, 0, 1, connect_body("intruder", "127.0.0.1", p.udp_port)));
  ASSERT_TRUE(polled_until([&] { return has_code(80); }));
  EXPECT_EQ(netl_peer_connected(0), 0);
}

TEST_F(CommNetTest, FastChannelsBothWaysInBigEndianOrder) {
  raw_peer p;
  connect_peer(p);
  Comm_Chan* speed = channel("Speed");
  EXPECT_EQ(speed->block_length, 15);
  uint8_t own = 0;
  ASSERT_TRUE(ncfg_get_my_nickname(&own));
  chan_send_control(speed, CHAN_BW, own, 0);
  message m;
  ASSERT_TRUE(next_tcp(p, &m));
  ASSERT_EQ(m.type(), 0);
  const int16_t id = speed->own_id;
  EXPECT_EQ(m.body, control(1, "Speed", "", id));
  EXPECT_EQ(m.body.size(), 14u);  // 2 + 1 + 6 + 1 + 2 + 2, the final word included

  const std::vector<uint8_t> values = speed_block(false, 1.5, 2500.25f, -2, 7);
  chan_putbuf(speed, values.data(), 15, CHAN_PUT_COMPLETE);
  EXPECT_EQ(chan_send_all(speed), 2);
  chan_advance(speed);
  ASSERT_TRUE(next_udp(p, &m));
  EXPECT_EQ(m.header[0], 1);
  EXPECT_EQ(m.header[1], 1);
  std::vector<uint8_t> expected = {static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id), 0, 15};
  const std::vector<uint8_t> sent = speed_block(true, 1.5, 2500.25f, -2, 7);
  expected.insert(expected.end(), sent.begin(), sent.end());
  EXPECT_EQ(m.body, expected);

  // The peer echoes BR with our id: it gets the current copy at once.
  p.send_tcp(frame(0, 1, 2, 1, control(0, "Speed", "", id)));
  ASSERT_TRUE(next_udp(p, &m));
  EXPECT_EQ(m.body, expected);

  // The other way: our BR goes out with -1; the peer's BW brings its id 7.
  Comm_Chan* gauge = channel("Gauge");
  chan_send_control(gauge, CHAN_BR, own, 0);
  ASSERT_TRUE(next_tcp(p, &m));
  EXPECT_EQ(m.body, control(0, "Gauge", "", -1));
  p.send_tcp(frame(0, 1, 2, 1, control(1, "Gauge", "", 7)));
  ASSERT_TRUE(next_tcp(p, &m));  // our echo names the peer's id
  EXPECT_EQ(m.body, control(0, "Gauge", "", 7));
  std::vector<uint8_t> data = {0, 7, 0, 6};
  put_be(data, -12.125f);
  put_be(data, int16_t{300});
  p.send_udp(frame(1, 1, 2, 9, data, false));
  float v = 0;
  int16_t n = 0;
  ASSERT_TRUE(next_gauge(gauge, &v, &n));
  EXPECT_EQ(v, -12.125f);
  EXPECT_EQ(n, 300);
}

TEST_F(CommNetTest, LittleEndianFlagSendsUnconvertedAndIsNotConvertedBack) {
  setenv("KIVO_COMM_SWAP", "n", 1);
  raw_peer p;
  connect_peer(p);
  Comm_Chan* speed = channel("Speed");
  uint8_t own = 0;
  ncfg_get_my_nickname(&own);
  const std::vector<uint8_t> values = speed_block(false, -0.25, 1.0f, 513, 200);
  chan_putbuf(speed, values.data(), 15, CHAN_PUT_COMPLETE);
  EXPECT_EQ(chan_send_all(speed), 2);
  message m;
  ASSERT_TRUE(next_udp(p, &m));  // the BW went first over TCP
  EXPECT_EQ(m.header[1], 0x81);
  EXPECT_EQ(std::vector<uint8_t>(m.body.begin() + 4, m.body.end()), values);

  Comm_Chan* gauge = channel("Gauge");
  peer_writes(p, gauge, 3, 0x81);
  std::vector<uint8_t> data = {0, 3, 0, 6};
  put_le(data, 3.5f);
  put_le(data, int16_t{-7});
  p.send_tcp(frame(1, 0x81, 2, 1, data));
  float v = 0;
  int16_t n = 0;
  ASSERT_TRUE(next_gauge(gauge, &v, &n));
  EXPECT_EQ(v, 3.5f);
  EXPECT_EQ(n, -7);
}

// Array members longer than 16 bytes, at offsets that are no multiple of
// 16, with elements left over after each 16 bytes.
TEST_F(CommNetTest, ArrayMembersGoOutAndComeInElementByElementInBigEndianOrder) {
  const char* members = "c 3 D\nb 5 F\na 9 S\nd 2 C\ne 1 L\n";
  write("Wide.CHA", std::string("SCOPE SESSION\nCONSUMERS peer\nPRODUCER alpha\nTYPE FAST\n") + members);
  write("WideIn.CHA", std::string("SCOPE SESSION\nCONSUMERS alpha\nPRODUCER peer\nTYPE FAST\n") + members);
  std::vector<uint8_t> little, big;
  for (int i = 0; i < 3; ++i) {
    put_le(little, -2.0e300 + i);
    put_be(big, -2.0e300 + i);
  }
  for (int i = 0; i < 5; ++i) {
    put_le(little, 1.5f + static_cast<float>(i) * 1000.25f);
    put_be(big, 1.5f + static_cast<float>(i) * 1000.25f);
  }
  for (int i = 0; i < 9; ++i) {
    put_le(little, static_cast<int16_t>(0x0102 * (i + 1)));
    put_be(big, static_cast<int16_t>(0x0102 * (i + 1)));
  }
  for (uint8_t c : {uint8_t{0xAB}, uint8_t{0xCD}}) {
    little.push_back(c);
    big.push_back(c);
  }
  put_le(little, int32_t{0x11223344});
  put_be(big, int32_t{0x11223344});
  ASSERT_EQ(little.size(), 68u);

  raw_peer p;
  connect_peer(p);
  Comm_Chan* wide = channel("Wide");
  ASSERT_NE(wide, nullptr);
  ASSERT_EQ(wide->block_length, 68);
  chan_putbuf(wide, little.data(), 68, CHAN_PUT_COMPLETE);
  EXPECT_EQ(chan_send_all(wide), 2);
  message m;
  // A body longer than the datagram buffers is preceded by one that makes
  // the receiver grow them.
  ASSERT_TRUE(next_udp(p, &m));
  ASSERT_TRUE(next_udp(p, &m));
  EXPECT_EQ(m.header[1], 1);
  ASSERT_EQ(m.body.size(), 72u);
  EXPECT_EQ(std::vector<uint8_t>(m.body.begin() + 4, m.body.end()), big);

  Comm_Chan* in = channel("WideIn");
  peer_writes(p, in, 5);
  std::vector<uint8_t> data = {0, 5, 0, 68};
  data.insert(data.end(), big.begin(), big.end());
  p.send_tcp(frame(1, 1, 2, 1, data));
  ASSERT_TRUE(polled_until([&] { return chan_has_new(in); }));
  chan_advance(in);
  EXPECT_EQ(std::vector<uint8_t>(in->current, in->current + 68), little);
}

TEST_F(CommNetTest, ByteOrderFollowsTheVariableFromOneMessageToTheNext) {
  raw_peer p;
  connect_peer(p);
  Comm_Chan* speed = channel("Speed");
  std::vector<uint8_t> values = speed_block(false, -0.25, 1.0f, 513, 200);
  std::vector<uint8_t> big = speed_block(true, -0.25, 1.0f, 513, 200);
  // The environment keeps the string given to putenv: it must outlive the
  // test even when the test stops early.
  static char put_text[sizeof "KIVO_COMM_SWAP=n"];
  strcpy(put_text, "KIVO_COMM_SWAP=n");
  // Each change of the variable between two messages, by every way a
  // program changes its environment; values of "n" and "l" flag the body
  // little-endian and leave it as this machine holds it.
  struct { const char* what; std::function<void()> change; bool little; } cases[] = {
      {"unset", [] { unsetenv("KIVO_COMM_SWAP"); }, false},
      {"set to n", [] { setenv("KIVO_COMM_SWAP", "n", 1); }, true},
      {"set to y", [] { setenv("KIVO_COMM_SWAP", "y", 1); }, false},
      {"set to l", [] { setenv("KIVO_COMM_SWAP", "l", 1); }, true},
      {"unset again", [] { unsetenv("KIVO_COMM_SWAP"); }, false},
      {"put", [] { putenv(put_text); }, true},
      {"put text edited", [] { put_text[sizeof put_text - 2] = 'h'; }, false},
      {"put text edited back", [] { put_text[sizeof put_text - 2] = 'N'; }, true},
      {"another variable unset", [] { unsetenv("KIVO_COMM_SWAP_NEIGHBOUR"); }, true},
      {"set to t", [] { setenv("KIVO_COMM_SWAP", "t", 1); }, false},
  };
  setenv("KIVO_COMM_SWAP_NEIGHBOUR", "1", 1);
  for (const auto& c : cases) {
    c.change();
    values[14] = static_cast<uint8_t>(values[14] + 1);
    big[14] = values[14];
    chan_putbuf(speed, values.data(), 15, CHAN_PUT_COMPLETE);
    EXPECT_EQ(chan_send_all(speed), 2) << c.what;
    chan_advance(speed);
    message m;
    // The first message is preceded by the channel's announcement on TCP.
    ASSERT_TRUE(next_udp(p, &m)) << c.what;
    EXPECT_EQ(m.header[1], c.little ? 0x81 : 0x01) << c.what;
    EXPECT_EQ(std::vector<uint8_t>(m.body.begin() + 4, m.body.end()), c.little ? values : big) << c.what;
  }
  unsetenv("KIVO_COMM_SWAP_NEIGHBOUR");
}

// A registered conversion handler marks every byte of the block it is given.
void mark_block(int, uint8_t* body, int length) {
  for (int i = 4; i < length; ++i) body[i] = 0xa5;
}

// Channel data goes out the same whichever way it is framed: with the
// library's own conversion and no trace, with a trace that shows each step,
// and through a conversion handler registered in its place.
TEST_F(CommNetTest, ChannelDataGoesOutTheSameWithATraceAndThroughARegisteredHandler) {
  raw_peer p;
  connect_peer(p);
  Comm_Chan* speed = channel("Speed");
  const std::vector<uint8_t> values = speed_block(false, 3.5, -8.0f, -300, 9);
  const std::vector<uint8_t> big = speed_block(true, 3.5, -8.0f, -300, 9);
  const std::vector<uint8_t> marked(15, 0xa5);
  struct restore {
    ~restore() {
      netl_set_debug(nullptr, -1, nullptr);
      cmsg_set_swap_handler(MSG_SESSION_DATA, cmsg_swap_chan_msg);
    }
  } restore_afterwards;
  FILE* trace = fopen("/dev/null", "w");
  ASSERT_NE(trace, nullptr);
  struct { const char* what; int trace_level; cmsg_swap_fn handler; const std::vector<uint8_t>* sent; } cases[] = {
      {"no trace", -1, cmsg_swap_chan_msg, &big},
      {"trace of every step", 5, cmsg_swap_chan_msg, &big},
      {"registered handler", -1, mark_block, &marked},
      {"registered handler with a trace", 5, mark_block, &marked},
      {"own conversion again", -1, cmsg_swap_chan_msg, &big},
  };
  for (const auto& c : cases) {
    netl_set_debug(trace, c.trace_level, nullptr);
    cmsg_set_swap_handler(MSG_SESSION_DATA, c.handler);
    chan_putbuf(speed, values.data(), 15, CHAN_PUT_COMPLETE);
    EXPECT_EQ(chan_send_all(speed), 2) << c.what;
    chan_advance(speed);
    message m;
    ASSERT_TRUE(next_udp(p, &m)) << c.what;
    EXPECT_EQ(m.header[1], 0x01) << c.what;
    EXPECT_EQ(std::vector<uint8_t>(m.body.begin(), m.body.begin() + 4),
              (std::vector<uint8_t>{static_cast<uint8_t>(speed->own_id >> 8), static_cast<uint8_t>(speed->own_id), 0,
                                    15}))
        << c.what;
    EXPECT_EQ(std::vector<uint8_t>(m.body.begin() + 4, m.body.end()), *c.sent) << c.what;
  }
  // A layout whose members overlap (the short integer inside the float)
  // comes out the same framed either way too.
  speed->member_table["count"]->offset = 10;
  std::vector<uint8_t> bodies[2];
  for (int level : {5, -1}) {
    netl_set_debug(trace, level, nullptr);
    chan_putbuf(speed, values.data(), 15, CHAN_PUT_COMPLETE);
    EXPECT_EQ(chan_send_all(speed), 2);
    chan_advance(speed);
    message m;
    ASSERT_TRUE(next_udp(p, &m)) << level;
    bodies[level < 0] = m.body;
  }
  EXPECT_EQ(bodies[0], bodies[1]);
  netl_set_debug(nullptr, -1, nullptr);
  fclose(trace);
}

TEST_F(CommNetTest, UnknownIdsAskForTheIdAndIdRequestsAreAnswered) {
  raw_peer p;
  connect_peer(p);
  Comm_Chan* speed = channel("Speed");
  uint8_t own = 0;
  ncfg_get_my_nickname(&own);
  chan_send_control(speed, CHAN_BW, own, 0);
  message m;
  ASSERT_TRUE(next_tcp(p, &m));
  // Data with an id we never heard of: we ask for it.
  std::vector<uint8_t> data = {0, 9, 0, 6, 0, 0, 0, 0, 0, 0};
  p.send_tcp(frame(1, 1, 2, 1, data));
  ASSERT_TRUE(next_tcp(p, &m));
  EXPECT_EQ(m.type(), 0);
  EXPECT_EQ(m.body, (std::vector<uint8_t>{0, 1, 0, 0, 0, 0, 9, 0, 0, 0}));
  // The peer's request for our id of Speed gets a BW.
  std::vector<uint8_t> idr = {0, 1, 0, 0, 0, 0, static_cast<uint8_t>(speed->own_id), 0, 0, 0};
  p.send_tcp(frame(0, 1, 2, 1, idr));
  ASSERT_TRUE(next_tcp(p, &m));
  EXPECT_EQ(m.body, control(1, "Speed", "", speed->own_id));
  // The end value of the id table is no channel: nothing answers.
  std::vector<uint8_t> beyond = {0, 1, 0, 0, 0, 0x7f, 0xff, 0, 0, 0};
  p.send_tcp(frame(0, 1, 2, 1, beyond));
  for (int i = 0; i < 50; ++i) ncom_poll();
  EXPECT_FALSE(p.read_tcp(&m));
}

TEST_F(CommNetTest, QueuedBlocksArriveOnceEachInOrder) {
  raw_peer p;
  Comm_Chan* log = log_from_peer(p);
  ASSERT_NE(log, nullptr);
  for (int32_t i = 1; i <= 5; ++i) {
    std::vector<uint8_t> data = {0, 4, 0, 4};
    put_be(data, i * 1000);
    p.send_tcp(frame(1, 1, 2, 1, data));
  }
  std::vector<int32_t> got;
  ASSERT_TRUE(until([&] {
    ncom_poll();
    while (chan_advance(log)) {
      int32_t v;
      memcpy(&v, log->current, 4);
      got.push_back(v);
    }
    return got.size() >= 5;
  }));
  EXPECT_EQ(got, (std::vector<int32_t>{1000, 2000, 3000, 4000, 5000}));
}

std::vector<std::string> lines_said;
void capture_line(const char* message) { lines_said.emplace_back(message); }

// A peer sending thousands of blocks of a wrong length is said once, then
// in one line a second with the count, not once a block.
TEST_F(CommNetTest, ABadFrameRepeatedIsSaidOnceAndThenCounted) {
  fake_ms = 1000000;
  netl_set_clock_for_tests(fake_clock);
  raw_peer p;
  connect_peer(p);
  Comm_Chan* gauge = channel("Gauge");
  peer_writes(p, gauge, 3);
  lines_said.clear();
  comm_set_error_output(1, capture_line);
  constexpr int kBad = 2000;
  std::vector<uint8_t> burst;
  for (int i = 0; i < 100; ++i) {
    const auto f = frame(1, 1, 2, 1, {0, 3, 0, 5, 1, 2, 3, 4, 5});
    burst.insert(burst.end(), f.begin(), f.end());
  }
  // The library reads while the peer's bytes come in.
  const auto read_until = [](const std::function<bool()>& done) {
    return until([&] {
      for (int i = 0; i < 200; ++i) ncom_poll();
      return done();
    });
  };
  for (int sent = 0; sent < kBad; sent += 100) {
    p.send_tcp(burst);
    ASSERT_TRUE(read_until([&] {
      int unacknowledged = -1;
      return ioctl(p.tcp, TIOCOUTQ, &unacknowledged) == 0 && unacknowledged == 0;
    }));
  }
  // A good block after them: once it is read, every bad one was.
  std::vector<uint8_t> good = {0, 3, 0, 6};
  put_be(good, 2.5f);
  put_be(good, int16_t{4});
  p.send_tcp(frame(1, 1, 2, 1, good));
  ASSERT_TRUE(read_until([&] { return chan_has_new(gauge); }));
  chan_advance(gauge);
  float v = 0;
  memcpy(&v, gauge->current, 4);
  EXPECT_EQ(v, 2.5f);
  const auto said = [] {
    int count = 0;
    for (const std::string& line : lines_said) count += line.rfind("Buffer length not channel length (", 0) == 0;
    return count;
  };
  EXPECT_EQ(said(), 1);
  fake_ms += 1000;
  ncom_poll();
  ASSERT_EQ(said(), 2);
  EXPECT_EQ(lines_said.back(), "Buffer length not channel length (1999 more from peer)\n");
}

TEST_F(CommNetTest, ClosingNoticesBothWays) {
  {
    raw_peer p;
    connect_peer(p);
    codes.clear();
    p.send_tcp(frame(63, 1, 2, 1, {}));
    ASSERT_TRUE(polled_until([&] { return netl_peer_connected(2) == 0; }));
    EXPECT_TRUE(has_code(53));
    message m;
    ASSERT_TRUE(until([&] { return p.read_tcp(&m) || p.tcp_closed(); }));
  }
  {
    raw_peer p;
    connect_peer(p);
    // A peer's error report names its code, even one beyond our table.
    codes.clear();
    p.send_tcp(frame(63, 1, 2, 1, {200, 0}));
    ASSERT_TRUE(polled_until([&] { return has_code(200) && netl_peer_connected(2) == 0; }));
  }
  raw_peer p;
  connect_peer(p);
  ncom_close();
  message m;
  ASSERT_TRUE(until([&] { return p.read_tcp(&m); }));
  EXPECT_EQ(m.type(), 63);
  EXPECT_TRUE(m.body.empty());
}

TEST_F(CommNetTest, RequestWithoutDatagramEndPointIsAnsweredOverTcpOnly) {
  raw_peer p;
  ASSERT_TRUE(p.connect_tcp(alpha_port));
  p.send_tcp(frame(60, 1, 2, 1, {}));
  message m;
  ASSERT_TRUE(next_tcp(p, &m));
  EXPECT_EQ(std::vector<uint8_t>(m.header, m.header + 8), (std::vector<uint8_t>{62, 1, 1, 2, 0, 0, 0, 0}));
  EXPECT_EQ(netl_peer_connected(2), 1);
  EXPECT_EQ(netl_state_quiet(2, EP_UDP), EP_NONE);
  // What may take either end point goes over the stream.
  const uint8_t body[2] = {5, 6};
  EXPECT_EQ(ncom_send_to(2, PROTO_EITHER, 4, body, 2), 2);
  ASSERT_TRUE(next_tcp(p, &m));
  EXPECT_EQ(m.type(), 4);
}

TEST_F(CommNetTest, AQueuedChannelHoldsAtMostAHundredWaitingBlocks) {
  raw_peer p;
  Comm_Chan* log = log_from_peer(p);
  ASSERT_NE(log, nullptr);
  std::vector<uint8_t> burst;
  for (int32_t i = 0; i < 150; ++i) {
    std::vector<uint8_t> data = {0, 4, 0, 4};
    put_be(data, i);
    const auto f = frame(1, 1, 2, 1, data);
    burst.insert(burst.end(), f.begin(), f.end());
  }
  codes.clear();
  p.send_tcp(burst);
  ASSERT_TRUE(polled_until([&] { return log->queue.size() >= static_cast<size_t>(CMSG_QUEUE_LIMIT) && has_code(25); }));
  for (int i = 0; i < 200; ++i) ncom_poll();
  EXPECT_EQ(log->queue.size(), static_cast<size_t>(CMSG_QUEUE_LIMIT));
  chan_advance(log);
  int32_t first = -1;
  memcpy(&first, log->current, 4);
  EXPECT_EQ(first, 0);  // the oldest are kept, in order
}

TEST_F(CommNetTest, OurOwnReadIsRecordedAfterAPeersReadWithoutId) {
  raw_peer p;
  connect_peer(p);
  write("Free.CHA", "SCOPE SESSION\nTYPE FAST\nv 1 L\n");
  Comm_Chan* free_chan = channel("Free");
  p.send_tcp(frame(0, 1, 2, 1, control(0, "Free", "", -1)));
  ASSERT_TRUE(polled_until([&] { return free_chan->peer_id == 0xffff; }));
  EXPECT_FALSE(chan_is_consumer(free_chan, 2));  // a peer's BR without our id is not recorded
  uint8_t own = 0;
  ncfg_get_my_nickname(&own);
  chan_send_control(free_chan, CHAN_BR, own, 0);
  EXPECT_TRUE(chan_is_consumer(free_chan, own));
}

TEST_F(CommNetTest, AReturningConsumerGetsTheCurrentCopyWithoutANewWrite) {
  Comm_Chan* speed = channel("Speed");
  std::vector<uint8_t> values;
  put_le(values, 42.0);
  put_le(values, 7.5f);
  put_le(values, int16_t{9});
  values.push_back(1);
  {
    raw_peer p;
    connect_peer(p);
    chan_putbuf(speed, values.data(), 15, CHAN_PUT_COMPLETE);
    EXPECT_EQ(chan_send_all(speed), 2);
    chan_advance(speed);
  }
  // The consumer's socket is gone: the library notices on its own.
  ASSERT_TRUE(polled_until([&] { return netl_peer_connected(2) == 0; }));
  raw_peer p;
  connect_peer(p);
  // Back, it asks for the channel; the producer names its id, and the echo
  // with that id brings the current copy, with nothing written meanwhile.
  p.send_tcp(frame(0, 1, 2, 1, control(0, "Speed", "", -1)));
  message m;
  ASSERT_TRUE(polled_until([&] { return p.read_tcp(&m) && m.type() == 0 && m.body.size() > 2 && m.body[2] == 1; }));
  p.send_tcp(frame(0, 1, 2, 1, control(0, "Speed", "", speed->own_id)));
  ASSERT_TRUE(next_udp(p, &m));
  ASSERT_EQ(m.body.size(), 19u);
  std::vector<uint8_t> expected;
  put_be(expected, 42.0);
  put_be(expected, 7.5f);
  put_be(expected, int16_t{9});
  expected.push_back(1);
  EXPECT_EQ(std::vector<uint8_t>(m.body.begin() + 4, m.body.end()), expected);
}

TEST_F(CommNetTest, PrimingDatagramPrecedesALargerBody) {
  raw_peer p;
  connect_peer(p);
  std::vector<uint8_t> big(300, 0x5a);
  EXPECT_EQ(ncom_send_to(2, PROTO_UDP, 4, big.data(), 300), 2);
  message first, second;
  size_t first_size = 0, second_size = 0;
  ASSERT_TRUE(next_udp(p, &first, &first_size));
  ASSERT_TRUE(next_udp(p, &second, &second_size));
  EXPECT_EQ(first_size, 308u);
  EXPECT_EQ(first.body, std::vector<uint8_t>(300, 0));  // zeroes, never stale bytes
  EXPECT_EQ(second_size, 308u);
  EXPECT_EQ(second.body, big);
}

// Hostile peers: after each, the library still admits and answers a good one.
struct hostile_case {
  const char* what;
  std::function<void(CommNetTest*, raw_peer&)> act;
};

// The peer connects and sends one piece of bytes, made from its own ports.
std::function<void(CommNetTest*, raw_peer&)> sends(std::function<std::vector<uint8_t>(const raw_peer&)> bytes) {
  return [bytes](CommNetTest* t, raw_peer& p) {
    p.connect_tcp(t->alpha_port);
    p.send_tcp(bytes(p));
  };
}

TEST_F(CommNetTest, HostilePeersNeitherCrashNorStall) {
  const std::vector<hostile_case> cases = {
      {"silent connection", [](CommNetTest* t, raw_peer& p) { p.connect_tcp(t->alpha_port); }},
      {"half a header", sends([](const raw_peer&) { return std::vector<uint8_t>(30, 61); })},
      {"65535-byte length, then silence", sends([](const raw_peer&) {
         auto f = frame(61, 1, 2, 1, {});
         f[6] = f[7] = 0xff;
         return f;
       })},
      {"request for another nickname",
       sends([](const raw_peer& p) { return frame(61, 1, 2, 4, connect_body("peer", "127.0.0.1", p.udp_port)); })},
      {"forged name",
       sends([](const raw_peer& p) { return frame(61, 1, 2, 1, connect_body("other", "127.0.0.1", p.udp_port)); })},
      {"nickname not in the file",
       sends([](const raw_peer& p) { return frame(61, 1, 9, 1, connect_body("stranger", "127.0.0.1", p.udp_port)); })},
      {"fields without their zero byte",
       sends([](const raw_peer&) { return frame(61, 1, 2, 1, std::vector<uint8_t>(768, 'x')); })},
      {"data before any handshake", sends([](const raw_peer&) { return frame(1, 1, 2, 1, {0, 0, 0, 4, 1, 2, 3, 4}); })},
      {"bad revision, forged source, bad counts and lengths once admitted",
       [](CommNetTest* t, raw_peer& p) {
         t->connect_peer(p, 3, "other");
         p.send_tcp(frame(0, 7, 3, 1, control(1, "Gauge", "", 1)));
         p.send_tcp(frame(0, 1, 2, 1, control(1, "Gauge", "", 1)));
         p.send_tcp(frame(0, 1, 3, 1, {0xff, 0xff, 1, 'G'}));
         p.send_tcp(frame(0, 1, 3, 1, {0, 1, 1, 'G', 'a', 'u', 'g', 'e', 0, 0}));
         p.send_tcp(frame(0, 1, 3, 1, control(9, "Gauge", "", 1)));
         p.send_tcp(frame(1, 1, 3, 1, {0, 1, 0xff, 0xff, 1}));
         p.send_tcp(frame(2, 1, 3, 1, {0}));
         p.send_tcp(frame(77, 1, 3, 1, {1, 2, 3}));
         for (int i = 0; i < 200; ++i) p.send_udp(frame(1, 1, 3, 1, {0, 1, 0xff, 0xff}, false));
         p.send_udp(std::vector<uint8_t>(3, 1));
       }},
  };
  Comm_Chan* gauge = channel("Gauge");
  (void)gauge;
  for (const hostile_case& c : cases) {
    SCOPED_TRACE(c.what);
    raw_peer bad;
    c.act(this, bad);
    for (int i = 0; i < 30; ++i) {
      ncom_poll();
      usleep(1000);
    }
    raw_peer good;
    connect_peer(good);
    const uint8_t body[2] = {1, 2};
    EXPECT_EQ(ncom_send_to(2, PROTO_TCP, 4, body, 2), 2);
    message m;
    ASSERT_TRUE(next_tcp(good, &m));
    EXPECT_EQ(m.type(), 4);
    // The good peer leaves; the next case starts alone.
    good.send_tcp(frame(63, 1, 2, 1, {}));
    ASSERT_TRUE(polled_until([&] { return netl_peer_connected(2) == 0; }));
  }
}

}  // namespace
