/*
 * Tests the appearance routines against a test panel frame "PANEL" whose objects include main_go,
 * needle and lamp, with lamp below main_go. Each test starts from freshly seeded named tables (red
 * 5, blue 6, dashed 2, dotted 3, hatch 4) and no current attributes. Tests drive the public
 * routines and inspect the lamp's and frame's override records, error and trace captures, flashing
 * and transform matrices. Checks cover inheritance, unmapped answers, messages for unknown names,
 * collection fan-out, tracing switches, transforms and background dropping.
 */
#include "actions/appearance.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "actions/actions.h"
#include "actions/core/routine_test_support.h"
#include "display/frames/frames.h"
#include "display/model/geometry.h"
#include "display/model/lookup.h"
#include "display/model/named_attr.h"
#include "display/model/node_tree.h"
#include "display/model/attr_override.h"
#include "display/test_support/test_panel_test_support.h"
#include "display/update/flashing.h"
#include "graphics/gl2win/graphics_system.h"
#include "graphics/kxgl/flat_api.h"
#include "graphics/port/font_front.h"
#include "kernel/main/runtime_flags.h"

namespace {

// Fixture that reseeds the named tables and loads the panel frame for every test; p is the panel
// block found under that name in the root's table.
class Appearance : public RoutineTest<DisplayTest> {
 protected:
  void SetUp() override {
    RoutineTest::SetUp();
    KX_named_tables_reset_for_tests();
    KX_named_table_add("red", 5, NAMED_COLORS);
    KX_named_table_add("blue", 6, NAMED_COLORS);
    KX_named_table_add("dashed", 2, NAMED_LINESTYLES);
    KX_named_table_add("dotted", 3, NAMED_LINESTYLES);
    KX_named_table_add("hatch", 4, NAMED_TEXTURES);
    // 65535 means no current attribute, so each Change_* test starts from none.
    KX_current_color = KX_current_linestyle = KX_current_texture = 65535;
    KX_get_frame("", "PANEL", 0, 0);
    p = reinterpret_cast<panel_block*>(KX_find_in_table(&root->names, "PANEL"));
    forget_printed();
  }
  void TearDown() override {
    // Tables, current attributes and the colour trace switch are reset so no later test inherits
    // them.
    KX_named_tables_reset_for_tests();
    KX_current_color = KX_current_linestyle = KX_current_texture = 65535;
    KX_trace_colors = 0;
    RoutineTest::TearDown();
  }
  static bool redraw_asked(gnode* n) {
    // Reads the full-redraw request, then clears every draw and dirty flag so the next check sees
    // only requests made after it.
    const bool asked = n->draw_flags & KX_DRAW_FULL_REDRAW;
    n->draw_flags = n->draw_flags_next = 0;
    n->dirty = n->dirty_next = 0;
    return asked;
  }
  // Joins and clears the captured traces, so each call returns only what was traced since the
  // previous one.
  std::string traces() {
    std::string all;
    for (auto& t : captured_traces) all += t;
    captured_traces.clear();
    return all;
  }
  void expect_no_errors() {
    for (auto& e : take_errors()) ADD_FAILURE() << e;
  }
  panel_block* p = nullptr;
};

TEST_F(Appearance, AFrameColourByNameIsInheritedByItsObjectsAndDrawnSo) {
  ASSERT_NE(p, nullptr);
  // Gives the lamp its own blue first, to show that setting the frame replaces it.
  Set_Fill_Color("PANEL.lamp", "blue");
  EXPECT_STREQ(Get_Fill_Color("PANEL.lamp"), "blue");
  Set_Fill_Color("PANEL", "red");
  expect_no_errors();
  ASSERT_NE(p->frame.overrides, nullptr);
  EXPECT_EQ(p->frame.overrides->fill_color, 5);
  ASSERT_NE(p->lamp.overrides, nullptr);
  // Setting the frame turned the lamp's own fill into -1 (inherit), so the frame's red now reaches
  // it.
  EXPECT_EQ(p->lamp.overrides->fill_color, -1);
  for (const char* path : {"PANEL", "PANEL.main_go", "PANEL.needle", "PANEL.lamp"})
    EXPECT_STREQ(Get_Fill_Color(path), "red") << path;
  expect_no_errors();

  clear_drawing_log();
  redraw(root);
  for (const char* name : {"main_go", "needle", "lamp"}) {
    std::vector<std::string> seen = notes(drawn(name) + " ");
    ASSERT_FALSE(seen.empty()) << name;
    // Every drawn note for each object shows the fill value 5, red's table value.
    for (const std::string& n : seen) EXPECT_EQ(n, drawn(name) + " fill=5");
  }
}

TEST_F(Appearance, GetAnswersNameOwnOrInheritedElseTheUnmappedTexts) {
  // Before anything is set, nothing is inherited, so each getter answers its unmapped text.
  EXPECT_STREQ(Get_Fill_Color("PANEL.lamp"), "Unmapped Color");
  EXPECT_STREQ(Get_Object_Color("PANEL.lamp"), "Unmapped Color");
  EXPECT_STREQ(Get_Pen_Linestyle("PANEL.lamp"), "Unmapped Linestyle");
  EXPECT_STREQ(Get_Object_Texture("PANEL.lamp"), "Unmapped Texture");

  Set_Pen_Color("PANEL.main_go", "blue");  // the lamp's parent
  EXPECT_STREQ(Get_Pen_Color("PANEL.lamp"), "blue");
  // With no fill anywhere, Get_Object_Color answers with the pen colour inherited from main_go.
  EXPECT_STREQ(Get_Object_Color("PANEL.lamp"), "blue") << "no fill anywhere: the pen";
  Set_Fill_Color("PANEL.lamp", "red");
  EXPECT_STREQ(Get_Object_Color("PANEL.lamp"), "red");

  Set_Pen_Linestyle("PANEL.main_go", "dotted");
  Set_Haloing_Linestyle("PANEL.main_go", "dashed");
  EXPECT_STREQ(Get_Pen_Linestyle("PANEL.main_go"), "dotted");
  EXPECT_STREQ(Get_Object_Linestyle("PANEL.main_go"), "dotted");
  EXPECT_STREQ(Get_Haloing_Linestyle("PANEL.main_go"), "dashed");

  Set_Texture("PANEL.main_go", "hatch");
  EXPECT_STREQ(Get_Object_Texture("PANEL.main_go"), "hatch");
  // The lamp got -1 (inherit) from the texture routine itself.
  EXPECT_STREQ(Get_Object_Texture("PANEL.lamp"), "hatch");
  // A record as another routine makes it (texture -999) is the object's
  // own texture: the ancestors are not asked.
  p->lamp.overrides->texture = KX_OVERRIDE_UNSET;
  EXPECT_STREQ(Get_Object_Texture("PANEL.lamp"), "Unmapped Texture");
  expect_no_errors();

  // For an unknown path, each getter answers "" with one not-found error, and a null path still
  // yields a non-null text.
  for (auto get : {Get_Object_Color, Get_Fill_Color, Get_Pen_Color, Get_Haloing_Color, Get_Object_Linestyle,
                   Get_Pen_Linestyle, Get_Haloing_Linestyle, Get_Object_Texture, Get_Object_Font}) {
    const char* answer = get("PANEL.nothing");
    ASSERT_NE(answer, nullptr);
    EXPECT_STREQ(answer, "");
    auto errors = take_errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Run error : Cannot find object [PANEL.nothing]\n");
    EXPECT_NE(get(nullptr), nullptr);
    take_errors();
  }
}

TEST_F(Appearance, ChangeColourBeforeAnyCurrentColourSaysSoAndChangesNothing) {
  struct Case {
    void (*change)(const char*, const char*);
    const char* message;
  } cases[] = {
      {Change_Fill_Color, "Change_Fill_Color: Color is not defined\n"},
      {Change_Pen_Color, "Change_Pen_Color: Color is not defined\n"},
      {Change_Haloing_Color, "Change_Haloing_Color: Color is not defined\n"},
  };
  for (const Case& c : cases) {
    c.change("PANEL", "lamp");
    // With no current colour, not even an override record is made; the line style change, by
    // contrast, does create one.
    EXPECT_EQ(p->lamp.overrides, nullptr);
    EXPECT_EQ(take_errors(), std::vector<std::string>{c.message});
  }
  Change_Color("PANEL", "lamp");
  EXPECT_EQ(take_errors(), (std::vector<std::string>{"Change_Fill_Color: Color is not defined\n",
                                                     "Change_Pen_Color: Color is not defined\n"}));

  // Value 6 is blue in the fixture's table.
  KX_current_color = 6;
  Change_Color("PANEL", "lamp");
  Change_Haloing_Color("PANEL", "lamp");
  expect_no_errors();
  EXPECT_STREQ(Get_Fill_Color("PANEL.lamp"), "blue");
  EXPECT_STREQ(Get_Pen_Color("PANEL.lamp"), "blue");
  EXPECT_STREQ(Get_Haloing_Color("PANEL.lamp"), "blue");
}

TEST_F(Appearance, ChangeLinestyleWithoutACurrentOneMakesTheObjectInheritOnce) {
  Set_Pen_Linestyle("PANEL.main_go", "dotted");
  // With no current line style, the lamp gets -1 and a redraw; the repeat call changes nothing and
  // asks for none.
  Change_Pen_Linestyle("PANEL", "lamp");
  ASSERT_NE(p->lamp.overrides, nullptr);
  EXPECT_EQ(p->lamp.overrides->pen_linestyle, -1);
  EXPECT_TRUE(redraw_asked(&p->lamp));
  Change_Linestyle("PANEL", "lamp");
  EXPECT_FALSE(redraw_asked(&p->lamp)) << "unchanged";
  // The -1 lets the lamp inherit main_go's dotted pen line style.
  EXPECT_STREQ(Get_Pen_Linestyle("PANEL.lamp"), "dotted");

  // 2 and 4 are dashed and hatch in the fixture's tables.
  KX_current_linestyle = 2;
  KX_current_texture = 4;
  Change_Linestyle("PANEL", "lamp");
  Change_Haloing_Linestyle("PANEL", "lamp");
  Change_Texture("PANEL", "lamp");
  EXPECT_STREQ(Get_Pen_Linestyle("PANEL.lamp"), "dashed");
  EXPECT_STREQ(Get_Haloing_Linestyle("PANEL.lamp"), "dashed");
  EXPECT_STREQ(Get_Object_Texture("PANEL.lamp"), "hatch");
  expect_no_errors();
}

TEST_F(Appearance, UnknownNamesGiveTheirMessageAndChangeNothing) {
  // A 300-character name checks that the message carries the whole name.
  const std::string long_name(300, 'q');
  struct Case {
    void (*set)(const char*, const char*);
    const char* name;
    std::string message;
  } cases[] = {
      {Set_Fill_Color, "mauve", "Undefined color name mauve \n"},
      {Set_Pen_Color, nullptr, "Undefined color name  \n"},
      {Set_Haloing_Color, long_name.c_str(), "Undefined color name " + long_name + " \n"},
      {Set_Color, "mauve", "Undefined color name mauve \n"},
      {Set_Pen_Linestyle, "wavy", "Unmapped Linestyle"},
      {Set_Haloing_Linestyle, long_name.c_str(), "Unmapped Linestyle"},
      {Set_Linestyle, nullptr, "Unmapped Linestyle"},
      {Set_Texture, "plaid", "Set_Texture: Undefined texture name plaid \n"},
  };
  for (const Case& c : cases) {
    c.set("PANEL.lamp", c.name);
    auto errors = take_errors();
    ASSERT_FALSE(errors.empty()) << c.message;
    EXPECT_EQ(errors[0], c.message);
    // -999 stands for both a fresh record's value and no record at all, so neither fill nor pen
    // line style may have changed.
    for (int16_t v : {p->lamp.overrides ? p->lamp.overrides->fill_color : int16_t{-999},
                      p->lamp.overrides ? p->lamp.overrides->pen_linestyle : int16_t{-999}})
      EXPECT_EQ(v, -999) << c.message;
  }
  // The texture name is looked up first: an unknown one on an unknown
  // object gives only the texture's message.
  Set_Texture("PANEL.nothing", "plaid");
  EXPECT_EQ(take_errors(), std::vector<std::string>{"Set_Texture: Undefined texture name plaid \n"});
  // A null path is the empty one: the root CRT, as the lookup has it,
  // whose frames then inherit from it.
  Set_Fill_Color(nullptr, "red");
  expect_no_errors();
  ASSERT_NE(p->frame.overrides, nullptr);
  EXPECT_EQ(p->frame.overrides->fill_color, -1);
}

// Every name finds a font, the default one at worst, while there is a font
// manager: only a graphics system without one leaves a name unresolved.
TEST_F(Appearance, AFontTheFrontEndCannotResolveIsReportedUnlessFramesComeFromFiles) {
  // Shuts graphics down and removes the font manager factory for the test, then restores both on
  // exit.
  struct without_font_manager {
    const debugw_startup_parts saved = debugw_parts;
    without_font_manager() {
      kxgl_terminate();
      debugw_parts.font_manager_new = nullptr;
    }
    ~without_font_manager() {
      kxgl_terminate();
      debugw_parts = saved;
    }
  } graphics;
  ASSERT_EQ(KX_font_id_by_name("nofont:12"), -1);
  take_errors();  // what making the new graphics system said
  Set_Font("PANEL.lamp", "nofont:12");
  EXPECT_EQ(take_errors(), std::vector<std::string>{"Set_Font: Font nofont:12 is not compiled into prototype\n"});
  KX_set_frame_file_mode(1);
  Set_Font("PANEL.lamp", "nofont:12");
  KX_set_frame_file_mode(0);
  EXPECT_TRUE(take_errors().empty());
  // Neither the reported nor the silent case created an override record for the lamp.
  EXPECT_EQ(p->lamp.overrides, nullptr);
}

TEST_F(Appearance, SetColourReachesEveryMemberOfACollectionWithFillAndPen) {
  Add_To_Collection("GROUP", "PANEL", "lamp");
  Add_To_Collection("GROUP", "PANEL", "needle");
  // The path as the lookup's name buffer hands it over: the fill's own
  // expansion builds the members' paths in the same buffer.
  Set_Color(KX_frame_dot_object("", "GROUP"), "red");
  expect_no_errors();
  for (const char* path : {"PANEL.lamp", "PANEL.needle"}) {
    EXPECT_STREQ(Get_Fill_Color(path), "red") << path;
    EXPECT_STREQ(Get_Pen_Color(path), "red") << path;
  }
  // Set_Linestyle on the collection reaches each member's pen line style.
  Set_Linestyle("GROUP", "dashed");
  EXPECT_STREQ(Get_Pen_Linestyle("PANEL.lamp"), "dashed");
  EXPECT_STREQ(Get_Pen_Linestyle("PANEL.needle"), "dashed");
  expect_no_errors();
}

TEST_F(Appearance, TracesFollowTheirSwitches) {
  KX_trace_colors = 1;
  Set_Fill_Color("PANEL.lamp", "red");
  Get_Fill_Color("PANEL.lamp");
  Change_Fill_Color("PANEL", "lamp");
  Hide_Object("PANEL", "lamp");
  Get_Object_Color("PANEL.lamp");
  const std::string colours = traces();
  EXPECT_NE(colours.find("Set_Fill_Color (\"PANEL.lamp\", \"red\")\n"), std::string::npos) << colours;
  EXPECT_NE(colours.find("Get_Fill_Color (\"PANEL.lamp\")\n"), std::string::npos) << colours;
  EXPECT_NE(colours.find("Change_Fill_Color(\"PANEL\", \"lamp\")\n"), std::string::npos) << colours;
  // Hide_Object and Get_Object_Color do not appear under the colour trace switch.
  EXPECT_EQ(colours.find("Hide_Object"), std::string::npos) << colours;
  EXPECT_EQ(colours.find("Get_Object_Color"), std::string::npos) << colours;
  take_errors();

  KX_trace_colors = 0;
  KX_trace_logic = 1;
  const int32_t steps[] = {0};
  const float values[] = {1.0f};
  Transform_Object("PANEL", "lamp", 1, steps, values);
  Appear_Object("PANEL", "lamp");
  const std::string logic = traces();
  // Under the logic switch, the transform trace prints placeholders instead of the step and value
  // arrays.
  EXPECT_NE(logic.find("Transform_Object(\"PANEL\", \"lamp\", 1, Trans_Type, Value )\n"), std::string::npos) << logic;
  EXPECT_NE(logic.find("Appear_Object(\"PANEL\", \"lamp\")\n"), std::string::npos) << logic;
}

TEST_F(Appearance, HidingAFlashingObjectStopsItsFlashing) {
  KX_start_flash(&p->lamp, 500, 50);
  int32_t on = 0, off = 0;
  ASSERT_TRUE(KX_get_flash_times(&p->lamp, &on, &off));
  Hide_Object("PANEL", "lamp");
  EXPECT_FALSE(KX_get_flash_times(&p->lamp, &on, &off));
  EXPECT_FALSE(KX_gnode_is_shown(&p->lamp));
  Appear_Object("PANEL", "lamp");
  EXPECT_TRUE(KX_gnode_is_shown(&p->lamp));
  // Appearing again shows the lamp steadily; the stopped flashing is not resumed.
  EXPECT_FALSE(KX_get_flash_times(&p->lamp, &on, &off)) << "shown steadily";

  // Hiding and showing the frame hides and shows the lamp with it.
  Hide_Object("", "PANEL");
  EXPECT_FALSE(KX_gnode_is_shown(&p->lamp));
  Appear_Object("", "PANEL");
  EXPECT_TRUE(KX_gnode_is_shown(&p->lamp));
  expect_no_errors();
}

class TransformObject : public Appearance {
 protected:
  Matrix_2D lamp_matrix() {
    // Answers a default matrix when the lamp has no override record or no matrix yet.
    return p->lamp.overrides && p->lamp.overrides->matrix ? *p->lamp.overrides->matrix : Matrix_2D{};
  }
  static void expect_same(const Matrix_2D& a, const Matrix_2D& b) {
    EXPECT_FLOAT_EQ(a.a, b.a);
    EXPECT_FLOAT_EQ(a.b, b.b);
    EXPECT_FLOAT_EQ(a.c, b.c);
    EXPECT_FLOAT_EQ(a.d, b.d);
    EXPECT_FLOAT_EQ(a.tx, b.tx);
    EXPECT_FLOAT_EQ(a.ty, b.ty);
  }
};

TEST_F(TransformObject, StepsTakeOneValueOrThreeForDegreesMinutesSeconds) {
  const int32_t steps[] = {0, 5, 2};
  const float values[] = {2.0f, 1.0f, 30.0f, 0.0f, 45.0f};
  Transform_Object("PANEL", "lamp", 3, steps, values);
  expect_no_errors();
  const Matrix_2D through_routine = lamp_matrix();
  // The same steps queued one by one.
  const float scale = 2.0f, dms[] = {1.0f, 30.0f, 0.0f}, turn = 45.0f;
  KX_queue_transform(&p->lamp, 0, &scale);
  KX_queue_transform(&p->lamp, 5, dms);
  KX_queue_transform(&p->lamp, 2, &turn);
  KX_apply_transforms(&p->lamp);
  // Queueing the steps by hand must give the same matrix as the routine's value walk.
  expect_same(through_routine, lamp_matrix());
  // Scaled by 2 and turned by 45 degrees: a unit x vector is 2 long.
  const Matrix_2D m = lamp_matrix();
  // Scale 2 and a 45-degree turn give a == b and a² + b² = 4; the translation leaves both
  // untouched.
  EXPECT_NEAR(m.a * m.a + m.b * m.b, 4.0f, 1e-3);
  EXPECT_NEAR(m.a, m.b, 1e-3);
}

TEST_F(TransformObject, BadCountsAndArraysDoNoHarm) {
  const int32_t steps[30] = {};
  float values[30];
  for (float& v : values) v = 1.0f;
  // Negative counts queue nothing, so no matrix is made.
  Transform_Object("PANEL", "lamp", -5, steps, values);
  Transform_Object("PANEL", "lamp", INT16_MIN, nullptr, nullptr);
  EXPECT_TRUE(p->lamp.overrides == nullptr || p->lamp.overrides->matrix == nullptr);
  expect_no_errors();
  Transform_Object("PANEL", "lamp", 3, nullptr, values);
  Transform_Object("PANEL", "lamp", 3, steps, nullptr);
  EXPECT_EQ(take_errors().size(), 2u);
  // Thirty steps of scale x by 1: twenty are queued, no value beyond the
  // thirtieth is read.
  Transform_Object("PANEL", "lamp", 30, steps, values);
  Transform_Object("PANEL", "lamp", INT16_MAX, steps, values);
  expect_no_errors();
}

TEST_F(Appearance, DecrementColourUsageInRgbModeOnlyTraces) {
  KX_trace_colors = 1;
  Decrement_Color_Usage("", "PANEL", "#fff");
  Decrement_Color_Usage("", "PANEL", nullptr);
  const std::string t = traces();
  // Only the trace is expected: no error, not even for the null colour.
  EXPECT_NE(t.find("Decrement_Color_Usage (\"\", \"PANEL\", \"#fff\")\n"), std::string::npos) << t;
  expect_no_errors();
}

}  // namespace

