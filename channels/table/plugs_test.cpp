#include "display/plugs/plugs.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "channels/table/chan_plugs.h"
#include "channels/table/plug_test_support.h"
#include "display/model/lookup.h"
#include "display/plugs/system_plugs.h"
#include "display/test_support/display_links_test_support.h"
#include "support/util/mem.h"

namespace {

using plug_test::deck;
using plug_test::deck_block;
using plug_test::PlugTest;
using plug_test::receipts;
using plug_test::ARRAY;
using plug_test::OUTPUT;
using plug_test::TEXT;
using plug_test::VALUE;

Plug_Entry* Connect(gobject* object, int32_t plug, Chan_Record* channel, const char* member,
                    float scale = 1.0f, float offset = 0.0f) {
  const Chan_Member_Row* row = KX_find_chan_member(channel, member);
  return KX_connect_plug(object, plug, row->type, row->element_count, channel, row->offset, scale,
                         offset);
}

std::vector<float> ValuesOf(const std::string& object) {
  std::vector<float> v;
  for (const auto& r : receipts) {
    if (r.object == object) v.push_back(r.value);
  }
  return v;
}

float RampNow() {
  float v;
  memcpy(&v, KX_stimulation_chan()->data + 48, sizeof v);
  return v;
}

using Plugs = PlugTest;

TEST_F(Plugs, AStimulationMemberReachesItsObjectsOncePerPassWithTheirPeriods) {
  KX_get_frame("", "DECK", 0, 0);
  deck_block* d = deck();
  ASSERT_NE(d, nullptr);
  Chan_Record* stimulation = KX_find_chan("Stimulation", nullptr);
  ASSERT_NE(Connect(&d->gauge, VALUE, stimulation, "ramp_10_0_Hz"), nullptr);
  ASSERT_NE(Connect(&d->lamp, VALUE, stimulation, "ramp_10_0_Hz", 10.0f), nullptr);
  EXPECT_EQ(stimulation->plug_readers, 2);
  EXPECT_EQ(KX_periodic_receivers, 2);  // both have a period

  std::vector<float> ramp;
  for (int pass = 0; pass < 10; ++pass) {
    // A second plug update in the same iteration finds nothing new.
    Pass(2);
    ramp.push_back(RampNow());
    Advance(17);  // a bit more than one tick
  }
  EXPECT_EQ(ValuesOf("gauge"), ramp);
  // The lamp receives at once, then when the iteration time is 100 ms on: in
  // pass 7, whose iteration time (taken at the end of pass 6) is 102 ms.
  EXPECT_EQ(ValuesOf("lamp"), (std::vector<float>{ramp[0] * 10.0f, ramp[7] * 10.0f}));
  EXPECT_GT(ramp[9], ramp[0]);
}

TEST_F(Plugs, TheFirstReceiveOfAPacedObjectIsNotDelayed) {
  KX_get_frame("", "DECK", 0, 0);
  deck_block* d = deck();
  float speed = 4.0f;
  KX_write_chan_member(&speed, KX_CHAN_FLOAT, 1, 1.0f, 0.0f, Ship(), 0, KX_CHAN_FLOAT, 1,
                       KX_CHAN_WRITE_RELEASE, 0);
  Connect(&d->lamp, VALUE, Ship(), "speed");
  Pass();  // iteration time 0: the lamp has never received
  EXPECT_EQ(ValuesOf("lamp"), std::vector<float>{4.0f});
}

TEST_F(Plugs, AnInputObjectsValueReachesItsMemberAndTheMembersReaders) {
  KX_get_frame("", "DECK", 0, 0);
  deck_block* d = deck();
  Connect(&d->gauge, OUTPUT, Ship(), "speed", 2.0f, 1.0f);
  Connect(&d->lamp, VALUE, Ship(), "speed");
  Connect(&d->inner, VALUE, Ship(), "speed");
  EXPECT_EQ(Ship()->plug_writers, 1);
  EXPECT_EQ(Ship()->plug_readers, 2);
  Pass();
  receipts.clear();

  const float turned = 3.0f;
  KX_plug_send(d->gauge.plugs->send_entries, OUTPUT, KX_PLUG_SRC_F32, &turned, 1);
  float speed;
  memcpy(&speed, Ship()->data, sizeof speed);
  EXPECT_EQ(speed, 7.0f);
  Advance(100);
  Pass();
  EXPECT_EQ(ValuesOf("inner"), std::vector<float>{7.0f});
  EXPECT_EQ(ValuesOf("lamp"), std::vector<float>{});  // its 100 ms are not over
  Pass();
  EXPECT_EQ(ValuesOf("lamp"), std::vector<float>{7.0f});
  // Nothing new: nothing received.
  Advance(100);
  Pass();
  Pass();
  EXPECT_EQ(receipts.size(), 2u);
  // Sending on a plug that is not connected does nothing.
  KX_plug_send(d->gauge.plugs->send_entries, VALUE, KX_PLUG_SRC_F32, &turned, 1);
  KX_plug_send(nullptr, OUTPUT, KX_PLUG_SRC_F32, &turned, 1);
}

TEST_F(Plugs, LocalChannelsGetOneCopyPerFrameInstance) {
  KX_get_frame("", "DECK", 0, 0);
  KX_get_frame("", "DECK", 2, 0);
  deck_block* one = deck(0);
  deck_block* two = deck(2);
  ASSERT_TRUE(one && two && one != two);
  for (deck_block* d : {one, two}) {
    Connect(&d->gauge, OUTPUT, Cabin(), "temp");
    Connect(&d->lamp, VALUE, Cabin(), "temp");
  }
  Chan_Record* first = one->lamp.plugs->receive_entries->channel;
  Chan_Record* second = two->lamp.plugs->receive_entries->channel;
  EXPECT_NE(first, second);
  EXPECT_EQ(one->gauge.plugs->send_entries->channel, first);
  EXPECT_EQ(KX_find_chan("Cabin", &one->frame), first);
  EXPECT_EQ(KX_find_chan("Cabin", &one->frame), first);
  EXPECT_EQ(KX_find_chan("Cabin", &two->frame), second);
  EXPECT_EQ(first->owner_frame, &one->frame);
  EXPECT_EQ(second->owner_frame, &two->frame);

  const float a = 1.5f, b = 2.5f;
  KX_plug_send(one->gauge.plugs->send_entries, OUTPUT, KX_PLUG_SRC_F32, &a, 1);
  KX_plug_send(two->gauge.plugs->send_entries, OUTPUT, KX_PLUG_SRC_F32, &b, 1);
  Pass();
  EXPECT_EQ(ValuesOf("lamp"), (std::vector<float>{2.5f, 1.5f}));  // newest frame first

  // A copy exported by a frame serves the frames nested in it, not its siblings.
  KX_export_local_chan(first);
  EXPECT_EQ(KX_find_chan("Cabin", &one->hold), first);
  Chan_Record* sibling_nested = KX_find_chan("Cabin", &two->hold);
  EXPECT_NE(sibling_nested, first);
  EXPECT_NE(sibling_nested, second);

  static int listed;
  listed = 0;
  KX_for_each_chan([](Chan_Record* c) { listed += strcmp(c->name, "Cabin") == 0; });
  EXPECT_EQ(listed, 3);
  KX_remove_named_frame("", "DECK#2");
  listed = 0;
  KX_for_each_chan([](Chan_Record* c) { listed += strcmp(c->name, "Cabin") == 0; });
  EXPECT_EQ(listed, 1);

  // The generated record served the first frame itself; once that frame is
  // gone it belongs to no frame, and keeps nothing of the frame's pool.
  EXPECT_EQ(first, Cabin());
  KX_remove_named_frame("", "DECK");
  EXPECT_EQ(Cabin()->owner_frame, nullptr);
  EXPECT_EQ(Cabin()->queue_head, nullptr);
  KX_get_frame("", "DECK", 3, 0);
  EXPECT_EQ(Connect(&deck(3)->lamp, VALUE, Cabin(), "temp")->channel, Cabin());
}

TEST_F(Plugs, TheRootCrtCannotTakeALocalChannel) {
  msg_capture errors(msg_error_hook);
  EXPECT_EQ(Connect(root, 0, Cabin(), "light"), nullptr);
  EXPECT_EQ(errors.text(), "Cannot connect the ROOT CRT to a Local Channel\n");
  EXPECT_EQ(Cabin()->plug_readers + Cabin()->plug_writers, 0);
}

TEST_F(Plugs, ConnectingACrtsKeyPlugGivesItTheKeyboard) {
  KX_get_frame("", "DECK", 0, 0);
  static std::vector<std::pair<gobject*, int>> taken;
  taken.clear();
  display_test::swapped_plug_links links;
  links.record.keyboard_connect = [](gobject* object, int keep) { taken.emplace_back(object, keep); };
  Connect(root, 0, Ship(), "speed");
  Connect(&deck()->gauge, VALUE, Ship(), "speed");
  EXPECT_TRUE(taken.empty());
  Connect(root, KX_CRT_PLUG_KEY, Ship(), "speed");
  EXPECT_EQ(taken, (std::vector<std::pair<gobject*, int>>{{root, 1}}));
}

TEST_F(Plugs, ConnectingAgainRebindsOrStacks) {
  KX_get_frame("", "DECK", 0, 0);
  deck_block* d = deck();
  Plug_Entry* first = Connect(&d->gauge, VALUE, Ship(), "speed", 2.0f, 1.0f);
  Plug_Entry* again = Connect(&d->gauge, VALUE, Ship(), "grid", 5.0f, 0.0f);
  EXPECT_EQ(again, first);
  EXPECT_EQ(again->scale, 2.0f);  // the first conversion stays
  EXPECT_EQ(again->offset, 1.0f);
  EXPECT_EQ(again->byte_offset, 4);
  EXPECT_EQ(again->type, KX_CHAN_INT);
  EXPECT_EQ(Ship()->plug_readers, 1);

  Plug_Entry* older = Connect(&d->gauge, -9, Ship(), "speed");
  Plug_Entry* newer = Connect(&d->gauge, -9, Ship(), "speed");
  EXPECT_NE(older, newer);
  EXPECT_EQ(newer->next, older);
  EXPECT_EQ(Ship()->plug_readers, 3);

  // Plug numbers the object does not have.
  EXPECT_EQ(Connect(&d->gauge, 4, Ship(), "speed"), nullptr);
  EXPECT_EQ(Connect(&d->gauge, -21, Ship(), "speed"), nullptr);
  int32_t direction = -1;
  EXPECT_EQ(KX_get_plug_list(&d->gauge, -16, &direction, nullptr), 1);
  EXPECT_EQ(direction, 0);
}

TEST_F(Plugs, ConditionalAndUnconditionalReads) {
  KX_get_frame("", "DECK", 0, 0);
  deck_block* d = deck();
  Plug_Entry* e = Connect(&d->gauge, VALUE, Ship(), "speed");
  KX_iteration_counter = 5;
  const float v = 9.0f;
  KX_write_chan_member(&v, KX_CHAN_FLOAT, 1, 1.0f, 0.0f, Ship(), 0, KX_CHAN_FLOAT, 1,
                       KX_CHAN_WRITE_RELEASE, 0);
  float out = 0;
  EXPECT_EQ(KX_plug_get_float(e, -1, &out), KX_PLUG_READ);
  EXPECT_EQ(out, 9.0f);
  out = 0;
  EXPECT_EQ(KX_plug_get_float(e, 5, &out), KX_PLUG_UNCHANGED);
  EXPECT_EQ(out, 0.0f);
  EXPECT_EQ(KX_plug_read_float(e, 5, &out), KX_PLUG_UNCHANGED);
  EXPECT_EQ(out, 9.0f);  // read anyway
  // A since from before the counter wrapped is older than stamp 5.
  EXPECT_EQ(KX_plug_get_float(e, (1 << 30) - 16, &out), KX_PLUG_READ);
  int32_t as_int = 0;
  EXPECT_EQ(KX_plug_read_int(e, 4, &as_int), KX_PLUG_READ);
  EXPECT_EQ(as_int, 9);
  // Always-new channels change on every read.
  KX_set_plug_always_new(d->gauge.plugs->receive_entries, VALUE, 1);
  EXPECT_EQ(KX_plug_get_float(e, 5, &out), KX_PLUG_READ);
  // Not connected.
  EXPECT_EQ(KX_plug_get_float(nullptr, -1, &out), KX_PLUG_NOT_CONNECTED);
  Plug_Entry unbound{};
  EXPECT_EQ(KX_plug_read_floats(&unbound, -1, &out, 1), KX_PLUG_NOT_CONNECTED);
}

TEST_F(Plugs, AHeldChannelIsNeitherReadNorWrittenByPlugs) {
  KX_get_frame("", "DECK", 0, 0);
  deck_block* d = deck();
  Plug_Entry* e = Connect(&d->lamp, VALUE, Ship(), "speed");
  Connect(&d->gauge, OUTPUT, Ship(), "speed");
  const float one = 1.0f, two = 2.0f, three = 3.0f;
  KX_write_chan_member(&one, KX_CHAN_FLOAT, 1, 1.0f, 0.0f, Ship(), 0, KX_CHAN_FLOAT, 1,
                       KX_CHAN_WRITE_HOLD, 0);
  KX_write_chan_member(&two, KX_CHAN_FLOAT, 1, 1.0f, 0.0f, Ship(), 0, KX_CHAN_FLOAT, 1,
                       KX_CHAN_WRITE_HOLD, 0);
  float out = 0;
  EXPECT_EQ(KX_plug_get_float(e, -1, &out), KX_PLUG_HELD);
  EXPECT_EQ(KX_plug_read_float(e, -1, &out), KX_PLUG_HELD);
  EXPECT_EQ(out, 0.0f);
  KX_plug_send(d->gauge.plugs->send_entries, OUTPUT, KX_PLUG_SRC_F32, &three, 1);
  KX_write_chan_member(&three, KX_CHAN_FLOAT, 1, 0.0f, 5.0f, Ship(), 0, KX_CHAN_FLOAT, 1,
                       KX_CHAN_WRITE_RELEASE, 0);
  EXPECT_EQ(KX_plug_get_float(e, -1, &out), KX_PLUG_READ);
  EXPECT_EQ(out, 5.0f);
}

TEST_F(Plugs, ArraysAndTextsTakeTheWholeMemberAndReuseOneBuffer) {
  KX_get_frame("", "DECK", 0, 0);
  deck_block* d = deck();
  // The last 4 ints of the 4 x 5 grid.
  Plug_Entry* e = KX_connect_plug(&d->gauge, ARRAY, KX_CHAN_INT, 4, Ship(), 4 + 16 * 4, 1.0f, 0.0f);
  const int32_t four[4] = {7, 0, -3, 12};
  KX_write_chan_member(four, KX_CHAN_INT, 4, 1.0f, 0.0f, Ship(), 4 + 16 * 4, KX_CHAN_INT, 4,
                       KX_CHAN_WRITE_RELEASE, 0);
  int32_t* array = nullptr;
  EXPECT_EQ(KX_plug_read_int_array(e, -1, &array), KX_PLUG_READ);
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(std::vector<int32_t>(array, array + 5), (std::vector<int32_t>{7, 0, -3, 12, 0}));
  KX_plug_free_int_array(array, 5);
  int32_t* again = nullptr;
  EXPECT_EQ(KX_plug_get_int_array(e, -1, &again), KX_PLUG_READ);
  EXPECT_EQ(again, array);  // the freed block became the reusable buffer
  int32_t* meanwhile = nullptr;
  KX_plug_get_int_array(e, -1, &meanwhile);  // the buffer is in use: a new block
  EXPECT_NE(meanwhile, again);
  KX_plug_free_int_array(meanwhile, 5);
  KX_plug_free_int_array(again, 5);

  // A text keeps its zero bytes: the plot stream puts floats in texts.
  Plug_Entry* t = Connect(&d->gauge, TEXT, Ship(), "name");
  const char bytes[8] = {'A', 'B', 0, 'C', 0, 0, 'D', 'E'};
  KX_write_chan_member(bytes, KX_CHAN_CHAR, 8, 1.0f, 0.0f, Ship(), 84, KX_CHAN_CHAR, 8,
                       KX_CHAN_WRITE_RELEASE, 0);
  char* text = nullptr;
  EXPECT_EQ(KX_plug_read_string(t, -1, &text), KX_PLUG_READ);
  EXPECT_EQ(memcmp(text, bytes, 8), 0);
  EXPECT_EQ(text[8], 0);
  KX_plug_free_string(text, 9);

  // The result is always set: an unconnected read gives an empty text.
  char* empty = nullptr;
  EXPECT_EQ(KX_plug_get_string(nullptr, -1, &empty), KX_PLUG_NOT_CONNECTED);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty[0], 0);
  KX_plug_free_string(empty, 1);
}

