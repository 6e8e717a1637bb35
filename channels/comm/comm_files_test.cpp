// The error reporter, both definition file kinds, the process table, the
// protocol table with its ids, and the library's channel record.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "channels/comm/comm_chan.h"
#include "channels/comm/comm_error.h"
#include "channels/comm/comm_proto.h"
#include "channels/comm/def_parse.h"
#include "channels/comm/net_config.h"
#include "support/osi/temp_dir_test_support.h"
#include "support/util/hostile_files_test_support.h"
#include "support/util/msg_capture.h"

namespace {

// Every line the reporter writes through the capture hook lands here, so tests compare exactly
// what was said; SetUp empties it.
std::vector<std::string> reported;
void capture(const char* message) { reported.emplace_back(message); }

class CommFilesTest : public ::testing::Test {
 protected:
  // Each test starts with output on and routed to capture, empty network and protocol tables, and
  // the host name fixed to machine1, so rows naming machine1 are on this machine.
  void SetUp() override {
    reported.clear();
    comm_set_error_output(1, capture);
    ncfg_reset();
    proto_reset();
    ncfg_set_hostname_for_tests("machine1");
  }
  // Output goes off, the host override is dropped and the tables are emptied, so a later test sees
  // none of this test's rows or registered channels.
  void TearDown() override {
    comm_set_error_output(0, nullptr);
    ncfg_set_hostname_for_tests(nullptr);
    ncfg_reset();
    chan_tbl_destroy(nullptr);
  }
  // The full path is returned for callers that pass it on, as the channel-file tests do.
  std::string write(const char* name, const std::string& text) {
    EXPECT_TRUE(dir.write(name, text)) << name;
    return dir.path() + "/" + name;
  }
  bool has_code_text(const char* text) {
    for (const std::string& r : reported) {
      if (r.find(text) != std::string::npos) return true;
    }
    return false;
  }
  // The directory is named after this suite; the files each test writes go into it.
  temp_dir_for_tests dir{"comm_files"};
};

TEST_F(CommFilesTest, ReporterKeepsCodeAndMessageAndCutsAt259) {
  // With output off, the reports below still set the code and message, but nothing reaches
  // reported.
  comm_set_error_output(0, nullptr);
  comm_error("pars_ncfg_name", 3, "p7");
  EXPECT_EQ(comm_last_error(), 3);
  EXPECT_STREQ(comm_last_message(), "Process name not found (p7)\n");
  comm_error("x", 61, "arg");
  // Code 61 has an empty table text, so only the bracketed argument is left.
  EXPECT_STREQ(comm_last_message(), " (arg)\n");
  EXPECT_TRUE(reported.empty());
  comm_error("x", 200, nullptr);  // a peer may report any byte
  // Code 200 lies outside the 83-entry table, yet it is still kept as the last code.
  EXPECT_EQ(comm_last_error(), 200);
  const std::string longer(400, 'a');
  comm_error("x", 3, longer.c_str());
  // The 400-character argument is cut to 259 characters in the 260-byte report, and the newline
  // added after it makes 260.
  EXPECT_EQ(std::string(comm_last_message()).size(), 260u);
  comm_clear_message();
  EXPECT_STREQ(comm_last_message(), "");
  // Clearing touches only the message, so the code stays 3.
  EXPECT_EQ(comm_last_error(), 3);
}

// The peer scopes read the time from report_ms, so a test moves the clock by setting it.
int64_t report_ms = 0;
int64_t report_clock() { return report_ms; }
// Only keys 1 and 2 have their own names; every other key is shown as "another".
const char* peer_name(uint64_t peer) { return peer == 1 ? "one" : peer == 2 ? "two" : "another"; }

// What a peer's bytes make the library report: the first of each code about
// each peer is said, the rest counted and said as one line with their count
// once its second is over; notices, and reports outside a peer's bytes, are
// always said. Each report still leaves its code and message.
TEST_F(CommFilesTest, APeersRepeatedReportsAreSaidOnceAndThenCounted) {
  // Counts and kinds left by earlier tests are said and forgotten, so the table of kinds starts
  // empty.
  comm_end_peer_reports();
  report_ms = 5000;
  // Each call opens one peer scope that closes when the lambda returns, so the reports inside it
  // count against that peer.
  const auto from = [](uint64_t peer, int code, const char* argument, int times = 1) {
    const comm_peer_reports about(peer, peer_name, report_clock);
    for (int i = 0; i < times; ++i) comm_error("x", code, argument);
  };
  // Of 1000 reports of code 23 about peer 1 only the first is written; the other 999 are counted.
  from(1, 23, "Speed", 1000);
  EXPECT_EQ(comm_last_error(), 23);
  EXPECT_STREQ(comm_last_message(), "Buffer length not channel length (Speed)\n");
  from(1, 46, "one");
  // Code 53 is a connection notice, so both reports are written.
  from(1, 53, "one", 2);
  // The same code about peer 2 is a new kind, so it is said once.
  from(2, 23, "Speed");
  // Outside any peer scope nothing is counted, so both reports are written.
  comm_error("x", 23, "own");
  comm_error("x", 23, "own");
  EXPECT_EQ(reported, (std::vector<std::string>{"Buffer length not channel length (Speed)\n",
                                                "Unable to interpret message - unknown type (one)\n",
                                                "Process disconnected (one)\n", "Process disconnected (one)\n",
                                                "Buffer length not channel length (Speed)\n",
                                                "Buffer length not channel length (own)\n",
                                                "Buffer length not channel length (own)\n"}));
  // Each step sets the clock, runs meanwhile, sets the clock back, asks for the summaries due at
  // that time and compares what was said.
  const struct {
    const char* what;
    int64_t at;
    std::function<void()> meanwhile;
    std::vector<std::string> said;
  } steps[] = {
      {"within the second", 5999, [] {}, {}},
      {"the second over", 6000, [] {}, {"Buffer length not channel length (999 more from one)\n"}},
      {"the repeats go on", 7000,
       [&] {
         report_ms = 6500;
         from(1, 23, "Speed", 500);
       },
       {"Buffer length not channel length (500 more from one)\n"}},
      {"a second without any", 8000, [] {}, {}},
      {"then one is said again", 8000, [&] { from(1, 23, "Speed"); }, {"Buffer length not channel length (Speed)\n"}},
  };
  // At 5999 the second begun at 5000 is not over; at 6000 the 999 are said; the 500 made at 6500
  // are said at 7000; at 8000 nothing is pending, and a new report at 8000 is said in full again.
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    reported.clear();
    report_ms = s.at;
    s.meanwhile();
    // meanwhile may move the clock to 6500, so it is set back before the summary asks for the
    // time.
    report_ms = s.at;
    comm_report_summaries(s.at);
    EXPECT_EQ(reported, s.said);
  }
  // What is held when the library closes is said then.
  reported.clear();
  // The kind was said again at 8000 in this same second, so all three are counted, and closing
  // says their count before any second ends.
  from(1, 23, "Speed", 3);
  comm_end_peer_reports();
  EXPECT_EQ(reported, (std::vector<std::string>{"Buffer length not channel length (3 more from one)\n"}));
}

