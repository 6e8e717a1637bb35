/*
 * Exercises channel reads and writes on the fixture's Ship and Orders channels: conversion with
 * scale and offset, the caps on counts and offsets, operators, holds and the updated hook,
 * snapshots, and the block queue of the QUEUED Orders channel as iterations advance. It also
 * covers the wrap-aware change test, buffer replacement with its error messages, and conflict
 * messages. NextIteration advances the counter, and KX_cycle_queued_chans follows it as at the end
 * of each pass.
 */
#include <cstring>
#include <vector>

#include "channels/table/chan_test_support.h"

namespace {

using chan_test::ChannelTest;

constexpr int32_t RELEASE = KX_CHAN_WRITE_RELEASE;
constexpr int32_t HOLD = KX_CHAN_WRITE_HOLD;

// One int with identity scale and offset into an int member, one element available.
int32_t write_int(Chan_Record* c, int32_t offset, int32_t value, int32_t op_type, int32_t plug) {
  return KX_write_chan_member(&value, KX_CHAN_INT, 1, 1.0f, 0.0f, c, offset, KX_CHAN_INT, 1,
                              op_type, plug);
}

// Reads one int in the given mode; plug picks the plug or the action-routine path.
int32_t read_int(Chan_Record* c, int32_t offset, int32_t mode, int32_t plug, int32_t* out) {
  return KX_read_chan_member(c, offset, KX_CHAN_INT, 1, out, KX_CHAN_INT, 1, 1.0f, 0.0f, mode,
                             plug);
}

using ChanAccess = ChannelTest;

TEST_F(ChanAccess, WritesAndReadsConvertWithScaleAndOffset) {
  // Three doubles written as ints with a scale, read back as floats with another.
  const int32_t source[3] = {10, -4, 7};
  // Stored as value * 0.5 + 1, giving 6, -1 and 4.5; read with scale 2 these become 12, -2 and 9.
  EXPECT_EQ(KX_write_chan_member(source, KX_CHAN_INT, 3, 0.5f, 1.0f, Ship(), 144, KX_CHAN_DOUBLE,
                                 3, RELEASE, 0),
            3);
  float back[3] = {};
  EXPECT_EQ(KX_read_chan_member(Ship(), 144, KX_CHAN_DOUBLE, 3, back, KX_CHAN_FLOAT, 3, 2.0f,
                                0.0f, HOLD, 0),
            3);
  EXPECT_EQ(back[0], 12.0f);
  EXPECT_EQ(back[1], -2.0f);
  EXPECT_EQ(back[2], 9.0f);
  // Both stamps carry the iteration counter, 0 here.
  EXPECT_EQ(Ship()->write_stamp, 0);
  EXPECT_EQ(Ship()->write_block->write_stamp, 0);
}

TEST_F(ChanAccess, CountsStopAtTheElementsAvailable) {
  const int32_t five[5] = {1, 2, 3, 4, 5};
  // The last three elements of the 4 x 5 grid.
  EXPECT_EQ(KX_write_chan_member(five, KX_CHAN_INT, 5, 1.0f, 0.0f, Ship(), 4 + 17 * 4, KX_CHAN_INT,
                                 3, RELEASE, 0),
            3);
  int32_t grid[20] = {};
  memcpy(grid, Ship()->data + 4, sizeof grid);
  // Offset 4 + 17 * 4 is grid[17]; available 3 caps the five ints, so 1 to 3 fill grid[17] to
  // grid[19].
  EXPECT_EQ(grid[17], 1);
  EXPECT_EQ(grid[19], 3);
  EXPECT_EQ(KX_write_chan_member(five, KX_CHAN_INT, 0, 1.0f, 0.0f, Ship(), 4, KX_CHAN_INT, 3,
                                 RELEASE, 0),
            0);
  // A negative available comes back unchanged, as a count below 1 does.
  EXPECT_EQ(KX_write_chan_member(five, KX_CHAN_INT, 2, 1.0f, 0.0f, Ship(), 4, KX_CHAN_INT, -1,
                                 RELEASE, 0),
            -1);
}

TEST_F(ChanAccess, NothingIsWrittenOutsideTheDataBlock) {
  // A guard zone behind the block catches a write that runs past it.
  std::vector<uint8_t> buffer(chan_test::ship_size + 64, 0xAB);
  // The 64 bytes past ship_size stay 0xAB unless a write overruns the data.
  KX_use_chan_buffer(Ship(), buffer.data(), 0);
  const double many[40] = {};
  // Only 3 doubles fit after offset 144.
  EXPECT_EQ(KX_write_chan_member(many, KX_CHAN_DOUBLE, 40, 1.0f, 0.0f, Ship(), 144,
                                 KX_CHAN_DOUBLE, 40, RELEASE, 0),
            3);
  // Offsets past the end or below 0 fit nothing.
  EXPECT_EQ(KX_write_chan_member(many, KX_CHAN_DOUBLE, 1, 1.0f, 0.0f, Ship(), 5000,
                                 KX_CHAN_DOUBLE, 1, RELEASE, 0),
            0);
  EXPECT_EQ(KX_write_chan_member(many, KX_CHAN_DOUBLE, 1, 1.0f, 0.0f, Ship(), -8, KX_CHAN_DOUBLE,
                                 1, RELEASE, 0),
            0);
  // Types outside the tables convert nothing.
  EXPECT_EQ(KX_write_chan_member(many, 9, 1, 1.0f, 0.0f, Ship(), 0, KX_CHAN_FLOAT, 1, RELEASE, 0),
            0);
  EXPECT_EQ(KX_write_chan_member(many, KX_CHAN_DOUBLE, 1, 1.0f, 0.0f, Ship(), 0, 7, 1, RELEASE, 0),
            0);
  // Every guard byte still holds 0xAB.
  for (size_t i = chan_test::ship_size; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xAB) << i;
  double out[8];
  // One double fits after offset 160, for reads and byte copies alike.
  EXPECT_EQ(KX_read_chan_member(Ship(), 160, KX_CHAN_DOUBLE, 8, out, KX_CHAN_DOUBLE, 8, 1.0f, 0.0f,
                                HOLD, 0),
            1);
  EXPECT_EQ(KX_copy_chan_member(Ship(), 160, KX_CHAN_DOUBLE, 8, out, 0, 8, 1.0f, 0.0f, 0, 0), 1);
}

TEST_F(ChanAccess, OperatorsWithASourceOfAnotherType) {
  const int32_t start = 10;
  // grid[0] starts at 10.
  write_int(Ship(), 4, start, RELEASE, 0);
  // grid[0] *= 2.5 (a float source), then += 3 (a double source scaled by 2).
  const float factor = 2.5f;
  // The float 2.5 converts to int 2 before the multiply: 10 * 2 = 20.
  EXPECT_EQ(KX_write_chan_member(&factor, KX_CHAN_FLOAT, 1, 1.0f, 0.0f, Ship(), 4, KX_CHAN_INT, 20,
                                 KX_chan_op_type(RELEASE, KX_CHAN_MUL), 0),
            1);
  // The float converts to the member type before the operator: 2.5 -> 2.
  int32_t v = 0;
  read_int(Ship(), 4, HOLD, 0, &v);
  EXPECT_EQ(v, 20);
  const double three[2] = {3, 4};
  // Scale 2 turns 3 and 4 into 6 and 8, added to 20 and to grid[1]'s 0, giving 26 and 8.
  KX_write_chan_member(three, KX_CHAN_DOUBLE, 2, 2.0f, 0.0f, Ship(), 4, KX_CHAN_INT, 20,
                       KX_chan_op_type(RELEASE, KX_CHAN_ADD), 0);
  int32_t two[2] = {};
  KX_read_chan_member(Ship(), 4, KX_CHAN_INT, 20, two, KX_CHAN_INT, 2, 1.0f, 0.0f, HOLD, 0);
  EXPECT_EQ(two[0], 26);
  EXPECT_EQ(two[1], 8);
  // Operator codes beyond /= do nothing.
  EXPECT_EQ(KX_write_chan_member(three, KX_CHAN_DOUBLE, 1, 1.0f, 0.0f, Ship(), 4, KX_CHAN_INT, 20,
                                 KX_chan_op_type(RELEASE, 5), 0),
            0);
}

TEST_F(ChanAccess, HoldsAndTheUpdatedHook) {
  static std::vector<int32_t> codes;
  codes.clear();
  static const kx_chan_updated_service watcher = {
      .KX_chan_updated_hook = [](Chan_Record*, int32_t code) { codes.push_back(code); },
  };
  kx_chan_updated = &watcher;
  // Each action-routine write holds until a release; the hook gets 8 for these writes and 4 for
  // the plug write below.
  write_int(Ship(), 4, 1, HOLD, 0);
  EXPECT_EQ(Ship()->held, 1);
  write_int(Ship(), 4, 2, HOLD, 0);
  EXPECT_EQ(Ship()->held, 1);
  write_int(Ship(), 4, 3, RELEASE, 0);
  EXPECT_EQ(Ship()->held, 0);
  // A plug write holds nothing.
  write_int(Ship(), 4, 4, HOLD, 1);
  EXPECT_EQ(Ship()->held, 0);
  EXPECT_EQ(codes, (std::vector<int32_t>{8, 8, 8, 4}));
}

TEST_F(ChanAccess, SnapshotsAndEmptyQueuedChannels) {
  int32_t v = -7;
  // No snapshot yet gives -1; the QUEUED Orders channel, never written, gives 0 and leaves v
  // alone.
  EXPECT_EQ(read_int(Ship(), 4, KX_CHAN_READ_SNAPSHOT, 0, &v), -1);
  EXPECT_EQ(read_int(Orders(), 0, KX_CHAN_READ, 1, &v), 0);
  EXPECT_EQ(v, -7);
  // An action-routine read of a channel it reads takes the snapshot.
  Ship()->atn_read = 1;
  write_int(Ship(), 4, 5, RELEASE, 0);
  // This read takes a snapshot holding 5 before the next write puts 6 in the data.
  EXPECT_EQ(read_int(Ship(), 4, KX_CHAN_READ, 0, &v), 1);
  write_int(Ship(), 4, 6, RELEASE, 0);
  EXPECT_EQ(read_int(Ship(), 4, KX_CHAN_READ_SNAPSHOT, 0, &v), 1);
  EXPECT_EQ(v, 5);
}

TEST_F(ChanAccess, APlugWriteReadInTheSamePassIsNotQueuedAndRunsOutAfterwards) {
  const int32_t count = 42;
  // A plug write with the hold code marks the iteration instead of queueing.
  KX_write_chan_member(&count, KX_CHAN_INT, 1, 1.0f, 0.0f, Orders(), 0, KX_CHAN_INT, 1, HOLD, 1);
  EXPECT_TRUE(Orders()->written_this_iteration);
  int32_t v = 0;
  // The plug read clears that mark, so the cycle will not queue this block.
  EXPECT_EQ(read_int(Orders(), 0, KX_CHAN_READ, 1, &v), 1);
  EXPECT_EQ(v, 42);
  EXPECT_FALSE(Orders()->written_this_iteration);
  NextIteration();
  KX_cycle_queued_chans();  // read in the pass just run: consumed
  // Nothing was waiting, so consuming leaves -1 stamps and a count of 0.
  EXPECT_EQ(Orders()->queued_count, 0);
  EXPECT_EQ(Orders()->write_stamp, -1);
  EXPECT_EQ(Orders()->read_stamp, -1);
  memcpy(&v, Orders()->data, 4);
  EXPECT_EQ(v, 42);  // the data stays, but nothing is readable
  EXPECT_EQ(read_int(Orders(), 0, KX_CHAN_READ, 1, &v), 0);
}

TEST_F(ChanAccess, PlugWritesQueueAtTheEndOfTheIterationAndAreReadInOrder) {
  for (int32_t i = 1; i <= 3; ++i) {
    // Each cycle queues the block written in its pass, so the record holds 1 and the blocks behind
    // it 2, 3 and an unwritten write block.
    KX_write_chan_member(&i, KX_CHAN_INT, 1, 1.0f, 0.0f, Orders(), 0, KX_CHAN_INT, 1, HOLD, 1);
    NextIteration();
    KX_cycle_queued_chans();
  }
  std::vector<int32_t> seen;
  for (int pass = 0; pass < 5; ++pass) {
    int32_t v = 0;
    // Each plug read is consumed by the following cycle; the fourth pass meets the unwritten block
    // and reads nothing.
    if (read_int(Orders(), 0, KX_CHAN_READ, 1, &v) > 0) seen.push_back(v);
    NextIteration();
    KX_cycle_queued_chans();
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 3}));
}

