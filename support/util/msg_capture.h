// For tests: collects what goes through a print hook while it lives, and puts
// the hook back afterwards.
//
//   msg_capture errors(msg_error_hook);
//   ... code under test ...
//   EXPECT_NE(errors.text().find("Line 3:"), std::string::npos);
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

#include "support/util/msg.h"

class msg_capture {
 public:
  explicit msg_capture(msg_print_fn& hook) : hook_(hook), saved_(hook) {
    collected().clear();
    hook_ = &collect;
  }
  ~msg_capture() { hook_ = saved_; }
  msg_capture(const msg_capture&) = delete;
  msg_capture& operator=(const msg_capture&) = delete;

  const std::string& text() const { return collected(); }
  void clear() { collected().clear(); }

 private:
  static std::string& collected() {
    static std::string text;
    return text;
  }
  static int collect(const char* format, ...) {
    va_list args;
    va_start(args, format);
    char buffer[4096];
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    collected() += buffer;
    return 0;
  }

  msg_print_fn& hook_;
  msg_print_fn saved_;
};
