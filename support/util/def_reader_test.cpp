#include "support/util/def_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "support/util/mem.h"
#include "support/util/msg_capture.h"

namespace {

class DefReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    usage_before_ = mem_current_usage();
  }
  void TearDown() override {
    me_free_definitions();
    me_set_limits_for_tests(0, 0);
    me_set_file_limit_for_tests(0);
    EXPECT_EQ(mem_current_usage(), usage_before_) << "definitions or buffers leaked";
  }
  // Every line the reader returns for the text.
  static std::vector<std::string> read_all(const std::string& text, bool skip_blank = true) {
    std::vector<std::string> lines;
    FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    while (const char* line = me_read_line(f, skip_blank)) lines.push_back(line);
    fclose(f);
    return lines;
  }
  msg_capture errors_{msg_error_hook};
  const std::string& errors = errors_.text();
  int32_t usage_before_ = 0;
};

using Lines = std::vector<std::string>;

TEST_F(DefReaderTest, DefinitionsExpandLongestNameFirst) {
  EXPECT_EQ(read_all("set BASE = /data\n"
                     "out = $BASE/x\n"
                     "set A = 1\n"
                     "set AB = 2\n"
                     "$AB $A\n"
                     "set A=3\n"
                     "$AB $A\n"
                     "set P = two words  \n"
                     "[$P]\n"
                     "$UNDEFINED.cha\n"),
            (Lines{"out = /data/x", "2 1", "2 3", "[two words  ]", "UNDEFINED.cha"}));
  EXPECT_EQ(me_line_number(), 10);
  // Definitions outlive the file they came from.
  EXPECT_EQ(read_all("$BASE\n"), (Lines{"/data"}));
  EXPECT_EQ(me_line_number(), 11);
}

TEST_F(DefReaderTest, ContinuationCommentsAndBlankLines) {
  EXPECT_EQ(read_all("first \\\n"
                     "  second\n"
                     "value # comment\n"
                     "# only a comment\n"
                     "   \t\n"
                     "\n"
                     "a\\b\n"
                     "# comment \\\n"
                     "continued comment\n"
                     "crlf\r\n"
                     "set W = \\\n"
                     "  joined\n"
                     "$W\n"
                     "last without newline"),
            (Lines{"first   second", "value ", "ab", "crlf", "joined"}));
  EXPECT_NE(errors.find("Line 14: the last line has no end of line and is ignored"), std::string::npos)
      << errors;
  EXPECT_EQ(me_line_number(), 13);
  me_free_definitions();
  EXPECT_EQ(read_all("\n  \nx\n", false), (Lines{"", "  ", "x"}));
}

TEST_F(DefReaderTest, LinesThatAreNotDefinitions) {
  EXPECT_EQ(read_all("set X\n"
                     "set X =\n"
                     "setX = 1\n"
                     "set = 1\n"
                     "set Y = = 1\n"
                     "$X$Y\n"),
            (Lines{"set X", "set X =", "setX = 1", "set = 1", "set Y = = 1", "XY"}));
}

// A definition that reaches itself is refused when it is set, with one
// message naming its line; the name then stays as it was before.
TEST_F(DefReaderTest, DefinitionsThatReferToThemselvesAreRefused) {
  struct Case {
    const char* name;
    std::string text;
    Lines lines;
    std::vector<std::string> messages;
  };
  std::string twenty, hundred;
  for (int i = 0; i < 20; ++i) twenty += "$A\n";
  for (int i = 0; i < 100; ++i) hundred += "$A$B\n";
  const Case cases[] = {
      {"direct", "set A = x$A\n$A\nnext\n", {"A", "next"}, {"Line 1: the definition of A refers to itself"}},
      {"doubling", "set A = $A$A\n" + twenty, Lines(20, "A"), {"Line 1: the definition of A refers"}},
      {"through another", "set A = <$B>\nset B = $A\n" + hundred, Lines(100, "<B>B"),
       {"Line 2: the definition of B refers to itself"}},
      {"through a longer name set later", "set A = $BC\nset B = b\n$A\nset BC = $A\n$A\n", {"bC", "bC"},
       {"Line 4: the definition of BC refers"}},
      {"a redefinition keeps the old value", "set A = 1\nset B = $A\nset A = $B\n$A $B\n", {"1 1"},
       {"Line 3: the definition of A refers"}},
      {"a chain without a cycle is kept", "set A = a\nset B = $A$A\nset C = $B$B\n$C\n", {"aaaa"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    errors_.clear();
    EXPECT_EQ(read_all(c.text), c.lines);
    for (const std::string& m : c.messages) EXPECT_NE(errors.find(m), std::string::npos) << errors;
    // Once each: the refused line is reported, the lines that use the name are not.
    EXPECT_EQ(errors.find("Line", c.messages.empty() ? 0 : errors.find("Line") + 1), std::string::npos) << errors;
    me_free_definitions();
  }
}

TEST_F(DefReaderTest, DeepChainsStopAtTheNestingLimit) {
  std::string text;
  // Names of one length, so that no name is the start of another: the chain
  // has no cycle, only depth.
  char line[64];
  for (int i = 1; i <= 300; ++i) {
    snprintf(line, sizeof line, "set D%03d = d$D%03d\n", i, i + 1);
    text += line;
  }
  text += "$D001\n";
  const Lines lines = read_all(text);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], std::string(99, 'd'));
  EXPECT_TRUE(errors.empty()) << errors;
}

