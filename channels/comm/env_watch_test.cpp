// The watched variable must read as getenv reads it after every way a
// program can change its environment between two reads.
#include "channels/comm/env_watch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// The variable every watch here follows; SetUp unsets it, so each test starts with it absent.
constexpr const char* watched = "KIVO_ENV_WATCH_TEST";

// Strings handed to putenv stay alive and editable for the whole binary.
char put_value[] = "KIVO_ENV_WATCH_TEST=put";
// Sized for the later renames in place: 22 characters and a null, so strcpy of
// KIVO_ENV_WATCH_TEST=xx, also 22 characters, fills it exactly and the shorter strings fit.
char put_other[] = "KIVO_ENV_WATCH_OTHER=x";

// Quotes a value, so that an empty value and an unset variable read differently in a failure
// message.
std::string shown(const char* value) { return value ? std::string("\"") + value + "\"" : "(unset)"; }

class EnvWatchTest : public ::testing::Test {
 protected:
  // Copies each entry as text, so that TearDown can rebuild the environment after clearenv and
  // after strings edited in place.
  void SetUp() override {
    for (char** e = environ; e && *e; ++e) saved_.emplace_back(*e);
    unsetenv(watched);
    unsetenv("KIVO_ENV_WATCH_OTHER");
    unsetenv("KIVO_ENV_WATCH_MORE");
  }
  // Drops whatever the test left, put strings included, and sets each saved entry back, so one
  // test does not see another's changes.
  void TearDown() override {
    clearenv();
    for (const std::string& entry : saved_) {
      const size_t at = entry.find('=');
      setenv(entry.substr(0, at).c_str(), entry.c_str() + at + 1, 1);
    }
  }
  std::vector<std::string> saved_;
};

TEST_F(EnvWatchTest, EveryChangeBetweenTwoReadsIsSeen) {
  struct step {
    const char* what;
    std::function<void()> change;
  };
  // Each step builds on the state the one before left, so their order matters: the absent reads
  // depend on which entry was last, and the put steps rely on put_value and put_other still being
  // in the environment. In the edit in place, sizeof put_value is 24, so index 22 is the final t
  // of put and the value reads puT.
  const step steps[] = {
      {"unset at first", [] {}},
      {"set", [] { setenv(watched, "one", 1); }},
      {"set again, same value", [] { setenv(watched, "one", 1); }},
      {"new value", [] { setenv(watched, "two", 1); }},
      {"back to an earlier value", [] { setenv(watched, "one", 1); }},
      {"setenv without overwrite keeps it", [] { setenv(watched, "three", 0); }},
      {"another variable set after it", [] { setenv("KIVO_ENV_WATCH_OTHER", "a", 1); }},
      {"unset while not last", [] { unsetenv(watched); }},
      {"set again, now last", [] { setenv(watched, "four", 1); }},
      {"another variable before it unset", [] { unsetenv("KIVO_ENV_WATCH_OTHER"); }},
      {"unset while last", [] { unsetenv(watched); }},
      {"unset twice", [] { unsetenv(watched); }},
      {"another variable removed, one added", [] {
         setenv("KIVO_ENV_WATCH_OTHER", "b", 1);
         unsetenv("KIVO_ENV_WATCH_OTHER");
         setenv("KIVO_ENV_WATCH_MORE", "c", 1);
       }},
      {"another variable removed and ours set: as many entries as before", [] {
         // Removing one entry and appending ours keeps the entry count, so the end of the array
         // stays where it was and only the entry before it, now ours, shows the change.
         unsetenv("KIVO_ENV_WATCH_MORE");
         setenv(watched, "eight", 1);
       }},
      {"unset once more", [] { unsetenv(watched); }},
      {"one removed, ours and another added", [] {
         // One entry fewer and two more: the end moves by one, and ours is no longer last.
         unsetenv("KIVO_ENV_WATCH_MORE");
         setenv(watched, "five", 1);
         setenv("KIVO_ENV_WATCH_MORE", "d", 1);
       }},
      {"put", [] { putenv(put_value); }},
      {"put string edited in place", [] { put_value[sizeof put_value - 2] = 'T'; }},
      {"put string renamed in place", [] { put_value[0] = 'X'; }},
      {"another string put", [] { putenv(put_other); }},
      {"the other string, last, renamed in place to ours", [] { strcpy(put_other, "KIVO_ENV_WATCH_TEST=xx"); }},
      {"that string cut short to a part of our name", [] { strcpy(put_other, "KIVO_ENV_WATCH_T"); }},
      {"and grown back to ours", [] { strcpy(put_other, "KIVO_ENV_WATCH_TEST=y"); }},
      {"cleared", [] { clearenv(); }},
      {"set into an empty environment", [] { setenv(watched, "six", 1); }},
      {"cleared again", [] { clearenv(); }},
      {"another variable into an empty environment", [] { setenv("KIVO_ENV_WATCH_OTHER", "e", 1); }},
      {"ours after it", [] { setenv(watched, "seven", 1); }},
  };
  // One watch for all steps, so each read starts from what the step before left it holding.
  env_watch watch(watched);
  for (const step& s : steps) {
    s.change();
    // Twice: the first read may scan, the second takes what it kept.
    EXPECT_EQ(shown(watch.value()), shown(getenv(watched))) << s.what;
    EXPECT_EQ(shown(watch.value()), shown(getenv(watched))) << s.what << ", read again";
  }
}

// The array edited in place, as the C library does when one entry goes and
// another comes without the array moving (an allocator may move it or not).
TEST_F(EnvWatchTest, EntriesChangedInTheSameArrayAreSeen) {
  char other[] = "KIVO_ENV_WATCH_OTHER=a";
  char more[] = "KIVO_ENV_WATCH_MORE=c";
  char ours[] = "KIVO_ENV_WATCH_TEST=eight";
  char ours_too[] = "KIVO_ENV_WATCH_TEST=nine";
  // Two spare nulls: entries can be added at index 1 and 2 while index 3 stays the terminator.
  char* array[4] = {other, more, nullptr, nullptr};
  char** const saved = environ;
  // The watch and getenv both read environ, so both now look at this array.
  environ = array;
  struct step {
    const char* what;
    std::function<void()> change;
  };
  const step steps[] = {
      {"absent", [] {}},
      {"the last entry gone and ours come in its place", [&] { array[1] = ours; }},
      {"ours replaced by another string of it", [&] { array[1] = ours_too; }},
      {"ours gone", [&] { array[1] = nullptr; }},
      {"ours come again", [&] { array[1] = ours; }},
      {"the entry before it gone, ours moved up", [&] {
         array[0] = ours;
         array[1] = nullptr;
       }},
      {"another come after it", [&] { array[1] = more; }},
      {"ours moved behind another", [&] {
         array[0] = other;
         array[1] = ours;
         array[2] = nullptr;
       }},
      // A shorter array at the same address: what lies past its end is no
      // longer the environment, even where ours was.
      {"the array cut short before ours, which lingers past the end", [&] { array[0] = nullptr; }},
      {"ours first again", [&] { array[0] = ours; }},
  };
  env_watch watch(watched);
  for (const step& s : steps) {
    s.change();
    EXPECT_EQ(shown(watch.value()), shown(getenv(watched))) << s.what;
    EXPECT_EQ(shown(watch.value()), shown(getenv(watched))) << s.what << ", read again";
  }
  // Restores the process environment before the local array goes out of scope; a failed EXPECT
  // does not return early, so this line is reached.
  environ = saved;
}

}  // namespace
