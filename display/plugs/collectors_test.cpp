/*
 * Tests collectors with a single evaluate function, steered by next_value and produce, whose send
 * entries are bound to the probe channel "Sent" so that writes and writer or reader counts can be
 * checked. The fixture makes and owns the collectors and the entry arrays, and frees them after
 * the base teardown. The three cases cover writing only on a change, removing one frame instance
 * while the others keep running, and refusing a declaration made outside a frame build.
 */
#include "display/plugs/collectors.h"

#include "display/model/node_tree.h"
#include "display/test_support/probe_channel_test_support.h"
#include "display/test_support/test_panel_test_support.h"
#include "display/update/update_state.h"

namespace {

// Shared with evaluate; SetUp resets both before each test.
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
    // Kept in owned so that TearDown deletes it.
    auto* c = new collector{};
    owned.push_back(c);
    c->entries = entries;
    // KX_init_coll refuses to run without a current frame; clearing it afterwards keeps later
    // calls from seeing this frame.
    KX_set_current_gnode(frame);
    KX_init_coll(c, list, evaluate);
    KX_set_current_gnode(nullptr);
    return c;
  }
  void TearDown() override {
    DisplayTest::TearDown();
    for (collector* c : owned) delete c;
    for (Plug_Entry* e : owned_entries) delete[] e;
  }
  // Entries on plug 0 bound to its element of "Sent"; the channel counts
  // the first as a writer and the others as readers, as a collector's
  // release takes them.
  Plug_Entry* bound_entries(int count) {
    auto* e = new Plug_Entry[count];
    owned_entries.push_back(e);
    Plug_Record sends = probe_sends();
    for (int i = 0; i < count; ++i) {
      // Each element is a copy of the probe's plug 0 send entry, linked to the next one to form a
      // chain of count entries.
      e[i] = *KX_find_plug_entry(&sends.send_entries, 0, nullptr);
      e[i].next = i + 1 < count ? &e[i + 1] : nullptr;
      (i == 0 ? probe_of(e[i].channel).plug_writers : probe_of(e[i].channel).plug_readers) += 1;
    }
    return e;
  }
  std::vector<collector*> owned;
  std::vector<Plug_Entry*> owned_entries;
};

// The two updates in iteration 7 give the same 4.5, so only one send is made. With produce false
// nothing is sent and last_value stays 4.5. Turning produce back on with 9 differs from 4.5, so a
// second send follows.
TEST_F(Collectors, WriteOnlyWhenTheValueChanges) {
  KX_get_frame("", "PANEL", 0, FOREGROUND_FRAME);
  frame_instance* f = &panel()->frame;
  collector* c = declare(f, 3, bound_entries(1));
  KX_add_frame_collectors(f);
  next_value = 4.5f;
  KX_iteration_counter = 7;
  KX_update_collectors();
  KX_update_collectors();
  ASSERT_EQ(probe_sent().size(), 1u);
  EXPECT_EQ(probe_sent()[0].plug, 0);
  EXPECT_EQ(probe_sent()[0].value, 4.5);
  EXPECT_EQ(c->last_iteration, 7);
  produce = false;
  next_value = 9;
  KX_update_collectors();
  EXPECT_EQ(probe_sent().size(), 1u) << "no result, no write";
  EXPECT_EQ(c->last_value, 4.5f);
  produce = true;
  KX_update_collectors();
  EXPECT_EQ(probe_sent().size(), 2u);
}

// Each of the two instances has an outer and an embedded collector with two entries each, so four
// writers and four readers in all. Removing PANEL#1 releases its embedded frame as well, so
// entries[0] and entries[1] lose their channel. The next update writes once for each remaining
// collector, since neither has written before.
TEST_F(Collectors, RemovingOneInstanceKeepsTheOthersRunning) {
  KX_get_frame("", "PANEL", 1, FOREGROUND_FRAME);
  KX_get_frame("", "PANEL", 2, FOREGROUND_FRAME);
  std::vector<Plug_Entry*> entries;
  for (const char* name : {"PANEL#1", "PANEL#2"}) {
    frame_instance* f = &panel(name)->frame;
    entries.push_back(bound_entries(2));
    declare(f, 0, entries.back());
    // A collector of the embedded frame goes with its outer frame.
    entries.push_back(bound_entries(2));
    declare(&panel(name)->inner, 1, entries.back());
    KX_add_frame_collectors(f);
    KX_add_frame_collectors(&panel(name)->inner);
  }
  const probe_record& sent = probe_of(probe_sent_channel());
  ASSERT_EQ(sent.plug_writers, 4);
  ASSERT_EQ(sent.plug_readers, 4);
  KX_remove_named_frame("", "PANEL#1");
  // Two collectors of two entries each let go of the channel.
  EXPECT_EQ(sent.plug_writers, 2);
  EXPECT_EQ(sent.plug_readers, 2);
  for (int i = 0; i < 4; ++i) {
    for (Plug_Entry* e = entries[size_t(i)]; e; e = e->next) EXPECT_EQ(e->channel == nullptr, i < 2) << i;
  }
  next_value = 1;
  KX_update_collectors();
  EXPECT_EQ(probe_sent().size(), 2u) << "PANEL#2 and its embedded frame";
}

// Both calls are refused before anything is stored, so c.evaluate stays null from its value
// initialization. The errors come in call order.
TEST_F(Collectors, DeclaringOutsideAFrameBuildIsRefused) {
  collector c{};
  KX_set_current_gnode(nullptr);
  KX_init_coll(&c, 0, evaluate);
  KX_get_frame("", "PANEL", 0, FOREGROUND_FRAME);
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
