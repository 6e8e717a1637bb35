/*
 * Tests dirty marking and the draw traversal on the test panel. The fixture draws once and clears
 * the log, so each test starts clean. draws() runs one redraw and returns only the names of layer
 * clears, polygons and static draw routines. Teardown turns double buffering off again for the
 * next test.
 */
#include "display/update/redraw.h"

#include <algorithm>

#include "display/model/attr_override.h"
#include "display/model/node_tree.h"
#include "display/test_support/test_panel_test_support.h"

namespace {

class Redraw : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    redraw(root);
    clear_drawing_log();
  }
  void TearDown() override {
    KX_options.double_buffering = 0;
    PanelTest::TearDown();
  }
  // What one redraw draws: layer clears, filled polygons and the objects'
  // static routines, without arguments and colours.
  std::vector<std::string> draws() {
    clear_drawing_log();
    redraw(root);
    std::vector<std::string> out;
    // Each line is cut at its first space or parenthesis, so "draw:lamp fill=1" becomes
    // "draw:lamp".
    for (const auto& l : drawing_log({"clear_layer", "draw_polygon"})) out.push_back(l.substr(0, l.find_first_of(" (")));
    return out;
  }
};

using lines = std::vector<std::string>;

TEST_F(Redraw, FirstRedrawDrawsEverythingThenNothingIsDirty) {
  // The frame is removed and loaded again, so the next redraw is the first for a fresh frame.
  KX_remove_named_frame("", "PANEL");
  KX_get_frame("", "PANEL", 0, FOREGROUND_FRAME);
  // The layers of the frame removed are cleared first.
  EXPECT_EQ(draws(), (lines{"clear_layer", "draw:main_go", "draw:needle", "draw:lamp", "draw:inner_go"}));
  EXPECT_EQ(root->dirty, 0u);
  EXPECT_EQ(draws(), lines{});
}

TEST_F(Redraw, RequestFlagsBecomeDrawFlags) {
  const struct {
    uint32_t request;
    uint8_t flags;
  } cases[] = {
      {KX_REDRAW_LAYERS, KX_DRAW_PROPAGATE},
      {KX_REDRAW_FULL_UPDATE, KX_DRAW_FULL_UPDATE | KX_DRAW_PROPAGATE | KX_DRAW_ERASE | KX_DRAW_FULL_REDRAW},
      {KX_REDRAW_ERASE, KX_DRAW_PROPAGATE | KX_DRAW_ERASE | KX_DRAW_FULL_REDRAW},
  };
  for (const auto& c : cases) {
    // A lone node with no parent and one layer. KX_DRAW_BELOW_DIRTY is masked out of the
    // comparison because marking may add it.
    gnode lone{};
    lone.layer_mask = 1;
    KX_set_gnode_dirty(&lone, c.request);
    EXPECT_EQ(lone.draw_flags & ~KX_DRAW_BELOW_DIRTY, c.flags) << "request " << c.request;
    EXPECT_EQ(lone.dirty, 1u);
  }
}

TEST_F(Redraw, AChangeRedrawsThatObjectOnly) {
  KX_set_gnode_dirty(&p->needle, KX_REDRAW_LAYERS);
  EXPECT_EQ(draws(), lines{"draw:needle"});
}

TEST_F(Redraw, AnEraseRequestClearsAndRedrawsTheObjectsLayersOnly) {
  KX_set_gnode_dirty(&p->lamp, KX_REDRAW_ERASE);
  // The lamp's erase asks the root CRT to repaint layer 2 only, and the redraw clears that
  // request.
  EXPECT_EQ(root->repaint_layers, 1u << 2);
  EXPECT_EQ(draws(), (lines{"clear_layer", "draw:lamp"}));
  EXPECT_EQ(root->repaint_layers, 0u);
}

TEST_F(Redraw, EraseThroughTheOwnerRestoresTheOwnersBackground) {
  // RGB mode: the device gets the rows' own colours.
  KX_def_color(1, 1, 0, 0);
  KX_def_color(3, 3, 0, 0);
  KX_remove_named_frame("", "PANEL");
  // The flag is set only while the frame loads, so only this instance erases through its owner.
  panel_desc.erase_through_owner = 1;
  KX_get_frame("", "PANEL", 0, FOREGROUND_FRAME);
  panel_desc.erase_through_owner = 0;
  p = panel();
  ASSERT_EQ(p->lamp.owner, &p->main_go);
  redraw(root);
  KX_set_gnode_dirty(&p->lamp, KX_REDRAW_ERASE);
  EXPECT_EQ(root->repaint_layers, 0u) << "nothing to clear on the CRT";
  EXPECT_EQ(draws(), (lines{"draw_polygon", "draw:lamp"}));
  // The owner's background colour fills the lamp's box.
  const lines fill = drawing_log({"color", "draw_polygon"});
  // Expected order: the owner's colour, its polygon, the lamp's colour, then the lamp's own draw.
  ASSERT_EQ(fill.size(), 4u);
  EXPECT_EQ(fill[0], "color(3,0,0)");
  EXPECT_EQ(fill[1].rfind("draw_polygon(", 0), 0u) << fill[1];
  EXPECT_EQ(fill[2], "color(1,0,0)");  // then the lamp's own colour
  EXPECT_EQ(fill[3], "draw:lamp fill=1");
}

