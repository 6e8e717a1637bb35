// Plots drawn on pixels through the WinGDI back-end, off-screen: axes and
// grid, lines broken by a gap, drop lines, the fill between linked data sets,
// markers and a logarithmic axis.
#include <gtest/gtest.h>

#include "display/classes/plot/plot_private.h"
#include "display/classes/plot/plot_pixels_test_support.h"
#include "display/classes/plot/plot_test_support.h"
#include "display/model/node_tree.h"
#include "display/test_support/instrument_panel_test_support.h"
#include "display/update/redraw.h"
#include "graphics/gil/gil.h"
#include "support/data_set/data_set.h"

namespace {

// A marker: a blue square of 5 pixels about the point.
void blue_square(gnode*) {
  // The rectangle from -2 to 2 around the node's origin is what makes the square 5 pixels wide.
  KX_set_fill_color(plot_fixture::kBlue);
  KX_prim_fill_rect(-2, -2, 2, 2);
}

class PlotPixels : public plot_pixels_test {
 protected:
  void SetUp() override {
    plot_pixels_test::SetUp();
    // The graphics layer is reset before opening the off-screen surface and again in TearDown, so
    // no state passes from one test to the next.
    KX_gil_reset_for_tests();
    ASSERT_NE(open(kSize, kSize), nullptr);
    plot_fixture::define_colours();
    register_instrument_frame();
    root = make_root_crt(kSize);
    f = new plot_fixture(20, 180, 20, 180);  // 16 pixels a unit on both axes
  }
  void TearDown() override {
    if (KX_root_crt) KX_free_root_crt(KX_root_crt);
    for (uint32_t s : sets) {
      // Each set's listener on the plot is removed and freed before the set is deleted.
      if (data_set_listener* l = data_set_find_listener(s, &f->plot)) {
        data_set_remove_listener(s, l);
        data_set_free_listener(l);
      }
      data_set_delete(s);
    }
    delete f;
    KX_gil_reset_for_tests();
    plot_pixels_test::TearDown();
  }
  void load() {
    frame_instance* frame = load_instrument_frame(root, [&] { f->build(blue_square); }, kSize);
    f->colour_frame(frame);
  }
  void draw() { redraw(root); }
  void append(std::initializer_list<float> xs, std::initializer_list<float> ys, std::initializer_list<uint32_t> cs) {
    std::vector<float> x(xs), y(ys);
    std::vector<uint32_t> c(cs);
    // Adds the points to the built-in trace, then marks the plot for an erasing redraw so the next
    // draw repaints it.
    KX_plot_add_points(&f->plot, 1, 0, 1, static_cast<int16_t>(x.size()), x.data(), y.data(), c.data(), 10, nullptr);
    KX_set_gnode_dirty(&f->plot, KX_REDRAW_ERASE);
  }
  uint32_t attached_set(std::initializer_list<float> xs, std::initializer_list<float> ys) {
    const uint32_t s = data_set_create(0, 0, 0, 8);
    std::vector<float> x(xs), y(ys);
    // Every point uses attribute row 0 and no marker, so an attached set draws with row 0's
    // groups.
    const std::vector<uint32_t> c(x.size(), 1u << 16);  // row 0, no marker
    data_set_add_points(s, static_cast<int32_t>(x.size()), x.data(), y.data(), c.data());
    KX_plot_attach_data_set(&f->plot, s);
    // The listener lets later changes to the set reach the plot through KX_plot_data_set_changed.
    data_set_add_listener(s, data_set_new_listener(&f->plot, KX_plot_data_set_changed));
    sets.push_back(s);
    return s;
  }
  crt_record* root = nullptr;
  plot_fixture* f = nullptr;
  std::vector<uint32_t> sets;
};

constexpr uint32_t kRow0 = 1u << 16;  // attribute row 0: red lines, no marker

TEST_F(PlotPixels, AxesAndGrid) {
  f->x_major.visible = f->x_minor.visible = f->y_major.visible = 0;
  f->int_label.visible = f->real_label.visible = 0;
  load();
  draw();
  EXPECT_TRUE(near(100, 20, kWhite)) << "the X axis at the crossing";
  EXPECT_TRUE(near(20, 100, kWhite)) << "the Y axis";
  // The grid interval is 2, so lines fall at x = 2 and 6 but not at 3.
  EXPECT_TRUE(near(px(2), 100, kGreen)) << "a grid line every 2";
  EXPECT_TRUE(near(px(6), 150, kGreen));
  EXPECT_FALSE(near(px(3), 100, kGreen)) << "none between";
  EXPECT_FALSE(near(100, 190, kGreen)) << "none above the data area";
}

TEST_F(PlotPixels, TicksCrossTheAxis) {
  f->x_grid.visible = 0;
  f->int_label.visible = f->real_label.visible = 0;
  load();
  draw();
  // A major tick 20 long reaches 10 pixels to each side of the axis at y = 20, so both points 8
  // away lie on it.
  EXPECT_TRUE(near(px(5), 20 + 8, kWhite)) << "a major tick, 20 long across the X axis";
  EXPECT_TRUE(near(px(5), 20 - 8, kWhite));
  // A minor tick 10 long reaches only 5 pixels to each side, so 4 away is on it and 8 away is not.
  EXPECT_TRUE(near(px(1), 20 + 4, kWhite)) << "a minor tick, 10 long";
  EXPECT_FALSE(near(px(1), 20 + 8, kWhite));
}

TEST_F(PlotPixels, AGapBreaksTheLine) {
  f->plain();
  load();
  // The third point carries the gap flag, so the segments 3→5 and 5→7 are not drawn and 7 starts a
  // new line.
  append({1, 3, 5, 7, 9}, {1, 3, 5, 7, 9}, {kRow0, kRow0, KX_PLOT_GAP | kRow0, kRow0, kRow0});
  draw();
  EXPECT_TRUE(near(px(2), px(2), kRed)) << "1 to 3";
  EXPECT_TRUE(near(px(8), px(8), kRed)) << "7 to 9";
  EXPECT_FALSE(near(px(4), px(4), kRed)) << "no line into the gap";
  EXPECT_FALSE(near(px(6), px(6), kRed)) << "nor out of it";
}

TEST_F(PlotPixels, DropLinesFallToTheXAxis) {
  f->plain();
  f->rows[0].drops.mode = 1;
  load();
  append({5}, {5}, {kRow0});
  draw();
  // The point is at (5, 5), so halfway down to the axis lies on the drop line and above the point
  // does not.
  EXPECT_TRUE(near(px(5), px(2.5f), kBlue)) << "from the point down to the axis";
  EXPECT_FALSE(near(px(5), px(7), kBlue)) << "not above the point";
}

TEST_F(PlotPixels, LinkedSetsFillOnlyWhereTheUpperLiesAbove) {
  f->plain();
  load();
  const uint32_t a = attached_set({0, 10}, {2, 8});
  const uint32_t b = attached_set({0, 10}, {6, 4});
  KX_plot_link_data_sets(&f->plot, b, a, 0, KX_PLOT_USE_FILLED_AREAS);
  draw();
  // The lines cross at x = 5, y = 5: B lies above A to the left only.
  EXPECT_TRUE(near(px(1), px(4), kBlue)) << "between them left of the crossing";
  EXPECT_FALSE(near(px(1), px(1.5f), kBlue)) << "below A";
  EXPECT_FALSE(near(px(8), px(5.5f), kBlue)) << "right of the crossing A lies above";
}

TEST_F(PlotPixels, RelativeValuesStackOnTheLinkedSet) {
  f->plain();
  load();
  const uint32_t a = attached_set({0, 10}, {2, 2});
  const uint32_t b = attached_set({0, 10}, {3, 3});
  // B's values are relative, so B is drawn at its own value plus A's: 3 + 2 = 5.
  KX_plot_link_data_sets(&f->plot, b, a, KX_PLOT_RELATIVE_VALUES, KX_PLOT_USE_FILLED_AREAS);
  draw();
  EXPECT_TRUE(near(100, px(4), kBlue)) << "filled from 2 up to 2 + 3";
  EXPECT_TRUE(near(100, px(5), kRed)) << "B's line drawn stacked";
  EXPECT_FALSE(near(100, px(3), kRed)) << "not where B's values stand alone";
  EXPECT_FALSE(near(100, px(6), kBlue));
}

TEST_F(PlotPixels, MarkersSitAtTheirPoints) {
  f->plain();
  load();
  append({5, 8}, {5, 2}, {1, KX_PLOT_GAP | 1});
  draw();
  EXPECT_TRUE(near(px(5), px(5), kBlue)) << "representation 1 at the point";
  EXPECT_FALSE(near(px(8), px(2), kBlue)) << "a gap shows no marker";
}

TEST_F(PlotPixels, ALogarithmicAxisPlacesDecadesEvenly) {
  f->plain();
  f->x.type = KX_PLOT_LOGARITHMIC;
  f->x.minimum = 1;
  f->x.range = 99;  // 1 to 100: two decades over 160 pixels
  load();
  append({1, 10, 100}, {5, 5, 5}, {kRow0, kRow0, kRow0});
  draw();
  // Two decades across 160 pixels give 80 per decade, with 1 at 20, 10 at 100 and 100 at 180, so
  // the first two segments cover x = 60 and 140 at y = 5.
  EXPECT_TRUE(near(60, px(5), kRed)) << "first decade";
  EXPECT_TRUE(near(140, px(5), kRed)) << "second decade";
  // An x of 0 cannot be placed on a logarithmic axis, so it ends the line pass and no segment
  // reaches the point at 50.
  append({0, 50}, {1, 1}, {kRow0, kRow0});
  draw();
  // 100 then 0 then 50: had x = 0 only been skipped, 100 would join 50.
  EXPECT_FALSE(near(168, 68, kRed)) << "x = 0 ends the line";
}

}  // namespace
