// The environment texts of the communication layer, as a user may set them.
#include <gtest/gtest.h>

#include <string>

#include "channels/comm/comm_proto.h"
#include "channels/comm/net_layer.h"

namespace {

// The cases fix the rules: an unset text gives 50, leading blanks are skipped and trailing
// non-digits ignored ("12abc" is 12), a text without digits gives 0, and a negative value or one
// past 2147483647 falls back to 50.
TEST(CommEnvironment, MessageLimitTakesLeadingDigitsAndFallsBackOnBadValues) {
  struct { const char* text; int limit; } cases[] = {
      {nullptr, 50}, {"12", 12}, {" 7", 7}, {"12abc", 12}, {"abc", 0}, {"0", 0},
      {"-5", 50}, {"2147483647", 2147483647}, {"2147483648", 50}, {"99999999999999999999999", 50},
  };
  for (const auto& c : cases) EXPECT_EQ(proto_message_limit(c.text), c.limit) << (c.text ? c.text : "(unset)");
}

// An empty text gives level 1 and an empty file, a bare "-d" gives 4, and an "-f" with no word
// after it leaves the file empty.
TEST(CommEnvironment, DebugTextGivesTheLevelAndTheFile) {
  struct { const char* text; int level; const char* file; } cases[] = {
      {"", 1, ""}, {"-d3", 3, ""}, {"-d", 4, ""}, {"-d 7 -f /tmp/trace", 7, "/tmp/trace"},
      {"2 tracefile", 2, "tracefile"}, {"-x -f", 1, ""}, {"-", 1, ""},
  };
  for (const auto& c : cases) {
    int level = -1;
    std::string file = "unset";
    netl_parse_debug_text(c.text, &level, &file);
    EXPECT_EQ(level, c.level) << c.text;
    EXPECT_EQ(file, c.file) << c.text;
  }
}

}  // namespace
