// The socket layer on loopback with real sockets: reads and writes that move
// part of what was asked, a peer that closes, a refused connection, an
// oversized datagram, and the trace of connects and of the bytes moved.
#include "channels/comm/comm_socket.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "channels/comm/comm_error.h"
#include "channels/comm/comm_peer_test_support.h"
#include "channels/comm/net_layer.h"

namespace {

using peer_test::free_port;
using peer_test::until;

// Collects every message the error layer writes, so a test can check that nothing was reported.
std::vector<std::string> reported;
void capture(const char* message) { reported.emplace_back(message); }

class CommSocketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reported.clear();
    comm_set_error_output(1, capture);
  }
  // The buffer size, trace file and error output are process-wide, so each is reset here along
  // with the three end points.
  void TearDown() override {
    for (Net_Endpoint* ep : {&listener, &client, &server}) comm_close(ep);
    comm_set_bufsize(0);
    netl_set_debug(nullptr, -1, nullptr);
    comm_set_error_output(0, nullptr);
  }
  // A connected pair: client made here, server accepted from the listener.
  void connect_pair() {
    // The free port becomes a "TCP_n" name, which get_addr reads as port n.
    const std::string service = "TCP_" + std::to_string(free_port());
    ASSERT_TRUE(comm_init_recv(&listener, "127.0.0.1", service.c_str(), 5));
    ASSERT_TRUE(get_handle(&client));
    ASSERT_TRUE(comm_init_send(&client, "127.0.0.1", service.c_str()));
    int handle = -1;
    // Repeats a non-waiting select and an accept until the listener's connection turns up.
    ASSERT_TRUE(until([&] {
      comm_select(false);
      return comm_accept(&listener, &handle, nullptr);
    }));
    // Only the socket is set; the server end point keeps the default TCP kind.
    server.socket = handle;
    ASSERT_TRUE(until([&] { return comm_connect_done(&client) == 1; }));
  }
  // One receive once the end point is ready; false when it never is.
  static bool recv_ready(Net_Endpoint* ep, uint8_t* buffer, int length, int* got) {
    // Selects until the end point is ready, then reads once, the way the layer's callers do.
    return until([&] {
      comm_select(false);
      if (!comm_is_ready(ep->socket)) return false;
      *got = comm_recv(ep, buffer, length, 0);
      return true;
    });
  }
  Net_Endpoint listener, client, server;
};

