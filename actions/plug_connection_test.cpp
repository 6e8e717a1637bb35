/*
 * Exercises the plug connection routines against the plug test deck. The fixture clears
 * collections, loads frame DECK and captures hook texts and simulation error codes. Each test
 * calls the routines and then inspects the resulting Plug_Entry and Plug_Record state, the values
 * received after Pass, and the exact error and trace texts. Errors() and SimErrors() drain their
 * buffers, so each check sees only the text produced since the previous drain. The last test
 * checks the dispatch row behind each routine: its number, forwarding, form, argument count and
 * result kind.
 */
#include "actions/plug_connection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "actions/actions.h"
#include "actions/core/dispatch.h"
#include "actions/core/hook_texts_test_support.h"
#include "channels/table/plug_test_support.h"
#include "kernel/main/runtime_flags.h"
#include "support/util/msg.h"

namespace {

using plug_test::deck;
using plug_test::OUTPUT;
using plug_test::receipts;
using plug_test::VALUE;

class PlugConnections : public plug_test::PlugTest {
 protected:
  void SetUp() override {
    PlugTest::SetUp();
    // Collections are cleared first so that names added by an earlier test cannot resolve as
    // collections here. Loading DECK makes its objects addressable by every test.
    KX_reset_collections();
    KX_get_frame("", "DECK", 0, 0);
    // A fresh hook_texts is built for each test, so errors and traces start empty.
    hooks.emplace();
    chan_test::sim_errors.clear();
  }
  void TearDown() override {
    // Tracing is switched off so that a test which enabled it does not carry traces into the next
    // one.
    KX_trace_logic = 0;
    KX_reset_collections();
    hooks.reset();
    PlugTest::TearDown();
  }
  // Returns the error text gathered since the last call and empties the buffer, so consecutive
  // checks never see each other's messages.
  std::string Errors() { return std::exchange(hook_texts::errors(), ""); }
  std::string SimErrors() { return std::exchange(chan_test::sim_errors, ""); }
  // Searches the receive list first, then the send list. It returns null when the object has no
  // plug record, or when the plug is in neither list.
  static Plug_Entry* Entry(gobject* object, int32_t plug) {
    if (!object->plugs) return nullptr;
    for (Plug_Entry* e : {object->plugs->receive_entries, object->plugs->send_entries})
      for (; e; e = e->next)
        if (e->plug == plug) return e;
    return nullptr;
  }

  // Kept optional so that SetUp and TearDown decide when capture starts and stops.
  std::optional<hook_texts> hooks;
};

TEST_F(PlugConnections, TheIndexWordGivesOneIndexOrTheCountOfThoseThatFollow) {
  auto* d = deck();
  // Index 4 on the one-dimensional member name gives name's start of 84 plus 4 one-byte chars.
  // element_count covers the 4 elements from index 4 to the member's end. The trailing 0 is the
  // extra word.
  EXPECT_EQ(Connect_Plug("DECK", "gauge", VALUE, "Ship", "name", 4, 0), 0);
  Plug_Entry* e = Entry(&d->gauge, VALUE);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->channel, Ship());
  EXPECT_EQ(e->byte_offset, 84 + 4);
  EXPECT_EQ(e->element_count, 4);
  EXPECT_EQ(e->type, KX_CHAN_CHAR);
  EXPECT_EQ(e->scale, 1.0f);
  EXPECT_EQ(e->offset, 0.0f);

  // -2 announces two indices, 1 and 3. grid starts at 4 with rows of 5 four-byte elements, so flat
  // index 1*5+3 = 8 gives offset 36, and 20 - 8 = 12 elements remain.
  EXPECT_EQ(Connect_Plug("DECK", "lamp", VALUE, "Ship", "grid", -2, 1, 3, 0), 0);
  e = Entry(&d->lamp, VALUE);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->byte_offset, 4 + (1 * 5 + 3) * 4);
  EXPECT_EQ(e->element_count, 20 - 8);
  EXPECT_EQ(Errors(), "");

  // Tracing is on so the check below can show that the bad count is refused before any trace is
  // written.
  KX_trace_logic = 1;
  // -4 asks for four dimensions, more than the three allowed. The call fails with code 6 and
  // leaves scope unconnected.
  EXPECT_EQ(Connect_Plug("DECK", "scope", VALUE, "Ship", "cube", -4, 0, 0, 0, 0, 0), -1);
  EXPECT_EQ(Errors(), "Connect_Plug : Number of dimensions is invalid [4].\n");
  EXPECT_EQ(SimErrors(), "Sim_Error=6;");
  EXPECT_EQ(hook_texts::traces(), "") << "refused before anything else";
  EXPECT_EQ(Entry(&d->scope, VALUE), nullptr);
}

