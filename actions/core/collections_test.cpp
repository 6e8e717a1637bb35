/*
 * Drives collections through the public routines on a PANEL frame, checking the trace lines
 * captured with KX_trace_logic set and the run errors gathered by take_errors.
 */
#include "actions/core/collections.h"

#include <gtest/gtest.h>

#include "actions/actions.h"
#include "actions/core/routine_test_support.h"
#include "display/frames/frames.h"
#include "display/test_support/test_panel_test_support.h"
#include "kernel/main/runtime_flags.h"

namespace {

class Collections : public RoutineTest<DisplayTest> {
 protected:
  void SetUp() override {
    RoutineTest::SetUp();
    KX_get_frame("", "PANEL", 0, 0);
    forget_printed();
  }
};

TEST_F(Collections, ACallOnACollectionActsOnEachMemberLastAddedFirstWithOneTraceLineEach) {
  Add_To_Collection("GROUP", "PANEL", "main_go");
  Add_To_Collection("GROUP", "PANEL", "lamp");
  KX_trace_logic = 1;
  captured_traces.clear();
  // A collection named as either the frame or the object is expanded, and the trace shows only the
  // members, never the collection's own name.
  for (auto names : {std::pair{"", "GROUP"}, std::pair{"GROUP", ""}}) {
    captured_traces.clear();
    Update_Object(names.first, names.second);
    std::string all;
    for (auto& t : captured_traces) all += t;
    EXPECT_NE(all.find("Update_Object(PANEL,lamp)"), std::string::npos) << all;
    EXPECT_LT(all.find("Update_Object(PANEL,lamp)"), all.find("Update_Object(PANEL,main_go)")) << all;
    EXPECT_EQ(all.find("GROUP"), std::string::npos) << all;
  }
  for (auto& e : take_errors()) ADD_FAILURE() << e;
}

TEST_F(Collections, ANameWithADotIsNeverACollection) {
  Add_To_Collection("PANEL.lamp", "PANEL", "main_go");
  EXPECT_EQ(KX_collection_members("PANEL.lamp"), nullptr);
}

// A delete before any add neither installs the hook nor reports an error.
TEST_F(Collections, NothingIsExpandedBeforeTheFirstAdd) {
  EXPECT_EQ(KX_collection_hook, nullptr);
  Delete_From_Collection("GROUP", "PANEL", "lamp");
  EXPECT_EQ(KX_collection_hook, nullptr);
  EXPECT_TRUE(take_errors().empty());
}

// While a routine runs for a collection's members it does not expand again, so INNER is looked up
// as an object and fails.
TEST_F(Collections, AMemberNamingAnotherCollectionIsLookedUpAsAnObject) {
  Add_To_Collection("INNER", "PANEL", "lamp");
  Add_To_Collection("OUTER", "", "INNER");
  Update_Object("", "OUTER");
  auto errors = take_errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "Run error : Cannot find object [INNER]\n");
}

// Two adds make two members; one delete leaves one, and the next removes the collection, after
// which GROUP is only an object name.
TEST_F(Collections, DuplicatesCountAndTheLastMemberTakesTheCollectionWithIt) {
  Add_To_Collection("GROUP", "PANEL", "lamp");
  Add_To_Collection("GROUP", "PANEL", "lamp");
  Delete_From_Collection("GROUP", "PANEL", "lamp");
  collection_member* m = KX_collection_members("GROUP");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->next, nullptr);
  Delete_From_Collection("GROUP", "PANEL", "lamp");
  EXPECT_EQ(KX_collection_members("GROUP"), nullptr);
  Update_Object("", "GROUP");
  auto errors = take_errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "Run error : Cannot find object [GROUP]\n");
}

TEST_F(Collections, UpdateObjectTracesWithoutALineEnd) {
  KX_trace_logic = 1;
  captured_traces.clear();
  Update_Object("PANEL", "lamp");
  std::string all;
  for (auto& t : captured_traces) all += t;
  // 25 is the length of "Update_Object(PANEL,lamp)", so the trace must end there, with no newline.
  EXPECT_EQ(all.substr(all.size() - 25), "Update_Object(PANEL,lamp)");
}

}  // namespace
