/*
 * Tests how collectors are declared, written and removed, using the test panel and the fake
 * neighbours. evaluate is every collector's callback: it stores next_value and returns produce,
 * and each test sets these two globals to control whether a result exists. declare builds a
 * collector as a frame constructor would, with the frame as the current gnode around KX_init_coll.
 * The fixture owns these collectors and deletes them after the base teardown.
 */
#include "display/objects/collectors.h"

#include "display/objects/fake_neighbours.h"
#include "display/objects/node_tree.h"
#include "display/objects/test_panel.h"
#include "display/objects/update_state.h"

namespace {

// Reset in SetUp so that no test sees another test's value.
float next_value = 0;
bool produce = true;
bool evaluate(collector*, float* v) {
  *v = next_value;
  return produce;
}

class Collectors : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    next_value = 0;
    produce = true;
  }
  // Declares a collector in the frame the way a constructor does.
  collector* declare(frame_instance* frame, int32_t list, Plug_Entry* entries) {
    // Collectors live on the heap and are kept in owned so they stay valid until TearDown.
    auto* c = new collector{};
    owned.push_back(c);
    c->entries = entries;
    KX_set_current_gnode(frame);
    KX_init_coll(c, list, evaluate);
    // The current gnode is cleared again, because KX_init_coll refuses to declare outside a frame
    // build (see the last test).
    KX_set_current_gnode(nullptr);
    return c;
  }
  void TearDown() override {
    DisplayTest::TearDown();
    // Deleted only after the base teardown, so they stay valid while it runs.
    for (collector* c : owned) delete c;
  }
  std::vector<collector*> owned;
  Plug_Entry entries[2] = {};
};

TEST_F(Collectors, WriteOnlyWhenTheValueChanges) {
  Get_Frame("", "PANEL", 0, FOREGROUND_FRAME);
  frame_instance* f = &panel()->frame;
  collector* c = declare(f, 3, entries);
  KX_add_frame_collectors(f);
  next_value = 4.5f;
  KX_iteration_counter = 7;
  KX_update_collectors();
  // The second update sees the same 4.5, so sends stays at one.
  KX_update_collectors();
  ASSERT_EQ(fake_neighbours.sends.size(), 1u);
  EXPECT_EQ(fake_neighbours.sends[0].plug, 0);
  EXPECT_EQ(fake_neighbours.sends[0].source_type, KX_PLUG_SRC_F32);
  EXPECT_EQ(fake_neighbours.sends[0].value, 4.5);
  EXPECT_EQ(c->last_iteration, 7);
  produce = false;
  next_value = 9;
  // When evaluate returns false nothing is sent, and last_value keeps 4.5 even though next_value
  // is 9.
  KX_update_collectors();
  EXPECT_EQ(fake_neighbours.sends.size(), 1u) << "no result, no write";
  EXPECT_EQ(c->last_value, 4.5f);
  produce = true;
  KX_update_collectors();
  EXPECT_EQ(fake_neighbours.sends.size(), 2u);
}

TEST_F(Collectors, RemovingOneInstanceKeepsTheOthersRunning) {
  Get_Frame("", "PANEL", 1, FOREGROUND_FRAME);
  Get_Frame("", "PANEL", 2, FOREGROUND_FRAME);
  // Chaining the entries gives every collector two entries. Removing PANEL#1 drops two collectors,
  // which unbinds 2 × 2 = 4 entries.
  entries[0].next = &entries[1];
  for (const char* name : {"PANEL#1", "PANEL#2"}) {
    frame_instance* f = &panel(name)->frame;
    declare(f, 0, entries);
    // A collector of the embedded frame goes with its outer frame.
    declare(&panel(name)->inner, 1, entries);
    KX_add_frame_collectors(f);
    KX_add_frame_collectors(&panel(name)->inner);
  }
  Remove_Frame("", "PANEL#1");
  EXPECT_EQ(fake_neighbours.unbound_entries, 4) << "two collectors of two entries each";
  next_value = 1;
  KX_update_collectors();
  // One send each from PANEL#2's collector and from its embedded frame's collector.
  EXPECT_EQ(fake_neighbours.sends.size(), 2u) << "PANEL#2 and its embedded frame";
}

TEST_F(Collectors, DeclaringOutsideAFrameBuildIsRefused) {
  collector c{};
  KX_set_current_gnode(nullptr);
  // With no current gnode this call gives the first error. List 128 then gives the second, and
  // evaluate is never set.
  KX_init_coll(&c, 0, evaluate);
  Get_Frame("", "PANEL", 0, FOREGROUND_FRAME);
  KX_set_current_gnode(&panel()->frame);
  KX_init_coll(&c, 128, evaluate);
  KX_set_current_gnode(nullptr);
  const std::vector<std::string> errors = take_errors();
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0], "KX_init_coll: called outside of init function\n");
  EXPECT_EQ(errors[1], "KX_init_coll: collector list 128 out of range\n");
  EXPECT_EQ(c.evaluate, nullptr);
}

}  // namespace
