// The library's channel record on channels read from their files: the dump's
// text, the comparison of a loaded with a registered definition, accessors,
// setters and user entries, ranges given as index lists, the texts of
// element numbers out of range, the write at the first zero, access
// switches, reference counters, member addresses, the tables with a finder
// and name mappers, and the registration trace.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "channels/comm/chan_msg.h"
#include "channels/comm/comm_chan.h"
#include "channels/comm/comm_error.h"
#include "channels/comm/comm_proto.h"
#include "channels/comm/net_config.h"
#include "channels/comm/net_layer.h"
#include "channels/comm/shm_catalogue.h"
#include "support/osi/temp_dir_test_support.h"
#include "support/util/data_type.h"
#include "support/util/list.h"

namespace {

std::vector<std::string> reported;
void capture(const char* message) { reported.emplace_back(message); }

std::vector<std::string> traced;
void trace_hook(const char* line) { traced.emplace_back(line); }

// The FAST channel's block is 20 bytes: rpm is one F at offset 0, flow's 2 by 3 S elements start
// at 4 and take 12 bytes, and mode's four C elements start at 16, as the dump below prints them.
// The single consumer is alpha and the single producer is peer.
constexpr const char* engine_file =
    "SCOPE SESSION\nCONSUMERS alpha\nPRODUCER peer\nTYPE FAST\nrpm 1 F\nflow [2][3] S\nmode [4] C\n";
// A LOCAL QUEUED channel with two consumers, no producer and one member of three C elements, so
// each queued block is 3 bytes long.
constexpr const char* cabin_file = "SCOPE LOCAL\nCONSUMERS alpha, peer\nTYPE QUEUED\nlight [3] C\n";

class CommChanTest : public ::testing::Test {
 protected:
  // Both lists are emptied before the error hook is set, so no message from an earlier test is
  // counted. The network configuration and protocol state are reset so a process table read by one
  // test is gone in the next.
  void SetUp() override {
    reported.clear();
    traced.clear();
    comm_set_error_output(1, capture);
    ncfg_reset();
    proto_reset();
    // Both files are written fresh for each test, because some tests overwrite Cabin.CHA and
    // restore it only partway through.
    write("Engine.CHA", engine_file);
    write("Cabin.CHA", cabin_file);
  }
  void TearDown() override {
    // Only channels in made are freed here. Those from load_unowned are left to the table that
    // chan_tbl_destroy(nullptr) is called on.
    for (Comm_Chan* c : made) chan_free(c);
    // No finder and separator '\1' again. LocalTablesFromAFinder registers under '/' and shows
    // that, once '\1' is back, the channel registered under '/' is no longer found.
    chan_set_tbl_fcn(nullptr, '\1');
    chan_set_name_mappers(nullptr, nullptr);
    chan_tbl_destroy(nullptr);
    // Turns tracing off and drops trace_hook, which only RegistrationIsTraced sets.
    netl_set_debug(nullptr, -1, nullptr);
    comm_set_error_output(0, nullptr);
    ncfg_set_hostname_for_tests(nullptr);
    ncfg_reset();
  }
  void write(const char* name, const std::string& text) { dir.write(name, text); }
  // A channel the fixture frees.
  Comm_Chan* load(const char* name, const char* local_name = "") {
    // A refused file gives null, which is not recorded. Tests that expect a refusal rely on
    // nothing being freed for it.
    Comm_Chan* c = chan_create_from_file(dir.path().c_str(), name, local_name);
    if (c) made.push_back(c);
    return c;
  }
  // A channel whose owner is a table.
  Comm_Chan* load_unowned(const char* name, const char* local_name = "") {
    // Not added to made. The caller must register the channel in a table, or it outlives the test.
    return chan_create_from_file(dir.path().c_str(), name, local_name);
  }
  // Returns everything chan_dump prints. Tests also compare two dumps of the same channel to show
  // that a refused call changed nothing in the record.
  std::string dump(const Comm_Chan* c) {
    testing::internal::CaptureStdout();
    chan_dump(c);
    return testing::internal::GetCapturedStdout();
  }
  temp_dir_for_tests dir{"comm_chan"};
  std::vector<Comm_Chan*> made;
};

// ---- dump ----------------------------------------------------------------------------

TEST_F(CommChanTest, DumpOfAFastChannel) {
  Comm_Chan* c = load("Engine");
  ASSERT_NE(c, nullptr);
  // Byte i is i*13 modulo 256, so every byte differs. The dump prints 16 bytes per row, and byte
  // 19 is 247, shown as f7 at the end of the four-byte second row.
  uint8_t data[20];
  for (int i = 0; i < 20; ++i) data[i] = static_cast<uint8_t>(i * 13);
  // A complete put of the whole block returns its 20 bytes and sets the updated flag in the live
  // block's header, which the dump prints as fast_upd = 1.
  ASSERT_EQ(chan_putbuf(c, data, 20, CHAN_PUT_COMPLETE), 20);
  EXPECT_EQ(dump(c),
            "Channel [Engine] -----------------------------\n"
            "\tscope = SESSION_CHANNEL\n"
            "\tlocal_nm = \n"
            "\ttype = FAST_CHANNEL\n"
            "\tmembers:\n"
            "\t\trpm: type=F  num_elem=1  offset=0\n"
            "\t\tflow: type=S  num_elem=6  offset=4\n"
            "\t\tmode: type=C  num_elem=4  offset=16\n"
            "\tblock_len = 20\n"
            "\tfast_upd = 1\n"
            "\tblocks: ----------------------------\n"
            "\t\t00 0d 1a 27 34 41 4e 5b 68 75 82 8f 9c a9 b6 c3 \n"
            "\t\td0 dd ea f7 \n"
            "\t\t------------------------------\n"
            "\tnum_consumers = 1\n"
            "\tnum_producers = 1\n"
            "End [Engine] ---------------------------------\n");
  // Advancing clears that updated flag, so the same dump now shows fast_upd = 0.
  ASSERT_TRUE(chan_advance(c));
  EXPECT_NE(dump(c).find("\tfast_upd = 0\n"), std::string::npos);
}

TEST_F(CommChanTest, DumpOfAQueuedChannelShowsEveryQueuedBlock) {
  Comm_Chan* c = load("Cabin", "Wing.gauge");
  ASSERT_NE(c, nullptr);
  const uint8_t first[3] = {1, 2, 3}, second[3] = {0xa0, 0xb0, 0xff};
  // On a QUEUED channel each complete put appends its own block. The dump prints the blocks oldest
  // first, with a blank line between them, and always prints fast_upd = 0.
  ASSERT_EQ(chan_putbuf(c, first, 3, CHAN_PUT_COMPLETE), 3);
  ASSERT_EQ(chan_putbuf(c, second, 3, CHAN_PUT_COMPLETE), 3);
  EXPECT_EQ(dump(c),
            "Channel [Cabin] -----------------------------\n"
            "\tscope = LOCAL_CHANNEL\n"
            "\tlocal_nm = Wing.gauge\n"
            "\ttype = QUEUED_CHANNEL\n"
            "\tmembers:\n"
            "\t\tlight: type=C  num_elem=3  offset=0\n"
            "\tblock_len = 3\n"
            "\tfast_upd = 0\n"
            "\tblocks: ----------------------------\n"
            "\t\t01 02 03 \n"
            "\t\t------------------------------\n"
            "\n"
            "\t\ta0 b0 ff \n"
            "\t\t------------------------------\n"
            "\tnum_consumers = 2\n"
            "\tnum_producers = 0\n"
            "End [Cabin] ---------------------------------\n");
  // An empty queue: the blocks line and nothing after it.
  ASSERT_TRUE(chan_advance(c));
  // Two advances drop both queued blocks, oldest first.
  ASSERT_TRUE(chan_advance(c));
  EXPECT_NE(dump(c).find("\tblocks: ----------------------------\n\tnum_consumers = 2\n"), std::string::npos);
}

TEST_F(CommChanTest, DumpWithoutAChannelOrOfADamagedOne) {
  // With no channel, a fixed banner line is printed instead of nothing.
  EXPECT_EQ(dump(nullptr), "*** NULL CHANNEL **********************************\n");
  Comm_Chan* c = load("Engine");
  ASSERT_NE(c, nullptr);
  const std::string before = dump(c);
  // A member count far beyond the member chain: nothing is printed.
  c->member_count = 60000;
  reported.clear();
  EXPECT_EQ(dump(c), "");
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(comm_last_error(), 60);
  EXPECT_NE(reported[0].find("Engine:member_count"), std::string::npos) << reported[0];
  c->member_count = 3;
  // A block length beyond the block held.
  c->block_length = 5000;
  EXPECT_EQ(dump(c), "");
  c->block_length = 20;
  // Restoring both fields gives the same text as before, so the refused dumps left no trace in the
  // record.
  EXPECT_EQ(dump(c), before) << "nothing else changed";
}

// ---- comparison ----------------------------------------------------------------------

TEST_F(CommChanTest, ComparisonFindsEachFieldThatDiffers) {
  Comm_Chan* loaded = load("Engine");
  ASSERT_NE(loaded, nullptr);
  // Each case names the field it alters and a mutation that changes only that field of a freshly
  // loaded copy.
  struct change {
    const char* field;
    std::function<void(Comm_Chan*)> apply;
  };
  // The consumer and producer cases rename the only entry to gamma. The loaded definition's user
  // is then absent from the registered one, though the counts still match.
  const change cases[] = {
      {"name", [](Comm_Chan* c) { c->name = "Engine2"; }},
      {"local name", [](Comm_Chan* c) { c->local_name = "Wing"; }},
      {"type", [](Comm_Chan* c) { c->type = CHAN_QUEUED; }},
      {"scope", [](Comm_Chan* c) { c->scope = CHAN_LOCAL; }},
      {"member count", [](Comm_Chan* c) { c->member_count = 4; }},
      {"consumer count", [](Comm_Chan* c) { c->consumer_count = 2; }},
      {"producer count", [](Comm_Chan* c) { c->producer_count = 0; }},
      {"block length", [](Comm_Chan* c) { c->block_length = 24; }},
      {"any consumer", [](Comm_Chan* c) { c->any_consumer = 1; }},
      {"member type", [](Comm_Chan* c) { c->member_table["flow"]->type = 2; }},
      {"element count", [](Comm_Chan* c) { c->member_table["flow"]->count = 5; }},
      {"dimension count", [](Comm_Chan* c) { c->member_table["flow"]->ndims = 1; }},
      {"offset", [](Comm_Chan* c) { c->member_table["mode"]->offset = 15; }},
      {"dimensions", [](Comm_Chan* c) { std::swap(c->member_table["flow"]->dims[0], c->member_table["flow"]->dims[1]); }},
      {"a member missing", [](Comm_Chan* c) { c->member_table.erase("rpm"); }},
      {"a consumer missing", [](Comm_Chan* c) { c->consumers.front().name = "gamma"; }},
      {"a producer missing", [](Comm_Chan* c) { c->producers.front().name = "gamma"; }},
  };
  // Each case loads its own registered copy, so one mutation never carries into the next. The
  // comparison must hold before the change and fail after it, while loaded itself is never
  // altered.
  for (const change& k : cases) {
    Comm_Chan* registered = load("Engine");
    ASSERT_NE(registered, nullptr);
    EXPECT_TRUE(chsp_compare(loaded, registered)) << k.field;
    k.apply(registered);
    EXPECT_FALSE(chsp_compare(loaded, registered)) << k.field;
  }
  // Consumers and producers are found by name, in any order.
  write("Cabin.CHA", "SCOPE LOCAL\nCONSUMERS peer, alpha\nTYPE QUEUED\nlight [3] C\n");
  Comm_Chan* reordered = load("Cabin", "W");
  write("Cabin.CHA", cabin_file);
  EXPECT_TRUE(chsp_compare(load("Cabin", "W"), reordered));
  // Neither the differing comparisons nor the reordered one produced a report: a mismatch is only
  // the false result.
  EXPECT_TRUE(reported.empty());
}

TEST_F(CommChanTest, ComparisonWithAMissingChannel) {
  Comm_Chan* loaded = load("Engine");
  const std::string before = dump(loaded);
  // A null channel on either side gives false with one code 60 report each, and the loaded
  // channel's dump is unchanged afterwards.
  EXPECT_FALSE(chsp_compare(loaded, nullptr));
  EXPECT_FALSE(chsp_compare(nullptr, loaded));
  EXPECT_EQ(reported.size(), 2u);
  EXPECT_EQ(comm_last_error(), 60);
  EXPECT_EQ(dump(loaded), before);
}

// ---- accessors, setters, users -----------------------------------------------------

intptr_t user_data_of(Comm_Chan*) { return 42; }

TEST_F(CommChanTest, AccessorsOfChannelsReadFromTheirFiles) {
  // The create hook is set only around these two loads. Each channel made meanwhile takes 42 as
  // its user data, and loads in later tests do not.
  chan_set_hooks(user_data_of, nullptr);
  Comm_Chan* engine = load("Engine");
  Comm_Chan* cabin = load("Cabin", "Wing.gauge");
  chan_set_hooks(nullptr, nullptr);
  ASSERT_NE(engine, nullptr);
  ASSERT_NE(cabin, nullptr);
  struct row {
    Comm_Chan* channel;
    const char* name;
    const char* local_name;
    int32_t scope, type, consumers, producers, members;
  };
  const row rows[] = {
      {engine, "Engine", "", CHAN_SESSION, CHAN_FAST, 1, 1, 3},
      {cabin, "Cabin", "Wing.gauge", CHAN_LOCAL, CHAN_QUEUED, 2, 0, 1},
  };
  for (const row& r : rows) {
    EXPECT_STREQ(chan_get_name(r.channel), r.name);
    EXPECT_STREQ(chan_get_local_name(r.channel), r.local_name);
    // Both channels keep the fixture's directory they were read from.
    EXPECT_EQ(chan_get_directory(r.channel), dir.path()) << r.name;
    EXPECT_EQ(chan_get_scope(r.channel), r.scope) << r.name;
    EXPECT_EQ(chan_get_type(r.channel), r.type) << r.name;
    EXPECT_EQ(chan_get_consumer_count(r.channel), r.consumers) << r.name;
    EXPECT_EQ(chan_get_producer_count(r.channel), r.producers) << r.name;
    EXPECT_EQ(chan_get_member_count(r.channel), r.members) << r.name;
    EXPECT_EQ(chan_get_user_data(r.channel), 42) << r.name;
  }
  // A FAST channel's blocks live where the global handle says.
  ASSERT_NE(chan_get_storage(engine), nullptr);
  // The engine channel's storage points at the same object as the library's global segment handle.
  EXPECT_EQ(chan_get_storage(engine)->object, chan_get_gbl_shmid()->object);
  // The streamed message is built only when the expectation fails, so reported.at(0) runs only
  // when a report exists.
  EXPECT_TRUE(reported.empty()) << reported.at(0);
}

TEST_F(CommChanTest, SettersReplaceTheRecordsOwnCopies) {
  Comm_Chan* c = load("Engine");
  ASSERT_NE(c, nullptr);
  // The same buffer is changed after each setter, to show that the record keeps its own copy
  // rather than the caller's text.
  char text[16] = "Motor";
  ASSERT_TRUE(chan_set_name(c, text));
  strcpy(text, "/elsewhere");
  ASSERT_TRUE(chan_set_directory(c, text));
  text[0] = 'X';
  EXPECT_STREQ(chan_get_name(c), "Motor");
  EXPECT_STREQ(chan_get_directory(c), "/elsewhere");
  // A null directory is accepted and then read back as null, as for a channel read from no
  // directory.
  ASSERT_TRUE(chan_set_directory(c, nullptr));
  EXPECT_EQ(chan_get_directory(c), nullptr) << "a channel from no directory";
  ASSERT_TRUE(chan_set_user_data(c, -5));
  EXPECT_EQ(chan_get_user_data(c), -5);
  for (int kind : {PROTO_TCP, PROTO_UDP, PROTO_EITHER}) {
    EXPECT_TRUE(chan_set_protocol_kind(c, kind));
    EXPECT_EQ(c->protocol_kind, kind);
  }
  // Out-of-range kinds are refused with one "(kind)" report each. The field keeps PROTO_EITHER,
  // the last kind set by the loop above.
  for (int kind : {-1, 3}) {
    reported.clear();
    EXPECT_FALSE(chan_set_protocol_kind(c, kind));
    EXPECT_EQ(c->protocol_kind, PROTO_EITHER) << kind;
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], "Bad argument value (kind)\n");
  }
}

