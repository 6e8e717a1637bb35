/*
 * Checks that Get_Frame and Remove_Frame pass through their rows: a collection name loads or
 * removes each member, and with a forwarder installed the call goes to it and nothing is loaded
 * here.
 */
#include "actions/core/own_steps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actions/core/collections.h"
#include "actions/core/dispatch.h"
#include "channels/comm/ar_forward.h"
#include "display/test_support/test_panel_test_support.h"

namespace {

class FrameRoutines : public DisplayTest {
 protected:
  // Collections and the forwarder are process-wide, so they are cleared before the next test.
  void TearDown() override {
    KX_reset_collections();
    KX_ar_forwarder = nullptr;
    DisplayTest::TearDown();
  }
};

TEST_F(FrameRoutines, CollectionsLoadAndRemoveEachMember) {
  Add_To_Collection("grp", "", "PANEL#4");
  Add_To_Collection("grp", "", "PANEL#3");
  // "grp" names a collection here, so each member is loaded.
  Get_Frame("grp", "", 0, FOREGROUND_FRAME);
  EXPECT_NE(panel("PANEL#3"), nullptr);
  EXPECT_NE(panel("PANEL#4"), nullptr);
  // Loading a member again finds it under the name it was loaded by.
  Get_Frame("", "PANEL#3", 0, FOREGROUND_FRAME);
  // Exactly two frames in the foreground: the second load of PANEL#3 added none.
  EXPECT_EQ(root->foreground.head->next_sibling, root->foreground.tail);
  // Removing by the collection name removes both members, leaving the foreground empty.
  Remove_Frame("", "grp");
  EXPECT_EQ(root->foreground.head, nullptr);
  EXPECT_TRUE(take_errors().empty());
}

std::vector<std::string> forwarded;

TEST_F(FrameRoutines, ForwardedCallsAreNotRunHere) {
  forwarded.clear();
  // Records the row's forward number, the CRT name, frame name and instance; returning 1 means the
  // call was taken elsewhere.
  KX_ar_forwarder = [](const ar_row& row, const ar_value* args) {
    forwarded.push_back(std::to_string(row.forward) + " " + (args[0].text ? args[0].text : "") + " " +
                        args[1].text + " " + std::to_string(args[2].i));
    return 1;
  };
  Get_Frame("", "PANEL", 2, FOREGROUND_FRAME);
  EXPECT_EQ(panel("PANEL#2"), nullptr);
  // The empty CRT name leaves two spaces between 40, the row's forward number, and the frame name.
  EXPECT_EQ(forwarded, std::vector<std::string>{"40  PANEL 2"});
  // With nothing to forward to, the call runs here.
  KX_ar_forwarder = nullptr;
  Get_Frame("", "PANEL", 2, FOREGROUND_FRAME);
  EXPECT_NE(panel("PANEL#2"), nullptr);
}

}  // namespace