TEST_F(PlugConnections, TheNumberedFormsConnectTheirElement) {
  auto* d = deck();
  // The numbered forms take their indices as plain arguments instead of a count word.
  EXPECT_EQ(Connect_Plug1("DECK", "gauge", VALUE, "Ship", "heading", 2), 0);
  EXPECT_EQ(Entry(&d->gauge, VALUE)->byte_offset, 160);
  // Indices (3,4) land on flat index 3*5+4 = 19, and the count is just that one element.
  EXPECT_EQ(Connect_Plug2("DECK", "lamp", VALUE, "Ship", "grid", 3, 4), 0);
  EXPECT_EQ(Entry(&d->lamp, VALUE)->byte_offset, 4 + 19 * 4);
  EXPECT_EQ(Entry(&d->lamp, VALUE)->element_count, 1);
  // Indices (1,2,3) on cube give row-major flat index 23 of two-byte elements past cube's start at
  // 92.
  EXPECT_EQ(Connect_Plug3("DECK", "scope", VALUE, "Ship", "cube", 1, 2, 3), 0);
  EXPECT_EQ(Entry(&d->scope, VALUE)->byte_offset, 92 + 23 * 2);
  // Each of the three connections to Ship counts as one plug reader.
  EXPECT_EQ(Ship()->plug_readers, 3);
  // A LOCAL channel: the object's frame has its own copy.
  EXPECT_EQ(Connect_Plug1("DECK", "gauge", OUTPUT, "Cabin", "temp", 0), 0);
  // A LOCAL channel is resolved in DECK's own frame, so the entry points at the frame's copy
  // rather than at the global Cabin.
  EXPECT_EQ(Entry(&d->gauge, OUTPUT)->channel, KX_find_chan("Cabin", &d->frame));
  EXPECT_NE(Entry(&d->gauge, OUTPUT)->channel, Cabin());
  EXPECT_EQ(Errors(), "");
}

TEST_F(PlugConnections, FailuresReturnMinusOneWithTheirMessages) {
  // Each case gives the arguments, the exact error text and the simulation error code, which is
  // empty when none is recorded.
  struct {
    int32_t plug;
    const char *object, *channel, *member;
    int32_t i, j;
    const char* message;
    const char* code;
  } cases[] = {
      {-17, "gauge", "Ship", "grid", 0, 0, "Connect_Plug2: Cannot connect plug.\n", ""},
      {VALUE, "nothing", "Ship", "grid", 0, 0, "Run error : Cannot find object [DECK.nothing]\n", ""},
      {VALUE, "gauge", "Nowhere", "grid", 0, 0, "Connect_Plug2: Cannot locate channel [Nowhere].\n", "Sim_Error=1;"},
      {VALUE, "gauge", "Ship", "depth", 0, 0, "Connect_Plug2: Member [depth] does not belong to channel [Ship].\n",
       "Sim_Error=3;"},
      {VALUE, "gauge", "Ship", "speed", 0, 0, "Connect_Plug2: Member [speed] does not have 2 dimensions.\n",
       "Sim_Error=6;"},
      {VALUE, "gauge", "Ship", "grid", 0, 5, "Connect_Plug2: Member [grid] second index [5] is out of range.\n",
       "Sim_Error=6;"},
      {VALUE, "gauge", "Ship", "grid", -1, 0, "Connect_Plug2: Member [grid] first index [-1] is out of range.\n",
       "Sim_Error=6;"},
      {99, "gauge", "Ship", "grid", 0, 0, "Connect_Plug2: Cannot connect plug.\n", ""},
      {-21, "gauge", "Ship", "grid", 0, 0, "Connect_Plug2: Cannot connect plug.\n", ""},
  };
  // Every case fails with -1. Plug numbers the class lacks (-17, 99, -21) and an unknown object
  // record no simulation code, while channel and member faults record 1, 3 or 6.
  for (const auto& c : cases) {
    EXPECT_EQ(Connect_Plug2("DECK", c.object, c.plug, c.channel, c.member, c.i, c.j), -1) << c.message;
    EXPECT_EQ(Errors(), c.message);
    EXPECT_EQ(SimErrors(), c.code) << c.message;
  }
  // An invalid plug is refused before any plug record is made for scope, and before the object
  // name is even looked up.
  EXPECT_EQ(Connect_Plug1("DECK", "scope", -17, "Ship", "speed", 0), -1);
  EXPECT_EQ(Errors(), "Connect_Plug1: Cannot connect plug.\n");
  EXPECT_EQ(deck()->scope.plugs, nullptr) << "plug -17 is refused before anything is made";
  EXPECT_EQ(Connect_Plug1("DECK", "nothing", -17, "Ship", "speed", 0), -1);
  EXPECT_EQ(Errors(), "Connect_Plug1: Cannot connect plug.\n") << "and before the lookup";
  // The root CRT cannot take a LOCAL channel.
  EXPECT_EQ(Connect_Plug1("", "", VALUE, "Cabin", "light", 0), -1);
  EXPECT_NE(Errors(), "");
}

