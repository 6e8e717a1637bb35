/*
 * Checks the cursor routines end to end on a panel holding a four-representation cursor named cur
 * and a two-state button named bt that is not a cursor. Each test calls the public routines with
 * frame INSTR and reads the outcome back through KX_cursor_get_view, the visibility of the
 * representations, the traces or the printed errors. Table-driven tests reset or snapshot the
 * cursor before each case, so that a case is judged only on its own effect.
 */
#include "actions/cursor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <limits>

#include "actions/actions.h"
#include "actions/core/dispatch.h"
#include "actions/core/routine_test_support.h"
#include "display/classes/button_test_support.h"
#include "display/classes/cursor.h"
#include "display/model/node_tree.h"
#include "display/test_support/class_objects_test_support.h"
#include "display/test_support/instrument_panel_test_support.h"
#include "kernel/main/runtime_flags.h"

namespace {

using lines = std::vector<std::string>;

// Non-finite inputs for the refusal cases; the errors print them as nan, inf and -inf.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

const char* const button_names[] = {"OFF", "ON"};

class CursorRoutines : public RoutineTest<InstrumentTest> {
 protected:
  // Rebuilt for every test: head and window span 0..1000 on both axes, the trigger mode is
  // KX_CURSOR_WHILE_HIGH, under which state 1 selects and 0 deselects, and the cursor starts
  // deselected with only representation 2 shown.
  void SetUp() override {
    RoutineTest::SetUp();
    desc.head = object_head("cur", 0, 1000, 0, 1000);
    desc.window_x2 = 1000;
    desc.window_y2 = 1000;
    desc.trigger_mode = KX_CURSOR_WHILE_HIGH;
    desc.representation_count = 4;
    bslite_test_head(button.get()).receive_period = 0;
    load([&] {
      KX_cursor_init(cursor.get(), &desc, reps, 10, 20, 1000, 1000, 1, 2, 50);
      add_states(4);
      end_object_with_moving_part();
      bslite_test_create_button(button.get(), button_states);
      KX_end_object_gnode();
    });
    // Drops what loading printed, so take_errors sees only the test's own calls.
    forget_printed();
  }
  // The mapping as "azimuth ref_x ref_y x_range y_range".
  std::string mapping() const {
    char s[128];
    const cursor_view v = KX_cursor_get_view(cursor.get());
    std::snprintf(s, sizeof s, "%d %g %g %g %g", v.vertical_azimuth, v.reference_x, v.reference_y, v.x_range,
                  v.y_range);
    return s;
  }
  std::string shown() const {
    std::string s;
    // One character per representation: '.' when hidden, else its 1-based number, so "..3." means
    // only the third shows.
    for (const sub_gnode& r : reps) s += r.state_flags & KX_HIDDEN ? '.' : static_cast<char>('1' + (&r - reps));
    return s;
  }
  cursor_desc desc{};
  test_object cursor = test_cursor_object();
  sub_gnode reps[4]{};
  bslite_test_object_ptr button = bslite_test_make("bt", 2, 1, button_names);
  sub_gnode button_states[2]{};
};

// Each mapping routine changes its own values and keeps the others.
TEST_F(CursorRoutines, MappingRoutinesChangeOnlyTheirOwnValues) {
  struct mapping_case {
    const char* what;
    void (*call)();
    const char* mapping;
  };
  // 45.06 degrees becomes 450 tenths, -0.05 ends as 0 and 1e30 as 32767, so the azimuth stays
  // within 0..32767 rather than wrapping. The last case gives an empty frame and a dotted path,
  // which must find the same cursor.
  const mapping_case cases[] = {
      {"azimuth", [] { Drive_Cursor_Vertical_Azimuth("INSTR", "cur", 45.06f); }, "450 10 20 1000 1000"},
      {"small negative azimuth", [] { Drive_Cursor_Vertical_Azimuth("INSTR", "cur", -0.05f); },
       "0 10 20 1000 1000"},
      {"huge azimuth", [] { Drive_Cursor_Vertical_Azimuth("INSTR", "cur", 1e30f); }, "32767 10 20 1000 1000"},
      {"both ranges", [] { Drive_Cursor_Range("INSTR", "cur", 300, 400); }, "50 10 20 300 400"},
      {"x range", [] { Drive_Cursor_X_Range("INSTR", "cur", 300); }, "50 10 20 300 1000"},
      {"y range", [] { Drive_Cursor_Y_Range("INSTR", "cur", 400); }, "50 10 20 1000 400"},
      {"references", [] { Drive_Cursor_Ref_Value("INSTR", "cur", -5, 7); }, "50 -5 7 1000 1000"},
      {"through a path", [] { Drive_Cursor_X_Range("", "INSTR.cur", 300); }, "50 10 20 300 1000"},
  };
  for (const mapping_case& c : cases) {
    // Resets the mapping so the expected string shows only this case's change.
    KX_cursor_set_mapping(cursor.get(), 50, 10, 20, 1000, 1000);
    c.call();
    EXPECT_EQ(mapping(), c.mapping) << c.what;
  }
  EXPECT_EQ(take_errors(), lines{});
}

TEST_F(CursorRoutines, TracesNameTheRoutineAndItsArguments) {
  // With logic traces on, each routine prints one line with its quoted names and its floats in %f
  // form, matched here character for character.
  KX_trace_logic = 1;
  Drive_Cursor_Vertical_Azimuth("INSTR", "cur", 45);
  Drive_Cursor_Range("INSTR", "cur", 1, 2);
  Drive_Cursor_X_Range("INSTR", "cur", 3);
  Drive_Cursor_Y_Range("INSTR", "cur", 4);
  Drive_Cursor_Ref_Value("INSTR", "cur", 5, 6);
  Drive_Cursor_Trigger("INSTR", "cur", 0);
  Set_Cursor_Selection_Rep("INSTR", "cur", 3);
  Set_Cursor_Deselection_Rep("INSTR", "cur", 4);
  Move_Cursor("INSTR", "cur", 7, 8);
  EXPECT_EQ(take_traces(),
            "Drive_Cursor_Vertical_Azimuth(\"INSTR\", \"cur\", 45.000000)\n"
            "Drive_Cursor_Range(\"INSTR\", \"cur\", 1.000000, 2.000000)\n"
            "Drive_Cursor_X_Range(\"INSTR\", \"cur\", 3.000000)\n"
            "Drive_Cursor_Y_Range(\"INSTR\", \"cur\", 4.000000)\n"
            "Drive_Cursor_Ref_Value(\"INSTR\", \"cur\", 5.000000, 6.000000)\n"
            "Drive_Cursor_Trigger(\"INSTR\", \"cur\", 0)\n"
            "Set_Cursor_Selection_Rep(\"INSTR\", \"cur\", 3)\n"
            "Set_Cursor_Deselection_Rep(\"INSTR\", \"cur\", 4)\n"
            "Move_Cursor(\"INSTR\", \"cur\", 7.000000, 8.000000 )\n");
}

// Selected, the cursor shows what Set_Cursor_Selection_Rep chose;
// deselected, what Set_Cursor_Deselection_Rep chose.
TEST_F(CursorRoutines, TheTriggerShowsTheRepresentationChosenForEachState) {
  // Deselected at first, so the deselection representation, 2, is the one shown.
  EXPECT_EQ(shown(), ".2..");
  Set_Cursor_Selection_Rep("INSTR", "cur", 3);
  Set_Cursor_Deselection_Rep("INSTR", "cur", 4);
  EXPECT_EQ(KX_cursor_get_view(cursor.get()).selection_rep, 3);
  EXPECT_EQ(KX_cursor_get_view(cursor.get()).deselection_rep, 4);
  // A new deselection representation shows at once while deselected, without a trigger call.
  EXPECT_EQ(shown(), "...4");
  Drive_Cursor_Trigger("INSTR", "cur", 1);
  EXPECT_EQ(KX_cursor_get_view(cursor.get()).state, KX_CURSOR_SELECTED);
  EXPECT_EQ(shown(), "..3.");
  Drive_Cursor_Trigger("INSTR", "cur", 1);
  EXPECT_EQ(shown(), "..3.") << "the same call again changes nothing";
  Set_Cursor_Selection_Rep("INSTR", "cur", 1);
  // Likewise while selected: 1 replaces 3 at once.
  EXPECT_EQ(shown(), "1...");
  Drive_Cursor_Trigger("INSTR", "cur", 0);
  EXPECT_EQ(shown(), "...4");
  Set_Cursor_Deselection_Rep("INSTR", "cur", 100000);
  EXPECT_EQ(shown(), "....") << "a number beyond 16 bits names none, never a wrapped one";
  // INT32_MIN clamps to the low end, 0.
  Set_Cursor_Deselection_Rep("INSTR", "cur", INT32_MIN);
  EXPECT_EQ(KX_cursor_get_view(cursor.get()).deselection_rep, 0);
  EXPECT_EQ(take_errors(), lines{});
}

TEST_F(CursorRoutines, MoveCursorMovesThroughTheMapping) {
  Drive_Cursor_Vertical_Azimuth("INSTR", "cur", 0);
  // With azimuth 0 and the references 10 and 20 given at init, a move to (110, 220) is kept as
  // position (100, 200), and the moving part's transform follows in x.
  Move_Cursor("INSTR", "cur", 110, 220);
  EXPECT_FLOAT_EQ(KX_cursor_get_view(cursor.get()).position_x, 100);
  EXPECT_FLOAT_EQ(KX_cursor_get_view(cursor.get()).position_y, 200);
  EXPECT_FLOAT_EQ(test_moving_transform(cursor.get()).x, 100);
  EXPECT_EQ(take_errors(), lines{});
}

TEST_F(CursorRoutines, RefusalsAndUnusableValuesAreReportedAndChangeNothing) {
  struct refusal_case {
    const char* what;
    void (*call)();
    lines errors;
  };
  // A failed lookup prints the finder's error first; only Move_Cursor adds a second line from its
  // own handler, and null names print as empty. A non-finite value prints one error naming the
  // routine.
  const refusal_case cases[] = {
      {"Move_Cursor on nothing", [] { Move_Cursor("INSTR", "nothing", 1, 1); },
       {"Run error : Cannot find object [INSTR.nothing]\n",
        "Run error  : Cannot perform Move_Object on device [nothing]\n"}},
      {"Move_Cursor on a button", [] { Move_Cursor("INSTR", "bt", 1, 1); },
       {"Run error : Object [INSTR.bt] is not a Cursor\n", "Run error  : Cannot perform Move_Object on device [bt]\n"}},
      {"Move_Cursor null names", [] { Move_Cursor(nullptr, nullptr, 1, 1); },
       {"Run error : Object [] is not a Cursor\n", "Run error  : Cannot perform Move_Object on device []\n"}},
      {"Move_Cursor NaN", [] { Move_Cursor("INSTR", "cur", kNaN, 1); },
       {"Run error : Move_Cursor: nan is not a usable value\n"}},
      {"azimuth infinite", [] { Drive_Cursor_Vertical_Azimuth("INSTR", "cur", kInf); },
       {"Run error : Drive_Cursor_Vertical_Azimuth: inf is not a usable value\n"}},
      {"range NaN", [] { Drive_Cursor_Range("INSTR", "cur", 1, kNaN); },
       {"Run error : Drive_Cursor_Range: nan is not a usable value\n"}},
      {"x range infinite", [] { Drive_Cursor_X_Range("INSTR", "cur", -kInf); },
       {"Run error : Drive_Cursor_X_Range: -inf is not a usable value\n"}},
      {"y range NaN", [] { Drive_Cursor_Y_Range("INSTR", "cur", kNaN); },
       {"Run error : Drive_Cursor_Y_Range: nan is not a usable value\n"}},
      {"reference infinite", [] { Drive_Cursor_Ref_Value("INSTR", "cur", kInf, 0); },
       {"Run error : Drive_Cursor_Ref_Value: inf is not a usable value\n"}},
      {"trigger on nothing", [] { Drive_Cursor_Trigger("INSTR", "nothing", 1); },
       {"Run error : Cannot find object [INSTR.nothing]\n"}},
  };
  // Snapshots mapping and position, then requires each refusal to leave them and the deselected
  // state untouched.
  for (const refusal_case& c : cases) {
    const std::string before = mapping();
    const float x = KX_cursor_get_view(cursor.get()).position_x, y = KX_cursor_get_view(cursor.get()).position_y;
    c.call();
    EXPECT_EQ(take_errors(), c.errors) << c.what;
    EXPECT_EQ(mapping(), before) << c.what;
    EXPECT_FLOAT_EQ(KX_cursor_get_view(cursor.get()).position_x, x) << c.what;
    EXPECT_FLOAT_EQ(KX_cursor_get_view(cursor.get()).position_y, y) << c.what;
    EXPECT_EQ(KX_cursor_get_view(cursor.get()).state, KX_CURSOR_DESELECTED) << c.what;
  }
}

}  // namespace