TEST_F(CommChanTest, MemberAccessors) {
  Comm_Chan* c = load("Engine");
  struct row {
    const char* member;
    int32_t type, count;
    std::vector<int32_t> dims;
  };
  // flow, declared [2][3], reports its dimensions innermost first as {3, 2}, and its count is
  // their product, 6. A single element such as rpm reports one dimension of 1.
  const row rows[] = {{"rpm", DT_F, 1, {1}}, {"flow", DT_S, 6, {3, 2}}, {"mode", DT_C, 4, {4}}};
  for (const row& r : rows) {
    const Comm_Member* m = chan_get_member(c, r.member);
    ASSERT_NE(m, nullptr) << r.member;
    EXPECT_EQ(chan_memb_get_type(m), r.type) << r.member;
    EXPECT_EQ(chan_memb_get_count(m), r.count) << r.member;
    const std::span<const int32_t> dims = chan_memb_get_dims(m);
    EXPECT_EQ(std::vector<int32_t>(dims.begin(), dims.end()), r.dims) << r.member;
  }
}

// Every new function given a none channel, member, list, entry or name
// reports code 60 with the argument's text and gives its neutral result.
TEST_F(CommChanTest, NoneArgumentsAreReportedAndGiveTheNeutralResult) {
  Comm_Chan* c = load("Engine");
  Comm_Member* flow = chan_get_member(c, "flow");
  list_rec* list = list_create();
  Chan_User user;
  // A valid index list for flow's two dimensions, used wherever the row checks a different
  // argument.
  const int32_t at[2] = {0, 0};
  int16_t values[6] = {};
  struct row {
    const char* call;
    std::function<bool()> neutral;
    const char* text;
  };
  // Each row pairs a call, a check that it returned the neutral result, and the argument name
  // expected in the report. chan_set_name with a null name must also leave the old name in place.
  const row rows[] = {
      {"chan_get_name", [] { return chan_get_name(nullptr) == nullptr; }, "chan"},
      {"chan_get_local_name", [] { return chan_get_local_name(nullptr) == nullptr; }, "chan"},
      {"chan_get_directory", [] { return chan_get_directory(nullptr) == nullptr; }, "chan"},
      {"chan_get_scope", [] { return chan_get_scope(nullptr) == -1; }, "chan"},
      {"chan_get_type", [] { return chan_get_type(nullptr) == -1; }, "chan"},
      {"chan_get_storage", [] { return chan_get_storage(nullptr) == nullptr; }, "chan"},
      {"chan_get_user_data", [] { return chan_get_user_data(nullptr) == 0; }, "chan"},
      {"chan_get_consumer_count", [] { return chan_get_consumer_count(nullptr) == -1; }, "chan"},
      {"chan_get_producer_count", [] { return chan_get_producer_count(nullptr) == -1; }, "chan"},
      {"chan_get_member_count", [] { return chan_get_member_count(nullptr) == -1; }, "chan"},
      {"chan_set_name", [] { return !chan_set_name(nullptr, "x"); }, "chan"},
      {"chan_set_name", [&] { return !chan_set_name(c, nullptr) && c->name == "Engine"; }, "name"},
      {"chan_set_directory", [] { return !chan_set_directory(nullptr, "x"); }, "chan"},
      {"chan_set_user_data", [] { return !chan_set_user_data(nullptr, 1); }, "chan"},
      {"chan_set_protocol_kind", [] { return !chan_set_protocol_kind(nullptr, 0); }, "chan"},
      {"chan_memb_get_type", [] { return chan_memb_get_type(nullptr) == -1; }, "memb"},
      {"chan_memb_get_count", [] { return chan_memb_get_count(nullptr) == -1; }, "memb"},
      {"chan_memb_get_dims", [] { return chan_memb_get_dims(nullptr).empty(); }, "memb"},
      {"chan_memb_putbuf", [&] { return chan_memb_putbuf(c, nullptr, 0, 0, DT_S, values, 1, 2) == -1; }, "memb"},
      {"chan_memb_putbuf_idx", [&] { return chan_memb_putbuf_idx(nullptr, flow, at, at, DT_S, values, 1, 2) == -1; },
       "chan"},
      {"chan_memb_putbuf_idx", [&] { return chan_memb_putbuf_idx(c, nullptr, at, at, DT_S, values, 1, 2) == -1; },
       "memb"},
      {"chan_memb_putbuf_idx", [&] { return chan_memb_putbuf_idx(c, flow, {}, at, DT_S, values, 1, 2) == -1; },
       "indices"},
      {"chan_memb_getbuf_idx", [&] { return chan_memb_getbuf_idx(nullptr, flow, at, at, DT_S, values, 1, 0) == -1; },
       "chan"},
      {"chan_memb_getbuf_idx", [&] { return chan_memb_getbuf_idx(c, nullptr, at, at, DT_S, values, 1, 0) == -1; },
       "memb"},
      {"chan_memb_getbuf_idx", [&] { return chan_memb_getbuf_idx(c, flow, at, {}, DT_S, values, 1, 0) == -1; },
       "indices"},
      {"chan_user_make", [] { return chan_user_make(nullptr, 0, nullptr, CHAN_USER_NAMED) == nullptr; }, "name"},
      {"chan_user_equal", [&] { return !chan_user_equal(nullptr, &user); }, "user"},
      {"chan_user_equal", [&] { return !chan_user_equal(&user, nullptr); }, "user"},
      {"chan_get_channel", [] { return chan_get_channel(nullptr, "Engine") == nullptr; }, "list"},
      {"chan_get_channel", [&] { return chan_get_channel(list, nullptr) == nullptr; }, "name"},
  };
  // A snapshot of the whole channel, so the loop can show that none of the refused calls touched
  // it.
  const std::string block = dump(c);
  // Every row must produce exactly one report, with the text "Bad argument value (" plus the
  // argument name, and the call must return the neutral result.
  for (const row& r : rows) {
    reported.clear();
    EXPECT_TRUE(r.neutral()) << r.call << " " << r.text;
    ASSERT_EQ(reported.size(), 1u) << r.call << " " << r.text;
    EXPECT_EQ(reported[0], std::string("Bad argument value (") + r.text + ")\n") << r.call;
  }
  EXPECT_EQ(dump(c), block) << "nothing changed";
  list_destroy(list, nullptr);
}