TEST_F(Redraw, FullUpdateRecomputesTheMatrixAnEraseRequestKeepsIt) {
  const Matrix_2D before = p->needle.matrix;
  needle_transform.rotation = 900;
  needle_transform.flags |= KX_TRANSFORM_ROTATE;
  KX_set_gnode_dirty(&p->needle, KX_REDRAW_ERASE);
  // Everything on the needle's layer is redrawn, the embedded frame included.
  EXPECT_EQ(draws(), (lines{"clear_layer", "draw:needle", "draw:inner_go"}));
  // An erase request redraws with the saved matrix, so the changed rotation is not yet used.
  EXPECT_TRUE(KX_prim_matrix_equal(&before, &p->needle.matrix));
  KX_set_gnode_dirty(&p->needle, KX_REDRAW_FULL_UPDATE);
  EXPECT_EQ(draws(), (lines{"clear_layer", "draw:needle", "draw:inner_go"}));
  // The transform is restored before the checks, so later tests get the original one; the matrix
  // already holds the rotated values.
  needle_transform.rotation = 0;
  needle_transform.flags = KX_TRANSFORM_TRANSLATE;
  EXPECT_NEAR(p->needle.matrix.a, 0.0f, 1e-6);
  EXPECT_NEAR(p->needle.matrix.b, before.a, 1e-5) << "turned a quarter";
}

TEST_F(Redraw, RepeatedRequestsAreFreeAndHiddenNodesOnlyRecordFlags) {
  KX_set_gnode_dirty(&p->needle, KX_REDRAW_LAYERS);
  // A snapshot of the parent, to show that a second identical request changes nothing on it.
  const gnode snapshot = p->main_go;
  KX_set_gnode_dirty(&p->needle, KX_REDRAW_LAYERS);
  EXPECT_EQ(p->main_go.dirty, snapshot.dirty);
  EXPECT_EQ(p->main_go.draw_flags, snapshot.draw_flags);

  KX_set_gnode_visible(&p->lamp, 0);
  redraw(root);
  const uint32_t frame_dirty = p->frame.dirty;
  KX_set_gnode_dirty(&p->lamp, KX_REDRAW_ERASE);
  // A request on a hidden node records flags on the node only; its frame is not marked dirty.
  EXPECT_EQ(p->frame.dirty, frame_dirty);
  EXPECT_TRUE(p->lamp.draw_flags & KX_DRAW_ERASE);
  EXPECT_EQ(draws(), lines{});
  // Shown again, it is drawn with the erase it was asked for while hidden.
  KX_set_gnode_visible(&p->lamp, 1);
  EXPECT_EQ(draws(), (lines{"clear_layer", "draw:lamp"}));
}

TEST_F(Redraw, DoubleBufferingDrawsAChangeTwiceThenRests) {
  KX_options.double_buffering = 1;
  KX_set_gnode_dirty(&p->needle, KX_REDRAW_LAYERS);
  // One draw for each buffer, then the change is used up.
  EXPECT_EQ(draws(), lines{"draw:needle"});
  EXPECT_EQ(draws(), lines{"draw:needle"});
  EXPECT_EQ(draws(), lines{});
}

TEST_F(Redraw, AnObjectScaledToZeroIsNotDrawn) {
  needle_transform.scale_x = 0;
  needle_transform.flags |= KX_TRANSFORM_SCALE;
  KX_set_gnode_dirty(&p->needle, KX_REDRAW_FULL_UPDATE);
  // Only the needle's own drawing drops out; the rest of its cleared layer is still redrawn.
  EXPECT_EQ(draws(), (lines{"clear_layer", "draw:inner_go"}));
  EXPECT_TRUE(p->needle.state_flags & KX_ZERO_SCALE);
  needle_transform.scale_x = 1;
  needle_transform.flags = KX_TRANSFORM_TRANSLATE;
  KX_set_gnode_dirty(&p->needle, KX_REDRAW_FULL_UPDATE);
  redraw(root);
  // The flag is cleared at the next draw with a scale that is not zero.
  EXPECT_FALSE(p->needle.state_flags & KX_ZERO_SCALE);
}

