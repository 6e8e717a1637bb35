/*
 * Tests for the node build stack and its tree walks. Most tests first set the current node to
 * null, then pair begin and end calls and check the links, depth and flags they leave. The last
 * two get a panel frame through the DisplayTest fixture and check owner, clip, anchor, visibility
 * and kind walks.
 */
#include "display/model/node_tree.h"

#include "display/model/class_record.h"
#include "display/classes/graphic_object_private.h"
#include "display/update/redraw.h"
#include "display/test_support/test_panel_test_support.h"

namespace {

using NodeTree = DisplayTest;

TEST_F(NodeTree, SiblingsLinkInBuildOrderAndADeepStackKeepsItsEntries) {
  // With no current node, top becomes a root; otherwise it would hang under whatever an earlier
  // test left current.
  KX_set_current_gnode(nullptr);
  gnode top{}, a{}, b{}, nested[25]{};
  KX_begin_group_gnode(&top);
  KX_begin_group_gnode(&a);
  KX_begin_group_gnode(&b);  // begun while a is open: a's child
  KX_end_group_gnode();
  KX_end_group_gnode();
  gnode* n = &top;
  for (gnode& g : nested) {  // deeper than the first 20 entries of the stack
    KX_begin_group_gnode(&g);
    n = &g;
  }
  // Top plus the 25 nested groups gives 1 + 25 = 26 open levels.
  EXPECT_EQ(KX_get_build_depth(), 26);
  for (gnode& g : nested) {
    (void)g;
    KX_end_group_gnode();
  }
  KX_end_group_gnode();
  EXPECT_EQ(KX_get_build_depth(), 0);
  EXPECT_EQ(top.first_child, &a);
  EXPECT_EQ(a.first_child, &b);
  // Ending b and a made top current again, so nested[0] is begun as a's next sibling under top.
  EXPECT_EQ(a.next_sibling, &nested[0]);
  EXPECT_EQ(nested[24].parent, &nested[23]);
  EXPECT_EQ(n->first_child, nullptr);
  // Each end restored its parent, and top's parent was null.
  EXPECT_EQ(KX_get_current_gnode(), nullptr);
}

TEST_F(NodeTree, EndingMoreThanWasBegunIsReported) {
  KX_set_current_gnode(nullptr);
  // Nothing is open, so this end has no parent to return to.
  KX_end_init_gnode();
  const std::vector<std::string> errors = take_errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "KX_end_init_gnode: internal error");
  EXPECT_EQ(KX_get_build_depth(), 0);
}

TEST_F(NodeTree, FlatNavigationLooksThroughGroups) {
  KX_set_current_gnode(nullptr);
  gnode parent{}, g1{}, g2{}, empty{}, x{}, y{}, z{};
  KX_begin_group_gnode(&parent);
  KX_begin_group_gnode(&g1);
  KX_begin_disjoint_group_gnode(&g2);
  KX_begin_init_gnode(&x, KX_NODE_STATIC);
  KX_end_init_gnode();
  KX_end_group_gnode();
  KX_end_group_gnode();
  KX_begin_group_gnode(&empty);
  KX_end_group_gnode();
  KX_begin_init_gnode(&y, KX_NODE_STATIC);
  KX_end_init_gnode();
  KX_begin_init_gnode(&z, KX_NODE_STATIC);
  KX_end_init_gnode();
  KX_end_group_gnode();
  EXPECT_EQ(KX_get_gnode_parent(&x), nullptr) << "both groups and the top group are skipped";
  EXPECT_TRUE(g2.state_flags & KX_DISJOINT_CHILDREN);
  // The flat walk passes through g1 and g2 down to x; the empty group yields no node, so x is
  // followed by y.
  EXPECT_EQ(KX_first_flat_child(&parent), &x);
  EXPECT_EQ(KX_next_flat_node(&x), &y);
  EXPECT_EQ(KX_next_flat_node(&y), &z);
  EXPECT_EQ(KX_next_flat_node(&z), nullptr);
}

TEST_F(NodeTree, AStateNodeItsClassHidesStartsHiddenAndClean) {
  static const dialog_record node_style = {0, 2, 3, 0};
  graphic_desc desc{};
  desc.head.name = "hl";
  desc.dialog = 1;
  desc.dialog_rec = &node_style;
  graphic_object g{};
  sub_gnode highlight{};
  KX_set_current_gnode(nullptr);
  KX_graphic_create(&g, &desc, &highlight);
  // The class already made highlight this object's state node, so beginning state node 1 returns
  // it.
  EXPECT_EQ(KX_begin_state_gnode(1, nullptr), &highlight);
  KX_end_state_gnode();
  KX_end_object_gnode();
  EXPECT_EQ(highlight.parent, &g);
  // node_style asks for highlight style 3, a highlight node.
  EXPECT_TRUE(highlight.state_flags & KX_HIDDEN);
  EXPECT_EQ(highlight.dirty, 0u);
  EXPECT_EQ(highlight.transform.scale_x, 1.0f);
  EXPECT_EQ(highlight.draw, KX_draw_state_gnode);
}

TEST_F(NodeTree, ObjectsKnowTheirOwnerClipAnchorAndActiveList) {
  KX_get_frame("", "PANEL", 0, FOREGROUND_FRAME);
  panel_block* p = panel();
  EXPECT_EQ(p->lamp.owner, root);
  EXPECT_EQ(p->frame.clip_rect, &root->viewport) << "a frame is clipped by its CRT";
  EXPECT_EQ(p->lamp.clip_rect, &root->viewport);
  EXPECT_EQ(KX_get_transform_anchor(&p->needle), &p->needle);
  EXPECT_EQ(KX_get_transform_anchor(&p->lamp), &p->frame);
  EXPECT_EQ(p->main_go.transform_anchor, &p->frame);
  EXPECT_TRUE(p->main_go.state_flags & KX_NO_POINTER_HIT) << "takes input for help only";
  EXPECT_EQ(p->main_go.next_active, nullptr);
  EXPECT_TRUE(KX_is_ancestor(&p->frame, &p->inner_go));
  EXPECT_EQ(KX_get_enclosing_crt(&p->inner_go), root);
  EXPECT_TRUE(KX_gnode_is_shown(&p->lamp));
  KX_set_gnode_visible(&p->main_go, 0);
  // Hiding main_go makes lamp not shown, so the shown check looks beyond lamp's own flags.
  EXPECT_FALSE(KX_gnode_is_shown(&p->lamp));
}

// Global so the captureless lambda below, passed as a plain function pointer, can count into it.
int statics_seen = 0;

TEST_F(NodeTree, ForEachOfKindReachesTheFramesOfACrt) {
  KX_get_frame("", "PANEL", 0, FOREGROUND_FRAME);
  KX_get_frame("", "PANEL", 1, MAP_FRAME);
  statics_seen = 0;
  KX_for_each_gnode_of_kind(root, KX_NODE_STATIC, [](gnode*) { ++statics_seen; });
  // The count covers static nodes inside both frames, not only nodes directly under the CRT.
  EXPECT_EQ(statics_seen, 8);
}

}  // namespace
