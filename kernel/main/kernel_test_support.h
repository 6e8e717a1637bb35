// For the kernel's tests only: the kernel back at its state before start-up,
// with no services installed, and the print hooks caught in strings.
#pragma once

#include <string>

#include "kernel/input/input.h"
#include "kernel/input/input_devices.h"
#include "kernel/input/mouse_buttons.h"
#include "kernel/main/body.h"
#include "kernel/main/service_test_support.h"
#include "kernel/main/options.h"
#include "kernel/main/runtime_flags.h"
#include "kernel/shell/shell.h"
#include "support/util/msg.h"
#include "support/util/msg_capture.h"

namespace kernel_test {

inline std::string errors, traces, fatals;

inline void reset() {
  no_services();
  KX_options_reset_for_tests();
  KX_body_reset_for_tests();
  KX_input_reset_for_tests();
  KX_mouse_buttons_reset_for_tests();
  KX_input_devices_reset_for_tests();
  main_reset_for_tests();
  KX_driver_table = nullptr;
  KX_trace_logic = KX_trace_logic_full = KX_trace_colors = 0;
  errors.clear();
  traces.clear();
  fatals.clear();
  msg_error_hook = msg_collect_into<errors>;
  msg_trace_hook = msg_collect_into<traces>;
  // Returns, as a fatal hook that a test installed may.
  msg_fatal_hook = msg_collect_into<fatals, void>;
}

// Parses the words as a command line of the program "panel".
template <typename... Words>
int parse(Words... words) {
  const char* argv[] = {"panel", words..., nullptr};
  return KX_parse_options(static_cast<int>(sizeof...(Words)) + 1, const_cast<char**>(argv));
}

}  // namespace kernel_test