TEST_F(PlugConnections, ACollectionFailsWhenAnyMemberFails) {
  Add_To_Collection("GROUP", "DECK", "gauge");
  Add_To_Collection("GROUP", "DECK", "nothing");
  Add_To_Collection("GROUP", "DECK", "lamp");
  // The collection holds gauge, nothing and lamp. The missing member makes the whole call return
  // -1, yet the members before and after it are still connected to grid (1,2), flat index 7.
  EXPECT_EQ(Connect_Plug2("", "GROUP", VALUE, "Ship", "grid", 1, 2), -1);
  EXPECT_EQ(Errors(), "Run error : Cannot find object [DECK.nothing]\n");
  EXPECT_EQ(Entry(&deck()->gauge, VALUE)->byte_offset, 4 + 7 * 4);
  EXPECT_EQ(Entry(&deck()->lamp, VALUE)->byte_offset, 4 + 7 * 4);
  Delete_From_Collection("GROUP", "DECK", "nothing");
  // With the bad member removed, the variadic form succeeds; index (0,1) puts lamp at 4 + 1*4 = 8.
  EXPECT_EQ(Connect_Plug("", "GROUP", VALUE, "Ship", "grid", -2, 0, 1, 0), 0);
  EXPECT_EQ(Entry(&deck()->lamp, VALUE)->byte_offset, 8);
  // A later call that succeeds alone is not blamed for the collection's failure.
  Add_To_Collection("BAD", "DECK", "nothing");
  EXPECT_EQ(Connect_Plug1("", "BAD", VALUE, "Ship", "speed", 0), -1);
  EXPECT_EQ(Connect_Plug1("DECK", "gauge", VALUE, "Ship", "speed", 0), 0);
  Errors();
}

TEST_F(PlugConnections, AConnectedObjectReceivesTheMemberAndTurningItOffStopsIt) {
  auto* d = deck();
  ASSERT_EQ(Connect_Plug1("DECK", "gauge", VALUE, "Ship", "speed", 0), 0);
  const float one = 1.5f;
  // Writes 1.5 into Ship's speed; Pass then runs an iteration that delivers it to the connected
  // plug.
  Channel_Member_Put_Buffer("Ship", "", "", "speed", 0, 1, 3, &one, 1, 2);
  Pass();
  ASSERT_EQ(receipts.size(), 1u);
  EXPECT_EQ(receipts[0].value, 1.5f);

  // Flags 3 take both scale 2 and offset 1, so the next value of 2.0 arrives as 2*2+1 = 5.
  Set_Plug_Connection("DECK", "gauge", VALUE, 3, 2.0f, 1.0f, 0);
  const float two = 2.0f;
  Channel_Member_Put_Buffer("Ship", "", "", "speed", 0, 1, 3, &two, 1, 2);
  Pass();
  ASSERT_EQ(receipts.size(), 2u);
  EXPECT_EQ(receipts[1].value, 5.0f);

  // Turning gauge off clears its enabled word, so the following put is not received. Turning it
  // back on resumes delivery with the same conversion.
  Turn_Object("DECK.gauge", 0);
  EXPECT_EQ(d->gauge.plugs->enabled, 0);
  Channel_Member_Put_Buffer("Ship", "", "", "speed", 0, 1, 3, &one, 1, 2);
  Pass();
  EXPECT_EQ(receipts.size(), 2u);
  Turn_Object("DECK.gauge", 1);
  EXPECT_EQ(d->gauge.plugs->enabled, 1);
  Channel_Member_Put_Buffer("Ship", "", "", "speed", 0, 1, 3, &two, 1, 2);
  Pass();
  ASSERT_EQ(receipts.size(), 3u);
  EXPECT_EQ(receipts[2].value, 5.0f);

  // Disconnecting drops Ship's reader count to 0 and stops delivery.
  Disconnect_Plug("DECK", "gauge", VALUE);
  EXPECT_EQ(Ship()->plug_readers, 0);
  Channel_Member_Put_Buffer("Ship", "", "", "speed", 0, 1, 3, &one, 1, 2);
  Pass();
  EXPECT_EQ(receipts.size(), 3u);
  // Neither an unconnected plug nor one the class lacks says anything.
  Disconnect_Plug("DECK", "gauge", VALUE);
  Disconnect_Plug("DECK", "gauge", 99);
  EXPECT_EQ(Errors(), "");
}

