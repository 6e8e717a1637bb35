/*
 * Tests the plot class against a built fixture frame: the ring point store, axis scrolling, the
 * byte stream, tick layout, label text, axis names and extents, which lines get drawn, data-set
 * nodes and plug input. Each test calls build() after any change to the fixture's axes, then
 * drives the plot routines directly. stored() reads the ring back oldest first, so tests can
 * compare whole contents. lines_drawn() redraws the root and counts draw_polyline calls in the
 * drawing log. take_errors() collects the messages the routines reported. The fixture's store
 * holds 8 points and starts empty with filled at -1.
 */
#include "display/classes/plot/plot_private.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "display/classes/plot/plot_test_support.h"
#include "display/frames/frames.h"
#include "display/model/node_tree.h"
#include "display/plugs/plugs.h"
#include "display/test_support/instrument_panel_test_support.h"
#include "display/test_support/probe_channel_test_support.h"
#include "display/update/redraw.h"
#include "support/data_set/data_set.h"

namespace {

using lines = std::vector<std::string>;

// One stored point: x, y and its colour word, with a defaulted == so whole vectors of points
// compare in EXPECT_EQ.
struct pt {
  float x, y;
  uint32_t c;
  bool operator==(const pt&) const = default;
};

// Lets gtest print a point that failed to match.
std::ostream& operator<<(std::ostream& o, const pt& p) { return o << "{" << p.x << ", " << p.y << ", " << p.c << "}"; }

// The store's points, oldest first.
std::vector<pt> stored(const plot_object& p) {
  std::vector<pt> out;
  const plot_point_store* s = p.node0.store;
  for (int32_t i = 0; s && i < s->filled; ++i) {
    // write_index is the oldest slot once the ring has wrapped; with capacity 8 and write_index 2
    // the points are read from slots 2..7, then 0 and 1.
    const int32_t k = (s->write_index + i) % p.node0.capacity;
    out.push_back({s->xy[2 * k], s->xy[2 * k + 1], s->colors[k]});
  }
  return out;
}

// The float's raw bytes in host order, as a stream record carries them.
std::vector<unsigned char> f32(float v) {
  std::vector<unsigned char> b(4);
  memcpy(b.data(), &v, 4);
  return b;
}

// Joins the parts in order into one stream message, so tokens and float records can be mixed.
std::vector<unsigned char> msg(std::initializer_list<std::vector<unsigned char>> parts) {
  std::vector<unsigned char> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

class Plot : public InstrumentTest {
 protected:
  void SetUp() override {
    InstrumentTest::SetUp();
    f = &keep<plot_fixture>();
  }
  // build() reads the fixture, so a test that changes f->x or f->y must do it before calling this.
  frame_instance* build() {
    frame = load([&] { f->build(); });
    f->colour_frame(frame);
    return frame;
  }
  // Appends n points in mode 1 to trace 1 from arrays rather than stream bytes; with x null the x
  // values come from the running point index, as the first test shows.
  int32_t append(int16_t n, const float* x, const float* y, const uint32_t* c = nullptr) {
    return KX_plot_add_points(&f->plot, 1, 0, 1, n, x, y, c, 10, nullptr);
  }
  // Counts polylines drawn by one redraw, then clears the log so the next call counts only its own
  // drawing; setting PLOT_LOG prints polylines, polygons and colours for debugging.
  size_t lines_drawn() {
    redraw(root);
    size_t n = 0;
    for (const std::string& l : drawing_log({"draw_polyline"})) n += l.rfind("draw_polyline", 0) == 0;
    if (getenv("PLOT_LOG")) for (auto& l : drawing_log({"draw_polyline", "draw_polygon", "color"})) printf("%s\n", l.c_str());
    clear_drawing_log();
    return n;
  }
  plot_fixture* f = nullptr;
  frame_instance* frame = nullptr;
};

// Five points fill slots 0 to 4; five more overflow the 8-slot ring, writing slots 5, 6, 7, 0 and
// 1, so filled stays 8 and the oldest point is (2, 3) in slot 2.
TEST_F(Plot, AppendedPointsFillTheRingAndWrapRound) {
  build();
  plot_object& p = f->plot;
  const float y[5] = {1, 2, 3, 4, 5};
  EXPECT_EQ(append(5, nullptr, y), 0) << "only new points to draw";
  EXPECT_EQ(stored(p), (std::vector<pt>{{0, 1, 1}, {1, 2, 1}, {2, 3, 1}, {3, 4, 1}, {4, 5, 1}}));
  const plot_point_store* s = p.node0.store;
  EXPECT_EQ(s->write_index, 0);
  EXPECT_EQ(s->redraw[0].new_count, 5);
  EXPECT_EQ(s->redraw[0].first_new, 0);
  const float y2[5] = {6, 7, 8, 9, 10};
  // A return of 8 marks an overflow, where 0 meant only new points needed drawing.
  EXPECT_EQ(append(5, nullptr, y2), 8) << "the store overflowed";
  EXPECT_EQ(s->filled, 8);
  EXPECT_EQ(s->write_index, 2) << "slots 5, 6, 7, 0, 1 were written";
  EXPECT_EQ(stored(p).front(), (pt{2, 3, 1}));
  EXPECT_EQ(stored(p).back(), (pt{9, 10, 1}));
}

// start counts from the oldest point, not slot 0: with write_index 6, start 2 writes slots (6+2)%8
// = 0, then 1 and 2.
TEST_F(Plot, IndexedWritesCountFromTheOldestPoint) {
  build();
  plot_object& p = f->plot;
  plot_point_store* s = p.node0.store;
  const float y[8] = {0, 1, 2, 3, 4, 5, 6, 7};
  append(8, y, y);
  s->write_index = 6;
  const float nx[3] = {20, 21, 22}, ny[3] = {30, 31, 32};
  EXPECT_EQ(KX_plot_add_points(&p, 0, 2, 1, 3, nx, ny, nullptr, 10, nullptr), 8);
  EXPECT_FLOAT_EQ(s->xy[0], 20) << "slot 0";
  EXPECT_FLOAT_EQ(s->xy[2 * 2 + 1], 32) << "slot 2";
  EXPECT_EQ(s->colors[0], 1u) << "a colour not given stays";
  // Into a store of 3 points: the filled count grows to the last written.
  s->filled = 3;
  s->write_index = 0;
  KX_plot_add_points(&p, 0, 4, 1, 2, nx, ny, nullptr, 10, nullptr);
  EXPECT_EQ(s->filled, 6);
  const float many[100] = {};
  KX_plot_add_points(&p, 0, 0, 1, 100, many, many, nullptr, 10, nullptr);
  EXPECT_EQ(s->filled, 8) << "a count above the capacity writes the capacity";
}

// Each refusal must return -1 and leave the store empty, with filled still -1.
TEST_F(Plot, RefusedAdditionsStoreNothing) {
  build();
  const float v[2] = {1, 2};
  struct refusal {
    const char* what;
    uint8_t mode;
    int16_t start, trace, count;
    const float* y;
  };
  const refusal cases[] = {
      {"trace 2", 1, 0, 2, 1, v},      {"count 0", 1, 0, 1, 0, v},       {"count below 0", 1, 0, 1, -3, v},
      {"no y", 1, 0, 1, 1, nullptr},   {"negative start", 0, -1, 1, 1, v}, {"INT16_MIN count", 1, 0, 1, INT16_MIN, v},
  };
  for (const refusal& c : cases) {
    EXPECT_EQ(KX_plot_add_points(&f->plot, c.mode, c.start, c.trace, c.count, v, c.y, nullptr, 10, nullptr), -1)
        << c.what;
    EXPECT_EQ(f->plot.node0.store->filled, -1) << c.what;
  }
}

// x scrolls forward: the largest x, 12, with range 10 gives minimum 2; y scrolls back to its
// smallest value, -4; the NaN x moves nothing. Plugs 8 and 10 receive the new minimums.
TEST_F(Plot, ScrollingAxesFollowThePointsAndSendTheirMinimum) {
  f->x.scroll_forward = 1;
  f->y.scroll_backward = 1;
  build();
  Plug_Record& sends = keep<Plug_Record>(probe_sends());
  f->plot.plugs = &sends;
  const float x[3] = {12, 5, NAN}, y[3] = {3, -4, 1};
  EXPECT_EQ(append(3, x, y), 8) << "a scroll redraws everything";
  EXPECT_FLOAT_EQ(f->plot.pairs[0].x->minimum, 2);
  EXPECT_FLOAT_EQ(f->plot.pairs[0].y->minimum, -4);
  EXPECT_EQ(reports(), (lines{"send:8=2", "send:10=-4"})) << "no number scrolls nothing";
  EXPECT_FLOAT_EQ(f->plot.desc->pairs[0].x->minimum, 0) << "the description is not changed";
}

// Each case empties the store, appends points 0..7, then parses the bytes and checks both the
// whole store and the error text.
TEST_F(Plot, TheStreamCarriesModesCountsAndRecords) {
  build();
  plot_object& p = f->plot;
  const float y8[8] = {0, 1, 2, 3, 4, 5, 6, 7};
  struct stream_case {
    const char* what;
    std::vector<unsigned char> bytes;
    std::vector<pt> after;  // the whole store afterwards
    std::string errors;
  };
  const std::vector<pt> base = {{0, 0, 1}, {1, 1, 1}, {2, 2, 1}, {3, 3, 1}, {4, 4, 1}, {5, 5, 1}, {6, 6, 1}, {7, 7, 1}};
  std::vector<pt> overwritten = base;
  overwritten[5] = {50, 51, 1};
  overwritten[6] = {60, 0, 1};
  std::vector<pt> appended = {base.begin() + 2, base.end()};
  for (float v : {20.f, 21.f}) appended.push_back({appended.back().x + 1, v, 1});
  std::vector<pt> coloured = {base.begin() + 1, base.end()};
  coloured.push_back({30, 31, 0x10002});
  // In the indexed case, token 22 sets mode 2, start 5 and count 2, and token 12 carries x,y
  // pairs, so points 5 and 6 are overwritten. In "appended y", token 11 adds two y values, which
  // pushes the two oldest points out of the ring.
  const stream_case cases[] = {
      {"empty", {20, 0}, base, ""},
      {"not a stream", {21, 25, 1, 0, 11, 0, 0, 0x80, 0x3f, 0}, base, ""},
      {"indexed x and y, 0.0 inside",
       msg({{20, 22, 23, 5, 0, 25, 2, 0, 12}, f32(50), f32(51), f32(60), f32(0), {0}}),
       overwritten,
       ""},
      {"trace 2", msg({{20, 24, 2, 0, 11}, f32(9), {0}}), base, ""},
      {"appended y", msg({{20, 25, 2, 0, 11}, f32(20), f32(21), {0}}), appended, ""},
      {"x, y and colour", msg({{20, 21, 14}, f32(30), f32(31), {2, 0, 1, 0}, {0}}), coloured, ""},
      {"unknown token", {20, 26, 11}, base, "PLOT PROTOCOL ERROR: Unknown token\n"},
      {"a byte above 127", {20, 0x8B}, base, "PLOT PROTOCOL ERROR: Unknown token\n"},
      {"records past the end", msg({{20, 25, 3, 0, 11}, f32(1), f32(2)}), base,
       "PLOT PROTOCOL ERROR: No END_CHANNEL at end of message\n"},
      {"no end token", {20, 20, 21}, base, "PLOT PROTOCOL ERROR: No END_CHANNEL at end of message\n"},
      {"half an operand", {20, 25, 3}, base, "PLOT PROTOCOL ERROR: No END_CHANNEL at end of message\n"},
      {"a negative count skips nothing", {20, 25, 0xFF, 0xFF, 11, 0}, base, ""},
  };
  for (const stream_case& c : cases) {
    p.node0.store->filled = -1;
    p.node0.store->write_index = 0;
    append(8, y8, y8);
    take_errors();
    KX_plot_parse_protocol(&p, c.bytes.data(), c.bytes.size());
    EXPECT_EQ(stored(p), c.after) << c.what;
    std::string errors;
    for (const std::string& e : take_errors()) errors += e;
    EXPECT_EQ(errors, c.errors) << c.what;
  }
  // A null buffer with a nonzero size must return without reading.
  KX_plot_parse_protocol(&p, nullptr, 10);
}

TEST_F(Plot, TickLayoutAlignsToTheStartAndIsCapped) {
  struct layout_case {
    float length, minimum, range, interval, start;
    int32_t cap;
    int32_t n;
    float w0, p0;  // p0 in units of d
  };
  // The last six cases are degenerate: zero length, zero range, zero or negative interval, a NaN
  // minimum or an infinite range all give no ticks.
  const layout_case cases[] = {
      {100, 0.3f, 2, 1, 0, 1000, 2, 1.0f, 0.7f},
      {100, 0, 10, 2, 0, 1000, 6, 0, 0},
      {100, -3.5f, 10, 2, 1, 1000, 5, -3, 0.25f},
      {100, 0, 10, 1e-6f, 0, 50, 50, 0, 0},  // a flood of ticks is held at the cap
      {0, 0, 10, 1, 0, 1000, 0, 0, 0},
      {100, 0, 0, 1, 0, 1000, 0, 0, 0},
      {100, 0, 10, 0, 0, 1000, 0, 0, 0},
      {100, 0, 10, -1, 0, 1000, 0, 0, 0},
      {100, NAN, 10, 1, 0, 1000, 0, 0, 0},
      {100, 0, INFINITY, 1, 0, 1000, 0, 0, 0},
  };
  for (const layout_case& c : cases) {
    const plot_tick_layout t = KX_plot_tick_layout(c.length, c.minimum, c.range, c.interval, c.start, c.cap);
    SCOPED_TRACE(testing::Message() << c.minimum << " " << c.range << " " << c.interval);
    EXPECT_EQ(t.n, c.n);
    if (c.n > 0) {
      EXPECT_NEAR(t.w0, c.w0, 1e-5);
      EXPECT_NEAR(t.d, c.length * c.interval / c.range, 1e-4);
      EXPECT_NEAR(t.p0, c.p0 * t.d, 1e-4);
    }
  }
}

// Kind 0 rounds halves away from zero, shows NaN as 0 and saturates huge values. Kind 1 uses the
// precision. Kind 2 renders seconds as a time, so -90 wraps to 23:58:30. Kind 3 gives empty text.
TEST_F(Plot, LabelsShowIntegersRealsAndTimes) {
  struct label_case {
    int32_t kind, precision;
    const char* format;
    double value;
    const char* text;
  };
  const label_case cases[] = {
      {0, 0, "%ld", 2.5, "3"},           {0, 0, "%ld", -2.5, "-3"},
      {0, 0, "%ld", NAN, "0"},           {0, 0, "%ld", 1e300, "9223372036854775807"},
      {1, 2, "%.*f", 1.0 / 3, "0.33"},   {1, 0, "%.1f", 2.25, "2.2"},
      {2, 0, "%M:%S", -90, "01:30"},     {2, 6, "%H:%M:%S", -90, "23:58:30"},
      {2, 9, "%H", 0, "12"},             {2, 10, "%H:%M", 13 * 3600 + 60, "01:01"},
      {2, 0, "%H", 30 * 3600, "30"},     {2, 12, "%M:%S", 61, "01:01"},
      {2, 0, "%H", -INFINITY, ""},       {3, 0, "%ld", 1, ""},
  };
  for (const label_case& c : cases) {
    plot_label l{};
    l.kind = c.kind;
    l.precision = c.precision;
    snprintf(l.format, sizeof l.format, "%s", c.format);
    char out[64];
    KX_plot_format_label(&l, c.value, out, sizeof out);
    if (std::isinf(c.value) && c.kind == 2) {
      EXPECT_LT(strlen(out), 25u) << "huge hours are held, never undefined";
      continue;
    }
    EXPECT_STREQ(out, c.text) << c.format << " " << c.value;
  }
}

// Axes other than 0 and 1 are named by pair plus one: axis 5 is pair 2's y, so NYAXIS(3). On the
// logarithmic x from 1 to 100 the extent comes back as 0 and 2. A minimum of 0, a base of 1 or a
// missing pair is refused.
TEST_F(Plot, AxesAreNamedByPairAndExtentsComeFromPairZero) {
  char name[32];
  const std::pair<int32_t, const char*> names[] = {{0, "XAXIS"}, {1, "YAXIS"}, {2, "NXAXIS(2)"}, {5, "NYAXIS(3)"},
                                                   {-1, "NYAXIS(0)"}};
  for (auto [axis, text] : names) EXPECT_STREQ(KX_plot_axis_name(name, sizeof name, axis), text);
  f->x.type = KX_PLOT_LOGARITHMIC;
  f->x.minimum = 1;
  f->x.range = 99;
  f->y.minimum = 5;
  build();
  float mn = -1, rg = -1;
  ASSERT_TRUE(KX_plot_axis_extent(&f->plot, 0, false, &mn, &rg));
  EXPECT_NEAR(mn, 0, 1e-6);
  EXPECT_NEAR(rg, 2, 1e-6);
  ASSERT_TRUE(KX_plot_axis_extent(&f->plot, 1, true, &mn, &rg));
  EXPECT_FLOAT_EQ(mn, 5) << "scale 1, offset 0 of the Y axis";
  f->plot.pairs[0].x->minimum = 0;
  EXPECT_FALSE(KX_plot_axis_extent(&f->plot, 0, false, &mn, &rg));
  f->plot.pairs[0].x->minimum = 1;
  f->plot.pairs[0].x->base = 1;
  EXPECT_FALSE(KX_plot_axis_extent(&f->plot, 0, false, &mn, &rg));
  EXPECT_FALSE(KX_plot_axis_extent(&f->plot, 2, false, &mn, &rg));
}

// With optimised on, only the last old point and the new ones are joined. A wrapped ring, or
// optimised off, is drawn whole: 8 points give 7 lines.
TEST_F(Plot, AnOptimisedPlotDrawsOnlyTheNewPointsAndTheOneBefore) {
  f->plain();
  build();
  plot_object& p = f->plot;
  const float y[6] = {1, 2, 3, 4, 5, 6};
  KX_set_gnode_dirty(&p, KX_REDRAW_ERASE);
  append(4, nullptr, y);
  EXPECT_EQ(lines_drawn(), 3u) << "four points, three lines";
  p.optimised = 1;
  EXPECT_EQ(append(2, nullptr, y), 0);
  KX_set_gnode_dirty(&p, KX_REDRAW_LAYERS);
  EXPECT_EQ(lines_drawn(), 2u) << "the last old point joins the two new ones";
  EXPECT_EQ(lines_drawn(), 0u) << "nothing new, nothing drawn";
  EXPECT_EQ(append(3, nullptr, y), 8) << "the ring wrapped";
  KX_set_gnode_dirty(&p, KX_REDRAW_ERASE);
  EXPECT_EQ(lines_drawn(), 7u) << "a wrapped store is drawn whole";
  p.optimised = 0;
  append(1, nullptr, y);
  KX_set_gnode_dirty(&p, KX_REDRAW_LAYERS);
  EXPECT_EQ(lines_drawn(), 7u) << "not optimised: all of them";
}

// A colour with KX_PLOT_GAP breaks the line on both sides. The upper half 2 picks attribute row 1,
// whose lines are off.
TEST_F(Plot, GapsAndRowsDecideWhichLinesAreDrawn) {
  f->plain();
  build();
  plot_object& p = f->plot;
  p.attr_rows[1].lines.mode = 0;  // row 1 draws no lines
  const float x[6] = {1, 2, 3, 4, 5, 6}, y[6] = {1, 2, 3, 4, 5, 6};
  const uint32_t c[6] = {1, 1, KX_PLOT_GAP | 1, 1, 2u << 16, 1};
  append(6, x, y, c);
  KX_set_gnode_dirty(&p, KX_REDRAW_ERASE);
  // 1-2 drawn, 2-gap and gap-4 broken, 4-5 ends on a point of row 1, 5-6 drawn.
  EXPECT_EQ(lines_drawn(), 2u);
  // A point outside on the same side as its neighbour joins no line.
  const float far_x[2] = {20, 30}, far_y[2] = {1, 1};
  append(2, far_x, far_y);
  KX_set_gnode_dirty(&p, KX_REDRAW_ERASE);
  EXPECT_EQ(lines_drawn(), 3u) << "6-20 crosses the edge, 20-30 lies beyond it";
}

// x = 0 has no logarithm, so the pass stops there and the later points draw nothing.
TEST_F(Plot, ALogarithmicAxisEndsTheLinesAtAValueItCannotShow) {
  f->plain();
  f->x.type = KX_PLOT_LOGARITHMIC;
  f->x.minimum = 1;
  f->x.range = 99;
  build();
  const float x[5] = {1, 10, 0, 20, 30}, y[5] = {1, 2, 3, 4, 5};
  append(5, x, y);
  KX_set_gnode_dirty(&f->plot, KX_REDRAW_ERASE);
  EXPECT_EQ(lines_drawn(), 1u) << "1-10 drawn, x = 0 ends the pass";
}

// Attaching a data set twice gives two nodes and clears optimised. A node's links end with 0.
// Linking to an unknown handle reports an error but keeps the flags already set.
TEST_F(Plot, DataSetsAreAttachedLinkedAndReleasedWithTheFrame) {
  build();
  plot_object& p = f->plot;
  const uint32_t a = data_set_create(0, 0, 0, 4), b = data_set_create(0, 0, 0, 4), d = data_set_create(0, 0, 0, 4);
  for (uint32_t h : {a, b, d}) {
    KX_plot_attach_data_set(&p, h);
    data_set_add_listener(h, data_set_new_listener(&p, KX_plot_data_set_changed));
  }
  p.optimised = 1;
  KX_plot_attach_data_set(&p, a);  // twice: two nodes
  EXPECT_EQ(p.optimised, 0);
  int nodes = 0;
  for (plot_data_set_node* n = p.node0.next; n; n = n->next) ++nodes;
  EXPECT_EQ(nodes, 4);
  KX_plot_link_data_sets(&p, a, d, 0, KX_PLOT_USE_DROPLINES);
  KX_plot_link_data_sets(&p, b, a, KX_PLOT_RELATIVE_VALUES, KX_PLOT_USE_FILLED_AREAS);
  const plot_data_set_node* nb = p.node0.next->next;
  ASSERT_EQ(nb->data_set, b);
  EXPECT_EQ(nb->flags, KX_PLOT_RELATIVE_VALUES | KX_PLOT_USE_FILLED_AREAS);
  ASSERT_NE(nb->links, nullptr);
  EXPECT_EQ(nb->links[0], a);
  EXPECT_EQ(nb->links[1], d);
  EXPECT_EQ(nb->links[2], 0u);
  take_errors();
  KX_plot_link_data_sets(&p, b, 0xBC00FFFFu, 0, 4);
  EXPECT_EQ(take_errors(), (lines{"One of the specified dynamic data set is not attached to the plot\n"}));
  EXPECT_EQ(nb->flags, 4u) << "the flags were set before the partner was missed";
  KX_plot_detach_data_set(&p, a);
  nodes = 0;
  for (plot_data_set_node* n = p.node0.next; n; n = n->next) ++nodes;
  EXPECT_EQ(nodes, 3);
  // Removing the frame lets go of the listeners and the nodes.
  KX_remove_frame(root, frame);
  for (uint32_t h : {a, b, d}) {
    EXPECT_EQ(data_set_decode(h)->listener_count, 0);
    data_set_delete(h);
    EXPECT_EQ(data_set_decode(h), nullptr);
  }
}

// Plug 9 is unknown and is reported. A plug point draws over what is shown, while a stream forces
// a full redraw.
TEST_F(Plot, PlugsFeedPointsAndAStreamWithZeroBytesArrivesWhole) {
  build();
  plot_object& p = f->plot;
  probe_channel& ys = keep<probe_channel>("Ys");
  probe_channel& stream = keep<probe_channel>("Stream");
  Plug_Record& plugs = keep<Plug_Record>(probe_sends());
  Plug_Entry& y_entry = keep<Plug_Entry>(ys.entry(1));
  Plug_Entry& odd = keep<Plug_Entry>(ys.entry(9));
  Plug_Entry& s_entry = keep<Plug_Entry>(stream.entry(7, PROBE_TEXT));
  y_entry.next = &odd;
  plugs.receive_entries = &y_entry;
  p.plugs = &plugs;
  probe_seen(plugs);
  ys.write(4.5f);
  take_errors();
  KX_plot_receive_plugs(&p);
  EXPECT_EQ(stored(p), (std::vector<pt>{{0, 4.5f, 1}}));
  EXPECT_EQ(take_errors(), (lines{"\aPlot plug handler: unknown plug accessed( 9 )\n"}));
  EXPECT_NE(p.dirty, 0u) << "the new point is drawn";
  EXPECT_FALSE(p.draw_flags & KX_DRAW_FULL_REDRAW) << "over what is shown";
  // Unchanged plugs add nothing.
  probe_seen(plugs);
  KX_plot_receive_plugs(&p);
  EXPECT_EQ(stored(p).size(), 1u);
  // A stream of two y values, the first 0.0, on plug 7.
  y_entry.next = &s_entry;
  const std::vector<unsigned char> bytes = msg({{20, 25, 2, 0, 11}, f32(0), f32(7), {0}});
  ASSERT_LE(bytes.size(), 16u);
  stream.write_text("x");
  memcpy(probe_of(stream.record()).data + 8, bytes.data(), bytes.size());
  redraw(root);
  KX_plot_receive_plugs(&p);
  // Plug 1 did not change, yet another plug did: its value comes again.
  EXPECT_EQ(stored(p), (std::vector<pt>{{0, 4.5f, 1}, {1, 4.5f, 1}, {2, 0, 1}, {3, 7, 1}}));
  EXPECT_TRUE(p.draw_flags & KX_DRAW_FULL_REDRAW) << "a stream redraws the plot whole";
}

// Removing a frame that holds no plot must not drop this plot's listener, so the test detaches it
// by hand.
TEST_F(Plot, RemovingAFrameWithoutPlotsLeavesOtherPlotsListening) {
  build();
  const uint32_t a = data_set_create(0, 0, 0, 4);
  KX_plot_attach_data_set(&f->plot, a);
  data_set_listener* l = data_set_new_listener(&f->plot, KX_plot_data_set_changed);
  data_set_add_listener(a, l);
  frame_instance& other = keep<frame_instance>();
  KX_plot_frame_removed(&other);
  EXPECT_EQ(data_set_find_listener(a, &f->plot), l);
  data_set_remove_listener(a, l);
  data_set_free_listener(l);
  KX_plot_detach_data_set(&f->plot, a);
  data_set_delete(a);
  EXPECT_EQ(data_set_decode(a), nullptr);
}

}  // namespace
