// Checks over every row of the action-routine table: numbering, trace
// formats against layouts, lookups of unknown names, traces, and a sweep of
// hostile arguments into every routine.
#include "actions/core/ar_table.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "actions/core/collections.h"
#include "actions/core/dispatch.h"
#include "display/frames/frames.h"
#include "display/model/class_record.h"
#include "display/test_support/test_panel_test_support.h"
#include "kernel/main/runtime_flags.h"
#include "support/util/msg.h"
#include "support/util/msg_capture.h"

namespace {

// Numbers no routine answers: reserved, or without behaviour.
const std::set<int> no_routine = {12, 29, 35, 36, 46, 47, 53, 144, 145, 146, 147, 183, 184};

TEST(ArTable, RowsAreNamedOnceAndHaveBodies) {
  std::set<std::string> names;
  for (const ar_row& row : KX_ar_table) {
    SCOPED_TRACE(row.name);
    EXPECT_TRUE(names.insert(row.name).second);
    EXPECT_NE(row.body, nullptr);
    EXPECT_EQ(KX_find_ar_row(row.name), &row);
    for (int i = 0; i < ar_arg_count(row); ++i) {
      const ar_arg& a = row.args[i];
      EXPECT_NE(a.name, nullptr);
      if (a.type == ar_type::out_text) {
        EXPECT_GT(a.size, 0) << a.name;
      }
      if (a.count_arg >= 0) {
        ASSERT_LT(a.count_arg, ar_arg_count(row)) << a.name;
        ar_type t = row.args[a.count_arg].type;
        EXPECT_TRUE(t == ar_type::i32 || t == ar_type::i16 || t == ar_type::u8) << a.name;
      }
    }
    if (row.form == ar_form::frame_object) {
      EXPECT_GE(ar_arg_count(row), 2);
      EXPECT_EQ(row.args[1].type, ar_type::text);
    }
    if (row.form != ar_form::none) {
      EXPECT_EQ(row.args[0].type, ar_type::text);
    }
    // The steps a row asks of the lookup need one.
    if (row.flags & (AR_LOOKUP_BEFORE_TRACE | AR_TRACE_AFTER_LOOKUP | AR_BODY_ON_FAILED_LOOKUP)) {
      EXPECT_NE(row.class_code, KX_CLASS_NONE);
      EXPECT_NE(row.form, ar_form::none);
    }
    if (row.word) {
      EXPECT_NE(row.trace.format, nullptr);
    }
    // The dispatcher never reaches the words and checks of a row that takes
    // its own steps.
    if (row.flags & AR_OWN_STEPS) {
      EXPECT_EQ(row.word, nullptr);
      EXPECT_EQ(row.check, nullptr);
    }
  }
  EXPECT_EQ(KX_find_ar_row("No_Such_Routine"), nullptr);
  EXPECT_EQ(KX_find_ar_row(nullptr), nullptr);
}

TEST(ArTable, EveryNumberHasItsRowsOrIsKnownToHaveNone) {
  std::map<std::pair<int, int>, std::string> seen;
  std::map<int, int> rows_of;
  for (const ar_row& row : KX_ar_table) {
    for (const ar_number& n : row.numbers) {
      if (n.number == 0) continue;
      EXPECT_GE(n.number, 1) << row.name;
      EXPECT_LE(n.number, 265) << row.name;
      auto [at, fresh] = seen.emplace(std::pair{n.number, n.selector}, row.name);
      EXPECT_TRUE(fresh) << n.number << "/" << n.selector << " on " << row.name << " and " << at->second;
      ++rows_of[n.number];
    }
  }
  // A number chosen by a selector has no row that takes it whatever the
  // selector is.
  for (auto [key, name] : seen)
    if (key.second >= 0) {
      EXPECT_EQ(seen.count({key.first, -1}), 0u) << key.first;
    }
  for (int n = 1; n <= 265; ++n) {
    SCOPED_TRACE(n);
    bool has_rows = rows_of.count(n) > 0;
    EXPECT_FALSE(has_rows && no_routine.count(n)) << "a number without routines has a row";
    EXPECT_TRUE(has_rows || no_routine.count(n)) << "no row";
  }
}

// The conversions of a printf format, one letter each ('s', 'd', 'f', ...).
std::string conversions(const char* format) {
  std::string out;
  for (const char* p = format; *p; ++p) {
    if (*p != '%') continue;
    ++p;
    if (*p == '%') continue;
    while (*p && std::strchr("-+ #0123456789.*hlLqjzt", *p)) ++p;
    if (*p) out += *p;
    if (!*p) break;
  }
  return out;
}

bool fits(char conversion, ar_type type) {
  switch (conversion) {
    case 's':
      return type == ar_type::text;
    case 'd':
    case 'i':
    case 'u':
    case 'x':
    case 'X':
    case 'c':
    case 'o':
      return type == ar_type::i32 || type == ar_type::i16 || type == ar_type::u8;
    case 'f':
    case 'e':
    case 'g':
    case 'F':
    case 'E':
    case 'G':
      return type == ar_type::f32 || type == ar_type::f64;
    default:
      return false;
  }
}

TEST(ArTable, EveryTraceFormatFitsTheArgumentsItPrints) {
  for (const ar_row& row : KX_ar_table) {
    if (!row.trace.format || (row.flags & AR_OWN_STEPS)) continue;
    SCOPED_TRACE(row.name);
    std::vector<int> printed;
    if (row.trace.args) {
      for (const char* p = row.trace.args; *p; ++p) printed.push_back(*p - '0');
    } else {
      for (int i = 0; i < ar_arg_count(row); ++i) printed.push_back(i);
    }
    std::string convs = conversions(row.trace.format);
    ASSERT_EQ(convs.size(), printed.size()) << row.trace.format;
    // An argument the row prints as a word is printed as a text.
    const ar_value zeros[AR_MAX_ARGS] = {};
    char word[AR_WORD_SIZE];
    for (size_t i = 0; i < convs.size(); ++i) {
      ASSERT_LT(printed[i], ar_arg_count(row));
      const bool as_word = row.word && row.word(printed[i], zeros, word);
      EXPECT_TRUE(fits(convs[i], as_word ? ar_type::text : row.args[printed[i]].type))
          << "%" << convs[i] << " for " << row.args[printed[i]].name;
    }
    // The catalogue's text is the row's own.
    if (row.trace.set && !(row.flags & AR_PLAIN_TRACE)) {
      EXPECT_STREQ(kx_msg_lookup(row.trace.set, row.trace.number, nullptr), row.trace.format);
    }
  }
}

// A row of four arguments of each kind, for the formatter.
const ar_row format_row = {
    .name = "Format",
    .args = {{"t", ar_type::text}, {"i", ar_type::i32}, {"f", ar_type::f32}, {"d", ar_type::f64}}};

TEST(ArFormat, FillsInArgumentsAndSurvivesMismatchesAndMissingOnes) {
  ar_value v[] = {{.text = "frame"}, {.i = -7}, {.f = 2.5f}, {.d = 0.25}};
  struct {
    const char* format;
    const char* out;
  } cases[] = {
      {"A(\"%s\", %d, %f, %.1f)\n", "A(\"frame\", -7, 2.500000, 0.2)\n"},
      {"%-4.4s|%5d|%x|%%", "fram|   -7|2|%"},
      // A text where a number is wanted, a number where a text is: printed
      // in the conversion's type, nothing read that is not there.
      {"%d %s %s", "0  "},
      {"%s %d %f %f %d %s", "frame -7 2.500000 0.250000  "},
      {"%ld %hd %lld", "0 -7 2"},
      {"trailing %", "trailing "},
  };
  for (auto& c : cases) EXPECT_EQ(KX_ar_format(c.format, format_row, v), c.out) << c.format;
  ar_value nulls[] = {{.text = nullptr}, {.i = INT_MIN}, {.f = NAN}, {.d = -INFINITY}};
  EXPECT_EQ(KX_ar_format("%s|%d|%d|%d", format_row, nulls), "|-2147483648|0|-2147483648");
  EXPECT_EQ(KX_ar_format("%s %s %d %d", format_row, nulls), "  0 -2147483648");
}

// Every routine on the display's test panel.
class ArSweep : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    KX_get_frame("", "PANEL", 0, 0);
    take_errors();
    captured_traces.clear();
  }
  void TearDown() override {
    KX_trace_logic = KX_trace_logic_full = KX_trace_colors = 0;
    KX_reset_collections();
    DisplayTest::TearDown();
  }
  static void record_fatal(const char* format, ...) { ++fatals; }
  static inline int fatals = 0;
  msg_hook_scope<msg_fatal_fn> fatal_hook{msg_fatal_hook, record_fatal};

  // Routines left out of the sweep: they end the run, or write files
  // where the test runs (the print's own tests give it hostile names in a
  // folder of their own).
  static bool skipped(const ar_row& row) { return row.id == AR_Exit_Re || row.id == AR_Print_Crt; }

  // Arguments for a row: names as given, every other argument from the
  // pattern, arrays and outputs in buffers large enough for any count the
  // pattern gives.
  struct pattern {
    const char* text;
    int32_t integer;
    float real;
    int32_t count;  // for the arguments that count an array
    int32_t index_count;
  };
  struct call_args {
    ar_value values[AR_MAX_ARGS];
    std::vector<std::vector<char>> buffers;
    ar_indices indices{};
  };
  static constexpr int ARRAY_ROOM = 4096;
  void fill(const ar_row& row, const pattern& p, const char* name0, const char* name1, call_args& c) {
    std::set<int> counts;
    for (int i = 0; i < ar_arg_count(row); ++i)
      if (row.args[i].count_arg >= 0) counts.insert(row.args[i].count_arg);
    for (int i = 0; i < ar_arg_count(row); ++i) {
      const ar_arg& a = row.args[i];
      ar_value& v = c.values[i];
      switch (a.type) {
        case ar_type::text:
          v.text = p.text;
          break;
        case ar_type::i32:
        case ar_type::i16:
        case ar_type::u8:
          v.i = counts.count(i) ? p.count : p.integer;
          if (a.type == ar_type::i16) v.i = static_cast<int16_t>(v.i);
          if (a.type == ar_type::u8) v.i = static_cast<uint8_t>(v.i);
          break;
        case ar_type::f32:
          v.f = p.real;
          break;
        case ar_type::f64:
          v.d = p.real;
          break;
        case ar_type::indices:
          c.indices.count = p.index_count;
          for (int32_t& x : c.indices.index) x = p.integer;
          v.data = &c.indices;
          break;
        default: {
          // Arrays and outputs: room for the largest count, filled with the
          // pattern's integer bytes (NaN-like floats among them).
          auto& b = c.buffers.emplace_back(ARRAY_ROOM * 8 + 64);
          for (size_t k = 0; k + 4 <= b.size(); k += 4) std::memcpy(&b[k], &p.integer, 4);
          v.out = b.data();
        }
      }
    }
    if (row.form != ar_form::none) c.values[0].text = name0;
    if (row.form == ar_form::frame_object) c.values[1].text = name1;
  }
};