// Peers beyond the ones the reporter keeps apart share one count per code,
// so that a client changing its address at every connection cannot flood
// the log either.
TEST_F(CommFilesTest, PeersBeyondTheKeptOnesShareOneCount) {
  comm_end_peer_reports();
  report_ms = 1000;
  // 300 peers each report code 81 twice. The first 64 get kinds of their own and each is said
  // once; after that every peer shares the other-peers kind, said once more, for 65 lines. That
  // shared kind counts 236 × 2 − 1 = 471.
  for (uint64_t peer = 100; peer < 400; ++peer) {
    const comm_peer_reports about(peer, peer_name, report_clock);
    comm_error("x", 81, "another");
    comm_error("x", 81, "another");
  }
  EXPECT_EQ(reported.size(), 65u);
  EXPECT_EQ(reported.back(), "Not my nickname (another)\n");
  reported.clear();
  comm_report_summaries(2000);
  ASSERT_EQ(reported.size(), 65u);
  EXPECT_EQ(reported[0], "Not my nickname (1 more from another)\n");
  EXPECT_EQ(reported.back(), "Not my nickname (471 more from other peers)\n");
  comm_end_peer_reports();
}

struct file_case {
  const char* text;
  bool accepted;
  int code;  // the last code reported, 0: none expected
};

