/*
 * Tests the primitive routines on seven objects: one of each kind, plus a rectangle with an x
 * scale of 2. Each object stores its points in its own row of storage. The routines are called by
 * their public names on the INSTR frame, and the tests read back the stored floats, the errors
 * reported, the redraw notes and the traces. The cases of the first test share the objects and run
 * in order, so each expected row starts from what the case before it left.
 */
#include "actions/primitives.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "actions/core/ar_table.h"
#include "actions/core/collections.h"
#include "actions/core/routine_test_support.h"
#include "display/classes/primitive.h"
#include "display/classes/primitive_test_support.h"
#include "display/frames/frames.h"
#include "display/model/node_tree.h"
#include "display/test_support/instrument_panel_test_support.h"
#include "kernel/main/runtime_flags.h"

namespace {

using lines = std::vector<std::string>;
using values = std::vector<float>;

const float line_points[] = {10, 10, 110, 60};
const float rect_points[] = {0, 0, 100, 50};
// Five pairs for a polygon made with four vertices; the fifth pair, (0, 0), equals the first.
const float poly_points[] = {0, 0, 10, 0, 10, 10, 0, 10, 0, 0};
// Centre (50, 50), radius 20, start 0 and end 90; the tests read index 4 as the end angle.
const float arc_points[] = {50, 50, 20, 0, 90};
const float circle_points[] = {300, 300, 40};
const float text_points[] = {5, 7};

// The wide rectangle's own transform, with an x scale of 2 and the KX_TRANSFORM_SCALE flag;
// AScaleOfZeroChangesNothing changes this global and must set scale_x back to 2 for the tests
// after it.
node_transform rect_scaled = {0, 0, 2, 1, 0, KX_TRANSFORM_SCALE};

class PrimitiveRoutines : public RoutineTest<InstrumentTest> {
 protected:
  // Builds the seven objects inside load, each bound to its storage row, then drops whatever
  // loading printed, so each test sees only its own output.
  void SetUp() override {
    RoutineTest::SetUp();
    load([&] {
      for (int i = 0; i < kObjects; ++i) {
        primobj_test_create(objects[i].get(), storage[i]);
        add_static(1);
        KX_end_object_gnode();
      }
    });
    forget_printed();
  }
  void TearDown() override {
    // Removes the INSTR frame the routines address before the base teardown runs.
    KX_remove_named_frame("", "INSTR");
    RoutineTest::TearDown();
  }
  node_transform& own_transform(int i) { return primobj_test_own_transform(objects[i].get()); }
  // The first n stored floats of object i, in storage order.
  values now(int i, int n) const { return values(storage[i], storage[i] + n); }
  static constexpr int kObjects = 7;
  enum { LINE, RECT, SCALED, POLY, ARC, CIRCLE, TEXT };
  primobj_test_object_ptr objects[kObjects] = {
      primobj_test_make("line", KX_PRIM_LINE, line_points),
      primobj_test_make("rect", KX_PRIM_RECTANGLE, rect_points),
      primobj_test_make("wide", KX_PRIM_RECTANGLE, rect_points, 0, &rect_scaled),
      primobj_test_make("poly", KX_PRIM_POLYGON, poly_points, 4),
      primobj_test_make("arc", KX_PRIM_ARC, arc_points),
      primobj_test_make("circle", KX_PRIM_CIRCLE, circle_points),
      primobj_test_make("text", KX_PRIM_TEXT, text_points),
  };
  // Sixteen zeroed floats per object, so any slot a routine never writes stays 0.
  float storage[kObjects][16] = {};
};

// The wide rectangle has an x scale of 2, so sizes and extents given in parent coordinates are
// halved in x before they are stored: width 10 stores 5, and extent 2, 3, 4, 5 stores x from 1 to
// 3 while y runs from 3 to 8. Relative vertex 1 is taken from the last vertex: (0, 10) + (1, -5) =
// (1, 5).
TEST_F(PrimitiveRoutines, EachRoutineMovesThePointsOfItsKind) {
  struct Case {
    const char* what;
    std::function<void()> call;
    int object;
    // The leading floats expected in the object's storage after the call; only that many are
    // compared.
    values stored;
  } cases[] = {
      {"Drive_Circle", [] { Drive_Circle("INSTR", "circle", 1, 2, 3); }, CIRCLE, {1, 2, 3}},
      {"Drive_Circle_Radius", [] { Drive_Circle_Radius("INSTR", "circle", 9); }, CIRCLE, {1, 2, 9}},
      {"Drive_Circle_Center", [] { Drive_Circle_Center("INSTR", "circle", 4, 5); }, CIRCLE, {4, 5, 9}},
      {"Drive_Rect_Pt1", [] { Drive_Rect_Pt1("INSTR", "rect", 1, 2); }, RECT, {1, 2, 100, 50}},
      {"Drive_Rect_Pt2", [] { Drive_Rect_Pt2("INSTR", "rect", 3, 4); }, RECT, {1, 2, 3, 4}},
      {"Drive_Rect_Corners", [] { Drive_Rect_Corners("INSTR", "rect", 0, 0, 20, 10); }, RECT, {0, 0, 20, 10}},
      {"Drive_Rect_Size", [] { Drive_Rect_Size("INSTR", "rect", 5, 6); }, RECT, {0, 0, 5, 6}},
      {"Drive_Rect_Size, x scale 2", [] { Drive_Rect_Size("INSTR", "wide", 10, 20); }, SCALED, {0, 0, 5, 20}},
      {"Drive_Rect_Extent", [] { Drive_Rect_Extent("INSTR", "rect", 2, 3, 4, 5); }, RECT, {2, 3, 6, 8}},
      {"Drive_Rect_Extent, x scale 2", [] { Drive_Rect_Extent("INSTR", "wide", 2, 3, 4, 5); }, SCALED, {1, 3, 3, 8}},
      {"Drive_Line_Pt1", [] { Drive_Line_Pt1("INSTR", "line", 1, 1); }, LINE, {1, 1, 110, 60}},
      {"Drive_Line_Pt2", [] { Drive_Line_Pt2("INSTR", "line", 2, 2); }, LINE, {1, 1, 2, 2}},
      {"Drive_Line_Points", [] { Drive_Line_Points("INSTR", "line", 0, 0, 5, 5); }, LINE, {0, 0, 5, 5}},
      {"Drive_Line_Polar 90", [] { Drive_Line_Polar("INSTR", "line", 0, 0, 10, 90); }, LINE, {0, 0, 0, 10}},
      {"Drive_Line_Polar -90", [] { Drive_Line_Polar("INSTR", "line", 0, 0, 10, -90); }, LINE, {0, 0, 0, -10}},
      {"Drive_Line_Polar_Extent", [] { Drive_Line_Polar_Extent("INSTR", "line", 4, 180); }, LINE, {0, 0, -4, 0}},
      {"Drive_Arc_Radius", [] { Drive_Arc_Radius("INSTR", "arc", 7); }, ARC, {50, 50, 7, 0, 90}},
      {"Drive_Arc_Center", [] { Drive_Arc_Center("INSTR", "arc", 1, 2); }, ARC, {1, 2, 7, 0, 90}},
      {"Drive_Arc_Start_Ang", [] { Drive_Arc_Start_Ang("INSTR", "arc", 30); }, ARC, {1, 2, 7, 30, 90}},
      {"Drive_Arc_Rel_Ang", [] { Drive_Arc_Rel_Ang("INSTR", "arc", 45); }, ARC, {1, 2, 7, 30, 75}},
      {"Drive_Arc_Abs_Ang", [] { Drive_Arc_Abs_Ang("INSTR", "arc", 100); }, ARC, {1, 2, 7, 30, 100}},
      {"Drive_Arc_Rel", [] { Drive_Arc_Rel("INSTR", "arc", 3, 4, 5, 10, 20); }, ARC, {3, 4, 5, 10, 30}},
      {"Drive_Arc_Abs", [] { Drive_Arc_Abs("INSTR", "arc", 6, 7, 8, 40, 50); }, ARC, {6, 7, 8, 40, 50}},
      {"Drive_Text_Start", [] { Drive_Text_Start("INSTR", "text", 8, 9); }, TEXT, {8, 9}},
      {"Drive_Polygon_Vertex_Abs", [] { Drive_Polygon_Vertex_Abs("INSTR", "poly", 2, 20, 0); }, POLY,
       {0, 0, 20, 0, 10, 10, 0, 10}},
      {"Drive_Polygon_Vertex_Abs 0", [] { Drive_Polygon_Vertex_Abs("INSTR", "poly", 0, 1, 1); }, POLY,
       {0, 0, 20, 0, 10, 10, 0, 10}},
      {"Drive_Polygon_Vertex_Abs n + 1", [] { Drive_Polygon_Vertex_Abs("INSTR", "poly", 5, 1, 1); }, POLY,
       {0, 0, 20, 0, 10, 10, 0, 10}},
      {"Drive_Polygon_Vertex_Rel 1: from the last", [] { Drive_Polygon_Vertex_Rel("INSTR", "poly", 1, 1, -5); },
       POLY, {1, 5, 20, 0, 10, 10, 0, 10}},
      {"Drive_Polygon_All_Vtx_Abs",
       [] {
         // Five pairs on a four-vertex polygon: (9, 9) is never read, so the fifth stored pair
         // stays (0, 0).
         const float p[] = {0, 0, 4, 0, 4, 4, 0, 4, 9, 9};
         Drive_Polygon_All_Vtx_Abs("INSTR", "poly", 5, p);
       },
       POLY, {0, 0, 4, 0, 4, 4, 0, 4, 0, 0}},
      {"Drive_Polygon_All_Vtx_Rel",
       [] {
         // Vertex 1 goes to (1, 1), then +(2, 0) gives (3, 1) and +(0, 2) gives (3, 3); vertex 4
         // keeps (0, 4).
         const float p[] = {1, 1, 2, 0, 0, 2};
         Drive_Polygon_All_Vtx_Rel("INSTR", "poly", 3, p);
       },
       POLY, {1, 1, 3, 1, 3, 3, 0, 4}},
      {"Drive_Polygon_All_Vtx_Rel, count 0", [] { Drive_Polygon_All_Vtx_Rel("INSTR", "poly", 0, nullptr); }, POLY,
       {1, 1, 3, 1, 3, 3, 0, 4}},
  };
  // Cases run in order on the same objects, so a case that fails also throws off the expected
  // values of the cases after it.
  for (const Case& c : cases) {
    c.call();
    const values got = now(c.object, int(c.stored.size()));
    ASSERT_EQ(got.size(), c.stored.size());
    // The tolerance absorbs float rounding in derived values such as polar ends; c.what names the
    // failing case.
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.stored[i], 1e-4) << c.what << " value " << i;
  }
  // No routine above reports an error, including the calls with out-of-range vertex numbers.
  EXPECT_EQ(take_errors(), lines{});
}