TEST_F(ArSweep, HostileArgumentsNeverCrashAnyRoutine) {
  static std::string long_text(300, 'W');
  const pattern patterns[] = {
      {nullptr, INT_MIN, NAN, -5, -1},
      {long_text.c_str(), -1, INFINITY, 0, AR_MAX_INDICES + 1},
      {"", INT_MAX, -INFINITY, ARRAY_ROOM, AR_MAX_INDICES},
      {"PANEL", 65535, 3.4e38f, 1, 1},
      {"PANEL.lamp", 1, -3.4e38f, 2, 0},
  };
  for (const pattern& p : patterns) {
    for (const ar_row& row : KX_ar_table) {
      if (skipped(row)) continue;
      SCOPED_TRACE(row.name);
      for (auto names : {std::pair<const char*, const char*>{p.text, p.text}, {"PANEL", "lamp"}, {"PANEL.lamp", ""}}) {
        call_args c;
        fill(row, p, names.first, names.second, c);
        KX_call_ar_row(row, c.values, false);
        KX_call_ar_row(row, c.values, true);
      }
    }
  }
  take_errors();
}

TEST_F(ArSweep, UnknownNamesAreReportedAndRequestNoRedraw) {
  const pattern benign{"", 0, 1.0f, 0, 0};
  for (const ar_row& row : KX_ar_table) {
    if (skipped(row) || row.form == ar_form::none || row.class_code == KX_CLASS_NONE || (row.flags & AR_OWN_STEPS))
      continue;
    SCOPED_TRACE(row.name);
    redraw(root);
    call_args c;
    const char* first = row.form == ar_form::path ? "NOFRAME.noobj" : row.form == ar_form::crt ? "NOCRT" : "NOFRAME";
    fill(row, benign, first, "noobj", c);
    take_errors();
    KX_call_ar_row(row, c.values, false);
    auto errors = take_errors();
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(root->dirty, 0u);
  }
}