TEST_F(CommFilesTest, NetworkFilesGoodAndBad) {
  const std::string long_host = "p1 3 " + std::string(300, 'h') + " svc\n";
  const file_case cases[] = {
      {"p1 3 host1 TCP_5000\n", true, 0},
      {"p1 3 10.1.2.3 svc:TCP ALL:TCP:*\n", true, 0},
      {"# only a comment\n\n", false, 71},
      {"p1 3 host1 5000\n", false, 71},
      {"p1 3 host1\n", false, 71},
      {"p1 25 host1 TCP_1\n", false, 74},
      {"p1 4294967299 host1 TCP_1\n", false, 74},
      {"p1 3 host1 TCP_1\np2 3 host2 TCP_2\n", false, 8},
      {"p1 3 host1 svc:UDP\n", false, 76},
      {"p1 3 host1 svc SESSION_Q:TCP:*\n", false, 77},
      {"p1 3 host1 svc ALL:TCP:p2\n", false, 78},
      {"p1 3 host1 svc ALL:UDP:*\n", false, 76},
      {long_host.c_str(), false, 75},
      {"p1 3 host1 svc @\n", true, 61},
      {"ALL 3 host1 svc\n", false, 71},
      {"p1 3 host1 \\\n  svc\n", true, 0},
  };
  for (const file_case& c : cases) {
    SCOPED_TRACE(c.text);
    write("net", c.text);
    comm_set_error_output(0, nullptr);
    // Output is turned off and a code 0 report resets the last code, so each case sees only what
    // reading its own file reported.
    comm_error("", 0, nullptr);
    EXPECT_EQ(ncfg_read_file(dir.path().c_str(), "net"), c.accepted);
    EXPECT_EQ(comm_last_error(), c.code);
    // A refused file must leave an empty table, not the rows read before the error.
    if (!c.accepted) {
      EXPECT_EQ(ncfg_count(), 0);
    }
  }
}

TEST_F(CommFilesTest, NetworkFileRowsAndChoosingTheOwnProcess) {
  write("net", "p1 3 host1 TCP_5000\nalpha 1 machine1 TCP_6000\nbeta 7 localhost TCP_6001\n");
  ASSERT_TRUE(ncfg_read_file(dir.path().c_str(), "net"));
  EXPECT_EQ(ncfg_count(), 3);
  EXPECT_STREQ(ncfg_port_by_nick(3), "TCP_5000");
  EXPECT_STREQ(ncfg_host_by_nick(3), "host1");
  EXPECT_EQ(ncfg_name_by_nick(25), nullptr);
  // Messages name a peer even when its nickname has no row, or no nickname is valid.
  EXPECT_STREQ(ncfg_shown_name(7), "beta");
  // A valid nickname without a row and the invalid -1 are both shown as "?".
  EXPECT_STREQ(ncfg_shown_name(2), "?");
  EXPECT_STREQ(ncfg_shown_name(-1), "?");
  uint8_t nick = 0;
  std::vector<int> order;
  // Rows are walked by ascending nickname (1, 3, 7), not in file order (3, 1, 7).
  ncfg_rewind();
  while (ncfg_next_nickname(&nick)) order.push_back(nick);
  EXPECT_EQ(order, (std::vector<int>{1, 3, 7}));

  // Before a process name is set there is no own nickname, and code 5 says so.
  EXPECT_FALSE(ncfg_get_my_nickname(&nick));
  EXPECT_EQ(comm_last_error(), 5);
  // beta's host is localhost, so it fits any machine and leaves no code 7.
  EXPECT_TRUE(ncfg_set_procname("beta"));  // localhost: any machine, no warning
  EXPECT_NE(comm_last_error(), 7);
  EXPECT_TRUE(ncfg_set_procname("p1"));
  // p1's row is on host1, not machine1: it is still accepted, with code 7 as a warning.
  EXPECT_EQ(comm_last_error(), 7);  // a warning only
  // An unknown name is refused with code 4, yet alpha, the only row on machine1, becomes this
  // process, so the nickname below is 1.
  EXPECT_FALSE(ncfg_set_procname("stranger"));
  EXPECT_EQ(comm_last_error(), 4);  // the one row on this machine
  ASSERT_TRUE(ncfg_get_my_nickname(&nick));
  EXPECT_EQ(nick, 1);
}