TEST_F(CommChanTest, UserEntriesNamedOrByNickname) {
  Chan_User given;
  // With CHAN_USER_NAMED the nickname argument 3 is ignored, and the entry is left with 254, to be
  // resolved by name.
  EXPECT_EQ(chan_user_make(&given, 3, "alpha", CHAN_USER_NAMED), &given);
  EXPECT_EQ(given.nickname, CHAN_NICK_BY_NAME);
  EXPECT_EQ(given.name, "alpha");
  EXPECT_TRUE(given.named);
  // Made again by nickname: the name goes.
  EXPECT_EQ(chan_user_make(&given, 3, "alpha", 0), &given);
  EXPECT_EQ(given.nickname, 3);
  EXPECT_EQ(given.name, "");
  EXPECT_FALSE(given.named);

  char text[8] = "peer";
  // A new entry is made because entry is null, and the caller deletes it. Its name holds the whole
  // text "peer".
  Chan_User* kept = chan_user_make(nullptr, 0, text, CHAN_USER_NAMED | CHAN_USER_KEEP_TEXT);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->nickname, CHAN_NICK_BY_NAME);
  EXPECT_EQ(kept->name, "peer") << "the given text whole";
  EXPECT_TRUE(kept->named);
  delete kept;
  // Without CHAN_USER_NAMED the text is ignored even with CHAN_USER_KEEP_TEXT, leaving only
  // nickname 24.
  Chan_User* by_nick = chan_user_make(nullptr, 24, text, CHAN_USER_KEEP_TEXT);
  ASSERT_NE(by_nick, nullptr);
  EXPECT_EQ(by_nick->nickname, 24);
  EXPECT_EQ(by_nick->name, "");
  delete by_nick;
  EXPECT_TRUE(reported.empty()) << reported.at(0);
}

