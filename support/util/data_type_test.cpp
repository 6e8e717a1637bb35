/*
 * Unit tests of the data type converter. They check the name and size table, assignment between
 * every pair of plain types, table-driven cases of arithmetic and narrowing, raw copies, the array
 * helpers, value search and the error text. Values are built and read back through 8-byte cells
 * laid out as each code says, so every case gives its inputs and expectation as plain doubles.
 */
#include "support/util/data_type.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace {

// A value of any type in an 8-byte cell, written and read as the type says.
struct cell {
  unsigned char bytes[8] = {};
};

// Converts v to the code's type by a C++ cast; codes beyond F, raw codes included, store a full
// double.
cell make(int code, double v) {
  cell c;
  switch (code) {
    case DT_C: { int8_t x = static_cast<int8_t>(v); memcpy(c.bytes, &x, 1); break; }
    case DT_S: { int16_t x = static_cast<int16_t>(v); memcpy(c.bytes, &x, 2); break; }
    case DT_L: { int32_t x = static_cast<int32_t>(v); memcpy(c.bytes, &x, 4); break; }
    case DT_F: { float x = static_cast<float>(v); memcpy(c.bytes, &x, 4); break; }
    default: memcpy(c.bytes, &v, 8); break;
  }
  return c;
}

// Mirrors make: codes beyond F are read as a double, and every result is widened to double so
// results compare as numbers.
double read(int code, const cell& c) {
  switch (code) {
    case DT_C: { int8_t x; memcpy(&x, c.bytes, 1); return x; }
    case DT_S: { int16_t x; memcpy(&x, c.bytes, 2); return x; }
    case DT_L: { int32_t x; memcpy(&x, c.bytes, 4); return x; }
    case DT_F: { float x; memcpy(&x, c.bytes, 4); return x; }
    default: { double x; memcpy(&x, c.bytes, 8); return x; }
  }
}

// Gives "?" for codes outside the table, where data_type_name returns null, so failure messages
// can print any code.
const char* name(int code) { return data_type_name(code) ? data_type_name(code) : "?"; }

TEST(DataType, TableOfNamesSizesAndCodes) {
  const struct { const char* name; int size; } rows[] = {
      {"C", 1}, {"S", 2}, {"L", 4}, {"F", 4}, {"D", 8}, {"VC", 1}, {"VS", 2}, {"VL", 4}, {"VF", 4}, {"VD", 8}};
  for (int code = 0; code < 10; ++code) {
    EXPECT_STREQ(data_type_name(code), rows[code].name);
    EXPECT_EQ(data_type_size(code), rows[code].size);
    EXPECT_EQ(data_type_code(rows[code].name), code);
  }
  // Codes on both sides of the range and far beyond it all report -1 and null.
  for (int code : {-1, 10, 1000}) {
    EXPECT_EQ(data_type_size(code), -1);
    EXPECT_EQ(data_type_name(code), nullptr);
  }
  // Lookup is exact and case-sensitive: lower case, prefixes, doubled names and the empty string
  // find nothing.
  for (const char* n : {"vc", "c", "", "CC", "V"}) EXPECT_EQ(data_type_code(n), -1) << n;
  EXPECT_EQ(data_type_code(nullptr), -1);
}

TEST(DataType, EveryPlainTypeAssignsToEveryOther) {
  // 100 fits every type; -7.9 shows truncation toward zero into integers.
  for (int from = DT_C; from <= DT_D; ++from) {
    for (int to = DT_C; to <= DT_D; ++to) {
      for (double v : {100.0, -7.9}) {
        const cell src = make(from, v);
        // The destination starts at 55 so that a missed store would show.
        cell dst = make(to, 55);
        data_type_convert(from, src.bytes, to, dst.bytes, DT_ASSIGN);
        // Integer destinations expect truncation toward zero, so -7.9 from D into S expects -7.
        // EXPECT_FLOAT_EQ absorbs the rounding of F, since -7.9 as a float differs from the
        // double.
        const double expected = (to <= DT_L) ? std::trunc(read(from, src)) : read(from, src);
        EXPECT_FLOAT_EQ(read(to, dst), expected) << name(from) << " -> " << name(to) << " " << v;
      }
    }
  }
}

struct ConvertCase {
  int src_code;
  double src;
  int dst_code;
  double dst;
  int op;
  double expected;
};

