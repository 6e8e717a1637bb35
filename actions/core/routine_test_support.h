// Tests only: action routines tried on a display test's frames. Base is
// DisplayTest or a fixture built on it. A routine may add a collection or
// turn the trace of logic on: each test starts with no collections and ends
// with none and with that trace off, so that nothing reaches the next test.
#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <initializer_list>
#include <string>
#include <vector>

#include "actions/core/ar_table.h"
#include "actions/core/collections.h"
#include "display/test_support/test_panel_test_support.h"
#include "kernel/main/runtime_flags.h"
#include "support/util/msg.h"

template <class Base>
class RoutineTest : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    KX_reset_collections();
  }
  void TearDown() override {
    if (catching_fatals_) msg_fatal_hook = saved_fatal_;
    KX_trace_logic = 0;
    KX_reset_collections();
    Base::TearDown();
  }
  // Forgets the error and trace texts printed so far, those of loading the
  // frames, so that a test sees only what its own calls print.
  void forget_printed() {
    this->take_errors();
    captured_traces.clear();
  }
  // The trace texts printed so far, in one text; take_traces forgets them.
  static std::string all_traces() {
    std::string all;
    for (const std::string& t : captured_traces) all += t;
    return all;
  }
  static std::string take_traces() {
    std::string all = all_traces();
    captured_traces.clear();
    return all;
  }
  // From here to the end of the test a fatal message is kept in fatals()
  // instead of ending the run.
  void catch_fatals() {
    fatals().clear();
    saved_fatal_ = msg_fatal_hook;
    catching_fatals_ = true;
    msg_fatal_hook = keep_fatal;
  }
  static std::vector<std::string>& fatals() {
    static std::vector<std::string> kept;
    return kept;
  }

 private:
  static void keep_fatal(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    fatals().push_back(printed_text(format, ap));
    va_end(ap);
  }
  msg_fatal_fn saved_fatal_ = nullptr;
  bool catching_fatals_ = false;
};

// The number a routine's row answers to (0: none at all) and whether its
// calls are forwarded to the peers under that number.
struct row_numbering {
  ar_id id;
  int number;
  bool forwards;
};

inline void expect_row_numbering(std::initializer_list<row_numbering> rows) {
  for (const row_numbering& e : rows) {
    const ar_row& row = KX_ar_row(e.id);
    if (e.number) {
      EXPECT_TRUE(ar_has_number(row, e.number)) << row.name;
    } else {
      for (const ar_number& n : row.numbers) EXPECT_EQ(n.number, 0) << row.name;
    }
    EXPECT_EQ((row.flags & AR_FORWARDS) != 0, e.forwards) << row.name;
    if (e.forwards) {
      EXPECT_EQ(row.forward, e.number) << row.name;
    }
  }
}