TEST_F(PlugConnections, SetPlugConnectionChangesOnlyWhatItsFlagsSay) {
  auto* d = deck();
  ASSERT_EQ(Connect_Plug1("DECK", "lamp", VALUE, "Ship", "speed", 0), 0);
  Plug_Record* r = d->lamp.plugs;
  // A new connection starts with a period of 100.
  EXPECT_EQ(r->period, 100);
  // Flags 3 leave the period alone, even though 7 is passed.
  Set_Plug_Connection("DECK", "lamp", VALUE, 3, 4.0f, -1.0f, 7);
  Plug_Entry* e = Entry(&d->lamp, VALUE);
  EXPECT_EQ(e->scale, 4.0f);
  EXPECT_EQ(e->offset, -1.0f);
  EXPECT_EQ(r->period, 100);
  // Only bit 2 counts here: offset becomes 3, scale stays 4, and bits 8 and 16 are ignored.
  Set_Plug_Connection("DECK", "lamp", VALUE, 2 | 8 | 16, 9.0f, 3.0f, 7);
  EXPECT_EQ(e->scale, 4.0f);
  EXPECT_EQ(e->offset, 3.0f);
  const int32_t paced = KX_periodic_receivers;
  // A period of 1 or less is stored as 0, meaning every iteration, and the record leaves the count
  // of periodic receivers. A period of 250 puts it back, and INT32_MIN also ends at 0.
  Set_Plug_Connection("DECK", "lamp", VALUE, 4, 0.0f, 0.0f, 1);
  EXPECT_EQ(r->period, 0);
  EXPECT_EQ(KX_periodic_receivers, paced - 1) << "the loop may block without it";
  Set_Plug_Connection("DECK", "lamp", VALUE, 4, 0.0f, 0.0f, 250);
  EXPECT_EQ(r->period, 250);
  EXPECT_EQ(KX_periodic_receivers, paced);
  Set_Plug_Connection("DECK", "lamp", VALUE, 4, 0.0f, 0.0f, INT32_MIN);
  EXPECT_EQ(r->period, 0);
  EXPECT_EQ(Errors(), "");

  // Numbers that are not numbers are kept out.
  Set_Plug_Connection("DECK", "lamp", VALUE, 3, NAN, INFINITY, 0);
  EXPECT_EQ(e->scale, 4.0f);
  EXPECT_EQ(e->offset, 3.0f);
  // Each refused value is named along with the value that is kept.
  EXPECT_EQ(Errors(),
            "Run warning : Set_Plug_Connection: scale [nan] is not a finite number, kept [4.000000]\n"
            "Run warning : Set_Plug_Connection: offset [inf] is not a finite number, kept [3.000000]\n");

  // OUTPUT on lamp was never connected, which reports an error. A plug number the class lacks (99)
  // reports nothing.
  Set_Plug_Connection("DECK", "lamp", OUTPUT, 1, 2.0f, 0.0f, 0);
  EXPECT_EQ(Errors(), "Set_Plug_Connection: Cannot locate plug.\n");
  Set_Plug_Connection("DECK", "lamp", 99, 1, 2.0f, 0.0f, 0);
  EXPECT_EQ(Errors(), "");
}