TEST(DataType, ScaleOffsetAndNarrowing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Each row is source type and value, destination type and starting value, operation, and the
  // value read back. For example, 300.7 into C keeps the low byte of 300, 0x2C = 44, and 16777217
  // into F rounds to 2^24.
  const ConvertCase cases[] = {
      // narrowing keeps the low bytes
      {DT_D, 300.7, DT_C, 0, DT_ASSIGN, 44},
      {DT_D, -1.9, DT_C, 0, DT_ASSIGN, -1},
      {DT_L, 0x12345, DT_S, 0, DT_ASSIGN, 0x2345},
      {DT_L, 200, DT_C, 0, DT_ASSIGN, -56},
      {DT_C, -3, DT_S, 0, DT_ASSIGN, -3},  // sign-extended
      {DT_D, 0.1, DT_F, 0, DT_ASSIGN, 0.1f},
      {DT_L, 16777217, DT_F, 0, DT_ASSIGN, 16777216.0f},
      // offsets
      {DT_C, -1, DT_L, 5, DT_ADD, 4},
      {DT_F, 0.5, DT_S, 3, DT_SUB, 2},  // 2.5 truncated
      {DT_C, 100, DT_C, 100, DT_ADD, -56},  // 32-bit sum, low byte kept
      {DT_D, 0.25, DT_D, 1, DT_ADD, 1.25},
      {DT_S, -2, DT_F, 1.5, DT_SUB, 3.5},
      // scales
      {DT_F, 1.5, DT_S, 10, DT_MUL, 15},
      {DT_L, 4, DT_D, 2.5, DT_MUL, 10},
      {DT_C, 2, DT_L, 7, DT_DIV, 3},
      {DT_C, -2, DT_L, 7, DT_DIV, -3},  // toward zero
      {DT_D, 0.5, DT_L, 7, DT_DIV, 14},
      {DT_L, 3, DT_F, 1, DT_DIV, 1.0f / 3.0f},
      {DT_L, 65536, DT_L, 65536, DT_MUL, 0},  // 32-bit wrap
      // faults that must not stop the process
      {DT_L, 0, DT_L, 9, DT_DIV, 9},                   // integer division by zero: unchanged
      {DT_C, -1, DT_L, INT32_MIN, DT_DIV, INT32_MIN},  // overflow wraps
      {DT_D, nan, DT_L, 5, DT_ASSIGN, 0},              // no integer: "integer indefinite"
      {DT_D, 1e300, DT_S, 5, DT_ASSIGN, 0},
      {DT_D, 0, DT_D, 1, DT_DIV, INFINITY},
      // operations and codes outside the table change nothing
      {DT_L, 3, DT_L, 9, 5, 9},
      {DT_L, 3, DT_L, 9, -1, 9},
      {11, 3, DT_L, 9, DT_ASSIGN, 9},
      {DT_L, 3, 11, 9, DT_ASSIGN, 9},
  };
  for (const auto& c : cases) {
    // Codes 11 and above have no layout, so those cells are written and read as L, and the
    // expectation is the unchanged starting value.
    const cell src = make(c.src_code < 10 ? c.src_code : DT_L, c.src);
    const int dst_read = c.dst_code < 10 ? c.dst_code : DT_L;
    cell dst = make(dst_read, c.dst);
    data_type_convert(c.src_code, src.bytes, c.dst_code, dst.bytes, c.op);
    // Exact comparison holds for float results because constants such as 0.1f are floats widened
    // to double the same way read widens them.
    EXPECT_EQ(read(dst_read, dst), c.expected)
        << name(c.src_code) << " " << c.src << " op " << c.op << " into " << name(c.dst_code) << " "
        << c.dst;
  }
}