TEST_F(Redraw, UnsetOverridesInheritWhatAnAncestorPushed) {
  KX_init_attr_override(&p->main_go);
  KX_init_attr_override(&p->needle);
  KX_init_attr_override(&p->lamp);
  p->main_go.overrides->fill_color = 5;
  p->needle.overrides->fill_color = -1;  // "inherit" as the action routines write it
  // Both -1 and KX_OVERRIDE_UNSET mean inherit, so both children draw with main_go's fill of 5.
  p->lamp.overrides->fill_color = KX_OVERRIDE_UNSET;
  KX_set_gnode_dirty(&p->main_go, KX_REDRAW_ERASE);
  redraw(root);
  EXPECT_EQ(notes("draw:needle"), lines{"draw:needle fill=5"});
  EXPECT_EQ(notes("draw:lamp"), lines{"draw:lamp fill=5"});
  KX_set_fill_color(2);
  // A fresh set is read back unchanged, which shows no pushed fill was left on the stack.
  EXPECT_EQ(KX_get_current_color(), 2) << "every push was popped";

  // The child's own value wins over the ancestor's.
  p->needle.overrides->fill_color = 7;
  KX_set_gnode_dirty(&p->main_go, KX_REDRAW_ERASE);
  clear_drawing_log();
  redraw(root);
  EXPECT_EQ(notes("draw:needle"), lines{"draw:needle fill=7"});
}

TEST_F(Redraw, ClippedDrawingCullsOutsideChildrenAndClearsTheCullBox) {
  const float box[4] = {5, 30, 5, 30};
  KX_set_gnode_dirty(&p->main_go, KX_REDRAW_ERASE);
  // With keep_dirty false, the children's marks are handed over as in an ordinary pass.
  KX_draw_children_clipped(p->main_go.first_child, box, false);
  // The static node draws with the box as cull box; the needle lies outside
  // it; the lamp overlaps it and draws whole.
  EXPECT_EQ(notes(), (lines{"draw:main_go fill=1 culled", "draw:lamp fill=1"}));
  EXPECT_TRUE(p->needle.state_flags & KX_CULLED);
  EXPECT_FALSE(p->lamp.state_flags & KX_CULLED);
  EXPECT_EQ(KX_prim_get_cull_box(), nullptr);
}

TEST_F(Redraw, AFrameThatClipsItsChildrenDrawsThemThroughTheClipBox) {
  KX_remove_named_frame("", "PANEL");
  panel_desc.clip_children = 1;
  KX_get_frame("", "PANEL", 0, FOREGROUND_FRAME);
  const lines drawn_now = draws();
  panel_desc.clip_children = 0;
  EXPECT_EQ(drawn_now, (lines{"clear_layer", "draw:main_go", "draw:needle", "draw:lamp", "draw:inner_go"}));
  // Every child overlaps the clip box; the cull box is cleared after.
  EXPECT_FALSE(panel()->main_go.state_flags & KX_CULLED);
  EXPECT_EQ(KX_prim_get_cull_box(), nullptr);
}

TEST_F(Redraw, HidingAFrameOnItsOwnLayersRepaintsThem) {
  KX_get_frame("", "PANEL", 1, FOREGROUND_FRAME);
  panel_block* b = panel("PANEL#1");
  auto* second = &b->frame;
  // The second frame and its inner frame are moved to layer 5. Recomputing the masks adds bit 5 to
  // the root's 0x07, which gives 0x27.
  for (uint32_t& layer : second->layers) layer = 5;
  for (uint32_t& layer : b->inner.layers) layer = 5;
  KX_compute_layer_masks(second);
  KX_propagate_layer_masks(second);
  ASSERT_EQ(root->layer_mask, 0x27u);
  redraw(root);
  KX_set_gnode_visible(second, 0);
  // Hiding the frame repaints only layer 5, the one it occupies by itself.
  EXPECT_EQ(root->repaint_layers, 1u << 5);
}

TEST_F(Redraw, AnEraseNothingBelowTheCrtCanTakeRepaintsTheRootCrt) {
  KX_remove_named_frame("", "PANEL");
  // Both frames refuse erase propagation only while they load.
  panel_desc.no_erase_propagation = 1;
  inner_desc.no_erase_propagation = 1;
  KX_get_frame("", "PANEL", 0, FOREGROUND_FRAME);
  panel_desc.no_erase_propagation = 0;
  inner_desc.no_erase_propagation = 0;
  p = panel();
  redraw(root);
  KX_set_gnode_dirty(&p->inner_go, KX_REDRAW_ERASE);
  // No node below can take the erase, so it reaches the root CRT: layer 1 is repainted and the
  // root erases.
  EXPECT_EQ(root->repaint_layers, 1u << 1);
  EXPECT_TRUE(root->draw_flags & KX_DRAW_ERASE);
}

}  // namespace
