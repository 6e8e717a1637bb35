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

TEST_F(DefReaderTest, SelfReferenceStopsAtTheNestingLimit) {
  const Lines lines = read_all("set A = x$A\n"
                               "$A\n"
                               "next\n");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::string(99, 'x'));
  EXPECT_EQ(lines[1], "next");
  EXPECT_TRUE(errors.empty()) << errors;
}

TEST_F(DefReaderTest, DeepChainsStopAtTheNestingLimit) {
  std::string text;
  for (int i = 1; i <= 300; ++i) text += "set D" + std::to_string(i) + " = d$D" + std::to_string(i + 1) + "\n";
  text += "$D1\n";
  const Lines lines = read_all(text);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], std::string(99, 'd'));
}

TEST_F(DefReaderTest, SelfDoublingExpansionIsRejected) {
  // Each level doubles: 2^99 copies unless the growth is bounded.
  const Lines lines = read_all("set A = x$A$A\n"
                               "before\n"
                               "$A\n"
                               "after $B\n"
                               "set B = b\n"
                               "$B\n");
  EXPECT_EQ(lines, (Lines{"before", "after B", "b"}));
  EXPECT_NE(errors.find("Line 3: expanding the definitions gives more than 1048576 characters; "
                        "the line is skipped"),
            std::string::npos)
      << errors;
}

TEST_F(DefReaderTest, ExpansionThatDoublesOnlyWorkIsRejectedToo) {
  // Nothing is produced, but the calls still double at every level.
  me_set_limits_for_tests(0, 4096);
  EXPECT_EQ(read_all("set E = $\n"
                     "set A = $A$A$E\n"
                     "[$A]\n"
                     "ok\n"),
            (Lines{"ok"}));
  EXPECT_NE(errors.find("Line 3: expanding the definitions"), std::string::npos) << errors;
}

TEST_F(DefReaderTest, OverlongLinesAreSkipped) {
  const std::string huge(ME_MAX_LINE + 10, 'h');
  std::string text = "short\n" + huge + "\n" + "set L = " + huge + "\n" + "after\n";
  text += std::string(ME_MAX_LINE - 1, 'k') + "\\\n" + "more\n";  // continued past the limit
  text += "# " + huge + "\n";                                     // comments do not count
  text += "end\n";
  EXPECT_EQ(read_all(text), (Lines{"short", "after", "end"}));
  EXPECT_NE(errors.find("Line 2: the line is longer than 1048576 characters and is skipped"),
            std::string::npos)
      << errors;
  EXPECT_NE(errors.find("Line 3:"), std::string::npos);
  EXPECT_NE(errors.find("Line 6:"), std::string::npos);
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