TEST_F(Plugs, AnArrayEntryLongerThanTheChannelIsReadOnlyToItsEnd) {
  KX_get_frame("", "DECK", 0, 0);
  deck_block* d = deck();
  // A connection whose count runs far past the data block.
  Plug_Entry* e = KX_connect_plug(&d->gauge, ARRAY, KX_CHAN_DOUBLE, 50, Ship(), 144, 1.0f, 0.0f);
  // The reusable buffer first holds something else, so that a tail the read
  // left alone would show.
  int32_t* dirty = nullptr;
  KX_plug_read_int_array(e, -1, &dirty);
  std::fill(dirty, dirty + 51, 0x5a5a5a5a);
  KX_plug_free_int_array(dirty, 51);
  int32_t* array = nullptr;
  EXPECT_EQ(KX_plug_read_int_array(e, -1, &array), KX_PLUG_READ);
  EXPECT_EQ(array, dirty);
  // Three doubles, then zeros up to the bound of 50 + 1 that readers take.
  EXPECT_EQ(std::count(array + 3, array + 51, 0), 48);
  KX_plug_free_int_array(array, 51);
}

TEST_F(Plugs, HiddenFramesLeaveTheReceiveChain) {
  KX_get_frame("", "DECK", 0, 0);
  KX_get_frame("", "DECK", 1, 0);
  deck_block* one = deck(0);
  deck_block* two = deck(1);
  Connect(&one->gauge, VALUE, Ship(), "speed");
  Connect(&two->gauge, VALUE, Ship(), "speed");
  Connect(&one->lamp, VALUE, Ship(), "speed");
  EXPECT_EQ(KX_first_receiver(), &two->gauge);  // the newer range went to the head

  KX_suspend_frame_plugs(&two->frame);
  EXPECT_EQ(KX_first_receiver(), &one->gauge);
  Pass();
  EXPECT_EQ(ValuesOf("gauge").size(), 1u);  // only the shown frame's gauge

  KX_resume_frame_plugs(&one->frame);  // in the chain already: nothing
  KX_resume_frame_plugs(&two->frame);
  EXPECT_EQ(KX_first_receiver(), &two->gauge);
  KX_resume_frame_plugs(&two->frame);
  EXPECT_EQ(KX_first_receiver(), &two->gauge);
  EXPECT_EQ(two->gauge.plugs->next_receiver, &one->gauge);
  EXPECT_EQ(one->gauge.plugs->next_receiver, &one->lamp);

  // Removing a frame unlinks its range and unbinds its entries.
  KX_remove_named_frame("", "DECK");
  EXPECT_EQ(KX_first_receiver(), &two->gauge);
  EXPECT_EQ(two->gauge.plugs->next_receiver, nullptr);
  EXPECT_EQ(Ship()->plug_readers, 1);
  KX_remove_named_frame("", "DECK#1");
  EXPECT_EQ(KX_first_receiver(), nullptr);
  EXPECT_EQ(Ship()->plug_readers, 0);
  EXPECT_EQ(KX_periodic_receivers, 0);
}