TEST_F(PlugConnections, TurningOffAnObjectWithoutPlugsGivesItARecord) {
  auto* d = deck();
  ASSERT_EQ(d->scope.plugs, nullptr);
  // Switching on an object that has no plug record creates nothing. Switching it off creates a
  // record that holds the disabled state.
  Turn_Object("DECK.scope", 1);
  EXPECT_EQ(d->scope.plugs, nullptr) << "nothing to switch on";
  Turn_Object("DECK.scope", 0);
  ASSERT_NE(d->scope.plugs, nullptr);
  EXPECT_EQ(d->scope.plugs->enabled, 0);
  Turn_Object("DECK.scope", 1);
  EXPECT_EQ(d->scope.plugs->enabled, 1);
  // Any state but 0 is on: the plug update serves a record whose word is 1.
  Turn_Object("DECK.scope", 0);
  Turn_Object("DECK.scope", -2);
  EXPECT_EQ(d->scope.plugs->enabled, 1);
  Turn_Object("DECK.nothing", 0);
  EXPECT_EQ(Errors(), "Run error : Cannot find object [DECK.nothing]\n");
  // The path form over a collection.
  Add_To_Collection("PAIR", "DECK", "gauge");
  Add_To_Collection("PAIR", "DECK", "lamp");
  // Turn_Object takes a path, so a collection name switches every member.
  Turn_Object("PAIR", 0);
  EXPECT_EQ(d->gauge.plugs->enabled, 0);
  EXPECT_EQ(d->lamp.plugs->enabled, 0);
}

TEST_F(PlugConnections, TracesFollowTheirFormats) {
  KX_trace_logic = 1;
  Connect_Plug("DECK", "gauge", VALUE, "Ship", "speed", 0, 0);
  Connect_Plug3("DECK", "gauge", VALUE, "Ship", "cube", 0, 0, 0);
  Disconnect_Plug("DECK", "gauge", VALUE);
  Set_Plug_Connection("DECK", "gauge", VALUE, 6, 1.5f, -2.0f, 30);
  Turn_Object("DECK.gauge", 0);
  // Connect_Plug and Connect_Plug3 print their fixed arguments followed by "..." in place of the
  // indices. VALUE shows as 0, floats print with six decimals, and Turn_Object has no spaces
  // inside its parentheses.
  EXPECT_EQ(hook_texts::traces(),
            "Connect_Plug( \"DECK\", \"gauge\", 0, \"Ship\", \"speed\", ... )\n"
            "Connect_Plug3( \"DECK\", \"gauge\", 0, \"Ship\", \"cube\", ... )\n"
            "Disconnect_Plug( \"DECK\", \"gauge\", 0 )\n"
            "Set_Plug_Connection( \"DECK\", \"gauge\", 0, 6, 1.500000, -2.000000, 30 )\n"
            "Turn_Object(\"DECK.gauge\", 0)\n");
}