// With two rows on machine1 neither can be chosen, so an unknown name stays unknown with code 3.
TEST_F(CommFilesTest, TwoRowsOnThisMachineLeaveAStrangerUnknown) {
  write("net", "a 1 machine1 TCP_1\nb 2 machine1 TCP_2\n");
  ASSERT_TRUE(ncfg_read_file(dir.path().c_str(), "net"));
  EXPECT_FALSE(ncfg_set_procname("c"));
  EXPECT_EQ(comm_last_error(), 3);
}

TEST_F(CommFilesTest, AdmissionOnlyForOurRowsWithTheirNameHostAndAddress) {
  write("net", "a 1 localhost TCP_1\nb 2 127.0.0.1 TCP_2\n");
  ASSERT_TRUE(ncfg_read_file(dir.path().c_str(), "net"));
  in_addr loop{htonl(INADDR_LOOPBACK)};
  in_addr other{htonl(0x0a000001)};
  EXPECT_TRUE(ncfg_check_entry(2, "b", "127.0.0.1", "UDP_8000", &loop));
  EXPECT_TRUE(ncfg_check_entry(1, "a", "localhost", "UDP_8000", &loop));
  EXPECT_FALSE(ncfg_check_entry(2, "b", "127.0.0.1", "UDP_8000", &other));
  EXPECT_EQ(comm_last_error(), 8);
  EXPECT_FALSE(ncfg_check_entry(2, "a", "127.0.0.1", "UDP_8000", &loop));
  EXPECT_FALSE(ncfg_check_entry(2, "b", "elsewhere", "UDP_8000", &loop));
  // Nickname 7 has no row, so it is refused with code 74, and 25 is refused as well.
  EXPECT_FALSE(ncfg_check_entry(7, "c", "127.0.0.1", "UDP_8000", &loop));  // free row
  EXPECT_EQ(comm_last_error(), 74);
  EXPECT_FALSE(ncfg_check_entry(25, "c", "127.0.0.1", "UDP_8000", &loop));
  // None of these checks adds a row.
  EXPECT_EQ(ncfg_count(), 2);
}

// block_length is the channel's block length after parsing, checked on refusal as well.
struct chan_case {
  const char* text;
  bool accepted;
  int code;
  int block_length;
};

// Sizes seen here: S is 2 bytes, so [2][3] S is 12; D is 8, L and F are 4. A PROTOCOLS line is
// accepted with warning 70. On refusal the block keeps the members added before the bad one: c (1)
// before the misaligned l, the first x (2) before its duplicate, a (60000) before b.
TEST_F(CommFilesTest, ChannelFilesGoodAndBad) {
  const chan_case cases[] = {
      {"SCOPE SESSION\nTYPE FAST\nx [2][3] S\n", true, 0, 12},
      {"SCOPE SESSION\nCONSUMERS a, b\nPRODUCER c\nTYPE QUEUED\nv 1 D\n", true, 0, 8},
      {"SCOPE SESSION\nCONSUMERS *\nTYPE FAST\nTYPE 1 L\n", true, 0, 4},
      {"SCOPE SESSION\nPROTOCOLS a:b\nTYPE FAST\nv 1 F\n", true, 70, 4},
      {"TYPE FAST\nSCOPE SESSION\nv 1 F\n", false, 71, 0},
      {"SCOPE SESSION\nTYPE FAST\n", false, 71, 0},
      {"SCOPE WIDE\nTYPE FAST\nv 1 F\n", false, 26, 4},
      {"SCOPE SESSION\nTYPE SLOW\nv 1 F\n", false, 27, 4},
      {"SCOPE SESSION\nTYPE FAST\nx [] S\n", false, 69, 0},
      {"SCOPE SESSION\nTYPE FAST\nx [1][1][1][1][1][1][1][1][1] S\n", false, 69, 2},
      {"SCOPE SESSION\nTYPE FAST\nx 0 S\n", false, 69, 0},
      {"SCOPE SESSION\nTYPE FAST\nc 1 C\nl 1 L\n", false, 31, 1},
      {"SCOPE SESSION\nTYPE FAST\nx 1 Q\n", false, 34, 0},
      {"SCOPE SESSION\nTYPE FAST\nx 1 S\nx 1 S\n", false, 29, 2},
      {"SCOPE SESSION\nTYPE FAST\nx 40000 S\n", false, 69, 0},
      {"SCOPE SESSION\nTYPE FAST\nx [65536][65536] C\n", false, 69, 0},
      {"SCOPE SESSION\nTYPE FAST\nx 4294967297 C\n", false, 69, 0},
      {"SCOPE SESSION\nTYPE FAST\na 30000 S\nb 30000 S\n", false, 69, 60000},
  };
  for (const chan_case& c : cases) {
    SCOPED_TRACE(c.text);
    write("speed.CHA", c.text);
    // The last code is reset so that each case reports only its own.
    comm_error("", 0, nullptr);
    Comm_Chan* channel = chan_create("speed");
    const bool ok = pars_read_file(PARS_CHANNEL_FILE, (dir.path() + "/speed.CHA").c_str(), channel);
    EXPECT_EQ(ok, c.accepted);
    EXPECT_EQ(comm_last_error(), c.code);
    EXPECT_EQ(channel->block_length, c.block_length);
    chan_free(channel);
  }
}