namespace {

TEST_F(TransformObject, AStillNodeGivesUpItsKeptBackgroundUpToTheFirstThatMoves) {
  // The lamp keeps its erase background and its parent main_go has disjoint children; the
  // transform clears both and drops both backgrounds while the frame's flags stay the same.
  p->lamp.state_flags |= KX_STOPS_ERASE;
  p->main_go.state_flags |= KX_DISJOINT_CHILDREN;
  ASSERT_NE(p->lamp.background, nullptr);
  ASSERT_NE(p->main_go.background, nullptr);
  const int16_t frame_flags = p->frame.state_flags;
  const int32_t steps[] = {3};
  const float values[] = {4.0f};
  Transform_Object("PANEL", "lamp", 1, steps, values);
  EXPECT_EQ(p->lamp.state_flags & (KX_STOPS_ERASE | KX_DISJOINT_CHILDREN), 0);
  EXPECT_EQ(p->main_go.state_flags & (KX_STOPS_ERASE | KX_DISJOINT_CHILDREN), 0);
  EXPECT_EQ(p->lamp.background, nullptr);
  EXPECT_EQ(p->main_go.background, nullptr);
  EXPECT_EQ(p->frame.state_flags, frame_flags);
  // Without the flag on the object nothing is dropped.
  p->needle.state_flags |= KX_DISJOINT_CHILDREN;
  Transform_Object("PANEL", "needle", 1, steps, values);
  EXPECT_NE(p->needle.state_flags & KX_DISJOINT_CHILDREN, 0);
  expect_no_errors();
}

TEST_F(Appearance, AFontSetOnAnObjectIsAnsweredForItAndItsChildren) {
  const int32_t id = KX_font_id_by_name("Standard");
  // Skipped where the font front end cannot resolve the name.
  if (id < 0) GTEST_SKIP() << "no font front end here";
  Set_Font("PANEL.main_go", "Standard");
  expect_no_errors();
  ASSERT_NE(p->main_go.overrides, nullptr);
  EXPECT_EQ(p->main_go.overrides->font, id);
  EXPECT_STREQ(Get_Object_Font("PANEL.main_go"), KX_get_font_name(id));
  // The lamp has no font of its own and inherits main_go's.
  EXPECT_STREQ(Get_Object_Font("PANEL.lamp"), KX_get_font_name(id));
}

}  // namespace
