// Tests only: what the error and the trace hook printed, each in its own
// text, while an instance lives (for fixtures that do not capture them
// already).
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

#include "support/util/msg.h"

class hook_texts {
 public:
  hook_texts() : saved_error_(msg_error_hook), saved_trace_(msg_trace_hook) {
    errors().clear();
    traces().clear();
    msg_error_hook = collect_into<errors>;
    msg_trace_hook = collect_into<traces>;
  }
  ~hook_texts() {
    msg_error_hook = saved_error_;
    msg_trace_hook = saved_trace_;
  }
  hook_texts(const hook_texts&) = delete;
  hook_texts& operator=(const hook_texts&) = delete;

  static std::string& errors() {
    static std::string text;
    return text;
  }
  static std::string& traces() {
    static std::string text;
    return text;
  }

 private:
  static void collect(std::string& into, const char* format, va_list ap) {
    char buffer[4096];
    vsnprintf(buffer, sizeof buffer, format, ap);
    into += buffer;
  }
  // A print hook appending each text printed to the one into gives.
  template <std::string& (*into)()>
  static int collect_into(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    collect(into(), format, ap);
    va_end(ap);
    return 0;
  }
  msg_print_fn saved_error_, saved_trace_;
};
