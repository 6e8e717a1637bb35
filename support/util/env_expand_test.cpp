/*
 * Checks expansion against the process environment itself: setenv creates the names each case
 * uses, so no outside variable affects the results. The 5000-character value forces the buffer to
 * grow well past its 128-byte steps.
 */
#include "support/util/env_expand.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(EnvExpand, ReplacesNamesFromTheEnvironment) {
  setenv("KX_TEST_DIR", "/data", 1);
  setenv("KX_TEST_EMPTY", "", 1);
  const std::string big(5000, 'v');
  setenv("KX_TEST_BIG", big.c_str(), 1);
  struct { const char* in; std::string out; } cases[] = {
      {"$KX_TEST_DIR/x", "/data/x"},
      {"a$KX_TEST_DIR$KX_TEST_DIR", "a/data/data"},
      {"$KX_TEST_EMPTY.cha", ".cha"},
      {"no references", "no references"},
      {"cost $ 5 $", "cost $ 5 $"},  // a '$' without a name stays
      {"$KX_TEST_BIG;$KX_TEST_DIR", big + ";/data"},
  };
  for (const auto& c : cases) {
    // A non-null start value, so the check below shows that a successful call reset the name to
    // null.
    char* name = reinterpret_cast<char*>(1);
    const char* out = kx_expand_env_vars(c.in, &name);
    ASSERT_NE(out, nullptr) << c.in;
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(name, nullptr);
  }
  EXPECT_EQ(kx_expand_env_vars("", nullptr), nullptr);
  EXPECT_EQ(kx_expand_env_vars(nullptr, nullptr), nullptr);
  unsetenv("KX_TEST_BIG");
}

TEST(EnvExpand, UndefinedNameIsHandedBack) {
  setenv("KX_TEST_DIR", "/data", 1);
  unsetenv("KX_TEST_UNSET");
  char* name = nullptr;
  EXPECT_EQ(kx_expand_env_vars("$KX_TEST_DIR/$KX_TEST_UNSET/y", &name), nullptr);
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(name, "KX_TEST_UNSET");
  EXPECT_EQ(kx_expand_env_vars("$KX_TEST_UNSET", nullptr), nullptr);
}

}  // namespace