TEST_F(Plugs, PlugsAndActionRoutinesShareAQueuedChannelOnlyForWriting) {
  KX_get_frame("", "DECK", 0, 0);
  deck_block* d = deck();
  msg_capture errors(msg_error_hook);
  Orders()->atn_read = 1;
  EXPECT_EQ(Connect(&d->gauge, VALUE, Orders(), "value"), nullptr);
  EXPECT_EQ(Orders()->plug_readers, 0);
  Orders()->atn_write = 1;
  EXPECT_NE(Connect(&d->gauge, OUTPUT, Orders(), "value"), nullptr);
  EXPECT_EQ(Orders()->plug_writers, 1);
  EXPECT_EQ(d->gauge.plugs->queued_entries, 1);
  EXPECT_EQ(errors.text(),
            "Run error : Plug/ATN read conflict on channel [Orders]\n"
            "Run warning : Plug/ATN write conflict on channel [Orders]\n");
}

TEST_F(Plugs, QueuedChannelsDeliverEveryBlockToTheirReaders) {
  KX_get_frame("", "DECK", 0, 0);
  deck_block* d = deck();
  Connect(&d->gauge, OUTPUT, Orders(), "value");
  Connect(&d->inner, VALUE, Orders(), "value");
  // Three values sent in three passes arrive one per pass, in order.
  for (float v : {1.0f, 2.0f, 3.0f}) {
    KX_plug_send(d->gauge.plugs->send_entries, OUTPUT, KX_PLUG_SRC_F32, &v, 1);
    KX_cycle_queued_chans();
    NextIteration();
  }
  for (int pass = 0; pass < 5; ++pass) {
    Pass();
    KX_cycle_queued_chans();
  }
  EXPECT_EQ(ValuesOf("inner"), (std::vector<float>{1.0f, 2.0f, 3.0f}));
}