TEST_F(CommChanTest, UserEntriesEqualByNicknameElseByName) {
  // A process table in which alpha has nickname 1 and peer nickname 2, so named users can be
  // resolved.
  write("net", "alpha 1 localhost TCP_6000\npeer 2 localhost TCP_6001\n");
  ASSERT_TRUE(ncfg_read_file(dir.path().c_str(), "net"));
  ASSERT_TRUE(ncfg_set_procname("peer"));
  struct side {
    int nickname;
    const char* name;  // named when given
  };
  struct pair {
    side a, b;
    bool equal;
  };
  // alpha resolves to nickname 1 and then equals an entry holding 1. A name that cannot be
  // resolved never equals a nickname.
  const pair pairs[] = {
      {{1, nullptr}, {1, nullptr}, true},
      {{1, nullptr}, {2, nullptr}, false},
      {{0, "alpha"}, {1, nullptr}, true},
      {{0, "alpha"}, {2, nullptr}, false},
      {{0, "alpha"}, {0, "alpha"}, true},
      {{0, "alpha"}, {0, "peer"}, false},
      // Unresolved names (code 68) are compared as names.
      {{0, "ghost"}, {0, "ghost"}, true},
      {{0, "ghost"}, {0, "wraith"}, false},
      {{0, "ghost"}, {1, nullptr}, false},
  };
  for (const pair& p : pairs) {
    Chan_User a, b;
    chan_user_make(&a, p.a.nickname, p.a.name, p.a.name ? CHAN_USER_NAMED : 0);
    chan_user_make(&b, p.b.nickname, p.b.name, p.b.name ? CHAN_USER_NAMED : 0);
    EXPECT_EQ(chan_user_equal(&a, &b), p.equal) << (p.a.name ? p.a.name : "#") << " " << (p.b.name ? p.b.name : "#");
    // Equality is checked both ways round, because both sides are resolved before comparing.
    EXPECT_EQ(chan_user_equal(&b, &a), p.equal) << "either order";
    if (p.a.name && strcmp(p.a.name, "alpha") == 0) {
      // Resolving writes the found nickname into the entry itself.
      EXPECT_EQ(a.nickname, 1) << "resolved";
    }
  }
  // The last error code comes from the failed resolution of the unknown names ghost and wraith.
  EXPECT_EQ(comm_last_error(), 68);
}

