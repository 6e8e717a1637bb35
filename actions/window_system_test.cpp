/*
 * Tests Set_XCursor and Update_Colormap. They check that a colour-table name and its equivalent
 * colour text give the same packed cursor colour, and that a null or empty colour keeps the
 * current one. They also check that null names are traced as empty strings and only under trace
 * logic, and that Update_Colormap writes exactly one unimplemented line. The fixture resets the
 * named tables on both sides of each test and clears both trace flags afterwards.
 */
#include "actions/window_system.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "display/model/named_attr.h"
#include "display/test_support/test_panel_test_support.h"
#include "graphics/gil/gil.h"
#include "graphics/kxgl/color_names.h"
#include "graphics/kxgl/flat_api.h"
#include "kernel/main/runtime_flags.h"

namespace {

class WindowSystem : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    // Resetting makes sure a name added by another test, such as Signal, cannot decide colours
    // here.
    KX_named_tables_reset_for_tests();
    take_errors();
    captured_traces.clear();
  }
  void TearDown() override {
    KX_trace_logic = 0;
    KX_trace_colors = 0;
    KX_named_tables_reset_for_tests();
    DisplayTest::TearDown();
  }
};

TEST_F(WindowSystem, ANameOfTheColourTableAndItsTextGiveTheSameCursorColour) {
  // Colour 40 is (255, 128, 10), which packs to 0xFF800A00, the same value that the text #FF800A
  // gives below.
  KX_def_color(40, 255, 128, 10);
  KX_named_table_add("Signal", 40, NAMED_COLORS);
  Set_XCursor("Main", 2, "Signal");
  EXPECT_EQ(kxgl_get_cursor_color(), 0xFF800A00u);
  Set_XCursor("Main", 2, "black");
  EXPECT_EQ(kxgl_get_cursor_color(), 0u);
  Set_XCursor("Main", 2, "#FF800A");
  EXPECT_EQ(kxgl_get_cursor_color(), 0xFF800A00u);
  EXPECT_TRUE(take_errors().empty());
}

TEST_F(WindowSystem, NoColourNameKeepsTheCursorsColourAndTracesAnEmptyName) {
  // A known colour is set first, so that keeping it can be seen after the calls with no colour.
  Set_XCursor("Main", 2, "#102030");
  ASSERT_EQ(kxgl_get_cursor_color(), 0x10203000u);
  KX_trace_logic = 1;
  captured_traces.clear();
  Set_XCursor("Main", 2, nullptr);
  EXPECT_EQ(kxgl_get_cursor_color(), 0x10203000u);
  Set_XCursor(nullptr, 2, "");
  EXPECT_EQ(kxgl_get_cursor_color(), 0x10203000u);
  // A shape the cursor code does not know is its business, not a crash.
  Set_XCursor(nullptr, INT_MIN, "");
  std::string all;
  for (auto& t : captured_traces) all += t;
  // The null colour appears in the trace as an empty string.
  EXPECT_NE(all.find("Set_XCursor( \"Main\", 2, \"\" )\n"), std::string::npos) << all;
  // The null window is traced as an empty string too, and the INT_MIN shape is traced as given.
  EXPECT_NE(all.find("Set_XCursor( \"\", " + std::to_string(INT_MIN) + ", \"\" )\n"), std::string::npos) << all;
  EXPECT_TRUE(take_errors().empty());
}

TEST_F(WindowSystem, TheCursorTracesUnderTraceLogicOnly) {
  // Colour tracing alone produces no cursor trace; only trace logic does.
  KX_trace_colors = 1;
  Set_XCursor("Main", 2, "black");
  EXPECT_TRUE(captured_traces.empty());
}

TEST_F(WindowSystem, UpdateColormapSaysItIsNotProvided) {
  Update_Colormap();
  auto errors = take_errors();
  // A single line proves no bell follows the message.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "Unimplemented AR Update_Colormap is accessed\n");
}

}  // namespace