// Doubling chains of 2^k copies: legal definitions whose expansion is too
// large for one line.
std::string doubling_chain(int levels, const char* first) {
  std::string text = std::string("set L0 = ") + first + "\n";
  for (int i = 1; i <= levels; ++i) {
    text += "set L" + std::to_string(i) + " = $L" + std::to_string(i - 1) + "$L" + std::to_string(i - 1) + "\n";
  }
  return text;
}

TEST_F(DefReaderTest, DoublingExpansionIsRejected) {
  const Lines lines = read_all(doubling_chain(21, "x") +
                               "before\n"
                               "$L21\n"
                               "after $B\n"
                               "set B = b\n"
                               "$B\n");
  EXPECT_EQ(lines, (Lines{"before", "after B", "b"}));
  EXPECT_NE(errors.find("Line 24: expanding the definitions gives more than 1048576 characters; "
                        "the line is skipped"),
            std::string::npos)
      << errors;
}

TEST_F(DefReaderTest, ExpansionThatDoublesOnlyWorkIsRejectedToo) {
  // Nothing is produced, but the calls still double at every level.
  me_set_limits_for_tests(0, 4096);
  EXPECT_EQ(read_all("set E = $\n" + doubling_chain(30, "$E") +
                     "[$L30]\n"
                     "ok\n"),
            (Lines{"ok"}));
  EXPECT_NE(errors.find("Line 33: expanding the definitions"), std::string::npos) << errors;
}

// Many lines that each stay within their own bound: the file as a whole runs
// out of work and the rest of it is skipped, with one message.
TEST_F(DefReaderTest, TheWholeFileHasAWorkBound) {
  me_set_limits_for_tests(0, 4096);
  std::string text = doubling_chain(11, "y");  // 2048 characters a use
  for (int i = 0; i < 2000; ++i) text += "$L11\n";
  text += "never\n";
  const Lines lines = read_all(text);
  EXPECT_LT(lines.size(), 2000u);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), std::string(2048, 'y'));
  EXPECT_NE(errors.find("the definitions take more work than a file of this size can need; the rest of the file "
                        "is skipped"),
            std::string::npos)
      << errors;
  // The next file starts with a fresh allowance.
  EXPECT_EQ(read_all("$L0\n"), (Lines{"y"}));

  // Asked again, a spent file gives nothing more of its rest.
  FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  while (me_read_line(f, true)) {
  }
  EXPECT_EQ(me_read_line(f, true), nullptr);
  fclose(f);
}

TEST_F(DefReaderTest, OverlongLinesAreSkipped) {
  const std::string huge(ME_MAX_LINE + 10, 'h');
  std::string text = "short\n" + huge + "\n" + "set L = " + huge + "\n" + "after\n";
  text += std::string(ME_MAX_LINE - 1, 'k') + "\\\n" + "more\n";  // continued past the limit
  text += "# " + huge + "\n";                                     // dropped either way
  text += "end\n";
  EXPECT_EQ(read_all(text), (Lines{"short", "after", "end"}));
  EXPECT_NE(errors.find("Line 2: the line is longer than 1048576 characters and is skipped"),
            std::string::npos)
      << errors;
  EXPECT_NE(errors.find("Line 3:"), std::string::npos);
  EXPECT_NE(errors.find("Line 6:"), std::string::npos);
}

// Bytes the line drops (comments, NULs) are read all the same, so they count
// toward its bound; a stream without an end stops at the file bound and stays
// ended. Each is reported at the line it happened on.
TEST_F(DefReaderTest, DroppedBytesAndEndlessStreamsAreBounded) {
  me_set_limits_for_tests(1000, 0);
  struct row {
    const char* name;
    std::string text;
    const char* message;
  };
  const row rows[] = {
      {"comment without end", "a\nb\n#" + std::string(5000, 'c'),
       "Line 3: the line is longer than 1000 characters and is skipped\n"},
      {"NULs then a newline", "a\n" + std::string(5000, '\0') + "\n",
       "Line 2: the line is longer than 1000 characters and is skipped\n"},
      {"NULs without end", std::string(5000, '\0'), "Line 1: the line is longer than 1000 characters and is skipped\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    errors_.clear();
    for (const std::string& line : read_all(r.text)) EXPECT_TRUE(line == "a" || line == "b") << line;
    EXPECT_EQ(errors, r.message);
    me_free_definitions();
  }

  me_set_file_limit_for_tests(size_t{1} << 16);
  errors_.clear();
  FILE* zero = fopen("/dev/zero", "r");
  ASSERT_NE(zero, nullptr);
  EXPECT_EQ(me_read_line(zero, true), nullptr);
  EXPECT_EQ(errors, "Line 1: the file is longer than 65536 bytes; the rest is skipped\n");
  const long at = ftell(zero);
  EXPECT_EQ(me_read_line(zero, true), nullptr);
  EXPECT_EQ(ftell(zero), at) << "an ended stream is not read again";
  fclose(zero);
}

TEST_F(DefReaderTest, MissingFileAndNoStream) {
  FILE* f = fopen("/nonexistent/kx_network", "r");
  ASSERT_EQ(f, nullptr);
  EXPECT_EQ(me_read_line(f, true), nullptr);
  EXPECT_EQ(me_line_number(), 0);
}

TEST_F(DefReaderTest, ArbitraryBytesNeverBreakTheReader) {
  std::mt19937 random(7);
  const char alphabet[] = "set =$AB\\#\n\r\t\0x\xff";
  for (int round = 0; round < 20; ++round) {
    std::string text;
    for (int i = 0; i < 4000; ++i) text += alphabet[random() % (sizeof alphabet - 1)];
    for (const std::string& line : read_all(text, round % 2 == 0)) {
      EXPECT_EQ(line.find('\0'), std::string::npos);
    }
    me_free_definitions();
  }
}

}  // namespace