TEST_F(CommChanTest, ChannelsFoundByNameInAList) {
  Comm_Chan* engine = load("Engine");
  Comm_Chan* cabin = load("Cabin", "W");
  list_rec* list = list_create();
  // Two channels prepended to an untyped list. Only their names are searched, not their local
  // names, and the match is case-sensitive.
  list_prepend(list, engine);
  list_prepend(list, cabin);
  EXPECT_EQ(chan_get_channel(list, "Engine"), engine);
  EXPECT_EQ(chan_get_channel(list, "Cabin"), cabin);
  EXPECT_EQ(chan_get_channel(list, "W"), nullptr) << "a local name is no channel name";
  EXPECT_EQ(chan_get_channel(list, "engine"), nullptr);
  EXPECT_TRUE(reported.empty()) << reported.at(0);
  list_destroy(list, nullptr);
}

// ---- element numbers, the write at the first zero -----------------------------------------

TEST_F(CommChanTest, RangesGivenAsIndexLists) {
  Comm_Chan* c = load("Engine");
  Comm_Member* flow = chan_get_member(c, "flow");  // [2][3]: indices innermost first
  const int16_t values[5] = {11, 12, 13, 14, 15};
  // With indices innermost first, an element number is i0 + 3*i1. second {1, 0} is element 1 and
  // last {2, 1} is 2 + 3 = 5, so the put covers elements 1 to 5, which is five values.
  const int32_t second[2] = {1, 0}, last[2] = {2, 1}, origin[2] = {0, 0};
  EXPECT_EQ(chan_memb_putbuf_idx(c, flow, second, last, DT_S, values, 5, CHAN_PUT_COMPLETE), 5);
  int16_t read[6] = {-1, -1, -1, -1, -1, -1};
  // Reading from element 0 to 5 shows that element 0 kept the zero it was created with, and that
  // the five values landed in order.
  EXPECT_EQ(chan_memb_getbuf_idx(c, flow, origin, last, DT_S, read, 6, 0), 6);
  EXPECT_EQ(std::vector<int16_t>(read, read + 6), (std::vector<int16_t>{0, 11, 12, 13, 14, 15}));
  int16_t one = 0;
  // A range whose first and last are both element 5 reads exactly one value, 15.
  EXPECT_EQ(chan_memb_getbuf_idx(c, flow, last, last, DT_S, &one, 1, 0), 1);
  EXPECT_EQ(one, 15);
  EXPECT_TRUE(reported.empty()) << reported.at(0);

  // An index equal to its dimension: code 72, nothing written or read.
  const std::string block = dump(c);
  // The innermost index 3 equals its dimension 3. The message names the channel and the bad index.
  const int32_t beyond[2] = {3, 1};
  EXPECT_EQ(chan_memb_putbuf_idx(c, flow, second, beyond, DT_S, values, 5, CHAN_PUT_COMPLETE), -1);
  EXPECT_EQ(comm_last_error(), 72);
  EXPECT_STREQ(comm_last_message(), "Channel member index Error (Engine:3)\n");
  EXPECT_EQ(dump(c), block);
  read[0] = -1;
  EXPECT_EQ(chan_memb_getbuf_idx(c, flow, beyond, last, DT_S, read, 6, 0), -1);
  // The refused read wrote nothing into the target.
  EXPECT_EQ(read[0], -1);
  EXPECT_EQ(reported.size(), 2u);

  // A list shorter than the dimensions is never read past its end (the
  // sanitizer sees the heap list's end).
  reported.clear();
  // A single index for a member with two dimensions. Being a heap vector, it lets a sanitizer
  // catch any read past its one element.
  const std::vector<int32_t> short_list{0};
  EXPECT_EQ(chan_memb_putbuf_idx(c, flow, short_list, last, DT_S, values, 5, CHAN_PUT_COMPLETE), -1);
  EXPECT_EQ(chan_memb_getbuf_idx(c, flow, origin, short_list, DT_S, read, 6, 0), -1);
  ASSERT_EQ(reported.size(), 2u);
  // The second report is the read's, whose last list is the short one.
  EXPECT_EQ(reported[1], "Bad argument value (indices)\n");
  EXPECT_EQ(dump(c), block);
}

TEST_F(CommChanTest, ElementOffsetTextsNameTheChannel) {
  Comm_Chan* c = load("Engine");
  Comm_Member* flow = chan_get_member(c, "flow");
  // The outer index 2 equals flow's outer dimension 2, so no offset exists for it.
  const int32_t beyond[2] = {0, 2};
  EXPECT_EQ(chan_memb_offset(c, flow, beyond), -1);
  EXPECT_STREQ(comm_last_message(), "Channel member index Error (Engine:2)\n");
  // Element number 6 equals flow's count of 6, the first number past its last element.
  EXPECT_EQ(chan_memb_index(c, flow, 6), nullptr);
  EXPECT_STREQ(comm_last_message(), "Channel member offset exceeds member size (Engine:6)\n");
  EXPECT_EQ(reported.size(), 2u);
}

