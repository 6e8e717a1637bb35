/*
 * Loads a frame named DIALOG into the root CRT through a test template and checks its dialog. The
 * frame holds three ordered objects, one unordered object with aliases and one object with no
 * record. The fixture registers the template, loads the frame as a foreground frame and finds its
 * block through the root's names table. chain() and current() read the root's chain and current
 * object by name, with "-" for none. The tests cover the rank order, key moves and wrapping, focus
 * classes, hidden objects, selection, aliases, frame removal and node highlights.
 */
#include "display/input/dialog_order.h"

#include <string>
#include <vector>

#include "display/test_support/recording_atn_test_support.h"
#include "display/classes/graphic_object_private.h"
#include "display/model/class_record.h"
#include "display/model/lookup.h"
#include "display/model/node_tree.h"
#include "display/update/redraw.h"
#include "display/test_support/test_panel_test_support.h"

namespace {

using lines = std::vector<std::string>;

// Frame "DIALOG": three ordered Graphical Objects of ranks 5, 1, 5 created in
// this order (first, second, third), one unordered object reached by alias,
// and one object that keeps out of the dialog.
struct dialog_block {
  frame_instance frame;
  static_gnode statics[1];
  graphic_object first, second, third, aliased, plain;
};

// The second value is the mode, matching kOrdered; the unordered record below has 1 there, and the
// node-style record in the last test has 3 as its highlight style.
const dialog_record ordered = {0, 2, 1, 0};
const dialog_record unordered = {0, 1, 1, 0};
// The empty text ends the alias list.
const char* const aliases[] = {"pilot", "copilot", ""};

object_desc head(const char* name) { return object_head(name); }

graphic_desc ordered_desc(const char* name, int32_t rank) {
  return graphic_desc{head(name), 1, &ordered, rank, nullptr, nullptr};
}

frame_template dialog_template = {};
frame_desc dialog_frame_desc = square_frame_desc(head("DIALOG"), &dialog_template, 0, 100, false);
graphic_desc first_desc = ordered_desc("first", 5);
graphic_desc second_desc = ordered_desc("second", 1);
graphic_desc third_desc = ordered_desc("third", 5);
graphic_desc aliased_desc{head("aliased"), 1, &unordered, 0, nullptr, aliases};
graphic_desc plain_desc{head("plain"), 0, nullptr, 0, nullptr, nullptr};

frame_instance* dialog_create(frame_instance* block, int32_t kind, int32_t instance) {
  // A null block is allocated from the template; the cast needs the frame to be the block's first
  // member.
  auto* b = reinterpret_cast<dialog_block*>(block ? block : KX_alloc_frame_instance(&dialog_template));
  KX_frame_create(&b->frame, &dialog_frame_desc, instance, kind, 0, nullptr, b->statics);
  // Objects are created in this order, which decides the order among equal ranks.
  for (auto [o, d] : {std::pair{&b->first, &first_desc}, {&b->second, &second_desc}, {&b->third, &third_desc},
                      {&b->aliased, &aliased_desc}, {&b->plain, &plain_desc}}) {
    KX_graphic_create(o, d, nullptr);
    KX_end_object_gnode();
  }
  KX_end_object_gnode();
  return &b->frame;
}

class Dialog : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    dialog_template = test_template("DIALOG", sizeof(dialog_block), dialog_create);
    static frame_template* const templates[] = {&dialog_template, nullptr};
    KX_register_frame_templates(templates);
    // Creating the frame registers its objects in the root CRT's dialog.
    KX_get_frame("", "DIALOG", 0, FOREGROUND_FRAME);
    b = reinterpret_cast<dialog_block*>(KX_find_in_table(&root->names, "DIALOG"));
    ASSERT_NE(b, nullptr);
  }
  // The chain from first to last, by name.
  lines chain() const {
    lines out;
    for (gobject* o = root->dialog_first; o; o = KX_dialog_member(o)->next) out.push_back(o->name);
    return out;
  }
  std::string current() const { return root->dialog_current ? root->dialog_current->name : "-"; }
  dialog_block* b = nullptr;
};

TEST_F(Dialog, OrderedObjectsChainByRankTheNewestOfEqualRanksFirst) {
  // second has rank 1; third, newer than first at rank 5, goes before it.
  EXPECT_EQ(chain(), (lines{"second", "third", "first"}));
  EXPECT_EQ(root->dialog_last, &b->first);
  EXPECT_EQ(KX_dialog_member(root->dialog_first)->previous, nullptr);
  EXPECT_EQ(b->first.dialog.record, &ordered);
  EXPECT_EQ(b->plain.dialog.record, nullptr);  // no frame or CRT record to inherit
}

TEST_F(Dialog, ArrowsMoveTheHighlightAndWrapAroundTheChain) {
  // With nothing current, down starts at the last object (first) and wraps to second.
  KX_dialog_key(root, KX_KEY_DOWN);
  EXPECT_EQ(current(), "second");
  EXPECT_TRUE(b->second.dialog.highlighted);
  // The erase flag is set because the record does not use the node style.
  EXPECT_TRUE(b->second.draw_flags & KX_DRAW_ERASE);
  KX_dialog_key(root, KX_KEY_NEXT);
  EXPECT_EQ(current(), "third");
  EXPECT_FALSE(b->second.dialog.highlighted);
  KX_dialog_key(root, KX_KEY_DOWN);
  KX_dialog_key(root, KX_KEY_DOWN);  // from the last back to the first
  EXPECT_EQ(current(), "second");
  KX_dialog_key(root, KX_KEY_UP);  // from the first to the last
  EXPECT_EQ(current(), "first");
  KX_dialog_key(root, 'x');  // no dialog key
  EXPECT_EQ(current(), "first");
}