// A file that ends before its members, even one of nothing but comments, is
// reported at its last line: the reader has closed it by then.
TEST_F(CommFilesTest, AFileThatEndsTooSoonIsReportedAtItsLastLine) {
  const struct {
    const char* text;
    const char* where;
  } cases[] = {
      {"# speed\n# of the ship\n\n# none yet\n", "line 4 :"},
      {"SCOPE SESSION\nTYPE FAST\n", "line 2 :"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    reported.clear();
    const std::string path = write("speed.CHA", c.text);
    Comm_Chan* channel = chan_create("speed");
    EXPECT_FALSE(pars_read_file(PARS_CHANNEL_FILE, path.c_str(), channel));
    EXPECT_EQ(comm_last_error(), 71);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_NE(reported[0].find(path + ", " + c.where), std::string::npos) << reported[0];
    chan_free(channel);
  }
}

// Dimensions are stored innermost first: [2][3] gives dims {3, 2} and count 6. The offset of {2,
// 1} is 2 + 1 × 3 = 5, while an index of 3 on a dimension of 3 gives -1 and code 72.
// chan_memb_index(5) turns 5 back into {2, 1}, and 6, past count 6, gives null and code 73.
TEST_F(CommFilesTest, DimensionsInnermostFirstAndOffsets) {
  write("speed.CHA", "SCOPE LOCAL\nCONSUMERS a\nPRODUCER b\nTYPE FAST\nx [2][3] S\ny 1 L\n");
  Comm_Chan* channel = chan_create_from_file(dir.path().c_str(), "speed", "frame.one");
  ASSERT_NE(channel, nullptr);
  EXPECT_EQ(channel->scope, CHAN_LOCAL);
  EXPECT_EQ(channel->local_name, "frame.one");
  Comm_Member* x = chan_get_member(channel, "x");
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->ndims, 2);
  EXPECT_EQ(x->dims[0], 3);
  EXPECT_EQ(x->dims[1], 2);
  EXPECT_EQ(x->count, 6);
  // y follows x's 12 bytes.
  EXPECT_EQ(chan_get_member(channel, "y")->offset, 12);
  int32_t indices[2] = {2, 1};
  EXPECT_EQ(chan_memb_offset(channel, x, indices), 5);
  indices[0] = 3;
  EXPECT_EQ(chan_memb_offset(channel, x, indices), -1);
  EXPECT_EQ(comm_last_error(), 72);
  const int32_t* back = chan_memb_index(channel, x, 5);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back[0], 2);
  EXPECT_EQ(back[1], 1);
  EXPECT_EQ(chan_memb_index(channel, x, 6), nullptr);
  EXPECT_EQ(comm_last_error(), 73);
  EXPECT_EQ(channel->consumer_count, 1);
  EXPECT_EQ(channel->producer_count, 1);
  chan_free(channel);
  // A missing channel file gives no channel and code 30.
  EXPECT_EQ(chan_create_from_file(dir.path().c_str(), "absent", nullptr), nullptr);
  EXPECT_EQ(comm_last_error(), 30);
}