TEST_F(ChanAccess, TheQueueKeepsAtMostItsLimit) {
  // Neither call changes the limit.
  KX_set_chan_queue_limit(0);
  KX_set_chan_queue_limit(-4);
  EXPECT_EQ(KX_chan_queue_limit(), 100);
  // Each release queues a new write block; the 101st finds 100 waiting and consumes the oldest
  // first.
  for (int32_t i = 0; i < 101; ++i) write_int(Orders(), 0, i, RELEASE, 0);
  EXPECT_EQ(Orders()->queued_count, 100);
  // The current block plus 100 waiting: 0 was consumed unread, 1 is current.
  std::vector<int32_t> seen;
  int32_t v = 0;
  while (read_int(Orders(), 0, KX_CHAN_READ, 0, &v) > 0) seen.push_back(v);
  ASSERT_EQ(seen.size(), 100u);
  EXPECT_EQ(seen.front(), 1);
  EXPECT_EQ(seen.back(), 100);
  EXPECT_EQ(Orders()->queued_count, 0);
  // Consumed blocks are kept for reuse.
  EXPECT_NE(Orders()->free_blocks, nullptr);
}

TEST_F(ChanAccess, SnapshotReadsGiveTheMembersOfTheBlockJustConsumed) {
  Orders()->atn_read = 1;
  const int32_t counts[2] = {1, 2};
  const float values[2] = {0.5f, 1.5f};
  for (int i = 0; i < 2; ++i) {
    // Count held, then value released: each pair queues one block, so the record holds {1, 0.5}
    // and the next block {2, 1.5}.
    KX_write_chan_member(&counts[i], KX_CHAN_INT, 1, 1.0f, 0.0f, Orders(), 0, KX_CHAN_INT, 1, HOLD,
                         0);
    KX_write_chan_member(&values[i], KX_CHAN_FLOAT, 1, 1.0f, 0.0f, Orders(), 4, KX_CHAN_FLOAT, 1,
                         RELEASE, 0);
  }
  int32_t count = 0;
  float value = 0;
  // Consuming the first block snapshots {1, 0.5} and moves {2, 1.5} into the data.
  EXPECT_EQ(read_int(Orders(), 0, KX_CHAN_READ, 0, &count), 1);
  EXPECT_EQ(count, 1);
  // The snapshot still gives the value that belonged with count 1.
  KX_read_chan_member(Orders(), 4, KX_CHAN_FLOAT, 1, &value, KX_CHAN_FLOAT, 1, 1.0f, 0.0f,
                      KX_CHAN_READ_SNAPSHOT, 0);
  EXPECT_EQ(value, 0.5f);
  // The second read snapshots {2, 1.5}.
  read_int(Orders(), 0, KX_CHAN_READ, 0, &count);
  KX_read_chan_member(Orders(), 4, KX_CHAN_FLOAT, 1, &value, KX_CHAN_FLOAT, 1, 1.0f, 0.0f,
                      KX_CHAN_READ_SNAPSHOT, 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(value, 1.5f);
}

TEST_F(ChanAccess, TheCycleKeepsAnUnreadBlockWhenTheCounterWraps) {
  // Two release writes leave 9 in the record and 10 in the block behind it.
  write_int(Orders(), 0, 9, RELEASE, 0);
  write_int(Orders(), 0, 10, RELEASE, 0);
  // Never read (read stamp -1) while the counter is at 0 after its wrap.
  KX_iteration_counter = 0;
  // The record's unset read stamp does not match the iteration before 0, so nothing is consumed.
  KX_cycle_queued_chans();
  EXPECT_EQ(Orders()->queued_count, 2);
  // Read at the top of the count, cycled at 0: consumed.
  KX_iteration_counter = 0x40000000;
  int32_t v = 0;
  // The plug read stamps 0x40000000; NextIteration then wraps the counter, and the cycle finds the
  // stamp equal to the previous iteration and consumes 9.
  read_int(Orders(), 0, KX_CHAN_READ, 1, &v);
  EXPECT_EQ(v, 9);
  NextIteration();
  KX_cycle_queued_chans();
  EXPECT_EQ(Orders()->queued_count, 1);
  read_int(Orders(), 0, KX_CHAN_READ, 1, &v);
  EXPECT_EQ(v, 10);
}

TEST_F(ChanAccess, ChangeTestAcrossTheCounterWrap) {
  struct {
    int32_t write, since, now;
    bool changed;
  } cases[] = {
      {5, -1, 7, true},    {5, 5, 7, false},   {6, 5, 7, true},
      {-1, -1, 7, false},  // never written, never sent
      {4, 5, 7, false},    {100, 50, 7, true},  // both before the wrap
      {5, (1 << 30) - 16, 7, true},             // only since before the wrap
      {(1 << 30) - 16, 5, 7, false},            // only the write before it
  };
  // With now 7: 4 and 5 both fall after the wrap and 4 is older; 100 and 50 both fall before it
  // and 100 is newer; a since before the wrap is older than any write after it, and a write before
  // the wrap with a since after it never counts as a change.
  for (const auto& c : cases) {
    EXPECT_EQ(KX_chan_changed_since(c.write, c.since, c.now), c.changed)
        << c.write << " " << c.since << " " << c.now;
  }
}

TEST_F(ChanAccess, SetChanBuffer) {
  // Captures error messages so their text can be compared.
  msg_capture errors(msg_error_hook);
  uint8_t buffer[chan_test::ship_size] = {};
  // Three refusals, each with its message: no such channel, a QUEUED channel, and a LOCAL channel
  // whose empty names mean no frame is looked up.
  EXPECT_EQ(KX_set_chan_buffer(nullptr, nullptr, "Nowhere", buffer), -1);
  EXPECT_EQ(KX_set_chan_buffer("", "", "Orders", buffer), -1);
  EXPECT_EQ(KX_set_chan_buffer(nullptr, "", "Cabin", buffer), -1);
  EXPECT_EQ(errors.text(),
            "KX_set_chan_buffer: Cannot locate channel [Nowhere].\n"
            "KX_set_chan_buffer: Channel [Orders] is QUEUED,\nits buffer cannot be set.\n"
            "KX_set_chan_buffer: Cannot find enclosing frame for LOCAL channel [Cabin],\n"
            "channel data buffer is not reset.\n");
  // The prefixed name resolves to Ship here; its data moves to the buffer and it is marked
  // always_new.
  EXPECT_EQ(KX_set_chan_buffer(nullptr, nullptr, "net:Ship", buffer), 0);
  EXPECT_EQ(Ship()->data, buffer);
  EXPECT_EQ(Ship()->always_new, 1);

  // With no_channel_always_new the buffer is used but reads are not forced.
  KX_options.no_channel_always_new = 1;
  Ship()->always_new = 0;
  // With no_channel_always_new set, the buffer is installed but always_new stays 0.
  EXPECT_EQ(KX_set_chan_buffer(nullptr, nullptr, "Ship", buffer), 0);
  EXPECT_EQ(Ship()->always_new, 0);
}

TEST_F(ChanAccess, ConflictMessages) {
  msg_capture errors(msg_error_hook);
  // 1 gives the read conflict error, 0 the write conflict warning.
  KX_report_chan_conflict(Orders(), 1);
  KX_report_chan_conflict(Orders(), 0);
  EXPECT_EQ(errors.text(),
            "Run error : Plug/ATN read conflict on channel [Orders]\n"
            "Run warning : Plug/ATN write conflict on channel [Orders]\n");
}

TEST_F(ChanAccess, UpdateOnlyModifiedChannelsTracksWrites) {
  KX_options.update_only_modified_channels = 1;
  KX_any_chan_written = 0;
  // With update_only_modified_channels on, this plug write sets the flag again.
  write_int(Ship(), 4, 1, RELEASE, 1);
  EXPECT_EQ(KX_any_chan_written, 1);
  uint8_t buffer[chan_test::ship_size];
  // An always-new buffer under the same option sets KX_always_new_present.
  KX_use_chan_buffer(Ship(), buffer, 1);
  EXPECT_EQ(KX_always_new_present, 1);
}

}  // namespace