TEST_F(Dialog, AClassThatKeepsTheFocusIsToldInsteadOfHighlighted) {
  static lines told;
  told.clear();
  const class_record* graphic = b->third.cls;
  // A copy of the class with the focus flag set; the object's class is restored at the end.
  class_record focus_class = *graphic;
  focus_class.flags |= KX_CLASS_TAKES_FOCUS;
  focus_class.focus_changed = [](gobject* o, int gained) {
    told.push_back(std::string(o->name) + (gained ? " in" : " out"));
  };
  b->third.cls = &focus_class;
  KX_dialog_key(root, KX_KEY_DOWN);
  KX_dialog_key(root, KX_KEY_DOWN);
  EXPECT_EQ(current(), "third");
  // second lost its highlight when the key cleared it before the move; third was told instead of
  // highlighted.
  EXPECT_FALSE(b->third.dialog.highlighted);
  EXPECT_FALSE(b->second.dialog.highlighted);
  // Moving off the focus class to first tells third it lost focus and highlights first.
  KX_dialog_key(root, KX_KEY_DOWN);
  EXPECT_EQ(current(), "first");
  EXPECT_TRUE(b->first.dialog.highlighted);
  EXPECT_EQ(told, (lines{"third in", "third out"}));
  b->third.cls = graphic;
}

TEST_F(Dialog, UpWithNothingHighlightedStartsAtTheLast) {
  // Up with nothing current starts at the first object (second) and wraps to the last, first.
  KX_dialog_key(root, KX_KEY_PRIOR);
  EXPECT_EQ(current(), "first");
}

TEST_F(Dialog, HiddenObjectsAreSkippedAndWithAllHiddenTheHighlightStays) {
  KX_set_gnode_visible(&b->third, 0);
  KX_dialog_key(root, KX_KEY_DOWN);
  // The second press skips the hidden third and lands on first.
  KX_dialog_key(root, KX_KEY_DOWN);
  EXPECT_EQ(current(), "first");
  KX_set_gnode_visible(&b->second, 0);
  // The walk from first passes the hidden second and third and comes back to first, which is
  // shown, so it keeps the highlight.
  KX_dialog_key(root, KX_KEY_DOWN);
  EXPECT_EQ(current(), "first");
  EXPECT_TRUE(b->first.dialog.highlighted);
}

TEST_F(Dialog, SelectGeneratesTheSelectEventOfTheHighlightedObjectOnly) {
  // Nothing is current yet, so Select is ignored and no event is generated.
  KX_dialog_key(root, KX_KEY_SELECT);
  EXPECT_TRUE(atn_record.events.empty());
  KX_dialog_key(root, KX_KEY_DOWN);
  // End selects the object highlighted by the previous key.
  KX_dialog_key(root, KX_KEY_END);
  EXPECT_EQ(atn_record.events, lines{"SELECT  second"});
}

TEST_F(Dialog, AliasesSelectUnorderedObjectsAndNamesTheObjectsOfTheCrtsFrame) {
  EXPECT_EQ(KX_find_dialog_alias(root, "copilot"), &b->aliased);
  EXPECT_EQ(KX_find_dialog_alias(root, "pilot"), &b->aliased);
  EXPECT_EQ(KX_find_dialog_alias(root, "captain"), nullptr);
  EXPECT_EQ(KX_find_dialog_alias(root, "first"), nullptr);  // ordered, no alias
  KX_select_object_by_alias(root, "copilot");
  // An empty name is ignored, and "nobody" is neither an alias nor a name, so only one event
  // results.
  KX_select_object_by_alias(root, "");
  KX_select_object_by_alias(root, "nobody");
  EXPECT_EQ(atn_record.events, lines{"SELECT  aliased"});
}

TEST_F(Dialog, RemovingTheFrameEmptiesTheChainAndTheCurrentObject) {
  KX_dialog_key(root, KX_KEY_DOWN);
  // The frame unload listener unlinks the frame's objects and drops the current object.
  KX_remove_named_frame("", "DIALOG");
  EXPECT_EQ(root->dialog_current, nullptr);
  EXPECT_EQ(root->dialog_first, nullptr);
  EXPECT_EQ(root->dialog_last, nullptr);
  EXPECT_EQ(root->dialog_frames, nullptr);
  // The empty chain makes the key return at once.
  KX_dialog_key(root, KX_KEY_DOWN);  // nothing to move through
}

TEST_F(Dialog, AHighlightNodeIsShownInsteadOfARedraw) {
  // Highlight style 3 is the node style, so the node is shown instead of the object being redrawn.
  static const dialog_record node_style = {0, 2, 3, 0};
  gnode node{};
  b->third.dialog.record = &node_style;
  b->third.dialog.highlight_node = &node;
  // The node starts hidden; each highlight change toggles it.
  node.state_flags = KX_HIDDEN;
  KX_set_object_hilite(&b->third, 1);
  EXPECT_FALSE(node.state_flags & KX_HIDDEN);
  KX_set_object_hilite(&b->third, 0);
  EXPECT_TRUE(node.state_flags & KX_HIDDEN);
  b->third.dialog.highlight_node = nullptr;
}

}  // namespace
