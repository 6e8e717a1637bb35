/*
 * Exercises the growable string gstr and the short-string record sstr through their public calls:
 * capacity after set, append and reserve, arguments that point into the string's own text, inline
 * against heap storage, and handing text over to the caller. Each test that reads
 * mem_current_usage at both ends expects every block it made to be given back.
 */
#include "support/util/gstr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/util/mem.h"

namespace {

TEST(Gstr, SetReserveAndAppendFollowTheCapacityRules) {
  const int32_t before = mem_current_usage();
  gstr* s = gstr_set(nullptr, nullptr);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->capacity, 8u);
  EXPECT_STREQ(s->text, "");
  const std::string hundred(100, 'x');
  s = gstr_append(s, hundred.c_str());
  EXPECT_EQ(s->capacity, 110u);  // (0 + 100 + 1) + 9
  EXPECT_EQ(s->text, hundred);
  // The null result is not stored into s, so s still holds the string whose text is checked next.
  EXPECT_EQ(gstr_append(s, nullptr), nullptr);  // string left alone
  EXPECT_EQ(s->text, hundred);

  s = gstr_set(s, "abc");
  EXPECT_EQ(s->capacity, 110u);  // big enough: kept
  EXPECT_STREQ(s->text, "abc");
  s = gstr_append_char(s, 'd');
  EXPECT_STREQ(s->text, "abcd");
  // The source overlaps the destination here and in the append below, so these lines expect the
  // text to be read before the block is written or given up.
  s = gstr_set(s, s->text + 1);  // a tail of its own text
  EXPECT_STREQ(s->text, "bcd");
  s = gstr_append(s, s->text);   // its own text, while the block is replaced
  EXPECT_STREQ(s->text, "bcdbcd");

  s = gstr_reserve(s, 50);
  EXPECT_STREQ(s->text, "bcdbcd");  // capacity sufficed: text kept
  // The test expects reserve to drop the text when the block must grow, so a caller that needs the
  // text must copy it first.
  s = gstr_reserve(s, 500);
  EXPECT_GE(s->capacity, 500u);
  EXPECT_STREQ(s->text, "");        // replaced: text dropped
  gstr_free(s);
  gstr_free(nullptr);

  // A null string is a valid start for append, which the next test relies on by beginning its loop
  // with s null.
  gstr* fresh = gstr_append(nullptr, "hello");
  EXPECT_EQ(fresh->capacity, 14u);  // length + 9
  EXPECT_STREQ(fresh->text, "hello");
  gstr_free(fresh);
  EXPECT_EQ(mem_current_usage(), before);
}

TEST(Gstr, BuildingLongTextsACharacterAtATimeStaysLinear) {
  gstr* s = nullptr;
  size_t replaced = 0, capacity = 0;
  for (int i = 0; i < 100000; ++i) {
    // i equals the text length at each step, since the loop adds one byte per pass.
    s = gstr_append_n(s, static_cast<size_t>(i), "y", 1);
    if (s->capacity != capacity) ++replaced, capacity = s->capacity;
  }
  EXPECT_EQ(strlen(s->text), 100000u);
  // Doubling from a capacity near 10 reaches 100000 in about 14 steps, while growth by a fixed few
  // bytes would need thousands, so the bound of 40 tells the two apart.
  EXPECT_LT(replaced, 40u);  // the block at least doubles each time
  gstr_free(s);
}

TEST(Sstr, ShortTextsInlineLongOnTheHeap) {
  const int32_t before = mem_current_usage();
  sstr a{}, b{}, c{};
  EXPECT_STREQ(sstr_set(&a, "123456789"), "123456789");
  EXPECT_EQ(a.is_inline, 1);
  EXPECT_EQ(sstr_text(&a), a.text);
  EXPECT_STREQ(sstr_set(&b, "1234567890"), "1234567890");
  EXPECT_EQ(b.is_inline, 0);
  EXPECT_EQ(sstr_text(&b), b.heap);
  EXPECT_EQ(sstr_set(&c, nullptr), nullptr);
  EXPECT_EQ(sstr_text(&c), nullptr);
  EXPECT_EQ(sstr_text(nullptr), nullptr);

  // Taken texts are freed with strlen + 1 as the size, which the final usage check expects to
  // match their allocation.
  char* taken = sstr_take_text(&b);  // ownership passes: the record forgets it
  EXPECT_STREQ(taken, "1234567890");
  sstr_free(&b);                     // nothing left to free
  mem_free(taken, strlen(taken) + 1);
  // For an inline record the test expects a separate copy rather than the record's own buffer.
  char* copy = sstr_take_text(&a);
  EXPECT_NE(copy, a.text);
  EXPECT_STREQ(copy, "123456789");
  mem_free(copy, strlen(copy) + 1);

  sstr_set(&b, "a longer token text");
  sstr_free(&b);
  sstr_free(&b);  // twice is harmless
  sstr_free(&a);
  sstr_free(nullptr);
  EXPECT_EQ(mem_current_usage(), before);
}

}  // namespace