// Combination 20 writes from the first element at or after first that
// equals zero in the member's own type (a fraction is not zero, a negative
// zero is), to the member's end whatever last says.
TEST_F(CommChanTest, WriteAtTheFirstZeroComparesInTheMembersType) {
  // One member of each of the types D, F, L, S and C, four elements each, so the zero test is
  // tried in every type.
  write("Mix.CHA", "SCOPE SESSION\nCONSUMERS alpha\nTYPE FAST\nd [4] D\nf [4] F\nl [4] L\ns [4] S\nc [4] C\n");
  Comm_Chan* c = load("Mix");
  ASSERT_NE(c, nullptr) << comm_last_message();
  struct row {
    const char* member;
    double before[4];
    int first, last;
    double after[4];
  };
  // Each row gives the member's starting values, the range, and the values expected after writing
  // 9. The l row with last 1 still writes at element 2, and the two rows whose range holds no zero
  // leave the member unchanged.
  const row rows[] = {
      {"c", {5, 0, 0, 1}, 0, 3, {5, 9, 0, 1}},
      {"s", {0, 3, 0, 4}, 1, 3, {0, 3, 9, 4}},
      {"l", {-7, 70000, 0, 0}, 0, 3, {-7, 70000, 9, 0}},
      {"f", {0.5, 0, 7, 8}, 0, 3, {0.5, 9, 7, 8}},
      {"f", {1.5, -0.0, 3, 0}, 0, 3, {1.5, 9, 3, 0}},
      {"d", {0.25, -0.75, -0.0, 0}, 0, 3, {0.25, -0.75, 9, 0}},
      {"d", {1e-300, 2, 3, 4}, 0, 3, {1e-300, 2, 3, 4}},
      {"l", {5, 6, 0, 0}, 0, 1, {5, 6, 9, 0}},
      {"s", {1, 2, 3, 0}, 0, 0, {1, 2, 3, 9}},
      {"c", {0, 2, 3, 4}, 1, 2, {0, 2, 3, 4}},
  };
  const double nine = 9;
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.member << " from " << r.before[0] << ", first " << r.first << ", last " << r.last);
    Comm_Member* m = chan_get_member(c, r.member);
    ASSERT_NE(m, nullptr);
    // Each row first rewrites all four elements from doubles, converted into the member's own
    // type, so no row depends on the one before it.
    ASSERT_EQ(chan_memb_putbuf(c, m, 0, 3, DT_D, r.before, 4, CHAN_PUT_COMPLETE), 4);
    reported.clear();
    // A row counts as written exactly when its expected values differ from its starting ones. That
    // decides both the expected return, 1 or 0, and whether one report is expected.
    const bool written = r.after[0] != r.before[0] || r.after[1] != r.before[1] || r.after[2] != r.before[2] ||
                         r.after[3] != r.before[3];
    EXPECT_EQ(chan_memb_putbuf(c, m, r.first, r.last, DT_D, &nine, 1, CHAN_PUT_COMPLETE | 20), written ? 1 : 0);
    double got[4] = {};
    ASSERT_EQ(chan_memb_getbuf(c, m, 0, 3, DT_D, got, 4, 0), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(got[i], r.after[i]) << "element " << i;
    EXPECT_EQ(reported.size(), written ? 0u : 1u) << "no zero: no room (code 25)";
  }
}

// Writing disabled gives 0 before the combination is judged; reading
// reports a target that took fewer elements than the range asked.
TEST_F(CommChanTest, MemberWritesAndReadsJudgedInTheirOrder) {
  Comm_Chan* c = load("Engine");
  Comm_Member* mode = chan_get_member(c, "mode");
  const int8_t values[4] = {1, 2, 3, 4};
  ASSERT_EQ(chan_memb_putbuf(c, mode, 0, 3, DT_C, values, 4, CHAN_PUT_COMPLETE), 4);
  struct row {
    const char* what;
    bool allowed;
    int operation;
    int result;
    const char* report;
  };
  // With writing disabled the result is 0 and nothing is reported, even for the bad combination
  // 24. Allowed, the same combination gives -1 and an op_type report.
  const row writes[] = {
      {"a bad combination, writing disabled", false, CHAN_PUT_COMPLETE | 24, 0, nullptr},
      {"a bad combination", true, CHAN_PUT_COMPLETE | 24, -1, "Bad argument value (op_type)\n"},
      {"a good combination, writing disabled", false, CHAN_PUT_COMPLETE, 0, nullptr},
  };
  for (const row& w : writes) {
    reported.clear();
    chan_allow_put(c, w.allowed);
    EXPECT_EQ(chan_memb_putbuf(c, mode, 0, 3, DT_C, values, 4, w.operation), w.result) << w.what;
    EXPECT_EQ(reported, w.report ? std::vector<std::string>{w.report} : std::vector<std::string>{}) << w.what;
  }
  chan_allow_put(c, 1);

  struct read {
    int first, last, target_count, converted;
    bool short_target;
  };
  // Each read covers a range, takes a target size, and gives the number of elements converted. A
  // target smaller than the range converts only what fits and reports error 25 with the channel
  // and member name. A larger target converts only the range, and silently.
  const read reads[] = {{0, 3, 2, 2, true}, {0, 3, 4, 4, false}, {0, 3, 6, 4, false}, {1, 2, 1, 1, true}};
  for (const read& r : reads) {
    SCOPED_TRACE(testing::Message() << r.first << " to " << r.last << " into " << r.target_count);
    reported.clear();
    int8_t got[6] = {};
    EXPECT_EQ(chan_memb_getbuf(c, mode, r.first, r.last, DT_C, got, r.target_count, 0), r.converted);
    // The first element read is always the value stored at the range's first element.
    EXPECT_EQ(got[0], values[r.first]);
    EXPECT_EQ(reported, r.short_target ? std::vector<std::string>{std::string(comm_error_text(25)) + " (Engine:mode)\n"}
                                       : std::vector<std::string>{});
  }
}

// A file refused from memory says nothing again, but leaves the code and
// message of its failure for the caller.
TEST_F(CommChanTest, ARememberedRefusalLeavesTheFirstFailuresCodeAndMessage) {
  // A file the loader refuses. Its single report is kept to compare with later.
  write("Broken.CHA", "SCOPE SESSION\nTYPE FAST\n");
  ASSERT_EQ(load("Broken"), nullptr);
  const int32_t code = comm_last_error();
  const std::string message = comm_last_message();
  ASSERT_NE(message, "");
  ASSERT_EQ(reported, std::vector<std::string>{message});
  // A null-argument report in between changes the last code and message, so restoring them can be
  // checked.
  EXPECT_EQ(chan_get_name(nullptr), nullptr);  // another report in between
  ASSERT_NE(comm_last_error(), code);
  // Loading the same file again fails without any new report, but brings back the first failure's
  // code and message.
  EXPECT_EQ(load("Broken"), nullptr);
  EXPECT_EQ(comm_last_error(), code);
  EXPECT_EQ(comm_last_message(), message);
  EXPECT_EQ(reported.size(), 2u) << "the refusal from memory says nothing";
}

