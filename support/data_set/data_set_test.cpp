/*
 * Exercises the ring buffers and the data sets built from three of them through their C-style
 * calls, with one GoogleTest case per behaviour. Buffers hold raw 32-bit words, so floats go in
 * and out through two bit-cast helpers, and floats_of and points_of read contents back oldest
 * first. Every case must release what it creates, because the handle tables are process-wide. The
 * fixture's TearDown checks that both live counts are back to zero, since a leak would shift the
 * handles and counts that later cases expect. Error messages are captured per case and compared as
 * exact text.
 */
#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>
#include <vector>

#include "support/data_set/buffer.h"
#include "support/data_set/data_set.h"
#include "support/util/msg_capture.h"

namespace {

// Buffers store words, not floats; bit_cast keeps the exact bits, so 0.5f goes in and comes back
// unchanged rather than being converted to an integer.
uint32_t fw(float v) { return std::bit_cast<uint32_t>(v); }
float wf(uint32_t w) { return std::bit_cast<float>(w); }

// Reads logical indexes 0 to count-1, oldest to newest; a handle that decodes to nothing gives an
// empty vector without calling buf_get.
std::vector<float> floats_of(uint32_t b) {
  std::vector<float> out;
  const buf_rec* r = buf_decode(b);
  for (int32_t i = 0; r && i < r->count; ++i) out.push_back(wf(buf_get(b, i)));
  return out;
}

class DataSetTest : public ::testing::Test {
 protected:
  void TearDown() override {
    EXPECT_EQ(data_set_live_count(), 0) << "a test left a data set behind";
    EXPECT_EQ(buf_live_count(), 0) << "a test left a buffer behind";
  }
};

// A create whose hint names a buffer of the same type, data kind and capacity returns that handle
// and adds an owner, so two releases are needed before it stops decoding; capacity 9 against 8
// does not match and yields a fresh buffer.
TEST_F(DataSetTest, AHintOfTheSameShapeIsSharedAndReleasedOncePerOwner) {
  const uint32_t a = buf_create(0, BUF_BUFFER_TYPE, BUF_FLOAT_DATA, 8);
  ASSERT_EQ(a & 0xFF000000u, BUF_HANDLE_TAG);
  EXPECT_EQ(buf_create(a, BUF_BUFFER_TYPE, BUF_FLOAT_DATA, 8), a);
  const uint32_t other = buf_create(a, BUF_BUFFER_TYPE, BUF_FLOAT_DATA, 9);
  EXPECT_NE(other, a) << "another capacity is another buffer";
  buf_release(a);
  EXPECT_NE(buf_decode(a), nullptr) << "one owner is left";
  buf_release(a);
  EXPECT_EQ(buf_decode(a), nullptr);
  buf_release(other);
}

TEST_F(DataSetTest, HandlesThatNameNothingAreRefusedQuietly) {
  const uint32_t b = buf_create(0, BUF_BUFFER_TYPE, BUF_INT_DATA, 4);
  // Each entry breaks the handle differently: zero, the slot without its tag, the slot under the
  // data-set tag, the buffer tag with the largest 24-bit slot (past the table's size), and the
  // next slot, which holds no record.
  const uint32_t bad[] = {0u, b & 0x00FFFFFFu, (b & 0x00FFFFFFu) | DATA_SET_HANDLE_TAG, BUF_HANDLE_TAG | 0x00FFFFFFu,
                          b + 1};
  msg_capture errors(msg_error_hook);
  // Every call must fall back to a neutral answer (null, -1 or 0) and, as checked after the loop,
  // print nothing.
  for (uint32_t h : bad) {
    EXPECT_EQ(buf_decode(h), nullptr) << std::hex << h;
    EXPECT_EQ(buf_write_index(h), -1);
    EXPECT_EQ(buf_capacity(h), 0);
    buf_put(h, 1);
    buf_add(h, 1, &h);
    EXPECT_EQ(buf_get(h, 0), 0u);
    buf_release(h);
  }
  EXPECT_EQ(errors.text(), "");
  buf_release(b);
}

TEST_F(DataSetTest, BadModesTypesAndCapacitiesGiveNoHandle) {
  msg_capture errors(msg_error_hook);
  // Mode and data kind are range-checked before anything is allocated, so these fail without a
  // message, while each capacity in the loop below reports the memory message.
  EXPECT_EQ(buf_create(0, 4, BUF_INT_DATA, 4), 0u);
  EXPECT_EQ(buf_create(0, -1, BUF_INT_DATA, 4), 0u);
  EXPECT_EQ(buf_create(0, BUF_BUFFER_TYPE, 3, 4), 0u);
  EXPECT_EQ(errors.text(), "") << "out-of-range modes and types fail silently";
  for (int32_t cap : {0, -5, INT_MIN, INT_MAX}) {
    errors.clear();
    EXPECT_EQ(buf_create(0, BUF_BUFFER_TYPE, BUF_FLOAT_DATA, cap), 0u) << cap;
    EXPECT_EQ(errors.text(), "Not enough memory to create the buffer itself\n") << cap;
  }
  EXPECT_EQ(buf_live_count(), 0) << "a ring without room is not counted";
  errors.clear();
  // With capacity 0 the data set fails and reports its own message; find allows other text to come
  // before it.
  EXPECT_EQ(data_set_create(0, 0, 0, 0), 0u);
  EXPECT_NE(errors.text().find("Not enough memory to create all the buffers of the data set\n"), std::string::npos);
}

TEST_F(DataSetTest, ARingKeepsItsLatestValues) {
  const uint32_t b = buf_create(0, BUF_BUFFER_TYPE, BUF_FLOAT_DATA, 4);
  // Capacity 4 keeps only the newest four of six puts, 3 to 6, and the write index has gone round
  // to 6 mod 4 = 2.
  for (float v : {1.f, 2.f, 3.f, 4.f, 5.f, 6.f}) buf_put(b, fw(v));
  EXPECT_EQ(floats_of(b), (std::vector<float>{3, 4, 5, 6}));
  EXPECT_EQ(buf_write_index(b), 2);
  std::vector<float> ten = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  // Ten values written from index 2 end at (2+10) mod 4 = 0, and only the last four, 7 to 10,
  // survive.
  buf_add(b, 10, ten.data());
  EXPECT_EQ(floats_of(b), (std::vector<float>{7, 8, 9, 10}));
  EXPECT_EQ(buf_write_index(b), 0);
  // Fewer than the capacity wrap round from the write index.
  std::vector<float> three = {11, 12, 13};
  // 11, 12 and 13 fill slots 0, 1 and 2; slot 3 still holds 10 and is now the oldest, giving 10,
  // 11, 12, 13 with write index 3.
  buf_add(b, 3, three.data());
  EXPECT_EQ(floats_of(b), (std::vector<float>{10, 11, 12, 13}));
  EXPECT_EQ(buf_write_index(b), 3);
  // 11 and 12 go to slots 3 and 0, so the slots read 12, 12, 13, 11 and, starting from the oldest
  // at slot 1, 12, 13, 11, 12 with write index 1.
  buf_add(b, 2, three.data());
  EXPECT_EQ(floats_of(b), (std::vector<float>{12, 13, 11, 12}));
  EXPECT_EQ(buf_write_index(b), 1);
  // Negative and zero counts add nothing.
  buf_add(b, -3, three.data());
  buf_add(b, 0, three.data());
  // A null source with a positive count is ignored as well.
  buf_add(b, 2, nullptr);
  EXPECT_EQ(floats_of(b), (std::vector<float>{12, 13, 11, 12}));
  buf_release(b);
}

TEST_F(DataSetTest, IndexesOutsideTheCountAreReported) {
  const uint32_t b = buf_create(0, BUF_BUFFER_TYPE, BUF_INT_DATA, 4);
  msg_capture errors(msg_error_hook);
  EXPECT_EQ(buf_get(b, 0), 0u) << "an empty ring answers 0 without a message";
  EXPECT_EQ(errors.text(), "");
  for (uint32_t v : {5u, 6u, 7u}) buf_put(b, v);
  struct index_case {
    int32_t i;
    bool inside;
  };
  // Bounds are checked against the count (3 stored), not the capacity (4), so index 3 is already
  // outside; the extremes check that no arithmetic on the index wraps back into range.
  for (const index_case c : std::initializer_list<index_case>{{0, true}, {2, true}, {3, false}, {-1, false},
                                                               {INT_MIN, false}, {INT_MAX, false}}) {
    errors.clear();
    const uint32_t got = buf_get(b, c.i);
    buf_set(b, c.i, 99);
    if (c.inside) {
      EXPECT_EQ(errors.text(), "") << c.i;
      EXPECT_EQ(buf_get(b, c.i), 99u) << c.i;
      (void)got;
    } else {
      EXPECT_EQ(got, 0u) << c.i;
      // The failed get and the failed set each report once, hence two lines per case.
      EXPECT_EQ(errors.text(), "Specified index out of buffer's bounds\nSpecified index out of buffer's bounds\n")
          << c.i;
    }
  }
  buf_release(b);
}

TEST_F(DataSetTest, ModifyOverwritesFromTheStartThOldestAndWraps) {
  const uint32_t b = buf_create(0, BUF_BUFFER_TYPE, BUF_INT_DATA, 4);
  const uint32_t first[] = {1, 2, 3, 4, 5, 6};  // oldest slot ends at 2
  // Logical index 0 is always the oldest value, so after the two puts the slot order and the
  // logical order differ.
  buf_add(b, 4, first);
  buf_put(b, 5);
  buf_put(b, 6);  // 3 4 5 6
  const uint32_t two[] = {40, 50};
  // Indexes 2 and 3, counted from the oldest, hold 5 and 6, so those become 40 and 50.
  buf_modify(b, 2, 2, two);
  std::vector<uint32_t> got;
  for (int i = 0; i < 4; ++i) got.push_back(buf_get(b, i));
  EXPECT_EQ(got, (std::vector<uint32_t>{3, 4, 40, 50}));
  const uint32_t six[] = {10, 11, 12, 13, 14, 15};
  // Only the last four of six values fit; they land on logical indexes 1, 2 and 3 and wrap to 0:
  // 12, 13, 14, then 15.
  buf_modify(b, 6, 1, six);  // the last four from the second oldest on, wrapping
  got.clear();
  for (int i = 0; i < 4; ++i) got.push_back(buf_get(b, i));
  EXPECT_EQ(got, (std::vector<uint32_t>{15, 12, 13, 14}));
  EXPECT_EQ(buf_write_index(b), 2) << "count and write index stay";
  msg_capture errors(msg_error_hook);
  // Start 4 equals the count and -1 is negative, so each is reported once.
  buf_modify(b, 1, 4, two);
  buf_modify(b, 1, -1, two);
  EXPECT_EQ(errors.text(), "Specified index out of buffer's bounds\nSpecified index out of buffer's bounds\n");
  // A negative n returns silently and changes nothing.
  buf_modify(b, -2, 0, two);
  EXPECT_EQ(buf_get(b, 0), 15u);
  buf_release(b);
}

TEST_F(DataSetTest, CharRingsKeepTheLowByte) {
  const uint32_t b = buf_create(0, BUF_BUFFER_TYPE, BUF_CHAR_DATA, 3);
  const uint32_t values[] = {0x1FF, 0x80, 0x41};
  buf_add(b, 3, values);
  // Only the low byte of 0x1FF is kept, and 0x80 comes back as 0x80 rather than sign-extended, so
  // char values read as 0 to 255.
  EXPECT_EQ(buf_get(b, 0), 0xFFu) << "zero-extended";
  EXPECT_EQ(buf_get(b, 1), 0x80u);
  EXPECT_EQ(buf_get(b, 2), 0x41u);
  buf_release(b);
}

TEST_F(DataSetTest, ConstantAndMonotoneModes) {
  // A constant buffer holds one value instead of a ring: each put or add replaces it, and its
  // index range here is just index 0.
  const uint32_t c = buf_create(0, BUF_CONSTANT_TYPE, BUF_INT_DATA, 1);
  buf_put(c, 7);
  EXPECT_EQ(buf_decode(c)->value, 7u);
  const uint32_t vals[] = {1, 2, 9};
  buf_add(c, 3, vals);
  EXPECT_EQ(buf_decode(c)->value, 9u) << "the last of the values";
  int32_t first = -9, last = -9;
  buf_index_range(c, 0, 100, &first, &last);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 0);

