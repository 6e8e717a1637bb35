/*
 * Tests the conversion tables one element at a time, and also on arrays. Each case writes a value
 * in its type with put, calls a table entry on zeroed 8-byte buffers, and reads the result back as
 * a double with get for an exact comparison. Further tests cover element stepping, the raw
 * same-type copy, counts below 1, values with no integer, and the operator table. A last test
 * checks which table slots are filled, the type sizes, and the rejection of out-of-range codes.
 */
#include "channels/table/chan_convert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// One element of any member type, with its type.
struct value {
  int32_t type;
  // Every value of the five member types is exact in a double, so this one field can hold any of
  // them.
  double v;
};

// Casts v to the type's C++ type and writes that many bytes. Any code other than the first four,
// DOUBLE included, writes all 8 bytes of v. The cases keep v inside each integer type's range.
void put(int32_t type, double v, void* p) {
  switch (type) {
    case KX_CHAN_CHAR: { auto x = static_cast<int8_t>(v); memcpy(p, &x, 1); break; }
    case KX_CHAN_SHORT: { auto x = static_cast<int16_t>(v); memcpy(p, &x, 2); break; }
    case KX_CHAN_INT: { auto x = static_cast<int32_t>(v); memcpy(p, &x, 4); break; }
    case KX_CHAN_FLOAT: { auto x = static_cast<float>(v); memcpy(p, &x, 4); break; }
    default: memcpy(p, &v, 8);
  }
}

// Widening to double loses nothing for these types, so EXPECT_EQ can compare exactly.
double get(int32_t type, const void* p) {
  switch (type) {
    case KX_CHAN_CHAR: { int8_t x; memcpy(&x, p, 1); return x; }
    case KX_CHAN_SHORT: { int16_t x; memcpy(&x, p, 2); return x; }
    case KX_CHAN_INT: { int32_t x; memcpy(&x, p, 4); return x; }
    case KX_CHAN_FLOAT: { float x; memcpy(&x, p, 4); return x; }
    default: { double x; memcpy(&x, p, 8); return x; }
  }
}

constexpr int32_t C = KX_CHAN_CHAR, S = KX_CHAN_SHORT, I = KX_CHAN_INT, F = KX_CHAN_FLOAT,
                  D = KX_CHAN_DOUBLE;

// Worked cases: 100 × 2 = 200 becomes −56 in 8 bits. 2.5 × 3 + 0.25 = 7.75 truncates to 7. 10 ×
// 0.5 − 0.75 = 4.25 gives 4. −1 − 0.5 = −1.5 gives −1. 16777217 needs 25 significant bits, so it
// becomes 16777216 as a float.
TEST(ChanConvert, OneElementBetweenEveryPairOfTypes) {
  struct {
    value from;
    int32_t to;
    float scale, offset;
    double expected;
  } cases[] = {
      // Unscaled: the usual conversions.
      {{F, 2.7}, I, 1, 0, 2},
      {{F, -2.7}, I, 1, 0, -2},
      {{I, 300}, C, 1, 0, 44},        // the low byte
      {{I, 70000}, S, 1, 0, 4464},    // the low two bytes
      {{S, -1}, I, 1, 0, -1},         // sign extension
      {{C, -1}, S, 1, 0, -1},
      {{C, -128}, D, 1, 0, -128},
      {{D, 300.9}, C, 1, 0, 44},      // truncated, then the low byte
      {{D, -70000.5}, S, 1, 0, -4464},
      {{I, 16777217}, F, 1, 0, 16777216},  // nearest float
      {{D, 0.1}, F, 1, 0, static_cast<float>(0.1)},
      {{F, 1.5}, D, 1, 0, 1.5},
      {{S, 1234}, S, 1, 0, 1234},
      // Scaled: source x scale + offset in double, truncated into integers.
      {{C, 100}, C, 2, 0, -56},  // 200 kept in 8 bits
      {{I, 7}, F, 0.5f, 1, 4.5},
      {{F, 2.5}, I, 3, 0.25f, 7},
      {{S, -3}, D, -1.5f, 0, 4.5},
      {{D, 10}, S, 0.5f, -0.75f, 4},
      {{F, -1}, C, 1, -0.5f, -1},
      {{I, -5}, I, 1, 1, -4},
  };
  for (const auto& c : cases) {
    unsigned char src[8] = {}, dst[8] = {};
    put(c.from.type, c.from.v, src);
    // The table is indexed directly; 8-byte buffers fit the widest type.
    KX_chan_converters[c.from.type][c.to](src, dst, 1, c.scale, c.offset);
    EXPECT_EQ(get(c.to, dst), c.expected)
        << c.from.v << " type " << c.from.type << " -> type " << c.to << " x" << c.scale << " +"
        << c.offset;
  }
}

