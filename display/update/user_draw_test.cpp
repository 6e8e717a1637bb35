/*
 * Tests for the user-draw hooks, run against the DisplayTest fixture and its panel. Most tests
 * declare pre- or post-drawings, load the "PANEL" frame so that they get installed, and compare
 * the log of one root redraw with the expected mix of static and user drawing. Rejected
 * declarations and missing targets are checked through take_errors, and a redraw request is
 * checked through KX_run_user_tests and the node's erase flag. Declarations are global, so
 * TearDown clears them after every test.
 */
#include "display/update/user_draw.h"

#include <string>
#include <vector>

#include "display/frames/crt.h"
#include "display/update/redraw.h"
#include "display/test_support/test_panel_test_support.h"
#include "display/frames/window_crts.h"

namespace {

using lines = std::vector<std::string>;

// Each user drawing logs its own tag, so the expected sequences show which hook ran and where it
// ran.
void user_a(const Pixel_Rect*) { note_drawing("user:a"); }
void user_b(const Pixel_Rect*) { note_drawing("user:b"); }
// Also checks that KX_get_user_draw_object gives a node while a user drawing runs; the " clipped"
// suffix is cut off by drawing(), so only the tag is compared.
void user_after(const Pixel_Rect* clip) {
  note_drawing(std::string("user:after") + (clip ? " clipped" : ""));
  EXPECT_NE(KX_get_user_draw_object(), nullptr);
}
// The value that `asked` returns; a test sets it before KX_run_user_tests to choose whether a
// redraw is requested.
int test_result = 0;
int asked() { return test_result; }

class UserDraw : public DisplayTest {
 protected:
  void TearDown() override {
    // Runs before the base TearDown, so no declaration or registered test outlives this test.
    KX_user_draw_reset_for_tests();
    DisplayTest::TearDown();
  }
  // The drawing lines of one redraw: user drawings and static routines.
  lines drawing() {
    clear_drawing_log();
    redraw(root);
    lines out;
    // notes("") gives every logged line; only the text before the first space is kept, so
    // "user:after clipped" compares as "user:after".
    for (const auto& l : notes("")) out.push_back(l.substr(0, l.find(' ')));
    return out;
  }
};

TEST_F(UserDraw, BadDeclarationsAreReportedAndDropped) {
  // One declaration with three faults at once (null object, kind 9, null draw function): each
  // fault is reported, then the whole specification is dropped.
  KX_def_predraw_fct("PANEL", nullptr, 9, 0, nullptr, nullptr, 3, 0);
  EXPECT_EQ(take_errors(),
            (lines{"Error(KX_def_predraw_fct):NULL is not valid as an Object name\n",
                   "Error(KX_def_predraw_fct): Unrecognized GNode type was specified\n",
                   "                         for frame \"PANEL\", object \"\"\n",
                   "Error(KX_def_predraw_fct): NULL draw function specified\n",
                   "                         for frame \"PANEL\", object \"\"\n",
                   "There were errors in user-drawing specification\nfor frame \"PANEL\", object \"\"\nThis "
                   "specification is skipped.\n\n"}));
  // With a null frame, layer 4 is refused with the user-underlay error; layer 7 on PANEL is
  // refused as an unknown layer.
  KX_def_postdraw_fct(nullptr, "lamp", KX_UDRAW_OBJECT, 0, nullptr, user_a, 4, 0);
  KX_def_postdraw_fct("PANEL", "lamp", KX_UDRAW_OBJECT, 0, nullptr, user_a, 7, 0);
  EXPECT_EQ(take_errors(),
            (lines{"Error(KX_def_postdraw_fct): User Underlay has not been created\n",
                   "Use 'KX_def_user_underlay(nb_bitplanes)'\n",
                   "There was an error in user-drawing specification\nfor frame \"\", object \"lamp\"\nThis "
                   "specification is skipped.\n\n",
                   "Error(KX_def_postdraw_fct): Unknown draw-layer specification\n",
                   "                         for frame \"PANEL\", object \"lamp\"\n",
                   "There was an error in user-drawing specification\nfor frame \"PANEL\", object \"lamp\"\nThis "
                   "specification is skipped.\n\n"}));
  // Installing happens at frame load; since every declaration was dropped, only the panel's static
  // routines are logged.
  KX_get_frame("", "PANEL", 0, FOREGROUND_FRAME);
  EXPECT_EQ(drawing(), (lines{"draw:main_go", "draw:needle", "draw:lamp", "draw:inner_go"}));
}

TEST_F(UserDraw, PreDrawingsRunInDeclarationOrderBeforeTheNodeAndPostDrawingsAfter) {
  // Both pre drawings run in declaration order before the lamp's routine, and the post drawing
  // runs after it; the "OTHER" declaration never appears because that frame is never loaded.
  KX_def_predraw_fct("PANEL", "lamp", KX_UDRAW_OBJECT, 0, nullptr, user_a, 3, 0);
  KX_def_predraw_fct("PANEL", "lamp", KX_UDRAW_OBJECT, 0, nullptr, user_b, 3, 0);
  KX_def_postdraw_fct("PANEL", "lamp", KX_UDRAW_OBJECT, 0, nullptr, user_after, 1, 0);
  KX_def_predraw_fct("OTHER", "lamp", KX_UDRAW_OBJECT, 0, nullptr, user_b, 3, 0);
  KX_get_frame("", "PANEL", 0, FOREGROUND_FRAME);
  EXPECT_EQ(drawing(), (lines{"draw:main_go", "draw:needle", "user:a", "user:b", "draw:lamp", "user:after",
                              "draw:inner_go"}));
}

TEST_F(UserDraw, AReplacingDrawingHidesTheNodesOwnDrawing) {
  // With replace set, the user drawing still runs, but the lamp's own routine is absent from the
  // log.
  KX_def_predraw_fct("PANEL", "lamp", KX_UDRAW_OBJECT, 0, nullptr, user_a, 3, 1);
  KX_get_frame("", "PANEL", 0, FOREGROUND_FRAME);
  EXPECT_EQ(drawing(), (lines{"draw:main_go", "draw:needle", "user:a", "draw:inner_go"}));
}

TEST_F(UserDraw, ATestThatAsksForARedrawMarksItsNodeForErasing) {
  KX_def_postdraw_fct("PANEL", "lamp", KX_UDRAW_OBJECT, 0, asked, user_after, 3, 0);
  KX_get_frame("", "PANEL", 0, FOREGROUND_FRAME);
  drawing();
  // The post-drawing node sits among the lamp's children and is found by its kind.
  gnode* node = panel()->lamp.first_child;
  while (node && node->kind != KX_NODE_POST_USER) node = node->next_sibling;
  ASSERT_NE(node, nullptr);
  // A test returning 0 leaves the erase flag clear, and a nonzero result sets it.
  test_result = 0;
  KX_run_user_tests();
  EXPECT_FALSE(node->draw_flags & KX_DRAW_ERASE);
  test_result = 1;
  KX_run_user_tests();
  EXPECT_TRUE(node->draw_flags & KX_DRAW_ERASE);
  EXPECT_EQ(drawing(), (lines{"user:after"}));  // it draws in the current layer alone
  KX_remove_named_frame("", "PANEL");
  // With the frame removed, running the tests must not reach its node.
  KX_run_user_tests();  // the test went with the frame
}

TEST_F(UserDraw, MissingTargetsAreReported) {
  // Neither target exists ("ghost" is absent and the lamp has no moving part); both are reported
  // by KX_add_utest_list at frame load, not at declaration.
  KX_def_predraw_fct("PANEL", "ghost", KX_UDRAW_OBJECT, 0, nullptr, user_a, 3, 0);
  KX_def_predraw_fct("PANEL", "lamp", KX_UDRAW_MOVING, 0, nullptr, user_a, 3, 0);
  KX_get_frame("", "PANEL", 0, FOREGROUND_FRAME);
  EXPECT_EQ(take_errors(),
            (lines{"Error(KX_add_utest_list): Object \"ghost\" could not be found under Frame \"PANEL\"\n",
                   "                          Drawing functions not installed.\n\n",
                   "Error(KX_add_utest_list): Frame \"PANEL\", Object \"lamp\" has no moving part\n",
                   "                          Drawing functions not installed.\n\n"}));
}

TEST_F(UserDraw, AWindowCrtGetsTheDrawingsDeclaredForTheRootCrt) {
  // An empty frame name and a null frame both mean the root CRT; the new window CRT gets a pre
  // node and then a post node as its first children.
  KX_def_predraw_fct("", "", KX_UDRAW_OBJECT, 0, asked, user_a, 3, 0);
  KX_def_postdraw_fct(nullptr, "", KX_UDRAW_OBJECT, 0, nullptr, user_b, 3, 0);
  crt_record* crt = KX_create_window_crt("w", "", nullptr, nullptr, 0, 100, 0, 100);
  ASSERT_NE(crt->first_child, nullptr);
  EXPECT_EQ(crt->first_child->kind, KX_NODE_PRE_USER);
  ASSERT_NE(crt->first_child->next_sibling, nullptr);
  EXPECT_EQ(crt->first_child->next_sibling->kind, KX_NODE_POST_USER);
  // A redraw is then requested with the CRT gone, so the released test cannot be asked again.
  KX_free_root_crt(crt);  // its nodes and test go with it
  test_result = 1;
  KX_run_user_tests();
  KX_root_crt = root;
}

}  // namespace