// ---- switches, counters, member addresses ---------------------------------------------

TEST_F(CommChanTest, EachAccessSwitchStopsItsOperation) {
  struct sw {
    const char* name;
    bool (*allow)(Comm_Chan*, int);
    bool (*allowed)(const Comm_Chan*);
    const char* channel;
    std::function<bool(Comm_Chan*)> works;
  };
  // Twenty bytes, the Engine block length, so get and put move the whole block.
  uint8_t buffer[20] = {1};
  const sw cases[] = {
      {"get", chan_allow_get, chan_get_allowed, "Engine", [&](Comm_Chan* c) { return chan_getbuf(c, buffer, 20, 1) == 20; }},
      {"put", chan_allow_put, chan_put_allowed, "Engine",
       [&](Comm_Chan* c) { return chan_putbuf(c, buffer, 20, CHAN_PUT_PARTIAL) == 20; }},
      {"advance", chan_allow_advance, chan_advance_allowed, "Engine", [](Comm_Chan* c) { return chan_advance(c); }},
      // Sending with nobody to send to succeeds; refused, it fails.
      {"send", chan_allow_send, chan_send_allowed, "Engine", [](Comm_Chan* c) { return chan_send_all(c) != -1; }},
      {"enqueue", chan_allow_enqueue, chan_enqueue_allowed, "Cabin", [](Comm_Chan* c) { return chan_enqueue(c); }},
      {"update", chan_allow_update, chan_update_allowed, "Engine", [](Comm_Chan* c) { return chan_update(c); }},
  };
  // Each switch gets a fresh channel: it is allowed after creation, its operation works, it is
  // refused once switched off, it works again once switched back on, and a null channel gives
  // false for both calls.
  for (const sw& k : cases) {
    Comm_Chan* c = load(k.channel);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(k.allowed(c)) << k.name << " is allowed after creation";
    EXPECT_TRUE(k.works(c)) << k.name;
    EXPECT_TRUE(k.allow(c, 0));
    EXPECT_FALSE(k.allowed(c)) << k.name;
    EXPECT_FALSE(k.works(c)) << k.name;
    EXPECT_TRUE(k.allow(c, 1));
    EXPECT_TRUE(k.allowed(c)) << k.name;
    EXPECT_TRUE(k.works(c)) << k.name;
    EXPECT_FALSE(k.allow(nullptr, 1));
    EXPECT_FALSE(k.allowed(nullptr));
  }
}

TEST_F(CommChanTest, NewBlockSwitchStartsAnotherQueuedBlock) {
  Comm_Chan* c = load("Cabin");
  const uint8_t a[3] = {1, 1, 1}, b[3] = {2, 2, 2};
  // Two partial puts fill the same queued block, so the queue still holds one block.
  chan_putbuf(c, a, 3, CHAN_PUT_PARTIAL);
  chan_putbuf(c, b, 3, CHAN_PUT_PARTIAL);
  EXPECT_EQ(c->queue.size(), 1u);
  EXPECT_TRUE(chan_set_new_block(c, 1));
  // After the new-block switch, the next partial put starts a second block instead of filling the
  // first.
  chan_putbuf(c, b, 3, CHAN_PUT_PARTIAL);
  EXPECT_EQ(c->queue.size(), 2u);
  EXPECT_FALSE(chan_set_new_block(nullptr, 1));
}

TEST_F(CommChanTest, ReferenceCounters) {
  Comm_Chan* c = load("Engine");
  int32_t v = -7;
  // Counter 4 is raised by 3 from zero. Counter 0, untouched, still reads 0.
  EXPECT_TRUE(chan_inc_ref(c, 4, 3));
  EXPECT_TRUE(chan_get_ref(c, 4, &v));
  EXPECT_EQ(v, 3);
  EXPECT_TRUE(chan_get_ref(c, 0, &v));
  EXPECT_EQ(v, 0) << "each counter is its own";
  EXPECT_TRUE(chan_inc_ref(c, 4, -2));
  chan_get_ref(c, 4, &v);
  EXPECT_EQ(v, 1);
  EXPECT_TRUE(chan_inc_ref(c, 4, -1));
  chan_get_ref(c, 4, &v);
  EXPECT_EQ(v, 0) << "below 1 is 0";
  chan_inc_ref(c, 2, 9);
  EXPECT_TRUE(chan_clr_ref(c, 2));
  chan_get_ref(c, 2, &v);
  EXPECT_EQ(v, 0);
  // Counters outside 0 to 4 are refused by all three calls, each with its own report naming the
  // channel under code 58. The value passed for reading is left as it was.
  for (int bad : {-1, 5}) {
    reported.clear();
    v = -7;
    EXPECT_FALSE(chan_get_ref(c, bad, &v));
    EXPECT_EQ(v, -7);
    EXPECT_FALSE(chan_clr_ref(c, bad));
    EXPECT_FALSE(chan_inc_ref(c, bad, 1));
    ASSERT_EQ(reported.size(), 3u);
    EXPECT_EQ(comm_last_error(), 58);
    EXPECT_NE(reported[0].find("(Engine)"), std::string::npos) << reported[0];
  }
}

TEST_F(CommChanTest, MemberAddressesOfFastLiveData) {
  Comm_Chan* c = load("Engine");
  Comm_Member* flow = chan_get_member(c, "flow");
  const int16_t values[6] = {10, 11, 12, 13, 14, 15};
  // All six elements are written so that element 4 holds 14.
  ASSERT_EQ(chan_memb_putbuf(c, flow, 0, 5, 1, values, 6, CHAN_PUT_COMPLETE), 6);
  uint8_t* at = chan_memb_getaddr(c, flow, 4, 0);
  // The address is the live data's start plus flow's offset 4 plus element 4 times 2 bytes, that
  // is 12 bytes in.
  ASSERT_EQ(at, chan_getaddr(c, 0) + 4 + 4 * 2);
  int16_t v = 0;
  memcpy(&v, at, 2);
  EXPECT_EQ(v, 14);

  struct bad {
    Comm_Chan* channel;
    Comm_Member* member;
    int element, which, code;
  };
  Comm_Chan* queued = load("Cabin");
  // A queued channel gives code 56. A which of 1, a null member or a null channel give 60. Element
  // 6, one past the last, and element -1 give 73. Each is a single report with a null result.
  const bad cases[] = {
      {queued, chan_get_member(queued, "light"), 0, 0, 56},
      {c, flow, 0, 1, 60},
      {c, flow, 6, 0, 73},
      {c, flow, -1, 0, 73},
      {c, nullptr, 0, 0, 60},
      {nullptr, flow, 0, 0, 60},
  };
  for (const bad& k : cases) {
    reported.clear();
    EXPECT_EQ(chan_memb_getaddr(k.channel, k.member, k.element, k.which), nullptr) << k.element << " " << k.which;
    EXPECT_EQ(reported.size(), 1u);
    EXPECT_EQ(comm_last_error(), k.code) << k.element << " " << k.which;
  }
}

