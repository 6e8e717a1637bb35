// A 16-bit Input Field filled through the input method editor of the
// plug-in table: the field launches the editor, the window's text input
// events compose and commit, and the editor's key hands the commit to the
// field through the keyboard.
#include <gtest/gtest.h>

#include <vector>

#include "app/generated_app.h"
#include "display/classes/field/field_case_test_support.h"
#include "display/classes/field/field_edit.h"
#include "display/input/input_record.h"
#include "display/input/keyboard.h"
#include "display/test_support/instrument_panel_test_support.h"
#include "kernel/main/service_test_support.h"
#include "platform/win/win_test_support.h"
#include "support/mosk/mosk.h"

namespace {

class InputMethodField : public InstrumentTest {
 protected:
  void SetUp() override {
    InstrumentTest::SetUp();
    KX_field_edit_reset_for_tests();
    mosk_terminate(0);
    ASSERT_GT(KX_init_mosk(), 0);
    // The editor hands its key to the keyboard, which gives it to the field
    // being edited.
    kernel_test::display().KX_keyboard_dispatch_key = [](uint32_t keysym) {
      return static_cast<int>(KX_keyboard_dispatch_key(keysym));
    };
    static const win_class cls = {"uime_field_test", 0, win_def_window_proc, 0, 0, 0, nullptr};
    window = win_offscreen_test_window(&cls, "uime field", 64, 32);
    ASSERT_NE(window, nullptr);
  }
  void TearDown() override {
    if (window) win_destroy_window(window);
    drain();
    KX_field_edit_reset_for_tests();
    mosk_terminate(0);
    InstrumentTest::TearDown();
  }
  void drain() {
    win_msg m;
    while (win_peek_message(&m) && m.message != WIN_QUIT) {
      win_translate_message(&m);
      win_dispatch_message(&m);
    }
  }
  std::vector<uint8_t> bytes(const field_case& f, int n) const {
    const auto* b = reinterpret_cast<const uint8_t*>(f.text.get());
    return std::vector<uint8_t>(b, b + n);
  }
  win_window* window = nullptr;
};

TEST_F(InputMethodField, ACommitOfTheEditorFillsTheWideField) {
  // Room for the lead unit, three units and the terminator.
  field_case& f = keep<field_case>(std::vector<field_item>{template_item("XXXXXXXXXXXX", 12, 0, KX_ITEM_TEXT)}, 12,
                                   KX_JUSTIFY_LEFT, 0, "0xfeff 0x0000 ");
  f.style = field_input_style{0, 0, KX_EDIT_OVERWRITE, 0, 0, 1, 0};
  load_field(f, true);
  input_record r{};
  r.object = &f.field;
  KX_field_input(&r, 1, 1, 0, 0, 0, 1);
  KX_field_begin_input(&f.field, 0);
  KX_field_key_input(root, KX_KEY_INPUT_METHOD, 0);  // the field launches the editor

  // A composition is the editor's alone until committed.
  ASSERT_EQ(win_queue_input_method_text(window, "ni", 0), 1);
  drain();
  EXPECT_EQ(bytes(f, 4), (std::vector<uint8_t>{0xFF, 0xFE, 0, 0}));

  // U+4F60 and U+1F600, the second a surrogate pair.
  ASSERT_EQ(win_queue_input_method_text(window, "\xE4\xBD\xA0\xF0\x9F\x98\x80", 1), 1);
  drain();
  EXPECT_EQ(bytes(f, 10), (std::vector<uint8_t>{0xFF, 0xFE, 0x60, 0x4F, 0x3D, 0xD8, 0x00, 0xDE, 0, 0}));
}

}  // namespace
