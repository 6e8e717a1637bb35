/*
 * Table-driven checks of the three real-to-integer conversions: truncation, NaN, infinities and
 * values right at the range edges.
 */
#include "support/util/real_to_int.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(RealToInt, Int32HoldsToTheRangeAndNanIsZero) {
  // 2147483646.9 stays below the saturation cut and truncates to 2147483646; -2147483647.9
  // truncates to -2147483647.
  const struct {
    double v;
    int32_t want;
  } cases[] = {
      {3.99, 3},          {-3.99, -3},          {-0.9, 0},
      {kNan, 0},          {kInf, INT32_MAX},    {-kInf, INT32_MIN},
      {1e20, INT32_MAX},  {-1e20, INT32_MIN},   {2147483647.0, INT32_MAX},
      {2147483646.9, 2147483646}, {-2147483648.0, INT32_MIN}, {-2147483647.9, -2147483647},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.v);
    EXPECT_EQ(real_to_int32_saturated(c.v), c.want);
  }
}

TEST(RealToInt, Int64WithoutAnIntegerIsTheIndefiniteValue) {
  // -9.2e18 lies inside the range (above about -9.223e18) and converts exactly; ±9.3e18 lies
  // outside it.
  const struct {
    double v;
    int64_t want;
  } cases[] = {
      {1.5, 1},
      {-1.5, -1},
      {-9.2e18, -9200000000000000000},
      {kNan, INT64_MIN},
      {kInf, INT64_MIN},
      {-kInf, INT64_MIN},
      {9.3e18, INT64_MIN},
      {-9.3e18, INT64_MIN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.v);
    EXPECT_EQ(real_to_int64_or_indefinite(c.v), c.want);
  }
}

TEST(RealToInt, Int32CheckedTruncatesOrRefuses) {
  // 2147483647.9 and -2147483648.9 still truncate into range; 2147483648.0 and -2147483649.0 are
  // the excluded bounds themselves.
  const struct {
    double v;
    bool ok;
    int32_t want;
  } cases[] = {
      {3.99, true, 3},           {-3.99, true, -3},         {2147483647.9, true, INT32_MAX},
      {-2147483648.9, true, INT32_MIN}, {2147483648.0, false}, {-2147483649.0, false},
      {kNan, false},             {kInf, false},             {-kInf, false},
      {1e20, false},             {-3e9, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.v);
    // Starts at 7 so that a refusal can be seen to leave *out untouched.
    int32_t got = 7;
    EXPECT_EQ(real_to_int32_checked(c.v, &got), c.ok);
    EXPECT_EQ(got, c.ok ? c.want : 7);
  }
}

}  // namespace