// Each wrong-kind call gives exactly one run error naming the object and the kind it lacks; the
// checks after the loop confirm that nothing was stored.
TEST_F(PrimitiveRoutines, AWrongKindIsReportedAndChangesNothing) {
  struct Case {
    std::function<void()> call;
    std::string error;
  } cases[] = {
      {[] { Drive_Rect_Pt1("INSTR", "line", 1, 1); }, "Run error : Object [line] is not a Rectangle\n"},
      {[] { Drive_Arc_Radius("INSTR", "circle", 1); }, "Run error : Object [circle] is not an Arc\n"},
      {[] { Drive_Circle_Radius("INSTR", "arc", 1); }, "Run error : Object [arc] is not a Circle\n"},
      {[] { Drive_Line_Pt2("INSTR", "text", 1, 1); }, "Run error : Object [text] is not a Line\n"},
      {[] { Drive_Text_Start("INSTR", "poly", 1, 1); }, "Run error : Object [poly] is not a Text\n"},
      {[] {
         const float p[] = {1, 1};
         Drive_Polygon_All_Vtx_Abs("INSTR", "rect", 1, p);
       },
       "Run error : Object [rect] is not a Polygon\n"},
  };
  for (const Case& c : cases) {
    c.call();
    EXPECT_EQ(take_errors(), lines{c.error});
  }
  EXPECT_EQ(now(LINE, 4), values(line_points, line_points + 4));
  EXPECT_EQ(now(TEXT, 2), values(text_points, text_points + 2));
  // The text object stores two floats; its third slot still being 0 shows that the refused
  // Drive_Line_Pt2 on it wrote nothing.
  EXPECT_EQ(storage[TEXT][2], 0.0f);
}

