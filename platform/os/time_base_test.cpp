/*
 * Tests the time base against a fake millisecond clock. Each test installs fake_clock and resets
 * the base, so its first KX_get_time is the zero point. It then moves fake_ms by hand to check
 * readings, carry and borrow, ordering, and the elapsed test.
 */
#include "platform/os/time_base.h"

#include <gtest/gtest.h>

namespace {

// The fake clock's reading in milliseconds; tests move it forward to make time pass.
int64_t fake_ms = 0;
int64_t fake_clock() { return fake_ms; }

class TimeBase : public ::testing::Test {
 protected:
  void SetUp() override {
    // Keeps the clock it replaced so that TearDown can put it back.
    previous_ = KX_set_tick_source(fake_clock);
    KX_reset_time_base();
  }
  void TearDown() override {
    KX_set_tick_source(previous_);
    KX_reset_time_base();
  }
  KX_tick_source previous_ = nullptr;
};

time_val tv(int32_t sec, int32_t usec) { return time_val{sec, usec}; }

TEST_F(TimeBase, CountsFromTheFirstCall) {
  // Any starting value reads as 0.0, because time counts from the first call; 1500 ms later it
  // reads as 1 s and 500000 us.
  fake_ms = 123456789;  // whatever the machine's uptime is
  time_val t;
  KX_get_time(&t);
  EXPECT_EQ(t.sec, 0);
  EXPECT_EQ(t.usec, 0);
  fake_ms += 1500;
  KX_get_time(&t);
  EXPECT_EQ(t.sec, 1);
  EXPECT_EQ(t.usec, 500000);
}

TEST_F(TimeBase, StaysMonotonicAcrossTheSigned32BitTickLimit) {
  fake_ms = INT32_MAX - 500;
  time_val t;
  KX_get_time(&t);
  // From INT32_MAX - 500 to INT32_MAX + 1200 is 1700 ms, read as 1 s and 700000 us.
  fake_ms += 1700;  // the 32-bit tick would have wrapped negative here
  KX_get_time(&t);
  EXPECT_EQ(t.sec, 1);
  EXPECT_EQ(t.usec, 700000);
}

TEST_F(TimeBase, ArithmeticCarriesAndBorrows) {
  time_val r;
  time_val a = tv(0, 400000), b = tv(0, 600000);
  KX_time_add(&a, &b, &r);
  EXPECT_EQ(r.sec, 1);
  EXPECT_EQ(r.usec, 0);
  a = tv(5, 100);
  b = tv(2, 200);
  KX_time_subtract(&a, &b, &r);
  EXPECT_EQ(r.sec, 2);
  EXPECT_EQ(r.usec, 999900);
}

TEST_F(TimeBase, CompareOrdersSecondsThenMicroseconds) {
  struct { time_val a, b; int want; } cases[] = {
      {tv(1, 0), tv(2, 0), -1}, {tv(2, 0), tv(1, 999999), 1}, {tv(3, 5), tv(3, 5), 0},
      {tv(3, 4), tv(3, 5), -1}, {tv(3, 6), tv(3, 5), 1},
  };
  for (const auto& c : cases) EXPECT_EQ(KX_time_compare(&c.a, &c.b), c.want);
}

TEST_F(TimeBase, ElapsedWhenTheDeadlineIsNotLaterThanNow) {
  // The deadline is start plus ms. For 4 s plus INT32_MAX ms it is 2147487.647 s, so now at
  // 2000000 s is not elapsed and now at 2147488 s is.
  struct { time_val start, now; int32_t ms; bool want; } cases[] = {
      {tv(0, 999000), tv(1, 0), 1, true},
      {tv(0, 999000), tv(0, 999999), 1, false},
      {tv(4, 0), tv(4, 0), 0, true},
      {tv(4, 1), tv(4, 0), 0, false},
      {tv(1, 500000), tv(3, 999999), 2500, false},
      {tv(1, 500000), tv(4, 0), 2500, true},
      // Periods at the ends of their type: no overflow, the plain answer.
      {tv(4, 0), tv(4, 0), INT32_MIN, true},
      {tv(4, 0), tv(0, 0), -3000000, true},
      {tv(4, 0), tv(2000000, 0), INT32_MAX, false},
      {tv(4, 0), tv(2147488, 0), INT32_MAX, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(KX_time_elapsed(&c.start, &c.now, c.ms), c.want)
        << c.start.sec << "." << c.start.usec << " + " << c.ms << "ms vs " << c.now.sec << "." << c.now.usec;
}

}  // namespace