TEST_F(ArSweep, ObjectsOfAnotherClassAreRefusedByTheLookupAndRequestNoRedraw) {
  const pattern benign{"", 0, 1.0f, 0, 0};
  int tried = 0;
  for (const ar_row& row : KX_ar_table) {
    if (skipped(row) || row.form == ar_form::none || row.class_code == KX_CLASS_NONE || row.class_code == KX_CLASS_ANY ||
        (row.flags & AR_OWN_STEPS))
      continue;
    // A class without a name for messages is refused quietly.
    if (!KX_find_class(row.class_code)->message_name) continue;
    SCOPED_TRACE(row.name);
    // The panel's frame, or its graphical object where a frame is wanted.
    const bool wants_frame = row.class_code == KX_CLASS_FRAME;
    const char* path = wants_frame ? "PANEL.lamp" : "PANEL";
    call_args c;
    fill(row, benign, row.form == ar_form::frame_object ? "PANEL" : path, wants_frame ? "lamp" : "", c);
    redraw(root);
    take_errors();
    KX_call_ar_row(row, c.values, false);
    auto errors = take_errors();
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.front().rfind("Run error : Object [", 0), 0u) << errors.front();
    EXPECT_EQ(root->dirty, 0u);
    ++tried;
  }
  EXPECT_GT(tried, 10);
}