// One mapping: "temp" of the embedded frame's Cabin stands for "speed" of Ship.
Chan_Mapping mapping[2];

TEST_F(Plugs, AReferenceMapsItsFramesChannelsToTheOuterFrames) {
  mapping[0] = {Cabin(), KX_chan_inline_data(Cabin()) + 4, Ship(), KX_chan_inline_data(Ship()),
                KX_CHAN_FLOAT};
  mapping[1] = {nullptr, nullptr, nullptr, nullptr, -1};
  // The mappings are the Reference's description's, where the channels
  // find them.
  plug_test::ref_desc.channel_mappings = mapping;
  KX_get_frame("", "DECK", 0, 0);
  deck_block* d = deck();
  Plug_Entry* mapped = Connect(&d->inner, VALUE, Cabin(), "temp");
  Plug_Entry* kept = Connect(&d->inner, ARRAY, Cabin(), "light");
  plug_test::ref_desc.channel_mappings = nullptr;
  EXPECT_EQ(mapped->channel, Ship());
  EXPECT_EQ(mapped->byte_offset, 0);
  EXPECT_EQ(kept->channel->owner_frame, &d->hold);  // not in the table: the frame's copy
  EXPECT_EQ(Ship()->plug_readers, 1);
}

}  // namespace

namespace {

// GDI drivers read and write a connected member in place: the address is the
// bound element's own, and none for an element the data does not hold.
TEST_F(Plugs, AnEntrysDataAddressIsItsElementInTheChannelsData) {
  KX_get_frame("", "DECK", 0, 0);
  deck_block* d = deck();
  Plug_Entry* e = Connect(&d->lamp, VALUE, Ship(), "speed");
  ASSERT_NE(e, nullptr);
  const Chan_Member_Row* row = KX_find_chan_member(Ship(), "speed");
  EXPECT_EQ(KX_chan_plug_data_address(e), Ship()->data + row->offset);
  Plug_Entry outside = *e;
  for (int32_t offset : {KX_chan_data_size(Ship()), -1, INT32_MAX}) {
    outside.byte_offset = offset;
    EXPECT_EQ(KX_chan_plug_data_address(&outside), nullptr) << offset;
  }
}

}  // namespace