TEST(DataType, RawTypesCopyAndReverseButNeverCompute) {
  // Each case lists the source bytes and the full expected destination; 0xEE marks bytes the copy
  // must leave alone.
  struct { int src_code; int dst_code; int op; unsigned char in[8]; unsigned char out[8]; } cases[] = {
      {DT_VS, DT_S, DT_ASSIGN, {0x12, 0x34}, {0x34, 0x12}},
      {DT_S, DT_VS, DT_ASSIGN, {0x12, 0x34}, {0x34, 0x12}},
      {DT_VS, DT_VS, DT_ADD, {0x12, 0x34}, {0x34, 0x12}},
      {DT_VL, DT_L, DT_MUL, {1, 2, 3, 4}, {4, 3, 2, 1}},
      {DT_L, DT_VD, DT_ASSIGN, {1, 2, 3, 4}, {4, 3, 2, 1, 0xEE, 0xEE, 0xEE, 0xEE}},  // source size only
      {DT_VF, DT_F, DT_SUB, {1, 2, 3, 4}, {1, 2, 3, 4}},
      {DT_VD, DT_C, DT_DIV, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}},
      {DT_VC, DT_D, DT_ADD, {0x80}, {0x80, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
      {DT_F, DT_VL, DT_ASSIGN, {1, 2, 3, 4}, {1, 2, 3, 4, 0xEE, 0xEE, 0xEE, 0xEE}},
      {DT_VL, 42, 9, {1, 2, 3, 4}, {4, 3, 2, 1, 0xEE, 0xEE, 0xEE, 0xEE}},  // destination code unused
  };
  for (const auto& c : cases) {
    unsigned char dst[8];
    memset(dst, 0xEE, sizeof dst);
    const int n = data_type_size(c.dst_code) > 0 ? data_type_size(c.dst_code) : 8;
    // Where the source is wider than the destination type, the copy still
    // takes the source's size; the cases give an 8-byte destination then.
    data_type_convert(c.src_code, c.in, c.dst_code, dst, c.op);
    // The check spans the wider of the destination and source sizes. DT_VD into C therefore
    // compares all 8 copied bytes, and the 0xEE tails show that the copy is never wider than its
    // source.
    const int checked = std::max(n, data_type_size(c.src_code));
    EXPECT_EQ(memcmp(dst, c.out, static_cast<size_t>(checked)), 0)
        << name(c.src_code) << " -> " << name(c.dst_code);
  }
}

TEST(DataType, ArraysUseTheSmallerCount) {
  const int16_t src[5] = {1, 2, 3, 4, 5};
  double dst[3] = {10, 10, 10};
  // Three elements are multiplied into the destination: dst[0] is 10 * 1 and dst[2] is 10 * 3.
  EXPECT_EQ(data_type_convert_array(DT_S, src, 5, DT_D, dst, 3, DT_MUL), 3);
  EXPECT_EQ(dst[0], 10);
  EXPECT_EQ(dst[2], 30);
  int8_t small[5] = {0, 0, 0, 0, 7};
  EXPECT_EQ(data_type_convert_array(DT_S, src, 3, DT_C, small, 5, DT_ASSIGN), 3);
  EXPECT_EQ(small[2], 3);
  // Only min(3, 5) = 3 elements are written, so small[3] and small[4] keep 0 and 7.
  EXPECT_EQ(small[3], 0);
  EXPECT_EQ(small[4], 7);
  // A negative source count and a destination code outside the table both convert nothing.
  EXPECT_EQ(data_type_convert_array(DT_S, src, -2, DT_C, small, 5, DT_ASSIGN), 0);
  EXPECT_EQ(data_type_convert_array(DT_S, src, 3, 12, small, 5, DT_ASSIGN), 0);

  const float a[4] = {1.5f, 2.5f, 3.5f, 4.5f};
  const int8_t b[3] = {2, 2, -2};
  int32_t r[4] = {9, 9, 9, 9};
  // The count is the smallest of 4, 3 and 4, so r[3] keeps 9; each product is computed in L after
  // a's element is truncated.
  EXPECT_EQ(data_type_combine_arrays(DT_F, a, 4, DT_C, b, 3, DT_L, r, 4, DT_MUL), 3);
  EXPECT_EQ(r[0], 2);   // 1.5 -> 1, then * 2
  EXPECT_EQ(r[2], -6);  // 3.5 -> 3, then * -2
  EXPECT_EQ(r[3], 9);
}

TEST(DataType, FindValueComparesAfterConversion) {
  const char text[8] = {'a', 'b', 'c', 0, 'x', 0, 0, 0};
  const char zero = 0;
  // The first zero is at index 3; with a count of 3 the search stops before reaching it.
  EXPECT_EQ(data_type_find_value(DT_C, &zero, DT_C, text, 8), text + 3);  // end of a text
  EXPECT_EQ(data_type_find_value(DT_C, &zero, DT_C, text, 3), nullptr);
  const double values[3] = {1.25, 2.75, 3.0};
  const int32_t three = 3;
  // Elements are converted to the value's type before comparing: 3.0 as L is 3, while 2.75
  // truncates to 2 and 1.25 to 1, so a search for two finds index 1.
  EXPECT_EQ(data_type_find_value(DT_L, &three, DT_D, values, 3), &values[2]);
  const int32_t two = 2;  // 2.75 truncates to 2
  EXPECT_EQ(data_type_find_value(DT_L, &two, DT_D, values, 3), &values[1]);
  EXPECT_EQ(data_type_find_value(-1, &two, DT_D, values, 3), nullptr);
}

TEST(DataType, ErrorContextText) {
  EXPECT_STREQ(error_context_text("chan", "member"), "chan:member");
  EXPECT_STREQ(error_context_text("chan", nullptr), "chan");
  EXPECT_STREQ(error_context_text(nullptr, "member"), "member");
  EXPECT_STREQ(error_context_text(nullptr, nullptr), "");
  const std::string long_name(400, 'n');
  // 400 characters are cut to 255, the most the 256-byte buffer holds before its terminator.
  EXPECT_EQ(strlen(error_context_text(long_name.c_str(), "m")), 255u);
}

}  // namespace
