#include "support/util/msg.h"
#include "support/util/msg_box.h"
#include "support/util/msg_format.h"
#include "support/util/msg_capture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

struct LookupCase {
  int set, number;
  bool expect_default;
};

TEST(MsgCatalogue, RuntimeLookupReturnsRowOrCallersDefault) {
  const char* dflt = "default";
  EXPECT_STREQ(kx_msg_lookup(1, 1, dflt), "No Message.");
  const LookupCase outside[] = {{0, 1, true}, {88, 1, true}, {2, 0, true}, {2, 19, true}, {-1, 1, true}};
  for (const auto& c : outside) {
    EXPECT_EQ(kx_msg_lookup(c.set, c.number, dflt), dflt) << c.set << "/" << c.number;
  }
  EXPECT_EQ(kx_msg_lookup(0, 0, nullptr), nullptr);
}

TEST(MsgCatalogue, SupportCatalogueHasItsOwnRows) {
  EXPECT_STREQ(msg_lookup(3, 1, "x"), "Fatal Error: insufficient memory\n");
  const char* dflt = "d";
  EXPECT_EQ(msg_lookup(25, 1, dflt), dflt);
  EXPECT_EQ(msg_lookup(3, 7, dflt), dflt);  // set 3 has 6 rows
}

TEST(MsgCatalogue, LanguageSlots) {
  kx_msg_set_language(2);
  EXPECT_STREQ(kx_msg_lookup(1, 1, "x"), "No Translation Available\n");
  kx_msg_set_language(5);
  EXPECT_STREQ(kx_msg_lookup(1, 1, "x"), "No Message.");
  kx_msg_set_language(2);
  kx_msg_set_language(0);
  EXPECT_STREQ(kx_msg_lookup(1, 1, "x"), "No Message.");
  kx_msg_set_language(4);
  EXPECT_STREQ(kx_msg_lookup(1, 1, "x"), "No Message.");
  kx_msg_set_language(1);
}

std::string captured;

TEST(PrintHooks, MacrosFormatThroughTheHookAndSkipANullHook) {
  msg_print_fn saved = msg_error_hook;
  msg_error_hook = msg_collect_into<captured>;
  captured.clear();
  MSG_ERROR(3, 6, "MAX USAGE: %6d bytes\n", 42);
  EXPECT_EQ(captured, "MAX USAGE:     42 bytes\n");
  msg_error_hook = nullptr;
  MSG_ERROR(3, 6, "MAX USAGE: %6d bytes\n", 43);  // silenced channel
  EXPECT_EQ(captured, "MAX USAGE:     42 bytes\n");
  msg_error_hook = saved;
}

// A name sent by a peer that would set the terminal's title, clear the
// screen and overwrite the line with a text of its own.
constexpr const char* kHostileName = "\x1b]0;PWNED\x07\x1b[2J\rFAKE";
constexpr const char* kHostileShown = "\\x1b]0;PWNED\\x07\\x1b[2J\\rFAKE";

TEST(PrintHooks, WhatAConversionBringsIsShownEscapedAndTheFormatAsItIs) {
  EXPECT_EQ(msg_format("Cannot find object [%s]\n", kHostileName),
            std::string("Cannot find object [") + kHostileShown + "]\n");
  // A line end inside a name cannot start a line of its own.
  EXPECT_EQ(msg_format("[%s] refused\n", "p7\nForged: admitted"), "[p7\\nForged: admitted] refused\n");
  EXPECT_EQ(msg_format("%s!\n", "line\n"), "line\\n!\n");
  EXPECT_EQ(msg_format("[%c%c]", '\x1b', 'q'), "[\\x1bq]");
  // The format's own line ends and tabs, the backslash and UTF-8 stay.
  EXPECT_EQ(msg_format("\tobject %s\n\tnext\n", "C:\\data\\Z\xc3\xbcrich \xe2\x9c\x93"),
            "\tobject C:\\data\\Z\xc3\xbcrich \xe2\x9c\x93\n\tnext\n");
  // A message formatted ahead and handed on whole keeps the line end that
  // ends it, and only that one.
  EXPECT_EQ(msg_format("%s", "Process disconnected (p7)\n"), "Process disconnected (p7)\n");
  EXPECT_EQ(msg_format("%s", "one\ntwo\n"), "one\\ntwo\n");
}

TEST(PrintHooks, NumbersWidthsAndPrecisionsFormatAsPrintfDoes) {
  EXPECT_EQ(msg_format("%5d|%-4s|%.2f|%*s|%.*s|%08lx|%zu|%hd|%lld|%u|%%|%x", 42, "ab", 3.14159, 3, "x", 2, "abc",
                       0xbeefUL, size_t{7}, short{-3}, -5LL, 4000000000u, 255),
            "   42|ab  |3.14|  x|ab|0000beef|7|-3|-5|4000000000|%|ff");
  EXPECT_EQ(msg_format("%*.*s|%-*d|%e", 5, 2, "\x1bxyz", 4, 9, 1.5), "   \\x1bx|9   |1.500000e+00");
  const char* none = nullptr;
  EXPECT_EQ(msg_format("%s", none), "(null)");
  errno = ENOENT;
  EXPECT_EQ(msg_format("open: %m"), std::string("open: ") + strerror(ENOENT));
  const std::string longer(5000, 'n');
  EXPECT_EQ(msg_format("[%s]", longer.c_str()), "[" + longer + "]");
  EXPECT_EQ(msg_format("%300d", 1).size(), 300u);
}

std::string box_text, box_title;
int record_box(const char* text, const char* title) {
  box_text = text;
  box_title = title;
  return 7;
}

TEST(PrintHooks, ErrorAndTraceDefaultsShowTheirTextInABoxAndReturnItsAnswer) {
  msg_box_fn saved = msg_box_hook;
  msg_box_hook = record_box;
  for (msg_print_fn hook : {msg_default_error, msg_default_trace}) {
    box_text.clear();
    EXPECT_EQ(hook("Line %d: %s\n", 3, "bad"), 7);
    EXPECT_EQ(box_text, "Line 3: bad\n");
    EXPECT_EQ(box_title, "KIVO");
    // A box shows the first 4095 bytes of a longer message.
    const std::string huge(10000, 'x');
    hook("%s", huge.c_str());
    EXPECT_EQ(box_text, huge.substr(0, 4095));
  }
  msg_box_hook = saved;
}

TEST(PrintHooks, WithoutAWindowSystemTheBoxIsStandardError) {
  msg_box_fn saved = msg_box_hook;
  msg_box_hook = nullptr;
  testing::internal::CaptureStderr();
  EXPECT_EQ(msg_default_error("invalid option %s\n", "-x"), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "KIVO: invalid option -x\n");
  msg_box_hook = saved;
}

TEST(PrintHooks, SecondFatalReturnsWithoutEndingTheProcess) {
  // The first fatal call ends the process with status 1; a second one made
  // while exiting (from an exit handler) must return.
  EXPECT_EXIT(
      {
        static bool second_returned = false;
        atexit([] {
          msg_default_fatal("second %d\n", 2);
          second_returned = true;
          fputs(second_returned ? "second returned\n" : "", stderr);
        });
        msg_default_fatal("first %d\n", 1);
      },
      testing::ExitedWithCode(1), "first 1(.|\n)*second returned");
}

}  // namespace
