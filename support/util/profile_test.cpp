/*
 * Checks the profile rules against one sample text, and checks that a missing file and a named
 * pipe both come back as an empty profile.
 */
#include "support/util/profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <string>

#include "support/osi/temp_dir_test_support.h"
#include "support/util/msg_capture.h"

namespace {

// Each line exercises one rule: a key before any section, CR LF, padded names, a quoted value,
// numbers with trailing junk or overflow, a line without '=', a second key differing only in case,
// a header without ']' whose key is lost, a padded header, an empty value and an empty name.
const char kProfile[] =
    "; channels linked by the local exchange\n"
    "key=before any section\n"
    "[alpha$DDE]\r\n"
    "  Engine$Server = beta  \r\n"
    "Engine$topic=\"Engine%Panel\"\n"
    "Engine$nbmembers=3\n"
    "Engine$1$index=-1\n"
    "Engine$2$index=12abc\n"
    "Engine$3$index=99999999999\n"
    "no equals sign here\n"
    "engine$server=second of two\n"
    "[broken\n"
    "lost=1\n"
    "[ Other ]\n"
    "empty=\n"
    "=no name\n";

TEST(Profile, SectionsAndKeysIgnoreCaseAndValuesLoseBlanksAndQuotes) {
  const profile_file p = profile_parse(kProfile, sizeof kProfile - 1);
  char text[64];
  struct text_case {
    const char *section, *key, *expected;
  };
  // Every row is read with "default" as the fallback, so a key that must not exist shows up as
  // "default".
  const text_case texts[] = {
      {"ALPHA$dde", "engine$SERVER", "beta"},   // case, blanks and CR LF; the first of two keys
      {"alpha$DDE", "Engine$topic", "Engine%Panel"},
      {"Other", "empty", ""},
      {"alpha$DDE", "key", "default"},          // before any section: not in one
      {"broken", "lost", "default"},            // a section without ']' holds nothing
      {"alpha$DDE", "missing", "default"},
      {"nowhere", "Engine$topic", "default"},
      {nullptr, "Engine$topic", "default"},
  };
  for (const text_case& c : texts) {
    profile_get_string(p, c.section, c.key, "default", text, sizeof text);
    EXPECT_STREQ(text, c.expected) << (c.section ? c.section : "(null)") << " " << c.key;
  }
  // Seven bytes hold six characters and the terminator.
  EXPECT_EQ(profile_get_string(p, "alpha$DDE", "Engine$topic", "", text, 7), 6u) << "cut to the buffer";
  EXPECT_STREQ(text, "Engine");

  EXPECT_EQ(profile_get_int(p, "alpha$dde", "engine$nbmembers", 0), 3);
  EXPECT_EQ(profile_get_int(p, "alpha$DDE", "Engine$1$index", 0), -1);
  EXPECT_EQ(profile_get_int(p, "alpha$DDE", "Engine$2$index", 0), 12);
  // 99999999999 is above INT32_MAX and is clamped to it.
  EXPECT_EQ(profile_get_int(p, "alpha$DDE", "Engine$3$index", 0), INT32_MAX);
  // "beta" holds no digits, so the answer is 0 and not the fallback 5.
  EXPECT_EQ(profile_get_int(p, "alpha$DDE", "Engine$server", 5), 0) << "no number";
  EXPECT_EQ(profile_get_int(p, "alpha$DDE", "Engine$4$index", -1), -1) << "missing";
}

TEST(Profile, AMissingFileIsAnEmptyProfile) {
  profile_file p;
  // Filled beforehand, so the test shows that a failed read still empties the profile.
  p.sections["x"]["y"] = "z";
  EXPECT_FALSE(profile_read("/nonexistent/KIVO.INI", &p));
  EXPECT_TRUE(p.sections.empty());
  EXPECT_TRUE(profile_parse(nullptr, 5).sections.empty());
}

// The profile is read when a peer's channel is linked: a pipe there would
// hold the loop until a writer came.
TEST(Profile, APipeIsNamedAndReadAsAnEmptyProfile) {
  temp_dir_for_tests dir{"profile"};
  const std::string path = dir.path() + "/KIVO.INI";
  // A named pipe at the path: profile_read must refuse it, not block, and report it through the
  // error hook.
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  msg_capture errors{msg_error_hook};
  profile_file p;
  EXPECT_FALSE(profile_read(path.c_str(), &p));
  EXPECT_TRUE(p.sections.empty());
  EXPECT_EQ(errors.text(), path + " cannot be read (it is a named pipe); it is taken as missing\n");
}

}  // namespace