  const uint32_t m = buf_create(0, BUF_MONOTONE_TYPE, BUF_FLOAT_DATA, 2);
  // For a monotone buffer the count decides what a put means: at count 0 it sets the start value,
  // at count 1 the step, and from count 2 it advances the value by the step, whatever word is put.
  buf_put(m, fw(0.0f));  // count 0: the value
  buf_set_count(m, 1);
  buf_put(m, fw(0.5f));  // count 1: the step
  EXPECT_FLOAT_EQ(wf(buf_decode(m)->step), 0.5f);
  EXPECT_FLOAT_EQ(wf(buf_decode(m)->value), 0.0f);
  // With start 0 and step 0.5, index i stands for 0.5·i; the range is widened outwards to whole
  // indexes: floor(1.2/0.5) = 2 and ceil(2.2/0.5) = ceil(4.4) = 5.
  buf_index_range(m, 1.2f, 2.2f, &first, &last);
  EXPECT_EQ(first, 2);
  EXPECT_EQ(last, 5);
  buf_set_count(m, 2);
  buf_put(m, 0);  // advances by the step
  EXPECT_FLOAT_EQ(wf(buf_decode(m)->value), 0.5f);

  // INT sequences wrap rather than overflow; a step of 0 divides nothing.
  const uint32_t i = buf_create(0, BUF_MONOTONE_TYPE, BUF_INT_DATA, 2);
  buf_decode(i)->value = static_cast<uint32_t>(INT_MAX);
  buf_set_count(i, 1);
  // Putting INT_MAX onto the value INT_MAX is expected to leave a step of 0, and with that step
  // any range collapses to index 0.
  buf_put(i, static_cast<uint32_t>(INT_MAX));  // step 0
  EXPECT_EQ(buf_decode(i)->step, 0u);
  buf_index_range(i, -1e30f, 1e30f, &first, &last);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 0);
  buf_decode(i)->step = 1;
  buf_set_count(i, 2);
  // INT_MAX plus the step 1 comes out as INT_MIN.
  buf_put(i, 0);
  EXPECT_EQ(static_cast<int32_t>(buf_decode(i)->value), INT_MIN);
  // NaN and infinity have no index, so the bounds are clamped: first to 0 and last to INT_MAX.
  buf_index_range(i, NAN, INFINITY, &first, &last);  // saturated, never undefined
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, INT_MAX);
  buf_release(c);
  buf_release(m);
  buf_release(i);
}