// The line a row's trace prints: its format filled with the values, the
// row's words in place of theirs.
std::string traced_line(const ar_row& row, const ar_value* values) {
  ar_row shown = row;
  ar_value filled[AR_MAX_ARGS] = {};
  char words[AR_MAX_ARGS][AR_WORD_SIZE];
  for (int i = 0; i < ar_arg_count(row); ++i) {
    filled[i] = values[i];
    if (const char* word = row.word ? row.word(i, values, words[i]) : nullptr) {
      shown.args[i].type = ar_type::text;
      filled[i].text = word;
    }
  }
  return KX_ar_format(row.trace.format, shown, filled);
}

TEST_F(ArSweep, EachRowTracesItsLineUnderTheLogicTraceAndOnlyMarkedRowsUnderTheColourTrace) {
  const pattern benign{"", 0, 1.0f, 0, 0};
  for (int mode = 0; mode < 2; ++mode) {
    KX_trace_logic = mode == 0;
    KX_trace_colors = mode == 1;
    for (const ar_row& row : KX_ar_table) {
      if (skipped(row) || !row.trace.format || (row.flags & (AR_OWN_STEPS | AR_LOOKUP_BEFORE_TRACE))) continue;
      SCOPED_TRACE(row.name);
      call_args c;
      fill(row, benign, "NOFRAME", "noobj", c);
      if (row.form == ar_form::crt) c.values[0].text = "NOCRT";
      std::string expected = traced_line(row, c.values);
      captured_traces.clear();
      KX_call_ar_row(row, c.values, false);
      std::string all;
      for (auto& t : captured_traces) all += t;
      bool printed = all.find(expected) != std::string::npos;
      if (mode == 0)
        EXPECT_TRUE(printed) << expected << " not in " << all;
      else
        EXPECT_EQ(printed, (row.flags & AR_TRACE_COLORS) != 0) << all;
    }
  }
  take_errors();
}

}  // namespace
