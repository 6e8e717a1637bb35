/*
 * Tests the channel member routines on a plug-test deck with a FAST channel Ship, a QUEUED channel
 * Orders and a LOCAL channel Cabin whose copy sits in the DECK frame. Each test calls the public
 * routines. It checks the results against raw bytes of the channel data (read with At), the error
 * hook texts and the Sim_Error codes, which Errors and SimErrors return and clear. A recording
 * communication table logs what the layer is told, in order, and the fixture resets every global
 * that a test changes.
 */
#include "actions/channel_members.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "actions/actions.h"
#include "actions/core/dispatch.h"
#include "actions/core/hook_texts_test_support.h"
#include "channels/table/plug_test_support.h"
#include "kernel/main/runtime_flags.h"
#include "support/util/msg.h"

namespace {

using plug_test::deck;
using plug_test::OUTPUT;
using plug_test::VALUE;

// What the communication layer was told, in order.
std::vector<std::string> comm_calls;
// Returned as every channel's comm handle, so a test can check that registration stored it.
int comm_handle_slot;
// Logs each call as "register", "reader" or "writer" followed by the channel name.
const Comm_Table recording_comm = {
    .chan_register = [](Chan_Record* c, gnode*, gnode*) -> void* {
      comm_calls.push_back(std::string("register ") + c->name);
      return &comm_handle_slot;
    },
    .chan_add_reader = [](Chan_Record* c) { comm_calls.push_back(std::string("reader ") + c->name); },
    .chan_add_writer = [](Chan_Record* c) { comm_calls.push_back(std::string("writer ") + c->name); },
};

class ChannelMembers : public plug_test::PlugTest {
 protected:
  void SetUp() override {
    PlugTest::SetUp();
    // Provides the frame that the Cabin calls reach with object "DECK".
    KX_get_frame("", "DECK", 0, 0);
    hooks.emplace();
    comm_calls.clear();
    chan_test::sim_errors.clear();
  }
  // Restores the globals the tests set, so later tests trace nothing and have no communication
  // table or updated hook.
  void TearDown() override {
    KX_trace_logic = 0;
    KX_comm_table = nullptr;
    kx_chan_updated = nullptr;
    hooks.reset();
    PlugTest::TearDown();
  }
  // The errors and "Sim_Error" codes since the last call.
  std::string Errors() { return std::exchange(hook_texts::errors(), ""); }
  // Each failure adds one "Sim_Error=N;" entry.
  std::string SimErrors() { return std::exchange(chan_test::sim_errors, ""); }
  // Cabin's copy in DECK's frame, which is a different record from the table's Cabin().
  Chan_Record* DeckCabin() { return KX_find_chan("Cabin", &deck()->frame); }
  template <class T>
  static T At(Chan_Record* c, int32_t byte_offset) {
    // memcpy reads a value at any byte offset, aligned or not.
    T v;
    memcpy(&v, c->data + byte_offset, sizeof v);
    return v;
  }