TEST_F(PrimitiveRoutines, OnlyAChangeRedraws) {
  // Clears the notes left by setup, so the next check sees only the call below it.
  redraw_notes();
  // 40 is the radius the circle was made with, so the setter reports no change and nothing is
  // drawn.
  Drive_Circle_Radius("INSTR", "circle", 40);
  EXPECT_EQ(redraw_notes(), lines{}) << "the radius it has";
  Drive_Circle_Radius("INSTR", "circle", 41);
  // An erase redraws what overlaps: every object of the fixture.
  auto drew = [](const lines& l, const char* note) { return std::find(l.begin(), l.end(), note) != l.end(); };
  EXPECT_TRUE(drew(redraw_notes(), "draw:circle"));
  // A NaN radius causes no redraw, and 100 by 50 is the rect's current size.
  Drive_Circle_Radius("INSTR", "circle", std::numeric_limits<float>::quiet_NaN());
  Drive_Rect_Size("INSTR", "rect", 100, 50);
  EXPECT_EQ(redraw_notes(), lines{}) << "not a number, and the size it has";
  Reset_Primobj("INSTR", "rect");
  EXPECT_TRUE(drew(redraw_notes(), "draw:rect")) << "a reset redraws even when nothing changed";
}

TEST_F(PrimitiveRoutines, TracesFollowTheLookupAndListThePairs) {
  // Turns on logic tracing; the first call then names an object that does not exist.
  KX_trace_logic = 1;
  Drive_Circle("INSTR", "nothing", 1, 2, 3);
  const lines errors = take_errors();
  ASSERT_EQ(errors.size(), 1u) << "the lookup's message";
  EXPECT_NE(take_traces().find("Drive_Circle( \"INSTR\", \"nothing\", 1.000000, 2.000000, 3.000000 )\n"),
            std::string::npos)
      << "the trace follows a failed lookup";
  const float p[] = {1, 2, 3, 4, 5, 6};
  // Three pairs give a header ending in the count and a comma, then one line per pair padded with
  // 30 spaces; the last line closes with ')'.
  Drive_Polygon_All_Vtx_Abs("INSTR", "poly", 3, p);
  const std::string t = take_traces();
  const std::string pad(30, ' ');
  EXPECT_NE(t.find("Drive_Polygon_All_Vtx_Abs( \"INSTR\", \"poly\", 3,\n"), std::string::npos) << t;
  EXPECT_NE(t.find(pad + "1.000000, 2.000000,\n"), std::string::npos) << t;
  EXPECT_NE(t.find(pad + "3.000000, 4.000000,\n"), std::string::npos) << t;
  EXPECT_NE(t.find(pad + "5.000000, 6.000000)\n"), std::string::npos) << t;
  Drive_Polygon_All_Vtx_Rel("INSTR", "poly", 1, p);
  EXPECT_NE(take_traces().find(pad + "1.000000, 2.000000)\n"), std::string::npos);
  Reset_Primobj("INSTR", "poly");
  EXPECT_NE(take_traces().find("Reset_Primobj( \"INSTR\", \"poly\" )\n"), std::string::npos);
  // A count beyond the polygon prints and reads only the pairs it can take
  // (here its four vertices).
  const float four[] = {1, 2, 3, 4, 5, 6, 7, 8};
  // A million pairs are claimed, but only four are read and printed, so the trace stays under 1000
  // characters.
  Drive_Polygon_All_Vtx_Abs("INSTR", "poly", 1000000, four);
  EXPECT_LT(take_traces().size(), 1000u);
}

