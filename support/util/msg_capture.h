// For tests: collects what goes through a print hook while it lives, and puts
// the hook back afterwards.
//
//   msg_capture errors(msg_error_hook);
//   ... code under test ...
//   EXPECT_NE(errors.text().find("Line 3:"), std::string::npos);
//
// msg_fatal_capture does the same for the fatal hook.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>
#include <type_traits>

#include "support/util/msg.h"

// Result is what the hook returns: int for the print hooks, void for the
// fatal hook.
template <typename Result>
class basic_msg_capture {
 public:
  using hook_type = Result (*)(const char* format, ...);

  explicit basic_msg_capture(hook_type& hook) : hook_(hook), saved_(hook) {
    collected().clear();
    hook_ = &collect;
  }
  ~basic_msg_capture() { hook_ = saved_; }
  basic_msg_capture(const basic_msg_capture&) = delete;
  basic_msg_capture& operator=(const basic_msg_capture&) = delete;

  const std::string& text() const { return collected(); }
  void clear() { collected().clear(); }

 private:
  // One text per kind of hook, so that a fatal capture and a print capture
  // can live side by side.
  static std::string& collected() {
    static std::string text;
    return text;
  }
  static Result collect(const char* format, ...) {
    va_list args;
    va_start(args, format);
    char buffer[4096];
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    collected() += buffer;
    if constexpr (!std::is_void_v<Result>) return Result{};
  }

  hook_type& hook_;
  hook_type saved_;
};

using msg_capture = basic_msg_capture<int>;

class msg_fatal_capture : public basic_msg_capture<void> {
 public:
  msg_fatal_capture() : basic_msg_capture<void>(msg_fatal_hook) {}
};