TEST_F(DataSetTest, SetCountIsClampedToZeroAndTheCapacity) {
  const uint32_t b = buf_create(0, BUF_BUFFER_TYPE, BUF_INT_DATA, 4);
  // Counts above the capacity 4 become 4; negative ones, INT_MIN included, become 0.
  for (auto [n, want] : std::initializer_list<std::pair<int32_t, int32_t>>{{2, 2}, {9, 4}, {-3, 0}, {INT_MIN, 0}}) {
    buf_set_count(b, n);
    EXPECT_EQ(buf_decode(b)->count, want) << n;
  }
  buf_release(b);
}

TEST_F(DataSetTest, TablesAreFreedOnlyWhenEmptyAndGrowPast256) {
  msg_capture errors(msg_error_hook);
  std::vector<uint32_t> handles;
  // The table starts with 256 slots, so the 257th create has to grow it; handle 299 shows that
  // slots are numbered straight on across the growth.
  for (int i = 0; i < 300; ++i) handles.push_back(buf_create(0, BUF_CONSTANT_TYPE, BUF_INT_DATA, 1));
  EXPECT_EQ(handles.back(), BUF_HANDLE_TAG | 299u);
  buf_release(handles[5]);
  EXPECT_EQ(buf_create(0, BUF_CONSTANT_TYPE, BUF_INT_DATA, 1), BUF_HANDLE_TAG | 5u) << "the lowest free slot";
  buf_table_free();
  EXPECT_EQ(errors.text(), "Free all the buffers before freeing the buffer table\n");
  // handles[5] and the replacement in slot 5 have the same handle value, so this loop frees the
  // replacement and leaves nothing live.
  for (uint32_t h : handles) buf_release(h);
  errors.clear();
  buf_table_free();
  EXPECT_EQ(errors.text(), "");
  // With no table left, a further free reports the same message as a table still in use.
  buf_table_free();
  EXPECT_EQ(errors.text(), "Free all the buffers before freeing the buffer table\n") << "no table";
  data_set_table_free();
  errors.clear();
  // Whether a data-set table exists at this point depends on earlier cases, so the first call's
  // outcome is discarded; the second finds none and reports.
  data_set_table_free();
  EXPECT_EQ(errors.text(), "Free all the data sets before freeing the data set table\n");
}

