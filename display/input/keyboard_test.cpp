/*
 * Exercises the keyboard connections against a recording key hook. The fixture swaps in display
 * hooks whose key_input logs "name:keysym" and returns used_by_hook, then loads the PANEL frame
 * whose objects are connected. TearDown resets the keyboard module so no connection or free record
 * carries over into the next test.
 */
#include "display/input/keyboard.h"

#include <string>
#include <vector>

#include "display/test_support/display_links_test_support.h"
#include "display/test_support/test_panel_test_support.h"

namespace {

std::vector<std::string> offered;
uint8_t used_by_hook = 0;

// A nameless object is logged as "?".
uint8_t record_key(gobject* object, uint32_t keysym, int32_t) {
  offered.push_back(std::string(object->name ? object->name : "?") + ":" + std::to_string(keysym));
  return used_by_hook;
}

class Keyboard : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    hooks.record.key_input = record_key;
    offered.clear();
    used_by_hook = 0;
    KX_get_frame("", "PANEL", 0, FOREGROUND_FRAME);
    p = panel();
  }
  void TearDown() override {
    KX_keyboard_reset_for_tests();
    DisplayTest::TearDown();
  }
  display_test::swapped_display_hooks hooks;
  panel_block* p = nullptr;
};

TEST_F(Keyboard, EveryConnectedObjectIsOfferedTheKeyNewestFirst) {
  KX_keyboard_connect(&p->main_go, 0);
  KX_keyboard_connect(&p->lamp, 0);
  KX_keyboard_connect(&p->main_go, 0);  // once only
  // 0xFF0D is logged in decimal, 65293. The result is 0 because the hook reports the key unused.
  EXPECT_EQ(KX_keyboard_dispatch_key(0xFF0D), 0);
  EXPECT_EQ(offered, (std::vector<std::string>{"lamp:65293", "main_go:65293"}));
  used_by_hook = 1;
  EXPECT_EQ(KX_keyboard_dispatch_key('a'), 1);
  // With no hooks the dispatch returns 0 at once and calls nothing.
  kx_display_hooks = nullptr;
  EXPECT_EQ(KX_keyboard_dispatch_key('a'), 0);  // nobody to use it
}

TEST_F(Keyboard, KeptConnectionsGoOnlyWithForce) {
  KX_keyboard_connect(&p->main_go, 1);
  KX_keyboard_disconnect(&p->main_go, nullptr, 0);
  // Both arguments null: the disconnect returns before searching, even with force.
  KX_keyboard_disconnect(nullptr, nullptr, 1);  // names nothing
  KX_keyboard_dispatch_key('x');
  // The kept connection survived the unforced disconnect and was offered the key once.
  EXPECT_EQ(offered.size(), 1u);
  KX_keyboard_disconnect(&p->main_go, nullptr, 1);
  KX_keyboard_dispatch_key('x');
  // Still one entry: the forced disconnect removed the connection, so the second key reached
  // nobody.
  EXPECT_EQ(offered.size(), 1u);
}

TEST_F(Keyboard, ACrtIsFoundByItsFieldEditRecordAndHasItsInsertModeToggled) {
  KX_keyboard_connect(root, 0);
  KX_keyboard_connect(&p->lamp, 0);
  // The CRT starts in mode 2; a toggle turns any non-zero mode into 0.
  EXPECT_EQ(root->edit.insert_mode, 2);
  KX_keyboard_toggle_insert();
  EXPECT_EQ(root->edit.insert_mode, 0);
  KX_keyboard_toggle_insert();
  EXPECT_EQ(root->edit.insert_mode, 1);
  // No object is given, so the CRT is matched through the address of its edit record.
  KX_keyboard_disconnect(nullptr, &root->edit, 0);
  KX_keyboard_dispatch_key('k');
  EXPECT_EQ(offered, (std::vector<std::string>{"lamp:107"}));
}

// Each hook call disconnects its own object. Dispatch saved the next record first, so main_go is
// still offered 'a'. Nothing is connected by the time 'b' is dispatched.
TEST_F(Keyboard, AHookThatDisconnectsItsObjectDoesNotDisturbTheOthers) {
  KX_keyboard_connect(&p->main_go, 0);
  KX_keyboard_connect(&p->lamp, 0);
  hooks.record.key_input = [](gobject* o, uint32_t k, int32_t f) -> uint8_t {
    KX_keyboard_disconnect(o, nullptr, 0);
    return record_key(o, k, f);
  };
  KX_keyboard_dispatch_key('a');
  KX_keyboard_dispatch_key('b');
  EXPECT_EQ(offered, (std::vector<std::string>{"lamp:97", "main_go:97"}));
}

TEST_F(Keyboard, RemovingAFrameDropsTheConnectionsIntoIt) {
  KX_keyboard_connect(&p->needle, 1);
  KX_keyboard_connect(root, 0);
  // The needle's connection is dropped despite being kept, because its frame is unloaded; root's
  // connection stays.
  KX_remove_named_frame("", "PANEL");
  KX_keyboard_dispatch_key('z');
  ASSERT_EQ(offered.size(), 1u);
  // Only the part from ':' is compared, so the test holds whatever name root logs.
  EXPECT_EQ(offered[0].substr(offered[0].find(':')), ":122");
}

}  // namespace
