#include "support/util/regexp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "support/util/msg.h"
#include "support/util/msg_capture.h"

namespace {

// Namespace-scope objects because msg_collect_into takes them as template arguments; they outlive
// each test, hence the clearing in SetUp.
std::string fatal_text;
std::string error_text;

// Errors go to hooks that record instead of ending the process.
class Regexp : public ::testing::Test {
 protected:
  void SetUp() override {
    fatal_text.clear();
    error_text.clear();
  }

 private:
  msg_hook_scope<msg_fatal_fn> fatal_{msg_fatal_hook, msg_collect_into<fatal_text, void>};
  msg_hook_scope<msg_print_fn> error_{msg_error_hook, msg_collect_into<error_text>};
};

// Holds the program for one scope; r is null after a failed compile, and free accepts that.
struct compiled {
  explicit compiled(const char* pattern) : r(regexp_compile(pattern)) {}
  ~compiled() { free(r); }
  regexp* r;
};

std::string group(const regexp* r, int n) {
  if (r->startp[n] == nullptr || r->endp[n] == nullptr) return "<none>";
  return std::string(r->startp[n], r->endp[n]);
}

// Groups are checked only on a match. In "((a)|b)*" on "ab" the first pass sets group 2 to "a";
// the second takes b, so group 1 becomes "b" while group 2 keeps "a".
TEST_F(Regexp, MatchesAndSubMatches) {
  struct Case {
    const char* pattern;
    const char* subject;
    const char* whole;  // null: no match
    const char* group1;
    const char* group2;
  } cases[] = {
      {"^ab*c", "abbbc", "abbbc", "<none>", "<none>"},
      {"^ab*c", "ac", "ac", "<none>", "<none>"},
      {"^ab*c", "xac", nullptr, nullptr, nullptr},
      {"a|b|", "zzz", "", "<none>", "<none>"},
      {"a|b|", "", "", "<none>", "<none>"},
      {"", "abc", "", "<none>", "<none>"},
      {"x*(ab|cd)", "xab", "xab", "ab", "<none>"},
      {"x*(ab|cd)", "zcd", "cd", "cd", "<none>"},
      {"[]a]", "x]", "]", "<none>", "<none>"},
      {"[a-]+", "x-a-", "-a-", "<none>", "<none>"},
      {"[^]x]", "]xy", "y", "<none>", "<none>"},
      {"[a-c]+", "xxbcad", "bca", "<none>", "<none>"},
      {"[\x80-\xff]+", "a\xc3\xa9z", "\xc3\xa9", "<none>", "<none>"},
      {"a.c", "abc", "abc", "<none>", "<none>"},
      {"a.c", "ac", nullptr, nullptr, nullptr},
      {"colou?r", "my color", "color", "<none>", "<none>"},
      {"colou?r", "colour", "colour", "<none>", "<none>"},
      {"a$", "ba", "a", "<none>", "<none>"},
      {"a$", "ab", nullptr, nullptr, nullptr},
      {"\\.x", "a.x", ".x", "<none>", "<none>"},
      {"\\.x", "abx", nullptr, nullptr, nullptr},
      {"ab*", "abbbd", "abbb", "<none>", "<none>"},
      {"a*b", "caaab", "aaab", "<none>", "<none>"},
      {"a+", "baaa", "aaa", "<none>", "<none>"},
      {"[0-9]+\\.[0-9]*", "v12.5x", "12.5", "<none>", "<none>"},
      {"(ab)+c", "xababc", "ababc", "ab", "<none>"},
      {"(a|b)*c", "abac", "abac", "a", "<none>"},
      {"((a)|b)*", "ab", "ab", "b", "a"},  // a group keeps its last pass
      {"(a*)b", "xb", "b", "", "<none>"},
      {"(a)(b)?c", "ac", "ac", "a", "<none>"},
      {"(a)|(b)", "b", "b", "<none>", "b"},
      {"(BUTTON|SWITCH) ([^ ]*) ([0-9]+)", "SWITCH gear 2", "SWITCH gear 2", "SWITCH", "gear"},
      {"^EVENT.*done$", "EVENT load done", "EVENT load done", "<none>", "<none>"},
      {"^EVENT.*done$", "EVENT load done!", nullptr, nullptr, nullptr},
      {"(ab)*", "ababx", "abab", "ab", "<none>"},
      {"x(a+)?y", "xy", "xy", "<none>", "<none>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " on " + c.subject);
    compiled p(c.pattern);
    // ASSERT stops the whole test on a failed compile and prints the fatal message that explains
    // it.
    ASSERT_NE(p.r, nullptr) << fatal_text;
    const int matched = regexp_execute(p.r, c.subject);
    EXPECT_EQ(matched, c.whole ? 1 : 0);
    // Testing c.whole as well avoids building a string from null when a case that should fail
    // matches anyway.
    if (matched && c.whole) {
      EXPECT_EQ(group(p.r, 0), c.whole);
      EXPECT_EQ(group(p.r, 1), c.group1);
      EXPECT_EQ(group(p.r, 2), c.group2);
    }
  }
  EXPECT_EQ(fatal_text, "");
  EXPECT_EQ(error_text, "");
}

// Every expected message gets the "regexp(3): " prefix. Nine groups compile and ten do not; 32755
// ordinary characters are the longest pattern that fits, and one more fails as too big.
TEST_F(Regexp, CompileErrors) {
  const std::string ten_groups = "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)";
  struct Case {
    std::string pattern;
    const char* message;  // null: compiles
  } cases[] = {
      {"(a)(b)(c)(d)(e)(f)(g)(h)(i)", nullptr},
      {ten_groups, "too many ()"},
      {"a**", "nested *?+"},
      {"a*?", "nested *?+"},
      {"(a*)*", "*+ operand could be empty"},
      {"(a|)+", "*+ operand could be empty"},
      {"^*", "*+ operand could be empty"},
      {"(a*)?", nullptr},
      {"*a", "?+* follows nothing"},
      {"a|*", "?+* follows nothing"},
      {"(+)", "?+* follows nothing"},
      {"[z-a]", "invalid [] range"},
      {"[a-a]", nullptr},
      {"[abc", "unmatched []"},
      {"[^]", "unmatched []"},
      {"(abc", "unmatched ()"},
      {"abc)", "unmatched ()"},
      {"a\\", "trailing \\"},
      {"()", nullptr},
      {std::string(32755, 'a'), nullptr},  // a program of 32766 bytes
      {std::string(32756, 'a'), "regexp too big"},
      {std::string(20000, '['), "unmatched []"},
      {std::string(20000, ')'), "unmatched ()"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern.substr(0, 40));
    // Cleared per case so each comparison sees only that pattern's message.
    fatal_text.clear();
    compiled p(c.pattern.c_str());
    if (c.message == nullptr) {
      EXPECT_NE(p.r, nullptr);
      EXPECT_EQ(fatal_text, "");
    } else {
      EXPECT_EQ(p.r, nullptr);
      EXPECT_EQ(fatal_text, std::string("regexp(3): ") + c.message);
    }
  }
  fatal_text.clear();
  EXPECT_EQ(regexp_compile(nullptr), nullptr);
  EXPECT_EQ(fatal_text, "regexp(3): NULL argument");
}

// With "b" in front, the match starts one character in and spans all 32755 characters; a subject
// of only 100 a's between two b's cannot match.
TEST_F(Regexp, LongestProgramStillMatches) {
  const std::string text(32755, 'a');
  compiled p(text.c_str());
  ASSERT_NE(p.r, nullptr);
  EXPECT_EQ(regexp_execute(p.r, ("b" + text).c_str()), 1);
  EXPECT_EQ(p.r->endp[0] - p.r->startp[0], 32755);
  EXPECT_EQ(regexp_execute(p.r, ("b" + text.substr(0, 100) + "b").c_str()), 0);
}

// "x*ab?c" requires only "c" because b is optional; "abc" gets start_char 'a' and no must; "^ab"
// sets anchored and leaves start_char 0.
TEST_F(Regexp, ShortcutsOnlyUseWhatEveryMatchNeeds) {
  struct Case {
    const char* pattern;
    const char* must;
    char start;
    char anchored;
  } cases[] = {
      {"x*abc", "abc", 0, 0},     {"x*ab(cd)ef", "ef", 0, 0}, {"x*(ab|cd)", nullptr, 0, 0},
      {"x*ab?c", "c", 0, 0},      {"abc", nullptr, 'a', 0},   {"^ab", nullptr, 0, 1},
      {"a|b", nullptr, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    compiled p(c.pattern);
    ASSERT_NE(p.r, nullptr);
    if (c.must == nullptr) {
      EXPECT_EQ(p.r->must, nullptr);
    } else {
      ASSERT_NE(p.r->must, nullptr);
      EXPECT_EQ(std::string(p.r->must, static_cast<size_t>(p.r->must_length)), c.must);
    }
    EXPECT_EQ(p.r->start_char, c.start);
    EXPECT_EQ(p.r->anchored, c.anchored);
  }
  // Without its required text a subject is refused before any work; a
  // subject that would otherwise take exponential time shows it.
  compiled p("(a|aa)*c");
  EXPECT_EQ(regexp_execute(p.r, std::string(5000, 'a').c_str()), 0);
  EXPECT_EQ(error_text, "");
}

TEST_F(Regexp, ExecuteErrors) {
  compiled p("abc");
  EXPECT_EQ(regexp_execute(nullptr, "abc"), 0);
  EXPECT_EQ(fatal_text, "regexp(3): NULL parameter");
  fatal_text.clear();
  EXPECT_EQ(regexp_execute(p.r, nullptr), 0);
  EXPECT_EQ(fatal_text, "regexp(3): NULL parameter");
  fatal_text.clear();
  // Overwriting the magic byte makes the program fail the check that runs before matching.
  p.r->program[0] = 0;
  EXPECT_EQ(regexp_execute(p.r, "abc"), 0);
  EXPECT_EQ(fatal_text, "regexp(3): corrupted program");
}

// "(b+)c" on "abbbc" gives "bbbc" as the whole match and "bbb" as group 1. In the cases below "\x"
// keeps both characters, "\2" is empty because there is no second group, and a trailing backslash
// is copied.
TEST_F(Regexp, Substitution) {
  compiled p("(b+)c");
  ASSERT_EQ(regexp_execute(p.r, "abbbc"), 1);
  struct Case {
    const char* source;
    const char* result;
  } cases[] = {
      {"<\\1>", "<bbb>"}, {"\\&", "&"},     {"&", "bbbc"},   {"\\0!", "bbbc!"},
      {"\\\\", "\\"},     {"\\x", "\\x"},   {"[\\2]", "[]"}, {"end\\", "end\\"},
  };
  for (const Case& c : cases) {
    char out[64];
    EXPECT_EQ(regsub(p.r, c.source, out, sizeof out), 0) << c.source;
    EXPECT_STREQ(out, c.result) << c.source;
  }
  EXPECT_EQ(fatal_text, "");

  // A destination too small gets what fits, terminated, and a message.
  char small[4];
  // "<bbb>" needs six bytes with its terminator; four leave room for "<bb", so -1 is returned and
  // the message goes to the error hook, not the fatal one.
  EXPECT_EQ(regsub(p.r, "<\\1>", small, sizeof small), -1);
  EXPECT_STREQ(small, "<bb");
  EXPECT_NE(error_text.find("regexp(3):"), std::string::npos);

  char out[16];
  EXPECT_EQ(regsub(nullptr, "&", out, sizeof out), -1);
  EXPECT_EQ(fatal_text, "regexp(3): NULL parm to regsub");
  fatal_text.clear();
  // Damages the magic byte, so regsub refuses before reading the match.
  p.r->program[0] = 1;
  EXPECT_EQ(regsub(p.r, "&", out, sizeof out), -1);
  EXPECT_EQ(fatal_text, "regexp(3): damaged regexp fed to regsub");
}

TEST_F(Regexp, HostileSubjectsNeitherHangNorOverflow) {
  // Exponential backtracking is cut off with a message.
  compiled exp("(a|aa)*c");
  // The trailing c passes the required-text check, so unlike the 5000-character case the
  // backtracking really happens and hits the bound.
  const std::string many_a = std::string(60, 'a') + "bc";
  EXPECT_EQ(regexp_execute(exp.r, many_a.c_str()), 0);
  EXPECT_NE(error_text.find("match abandoned"), std::string::npos);
  error_text.clear();

  // Nested repeats whose every try scans the rest of the subject: the
  // characters scanned count as work too, so the match is given up instead
  // of running for seconds below the step bound. (Found by the fuzz target;
  // the subject is the pattern itself.)
  const std::string nested = std::string("(.*(.*[^a-y]+a`x?yAy)M\xbaT\xf5)Ma") + std::string(112, '\x12') +
                             std::string(20, '\x04') + std::string(5, '\x12') + "*\xa7YTy";
  compiled scans(nested.c_str());
  ASSERT_NE(scans.r, nullptr);
  EXPECT_EQ(regexp_execute(scans.r, nested.c_str()), 0);
  EXPECT_NE(error_text.find("match abandoned"), std::string::npos);
  error_text.clear();

  // A loop over a long subject keeps its choices on the heap, not the stack.
  compiled loop("^(ab)*$");
  std::string pairs;
  for (int i = 0; i < 100000; ++i) pairs += "ab";
  // 100000 pairs are 200000 characters; group 1 holds the last pass.
  EXPECT_EQ(regexp_execute(loop.r, pairs.c_str()), 1);
  EXPECT_EQ(group(loop.r, 1), "ab");
  EXPECT_EQ(loop.r->endp[0] - loop.r->startp[0], 200000);
  EXPECT_EQ(error_text, "");

  // Far more than any sane subject: given up, never a crash.
  pairs.clear();
  for (int i = 0; i < 1000000; ++i) pairs += "ab";
  // Ten times longer than the case above; the work bound ends it with a message on the error hook.
  EXPECT_EQ(regexp_execute(loop.r, pairs.c_str()), 0);
  EXPECT_NE(error_text.find("match abandoned"), std::string::npos);
}

TEST_F(Regexp, RandomPatternsAreSafe) {
  // A fixed seed makes any failure reproducible. Patterns of up to 11 characters are drawn mostly
  // from metacharacters, subjects of up to 15 from "ab-]".
  std::mt19937 rng(12345);
  const char alphabet[] = "ab()|*+?[]^$.\\-";
  for (int i = 0; i < 20000; ++i) {
    std::string pattern, subject;
    const int plen = static_cast<int>(rng() % 12);
    for (int k = 0; k < plen; ++k) pattern += alphabet[rng() % (sizeof alphabet - 1)];
    const int slen = static_cast<int>(rng() % 16);
    for (int k = 0; k < slen; ++k) subject += "ab-]"[rng() % 4];
    regexp* r = regexp_compile(pattern.c_str());
    if (r != nullptr) {
      if (regexp_execute(r, subject.c_str())) {
        // Only invariants are checked: a match has a start no later than its end, and regsub
        // writes within the 64 bytes.
        ASSERT_NE(r->startp[0], nullptr) << pattern;
        ASSERT_LE(r->startp[0], r->endp[0]) << pattern;
        char out[64];
        regsub(r, "&\\1\\2", out, sizeof out);
      }
      free(r);
    }
  }
  // Syntax messages are expected from random patterns; these three words would point to a broken
  // program or interpreter instead.
  EXPECT_EQ(fatal_text.find("corrupt"), std::string::npos) << fatal_text;
  EXPECT_EQ(fatal_text.find("internal"), std::string::npos) << fatal_text;
  EXPECT_EQ(fatal_text.find("foulup"), std::string::npos) << fatal_text;
}

}  // namespace
