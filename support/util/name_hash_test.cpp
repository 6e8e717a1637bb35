#include "support/util/name_hash.h"

#include <gtest/gtest.h>

namespace {

TEST(NameHash, KnownBuckets) {
  struct { const char* name; int bucket; } cases[] = {
      {"", 0}, {"A", 2}, {"AB", 6}, {"MAIN", 53},
      // A byte of 128 or more counts negative: -23 * 0xAD75D821 >> 26.
      {"\xe9", 26},
      // The fifth character starts the shift cycle again.
      {"ABCDE", 25},
  };
  for (const auto& c : cases) EXPECT_EQ(KX_name_hash(c.name), c.bucket) << c.name;
}

TEST(NameHash, EveryBucketIsReachable) {
  bool seen[KX_NAME_HASH_BUCKETS] = {};
  char name[3] = {};
  for (int a = 'A'; a <= 'z'; ++a) {
    for (int b = 'A'; b <= 'z'; ++b) {
      name[0] = static_cast<char>(a);
      name[1] = static_cast<char>(b);
      const int h = KX_name_hash(name);
      ASSERT_GE(h, 0);
      ASSERT_LT(h, KX_NAME_HASH_BUCKETS);
      seen[h] = true;
    }
  }
  for (int i = 0; i < KX_NAME_HASH_BUCKETS; ++i) EXPECT_TRUE(seen[i]) << i;
}

}  // namespace
