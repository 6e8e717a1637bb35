/*
 * Tests the channel table on the fixture's Ship, Orders and Cabin records: name keys and lookup,
 * which records are listed, zeroing when the table is built, the loader hook, member addressing
 * with its messages and Sim_Error codes, member types, teardown of allocator-built records, and
 * the DDE entry points before DDE starts.
 */
#include <cstring>
#include <string>
#include <vector>

#include "channels/dde/dde_link.h"
#include "channels/table/chan_test_support.h"
#include "support/util/mem.h"

namespace {

using chan_test::ChannelTest;
using ChanTable = ChannelTest;

// ":chan" keeps its colon because the qualifier scan starts at the second character; "a:b\c" shows
// a qualifier taking precedence over separators.
TEST_F(ChanTable, NameKeys) {
  struct {
    const char* name;
    const char* key;
  } cases[] = {
      {"chan", "chan"},          {"net:chan", "chan"},     {"dir\\chan", "chan"},
      {"dir/chan", "chan"},      {"D:\\dir\\chan", "chan"}, {"D:/dir/chan", "chan"},
      {":chan", ":chan"},        {"a:b\\c", "b\\c"},        {"x:y:chan", "chan"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_STREQ(KX_chan_name_key(c.name), c.key) << c.name;
  EXPECT_EQ(KX_find_chan("proc:Ship", nullptr), Ship());
  EXPECT_EQ(KX_find_chan("C:\\defs\\Ship", nullptr), Ship());
  // Lookup is case-sensitive, and a null name is simply unknown.
  EXPECT_EQ(KX_find_chan("ship", nullptr), nullptr);
  EXPECT_EQ(KX_find_chan(nullptr, nullptr), nullptr);
}

TEST_F(ChanTable, StimulationIsHashedButNeverListed) {
  Chan_Record* stimulation = KX_find_chan("Stimulation", nullptr);
  ASSERT_NE(stimulation, nullptr);
  EXPECT_EQ(stimulation, KX_stimulation_chan());
  // Static, so the captureless lambda can reach it as a plain function pointer.
  static std::vector<std::string> listed;
  listed.clear();
  KX_for_each_chan([](Chan_Record* c) { listed.push_back(c->name); });
  // Process-wide generated records only; LOCAL ones are listed per copy.
  EXPECT_EQ(listed, (std::vector<std::string>{"Orders", "Ship"}));
}

TEST_F(ChanTable, BuildingTheTableZeroesTheData) {
  // Ship is already in the table from SetUp; offering it again must still zero its 0x55 bytes.
  memset(Ship()->data, 0x55, chan_test::ship_size);
  Chan_Record* records[] = {Ship(), nullptr};
  KX_init_chan_table(records);
  for (int32_t i = 0; i < chan_test::ship_size; ++i) ASSERT_EQ(Ship()->data[i], 0);
  EXPECT_EQ(Ship()->write_block, Ship());
  EXPECT_EQ(Ship()->data, KX_chan_inline_data(Ship()));
  // Hashed once, however often it is offered.
  KX_unhash_chan(Ship());
  EXPECT_EQ(KX_find_chan("Ship", nullptr), nullptr);
}

// Process-wide with 8 data bytes, borrowing Cabin's two member rows; known only through the
// loader.
Chan_Static<8> loaded = KX_chan_static<8>("Extra", 0, 0, chan_test::cabin_members, 2);
std::string loader_calls;

TEST_F(ChanTable, TheLoaderGivesWhatTheTableDoesNotKnow) {
  loader_calls.clear();
  memset(loaded.data, 0x11, sizeof loaded.data);
  KX_set_chan_loader([](const char* name, gnode*) -> Chan_Record* {
    loader_calls += std::string(name) + ";";
    return strcmp(KX_chan_name_key(name), "Extra") == 0 ? &loaded.head : nullptr;
  });
  // The loader receives the full qualified name, while the table hashes the record under its own
  // name.
  EXPECT_EQ(KX_find_chan("net:Extra", nullptr), &loaded.head);
  EXPECT_EQ(KX_find_chan("Extra", nullptr), &loaded.head);  // now hashed
  EXPECT_EQ(KX_find_chan("Missing", nullptr), nullptr);
  // "Extra" hit the hash, so only the two misses reached the loader.
  EXPECT_EQ(loader_calls, "net:Extra;Missing;");
  // The 0x11 fill is zeroed when the loader's record enters the table.
  EXPECT_EQ(loaded.data[0], 0);
  static int listed;
  listed = 0;
  KX_for_each_chan([](Chan_Record* c) { listed += c == &loaded.head; });
  EXPECT_EQ(listed, 1);
  KX_set_chan_loader(nullptr);
}

// Expected values follow the fixture's rows: cube is 2 x 3 x 4 shorts at 92, so (1, 2, 3) is (1 *
// 3 + 2) * 4 + 3 = 23, byte 92 + 46, with 24 - 23 = 1 element left; name index 7 is byte 84 + 7 =
// 91.
TEST_F(ChanTable, LocatingMembersAndElements) {
  struct {
    const char* member;
    int32_t dimensions;
    int32_t index[3];
    int32_t byte_offset;
    int32_t result;
  } cases[] = {
      {"speed", 1, {0}, 0, 1},
      {"grid", 2, {2, 3}, 4 + 13 * 4, 7},  // 4 x 5, (2, 3): element 13 of 20
      {"grid", 2, {0, 0}, 4, 20},
      {"name", 1, {7}, 91, 1},
      {"cube", 3, {1, 2, 3}, 92 + 23 * 2, 1},
      {"cube", 1, {3}, 92 + 3 * 2, 21},  // one index: the last dimension
      {"heading", 1, {2}, 160, 1},
  };
  for (const auto& c : cases) {
    // A fresh copy each time, as a one-index call on cube rewrites the indices.
    int32_t index[3] = {c.index[0], c.index[1], c.index[2]};
    Chan_Record* channel = nullptr;
    const Chan_Member_Row* member = nullptr;
    int32_t offset = -1;
    EXPECT_EQ(KX_locate_chan_member(nullptr, "Test", "Ship", c.member, c.dimensions, index,
                                    &channel, &member, &offset),
              c.result)
        << c.member;
    EXPECT_EQ(channel, Ship());
    EXPECT_STREQ(member->name, c.member);
    EXPECT_EQ(offset, c.byte_offset) << c.member;
  }
  // Successful lookups store no Sim_Error.
  EXPECT_EQ(chan_test::sim_errors, "");
}

// Every failure returns -1 and leaves the byte offset as it was; an empty member name fails with
// neither message nor code, and dimension and index errors share code 6.
TEST_F(ChanTable, LocatingFailures) {
  struct {
    const char* channel;
    const char* member;
    int32_t dimensions;
    int32_t index[3];
    const char* message;
    const char* sim_error;
  } cases[] = {
      {"Nowhere", "x", 1, {0}, "Get: Cannot locate channel [Nowhere].\n", "Sim_Error=1;"},
      {"Cabin", "light", 1, {0},
       "Run warning: no frame name for LOCAL channel \"Cabin\" given in ATN call.\n",
       "Sim_Error=2;"},
      {"Ship", "", 1, {0}, "", ""},
      {"Ship", "depth", 1, {0}, "Get: Member [depth] does not belong to channel [Ship].\n",
       "Sim_Error=3;"},
      {"Ship", "grid", 1, {0}, "Get: Member [grid] does not have 1 dimensions.\n", "Sim_Error=6;"},
      {"Ship", "speed", 4, {0}, "Get: Member [speed] does not have 4 dimensions.\n",
       "Sim_Error=6;"},
      {"Ship", "name", 1, {8}, "Get: Member [name] does not have 9 elements.\n", "Sim_Error=6;"},
      {"Ship", "name", 1, {-1}, "Get: Member [name] does not have 0 elements.\n", "Sim_Error=6;"},
      {"Ship", "grid", 2, {4, 0}, "Get: Member [grid] first index [4] is out of range.\n",
       "Sim_Error=6;"},
      {"Ship", "grid", 2, {0, -2}, "Get: Member [grid] second index [-2] is out of range.\n",
       "Sim_Error=6;"},
      {"Ship", "cube", 3, {1, 2, 4}, "Get: Member [cube] third index [4] is out of range.\n",
       "Sim_Error=6;"},
  };
  for (const auto& c : cases) {
    // Captures the error messages of this case only.
    msg_capture errors(msg_error_hook);
    chan_test::sim_errors.clear();
    int32_t index[3] = {c.index[0], c.index[1], c.index[2]};
    int32_t offset = -5;
    EXPECT_EQ(KX_locate_chan_member(nullptr, "Get", c.channel, c.member, c.dimensions, index,
                                    nullptr, nullptr, &offset),
              -1);
    EXPECT_EQ(errors.text(), c.message);
    EXPECT_EQ(chan_test::sim_errors, c.sim_error) << c.message;
    EXPECT_EQ(offset, -5);
  }
  // Without an ATN engine the message still comes, and nothing is stored.
  kx_atn_engine = nullptr;
  chan_test::sim_errors.clear();
  msg_capture errors(msg_error_hook);
  int32_t index[3] = {0, 0, 0};
  EXPECT_EQ(KX_locate_chan_member(nullptr, "Get", "Nowhere", "x", 1, index, nullptr, nullptr,
                                  nullptr),
            -1);
  EXPECT_EQ(errors.text(), "Get: Cannot locate channel [Nowhere].\n");
  EXPECT_EQ(chan_test::sim_errors, "");
}

TEST_F(ChanTable, MemberTypes) {
  int32_t type = -1;
  // heading is a double, 8 bytes; an empty object name and null frame name skip the frame lookup.
  EXPECT_EQ(KX_chan_member_type("Ship", nullptr, "", "heading", &type), 8);
  EXPECT_EQ(type, KX_CHAN_DOUBLE);
  // cube is short, 2 bytes; no output type is asked for.
  EXPECT_EQ(KX_chan_member_type("Ship", "", nullptr, "cube", nullptr), 2);
  EXPECT_EQ(KX_chan_member_type("Ship", nullptr, nullptr, "nothing", &type), -1);
  EXPECT_EQ(KX_chan_member_type("Nothing", nullptr, nullptr, "speed", &type), -1);
}

// A record with all its texts and rows on the allocator, KX_CHAN_ALLOCATED, and QUEUED so the
// write queues a block; the teardown must return every byte.
TEST_F(ChanTable, FreeingKeepsRecordsTheAllocatorDidNotMake) {
  // A record built on the allocator, as a loader would build one.
  const int32_t total = KX_CHAN_HEADER_SIZE + 4;
  const int32_t before = mem_current_usage();
  auto* record = static_cast<Chan_Record*>(mem_alloc(static_cast<size_t>(total)));
  auto text = [](const char* s) {
    char* t = static_cast<char*>(mem_alloc(strlen(s) + 1));
    strcpy(t, s);
    return t;
  };
  auto* rows = static_cast<Chan_Member_Row*>(mem_alloc(sizeof(Chan_Member_Row)));
  rows[0] = {text("v"), KX_CHAN_INT, 0, 1, 1, {1, 0, 0}};
  record->name = text("Made");
  record->comm_name = text("Made");
  record->members = rows;
  record->member_count = 1;
  record->total_size = total;
  record->queued = 1;
  record->flags = KX_CHAN_ALLOCATED;
  // -1 in each stamp: never written, sent or read.
  record->write_stamp = record->send_stamp = record->read_stamp = -1;
  static Chan_Record* made;
  made = record;
  // Captureless, so the record is passed through the static.
  KX_set_chan_loader([](const char*, gnode*) { return made; });
  ASSERT_EQ(KX_find_chan("Made", nullptr), record);
  const int32_t value = 3;
  KX_write_chan_member(&value, KX_CHAN_INT, 1, 1.0f, 0.0f, record, 0, KX_CHAN_INT, 1,
                       KX_CHAN_WRITE_RELEASE, 0);
  // comm_handle makes KX_free_chan_table select the record as registered and process-wide.
  record->comm_handle = record;  // registered: the teardown takes it
  KX_free_chan_table();
  EXPECT_EQ(mem_current_usage(), before);
  KX_set_chan_loader(nullptr);
  // Unhashed and with no loader, the freed name is unknown, while the unregistered Ship stays.
  EXPECT_EQ(KX_find_chan("Made", nullptr), nullptr);
  EXPECT_EQ(KX_find_chan("Ship", nullptr), Ship());
}

// Until DDE is started its entry points leave every value as it is.
TEST_F(ChanTable, DdeEntryPointsAreInertUntilStarted) {
  dcdde_setup_links("Ship");
  int32_t value = 5;
  dcdde_member_modified("Ship", &value, 1, KX_CHAN_INT);
  // Neither the modification notice nor the request touches value.
  EXPECT_EQ(dcdde_request_member("Ship", "", "", "speed", 0, 1, KX_CHAN_INT, &value, sizeof value), 0);
  EXPECT_EQ(value, 5);
}

}  // namespace
