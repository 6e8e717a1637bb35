// Input events between processes: packed as the generators hand them over,
// generated on receipt with the sender's name in front, never sent on, and
// refused when a peer's block is malformed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "channels/comm/net_config.h"
#include "channels/comm/remote_ar.h"
#include "kernel/events/events.h"
#include "kernel/main/runtime_flags.h"
#include "support/osi/temp_dir_test_support.h"
#include "support/util/msg.h"
#include "support/util/msg_capture.h"

namespace {

// Error and trace output is collected through the hooks below, and sent holds each block the event
// sink receives.
std::string errors, traces;
std::vector<std::vector<uint8_t>> sent;

// Copies the whole block, because the sender's block lives on its stack.
void capture_event(const uint8_t* block) { sent.emplace_back(block, block + AR_EVENT_BLOCK_SIZE); }

// Builds a block in this host's byte order, as a peer of the same order would send it, with the
// code at 0.
struct event_block {
  uint8_t b[AR_EVENT_BLOCK_SIZE] = {};
  explicit event_block(int32_t code) { memcpy(b, &code, 4); }
  // Copies the text with its terminator; the width of the field is not checked.
  event_block& text(int at, const char* t) {
    memcpy(b + at, t, strlen(t) + 1);
    return *this;
  }
  event_block& put32(int at, int32_t v) {
    memcpy(b + at, &v, 4);
    return *this;
  }
  event_block& putf(int at, float v) {
    memcpy(b + at, &v, 4);
    return *this;
  }
  event_block& put16(int at, int16_t v) {
    memcpy(b + at, &v, 2);
    return *this;
  }
  // Writes no terminator, and is used to make texts that do not end inside their field.
  event_block& fill(int at, int n, char c) {
    memset(b + at, c, static_cast<size_t>(n));
    return *this;
  }
};

class RemoteEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    // Four processes with nicknames 0 to 3. own is 0, so receipts from 0, and from the absent 9,
    // count as unknown; long_named_peer makes a 16-character prefix.
    std::ofstream(dir.path() + "/net") << "own 0 127.0.0.1 TCP_1\np1 1 127.0.0.1 TCP_2\np2 2 127.0.0.1 TCP_3\nlong_named_peer 3 127.0.0.1 TCP_4\n";
    ncfg_reset();
    ASSERT_TRUE(ncfg_read_file(dir.path().c_str(), "net"));
    ncfg_set_procname("own");
    errors.clear();
    traces.clear();
    sent.clear();
    unsetenv("KIVO_OMIT_SRC_ID");
    // Each test starts with no omitted source and with all remote state forgotten, and the sink
    // keeps blocks off the network.
    KX_remote_reset_for_tests();
    KX_remote_set_event_sink(capture_event);
    // Installs the remote record, as the runtime does for the options ethernet and comm.
    KX_remote_ar_table = &KX_remote_table;
    // Tracing is turned on so that each generated call appears in traces, which the receiving
    // tests search.
    KX_trace_logic = 1;
  }
  void TearDown() override {
    KX_trace_logic = 0;
    KX_remote_ar_table = nullptr;
    KX_remote_set_event_sink(nullptr);
    KX_remote_reset_for_tests();
    unsetenv("KIVO_OMIT_SRC_ID");
    ncfg_reset();
  }
  // The header argument is passed as null; the receiver does not read it.
  int receive(int from, event_block& e, int length = AR_EVENT_BLOCK_SIZE) {
    return KX_recv_remote_event(from, nullptr, e.b, length);
  }
  temp_dir_for_tests dir{"remote_events"};
  msg_hook_scope<msg_print_fn> error_hook_{msg_error_hook, msg_collect_into<errors>};
  msg_hook_scope<msg_print_fn> trace_hook_{msg_trace_hook, msg_collect_into<traces>};
};

// Reads up to the first zero; packed blocks always hold one, because they start zeroed.
std::string text_at(const std::vector<uint8_t>& b, int at) { return reinterpret_cast<const char*>(b.data() + at); }

TEST_F(RemoteEvents, GeneratedEventsArePackedForEveryPeer) {
  KX_enable_event_broadcast();
  // Generate_Button's block carries this state at 620.
  KX_set_event_state_value(1);
  Generate_Button("MAIN.b1", "1");
  Generate_Key("lu", "a");
  Generate_Locator_Down("MAIN.loc", 1.5f, -2);
  // Button 2, then x 300 and y -4, which are stored as halves.
  Generate_Mouse_Down(2, 300, -4);
  // Four generators give four blocks, in the order they were called.
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(text_at(sent[0], 260), "MAIN.b1");
  EXPECT_EQ(text_at(sent[0], 4), "MAIN");
  EXPECT_EQ(text_at(sent[0], 516), "1");
  int32_t state;
  memcpy(&state, sent[0].data() + 620, 4);
  EXPECT_EQ(state, 1);
  EXPECT_EQ(text_at(sent[1], 4), "a");
  // A key block holds the key at 4 and the lu at 516.
  EXPECT_EQ(text_at(sent[1], 516), "lu");
  float x, y;
  memcpy(&x, sent[2].data() + 516, 4);
  memcpy(&y, sent[2].data() + 520, 4);
  EXPECT_EQ(x, 1.5f);
  EXPECT_EQ(y, -2.0f);
  int16_t mx, my;
  memcpy(&mx, sent[3].data() + 520, 2);
  memcpy(&my, sent[3].data() + 522, 2);
  EXPECT_EQ(mx, 300);
  EXPECT_EQ(my, -4);
}

