/*
 * Checks the barchart's scale arithmetic, its clamping, its handling of degenerate descriptions
 * and when its moving part is drawn. Each case rebuilds the object through the panel test support,
 * running init and then init_scale as the generated code does. It then drives the object with
 * KX_barchart_set_value and reads the stored value, the bar scale and the redraw notes.
 */
#include "display/classes/barchart_private.h"

#include <cmath>
#include <limits>

#include "display/test_support/instrument_panel_test_support.h"
#include "display/frames/frames.h"
#include "display/model/node_tree.h"
#include "display/update/redraw.h"

namespace {

using lines = std::vector<std::string>;

// A bar 400 long along x drawn by a moving part 100 long: at the range's far
// end it is scaled by 4.
barchart_desc describe(float first, float second, float base_point, uint8_t vertical = 0) {
  barchart_desc d{};
  d.head = object_head("bar", 0, 1000, 0, 1000);
  d.extent_start = 100;
  d.extent_end = 500;
  // The base point is a position on the extent: 100 puts the base value at range_first, 300
  // halfway along the range.
  d.base_point = base_point;
  d.part_start = 0;
  d.part_end = 100;
  d.range_first = first;
  d.range_second = second;
  d.vertical = vertical;
  return d;
}

class Barchart : public InstrumentTest {
 protected:
  void build(const barchart_desc& d) {
    reload([&] {
      description = d;
      bar = barchart_object{};
      KX_barchart_init(&bar, &description);
      KX_barchart_init_scale(&bar, &description);
      end_object_with_moving_part();
    });
  }
  barchart_desc description{};
  barchart_object bar{};
};

TEST_F(Barchart, TheBarScalesWithTheValuesDistanceFromTheBase) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  struct scale_case {
    const char* what;
    barchart_desc desc;
    float value;
    float bar_scale, stored;
  };
  // With describe(0, 100, 100) the factor is 400 / 100 / 100 = 0.04 and the base value 0, so 50
  // gives 2; with describe(100, 0, 100) the base value is 100, and −150, clamped to 0, gives (0 −
  // 100) × 0.04 = −4.
  const scale_case cases[] = {
      {"half the range", describe(0, 100, 100), 50, 2, 50},
      {"the range's end", describe(0, 100, 100), 100, 4, 100},
      {"above the range: held at its end", describe(0, 100, 100), 150, 4, 100},
      {"below the range", describe(0, 100, 100), -20, 0, 0},
      // Given the other way round, the range starts at the base point with
      // its first value.
      {"a range given the other way round clamps alike", describe(100, 0, 100), 150, 0, 100},
      {"the same, below", describe(100, 0, 100), -150, -4, 0},
      {"the same, inside", describe(100, 0, 100), 50, -2, 50},
      {"a base in the middle: below it the bar turns over", describe(0, 100, 300), 25, -1, 25},
      {"a range of no width never shows", describe(7, 7, 100), 50, 0, 7},
      {"not a number changes nothing", describe(0, 100, 100), kNaN, 0, 0},
      {"infinity is held at the end", describe(0, 100, 100), std::numeric_limits<float>::infinity(), 4, 100},
  };
  // The value starts at range_first, so NaN leaves 0, and the zero-width range's 50, clamped to 7,
  // equals the 7 already stored.
  for (const scale_case& c : cases) {
    build(c.desc);
    KX_barchart_set_value(&bar, c.value);
    EXPECT_FLOAT_EQ(bar.bar_scale, c.bar_scale) << c.what;
    EXPECT_FLOAT_EQ(bar.value, c.stored) << c.what;
  }
}

TEST_F(Barchart, AZeroLengthExtentOrPartPutsNoInfiniteScaleIntoTheDrawing) {
  barchart_desc d = describe(0, 100, 100);
  // A part of no length makes the factor 0 instead of dividing by zero.
  d.part_end = d.part_start;
  build(d);
  KX_barchart_set_value(&bar, 60);
  EXPECT_FLOAT_EQ(bar.factor, 0);
  EXPECT_FLOAT_EQ(bar.bar_scale, 0);
  d = describe(0, 100, 100);
  // An extent of no length falls back to range_first as the base value, and its factor is 0 / 100
  // / 100 = 0.
  d.extent_end = d.extent_start;
  build(d);
  KX_barchart_set_value(&bar, 60);
  EXPECT_TRUE(std::isfinite(bar.base_value));
  EXPECT_FLOAT_EQ(bar.bar_scale, 0);
  // Neither degenerate geometry is reported as an error in the description.
  EXPECT_EQ(take_errors(), lines{});
}

TEST_F(Barchart, ABarOfNoLengthIsNotDrawnAndIsMarked) {
  // The bar starts at range_first 0, which is also its base value, so its first draw finds a
  // degenerate matrix.
  build(describe(0, 100, 100));
  EXPECT_EQ(redraw_notes(), lines{}) << "at the base value the bar has no length";
  EXPECT_TRUE(bar.moving.state_flags & KX_ZERO_SCALE);
  // 30 gives a scale of 30 × 0.04 = 1.2, so the children are drawn.
  KX_barchart_set_value(&bar, 30);
  EXPECT_EQ(redraw_notes(), lines{"draw:bar/moving"});
  EXPECT_FALSE(bar.moving.state_flags & KX_ZERO_SCALE);
  KX_barchart_set_value(&bar, 30);
  EXPECT_EQ(redraw_notes(), lines{}) << "the same value asks for no redraw";
  // Back at the base value the part is redrawn but collapses, so nothing is noted and the mark
  // returns.
  KX_barchart_set_value(&bar, 0);
  EXPECT_EQ(redraw_notes(), lines{});
  EXPECT_TRUE(bar.moving.state_flags & KX_ZERO_SCALE);
}

TEST_F(Barchart, WithoutADescriptionItStaysInert) {
  load([&] {
    // The null description is stored as none, so set_value returns at once and the value init left
    // at 0 stays.
    KX_barchart_init(&bar, nullptr);
    KX_end_object_gnode();
  });
  EXPECT_FALSE(take_errors().empty()) << "the missing description is reported";
  KX_barchart_set_value(&bar, 5);
  EXPECT_FLOAT_EQ(bar.value, 0);
}

}  // namespace