TEST_F(CommSocketTest, ReadsTakeWhatFitsAndLeaveTheRest) {
  connect_pair();
  const uint8_t data[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  ASSERT_EQ(comm_send(&client, data, 10), 10);
  std::vector<uint8_t> seen;
  uint8_t buffer[4];
  // With a 4-byte buffer, the 10 bytes take at least three reads (for example 4, 4 and 2).
  while (seen.size() < 10) {
    int got = 0;
    ASSERT_TRUE(recv_ready(&server, buffer, 4, &got));
    ASSERT_GE(got, 0);
    ASSERT_LE(got, 4);
    seen.insert(seen.end(), buffer, buffer + got);
  }
  EXPECT_EQ(seen, std::vector<uint8_t>(data, data + 10));
  // Read once per select: without a new select nothing more is read.
  EXPECT_EQ(comm_recv(&server, buffer, 4, 0), 0);
  // A zero length sends nothing and returns 0 before touching the socket.
  EXPECT_EQ(comm_send(&client, data, 0), 0);
}

TEST_F(CommSocketTest, WritesStopWhenThePeerIsNotReadingAndGoOnAfterwards) {
  // Set before connect_pair so both sockets are made with 4096-byte buffers and fill quickly.
  comm_set_bufsize(4096);
  connect_pair();
  std::vector<uint8_t> out(1 << 20);
  // The pattern does not repeat every 256 bytes, so bytes lost or out of order fail the
  // comparison.
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint8_t>(i * 7 + i / 251);
  size_t sent = 0;
  int result = 1;
  // With small buffers and nobody reading, a send soon takes only part.
  while (sent < out.size() && result > 0) {
    result = comm_send(&client, out.data() + sent, static_cast<int>(out.size() - sent));
    ASSERT_GE(result, 0);
    sent += static_cast<size_t>(result);
  }
  ASSERT_LT(sent, out.size()) << "the socket never filled";
  EXPECT_EQ(comm_send(&client, out.data() + sent, 100), 0) << "a full socket takes nothing";
  std::vector<uint8_t> in;
  std::vector<uint8_t> buffer(3000);
  while (in.size() < out.size()) {
    if (sent < out.size()) {
      // Sends in pieces of at most 50000 bytes between reads, so sender and reader take turns.
      const int n = comm_send(&client, out.data() + sent, static_cast<int>(std::min<size_t>(out.size() - sent, 50000)));
      ASSERT_GE(n, 0);
      sent += static_cast<size_t>(n);
    }
    int got = 0;
    ASSERT_TRUE(recv_ready(&server, buffer.data(), static_cast<int>(buffer.size()), &got));
    ASSERT_GE(got, 0);
    in.insert(in.end(), buffer.begin(), buffer.begin() + got);
  }
  EXPECT_TRUE(in == out) << "every byte arrives once, in order";
  // Reads that return data reset the counter, so a long transfer leaves it at 0.
  EXPECT_EQ(server.empty_reads, 0);
}

// After the peer closes, comm_recv returns 0 three times and -2 on the fourth empty read.
TEST_F(CommSocketTest, APeerThatClosesIsGoneOnTheFourthEmptyRead) {
  connect_pair();
  comm_close(&server);
  EXPECT_EQ(server.socket, -1);
  uint8_t buffer[16];
  for (int read = 1; read <= 4; ++read) {
    int got = 99;
    ASSERT_TRUE(recv_ready(&client, buffer, sizeof buffer, &got));
    EXPECT_EQ(got, read < 4 ? 0 : -2) << "read " << read;
  }
  EXPECT_EQ(client.empty_reads, 0);
  // Sending to it fails as gone once the stack knows.
  int result = 0;
  const uint8_t data[8] = {};
  ASSERT_TRUE(until([&] {
    result = comm_send(&client, data, 8);
    return result < 0;
  }));
  // The stack answers a write to the closed peer with EPIPE or ECONNRESET, which comm_send maps to
  // -2.
  EXPECT_EQ(result, -2);
  // comm_send reports its failure with code 16 before returning.
  EXPECT_EQ(comm_last_error(), 16);
}

TEST_F(CommSocketTest, ARefusedConnectionFailsQuietly) {
  const std::string service = "TCP_" + std::to_string(free_port());
  ASSERT_TRUE(get_handle(&client));
  // A refused connect may fail at once, returning false, or later, when comm_connect_done returns
  // -1; both branches are accepted.
  if (comm_init_send(&client, "127.0.0.1", service.c_str())) {
    int done = 0;
    ASSERT_TRUE(until([&] { return (done = comm_connect_done(&client)) != 0; }));
    EXPECT_EQ(done, -1);
  }
  // Neither path reports an error, as the refusal is passed over in comm_init_send.
  EXPECT_TRUE(reported.empty()) << reported.at(0);
}

TEST_F(CommSocketTest, ADatagramLargerThanTheBufferGives68) {
  const int port = free_port(SOCK_DGRAM);
  listener.kind = EP_UDP;
  ASSERT_TRUE(comm_init_recv(&listener, "127.0.0.1", ("UDP_" + std::to_string(port)).c_str(), 0));
  client.kind = EP_UDP;
  ASSERT_TRUE(get_handle(&client));
  ASSERT_TRUE(comm_init_send(&client, "127.0.0.1", ("UDP_" + std::to_string(port)).c_str()));
  uint8_t data[100];
  for (int i = 0; i < 100; ++i) data[i] = static_cast<uint8_t>(i);
  ASSERT_EQ(comm_send(&client, data, 100), 100);
  // The 100-byte datagram is longer than the 76-byte buffer, so recv copies only its first 76
  // bytes.
  uint8_t buffer[76] = {};
  int got = 0;
  ASSERT_TRUE(recv_ready(&listener, buffer, 76, &got));
  EXPECT_EQ(got, 68);
  // Byte 75 is the last one copied, and the data holds i at position i.
  EXPECT_EQ(buffer[75], 75) << "the first part is kept";
}

// The trace file's text after the prefix of a process with no name yet.
std::string trace_text(FILE* f) {
  fflush(f);
  rewind(f);
  std::string text;
  char line[1200];
  while (fgets(line, sizeof line, f)) text += line;
  return text;
}

TEST_F(CommSocketTest, TraceLevelFiveDumpsEveryByteSentAndReceived) {
  connect_pair();
  FILE* f = tmpfile();
  ASSERT_NE(f, nullptr);
  uint8_t data[20];
  for (int i = 0; i < 20; ++i) data[i] = static_cast<uint8_t>(i * 17);
  uint8_t buffer[20];
  // Receives until the 20 bytes are in.
  auto take_20 = [&] {
    int total = 0, got = 0;
    while (total < 20) {
      if (!recv_ready(&server, buffer, 20 - total, &got) || got <= 0) return false;
      total += got;
    }
    return true;
  };
  netl_set_debug(f, 4, nullptr);
  ASSERT_EQ(comm_send(&client, data, 20), 20);
  ASSERT_TRUE(take_20());
  // At level 4 both the send and the receive write nothing.
  EXPECT_EQ(trace_text(f), "") << "level 5 only";

  netl_set_debug(f, 5, nullptr);
  ASSERT_EQ(comm_send(&client, data, 20), 20);
  ASSERT_TRUE(take_20());
  const std::string text = trace_text(f);
  fclose(f);
  netl_set_debug(nullptr, -1, nullptr);
  // The process has no name yet: the prefix is 12 spaces.
  const std::string prefix = std::string(12, ' ') + " : ";
  int send_line = 0, recv_line = 0;
  // The line numbers that follow "comm_socket[" differ between the send and receive paths, so they
  // are read from the trace and not fixed in the test.
  ASSERT_EQ(sscanf(text.c_str(), "             : comm_socket[%d]", &send_line), 1) << text;
  const size_t second = text.find(prefix + "comm_socket[", 1);
  ASSERT_NE(second, std::string::npos) << text;
  ASSERT_EQ(sscanf(text.c_str() + second, "             : comm_socket[%d]", &recv_line), 1) << text;
  EXPECT_NE(recv_line, send_line);
  // Byte i is i*17 mod 256: 0 to 15 give 00 to ff, and 16 to 19 give 272, 289, 306 and 323, which
  // wrap to 10, 21, 32 and 43.
  const std::string bytes = prefix + " 00 11 22 33 44 55 66 77 88 99 aa bb cc dd ee ff\n" + prefix + " 10 21 32 43\n";
  EXPECT_EQ(text, prefix + "comm_socket[" + std::to_string(send_line) + "]: handle = " + std::to_string(client.socket) +
                      ", len = 20, buf:\n" + bytes + prefix + "comm_socket[" + std::to_string(recv_line) +
                      "]: handle = " + std::to_string(server.socket) + ", len = 20, buf:\n" + bytes);
}

TEST_F(CommSocketTest, ConnectsOfEitherKindAreTracedAtLevelFive) {
  struct kind_row {
    int32_t kind;
    const char* prefix;
    int type;
  };
  const std::string prefix = std::string(12, ' ') + " : ";
  // Both kinds go through the same connect path; the UDP run also checks that its datagram reaches
  // the listener.
  for (const kind_row& k : {kind_row{EP_UDP, "UDP_", SOCK_DGRAM}, kind_row{EP_TCP, "TCP_", SOCK_STREAM}}) {
    const std::string service = k.prefix + std::to_string(free_port(k.type));
    // quiet connects at level 4 and must leave no trace; ep connects at level 5 and must leave
    // exactly one line.
    Net_Endpoint peer, quiet, ep;
    peer.kind = quiet.kind = ep.kind = k.kind;
    ASSERT_TRUE(comm_init_recv(&peer, "127.0.0.1", service.c_str(), 5)) << service;
    FILE* f = tmpfile();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(get_handle(&quiet));
    ASSERT_TRUE(get_handle(&ep));
    netl_set_debug(f, 4, nullptr);
    ASSERT_TRUE(comm_init_send(&quiet, "127.0.0.1", service.c_str()));
    EXPECT_EQ(trace_text(f), "") << "level 5 only";
    netl_set_debug(f, 5, nullptr);
    ASSERT_TRUE(comm_init_send(&ep, "127.0.0.1", service.c_str())) << service;
    netl_set_debug(nullptr, -1, nullptr);
    EXPECT_EQ(trace_text(f), prefix + "connect : 127.0.0.1 " + service + "\n");
    fclose(f);
    // A UDP connect only fixes the default destination, so sending a datagram shows the address
    // was taken.
    if (k.kind == EP_UDP) {
      // The traced connect is the peer's: a datagram reaches it.
      const uint8_t data[3] = {7, 8, 9};
      ASSERT_EQ(comm_send(&ep, data, 3), 3);
      uint8_t buffer[8] = {};
      int got = 0;
      ASSERT_TRUE(recv_ready(&peer, buffer, sizeof buffer, &got));
      EXPECT_EQ(got, 3);
      EXPECT_EQ(buffer[2], 9);
    }
    for (Net_Endpoint* e : {&quiet, &ep, &peer}) comm_close(e);
  }
  EXPECT_TRUE(reported.empty()) << reported.at(0);
}

}  // namespace