struct point {
  float x, y;
  uint32_t c;
  bool operator==(const point&) const = default;
};

// Reads every point in the index range of the x values; the test relies on that range covering all
// stored points for ring x data whatever x1 and x2 are, and on the defaults 0 and -1 reading
// nothing.
std::vector<point> points_of(uint32_t d) {
  std::vector<point> out;
  int32_t first = 0, last = -1;
  data_set_index_range(d, 0, 0, &first, &last);
  for (int32_t i = first; i <= last; ++i) {
    point p{};
    data_set_get_point(d, i, &p.x, &p.y, &p.c);
    out.push_back(p);
  }
  return out;
}

// Shared by every listener in the tests; each case resets it before counting.
int calls = 0;
void count_call(void*) { ++calls; }

TEST_F(DataSetTest, PointsAreAddedAlignedAndNullArraysTakeDefaults) {
  const uint32_t d = data_set_create(0, 0, 0, 8);
  ASSERT_EQ(d & 0xFF000000u, DATA_SET_HANDLE_TAG);
  EXPECT_EQ(data_set_capacity(d), 8);
  const float x[] = {10, 11, 12, 13, 14}, y[] = {1, 2, 3, 4, 5};
  const uint32_t c[] = {7, 7, 7, 7, 7};
  data_set_add_points(d, 5, x, y, c);
  // Null arrays take defaults: x carries on by one from the last given 14 (15, 16), y is 0 and the
  // colour is 1, as the expected points show.
  data_set_add_points(d, 2, nullptr, nullptr, nullptr);
  const float one_x = 20, one_y = 9;
  data_set_add_point(d, &one_x, &one_y, nullptr);
  EXPECT_EQ(points_of(d), (std::vector<point>{{10, 1, 7}, {11, 2, 7}, {12, 3, 7}, {13, 4, 7}, {14, 5, 7},
                                              {15, 0, 1}, {16, 0, 1}, {20, 9, 1}}));
  // Wrap-around: 5 + 5 points into 8 slots keep the newest 8.
  data_set_add_points(d, 2, x, y, c);
  EXPECT_EQ(points_of(d).front(), (point{12, 3, 7}));
  EXPECT_EQ(points_of(d).back(), (point{11, 2, 7}));
  data_set_add_points(d, -1, x, y, c);
  data_set_add_points(d, INT_MIN, nullptr, nullptr, nullptr);
  EXPECT_EQ(points_of(d).size(), 8u);
  data_set_delete(d);
}

