// A Plot fed by the pointer: a Locator of another frame on the same CRT,
// dragged through the display's own pointer input, sends its x and y on
// plugs that the plot's plugs 0 and 1 read; each iteration's position
// becomes the next point, held and drawn in the order of the drag.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "display/classes/plot/plot_private.h"
#include "display/classes/plot/plot_test_support.h"
#include "display/input/pointer_input.h"
#include "display/model/node_tree.h"
#include "display/plugs/plugs.h"
#include "display/test_support/classes_frame_test_support.h"
#include "display/test_support/instrument_panel_test_support.h"
#include "display/test_support/probe_channel_test_support.h"
#include "display/test_support/probe_panel_test_support.h"
#include "display/update/redraw.h"
#include "display/update/update_cycle.h"

namespace {

struct pt {
  float x, y;
};

class PlotPointer : public InstrumentTest {
 protected:
  void SetUp() override {
    InstrumentTest::SetUp();
    // Values 0 to 100 on both axes of the plot's area.
    f = &keep<plot_fixture>();
    f->x.range = f->y.range = 100;
    f->plain();
    plot_frame = load([&] {
      f->build();
      // The plot's x and y plugs read the test channels.
      for (int32_t plug = 0; plug <= 1; ++plug) {
        const Plug_Entry e = channels[plug]->entry(plug);
        KX_connect_plug(&f->plot, plug, e.type, 1, e.channel, e.byte_offset, 1.0f, 0.0f);
      }
    });
    ASSERT_NE(plot_frame, nullptr);
    f->colour_frame(plot_frame);
    classes_register();  // registered after INSTR, whose template it replaces
    b = load_classes(root);
    ASSERT_NE(b, nullptr);
    // The Locator's plugs 0 and 1 write into the test channels instead of
    // the send log.
    for (Plug_Entry* e = b->loc.plugs ? b->loc.plugs->send_entries : nullptr; e; e = e->next) {
      if (e->plug != 0 && e->plug != 1) continue;
      const Plug_Entry to = channels[e->plug]->entry(e->plug);
      e->channel = to.channel;
      e->byte_offset = to.byte_offset;
      e->type = to.type;
    }
    redraw(root);
    KX_init_input_context(root);
  }
  void TearDown() override {
    KX_remove_named_frame("", "CLASSES");
    classes_unregister();
    InstrumentTest::TearDown();
  }
  void at(uint8_t held, float x, float y) { classes_pointer_at(root, b, held, x, y); }
  std::vector<pt> stored() const {
    std::vector<pt> out;
    const plot_point_store* s = f->plot.node0.store;
    for (int32_t i = 0; s && i < s->filled; ++i) {
      const int32_t k = (s->write_index + i) % f->plot.node0.capacity;
      out.push_back({s->xy[2 * k], s->xy[2 * k + 1]});
    }
    return out;
  }
  probe_channel x_channel{"LocX"}, y_channel{"LocY"};
  probe_channel* channels[2] = {&x_channel, &y_channel};
  plot_fixture* f = nullptr;
  frame_instance* plot_frame = nullptr;
  classes_block* b = nullptr;
};

TEST_F(PlotPointer, ADraggedLocatorsPositionsBecomeThePlotsPointsInOrder) {
  // The Locator gives x - 350 and y + 25 of its frame.
  const pt drag[] = {{360, 0}, {400, 30}, {430, 10}, {380, 40}};
  at(1, drag[0].x, drag[0].y);
  KX_update_objects();
  for (size_t i = 1; i < std::size(drag); ++i) {
    at(1, drag[i].x, drag[i].y);
    KX_update_objects();
  }
  at(0, drag[3].x, drag[3].y);
  KX_update_objects();

  // The release sends the last position once more: a point again.
  const std::vector<pt> points = stored();
  ASSERT_EQ(points.size(), std::size(drag) + 1);
  for (size_t i = 0; i < points.size(); ++i) {
    const pt& d = drag[i < std::size(drag) ? i : std::size(drag) - 1];
    EXPECT_NEAR(points[i].x, d.x - 350, 2) << i;
    EXPECT_NEAR(points[i].y, d.y + 25, 2) << i;
  }

  // Drawn whole, the trace joins the points in the order they came: its
  // segments come before the markers' notes, each from where the one before
  // ended, and run left or right as the drag did.
  KX_set_gnode_dirty(&f->plot, KX_REDRAW_FULL_UPDATE);
  clear_drawing_log();
  redraw(root);
  std::vector<std::pair<float, float>> ends;  // device x of each segment's ends
  for (const std::string& l : drawing_log({"draw_polyline"})) {
    if (l.rfind("draw_polyline", 0) != 0) break;
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    ASSERT_EQ(sscanf(l.c_str(), "draw_polyline(layer0; %f,%f %f,%f)", &x1, &y1, &x2, &y2), 4) << l;
    ends.emplace_back(x1, x2);
  }
  ASSERT_EQ(ends.size(), std::size(drag)) << "three segments and one of no length";
  for (size_t i = 0; i < ends.size(); ++i) {
    if (i > 0) {
      EXPECT_FLOAT_EQ(ends[i].first, ends[i - 1].second) << i;
    }
    const pt& from = drag[i];
    const pt& to = drag[i + 1 < std::size(drag) ? i + 1 : i];
    EXPECT_EQ(ends[i].second > ends[i].first, to.x > from.x) << i;
  }
}

}  // namespace