TEST(ChanConvert, ArraysMoveElementByElementAndSameTypeIsARawCopy) {
  // Every converter steps both sides by their own element size.
  const int16_t shorts[4] = {-2, 40, 300, -32768};
  double doubles[4] = {};
  KX_chan_converters[S][D](shorts, doubles, 4, 1, 0);
  EXPECT_EQ(doubles[0], -2);
  EXPECT_EQ(doubles[3], -32768);
  int8_t chars[4] = {};
  KX_chan_converters[D][C](doubles, chars, 4, 1, 0);
  // 300 keeps its low byte, 44. −32768 is −128 × 256, so its low byte is 0.
  EXPECT_EQ(chars[2], 44);
  EXPECT_EQ(chars[3], 0);

  // Same type, no scaling: the bytes as they are, NaN payloads included.
  const uint32_t bits[3] = {0x7fc01234u, 0x3f800000u, 0xffffffffu};
  uint32_t copy[3] = {};
  // Float to float, unscaled, takes the memmove path, so every word returns unchanged.
  KX_chan_converters[F][F](bits, copy, 3, 1, 0);
  EXPECT_EQ(memcmp(bits, copy, sizeof bits), 0);

  // A count below 1 touches nothing.
  int32_t untouched = 77;
  const int32_t source = 5;
  KX_chan_converters[I][I](&source, &untouched, 0, 1, 0);
  // Both counts return before any element is read, even with scale 2.
  KX_chan_converters[I][I](&source, &untouched, -3, 2, 0);
  EXPECT_EQ(untouched, 77);
}

TEST(ChanConvert, ValuesWithoutAnIntegerStayDefined) {
  const float nasty[3] = {std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::infinity(), 1e30f};
  int32_t ints[3] = {1, 2, 3};
  KX_chan_converters[F][I](nasty, ints, 3, 1, 0);
  // This call overwrites the results of the unscaled call above, so the expectations check the
  // scaled path: NaN × 2 + 1 stays NaN, and infinity stays infinite. ints[2] is not checked.
  KX_chan_converters[F][I](nasty, ints, 3, 2, 1);
  // What the processor's conversion gives: the low bits of INT64_MIN.
  EXPECT_EQ(ints[0], 0);
  EXPECT_EQ(ints[1], 0);
}

// Worked cases: 120 + 10 = 130 wraps to −126. −100 − 100 = −200 wraps to 56. −7 / 2 truncates
// toward zero, to −3. 7 / 2.5 = 2.8 truncates to 2. 1 − 0.25 × 2 = 0.5.
TEST(ChanConvert, OperatorsCombineInTheMemberType) {
  struct {
    int32_t type;
    double member;
    int32_t op;
    double source;
    float scale, offset;
    double expected;
  } cases[] = {
      {C, 120, KX_CHAN_ADD, 10, 1, 0, -126},  // 8-bit wrap
      {S, 32767, KX_CHAN_ADD, 1, 1, 0, -32768},
      {I, 2147483647, KX_CHAN_ADD, 1, 1, 0, -2147483648.0},
      {C, -100, KX_CHAN_SUB, 100, 1, 0, 56},
      {S, 300, KX_CHAN_MUL, 300, 1, 0, 24464},
      {I, 7, KX_CHAN_DIV, 2, 1, 0, 3},
      {I, -7, KX_CHAN_DIV, 2, 1, 0, -3},
      {I, 7, KX_CHAN_DIV, 2, 1, 0.5f, 2},  // divisor 2.5, done in double
      {C, -128, KX_CHAN_DIV, -1, 1, 0, -128},
      {I, -2147483648.0, KX_CHAN_DIV, -1, 1, 0, -2147483648.0},
      {I, 9, KX_CHAN_DIV, 0, 1, 0, 9},  // no integer divides by zero: left as it was
      {F, 1.5, KX_CHAN_MUL, 2, 1, 0, 3},
      {F, 1, KX_CHAN_DIV, 3, 1, 0, static_cast<float>(1.0 / 3.0)},
      {D, 1, KX_CHAN_SUB, 0.25, 2, 0, 0.5},
      {S, 10, KX_CHAN_ADD, 3, 2, 0.5f, 16},  // 10 + 6.5, truncated
  };
  for (const auto& c : cases) {
    unsigned char member[8] = {}, source[8] = {};
    put(c.type, c.member, member);
    put(c.type, c.source, source);
    // The member buffer is the destination, so it is both the first operand and the result.
    KX_chan_operators[c.type][c.op](source, member, 1, c.scale, c.offset);
    EXPECT_EQ(get(c.type, member), c.expected)
        << c.member << " op " << c.op << " " << c.source << " type " << c.type;
  }
}

TEST(ChanConvert, TablesAndSizes) {
  for (int32_t s = 0; s < KX_CHAN_TYPE_COUNT; ++s) {
    for (int32_t d = 0; d < KX_CHAN_TYPE_COUNT; ++d) EXPECT_NE(KX_chan_converters[s][d], nullptr);
    EXPECT_EQ(KX_chan_operators[s][0], nullptr);
    EXPECT_EQ(KX_chan_operators[s][5], nullptr);
    for (int32_t op = 1; op <= 4; ++op) EXPECT_NE(KX_chan_operators[s][op], nullptr);
  }
  const int32_t sizes[] = {1, 2, 4, 4, 8};
  for (int32_t t = 0; t < 5; ++t) EXPECT_EQ(KX_chan_type_size(t), sizes[t]);
  EXPECT_EQ(KX_chan_type_size(5), -1);
  EXPECT_EQ(KX_chan_type_size(-1), -1);
  // 6 equals KX_CHAN_OP_SLOTS, the first operator code outside the table.
  EXPECT_EQ(KX_chan_converter(5, 0), nullptr);
  EXPECT_EQ(KX_chan_converter(0, -1), nullptr);
  EXPECT_EQ(KX_chan_operator(2, 6), nullptr);
  EXPECT_EQ(KX_chan_operator(7, 1), nullptr);
}

}  // namespace
