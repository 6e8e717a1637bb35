#include "support/util/msg.h"
#include "support/util/msg_box.h"
#include "support/util/msg_capture.h"

#include <gtest/gtest.h>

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
    // One shared buffer of 4096 bytes: a longer message is cut, not overrun.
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