TEST_F(RemoteEvents, NothingGoesOutWithoutBroadcast) {
  // Broadcast is off after the reset in SetUp, so the generator sends nothing.
  Generate_Button("MAIN.b1", "1");
  EXPECT_TRUE(sent.empty());
}

TEST_F(RemoteEvents, ReceivedEventsCarryTheSendersNameAndGoNoFurther) {
  KX_enable_event_broadcast();
  event_block button(100008);
  button.text(4, "MAIN").text(260, "MAIN.b1").text(516, "1");
  // Nickname 1 is p1; the block is in this host's order, like a peer of the same order would send.
  EXPECT_EQ(receive(1, button), 1);
  EXPECT_NE(traces.find("== REMOTE EVENT ==> \n"), std::string::npos);
  EXPECT_NE(traces.find("Generate_Button(\"p1!MAIN.b1\", \"1\")"), std::string::npos) << traces;
  event_block mouse(100029);
  mouse.put32(516, 0).put16(520, 5).put16(522, 6);
  receive(2, mouse);
  // Button code 0 is traced as LEFT_MOUSE_BUTTON; mouse events get no name prefix.
  EXPECT_NE(traces.find("Generate_Mouse_Down(LEFT_MOUSE_BUTTON, 5, 6)"), std::string::npos) << traces;
  event_block video(100036);
  // 100036 is a coded kind with no generator, so it is only read.
  video.text(260, "v").text(516, "PLAY");
  traces.clear();
  receive(1, video);
  EXPECT_EQ(traces.find("Generate_Video"), std::string::npos) << "video is not generated on receipt";
  // None of the received events reached the sink, because rebroadcast was off while they were
  // generated.
  EXPECT_TRUE(sent.empty()) << "a received event is not sent on";
  Generate_Button("own.b", "1");
  // Rebroadcast is allowed again once the receipt returns.
  EXPECT_EQ(sent.size(), 1u) << "while the own still are";
}

TEST_F(RemoteEvents, TheOmittedSourceKeepsItsNamesUnchanged) {
  // Set before the first receipt, because the variable is read only once.
  setenv("KIVO_OMIT_SRC_ID", "p1", 1);
  event_block knob(100006);
  knob.text(260, "MAIN.k").putf(516, 2.5f);
  receive(1, knob);
  receive(2, knob);
  // From p1 the name stays unchanged; from p2 it is prefixed.
  EXPECT_NE(traces.find("Generate_Knob(\"MAIN.k\", 2.500000)"), std::string::npos) << traces;
  EXPECT_NE(traces.find("Generate_Knob(\"p2!MAIN.k\", 2.500000)"), std::string::npos) << traces;
}

TEST_F(RemoteEvents, MalformedEventsAreDroppedWithAMessage) {
  struct each {
    const char* what;
    event_block e;
    int length;
    int from;
    const char* message;
  };
  // Each case fails a different check: a length of 3 below 4; 256 'd' bytes at 260 with no zero;
  // the field form's value text at 516 left unterminated; 250 characters plus "long_named_peer!"
  // making 266, above 259; NaN at 516 for a point; nickname 9, absent from the file; and nickname
  // 0, the own process.
  each cases[] = {
      {"a short body", event_block(100008), 3, 1, "too short"},
      {"an unterminated device", event_block(100008).fill(260, 256, 'd'), AR_EVENT_BLOCK_SIZE, 1, "does not end"},
      {"an unterminated value text", event_block(100011).fill(516, 100, 'v'), AR_EVENT_BLOCK_SIZE, 1, "does not end"},
      {"a name too long with its source", event_block(100008).fill(260, 250, 'n'), AR_EVENT_BLOCK_SIZE, 3,
       "longer than 259"},
      {"a NaN value", event_block(100023).text(260, "l").putf(516, NAN), AR_EVENT_BLOCK_SIZE, 1, "not a number"},
      {"no process of the file", event_block(100008).text(260, "x"), AR_EVENT_BLOCK_SIZE, 9, "unknown process"},
      {"the own nickname", event_block(100008).text(260, "x"), AR_EVENT_BLOCK_SIZE, 0, "unknown process"},
  };
  for (each& c : cases) {
    SCOPED_TRACE(c.what);
    errors.clear();
    traces.clear();
    receive(c.from, c.e, c.length);
    EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
    // No generator may have run for a dropped event.
    EXPECT_EQ(traces.find("Generate_"), std::string::npos) << traces;
  }
}

}  // namespace

