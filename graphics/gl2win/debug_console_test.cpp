/*
 * Tests the debug console by sending it into a temporary file for each test and reading the file
 * back. First output opens the console, formatted and raw texts come out in order, long texts are
 * not cut, and debugw_printf serves as the error and trace hooks.
 */
#include "graphics/gl2win/debug_console.h"

#include <gtest/gtest.h>

#include <string>

#include "support/util/msg_capture.h"

namespace {

class Console : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = tmpfile();
    ASSERT_NE(file_, nullptr);
    debugw_set_console_stream(file_);
  }
  void TearDown() override {
    debugw_set_console_stream(nullptr);
    fclose(file_);
  }
  // Rewinds and reads everything written so far.
  std::string written() {
    std::string s;
    rewind(file_);
    for (int c; (c = fgetc(file_)) != EOF;) s += char(c);
    return s;
  }
  FILE* file_ = nullptr;
};

TEST_F(Console, OpensOnFirstOutputAndFormats) {
  EXPECT_FALSE(debugw_console_opened());
  EXPECT_EQ(debugw_printf("%s:%d %5.2f\n", "crt", 7, 1.5), 1);
  EXPECT_TRUE(debugw_console_opened());
  EXPECT_EQ(debugw_write("100% raw\n"), 1);
  EXPECT_EQ(written(), "crt:7  1.50\n100% raw\n");
}

TEST_F(Console, LongTextsAreWrittenWhole) {
  // Far beyond the 204-byte line buffer, across its edge and at it.
  for (size_t n : {201u, 202u, 203u, 5000u}) {
    // A fresh file for each length, so each check sees only its own text.
    TearDown();
    SetUp();
    const std::string long_text(n, 'x');
    EXPECT_EQ(debugw_printf("<%s>", long_text.c_str()), 1);
    EXPECT_EQ(written(), "<" + long_text + ">") << n;
  }
}

TEST_F(Console, WorksAsThePrintHooks) {
  {
    msg_hook_scope<msg_print_fn> error_hook{msg_error_hook, debugw_printf};
    msg_hook_scope<msg_print_fn> trace_hook{msg_trace_hook, debugw_printf};
    KX_PRINT_ERROR("Appear_Window(\"%s\"): cannot find window %s\n", "A", "A");
    KX_PRINT_TRACE("trace %d\n", 3);
  }
  EXPECT_EQ(written(), "Appear_Window(\"A\"): cannot find window A\ntrace 3\n");
  // Null text writes nothing and returns 0.
  EXPECT_EQ(debugw_write(nullptr), 0);
}

}  // namespace