// A reset restores the generated points and the own transform the object was made with: the wide
// rectangle goes back to scale_x 2 and rotation 0, the arc to x 0 and scale_y 1, and the polygon's
// classification to KX_PRIM_UNCLASSIFIED.
TEST_F(PrimitiveRoutines, ResetGivesBackTheGeneratedShapeAndTransform) {
  Drive_Rect_Corners("INSTR", "wide", 1, 2, 3, 4);
  own_transform(SCALED).scale_x = 5;
  own_transform(SCALED).rotation = 300;
  Reset_Primobj("INSTR", "wide");
  EXPECT_EQ(now(SCALED, 4), values(rect_points, rect_points + 4));
  EXPECT_FLOAT_EQ(own_transform(SCALED).scale_x, 2);
  EXPECT_EQ(own_transform(SCALED).rotation, 0);
  Drive_Arc_Abs("INSTR", "arc", 1, 2, 3, 4, 5);
  own_transform(ARC).x = 9;
  Reset_Primobj("INSTR", "arc");
  EXPECT_EQ(now(ARC, 5), values(arc_points, arc_points + 5));
  EXPECT_FLOAT_EQ(own_transform(ARC).x, 0);
  EXPECT_FLOAT_EQ(own_transform(ARC).scale_y, 1);
  const float p[] = {0, 0, 4, 0, 4, 4};
  Drive_Polygon_All_Vtx_Abs("INSTR", "poly", 3, p);
  // Sets a classification by hand so the test can see the reset clear it.
  primobj_test_classification(objects[POLY].get()) = KX_PRIM_FILL_DIRECT;
  Reset_Primobj("INSTR", "poly");
  EXPECT_EQ(now(POLY, 10), values(poly_points, poly_points + 10));
  EXPECT_EQ(primobj_test_classification(objects[POLY].get()), KX_PRIM_UNCLASSIFIED);
}

// With a zero x scale, size, extent and point1 all leave the stored corners as generated and
// report no error.
TEST_F(PrimitiveRoutines, AScaleOfZeroChangesNothing) {
  // Both the shared template and the object's own transform get the zero scale; the template is
  // set back to 2 below, before the expectations run.
  rect_scaled.scale_x = 0;
  own_transform(SCALED).scale_x = 0;
  Drive_Rect_Size("INSTR", "wide", 10, 10);
  Drive_Rect_Extent("INSTR", "wide", 1, 1, 10, 10);
  Drive_Rect_Pt1("INSTR", "wide", 7, 7);
  rect_scaled.scale_x = 2;
  EXPECT_EQ(now(SCALED, 4), values(rect_points, rect_points + 4));
  EXPECT_EQ(take_errors(), lines{});
}

}  // namespace
