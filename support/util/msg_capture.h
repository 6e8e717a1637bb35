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

#include "support/util/msg_format.h"

// A hook that formats as the print hooks do and appends to Text: for tests that keep
// the text of each hook apart in strings of their own. A hook carries no state,
// so the string it fills is part of its type. Result is what the hook returns:
// int for the print hooks, void for the fatal hook.
template <std::string& Text, typename Result = int>
Result msg_collect_into(const char* format, ...) {
  va_list args;
  va_start(args, format);
  Text += msg_vformat(format, args);
  va_end(args);
  if constexpr (!std::is_void_v<Result>) return Result{};
}

// A print hook that writes to standard error: for death tests, which match
// what the dying process wrote there.
inline int msg_print_to_stderr(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = msg_vformat(format, args);
  va_end(args);
  fputs(text.c_str(), stderr);
  return 0;
}

// Points a hook at another function while it lives, and puts back the one
// it had: for fixtures that keep what the hooks print in texts of their own.
template <typename Hook>
class msg_hook_scope {
 public:
  msg_hook_scope(Hook& hook, Hook with) : hook_(hook), saved_(hook) { hook_ = with; }
  ~msg_hook_scope() { hook_ = saved_; }
  msg_hook_scope(const msg_hook_scope&) = delete;
  msg_hook_scope& operator=(const msg_hook_scope&) = delete;

 private:
  Hook& hook_;
  Hook saved_;
};

template <typename Result>
class basic_msg_capture {
 public:
  using hook_type = Result (*)(const char* format, ...);

  explicit basic_msg_capture(hook_type& hook) : scope_(hook, &msg_collect_into<text_, Result>) { text_.clear(); }
  basic_msg_capture(const basic_msg_capture&) = delete;
  basic_msg_capture& operator=(const basic_msg_capture&) = delete;

  const std::string& text() const { return text_; }
  void clear() { text_.clear(); }

 private:
  // One text per kind of hook, so that a fatal capture and a print capture
  // can live side by side.
  static inline std::string text_;

  msg_hook_scope<hook_type> scope_;
};

using msg_capture = basic_msg_capture<int>;

class msg_fatal_capture : public basic_msg_capture<void> {
 public:
  msg_fatal_capture() : basic_msg_capture<void>(msg_fatal_hook) {}
};