  // Recreated for each test, so every test starts with no recorded texts.
  std::optional<hook_texts> hooks;
};

// After KX_update_stimulation, the channel's first float is the expected sine value.
TEST_F(ChannelMembers, TheStimulationSineIsReadAndAWriteAccessIsRefusedForAGet) {
  Chan_Record* stimulation = KX_find_chan("Stimulation", nullptr);
  ASSERT_NE(stimulation, nullptr);
  KX_update_stimulation();
  float v = -99.0f;
  const float now = At<float>(stimulation, 0);
  // Index 0, count 1, type 3 (float), size 1, op_type 0. The second call's op_type 2 is a write,
  // which a get refuses with code 4.
  EXPECT_EQ(Channel_Member_Get_Buffer("Stimulation", "", "", "sin_1_0_Hz", 0, 1, 3, &v, 1, 0), 1);
  EXPECT_EQ(v, now);
  EXPECT_EQ(Errors(), "");
  EXPECT_EQ(Channel_Member_Get_Buffer("Stimulation", "", "", "sin_1_0_Hz", 0, 1, 3, &v, 1, 2), -1);
  EXPECT_EQ(Errors(), "Channel_Member_Get_Buffer : Bad argument value (op_type)\n");
  EXPECT_EQ(SimErrors(), "Sim_Error=4;");
}

// Every failure code, on FAST, QUEUED and LOCAL channels, through the read,
// the write and the address routines.
TEST_F(ChannelMembers, EachFailureGivesItsMessageAndItsSimErrorCode) {
  struct {
    const char *channel, *frame, *object, *member;
    int32_t index[4];  // the index argument and what follows it
    int32_t op_get, op_put;
    const char* message;  // %s: the routine's name
    const char* code;
  } cases[] = {
      {"Nowhere", "", "", "speed", {0}, 0, 2, "%s: Cannot locate channel [Nowhere].\n", "Sim_Error=1;"},
      {"Cabin", "", "", "light", {0}, 0, 2,
       "Run warning: no frame name for LOCAL channel \"Cabin\" given in ATN call.\n", "Sim_Error=2;"},
      {"Ship", "", "", "depth", {0}, 0, 2, "%s: Member [depth] does not belong to channel [Ship].\n",
       "Sim_Error=3;"},
      {"Orders", "", "", "pending", {0}, 0, 2, "%s: Member [pending] does not belong to channel [Orders].\n",
       "Sim_Error=3;"},
      {"Cabin", "", "DECK", "nope", {0}, 0, 2, "%s: Member [nope] does not belong to channel [Cabin].\n",
       "Sim_Error=3;"},
      {"Cabin", "", "DECK", "light", {-1, 1}, 0, 2, "%s: Member [light] does not have 2 elements.\n",
       "Sim_Error=6;"},
      {"Ship", "", "", "grid", {-2, 4, 0}, 0, 2, "%s: Member [grid] first index [4] is out of range.\n",
       "Sim_Error=6;"},
      {"Ship", "", "", "grid", {0}, 0, 2, "%s: Member [grid] does not have 1 dimensions.\n", "Sim_Error=6;"},
      {"Orders", "", "", "count", {-3, 0, 0, 0}, 0, 2, "%s: Member [count] does not have 3 dimensions.\n",
       "Sim_Error=6;"},
      {"Ship", "", "", "speed", {-4, 0, 0, 0}, 0, 2, "%s: Number of dimensions is invalid [4]\n", "Sim_Error=6;"},
      {"Orders", "", "", "count", {0}, 1 << 2 | 2, 1, "%s : Bad argument value (op_type)\n", "Sim_Error=4;"},
      {"Cabin", "", "DECK", "temp", {0}, 3, 0, "%s : Bad argument value (op_type)\n", "Sim_Error=4;"},
  };
  auto expected = [](const char* message, const char* name) {
    char text[256];
    snprintf(text, sizeof text, message, name);
    return std::string(text);
  };
  for (const auto& c : cases) {
    int32_t buffer[8] = {};
    const int32_t* i = c.index;
    // The variadic forms read as many indices as the index argument says.
    const int32_t n = i[0] >= 0 ? 0 : -i[0] > 3 ? 0 : -i[0];
    // The get and the put take the same arguments.
    using buffer_routine = int32_t (*)(const char*, const char*, const char*, const char*, int32_t, ...);
    // n is how many indices follow the index argument. An argument below -3 is refused before any
    // index is read, so for -4 only the transfer arguments are passed, and those are never read.
    // After the indices come count 1, type 2 (int), the buffer, size 8 and op_type.
    auto call = [&](buffer_routine routine, int32_t op) {
      if (n == 0) return routine(c.channel, c.frame, c.object, c.member, i[0], 1, 2, buffer, 8, op);
      if (n == 1) return routine(c.channel, c.frame, c.object, c.member, i[0], i[1], 1, 2, buffer, 8, op);
      if (n == 2) return routine(c.channel, c.frame, c.object, c.member, i[0], i[1], i[2], 1, 2, buffer, 8, op);
      return routine(c.channel, c.frame, c.object, c.member, i[0], i[1], i[2], i[3], 1, 2, buffer, 8, op);
    };
    EXPECT_EQ(call(Channel_Member_Get_Buffer, c.op_get), -1) << c.message;
    EXPECT_EQ(Errors(), expected(c.message, "Channel_Member_Get_Buffer"));
    EXPECT_EQ(SimErrors(), c.code) << c.message;
    EXPECT_EQ(call(Channel_Member_Put_Buffer, c.op_put), -1) << c.message;
    EXPECT_EQ(Errors(), expected(c.message, "Channel_Member_Put_Buffer"));
    EXPECT_EQ(SimErrors(), c.code) << c.message;
    if (std::string(c.code) == "Sim_Error=4;") continue;  // the address takes any op_type
    void* address = n == 0   ? Channel_Member_Get_Address(c.channel, c.frame, c.object, c.member, i[0], 0)
                    : n == 1 ? Channel_Member_Get_Address(c.channel, c.frame, c.object, c.member, i[0], i[1], 0)
                    : n == 2 ? Channel_Member_Get_Address(c.channel, c.frame, c.object, c.member, i[0], i[1], i[2], 0)
                             : Channel_Member_Get_Address(c.channel, c.frame, c.object, c.member, i[0], i[1], i[2],
                                                          i[3], 0);
    EXPECT_EQ(address, nullptr) << c.message;
    EXPECT_EQ(Errors(), expected(c.message, "Channel_Member_Get_Address"));
    EXPECT_EQ(SimErrors(), c.code) << c.message;
  }
  // Without an ATN engine the messages still come and nothing is stored.
  kx_atn_engine = nullptr;
  // -5 asks for five dimensions, above the limit of three.
  float v;
  EXPECT_EQ(Channel_Member_Get_Buffer("Ship", "", "", "speed", -5, 1, 3, &v, 1, 0), -1);
  EXPECT_EQ(Errors(), "Channel_Member_Get_Buffer: Number of dimensions is invalid [5]\n");
  EXPECT_EQ(SimErrors(), "");
}

TEST_F(ChannelMembers, WritesAndReadsReachFastQueuedAndLocalChannels) {
  // FAST, two dimensions, converted from float to the member's int.
  const float in[] = {1.6f, -2.0f, 3.0f};
  // Indices (1, 2), count 3, type 3 (float), size 3, op_type 2; the 1.6 arrives in the int member
  // as 1. Element (1, 2) is element 7 of grid, which starts at byte 4, so the first int is at 4 +
  // 7 * 4 = 32.
  EXPECT_EQ(Channel_Member_Put_Buffer("Ship", "", "", "grid", -2, 1, 2, 3, 3, in, 3, 2), 3);
  EXPECT_EQ(At<int32_t>(Ship(), 4 + 7 * 4), 1);
  EXPECT_EQ(At<int32_t>(Ship(), 4 + 8 * 4), -2);
  double out[3] = {};
  // Read back as doubles (type 4).
  EXPECT_EQ(Channel_Member_Get_Buffer2("Ship", "", "", "grid", 1, 2, 3, 4, out, 3, 0), 3);
  EXPECT_EQ(out[0], 1.0);
  EXPECT_EQ(out[2], 3.0);
  // One index on a three-dimensional member addresses the last dimension.
  const int16_t s = 77;
  // cube holds shorts from byte 92. Index 3 with type 1 writes short 3, at byte 98.
  EXPECT_EQ(Channel_Member_Put_Buffer1("Ship", "", "", "cube", 3, 1, 1, &s, 1, 2), 1);
  EXPECT_EQ(At<int16_t>(Ship(), 92 + 3 * 2), 77);
  // (1, 2, 3) is element 23, at byte 92 + 23 * 2 = 138.
  EXPECT_EQ(Channel_Member_Put_Buffer3("Ship", "", "", "cube", 1, 2, 3, 1, 1, &s, 1, 2), 1);
  EXPECT_EQ(At<int16_t>(Ship(), 92 + 23 * 2), 77);

  // QUEUED: a written block is read once.
  const int32_t order = 42;
  EXPECT_EQ(Channel_Member_Put_Buffer("Orders", "", "", "count", 0, 1, 2, &order, 1, 2), 1);
  int32_t got = 0;
  // A null frame and object behave like empty names.
  EXPECT_EQ(Channel_Member_Get_Buffer("Orders", nullptr, nullptr, "count", 0, 1, 2, &got, 1, 0), 1);
  EXPECT_EQ(got, 42);

  // LOCAL: the frame's copy, not the table's record.
  const int32_t light = 5;
  // Object DECK selects the LOCAL copy, so the table's Cabin record stays 0.
  EXPECT_EQ(Channel_Member_Put_Buffer("Cabin", "", "DECK", "light", 0, 1, 2, &light, 1, 2), 1);
  ASSERT_NE(DeckCabin(), nullptr);
  ASSERT_NE(DeckCabin(), Cabin());
  EXPECT_EQ(At<int32_t>(DeckCabin(), 0), 5);
  EXPECT_EQ(At<int32_t>(Cabin(), 0), 0);
  got = 0;
  EXPECT_EQ(Channel_Member_Get_Buffer1("Cabin", "", "DECK", "light", 0, 1, 2, &got, 1, 0), 1);
  EXPECT_EQ(got, 5);
  EXPECT_EQ(Errors(), "");
  EXPECT_EQ(SimErrors(), "");
}

TEST_F(ChannelMembers, CountsAreLimitedBySizeAndTheMembersEnd) {
  int32_t buffer[64];
  // Element k of grid holds k, so reading from element (3, 0) gives 15, 16 and so on.
  for (int32_t k = 0; k < 20; ++k) memcpy(Ship()->data + 4 + k * 4, &k, 4);
  struct {
    int32_t count, size, expected;
  } cases[] = {{10, 4, 4}, {4, 10, 4}, {0, 4, 0}, {-3, 4, 0}, {4, -1, 0}, {INT32_MIN, INT32_MAX, 0},
               {64, 64, 5}};  // from (3, 0): five elements to the member's end
  // Count 10 with size 4 gives 4, zero or negative counts and sizes give 0, and 64 with 64 stops
  // at the member's end after five elements.
  for (const auto& c : cases) {
    // 0xFF bytes read as -1, which marks every slot the read did not fill.
    memset(buffer, 0xFF, sizeof buffer);
    // Cleared each round to show that every call, even one reading nothing, sets it again.
    Ship()->atn_read = 0;
    EXPECT_EQ(Channel_Member_Get_Buffer("Ship", "", "", "grid", -2, 3, 0, c.count, 2, buffer, c.size, 0),
              c.expected)
        << c.count << " " << c.size;
    for (int32_t k = 0; k < c.expected; ++k) EXPECT_EQ(buffer[k], 15 + k);
    EXPECT_EQ(buffer[c.expected], -1) << "nothing beyond the count";
    EXPECT_EQ(Ship()->atn_read, 1) << "even a read of nothing counts the reader";
  }
  const int32_t zeros[4] = {};
  // Count 0 with size 4 writes nothing, yet atn_write is still set.
  EXPECT_EQ(Channel_Member_Put_Buffer("Ship", "", "", "grid", -2, 0, 0, 0, 2, zeros, 4, 2), 0);
  EXPECT_EQ(At<int32_t>(Ship(), 4), 0);
  EXPECT_EQ(At<int32_t>(Ship(), 8), 1) << "a count of 0 writes nothing";
  EXPECT_EQ(Ship()->atn_write, 1);
  EXPECT_EQ(Errors(), "");
}

TEST_F(ChannelMembers, AnOpenWriteBlockHoldsReadsAndASnapshotNeedsAReadFirst) {
  float v = 0.0f;
  // op_type 1 is a snapshot read, which fails before any plain read. op_type 3 writes and keeps
  // the block open, so plain reads return 0 until a write with op_type 2 ends it.
  EXPECT_EQ(Channel_Member_Get_Buffer("Ship", "", "", "speed", 0, 1, 3, &v, 1, 1), -1) << "no snapshot yet";
  const float w = 2.5f;
  EXPECT_EQ(Channel_Member_Put_Buffer("Ship", "", "", "speed", 0, 1, 3, &w, 1, 3), 1);
  EXPECT_EQ(Channel_Member_Get_Buffer("Ship", "", "", "speed", 0, 1, 3, &v, 1, 0), 0);
  EXPECT_EQ(v, 0.0f);
  EXPECT_EQ(Channel_Member_Put_Buffer("Ship", "", "", "speed", 0, 1, 3, &w, 1, 2), 1);
  EXPECT_EQ(Channel_Member_Get_Buffer("Ship", "", "", "speed", 0, 1, 3, &v, 1, 0), 1);
  EXPECT_EQ(v, 2.5f);
  v = 0.0f;
  EXPECT_EQ(Channel_Member_Get_Buffer("Ship", "", "", "speed", 0, 1, 3, &v, 1, 1), 1) << "the snapshot now";
  EXPECT_EQ(v, 2.5f);
  // An operator: add 1.5 to what is there.
  const float more = 1.5f;
  // 1 << 2 | 2 puts operator 1 (add) in bits 2-4 and access 2 in bits 0-1, so the member becomes
  // 2.5 + 1.5 = 4.0.
  EXPECT_EQ(Channel_Member_Put_Buffer("Ship", "", "", "speed", 0, 1, 3, &more, 1, 1 << 2 | 2), 1);
  EXPECT_EQ(At<float>(Ship(), 0), 4.0f);
}

TEST_F(ChannelMembers, AddressesOfElementsAndOfTheWholeBlock) {
  // op_type 1 returns the address without counting a reader or writer, but still sets always_new.
  EXPECT_EQ(Channel_Member_Get_Address("Ship", "", "", "grid", -2, 1, 2, 1), Ship()->data + 4 + 7 * 4);
  EXPECT_EQ(Ship()->always_new, 1);
  EXPECT_EQ(Ship()->atn_read + Ship()->atn_write, 0) << "access 1 counts neither";
  // op_type 0 counts a reader.
  EXPECT_EQ(Channel_Member_Get_Address1("Ship", "", "", "name", 7, 0), Ship()->data + 91);
  EXPECT_EQ(Ship()->atn_read, 1);
  // op_type 2 counts a writer.
  EXPECT_EQ(Channel_Member_Get_Address3("Ship", "", "", "cube", 1, 2, 3, 2), Ship()->data + 92 + 23 * 2);
  EXPECT_EQ(Ship()->atn_write, 1);
  // Two indices on temp are refused with code 6, while one index is accepted on the next line.
  EXPECT_EQ(Channel_Member_Get_Address2("Cabin", "", "DECK", "temp", 0, 0, 0), nullptr);
  EXPECT_EQ(Errors(), "Channel_Member_Get_Address2: Member [temp] does not have 2 dimensions.\n");
  EXPECT_EQ(Channel_Member_Get_Address("Cabin", "", "DECK", "temp", 0, 0), DeckCabin()->data + 4);
  // No member: the whole block; none for a LOCAL channel without its frame.
  EXPECT_EQ(Channel_Member_Get_Address("Ship", "", "", "", 0, 0), Ship()->data);
  // Orders is given its whole block even with a null member name. Cabin without a frame gives null
  // and code 2, which is the second code checked.
  EXPECT_EQ(Channel_Member_Get_Address("Orders", "", "", nullptr, 0, 0), Orders()->data);
  EXPECT_EQ(Channel_Member_Get_Address("Cabin", "", "", "", 0, 0), nullptr);
  EXPECT_EQ(SimErrors(), "Sim_Error=6;Sim_Error=2;");
  Errors();
  // A QUEUED member has no fixed address.
  EXPECT_EQ(Channel_Member_Get_Address("Orders", "", "", "count", 0, 0), nullptr);
  EXPECT_EQ(Errors(), "Channel_Member_Get_Address: Cannot get the address of a QUEUED channel member\n");
  EXPECT_EQ(SimErrors(), "");
  // The DDE form takes QUEUED channels, sets nothing and never gives a block.
  Orders()->atn_read = 0;
  // value sits at byte 4 of Orders' data. The plain form neither counts a reader nor sets
  // always_new.
  EXPECT_EQ(KX_chan_member_address("Orders", "", "", "value", 0, 0), Orders()->data + 4);
  EXPECT_EQ(Orders()->atn_read + Orders()->always_new, 0);
  EXPECT_EQ(KX_chan_member_address("Ship", "", "", "", 0, 0), nullptr);
  // -4 is refused without a trace line, and the message still names Channel_Member_Get_Address.
  EXPECT_EQ(KX_chan_member_address("Ship", "", "", "speed", -4, 0, 0, 0, 0), nullptr);
  EXPECT_EQ(Errors(), "Channel_Member_Get_Address: Number of dimensions is invalid [4]\n");
  EXPECT_EQ(SimErrors(), "Sim_Error=6;");
}

TEST_F(ChannelMembers, TheAlwaysNewOptionsAreHonoured) {
  // With no_channel_always_new set, always_new stays 0.
  KX_options.no_channel_always_new = 1;
  EXPECT_NE(Channel_Member_Get_Address("Ship", "", "", "speed", 0, 1), nullptr);
  EXPECT_EQ(Ship()->always_new, 0);
  KX_options.no_channel_always_new = 0;
  // update_only_modified_channels also raises the global KX_always_new_present.
  KX_options.update_only_modified_channels = 1;
  KX_always_new_present = 0;
  EXPECT_NE(Channel_Member_Get_Address("Ship", "", "", "speed", 0, 1), nullptr);
  EXPECT_EQ(Ship()->always_new, 1);
  EXPECT_EQ(KX_always_new_present, 1);
}

TEST_F(ChannelMembers, TheRawCopyKeepsTheMembersTypeAndLeavesTheChannelWhereItWas) {
  const double heading[3] = {1.25, 2.5, 3.75};
  // heading's three doubles start at byte 144.
  memcpy(Ship()->data + 144, heading, sizeof heading);
  double out[3] = {};
  // The type argument is not used: the bytes are the member's doubles.
  EXPECT_EQ(KX_get_chan_member_raw("Ship", "", "", "heading", 1, 5, 0, out, 3, 1), 2);
  EXPECT_EQ(out[0], 2.5);
  EXPECT_EQ(out[1], 3.75);
  EXPECT_EQ(Ship()->atn_read, 0);
  EXPECT_EQ(Ship()->snapshot, nullptr);
  // op_type 2 is refused, with the Get_Buffer name in the message.
  EXPECT_EQ(KX_get_chan_member_raw("Ship", "", "", "heading", 0, 1, 4, out, 1, 2), -1);
  EXPECT_EQ(Errors(), "Channel_Member_Get_Buffer : Bad argument value (op_type)\n");
  EXPECT_EQ(SimErrors(), "Sim_Error=4;");
}

TEST_F(ChannelMembers, TheWholeBufferIsOverwrittenUpToItsSize) {
  uint8_t data[200];
  for (int k = 0; k < 200; ++k) data[k] = static_cast<uint8_t>(k + 1);
  // Length 0 writes chan_test::ship_size bytes.
  EXPECT_EQ(Channel_Put_Whole_Buffer("Ship", "", "", data, 0), chan_test::ship_size);
  EXPECT_EQ(memcmp(Ship()->data, data, chan_test::ship_size), 0);
  EXPECT_EQ(Ship()->atn_write, 1);
  memset(Ship()->data, 0, chan_test::ship_size);
  // 200 is more than the data, so the size is used. The last byte written is data[size - 1], which
  // holds size.
  EXPECT_EQ(Channel_Put_Whole_Buffer("Ship", "", "", data, 200), chan_test::ship_size);
  EXPECT_EQ(Ship()->data[chan_test::ship_size - 1], chan_test::ship_size);
  memset(Ship()->data, 0, chan_test::ship_size);
  // Only three bytes are written, so byte 3 stays 0.
  EXPECT_EQ(Channel_Put_Whole_Buffer("Ship", "", "", data, 3), 3);
  EXPECT_EQ(Ship()->data[2], 3);
  EXPECT_EQ(Ship()->data[3], 0);

  // No data: nothing is written, whatever the length says.
  memset(Ship()->data, 0x55, chan_test::ship_size);
  EXPECT_EQ(Channel_Put_Whole_Buffer("Ship", "", "", nullptr, 0), 0);
  EXPECT_EQ(Ship()->data[0], 0x55);
  EXPECT_EQ(Errors(), "");
  // With a nonzero length, missing data also gives a message besides the 0 result.
  EXPECT_EQ(Channel_Put_Whole_Buffer("Ship", "", "", nullptr, 50), 0);
  EXPECT_NE(Errors(), "") << "data promised and missing";
  EXPECT_EQ(Channel_Put_Whole_Buffer("Ship", "", "", data, -1), 0);
  EXPECT_EQ(Errors(), "Run error : Channel_Put_Whole_Buffer: invalid length [-1] for channel [Ship]\n");
  EXPECT_EQ(Ship()->data[0], 0x55);

  // Silent refusals.
  EXPECT_EQ(Channel_Put_Whole_Buffer("Cabin", "", "", data, 0), 0);
  // Like Cabin without a frame, an unknown channel and null names return 0 with no message or
  // code.
  EXPECT_EQ(Channel_Put_Whole_Buffer("Nowhere", "", "", data, 0), 0);
  EXPECT_EQ(Channel_Put_Whole_Buffer(nullptr, nullptr, nullptr, data, 0), 0);
  EXPECT_EQ(Errors(), "");
  EXPECT_EQ(SimErrors(), "");

  // LOCAL with its frame, and QUEUED (the block is queued and read once).
  EXPECT_EQ(Channel_Put_Whole_Buffer("Cabin", "", "DECK", data, 0), chan_test::cabin_size);
  EXPECT_EQ(memcmp(DeckCabin()->data, data, chan_test::cabin_size), 0);
  // A 4-byte block is queued and then read once as Orders' count.
  EXPECT_EQ(Channel_Put_Whole_Buffer("Orders", "", "", data, 4), 4);
  int32_t count = 0;
  EXPECT_EQ(Channel_Member_Get_Buffer("Orders", "", "", "count", 0, 1, 2, &count, 1, 0), 1);
  EXPECT_EQ(memcmp(&count, data, 4), 0);
}

TEST_F(ChannelMembers, PlugsAndActionRoutinesOnAQueuedChannel) {
  auto* d = deck();
  // A VALUE plug makes Orders read by plugs, so the plain read below conflicts and atn_read stays
  // 0.
  const Chan_Member_Row* value = KX_find_chan_member(Orders(), "value");
  ASSERT_NE(KX_connect_plug(&d->gauge, VALUE, value->type, 1, Orders(), value->offset, 1, 0), nullptr);
  float v = 0.0f;
  EXPECT_EQ(Channel_Member_Get_Buffer("Orders", "", "", "value", 0, 1, 3, &v, 1, 0), -1);
  EXPECT_EQ(Errors(), "Run error : Plug/ATN read conflict on channel [Orders]\n");
  EXPECT_EQ(Orders()->atn_read, 0);
  // A snapshot read is no conflict.
  EXPECT_EQ(Channel_Member_Get_Buffer("Orders", "", "", "value", 0, 1, 3, &v, 1, 1), -1);
  EXPECT_EQ(Errors(), "");

  // An OUTPUT plug makes Orders written by plugs. The first ATN write warns and goes ahead; after
  // that atn_write is set and no warning follows.
  ASSERT_NE(KX_connect_plug(&d->lamp, OUTPUT, value->type, 1, Orders(), value->offset, 1, 0), nullptr);
  const float w = 3.0f;
  EXPECT_EQ(Channel_Member_Put_Buffer("Orders", "", "", "value", 0, 1, 3, &w, 1, 2), 1);
  EXPECT_EQ(Errors(), "Run warning : Plug/ATN write conflict on channel [Orders]\n");
  EXPECT_EQ(Channel_Member_Put_Buffer("Orders", "", "", "value", 0, 1, 3, &w, 1, 2), 1);
  EXPECT_EQ(Errors(), "") << "warned once";
}

TEST_F(ChannelMembers, TheCommunicationLayerHearsOfEachChannelOnceAndOfFirstReadersAndWriters) {
  // Ship is registered and given a reader by its first read and a writer by its first write, and
  // the repeats add nothing. The Orders snapshot read only registers. The Cabin address with
  // op_type 2 registers and adds a writer, so the whole-buffer write after it adds nothing.
  KX_comm_table = &recording_comm;
  float v = 1.0f;
  Channel_Member_Get_Buffer("Ship", "", "", "speed", 0, 1, 3, &v, 1, 0);
  Channel_Member_Get_Buffer("Ship", "", "", "speed", 0, 1, 3, &v, 1, 0);
  Channel_Member_Put_Buffer("Ship", "", "", "speed", 0, 1, 3, &v, 1, 2);
  Channel_Member_Put_Buffer("Ship", "", "", "speed", 0, 1, 3, &v, 1, 2);
  Channel_Member_Get_Buffer("Orders", "", "", "count", 0, 1, 3, &v, 1, 1);  // a snapshot read adds no reader
  Channel_Member_Get_Address("Cabin", "", "DECK", "temp", 0, 2);
  Channel_Put_Whole_Buffer("Cabin", "", "DECK", &v, 4);
  EXPECT_EQ(comm_calls, (std::vector<std::string>{"register Ship", "reader Ship", "writer Ship", "register Orders",
                                                   "register Cabin", "writer Cabin"}));
  EXPECT_EQ(Ship()->comm_handle, &comm_handle_slot);
}

TEST_F(ChannelMembers, SetUpdatedStampsTheChannelAndCallsTheHook) {
  static std::string updated;
  updated.clear();
  // Receives each updated channel with the code it was given; the ATN code arrives as 8.
  static const kx_chan_updated_service watcher = {
      .KX_chan_updated_hook = [](Chan_Record* c, int32_t code) { updated += std::string(c->name) + ":" + std::to_string(code); },
  };
  kx_chan_updated = &watcher;
  // The stamp written is the iteration counter's value.
  KX_iteration_counter = 12;
  Channel_Set_Updated("Ship", "", "");
  EXPECT_EQ(Ship()->write_stamp, 12);
  EXPECT_EQ(Ship()->write_block->write_stamp, 12);
  EXPECT_EQ(updated, "Ship:8");
  // An unknown channel is ignored, and Cabin with DECK stamps the LOCAL copy.
  Channel_Set_Updated("Nowhere", nullptr, nullptr);
  Channel_Set_Updated("Cabin", "", "DECK");
  EXPECT_EQ(DeckCabin()->write_stamp, 12);
  EXPECT_EQ(updated, "Ship:8Cabin:8");
  EXPECT_EQ(Errors(), "");
}

TEST_F(ChannelMembers, TracesNameTheRoutineAndComeBeforeAnyCheck) {
  KX_trace_logic = 1;
  float v;
  // Each traced routine prints its line before any check, even when the call then fails. The raw
  // copy's line names Channel_Member_Get_Buffer, the plain address and the whole-buffer write
  // print none, and a null frame prints as "".
  Channel_Member_Get_Buffer("Ship", "", "", "speed", -4, 1, 3, &v, 1, 0);
  Channel_Member_Put_Buffer2("Ship", nullptr, "x", "grid", 0, 0, 1, 3, &v, 1, 0);
  Channel_Member_Get_Address1("Nowhere", "", "", "m", 0, 0);
  KX_get_chan_member_raw("Ship", "", "", "speed", 0, 1, 3, &v, 1, 1);
  KX_chan_member_address("Ship", "", "", "speed", 0, 0);
  Channel_Put_Whole_Buffer("Ship", "", "", &v, 4);
  EXPECT_EQ(hook_texts::traces(),
            "Channel_Member_Get_Buffer(\"Ship\",\"\",\"\",\"speed\",...)\n"
            "Channel_Member_Put_Buffer2(\"Ship\",\"\",\"x\",\"grid\",...)\n"
            "Channel_Member_Get_Address1(\"Nowhere\",\"\",\"\",\"m\",...)\n"
            "Channel_Member_Get_Buffer(\"Ship\",\"\",\"\",\"speed\",...)\n");
}

TEST_F(ChannelMembers, BadInputGetsAMessageOrANeutralResult) {
  float v = 0.0f;
  // With all names null, the channel is reported as [] with code 1.
  EXPECT_EQ(Channel_Member_Get_Buffer(nullptr, nullptr, nullptr, nullptr, 0, 1, 3, &v, 1, 0), -1);
  EXPECT_EQ(Errors(), "Channel_Member_Get_Buffer: Cannot locate channel [].\n");
  EXPECT_EQ(SimErrors(), "Sim_Error=1;");
  // A null member gives -1 with no message and no code.
  EXPECT_EQ(Channel_Member_Put_Buffer("Ship", nullptr, nullptr, nullptr, 0, 1, 3, &v, 1, 2), -1);
  EXPECT_EQ(Errors(), "") << "no member named: nothing to report";
  // 300-character names appear whole in the messages.
  const std::string longname(300, 'q');
  EXPECT_EQ(Channel_Member_Get_Buffer(longname.c_str(), "", "", "speed", 0, 1, 3, &v, 1, 0), -1);
  EXPECT_NE(Errors().find(longname), std::string::npos);
  EXPECT_EQ(Channel_Member_Get_Buffer("Ship", "", "", longname.c_str(), 0, 1, 3, &v, 1, 0), -1);
  EXPECT_NE(Errors().find(longname), std::string::npos);
  // Cabin with unknown frame and object names finds no frame, which gives code 2.
  EXPECT_EQ(Channel_Member_Get_Buffer("Cabin", longname.c_str(), longname.c_str(), "temp", 0, 1, 3, &v, 1, 0), -1);
  EXPECT_NE(Errors(), "");
  EXPECT_EQ(SimErrors(), "Sim_Error=1;Sim_Error=3;Sim_Error=2;");
  // The smallest index argument: its count does not fit an int.
  EXPECT_EQ(Channel_Member_Get_Buffer("Ship", "", "", "speed", INT32_MIN, 1, 3, &v, 1, 0), -1);
  EXPECT_EQ(Errors(), "Channel_Member_Get_Buffer: Number of dimensions is invalid [2147483647]\n");
  // INT32_MAX is taken as a single index into the one-dimensional name member, and the locator
  // refuses it.
  EXPECT_EQ(Channel_Member_Get_Buffer("Ship", "", "", "name", INT32_MAX, 1, 0, &v, 1, 0), -1);
  EXPECT_EQ(Errors(), "Channel_Member_Get_Buffer: Member [name] does not have -2147483648 elements.\n");
  // A buffer promised and missing.
  EXPECT_EQ(Channel_Member_Get_Buffer("Ship", "", "", "speed", 0, 1, 3, nullptr, 1, 0), -1);
  EXPECT_NE(Errors(), "");
  EXPECT_EQ(Channel_Member_Put_Buffer1("Ship", "", "", "speed", 0, 1, 3, nullptr, 4, 2), -1);
  EXPECT_NE(Errors(), "");
  EXPECT_EQ(Channel_Member_Put_Buffer1("Ship", "", "", "speed", 0, 0, 3, nullptr, 0, 2), 0) << "nothing to write";
  // A type the table does not know transfers nothing.
  EXPECT_EQ(Channel_Member_Get_Buffer("Ship", "", "", "speed", 0, 1, 99, &v, 1, 0), 0);
  EXPECT_EQ(Channel_Member_Put_Buffer("Ship", "", "", "speed", 0, 1, -7, &v, 1, 2), 0);
  Errors();
  SimErrors();
}

// What a peer's call hands over: an index list, whose count the routine
// judges as it judges the index argument.
TEST_F(ChannelMembers, IndexListsFromTheRowAreCheckedLikeTheIndexArgument) {
  float v = 0.0f;
  // Calls the row directly with an index list, as a peer's call would. Count 0 passes the list
  // check and is rejected by the locator, 1 reads speed, and 4 and AR_MAX_INDICES are refused as
  // dimension counts.
  ar_indices indices{};
  ar_value a[10] = {{.text = "Ship"}, {.text = ""},  {.text = ""}, {.text = "speed"}, {.data = &indices},
                    {.i = 1},         {.i = 3},      {.data = &v}, {.i = 1},          {.i = 0}};
  const ar_row& row = KX_ar_row(AR_Channel_Member_Get_Buffer);
  struct {
    int32_t count;
    const char* message;
    const char* code;
  } cases[] = {
      {0, "Channel_Member_Get_Buffer: Member [speed] does not have 0 dimensions.\n", "Sim_Error=6;"},
      {1, "", ""},
      {4, "Channel_Member_Get_Buffer: Number of dimensions is invalid [4]\n", "Sim_Error=6;"},
      {AR_MAX_INDICES, "Channel_Member_Get_Buffer: Number of dimensions is invalid [8]\n", "Sim_Error=6;"},
  };
  for (const auto& c : cases) {
    indices.count = c.count;
    EXPECT_EQ(KX_call_ar_row(row, a, true), c.count == 1 ? 1 : -1) << c.count;
    EXPECT_EQ(Errors(), c.message);
    EXPECT_EQ(SimErrors(), c.code);
  }
  // Counts outside 0 to 3, including -1 and INT32_MIN, are refused with some message.
  for (int32_t count : {-1, AR_MAX_INDICES + 1, INT32_MIN}) {
    indices.count = count;
    EXPECT_EQ(KX_call_ar_row(row, a, true), -1);
    EXPECT_NE(Errors(), "") << count;
  }
  a[4].data = nullptr;  // no list: no dimensions
  EXPECT_EQ(KX_call_ar_row(row, a, true), -1);
  EXPECT_EQ(Errors(), "Channel_Member_Get_Buffer: Member [speed] does not have 0 dimensions.\n");
}

TEST_F(ChannelMembers, RowsCarryTheirNumbersAndLayouts) {
  // Checks each catalogue row's message number and the absence of forwarding and collection flags.
  // Where a row has them, it also checks the index list's place and the buffer argument with the
  // argument that sizes it.
  struct {
    ar_id id;
    int number;
    int indices_at;  // the index list's place, -1 for numbered forms
    int buffer_at;
    int count_arg;  // what sizes the buffer
  } cases[] = {
      {AR_Channel_Member_Get_Buffer, 88, 4, 7, 8},    {AR_Channel_Member_Put_Buffer, 87, 4, 7, 8},
      {AR_Channel_Member_Get_Address, 123, 4, -1, -1}, {AR_Channel_Put_Whole_Buffer, 215, -1, 3, 4},
      {AR_Channel_Member_Get_Buffer1, 0, -1, 7, 8},    {AR_Channel_Member_Get_Buffer3, 0, -1, 9, 10},
      {AR_Channel_Member_Put_Buffer2, 0, -1, 8, 9},    {AR_KX_get_chan_member_raw, 0, 4, 7, 8},
      {AR_KX_chan_member_address, 0, 4, -1, -1},       {AR_Channel_Set_Updated, 0, -1, -1, -1},
  };
  for (const auto& c : cases) {
    const ar_row& row = KX_ar_row(c.id);
    EXPECT_EQ(row.numbers[0].number, c.number) << row.name;
    EXPECT_EQ(row.flags & (AR_FORWARDS | AR_COLLECTIONS), 0) << row.name;
    if (c.indices_at >= 0) {
      EXPECT_EQ(row.args[c.indices_at].type, ar_type::indices) << row.name;
    }
    if (c.buffer_at >= 0) {
      EXPECT_EQ(row.args[c.buffer_at].type, ar_type::bytes) << row.name;
      EXPECT_EQ(row.args[c.buffer_at].count_arg, c.count_arg) << row.name;
    }
  }
  // Four names, three indices and five transfer arguments.
  EXPECT_EQ(ar_arg_count(KX_ar_row(AR_Channel_Member_Get_Buffer3)), 12);
  // Address2's seventh argument, after two indices, is op_type, an i32.
  EXPECT_EQ(KX_ar_row(AR_Channel_Member_Get_Address2).args[6].type, ar_type::i32);
}

}  // namespace