// Every event this process tells its peers: the texts where a peer reads
// them, the numbers a peer of the other byte order turns, and what the
// peer generates from it.
TEST_F(RemoteEvents, EveryEventTravelsInItsOwnLayout) {
  struct each {
    int32_t code;
    void (*send)();
    std::vector<std::pair<int, std::string>> texts;
    std::vector<std::pair<int, int>> numbers;  // offset and width, besides the code and 620
    const char* generated;
  };
  // Each case gives the sending call, the texts expected at their offsets, the numeric fields a
  // foreign peer would turn, and the trace expected on receipt.
  const each cases[] = {
      {100001, [] { KX_send_remote_event(100001, "lu", "a"); }, {{4, "a"}, {260, "lu"}, {516, "lu"}}, {},
       "Generate_Key(\"p1!lu\", a)"},
      {100002, [] { KX_send_remote_event(100002, "F", "obj"); }, {{4, "F"}, {260, "obj"}}, {},
       "Generate_Select(\"p1!F\", \"obj\")"},
      {100003, [] { KX_send_remote_event(100003, "ev"); }, {{260, "ev"}, {516, "ev"}}, {}, "Generate_Event(\"p1!ev\")"},
      {100005, [] { KX_send_remote_event(100005, "M.r", "3", 2L); }, {{4, "M"}, {260, "M.r"}, {516, "3"}}, {},
       "Generate_Rotor(\"p1!M.r\", \"3\")"},
      {100007, [] { KX_send_remote_event(100007, "M.p", 2.5); }, {{4, "M"}, {260, "M.p"}}, {{516, 4}},
       "Generate_Potentiometer(\"p1!M.p\", 2.500000)"},
      {100011, [] { KX_send_remote_event(100011, "F", "fld", "txt", 1L); },
       {{4, "F"}, {260, "fld"}, {516, "txt"}}, {}, "Generate_Field(VALID, \"p1!F\", \"fld\", \"txt\")"},
      {100015, [] { KX_send_remote_event(100015, "ser", "val"); }, {{260, "ser"}, {516, "val"}}, {},
       "Generate_Serial(\"p1!ser\", \"val\")"},
      {100024, [] { KX_send_remote_event(100024, "M.l", 1.5, -2.0); }, {{4, "M"}, {260, "M.l"}},
       {{516, 4}, {520, 4}}, "Generate_Locator_Drag(\"p1!M.l\", 1.500000, -2.000000)"},
      {100030, [] { KX_send_remote_event(100030, 2L, 300L, -4L); }, {}, {{516, 4}, {520, 2}, {522, 2}},
       "Generate_Mouse_Up(RIGHT_MOUSE_BUTTON, 300, -4)"},
      {100033, [] { KX_send_remote_event(100033, "F", "fld"); }, {{4, "F"}, {260, "fld"}}, {},
       "Generate_Text_Field_Focus_Out(\"p1!F\", \"fld\")"},
      {100034, [] { KX_send_remote_event(100034, "F", "fld", 65L); }, {{4, "F"}, {260, "fld"}}, {{516, 4}},
       "Generate_Text_Field_Key(\"p1!F\", fld)"},
  };
  KX_enable_event_broadcast();
  for (const each& c : cases) {
    SCOPED_TRACE(c.code);
    sent.clear();
    c.send();
    ASSERT_EQ(sent.size(), 1u);
    const std::vector<uint8_t> block = sent[0];
    int32_t code;
    memcpy(&code, block.data(), 4);
    EXPECT_EQ(code, c.code);
    for (const auto& [at, text] : c.texts) EXPECT_EQ(text_at(block, at), text) << at;

    // The same block as a peer of the other byte order sends it.
    std::vector<uint8_t> foreign = block;
    std::vector<std::pair<int, int>> numbers = c.numbers;
    // The code, 620 and 624 are turned for every form, as swap_event_message does.
    numbers.insert(numbers.end(), {{0, 4}, {620, 4}, {624, 4}});
    // Reversing each numeric field's bytes gives the block in the other byte order.
    for (const auto& [at, width] : numbers) std::reverse(foreign.begin() + at, foreign.begin() + at + width);
    // Nickname 1 is not own, so the code is read in the foreign order; the converted block must
    // then equal the original.
    swap_event_message(1, foreign.data(), AR_EVENT_BLOCK_SIZE);
    EXPECT_EQ(foreign, block);

    traces.clear();
    event_block received(0);
    memcpy(received.b, foreign.data(), AR_EVENT_BLOCK_SIZE);
    // The restored block must generate the same event as a block from a peer of the same order
    // would.
    EXPECT_EQ(receive(1, received), 1);
    EXPECT_NE(traces.find(c.generated), std::string::npos) << traces;
  }
}