TEST_F(DataSetTest, ALaggingBufferCatchesUpFromItsArrayAndNothingIsAppended) {
  const uint32_t d = data_set_create(0, 0, 0, 16);
  const float x[] = {1, 2, 3, 4, 5}, y[] = {1, 2, 3, 4, 5};
  const uint32_t c[] = {1, 2, 3, 4, 5};
  data_set_add_points(d, 5, x, y, c);
  // Rewinding the colour ring makes it lag x and y, holding 3 values against their 5.
  buf_decode(data_set_decode(d)->color)->write_index = 3;  // the colour lags by two
  buf_decode(data_set_decode(d)->color)->count = 3;
  const uint32_t more[] = {40, 41, 42, 43};
  // Only the lagging colour advances, taking the first two of more (40 and 41) to reach index 5; x
  // and y, already level, receive nothing and the rest of the arrays is not appended.
  data_set_add_points(d, 4, x, y, more);
  EXPECT_EQ(buf_write_index(data_set_decode(d)->x), 5) << "x and y stay";
  EXPECT_EQ(buf_write_index(data_set_decode(d)->color), 5);
  EXPECT_EQ(buf_get(data_set_decode(d)->color, 3), 40u);
  EXPECT_EQ(buf_get(data_set_decode(d)->color, 4), 41u);
  // A lag longer than the array given catches up only as far as it holds.
  buf_decode(data_set_decode(d)->y)->write_index = 0;
  buf_decode(data_set_decode(d)->y)->count = 0;
  // y lags by five but only two values are given, so it reaches write index 2 and stays behind.
  data_set_add_points(d, 2, x, y, c);
  EXPECT_EQ(buf_write_index(data_set_decode(d)->y), 2);
  // Modify does nothing while they are not aligned.
  const float nine[] = {9};
  // The rings now stand at write indexes 5, 2 and 5, so the modify is refused and x keeps its
  // first value 1.
  data_set_modify_points(d, 1, 0, nine, nine, nullptr);
  EXPECT_FLOAT_EQ(wf(buf_get(data_set_decode(d)->x, 0)), 1.0f);
  data_set_delete(d);
}

