/*
 * Tests of Primitive Objects: creation from a description, the kind check and its messages, moving
 * points between parent and object coordinates, the setters, polygon classification and its cached
 * triangles, and plugs driving the setters. Each test builds one object through the fixture's
 * build, which reloads an instrument holding only that object and, when a routine is given, one
 * static drawing node. Storage is zeroed before each build, so tests can check that no setter
 * writes past the values of its kind. Plug tests chain probe channels into a plug record on the
 * object and run the class's receive routine.
 */
#include "display/classes/primitive_private.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "display/classes/primitive_test_support.h"
#include "display/frames/frames.h"
#include "display/model/class_record.h"
#include "display/model/geometry.h"
#include "display/model/node_tree.h"
#include "display/model/attr_override.h"
#include "display/test_support/instrument_panel_test_support.h"
#include "display/test_support/probe_channel_test_support.h"
#include "display/update/redraw.h"
#include "graphics/gil/gil.h"

namespace {

using lines = std::vector<std::string>;
// Fed to setters, plug commands and polygons to check that a value that is not finite is refused
// or outlined.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The points as the generator writes them.
const float line_points[] = {10, 10, 110, 60};
const float rect_points[] = {0, 0, 100, 50};
// An L-shaped outline with a square hole and a triangular one.
const float polygon_points[] = {20, 20, 180, 20, 180, 100, 100, 100, 100, 180, 20, 180,  // outline
                                40, 40, 40, 80,  80, 80,  80,  40,                       // square hole
                                40, 120, 60, 160, 80, 120,                               // triangular hole
                                0,  0};
// 6 + 4 + 3 = 13 vertices, the count passed with polygon_points; the outline comes first and the
// two holes follow.
const int32_t polygon_contours[] = {6, 4, 3};
// Centre (50, 50), radius 20, start angle 0 and end angle 90, in the Arc order of primobj_desc.
const float arc_points[] = {50, 50, 20, 0, 90};
const float circle_points[] = {300, 300, 40};
const float text_points[] = {5, 7};
// Three vertices and the one extra pair every polygon keeps; 8 floats, which is 2n + 2.
const float triangle_points[] = {0, 0, 10, 0, 0, 10, 0, 0};
// Edges (0, 0)-(20, 20) and (20, 0)-(0, 20) cross at (10, 10), so the outline crosses itself.
const float bow_tie_points[] = {0, 0, 20, 20, 20, 0, 0, 20, 0, 0};
const int32_t bow_tie_contours[] = {4};

// primobj_test_describe takes no contour fields, so they are set here after it.
primobj_desc describe(const char* name, int32_t kind, const float* points, int32_t n = 0, int32_t c = 0,
                      const int32_t* counts = nullptr, node_transform* transform = nullptr) {
  primobj_desc d;
  primobj_test_describe(&d, name, kind, points, n, transform);
  d.contour_count = c;
  d.contour_counts = counts;
  return d;
}

// What a generated drawing routine of a polygon does.
template <int32_t N>
void fill_routine(gnode* node) {
  // The routine runs on the static node added under the object, so the node's parent is the
  // primitive object itself.
  KX_primobj_fill_polygon(N, static_cast<gobject*>(node->parent));
}

class Primitive : public InstrumentTest {
 protected:
  void TearDown() override {
    // Removes the frame a build loaded, and only when one was loaded.
    if (reloaded()) KX_remove_named_frame("", "INSTR");
    InstrumentTest::TearDown();
  }
  // One object of the description, drawn by the routine given.
  primobj_object& build(const primobj_desc& d, gnode_draw_fn draw = nullptr) {
    // desc, object and storage are fixture members, so they outlive build; the object keeps
    // storage as its points.
    reload([&] {
      desc = d;
      object = primobj_object{};
      // Zeroed so a test can tell that nothing past the kind's values was written.
      memset(storage, 0, sizeof storage);
      KX_primobj_create(&object, &desc, storage);
      if (draw) add_static(1, draw);
      KX_end_object_gnode();
    });
    return object;
  }
  primobj_desc desc{};
  primobj_object object{};
  float storage[64] = {};
};

TEST_F(Primitive, CreationCopiesTheGeneratedPointsAndTransform) {
  // Translated to (30, 40) and scaled by 2; the rectangle case below must copy this into
  // own_transform.
  static node_transform moved = {30, 40, 2, 2, 0, KX_TRANSFORM_TRANSLATE | KX_TRANSFORM_SCALE};
  struct Case {
    primobj_desc d;
    // Floats each kind keeps: Line and Rectangle 4, Polygon 2 * 13 + 2 = 28, Arc 5, Circle 3, Text
    // 2.
    int32_t values;
  } cases[] = {
      {describe("line", KX_PRIM_LINE, line_points), 4},
      {describe("rect", KX_PRIM_RECTANGLE, rect_points, 0, 0, nullptr, &moved), 4},
      {describe("poly", KX_PRIM_POLYGON, polygon_points, 13, 3, polygon_contours), 28},
      {describe("arc", KX_PRIM_ARC, arc_points), 5},
      {describe("circle", KX_PRIM_CIRCLE, circle_points), 3},
      {describe("text", KX_PRIM_TEXT, text_points), 2},
  };
  for (const Case& c : cases) {
    primobj_object& o = build(c.d);
    EXPECT_EQ(o.cls, &KX_primobj_class);
    EXPECT_EQ(o.transform, &o.own_transform) << c.d.head.name;
    EXPECT_EQ(memcmp(storage, c.d.points, sizeof(float) * size_t(c.values)), 0) << c.d.head.name;
    EXPECT_EQ(storage[c.values], 0.0f) << c.d.head.name << ": nothing past the kind's values is written";
    EXPECT_EQ(o.geometry_changed, 1);
    EXPECT_EQ(o.classification, KX_PRIM_UNCLASSIFIED);
    // A new polygon starts with polygon_count at -1; every other kind leaves it at 0.
    EXPECT_FLOAT_EQ(o.polygon_count, c.d.kind == KX_PRIM_POLYGON ? -1.0f : 0.0f);
  }
  // object still holds the last case, the text, which has no transform; rebuilding the rectangle
  // must copy its transform.
  EXPECT_FLOAT_EQ(object.own_transform.x, 0.0f);
  build(cases[1].d);
  EXPECT_FLOAT_EQ(object.own_transform.x, 30.0f);
  EXPECT_FLOAT_EQ(object.own_transform.scale_y, 2.0f);
}

// Only the named kinds report an error; kind 3 and -1 are refused without a message.
TEST_F(Primitive, AWrongKindIsReportedWithItsArticle) {
  primobj_object& circle = build(describe("circle", KX_PRIM_CIRCLE, circle_points));
  struct Case {
    int32_t kind;
    bool result;
    lines errors;
  } cases[] = {
      {KX_PRIM_CIRCLE, true, {}},
      {KX_PRIM_ARC, false, {"Run error : Object [circle] is not an Arc\n"}},
      {KX_PRIM_RECTANGLE, false, {"Run error : Object [circle] is not a Rectangle\n"}},
      {KX_PRIM_LINE, false, {"Run error : Object [circle] is not a Line\n"}},
      {3, false, {}},
      {-1, false, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KX_primobj_check_kind(&circle, c.kind), c.result) << c.kind;
    EXPECT_EQ(take_errors(), c.errors) << c.kind;
  }
}

TEST_F(Primitive, PointsComeFromTheParentsCoordinates) {
  // A rotation of 900 is 90 degrees here. Trace: (100, 90) minus the position (100, 50) is (0,
  // 40), rotated back (40, 0), divided by the scales 2 and 4 gives (20, 0).
  const node_transform t = {100, 50, 2, 4, 900, 7};
  float x = 100, y = 90;  // (0, 40) from the origin: rotated back by 90 degrees (40, 0), then scaled
  ASSERT_TRUE(KX_primobj_untransform_point(&x, &y, &t));
  EXPECT_NEAR(x, 20, 1e-4);
  EXPECT_NEAR(y, 0, 1e-4);
  KX_primobj_transform_point(&x, &y, &t);
  EXPECT_NEAR(x, 100, 1e-4);
  EXPECT_NEAR(y, 90, 1e-4);
  // A scale_x of 0 cannot be inverted; the call fails and leaves x and y as they were.
  const node_transform flat = {0, 0, 0, 1, 0, 2};
  x = 5, y = 6;
  EXPECT_FALSE(KX_primobj_untransform_point(&x, &y, &flat)) << "a scale of 0 has no inverse";
  EXPECT_EQ(x, 5);
  x = kNaN;
  // A NaN input fails even with no transform at all.
  EXPECT_FALSE(KX_primobj_untransform_point(&x, &y, nullptr));
}

TEST_F(Primitive, SettersReportAChangeAndStoreInTheObjectsCoordinates) {
  // Scales -3 and 2: the radius is divided by -3, the larger in magnitude, so 6 becomes -2.
  static node_transform mirrored = {0, 0, -3, 2, 0, KX_TRANSFORM_SCALE};
  static node_transform turned = {0, 0, 1, 1, 300, KX_TRANSFORM_ROTATE};
  // Both scales 0: every setter that must divide by a scale refuses.
  static node_transform flat = {0, 0, 0, 0, 0, KX_TRANSFORM_SCALE};
  primobj_desc circle = describe("circle", KX_PRIM_CIRCLE, circle_points, 0, 0, nullptr, &mirrored);
  primobj_object& c = build(circle);
  EXPECT_TRUE(KX_primobj_set_radius(&c, 6));
  EXPECT_FLOAT_EQ(storage[2], -2) << "divided by the scale of larger magnitude, with its sign";
  EXPECT_FALSE(KX_primobj_set_radius(&c, 6)) << "the same radius again";
  EXPECT_FALSE(KX_primobj_set_radius(&c, kNaN));
  EXPECT_FALSE(KX_primobj_set_radius(&c, std::numeric_limits<float>::infinity()));
  EXPECT_FLOAT_EQ(storage[2], -2);

  primobj_object& flat_circle = build(describe("circle", KX_PRIM_CIRCLE, circle_points, 0, 0, nullptr, &flat));
  EXPECT_FALSE(KX_primobj_set_radius(&flat_circle, 6)) << "a scale of 0 changes nothing";
  EXPECT_FALSE(KX_primobj_set_center(&flat_circle, 1, 1));
  // The radius is still the 40 the circle was created with.
  EXPECT_FLOAT_EQ(storage[2], 40);

  // A rotation of 300 is 30 degrees. Start 10 is stored as 40, a sweep of 45 gives end 40 + 45 =
  // 85, and end 100 is stored as 130.
  primobj_object& arc = build(describe("arc", KX_PRIM_ARC, arc_points, 0, 0, nullptr, &turned));
  EXPECT_TRUE(KX_primobj_set_start_angle(&arc, 10));
  EXPECT_FLOAT_EQ(storage[3], 40) << "relative to the rotation of 30 degrees";
  EXPECT_TRUE(KX_primobj_set_sweep_angle(&arc, 45));
  EXPECT_FLOAT_EQ(storage[4], 85);
  EXPECT_TRUE(KX_primobj_set_end_angle(&arc, 100));
  EXPECT_FLOAT_EQ(storage[4], 130);

  // A text keeps two values: the setters of longer kinds write nothing past them.
  primobj_object& text = build(describe("text", KX_PRIM_TEXT, text_points));
  // A text has only two values, so the setters of longer kinds refuse and return false.
  EXPECT_FALSE(KX_primobj_set_point2(&text, 1, 2));
  EXPECT_FALSE(KX_primobj_set_end_angle(&text, 1));
  EXPECT_FALSE(KX_primobj_set_radius(&text, 3));
  EXPECT_TRUE(KX_primobj_set_text_start(&text, 1, 2));
  EXPECT_EQ(storage[2], 0.0f);
  EXPECT_EQ(storage[3], 0.0f);
}

TEST_F(Primitive, VertexSettersKeepToThePolygonAndDropItsClassification) {
  // Vertex numbers here run from 1 to n: 0 and n + 1 are refused, and a relative vertex 1 is
  // placed from vertex 3, (0, 10) + (1, 0) = (1, 10).
  primobj_object& t = build(describe("tri", KX_PRIM_POLYGON, triangle_points, 3, 1, nullptr));
  t.classification = KX_PRIM_FILL_DIRECT;
  EXPECT_FALSE(KX_primobj_set_vertex(&t, 1, 0, 0)) << "the same position";
  EXPECT_EQ(t.classification, KX_PRIM_FILL_DIRECT) << "an unchanged vertex keeps the classification";
  EXPECT_TRUE(KX_primobj_set_vertex_rel(&t, 1, 1, 0));
  EXPECT_FLOAT_EQ(storage[0], 1) << "vertex 1 is placed from the last vertex";
  EXPECT_FLOAT_EQ(storage[1], 10);
  EXPECT_EQ(t.classification, KX_PRIM_UNCLASSIFIED);
  struct Case {
    const char* what;
    bool (*set)(gobject*, int32_t, float, float);
    int32_t k;
  } refused[] = {{"vertex 0", KX_primobj_set_vertex, 0},     {"vertex n + 1", KX_primobj_set_vertex, 4},
                 {"relative 0", KX_primobj_set_vertex_rel, 0}, {"relative n + 1", KX_primobj_set_vertex_rel, 4},
                 {"INT_MIN", KX_primobj_set_vertex, INT32_MIN}};
  for (const Case& c : refused) EXPECT_FALSE(c.set(&t, c.k, 5, 5)) << c.what;

  // For the run setters the start counts from 0: start 3 on a triangle is refused, and of four
  // pairs only three are written, leaving the extra pair at (0, 0).
  const float pairs[] = {1, 1, 2, 0, 0, 3, 9, 9};
  EXPECT_FALSE(KX_primobj_set_vertices(&t, 0, 0, pairs));
  EXPECT_FALSE(KX_primobj_set_vertices(&t, -1, 2, pairs));
  EXPECT_FALSE(KX_primobj_set_vertices(&t, 3, 1, pairs));
  EXPECT_TRUE(KX_primobj_set_vertices(&t, 0, 4, pairs)) << "pairs beyond the polygon are ignored";
  EXPECT_EQ(std::vector<float>(storage, storage + 8), (std::vector<float>{1, 1, 2, 0, 0, 3, 0, 0}));
  // Each pair is added to the vertex before it as newly set: (1, 1), then (1, 1) + (2, 0) = (3,
  // 1), then (3, 1) + (0, 3) = (3, 4).
  EXPECT_TRUE(KX_primobj_set_vertices_rel(&t, 0, 3, pairs));
  EXPECT_EQ(std::vector<float>(storage, storage + 6), (std::vector<float>{1, 1, 3, 1, 3, 4}));
  // From start 1 the first pair is added to vertex 0, (1, 1) + (1, 1) = (2, 2), then (2, 2) + (2,
  // 0) = (4, 2).
  EXPECT_TRUE(KX_primobj_set_vertices_rel(&t, 1, 2, pairs)) << "from vertex 1: each from its new previous";
  EXPECT_EQ(std::vector<float>(storage, storage + 6), (std::vector<float>{1, 1, 2, 2, 4, 2}));
}

TEST_F(Primitive, AConcavePolygonIsTriangulatedOnceAndABrokenOneOutlined) {
  primobj_object& p =
      build(describe("poly", KX_PRIM_POLYGON, polygon_points, 13, 3, polygon_contours), fill_routine<13>);
  redraw_notes();
  ASSERT_EQ(p.classification, KX_PRIM_FILL_TRIANGLES);
  ASSERT_NE(p.triangles, nullptr);
  // 13 vertices in 3 contours give 13 + 6 - 4 = 15 triangles.
  EXPECT_EQ(p.triangle_count, 13 + 2 * 3 - 4);
  // A second draw fills from the same list: a marked corner order stays.
  std::swap(p.triangles[0], p.triangles[1]);
  const std::vector<int32_t> marked(p.triangles, p.triangles + 3 * p.triangle_count);
  KX_set_gnode_dirty(&p, 16);
  redraw_notes();
  EXPECT_EQ(std::vector<int32_t>(p.triangles, p.triangles + 3 * p.triangle_count), marked);
  // Moving a vertex classifies again; crossing the outline makes it broken.
  EXPECT_TRUE(KX_primobj_set_vertex(&p, 4, 10, 10));
  KX_set_gnode_dirty(&p, 16);
  redraw_notes();
  EXPECT_EQ(p.classification, KX_PRIM_OUTLINE);
  EXPECT_EQ(p.triangles, nullptr);

  primobj_object& bow = build(describe("bow", KX_PRIM_POLYGON, bow_tie_points, 4, 1, bow_tie_contours),
                              fill_routine<4>);
  redraw_notes();
  EXPECT_EQ(bow.classification, KX_PRIM_OUTLINE);
  const float square[] = {0, 0, 10, 0, 10, 10, 0, 10, 0, 0};
  // A plain square is filled directly rather than through triangles.
  primobj_object& sq = build(describe("square", KX_PRIM_POLYGON, square, 4, 1, nullptr), fill_routine<4>);
  redraw_notes();
  EXPECT_EQ(sq.classification, KX_PRIM_FILL_DIRECT);
}

// Each bad polygon goes straight to KX_primobj_fill_polygon; all but the collinear one end up
// outlined, and none reports an error.
TEST_F(Primitive, HostilePolygonsAreOutlinedWithoutCrash) {
  struct Case {
    const char* what;
    std::vector<float> points;  // n pairs and the extra pair
    int32_t expected;
  } cases[] = {
      {"not a number", {0, 0, 10, 0, kNaN, 5, 10, 10, 0, 10, 0, 0}, KX_PRIM_OUTLINE},
      {"infinite", {0, 0, 10, 0, std::numeric_limits<float>::infinity(), 5, 10, 10, 0, 10, 0, 0}, KX_PRIM_OUTLINE},
      {"equal points", {0, 0, 10, 0, 10, 0, 10, 10, 0, 10, 0, 0}, KX_PRIM_OUTLINE},
      {"all on one point", {3, 3, 3, 3, 3, 3, 3, 3, 0, 0}, KX_PRIM_OUTLINE},
      {"collinear: filled flat", {0, 0, 1, 0, 2, 0, 3, 0, 0, 0}, KX_PRIM_FILL_DIRECT},
      {"huge", {0, 0, 3e38f, 0, 3e38f, 3e38f, 1e38f, 1e38f, 0, 3e38f, 0, 0}, KX_PRIM_OUTLINE},
  };
  for (const Case& c : cases) {
    static std::vector<float> pts;
    pts = c.points;
    // n leaves out the extra pair: 12 floats are 6 pairs, so 5 vertices.
    const int32_t n = int32_t(pts.size() / 2) - 1;
    primobj_object& p = build(describe("bad", KX_PRIM_POLYGON, pts.data(), n, 1, nullptr));
    KX_primobj_fill_polygon(n, &p);
    EXPECT_EQ(p.classification, c.expected) << c.what;
  }
  EXPECT_EQ(take_errors(), lines{});
}

// Plugs 0 to 12, each bound to a channel of its own.
class PrimitivePlugs : public Primitive {
 protected:
  // Chains one entry per plug, in the order given, into the record's receive list and hangs the
  // record on the object.
  void connect(primobj_object& o, std::initializer_list<int32_t> plugs) {
    record = probe_sends();
    Plug_Entry* last = nullptr;
    for (int32_t plug : plugs) {
      entries[plug] = channels[plug].entry(plug);
      if (last)
        last->next = &entries[plug];
      else
        record.receive_entries = &entries[plug];
      last = &entries[plug];
    }
    o.plugs = &record;
  }
  // Up to six floats into plug's channel, as a peer writes them.
  void put(int32_t plug, std::vector<float> values) {
    channels[plug].write(values[0]);
    memcpy(probe_of(channels[plug].record()).data + 4, values.data() + 1, sizeof(float) * (values.size() - 1));
  }
  void receive(primobj_object& o) {
    // Runs the receive routine through the class record, as the update loop would, then marks the
    // probe's data as seen.
    o.cls->receive_plugs(&o);
    probe_seen(record);
  }
  void TearDown() override {
    // The plug record is a fixture member, so it is detached before teardown.
    object.plugs = nullptr;
    Primitive::TearDown();
  }
  probe_channel channels[13];
  Plug_Entry entries[13] = {};
  Plug_Record record{};
};

TEST_F(PrimitivePlugs, EachPlugDrivesItsSetter) {
  struct Case {
    primobj_desc d;
    int32_t plug;
    std::vector<float> values;
    // Plugs 0 to 3 set the two points of Lines and Rectangles, 6 and 7 a Circle's centre and
    // radius, 8 to 11 an Arc's start, end, centre and radius, and 12 a Text's start.
    std::vector<float> stored;  // the first values of the storage
  } cases[] = {
      {describe("line", KX_PRIM_LINE, line_points), 0, {1, 2}, {1, 2, 110, 60}},
      {describe("line", KX_PRIM_LINE, line_points), 1, {3, 4}, {10, 10, 3, 4}},
      {describe("rect", KX_PRIM_RECTANGLE, rect_points), 2, {5, 6}, {5, 6, 100, 50}},
      {describe("rect", KX_PRIM_RECTANGLE, rect_points), 3, {7, 8}, {0, 0, 7, 8}},
      {describe("circle", KX_PRIM_CIRCLE, circle_points), 6, {9, 10}, {9, 10, 40}},
      {describe("circle", KX_PRIM_CIRCLE, circle_points), 7, {11}, {300, 300, 11}},
      {describe("arc", KX_PRIM_ARC, arc_points), 8, {12}, {50, 50, 20, 12, 90}},
      {describe("arc", KX_PRIM_ARC, arc_points), 9, {13}, {50, 50, 20, 0, 13}},
      {describe("arc", KX_PRIM_ARC, arc_points), 10, {14, 15}, {14, 15, 20, 0, 90}},
      {describe("arc", KX_PRIM_ARC, arc_points), 11, {16}, {50, 50, 16, 0, 90}},
      {describe("text", KX_PRIM_TEXT, text_points), 12, {17, 18}, {17, 18}},
      // A Text kept two values: a plug of a longer kind writes nothing past them.
      {describe("text", KX_PRIM_TEXT, text_points), 9, {19}, {5, 7, 0}},
      {describe("text", KX_PRIM_TEXT, text_points), 1, {19, 20}, {5, 7, 0, 0}},
  };
  for (Case& c : cases) {
    primobj_object& o = build(c.d);
    connect(o, {c.plug});
    put(c.plug, c.values);
    receive(o);
    EXPECT_EQ(std::vector<float>(storage, storage + c.stored.size()), c.stored) << "plug " << c.plug;
    // Detached before the next case builds a new object.
    o.plugs = nullptr;
  }
}

// Plug 4 carries an operation and a count, plug 5 the values. Operations 1 and 2 set one vertex
// absolutely or from the one before, 3 and 4 a run from the first vertex.
TEST_F(PrimitivePlugs, PolygonCommandsArmTheVertexPlugForThePass) {
  primobj_object& t = build(describe("tri", KX_PRIM_POLYGON, triangle_points, 3, 1, nullptr));
  connect(t, {4, 5});
  struct Case {
    const char* what;
    std::vector<float> command;  // plug 4: operation, count
    std::vector<float> values;  // plug 5
    std::vector<float> stored;
  } cases[] = {
      {"vertex 2 absolute", {1, 2}, {7, 8}, {0, 0, 7, 8, 0, 10}},
      {"vertex 1 from vertex 3", {2, 1}, {1, 1}, {1, 11, 7, 8, 0, 10}},
      {"all absolute", {3, 3}, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
      {"all relative", {4, 3}, {1, 1, 1, 1, 1, 1}, {1, 1, 2, 2, 3, 3}},
      {"two of three", {3, 2}, {9, 9, 8, 8, 7, 7}, {9, 9, 8, 8, 3, 3}},
      {"vertex 4 is not there", {1, 4}, {5, 5}, {9, 9, 8, 8, 3, 3}},
      {"an unknown operation", {7, 1}, {5, 5}, {9, 9, 8, 8, 3, 3}},
      {"a count that is not a number", {3, kNaN}, {5, 5}, {9, 9, 8, 8, 3, 3}},
      {"a negative count", {3, -2}, {5, 5}, {9, 9, 8, 8, 3, 3}},
      {"a huge count", {3, 1e30f}, {5, 5}, {9, 9, 8, 8, 3, 3}},
      {"an operation that is not a number", {kNaN, 1}, {5, 5}, {9, 9, 8, 8, 3, 3}},
  };
  for (Case& c : cases) {
    put(4, c.command);
    put(5, c.values);
    receive(t);
    EXPECT_EQ(std::vector<float>(storage, storage + 6), c.stored) << c.what;
  }
  // Without a command in the same pass the vertex plug is not read.
  put(5, {0, 0, 0, 0, 0, 0});
  receive(t);
  EXPECT_EQ(std::vector<float>(storage, storage + 6), (std::vector<float>{9, 9, 8, 8, 3, 3}));
}

// Scaled or rotated by the transformation queue, a rectangle whose corner a
// plug drives is re-centred on its new midpoint; the corner it keeps stays
// where it was on the screen.
TEST_F(PrimitivePlugs, ARotatedRectangleDoesNotJumpWhenACornerMoves) {
  // Placed at (200, 100); queued rotation and x scale then make apply set scaled_or_rotated and an
  // override matrix.
  static node_transform placed = {200, 100, 1, 1, 0, KX_TRANSFORM_TRANSLATE};
  primobj_object& r = build(describe("rect", KX_PRIM_RECTANGLE, rect_points, 0, 0, nullptr, &placed));
  const float thirty = 30, two = 2;
  KX_queue_transform(&r, KX_QUEUE_ROTATE, &thirty);
  KX_queue_transform(&r, KX_QUEUE_SCALE_X, &two);
  KX_apply_transforms(&r);
  ASSERT_EQ(r.scaled_or_rotated, 1);
  ASSERT_TRUE(r.overrides && r.overrides->matrix);
  // Maps a point through the override matrix on a pushed matrix, restoring the stack afterwards.
  auto on_screen = [&](float x, float y) {
    KX_prim_push_matrix();
    KX_prim_load_identity();
    KX_prim_mult_matrix(r.overrides->matrix);
    KX_prim_transform_point(&x, &y);
    KX_prim_pop_matrix();
    return std::pair{x, y};
  };
  // Screen position of the second corner (100, 50) before plug 2 moves the first corner.
  const auto kept = on_screen(storage[2], storage[3]);
  connect(r, {2});
  put(2, {150, 80});
  receive(r);
  EXPECT_EQ(r.geometry_changed, 0) << "re-centred at once";
  // Re-centring puts the midpoint at the object's origin, so the corners are each other's
  // negatives.
  EXPECT_FLOAT_EQ(storage[0], -storage[2]) << "the points lie about the midpoint";
  EXPECT_FLOAT_EQ(storage[1], -storage[3]);
  const auto now = on_screen(storage[2], storage[3]);
  EXPECT_NEAR(now.first, kept.first, 1e-3);
  EXPECT_NEAR(now.second, kept.second, 1e-3);
  // Transformed again, the rotation acts about the new midpoint: the
  // midpoint lands on the transform's position.
  const float ten = 10;
  KX_queue_transform(&r, KX_QUEUE_ROTATE, &ten);
  KX_apply_transforms(&r);
  // The origin is now the midpoint, so after a further rotation it still maps to the transform's
  // position.
  const auto turned = on_screen(0, 0);
  EXPECT_NEAR(turned.first, r.own_transform.x, 1e-3);
  EXPECT_NEAR(turned.second, r.own_transform.y, 1e-3);
}

TEST_F(PrimitivePlugs, OnlyAChangeRedraws) {
  primobj_object& c = build(describe("circle", KX_PRIM_CIRCLE, circle_points), instrument_draw_routine());
  connect(c, {7});
  // Clears the notes of the first draw so only later draws are seen.
  redraw_notes();
  put(7, {40});
  receive(c);
  // 40 is the radius from creation, so the setter reports no change and nothing is redrawn.
  EXPECT_EQ(redraw_notes(), lines{}) << "the radius it has already";
  put(7, {41});
  receive(c);
  EXPECT_EQ(redraw_notes(), lines{"draw:circle"});
}

}  // namespace
