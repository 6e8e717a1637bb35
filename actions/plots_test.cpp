/*
 * Exercises the plot routines against one fixture plot in a loaded instrument frame, checking what
 * each call stores, whether it asks for a redraw, the trace it records and the errors it reports.
 * Each test first calls build, which loads the frame and clears traces and errors, then calls
 * settle between steps so that a later check sees only the effects of the next call. The last
 * tests cover the data-set routines that attach buffers to the same plot, and the keyword tables
 * that the traces print.
 */
#include "actions/plots.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "actions/core/dispatch.h"
#include "actions/data_sets.h"
#include "display/classes/plot/plot.h"
#include "display/classes/plot/plot_routines_test_support.h"
#include "display/test_support/instrument_panel_test_support.h"
#include "display/test_support/probe_channel_test_support.h"
#include "display/update/redraw.h"
#include "kernel/main/runtime_flags.h"
#include "support/data_set/buffer.h"
#include "support/data_set/data_set.h"

namespace {

using lines = std::vector<std::string>;

// Shared fixture: f holds the plot fixture made in SetUp, and frame the instance that build loads.
class PlotRoutines : public InstrumentTest {
 protected:
  void SetUp() override {
    InstrumentTest::SetUp();
    f = plot_test_make();
  }
  // Loads the frame holding the fixture plot, colours it and redraws once, then drops the traces
  // and errors this produced so each test sees only its own.
  void build() {
    frame = load([&] { plot_test_build(f.get()); });
    plot_test_colour_frame(f.get(), frame);
    redraw(root);
    captured_traces.clear();
    take_errors();
  }
  gobject& plot() { return *plot_test_node(f.get()); }
  // A nonzero dirty word on the plot node means some call asked for a redraw since the last
  // settle.
  bool redraw_asked() { return plot().dirty != 0; }
  // Redrawing clears the dirty word, so a check made after settle sees only what the next call
  // asks for.
  void settle() {
    redraw(root);
    captured_traces.clear();
    take_errors();
  }
  plot_fixture_ptr f;
  frame_instance* frame = nullptr;
};

// Trace 2 stores nothing yet its call is still traced. With no x the points get x 0, 1, 2, so the
// third point's x, at float index 4, is 2.
TEST_F(PlotRoutines, AddAndModifyStoreThroughTheRow) {
  build();
  const float y[3] = {5, 6, 7};
  Drive_Plot_Add_Data("INSTR", "plot", 2, 3, nullptr, y, nullptr);
  EXPECT_EQ(plot_test_filled(f.get()), -1) << "trace 2 stores nothing";
  EXPECT_FALSE(redraw_asked());
  EXPECT_EQ(captured_traces, (lines{"Drive_Plot_Add_Data(\"INSTR\", \"plot\", 2, 3, ...)\n"}));
  Drive_Plot_Add_Data("INSTR", "plot", 1, 3, nullptr, y, nullptr);
  EXPECT_EQ(Get_Nbr_Plot_Points("INSTR", "plot", 1), 3);
  EXPECT_FLOAT_EQ(plot_test_xy(f.get(), 4), 2.0f) << "x = 0, 1, 2";
  EXPECT_TRUE(redraw_asked());
  EXPECT_FALSE(plot().draw_flags & KX_DRAW_FULL_REDRAW) << "only new points";
  settle();
  // A null y is an error; with an unknown plot the missing y is reported before the failed lookup,
  // giving two errors.
  Drive_Plot_Add_Data("INSTR", "plot", 1, 3, nullptr, nullptr, nullptr);
  EXPECT_EQ(take_errors(), (lines{"Y data values missing for lu_id = INSTR, plot = plot\n"}));
  Drive_Plot_Add_Data("INSTR", "none", 1, 3, nullptr, nullptr, nullptr);
  EXPECT_EQ(take_errors().size(), 2u) << "the missing y, then the lookup";
  const float nx[2] = {40, 41}, ny[2] = {50, 51};
  // Start 1 and count 2 write points 1 and 2: point 1's x, at float index 2, becomes 40, and point
  // 2 takes colour 3.
  const int32_t nc[2] = {2 << 16, 3};
  Drive_Plot_Modify_Data("INSTR", "plot", 1, 2, 1, nx, ny, nc);
  EXPECT_FLOAT_EQ(plot_test_xy(f.get(), 2), 40);
  EXPECT_EQ(plot_test_color(f.get(), 2), 3u);
  EXPECT_TRUE(plot().draw_flags & KX_DRAW_FULL_REDRAW);
  settle();
  Drive_Plot_Modify_Data("INSTR", "plot", 1, 2, -1, nx, ny, nc);
  EXPECT_FALSE(redraw_asked()) << "a negative start stores nothing";
  // Nine points into a trace that holds eight keep the newest eight, x 2 to 9, so the oldest one
  // left, where the write index points, has x 2.
  const float many[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  Drive_Plot_Add_Data("INSTR", "plot", 1, 9, many, many, nullptr);
  EXPECT_EQ(Get_Nbr_Plot_Points("INSTR", "plot", 1), 8) << "the newest 8 stay";
  EXPECT_FLOAT_EQ(plot_test_xy(f.get(), 2 * plot_test_write_index(f.get())), 2);
}

TEST_F(PlotRoutines, ResetCountsAreClampedAndTheProtocolNeedsItsEnd) {
  build();
  // Each count is clamped: 5 stays 5, -5 becomes 0 and 100 becomes the fixture's capacity of 8.
  for (auto [count, want] : std::initializer_list<std::pair<int16_t, int32_t>>{{5, 5}, {-5, 0}, {100, 8}}) {
    Reset_Nbr_Plot_Points("INSTR", "plot", 1, count);
    EXPECT_EQ(plot_test_filled(f.get()), want) << count;
  }
  Reset_Nbr_Plot_Points("INSTR", "plot", 1, 5);
  settle();
  Reset_Nbr_Plot_Points("INSTR", "plot", 1, 5);
  EXPECT_FALSE(redraw_asked()) << "the same count changes nothing";
  // The stored count builds up across the cases: the first message stores one point, the second
  // another, and every later case leaves the count at 2.
  plot_test_set_filled(f.get(), -1);
  struct protocol_case {
    std::vector<char> bytes;
    int32_t length;
    int32_t stored;
    lines errors;
  };
  // The end token may be the last counted byte or the byte just after; one byte further is an
  // error that stores nothing, a message that is not a stream is ignored without error, and a
  // length of 0 fails.
  const protocol_case cases[] = {
      {{20, 25, 1, 0, 11, 0, 0, 0x20, 0x41, 0}, 10, 1, {}},  // the end token counted
      {{20, 25, 1, 0, 11, 0, 0, 0x20, 0x41, 0}, 9, 2, {}},   // just after the counted bytes
      {{20, 25, 1, 0, 11, 0, 0, 0x20, 0x41, 0, 0}, 8, 2, {"PLOT PROTOCOL ERROR: No END_CHANNEL at end of message\n"}},
      {{21, 0}, 2, 2, {}},  // not a stream
      {{20, 0}, 0, 2, {"PLOT PROTOCOL ERROR: No END_CHANNEL at end of message\n"}},
  };
  for (const protocol_case& c : cases) {
    Drive_Plot_Protocol("INSTR", "plot", c.bytes.data(), c.length);
    EXPECT_EQ(plot_test_filled(f.get()), c.stored) << c.length;
    EXPECT_EQ(take_errors(), c.errors) << c.length;
  }
}

TEST_F(PlotRoutines, AxisRangesTypesAndScrolling) {
  build();
  // The recording plug list lets the test see what a changed axis sends through the plot's plugs.
  Plug_Record& sends = keep<Plug_Record>(probe_sends());
  plot().plugs = &sends;
  // The range is checked before the lookup, so the unknown plot is never reported.
  Set_Plot_Axis("INSTR", "none", 0, 1, 0);
  EXPECT_EQ(take_errors(), (lines{"Invalid Axis Range: range must be larger than 0 for lu_id = INSTR, plot = none\n"}))
      << "before the lookup";
  // Axis 2 stores on pair 1's x axis, which accepts a range of 0.
  Set_Plot_Axis("INSTR", "plot", 2, 7, 0);
  EXPECT_FLOAT_EQ(plot_test_axis_range(f.get(), 1, false), 0) << "other pairs take any range";
  EXPECT_FLOAT_EQ(plot_test_axis_minimum(f.get(), 1, false), 7);
  settle();
  clear_reports();
  // Axis 1 already holds minimum 0 and range 10, so setting them again asks for no redraw and
  // sends nothing.
  Set_Plot_Axis("INSTR", "plot", 1, 0, 10);
  EXPECT_FALSE(redraw_asked()) << "the values stored already";
  Set_Plot_Axis("INSTR", "plot", 1, 2, 20);
  EXPECT_EQ(reports(), (lines{"send:10=2", "send:11=20"}));
  EXPECT_EQ(captured_traces.back(), "Set_Plot_Axis(\"INSTR\", \"plot\", YAXIS, 2.000000, 20.000000)\n");
  float mn = 0, rg = 0;
  Get_Plot_Axis("INSTR", "plot", 1, &mn, &rg);
  EXPECT_FLOAT_EQ(mn, 2);
  EXPECT_FLOAT_EQ(rg, 20);
  // Axis 4 lies past the pairs and is reported as an invalid pair.
  Set_Plot_Axis("INSTR", "plot", 4, 1, 1);
  EXPECT_EQ(take_errors(), (lines{"Run error: invalid axes pair specification for lu_id = INSTR, plot = plot\n"}));
  // Type 1 is traced as LOGARITHMIC_TYPE; axis 3 stores on pair 0's y axis, which
  // Get_Plot_Axis_Type then reads back through axis 1.
  Set_Plot_Axis_Type("INSTR", "plot", 3, 1, 10);
  EXPECT_EQ(plot_test_axis_type(f.get(), 0, true), 1) << "axis 3 addresses pair 0's y axis";
  EXPECT_EQ(captured_traces.back(), "Set_Plot_Axis_Type(\"INSTR\", \"plot\", YAXIS, LOGARITHMIC_TYPE, 10.000000)\n");
  int32_t type = -1;
  float base = 0;
  Get_Plot_Axis_Type("INSTR", "plot", 1, &type, &base);
  EXPECT_EQ(type, 1);
  EXPECT_FLOAT_EQ(base, 10);
  // Positive scroll enabled through axis 2 reads back through axis 0, and negative scroll through
  // axis 1; an unknown plot reads 0.
  Enable_Plot_Scroll_Positive("INSTR", "plot", 2);
  Enable_Plot_Scroll_Negative("INSTR", "plot", 1);
  EXPECT_EQ(Get_Plot_Scroll_Positive("INSTR", "plot", 0), 1);
  EXPECT_EQ(Get_Plot_Scroll_Negative("INSTR", "plot", 1), 1);
  Disable_Plot_Scroll_Positive("INSTR", "plot", 0);
  EXPECT_EQ(Get_Plot_Scroll_Positive("INSTR", "plot", 0), 0);
  EXPECT_EQ(Get_Plot_Scroll_Negative("INSTR", "none", 1), 0);
}

TEST_F(PlotRoutines, IntersectionsAndVisibility) {
  build();
  float x = 0, y = 0;
  // Pair 0 is an error, pair 1 reads the fixture's crossing at x 100, and pair 2 stores into the
  // second crossing slot.
  Get_Plot_Axes_Pair_Intersect("INSTR", "plot", 0, &x, &y);
  EXPECT_EQ(take_errors(), (lines{"Run error: invalid axes pair specification for lu_id = INSTR, plot = plot\n"}));
  Get_Plot_Axes_Pair_Intersect("INSTR", "plot", 1, &x, &y);
  EXPECT_FLOAT_EQ(x, 100);
  Set_Plot_Axes_Pair_Intersect("INSTR", "plot", 2, 300, 400);
  EXPECT_FLOAT_EQ(plot_test_cross_y(f.get(), 1), 400);
  Set_Plot_Axes_Intersect("INSTR", "plot", 150, 160);
  Get_Plot_Axes_Intersect("INSTR", "plot", &x, &y);
  EXPECT_FLOAT_EQ(y, 160);
  settle();
  // 2 is DO_NOT_CHANGE, as the trace spells out, so passing it everywhere asks for no redraw.
  Set_Plot_Axis_Visibility("INSTR", "plot", 0, 2, 2, 2, 2, 2, 2);
  EXPECT_FALSE(redraw_asked()) << "DO_NOT_CHANGE everywhere";
  EXPECT_EQ(captured_traces.back(), "Set_Plot_Axis_Visibility(\"INSTR\", \"plot\", XAXIS, DO_NOT_CHANGE, DO_NOT_CHANGE, "
                                    "DO_NOT_CHANGE, DO_NOT_CHANGE, DO_NOT_CHANGE, DO_NOT_CHANGE)\n");
  // Any value other than 2 forces a full redraw, even where the stored byte already had that
  // value.
  Set_Plot_Axis_Visibility("INSTR", "plot", 0, 1, 0, 2, 0, 0, 1);
  EXPECT_TRUE(plot().draw_flags & KX_DRAW_FULL_REDRAW) << "even for a byte that had the value";
  int32_t v[6] = {-1, -1, -1, -1, -1, -1};
  // Line reads 1, grid 0, major keeps its earlier 1, minor 0, major labels 0, and minor labels
  // read 0 though 1 was passed.
  Get_Plot_Axis_Visibility("INSTR", "plot", 0, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
  EXPECT_EQ(std::vector<int32_t>(v, v + 6), (std::vector<int32_t>{1, 0, 1, 0, 0, 0})) << "the minor ticks have no label";
  // A zero interval is refused before the lookup, so the unknown plot is not reported.
  Set_Plot_Gridlines("INSTR", "none", 0, 0, 1);
  EXPECT_EQ(take_errors(), (lines{"Invalid Gridline Interval: must be larger than 0 for lu_id = INSTR, plot = none\n"}));
  Set_Plot_Gridlines("INSTR", "plot", 0, 2.5f, 1);
  float interval = 0, start = 0;
  Get_Plot_Gridlines("INSTR", "plot", 0, &interval, &start);
  EXPECT_FLOAT_EQ(interval, 2.5f);
  // Kind 5 sets the minor ticks; kind 0 then reads the major ticks, whose fixture interval is 5.
  Set_Plot_Tickmarks("INSTR", "plot", 0, 5, 0.5f, 0.25f);
  EXPECT_FLOAT_EQ(plot_test_minor_interval(f.get(), 0, false), 0.5f) << "kind 5 is the minor ticks";
  Get_Plot_Tickmarks("INSTR", "plot", 0, 0, &interval, &start);
  EXPECT_FLOAT_EQ(interval, 5);
  // Kind 5 leaves the buffer untouched, while axis 1's major labels write their format.
  char format[64] = "unchanged";
  Get_Plot_Tick_Label_Format("INSTR", "plot", 0, 5, format);
  EXPECT_STREQ(format, "unchanged");
  Get_Plot_Tick_Label_Format("INSTR", "plot", 1, 0, format);
  EXPECT_STREQ(format, "%.*f");
}

TEST_F(PlotRoutines, AttributeRowsGrowAndConnectivityToggles) {
  build();
  // Entries 0 and 513 are dropped before anything is traced.
  Set_Plot_Attr_Tbl_Entry("INSTR", "plot", 0, 1, nullptr, nullptr, 1, nullptr, nullptr);
  Set_Plot_Attr_Tbl_Entry("INSTR", "plot", 513, 1, nullptr, nullptr, 1, nullptr, nullptr);
  EXPECT_TRUE(captured_traces.empty()) << "not even the trace";
  // Entry 10 grows the table to ten rows; row 9 takes mode 0 for lines and mode 1 for drop lines,
  // and unknown colour and style names do not stop the call.
  Set_Plot_Attr_Tbl_Entry("INSTR", "plot", 10, 0, "no such colour", nullptr, 1, nullptr, "no such style");
  ASSERT_EQ(plot_test_attr_row_count(f.get()), 10);
  EXPECT_EQ(plot_test_attr_style(f.get(), 9, plot_test_group::lines).mode, 0);
  EXPECT_EQ(plot_test_attr_style(f.get(), 9, plot_test_group::drops).mode, 1);
  EXPECT_EQ(plot_test_attr_style(f.get(), 5, plot_test_group::lines).color, plot_test_colour::red)
      << "new rows carry the default groups";
  EXPECT_EQ(plot_test_attr_style(f.get(), 5, plot_test_group::fill).mode, 0);
  EXPECT_EQ(plot_test_attr_style(f.get(), 1, plot_test_group::lines).color, plot_test_colour::blue) << "old rows stay";
  EXPECT_EQ(plot_test_trace_style(f.get(), plot_test_group::lines).color, plot_test_colour::red);
  // After a disconnect, connecting asks a redraw of the points only; a second connect changes
  // nothing.
  Disconnect_Plot_Data_Points("INSTR", "plot", 1);
  EXPECT_EQ(Get_Plot_Connectivity("INSTR", "plot", 1), 0);
  settle();
  Connect_Plot_Data_Points("INSTR", "plot", 1);
  EXPECT_TRUE(redraw_asked());
  EXPECT_EQ(plot_test_redraw_level(f.get(), 0), KX_PLOT_REDRAW_POINTS);
  settle();
  Connect_Plot_Data_Points("INSTR", "plot", 1);
  EXPECT_FALSE(redraw_asked()) << "connected already";
  EXPECT_EQ(Get_Plot_Connectivity("INSTR", "plot", 1), 1);
  // Per-plot enable sets the flag, then the all-plot pair clears and sets it; the disable's trace
  // keeps the routine's spelling.
  Enable_Plot_Optimizations("INSTR", "plot");
  EXPECT_EQ(plot_test_optimised(f.get()), 1);
  Diable_Optimizations_All_Plot();
  EXPECT_EQ(plot_test_optimised(f.get()), 0);
  EXPECT_EQ(captured_traces.back(), "Diable_Optimizations_All_Plot()\n");
  Enable_Optimizations_All_Plot();
  EXPECT_EQ(plot_test_optimised(f.get()), 1);
}

TEST_F(PlotRoutines, DataSetsAreMadeAttachedLinkedAndDeleted) {
  build();
  // Buffer type 1 and data type 2 are traced as BUFFER_TYPE and FLOAT_DATA; type 4 and data 3 have
  // no names, so creation returns 0 and the trace prints NO_TYPE and (null).
  const int32_t x = Create_Buffer(1, 2, 100);
  EXPECT_EQ(captured_traces.back(), "Create_Buffer(BUFFER_TYPE, FLOAT_DATA, 100)\n");
  EXPECT_EQ(Create_Buffer(4, 3, 5), 0);
  EXPECT_EQ(captured_traces.back(), "Create_Buffer(NO_TYPE, (null), 5)\n");
  // Set a uses buffer x and reports 100 points; b is made without a buffer.
  const int32_t a = Create_Data_Set(x, 0, 0, 100), b = Create_Data_Set(0, 0, 0, 100);
  ASSERT_NE(a, 0);
  EXPECT_EQ(Get_Nbr_Data_Set_Points(a), 100);
  Attach_Data_Set(a, "INSTR", "plot");
  Attach_Data_Set(b, "INSTR", "plot");
  EXPECT_TRUE(plot().draw_flags & KX_DRAW_FULL_REDRAW) << "attaching redraws";
  settle();
  const float v[3] = {1, 2, 3};
  // Adding to an attached set redraws the plot through the set's listener.
  Drive_Data_Set_Add_Data(a, 3, v, v, nullptr);
  EXPECT_TRUE(plot().draw_flags & KX_DRAW_FULL_REDRAW) << "the listener redraws";
  Drive_Data_Set_Add_Data(b, 3, nullptr, v, nullptr);
  // Mode 1 is traced as RELATIVE_VALUES and 12 as USE_DROPLINES | USE_FILLED_AREAS; the plot keeps
  // 1 | 12 = 13 as the flags of attachment 2.
  Link_Data_Sets(b, "INSTR", "plot", a, 1, 12);
  EXPECT_EQ(captured_traces.back(), "Link_Data_Sets(" + std::to_string(b) +
                                        ", INSTR, plot, RELATIVE_VALUES, USE_DROPLINES | USE_FILLED_AREAS)\n");
  EXPECT_EQ(plot_test_attached_flags(f.get(), 2), 13u);
  // After the reset to 1 only the newest point, x 3, is left, so a modify with no x changes only
  // y.
  Reset_Nbr_Data_Set_Points(a, 1);
  EXPECT_EQ(captured_traces.back(), "Get_Nbr_Data_Set_Points(" + std::to_string(a) + ")\n");
  const float nine[1] = {9};
  Drive_Data_Set_Modify_Data(a, 1, 0, nullptr, nine, nullptr);
  float px = 0, py = 0;
  uint32_t pc = 0;
  data_set_get_point(static_cast<uint32_t>(a), 0, &px, &py, &pc);
  EXPECT_FLOAT_EQ(py, 9);
  EXPECT_FLOAT_EQ(px, 3) << "x was not given; the one point left is the newest";
  // A set still attached survives delete; a second detach is harmless, after which delete removes
  // it, while the buffer lasts until Delete_Buffer.
  Delete_Data_Set(a);
  EXPECT_NE(data_set_decode(static_cast<uint32_t>(a)), nullptr) << "attached sets stay";
  Detach_Data_Set(a, "INSTR", "plot");
  Detach_Data_Set(a, "INSTR", "plot");
  Delete_Data_Set(a);
  EXPECT_EQ(data_set_decode(static_cast<uint32_t>(a)), nullptr);
  EXPECT_NE(buf_decode(static_cast<uint32_t>(x)), nullptr) << "the buffer still has its creator";
  Delete_Buffer(x);
  Detach_Data_Set(b, "INSTR", "plot");
  Delete_Data_Set(b);
  EXPECT_EQ(data_set_decode(static_cast<uint32_t>(b)), nullptr);
}

TEST_F(PlotRoutines, KeywordsOfTheTraces) {
  // Out-of-range codes give null; link styles are named per bit, so 4 and 8 have names and 1 has
  // none.
  EXPECT_STREQ(KX_dset_buffer_type_name(0), "NO_TYPE");
  EXPECT_STREQ(KX_dset_buffer_type_name(3), "MONOTONE_TYPE");
  EXPECT_EQ(KX_dset_data_type_name(3), nullptr);
  EXPECT_STREQ(KX_dset_value_mode_name(0), "ABSOLUTE_VALUES");
  EXPECT_EQ(KX_dset_value_mode_name(2), nullptr);
  EXPECT_STREQ(KX_dset_link_style_name(4), "USE_DROPLINES");
  EXPECT_STREQ(KX_dset_link_style_name(8), "USE_FILLED_AREAS");
  EXPECT_EQ(KX_dset_link_style_name(1), nullptr);
}

}  // namespace