TEST_F(PlugConnections, BadInputGetsAMessageOrANeutralResult) {
  // Null names fail with a message rather than a crash. A null channel is reported as an empty
  // channel name, and a null member fails too.
  EXPECT_EQ(Connect_Plug(nullptr, nullptr, VALUE, nullptr, nullptr, 0, 0), -1);
  EXPECT_NE(Errors(), "");
  EXPECT_EQ(Connect_Plug1("DECK", "gauge", VALUE, nullptr, nullptr, 0), -1);
  EXPECT_EQ(Errors(), "Connect_Plug1: Cannot locate channel [].\n");
  EXPECT_EQ(Connect_Plug1("DECK", "gauge", VALUE, "Ship", nullptr, 0), -1) << "no member named";
  // Names of 300 characters come back whole in the error text.
  const std::string longname(300, 'w');
  EXPECT_EQ(Connect_Plug1(longname.c_str(), longname.c_str(), VALUE, "Ship", "speed", 0), -1);
  EXPECT_NE(Errors().find(longname), std::string::npos);
  EXPECT_EQ(Connect_Plug1("DECK", "gauge", VALUE, longname.c_str(), longname.c_str(), 0), -1);
  EXPECT_NE(Errors().find(longname), std::string::npos);
  // INT32_MIN as the index word is refused as a dimension count, reported as 2147483647.
  EXPECT_EQ(Connect_Plug("DECK", "gauge", VALUE, "Ship", "speed", INT32_MIN), -1);
  EXPECT_EQ(Errors(), "Connect_Plug : Number of dimensions is invalid [2147483647].\n");
  // An INT32_MIN plug is refused like any other plug the class lacks.
  EXPECT_EQ(Connect_Plug("DECK", "gauge", INT32_MIN, "Ship", "speed", 0, 0), -1);
  EXPECT_EQ(Errors(), "Connect_Plug: Cannot connect plug.\n");
  // The void routines only have to return on such input; their messages are drained unchecked.
  Disconnect_Plug(nullptr, nullptr, INT32_MIN);
  Set_Plug_Connection(nullptr, longname.c_str(), INT32_MAX, -1, NAN, NAN, INT32_MAX);
  Turn_Object(nullptr, 0);
  Turn_Object(longname.c_str(), 0);
  SimErrors();
  Errors();

  // Index lists as a peer hands them over.
  ar_indices indices{};
  ar_value a[] = {{.text = "DECK"}, {.text = "gauge"}, {.i = VALUE}, {.text = "Ship"},
                  {.text = "speed"}, {.data = &indices}, {.i = 0}};
  const ar_row& row = KX_ar_row(AR_Connect_Plug);
  // A count above three fails just as -4 did on the variadic form.
  indices.count = 5;
  EXPECT_EQ(KX_call_ar_row(row, a, true), -1);
  EXPECT_EQ(Errors(), "Connect_Plug : Number of dimensions is invalid [5].\n");
  EXPECT_EQ(SimErrors(), "Sim_Error=6;");
  // A count of 0, like a null block below, means no indices, which fails because speed has one
  // dimension.
  indices.count = 0;
  EXPECT_EQ(KX_call_ar_row(row, a, true), -1);
  EXPECT_EQ(Errors(), "Connect_Plug: Member [speed] does not have 0 dimensions.\n");
  // Negative counts and counts above AR_MAX_INDICES are refused with some message.
  for (int32_t count : {-1, AR_MAX_INDICES + 1}) {
    indices.count = count;
    EXPECT_EQ(KX_call_ar_row(row, a, true), -1);
    EXPECT_NE(Errors(), "");
  }
  a[5].data = nullptr;
  EXPECT_EQ(KX_call_ar_row(row, a, true), -1);
  EXPECT_EQ(Errors(), "Connect_Plug: Member [speed] does not have 0 dimensions.\n");
  // One index, zero from the value-initialised block, connects element 0.
  indices.count = 1;
  a[5].data = &indices;
  EXPECT_EQ(KX_call_ar_row(row, a, true), 0);
}

TEST_F(PlugConnections, RowsCarryTheirNumbersFormsAndLayouts) {
  // Holds the expected number, form, argument count and result kind for each routine.
  struct {
    ar_id id;
    int number;
    ar_form form;
    int args;
    ar_result result;
  } cases[] = {
      {AR_Connect_Plug, 71, ar_form::frame_object, 7, ar_result::i32},
      {AR_Connect_Plug1, 247, ar_form::frame_object, 6, ar_result::i32},
      {AR_Connect_Plug2, 248, ar_form::frame_object, 7, ar_result::i32},
      {AR_Connect_Plug3, 249, ar_form::frame_object, 8, ar_result::i32},
      {AR_Disconnect_Plug, 72, ar_form::frame_object, 3, ar_result::none},
      {AR_Set_Plug_Connection, 86, ar_form::frame_object, 7, ar_result::none},
      {AR_Turn_Object, 41, ar_form::path, 2, ar_result::none},
  };
  // Each row forwards under its own number, accepts any class, allows both forwarding and
  // collections, and traces in set 38.
  for (const auto& c : cases) {
    const ar_row& row = KX_ar_row(c.id);
    EXPECT_EQ(row.numbers[0].number, c.number) << row.name;
    EXPECT_EQ(row.forward, c.number) << row.name;
    EXPECT_EQ(row.form, c.form) << row.name;
    EXPECT_EQ(row.class_code, KX_CLASS_ANY) << row.name;
    EXPECT_EQ(row.flags & (AR_FORWARDS | AR_COLLECTIONS), AR_FORWARDS | AR_COLLECTIONS) << row.name;
    EXPECT_EQ(ar_arg_count(row), c.args) << row.name;
    EXPECT_EQ(row.result, c.result) << row.name;
    EXPECT_EQ(row.trace.set, 38) << row.name;
  }
  // Checks the index list of Connect_Plug, the float scale of Set_Plug_Connection and the 16-bit
  // state of Turn_Object.
  EXPECT_EQ(KX_ar_row(AR_Connect_Plug).args[5].type, ar_type::indices);
  EXPECT_EQ(KX_ar_row(AR_Set_Plug_Connection).args[4].type, ar_type::f32);
  EXPECT_EQ(KX_ar_row(AR_Turn_Object).args[1].type, ar_type::i16);
}

}  // namespace