// After proto_reset FC reads 1 and the rest 0. A category word takes the protocol word named
// before it, so UDP then FC QC sets both to 1. "AL" acts as ALL, while "A" and "TCPQC" change
// nothing, and after "XYZ" the FC that follows keeps its default.
TEST_F(CommFilesTest, ProtocolTextsAndIds) {
  struct {
    const char* text;
    int cm, qc, fc, ar, ae;
  } cases[] = {
      {"UDP FC QC", 0, 1, 1, 0, 0},
      {"QC UDP", 0, 0, 1, 0, 0},
      {"UDP ALL TCP CM", 0, 1, 1, 1, 1},
      {"TCP XYZ FC", 0, 0, 1, 0, 0},
      {"TCPQC", 0, 0, 1, 0, 0},
      {"UDP A", 0, 0, 1, 0, 0},
      {"UDP AL", 1, 1, 1, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    proto_reset();
    proto_parse(c.text);
    EXPECT_EQ(proto_get(PROTO_CM), c.cm);
    EXPECT_EQ(proto_get(PROTO_QC), c.qc);
    EXPECT_EQ(proto_get(PROTO_FC), c.fc);
    EXPECT_EQ(proto_get(PROTO_AR), c.ar);
    EXPECT_EQ(proto_get(PROTO_AE), c.ae);
  }
  // Category 9 lies outside the table and reads as 0.
  EXPECT_EQ(proto_get(9), 0);
  proto_reset();
  // AR given as 7 and AE as -1; AR reads back 0.
  proto_set(1, 2, 0, 7, -1);  // cm, fc, qc, ar, ae
  EXPECT_EQ(proto_get(PROTO_CM), 1);
  EXPECT_EQ(proto_get(PROTO_FC), 2);
  EXPECT_EQ(proto_get(PROTO_QC), 0);
  EXPECT_EQ(proto_get(PROTO_AR), 0);

  std::vector<Comm_Chan*> channels;
  // 1281 channels get ids 0 to 1280 in the order they are made, and the id table ends with 2560
  // slots.
  for (int i = 0; i < 1281; ++i) {
    channels.push_back(chan_create("c"));
    EXPECT_EQ(chan_id_get(channels.back()), i);
  }
  EXPECT_EQ(chan_id_capacity(), 2560);
  EXPECT_EQ(chan_id_get(channels[5]), 5);
  EXPECT_EQ(chan_id_lookup(-1), CHAN_ID_END);
  EXPECT_EQ(chan_id_lookup(5000), CHAN_ID_END);
  // Registering id 5000 under protocol 3 grows that table to 6280 slots; ids past its end, such as
  // 9000, look up as nullptr.
  proto_id_register(3, 5000, channels[2]);
  EXPECT_EQ(proto_id_capacity(3), 6280);
  EXPECT_EQ(proto_id_find(3, channels[2]), 5000);
  EXPECT_EQ(proto_id_lookup(3, 5000), channels[2]);
  EXPECT_EQ(proto_id_lookup(3, 9000), nullptr);
  proto_id_forget(channels[2]);
  EXPECT_EQ(proto_id_find(3, channels[2]), -1);
  proto_id_drop(3);
  EXPECT_EQ(proto_id_capacity(3), 0);
  // With own_id set to each channel's id, freeing them leaves slot 0 empty (nullptr), unlike
  // CHAN_ID_END for ids outside the table.
  for (Comm_Chan* c : channels) {
    c->own_id = static_cast<int16_t>(chan_id_get(c));
    chan_free(c);
  }
  EXPECT_EQ(chan_id_lookup(0), nullptr);
}

TEST_F(CommFilesTest, QueuedBlocksInOrderAndFastCurrentCopy) {
  // One member of 2 S makes a 4-byte block, so each complete write of 4 bytes queues one block.
  write("q.CHA", "SCOPE SESSION\nTYPE QUEUED\nv 2 S\n");
  Comm_Chan* q = chan_create_from_file(dir.path().c_str(), "q", nullptr);
  ASSERT_NE(q, nullptr);
  int16_t a[2] = {1, 2}, b[2] = {3, 4}, out[2] = {};
  EXPECT_EQ(chan_putbuf(q, a, 4, CHAN_PUT_COMPLETE), 4);
  EXPECT_EQ(chan_putbuf(q, b, 4, CHAN_PUT_COMPLETE), 4);
  EXPECT_EQ(q->queue.size(), 2u);
  // The queue itself reads as its oldest block, the one the next advance takes.
  EXPECT_EQ(chan_getbuf(q, out, 4, 0), 4);
  EXPECT_EQ(out[0], 1);
  EXPECT_TRUE(chan_advance(q));
  chan_getbuf(q, out, 4, 1);
  EXPECT_EQ(out[0], 1);
  EXPECT_TRUE(chan_advance(q));
  chan_getbuf(q, out, 4, 1);
  EXPECT_EQ(out[0], 3);
  // With the queue empty, advance returns false and the current block keeps its last contents.
  EXPECT_FALSE(chan_advance(q));
  chan_getbuf(q, out, 4, 1);
  EXPECT_EQ(out[0], 3);
  // Partial writes fill one block until a complete write ends it.
  EXPECT_EQ(chan_putbuf(q, a, 2, CHAN_PUT_PARTIAL), 2);
  EXPECT_EQ(chan_putbuf(q, b, 2, CHAN_PUT_PARTIAL), 2);
  EXPECT_EQ(chan_putbuf(q, a, 100, CHAN_PUT_COMPLETE), 4);  // never past the block
  EXPECT_EQ(q->queue.size(), 1u);
  // Mode 7 is neither put mode: -1 and code 60.
  EXPECT_EQ(chan_putbuf(q, a, 4, 7), -1);
  EXPECT_EQ(comm_last_error(), 60);
  Comm_Member* v = chan_get_member(q, "v");
  const int32_t three[3] = {7, 8, 9};
  chan_advance(q);
  // Asking for elements 1 to 3 of the two-element v writes 1 and reports code 25.
  EXPECT_EQ(chan_memb_putbuf(q, v, 1, 3, 2, three, 3, CHAN_PUT_COMPLETE), 1);
  EXPECT_EQ(comm_last_error(), 25);
  chan_free(q);

  write("f.CHA", "SCOPE SESSION\nTYPE FAST\nv 2 S\n");
  Comm_Chan* f = chan_create_from_file(dir.path().c_str(), "f", nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(chan_has_new(f));
  // On a FAST channel a write waits until the next advance: before it the current copy still reads
  // zeros, and after it the data shows and chan_has_new turns false.
  chan_putbuf(f, a, 4, CHAN_PUT_COMPLETE);
  EXPECT_TRUE(chan_has_new(f));
  chan_getbuf(f, out, 4, 1);
  EXPECT_EQ(out[0], 0);
  EXPECT_TRUE(chan_advance(f));
  EXPECT_FALSE(chan_has_new(f));
  chan_getbuf(f, out, 4, 1);
  EXPECT_EQ(out[1], 2);
  // Enqueueing on a FAST channel fails with code 55.
  EXPECT_FALSE(chan_enqueue(f));
  EXPECT_EQ(comm_last_error(), 55);
  chan_free(f);
}

TEST_F(CommFilesTest, ControlOperationsAndTables) {
  write("net", "a 1 localhost TCP_1\nb 2 localhost TCP_2\nc 3 localhost TCP_3\n");
  ASSERT_TRUE(ncfg_read_file(dir.path().c_str(), "net"));
  ASSERT_TRUE(ncfg_set_procname("a"));
  write("s.CHA", "SCOPE SESSION\nCONSUMERS b\nTYPE FAST\nv 1 L\n");
  Comm_Chan* s = chan_create_from_file(dir.path().c_str(), "s", nullptr);
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(chan_is_consumer(s, 2));
  EXPECT_FALSE(chan_is_consumer(s, 3));
  // Ending reception for consumer 2, named in the file, returns 1 but keeps it as a consumer.
  EXPECT_EQ(chan_control(s, CHAN_ER, 2, nullptr, 0), 1);  // named entries stay
  EXPECT_TRUE(chan_is_consumer(s, 2));
  EXPECT_EQ(chan_control(s, CHAN_BR, 3, nullptr, 0), 1);
  // Beginning a second time for the same process returns 0.
  EXPECT_EQ(chan_control(s, CHAN_BR, 3, nullptr, 0), 0);
  EXPECT_EQ(chan_control(s, CHAN_ER, 3, nullptr, 0), 1);
  EXPECT_FALSE(chan_is_consumer(s, 3));
  // With peer_id 0xffff, BR still returns 1 but adds no consumer.
  s->peer_id = 0xffff;
  EXPECT_EQ(chan_control(s, CHAN_BR, 3, nullptr, 0), 1);
  EXPECT_FALSE(chan_is_consumer(s, 3));
  comm_error("", 0, nullptr);
  chan_control(s, CHAN_BW, 2, nullptr, 0);
  EXPECT_EQ(comm_last_error(), 0);
  // A second writer (3) beginning while 2 writes reports code 59, yet both are then producers.
  chan_control(s, CHAN_BW, 3, nullptr, 0);
  EXPECT_EQ(comm_last_error(), 59);
  EXPECT_TRUE(chan_is_producer(s, 2));
  EXPECT_TRUE(chan_is_producer(s, 3));
  // Ending a write that process 1 never began returns 0 with code 38; operation 9 is unknown and
  // gives 39.
  EXPECT_EQ(chan_control(s, CHAN_EW, 1, nullptr, 0), 0);
  EXPECT_EQ(comm_last_error(), 38);
  EXPECT_EQ(chan_control(s, 9, 1, nullptr, 0), 0);
  EXPECT_EQ(comm_last_error(), 39);

  EXPECT_TRUE(chan_tbl_register(nullptr, s, 0));
  Comm_Chan* again = chan_create_from_file(dir.path().c_str(), "s", nullptr);
  // A second channel named s is refused: code 66 when registered with 0 and code 67 with 1.
  EXPECT_FALSE(chan_tbl_register(nullptr, again, 0));
  EXPECT_EQ(comm_last_error(), 66);
  EXPECT_FALSE(chan_tbl_register(nullptr, again, 1));
  EXPECT_EQ(comm_last_error(), 67);
  chan_free(again);
  EXPECT_EQ(chan_find_session("s"), s);
  // s is found as a session channel, but not as a local one with an empty frame name.
  EXPECT_EQ(chan_find_local("s", ""), nullptr);
}

// A network or channel file that is not a regular file of bounded size is
// never read: a pipe would block the loop until a writer came, a device or a
// huge file would keep it reading. Each is named once and refused at once.
TEST_F(CommFilesTest, FilesThatCannotBeReadSafelyAreRefusedAtOnce) {
  // Each unreadable file, read as either kind, is refused at once with code 30 and one message
  // giving its reason.
  msg_capture errors{msg_error_hook};
  const std::string d = dir.path() + "/";
  ASSERT_TRUE(make_hostile_files(d));
  for (int kind : {PARS_NETWORK_FILE, PARS_CHANNEL_FILE}) {
    for (const hostile_file& r : kx_hostile_files) {
      SCOPED_TRACE(std::string(r.name) + (kind == PARS_NETWORK_FILE ? " as a network file" : " as a channel file"));
      errors.clear();
      comm_error("", 0, nullptr);
      Comm_Chan* channel = kind == PARS_CHANNEL_FILE ? chan_create("speed") : nullptr;
      EXPECT_FALSE(pars_read_file(kind, (d + r.name).c_str(), channel));
      EXPECT_EQ(comm_last_error(), 30);
      EXPECT_EQ(errors.text(), d + r.name + " cannot be read (" + r.why + "); it is not read\n");
      if (channel) chan_free(channel);
    }
  }
  struct stat st;
  // The huge file really has 300 << 20 bytes, so it is refused for its size.
  ASSERT_EQ(stat((d + "huge").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, off_t{300} << 20);
}

// A network file of nothing but a comment longer than any line is reported at
// its own line, not as an empty file.
TEST_F(CommFilesTest, AnOverlongCommentIsReportedAtItsLine) {
  msg_capture errors{msg_error_hook};
  // The second line is a comment of 2 << 20 characters, twice the 1048576-character line limit.
  write("net", "# the hosts\n#" + std::string(size_t{2} << 20, 'c'));
  EXPECT_FALSE(ncfg_read_file(dir.path().c_str(), "net"));
  EXPECT_NE(errors.text().find("Line 2: the line is longer than 1048576 characters and is skipped"), std::string::npos)
      << errors.text();
}

}  // namespace