TEST_F(DataSetTest, ModifyLeavesTheBufferOfANullArray) {
  const uint32_t d = data_set_create(0, 0, 0, 4);
  const float x[] = {1, 2, 3}, y[] = {4, 5, 6};
  data_set_add_points(d, 3, x, y, nullptr);
  const float nx[] = {30};
  // Start 2 names the third point, whose x becomes 30; y and colour, given no arrays, keep 6 and
  // 1.
  data_set_modify_points(d, 1, 2, nx, nullptr, nullptr);
  EXPECT_EQ(points_of(d), (std::vector<point>{{1, 4, 1}, {2, 5, 1}, {30, 6, 1}}));
  data_set_delete(d);
}

TEST_F(DataSetTest, ListenersAreCalledOnEveryChangeAndBlockDeletion) {
  const uint32_t d = data_set_create(0, 0, 0, 4);
  int a_data = 0, b_data = 0;
  // a and a_again are separate records with the same data pointer, and the data set identifies a
  // listener by its data.
  data_set_listener* a = data_set_new_listener(&a_data, count_call);
  data_set_listener* a_again = data_set_new_listener(&a_data, count_call);
  data_set_listener* b = data_set_new_listener(&b_data, count_call);
  calls = 0;
  data_set_add_listener(d, a);
  EXPECT_EQ(calls, 1) << "called once when added";
  data_set_add_listener(d, a_again);
  EXPECT_EQ(calls, 1) << "the same data is not added twice";
  data_set_add_listener(d, b);
  // A null listener is ignored, so only a and b are kept.
  data_set_add_listener(d, nullptr);
  EXPECT_EQ(data_set_decode(d)->listener_count, 2);
  EXPECT_EQ(data_set_find_listener(d, &a_data), a);
  calls = 0;
  const float v = 1;
  data_set_add_point(d, &v, &v, nullptr);
  // Adding one point calls each of the two listeners once.
  EXPECT_EQ(calls, 2);
  data_set_delete(d);
  // Deletion is refused while listeners remain, so the handle still decodes.
  EXPECT_NE(data_set_decode(d), nullptr) << "a set with listeners stays";
  std::vector<uint32_t> seen;
  // for_each takes a plain function pointer, so the lambda cannot capture and reaches the vector
  // through a static pointer.
  static std::vector<uint32_t>* seen_p;
  seen_p = &seen;
  data_set_for_each_listener([](uint32_t h, data_set_listener*) { seen_p->push_back(h); });
  EXPECT_EQ(seen, (std::vector<uint32_t>{d, d}));
  calls = 0;
  // Removal matches on the data, so passing a_again removes a, and the callback runs once on
  // removal.
  data_set_remove_listener(d, a_again);  // another record with the same data
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(data_set_find_listener(d, &a_data), nullptr);
  data_set_remove_listener(d, b);
  // Listener records belong to the caller and are freed apart from the data set.
  data_set_free_listener(a);
  data_set_free_listener(a_again);
  data_set_free_listener(b);
  data_set_delete(d);
  EXPECT_EQ(data_set_decode(d), nullptr);
}

TEST_F(DataSetTest, HintsShareBuffersBetweenDataSets) {
  const uint32_t x = buf_create(0, BUF_BUFFER_TYPE, BUF_FLOAT_DATA, 6);
  const uint32_t d = data_set_create(x, 0, 0, 6);
  EXPECT_EQ(data_set_decode(d)->x, x);
  // The data set took its own ownership of x through the hint, so deleting it releases only that
  // ownership.
  data_set_delete(d);
  EXPECT_NE(buf_decode(x), nullptr) << "the creator still owns it";
  buf_release(x);
  // Handle 0 names nothing: the capacity is 0 and the range overwrites both 5s with -1.
  EXPECT_EQ(data_set_capacity(0), 0);
  int32_t first = 5, last = 5;
  data_set_index_range(0, 0, 1, &first, &last);
  EXPECT_EQ(first, -1);
  EXPECT_EQ(last, -1);
}

}  // namespace