// ---- tables -------------------------------------------------------------------------

std::map<std::string, Chan_Table> local_tables;
// Returns the table kept for a local name, or null when none was made for it.
Chan_Table* find_table(const char* local_name) {
  auto it = local_tables.find(local_name);
  return it == local_tables.end() ? nullptr : &it->second;
}
// Maps motor to Engine and leaves every other name as it is.
const char* alias_of_engine(const char* name) { return strcmp(name, "motor") == 0 ? "Engine" : name; }
// Maps W to Wing.gauge and leaves every other local name as it is.
const char* frame_alias(const char* name) { return strcmp(name, "W") == 0 ? "Wing.gauge" : name; }

TEST_F(CommChanTest, LocalTablesFromAFinder) {
  local_tables.clear();
  // Creates an empty table for Wing.gauge only, so any other local name finds no table.
  local_tables["Wing.gauge"];
  // A zero separator is refused with code 60, even when a finder is given.
  EXPECT_FALSE(chan_set_tbl_fcn(find_table, '\0'));
  EXPECT_EQ(comm_last_error(), 60);
  ASSERT_TRUE(chan_set_tbl_fcn(find_table, '/'));
  Comm_Chan* cabin = load("Cabin", "Wing.gauge");
  reported.clear();
  // With a finder in use, registering without a local table is refused, and the report names the
  // local_tbl argument.
  EXPECT_FALSE(chan_tbl_register(nullptr, cabin, 0));
  EXPECT_NE(reported.at(0).find("local_tbl"), std::string::npos);
  EXPECT_TRUE(chan_tbl_register(&local_tables["Wing.gauge"], cabin, 0));
  EXPECT_EQ(chan_find_local("Cabin", "Wing.gauge"), cabin);
  reported.clear();
  // Tail has no table, so the lookup gives null with code 65.
  EXPECT_EQ(chan_find_local("Cabin", "Tail"), nullptr);
  EXPECT_EQ(comm_last_error(), 65);
  // Operation 1 removes the channel from the table registration 0 put it in.
  EXPECT_TRUE(chan_tbl_register(&local_tables["Wing.gauge"], cabin, 1));
  EXPECT_EQ(chan_find_local("Cabin", "Wing.gauge"), nullptr);

  // Without a finder the separator forms the global table's search name.
  chan_set_tbl_fcn(nullptr, '/');
  Comm_Chan* global = load_unowned("Cabin", "Wing.gauge");
  EXPECT_TRUE(chan_tbl_register(nullptr, global, 0));
  EXPECT_EQ(chan_find_local("Cabin", "Wing.gauge"), global);
  chan_set_tbl_fcn(nullptr, '\1');
  EXPECT_EQ(chan_find_local("Cabin", "Wing.gauge"), nullptr) << "registered under Wing.gauge/Cabin";
  local_tables.clear();
}

TEST_F(CommChanTest, NameMappersTranslateEveryTableOperation) {
  // The first mapper translates channel names, the second local names. Both apply to registration
  // and to lookups.
  chan_set_name_mappers(alias_of_engine, frame_alias);
  Comm_Chan* engine = load_unowned("Engine");
  // Loaded under the local name W, but registered under the mapped local name Wing.gauge.
  Comm_Chan* cabin = load_unowned("Cabin", "W");
  ASSERT_TRUE(chan_tbl_register(nullptr, engine, 0));
  ASSERT_TRUE(chan_tbl_register(nullptr, cabin, 0));
  EXPECT_EQ(chan_find_session("motor"), engine);
  EXPECT_EQ(chan_find_local("Cabin", "Wing.gauge"), cabin);
  EXPECT_EQ(chan_find_local("Cabin", "W"), cabin);
  // Without the mappers, the aliases motor and W find nothing. The mapped name used at
  // registration still finds cabin.
  chan_set_name_mappers(nullptr, nullptr);
  EXPECT_EQ(chan_find_session("motor"), nullptr);
  EXPECT_EQ(chan_find_local("Cabin", "W"), nullptr);
  EXPECT_EQ(chan_find_local("Cabin", "Wing.gauge"), cabin);
}

TEST_F(CommChanTest, RegistrationIsTraced) {
  write("net", "alpha 1 localhost TCP_6000\npeer 2 localhost TCP_6001\n");
  ASSERT_TRUE(ncfg_read_file(dir.path().c_str(), "net"));
  ASSERT_TRUE(ncfg_set_procname("peer"));
  Comm_Chan* engine = load_unowned("Engine");
  Comm_Chan* cabin = load_unowned("Cabin", "Wing.gauge");
  // At level 0 registration traces nothing.
  netl_set_debug(nullptr, 0, trace_hook);
  ASSERT_TRUE(chan_tbl_register(nullptr, engine, 0));
  EXPECT_TRUE(traced.empty()) << "level 1 only";
  netl_set_debug(nullptr, 1, trace_hook);
  // Registering cabin, removing engine and registering engine again give one traced line each. The
  // removal's line reads the same as the re-registration's.
  ASSERT_TRUE(chan_tbl_register(nullptr, cabin, 0));
  ASSERT_TRUE(chan_tbl_register(nullptr, engine, 1));
  ASSERT_TRUE(chan_tbl_register(nullptr, engine, 0));
  char want[2][1600];
  // Each expected line is a blank 12-wide field, " : ", then the message right-aligned in 512
  // columns. A session channel's empty local name leaves nothing before the colon.
  snprintf(want[0], sizeof want[0], "%12s : %512s\n", "", "1   registering channel Wing.gauge:Cabin *** producer 0\n");
  snprintf(want[1], sizeof want[1], "%12s : %512s\n", "", "1   registering channel :Engine *** producer 1\n");
  ASSERT_EQ(traced.size(), 3u);
  EXPECT_EQ(traced[0], want[0]);
  EXPECT_EQ(traced[1], want[1]);
  EXPECT_EQ(traced[2], want[1]);
}

}  // namespace
