// Tests only: what the error and the trace hook printed, each in its own
// text, while an instance lives (for fixtures that do not capture them
// already).
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

#include "support/util/msg_format.h"
#include "support/util/msg_capture.h"

class hook_texts {
 public:
  hook_texts() {
    errors().clear();
    traces().clear();
  }

  static std::string& errors() {
    static std::string text;
    return text;
  }
  static std::string& traces() {
    static std::string text;
    return text;
  }

 private:
  static void collect(std::string& into, const char* format, va_list ap) { into += msg_vformat(format, ap); }
  // A print hook appending each text printed to the one into gives.
  template <std::string& (*into)()>
  static int collect_into(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    collect(into(), format, ap);
    va_end(ap);
    return 0;
  }
  msg_hook_scope<msg_print_fn> error_hook_{msg_error_hook, collect_into<errors>};
  msg_hook_scope<msg_print_fn> trace_hook_{msg_trace_hook, collect_into<traces>};
};
