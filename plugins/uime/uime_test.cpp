/*
 * Tests the editor through a hidden test window and its message loop. record_key stands in for the
 * display's key dispatch and collects delivered keys, and the window procedure collects WIN_CHAR
 * units. SetUp makes the editor with the kx entry, so mode starts at 1. Input-method text is
 * queued on the window and only reaches the editor when drain dispatches the queue; a flag of 0
 * queues composition text and 1 queues a commit.
 */
#include "plugins/uime/uime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/main/service_test_support.h"
#include "platform/win/win_test_support.h"

namespace {

// The editor takes 16-bit units.
const uint16_t* units(const char16_t* s) { return reinterpret_cast<const uint16_t*>(s); }

// Shared with the callbacks and cleared in SetUp before each test.
std::vector<uint32_t> keys;
std::vector<uint16_t> chars;

int record_key(uint32_t keysym) {
  keys.push_back(keysym);
  return 1;
}

win_result proc(win_window* w, uint32_t message, win_wparam wparam, win_lparam lparam) {
  // Characters arrive here only while no editor sink holds the input.
  if (message == WIN_CHAR) chars.push_back(static_cast<uint16_t>(wparam));
  return win_def_window_proc(w, message, wparam, lparam);
}

class InputMethod : public ::testing::Test {
 protected:
  void SetUp() override {
    keys.clear();
    chars.clear();
    kernel_test::display().KX_keyboard_dispatch_key = record_key;
    static const win_class cls = {"uime_test", 0, proc, 0, 0, 0, nullptr};
    window = win_offscreen_test_window(&cls, "uime", 64, 32);
    ASSERT_NE(window, nullptr);
    editor = UIME_kxinit(nullptr, 0, 0, nullptr);
    ASSERT_NE(editor, nullptr);
  }
  void TearDown() override {
    if (editor) editor->destroy(editor);
    if (window) win_destroy_window(window);
    // Drained after destruction so queued messages cannot reach a freed record.
    drain();
    kernel_test::no_services();
  }

  void push_editing(const char* utf8) { ASSERT_EQ(win_queue_input_method_text(window, utf8, 0), 1); }
  void push_text(const char* utf8) { ASSERT_EQ(win_queue_input_method_text(window, utf8, 1), 1); }
  void drain() {
    win_msg m;
    while (win_peek_message(&m) && m.message != WIN_QUIT) {
      win_translate_message(&m);
      win_dispatch_message(&m);
    }
  }
  std::vector<uint16_t> text() {
    const int n = editor->get_text(editor);
    return n > 0 ? std::vector<uint16_t>(editor->text, editor->text + n) : std::vector<uint16_t>{};
  }

  win_window* window = nullptr;
  Uime_Editor* editor = nullptr;
};

TEST_F(InputMethod, OneEditorAtATimeAndEveryEntrySetsTheMode) {
  EXPECT_EQ(uime_mode(), 1);
  // The kx editor from SetUp is still live, so this gives null yet still sets mode 2.
  EXPECT_EQ(UIME_asianinit(nullptr, 0, 0, nullptr), nullptr);
  EXPECT_EQ(uime_mode(), 2);
  EXPECT_EQ(UIME_wininit(nullptr, 0, 0, nullptr), nullptr);
  EXPECT_EQ(uime_mode(), 0);
  EXPECT_EQ(editor->set_geometry(editor, 5, 6, 70, 20), 20);

  // An editor that is no longer current answers nothing.
  Uime_Editor stale = *editor;
  editor->destroy(editor);
  editor = UIME_kxinit(nullptr, 0, 0, nullptr);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(stale.get_text(&stale), 0);
  EXPECT_EQ(stale.set_geometry(&stale, 1, 2, 3, 4), 0);
  EXPECT_EQ(stale.launch(&stale, units(u"x")), 0);
}

TEST_F(InputMethod, CompositionIsHeldAndCommitsReachTheFieldKey) {
  // An empty launch installs the sink with nothing pending.
  ASSERT_EQ(editor->launch(editor, units(u"")), 1);
  push_editing("ni");
  drain();
  int n = 0;
  const uint16_t* composing = uime_composition(&n);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(composing[0], u'n');
  EXPECT_TRUE(text().empty());
  // Composition alone sends no key and no characters.
  EXPECT_TRUE(keys.empty());
  EXPECT_TRUE(chars.empty());

  // U+4F60 and U+1F600: the second as a surrogate pair.
  push_text("\xE4\xBD\xA0\xF0\x9F\x98\x80");
  drain();
  EXPECT_EQ(uime_composition(&n), nullptr);
  EXPECT_EQ(keys, std::vector<uint32_t>{UIME_TAKE_TEXT_KEY});
  // U+1F600 takes two UTF-16 units, so three units come from two characters.
  EXPECT_EQ(text(), (std::vector<uint16_t>{0x4F60, 0xD83D, 0xDE00}));
  EXPECT_EQ(editor->text[3], 0);  // ends in a zero past its count
  EXPECT_TRUE(chars.empty());

  // A later commit is added to the text.
  push_text("a");
  drain();
  EXPECT_EQ(text(), (std::vector<uint16_t>{0x4F60, 0xD83D, 0xDE00, u'a'}));

  // Terminated, the editor hands typing back to the windows.
  editor->terminate(editor);
  push_text("b");
  drain();
  EXPECT_EQ(chars, std::vector<uint16_t>{u'b'});
  // The second key came from the "a" commit; "b" went to the window as a character instead.
  EXPECT_EQ(keys.size(), 2u);
}

TEST_F(InputMethod, ALaunchKeepsAtMost128UnitsOfItsText) {
  std::u16string long_text(200, u'q');
  ASSERT_EQ(editor->launch(editor, units(long_text.c_str())), 1);
  // 200 units given, 128 kept.
  EXPECT_EQ(text().size(), 128u);
  ASSERT_EQ(editor->launch(editor, units(u"ab")), 1);
  EXPECT_EQ(text(), (std::vector<uint16_t>{u'a', u'b'}));
  // An empty launch leaves the last fetched text where it was.
  ASSERT_EQ(editor->launch(editor, units(u"")), 1);
  EXPECT_EQ(editor->get_text(editor), 0);
  // get_text returned 0 without touching the buffer from the earlier fetch.
  EXPECT_EQ(editor->text[0], u'a');
}

}  // namespace
