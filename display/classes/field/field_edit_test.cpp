/*
 * Tests the keyboard editing of Input Fields. Each test builds a field through the instrument
 * fixture, gives it the CRT's focus with KX_field_begin_input, and feeds keys to
 * KX_field_key_input on the root CRT or through the keyboard dispatcher. It then checks the shown
 * text, the caret and edited field in root->edit, the dialog highlight, and the FIELD events and
 * plug sends the probe records. SetUp and TearDown both reset the editing state, so an environment
 * setting or an editor from one test does not carry into the next. Tests that build several frames
 * remove the "INSTR" frame between rounds.
 */
#include "display/classes/field/field_edit.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "display/model/crt_record.h"
#include "display/input/dialog_order.h"
#include "display/classes/field/field_private.h"
#include "display/input/input_record.h"
#include "display/classes/field/field_case_test_support.h"
#include "display/test_support/instrument_panel_test_support.h"
#include "display/input/keyboard.h"
#include "display/model/node_tree.h"
#include "display/test_support/probe_channel_test_support.h"
#include "support/mosk/uime_service.h"
#include "support/mosk/mosk.h"

namespace {

using lines = std::vector<std::string>;

class FieldEdit : public InstrumentTest {
 protected:
  void SetUp() override {
    InstrumentTest::SetUp();
    KX_field_edit_reset_for_tests();
  }
  void TearDown() override {
    KX_field_edit_reset_for_tests();
    InstrumentTest::TearDown();
  }
  // An Input Field of the template, with the test's input style.
  void build(std::vector<field_item> template_items, int16_t width, const char* initial = nullptr) {
    c = std::make_unique<field_case>(std::move(template_items), width, KX_JUSTIFY_LEFT, 0, initial);
    // The case takes the fixture's style before loading, so a test must change style before it
    // calls build.
    c->style = style;
    load_field(*c, true);
    // The plugs are set only after loading, so the FIELD sends made while the test types reach the
    // probe's reports.
    c->field.plugs = &plugs;
  }
  void type(const char* keys) {
    // Each byte is cast to unsigned char so that bytes above 127 arrive as keysyms 128 to 255
    // rather than as negative values.
    for (const char* k = keys; *k; ++k) KX_field_key_input(root, static_cast<unsigned char>(*k), 0);
  }
  void key(int32_t keysym) { KX_field_key_input(root, keysym, 0); }
  std::string shown() const { return c->shown(); }
  field_edit_record& edit() { return root->edit; }

  // The default style is overwrite mode. Tests set auto_enter, modal, right_to_left or insert_mode
  // on it before calling build.
  field_input_style style{0, 0, KX_EDIT_OVERWRITE, 0, 0, 1, 0};
  std::unique_ptr<field_case> c;
  Plug_Record plugs = probe_sends();
};

TEST_F(FieldEdit, ADateIsTypedOverItsSlashesAndEndsItselfWhenFull) {
  style.auto_enter = 1;
  build(date_items(), 8);
  EXPECT_EQ(shown(), "  /  /  ") << "the literals are shown from the start";
  KX_field_begin_input(&c->field, 0);
  EXPECT_EQ(edit().field, &c->field);
  EXPECT_EQ(c->field.dialog.highlighted, 1);
  type("1205");
  // Digits fill positions 0, 1, 3 and 4 of the date template. The caret passes the slashes at 2
  // and 5 and lands on 6.
  EXPECT_EQ(edit().caret, 6) << "the caret jumped over both slashes";
  type("99");
  EXPECT_EQ(shown(), "12/05/99");
  // With auto_enter, the sixth digit fills the last position and ends the input by itself. The
  // reported terminator is -1, the recall buffer takes the text, and plug 0 receives 12, the value
  // of the first item.
  EXPECT_EQ(edit().field, nullptr) << "the sixth digit ended the input";
  EXPECT_EQ(c->field.dialog.highlighted, 0);
  EXPECT_STREQ(c->recall.get(), "12/05/99");
  EXPECT_EQ(reports(), (lines{"event:FIELD||fld|VALID|12/05/99|-1", "send:0=12"}));
}

TEST_F(FieldEdit, ReturnValidatesAndReportsWithItsKeysym) {
  build(date_items(), 8);
  KX_field_begin_input(&c->field, 0);
  type("12-0");
  // The caret skips the first slash and then types '-' onto a digit position. Validation, not
  // typing, rejects it.
  EXPECT_EQ(shown(), "12/-0/  ") << "a printable key is typed whatever the template";
  key(KX_KEY_RETURN);
  EXPECT_EQ(edit().field, nullptr);
  // The invalid entry is reported with the Return keysym 0xFF0D (65293). Since it is invalid, no
  // plug value is sent.
  EXPECT_EQ(reports(), lines{"event:FIELD||fld|INVALID|12/-0/|65293"}) << "trailing blanks go, no plug value";
}

TEST_F(FieldEdit, AModalFieldClearsAnInvalidEntryAndKeepsTheFocus) {
  style.modal = 1;
  build({template_item("III", 3, 0, KX_ITEM_UNSIGNED)}, 3);
  KX_field_begin_input(&c->field, 0);
  type("1x");
  // The modal field refuses "1x" on Down: it blanks the text, puts the caret back to 0, keeps the
  // focus and reports nothing. Only the valid "42" then ends the input.
  key(KX_KEY_DOWN);
  EXPECT_EQ(edit().field, &c->field);
  EXPECT_EQ(shown(), "   ");
  EXPECT_EQ(edit().caret, 0);
  EXPECT_EQ(reports(), lines{});
  type("42");
  key(KX_KEY_DOWN);
  EXPECT_EQ(edit().field, nullptr);
  EXPECT_EQ(reports(), (lines{"event:FIELD||fld|VALID|42|-1", "send:0=42"}));
}

TEST_F(FieldEdit, AnotherFieldTakesTheFocusOnlyFromAFieldThatIsNotModal) {
  // The same two-field frame is built twice in one test, once with the first field modal and once
  // without. The only difference is whether the second begin_input can take the focus away.
  for (uint8_t modal : {1, 0}) {
    SCOPED_TRACE(modal ? "modal" : "not modal");
    field_case first({template_item("XXXX", 4, 0, KX_ITEM_TEXT)}, 4), second({template_item("XXXX", 4, 0, KX_ITEM_TEXT)}, 4);
    first.style.modal = modal;
    second.desc.head.name = "fld2";
    load([&] {
      for (field_case* c : {&first, &second}) {
        KX_input_field_create(&c->field, &c->desc, c->text.get(), c->recall.get(), c->format.get(), nullptr);
        add_static(1);
        KX_end_object_gnode();
      }
    });
    KX_field_begin_input(&first.field, 0);
    ASSERT_EQ(edit().field, &first.field);
    KX_field_begin_input(&second.field, 0);
    EXPECT_EQ(edit().field, modal ? &first.field : &second.field);
    EXPECT_EQ(first.field.dialog.highlighted, modal);
    EXPECT_EQ(second.field.dialog.highlighted, 1 - modal);
    // The focus is dropped and the keyboard disconnected by hand before the frame is removed. This
    // way the next round starts with no edited field.
    edit().field = nullptr;
    KX_keyboard_disconnect(nullptr, &edit(), 0);
    KX_remove_named_frame("", "INSTR");
  }
}

TEST_F(FieldEdit, OverwriteAtTheLastPositionStaysThereUntilLeft) {
  build({template_item("XXXX", 4, 0, KX_ITEM_TEXT)}, 4, "abcd");
  KX_field_begin_input(&c->field, 0);
  type("wxyz");
  EXPECT_EQ(shown(), "wxyz");
  // Overwriting the fourth character leaves the caret on index 3 in a past-the-end state. That
  // state costs the first Left key.
  EXPECT_EQ(edit().caret, 3) << "past the end, the caret stays on the last position";
  key(KX_KEY_LEFT);
  EXPECT_EQ(edit().caret, 3) << "the first Left only leaves the past-the-end state";
  key(KX_KEY_LEFT);
  EXPECT_EQ(edit().caret, 2);
}

TEST_F(FieldEdit, InsertShiftsTheRestAndDeleteAndBackspacePullItBack) {
  style.insert_mode = KX_EDIT_INSERT;
  build({template_item("XXXXX", 5, 0, KX_ITEM_TEXT)}, 5, "abcd");
  KX_field_begin_input(&c->field, 2);
  // Position 2 is 1-based, so the caret starts on index 1. In insert mode X goes between a and b,
  // shifting "bcd" right, and the caret moves to index 2.
  type("X");
  EXPECT_EQ(shown(), "aXbcd");
  EXPECT_EQ(edit().caret, 2);
  key(KX_KEY_DELETE);
  // Delete takes the 'b' under the caret and pulls "cd" left. Backspace then takes the X before
  // the caret, which leaves the caret on index 1.
  EXPECT_EQ(shown(), "aXcd ");
  key(KX_KEY_BACKSPACE);
  EXPECT_EQ(shown(), "acd  ");
  EXPECT_EQ(edit().caret, 1);
  key(KX_KEY_INSERT);  // the keyboard's insert toggle; this CRT keeps "as its style"
  key(KX_KEY_HOME);
  EXPECT_EQ(shown(), "     ");
}

TEST_F(FieldEdit, RightToLeftPushesTheDigitsLeft) {
  style.right_to_left = 1;
  build({template_item("IIII", 4, 0, KX_ITEM_UNSIGNED)}, 4);
  KX_field_begin_input(&c->field, 0);
  // In right-to-left mode the caret starts on the last position. Each digit pushes the earlier
  // ones left, and Backspace drops the last digit typed.
  EXPECT_EQ(edit().caret, 3);
  type("12");
  EXPECT_EQ(shown(), "  12");
  key(KX_KEY_BACKSPACE);
  EXPECT_EQ(shown(), "   1");
}

TEST_F(FieldEdit, ClearFirstWaitsForAPrintableKey) {
  setenv("KIVO_INP_FLD_CLEAR_FIRST", "", 1);
  // The clear-first setting is read from the environment only on a reset, so the reset has to
  // follow setenv.
  KX_field_edit_reset_for_tests();
  build({template_item("XXXX", 4, 0, KX_ITEM_TEXT)}, 4, "abcd");
  KX_field_begin_input(&c->field, 0);
  // A Shift key is not printable, so the pending clear stays. The first printable key 'z' then
  // blanks the field before it is typed.
  key(KX_KEY_SHIFT_L);
  EXPECT_EQ(shown(), "abcd");
  type("z");
  EXPECT_EQ(shown(), "z   ");
  KX_field_end_input(&edit(), -1);
  KX_field_begin_input(&c->field, 0);
  key(KX_KEY_RIGHT);  // a move cancels the clear
  type("q");
  EXPECT_EQ(shown(), "zq  ");
  KX_field_end_input(&edit(), -1);
  // A nonzero position turns the clear off, so 'p' overwrites only the first character.
  KX_field_begin_input(&c->field, 1);  // a position: no clear
  type("p");
  EXPECT_EQ(shown(), "pq");
  unsetenv("KIVO_INP_FLD_CLEAR_FIRST");
}

TEST_F(FieldEdit, APositionStartsTheCaretThereAndOneBeyondTheWidthIsIgnored) {
  build(date_items(), 8);
  KX_field_begin_input(&c->field, 4);
  EXPECT_EQ(edit().caret, 4);
  KX_field_end_input(&edit(), -1);
  // Position 20 lies beyond the 8-character date, so it is ignored and the caret starts at 0, as
  // it does for position 0.
  KX_field_begin_input(&c->field, 20);
  EXPECT_EQ(edit().caret, 0);
}

TEST_F(FieldEdit, ADoubleByteKeyNeverOverwritesTheTerminator) {
  build({template_item("XXXX", 4, 0, KX_ITEM_TEXT)}, 4, "abcd");
  KX_field_begin_input(&c->field, 0);
  // The two bytes of a double-byte key are typed low byte first, as the expected "AB" shows, and
  // the return value is 1 because a character was typed.
  EXPECT_EQ(KX_field_key_input(root, 0x4241, 1), 1);
  EXPECT_EQ(shown(), "ABcd");
  KX_field_key_input(root, 0x4443, 1);
  EXPECT_EQ(shown(), "ABCD");
  // Only one position is left for a two-byte character. Nothing is typed, and byte 4 keeps its
  // terminator.
  KX_field_key_input(root, 0x4645, 1);  // the caret is on the last position now
  EXPECT_EQ(c->text[4], '\0');
  EXPECT_EQ(shown(), "ABCD");
}

TEST_F(FieldEdit, KeysWithoutAFieldAreIgnored) {
  build({template_item("XXXX", 4, 0, KX_ITEM_TEXT)}, 4, "abcd");
  EXPECT_EQ(KX_field_key_input(root, 'a', 0), 0);
  KX_field_begin_input(&c->field, 0);
  // Keys only reach a field while one has the focus. Keysyms outside the printable range, such as
  // this function key, type nothing and return 0.
  EXPECT_EQ(KX_field_key_input(root, 0xFFBE, 0), 0) << "a function key types nothing";
  ASSERT_STREQ(setlocale(LC_CTYPE, nullptr), "C") << "the program never leaves the C locale";
  // Printability is judged in the process locale. The assertion pins the locale to "C", where 0xE9
  // is not printable.
  EXPECT_EQ(KX_field_key_input(root, 0xE9, 0), 0) << "in the C locale only ASCII is printable";
  EXPECT_EQ(shown(), "abcd");
}

// An input method editor of the service registry, whose text is four units.
uint16_t composed[] = {0x3042, 0x3044, 0x3046, 0x3048};
lines editor_calls;
// Each hook of the fake editor records its call name in editor_calls. get_text reports all four
// units of composed, and launch records whether it was given an empty text.
Uime_Editor fake_editor = {
    nullptr,
    composed,
    [](Uime_Editor*) -> int32_t {
      editor_calls.push_back("get_text");
      return 4;
    },
    [](Uime_Editor*, const uint16_t* t) -> intptr_t {
      editor_calls.push_back(t && *t == 0 ? "launch empty" : "launch");
      return 0;
    },
    [](Uime_Editor*, int32_t, int32_t, int32_t, int32_t) -> int32_t {
      editor_calls.push_back("set_geometry");
      return 0;
    },
    [](Uime_Editor*) { editor_calls.push_back("terminate"); },
    [](Uime_Editor*) { editor_calls.push_back("destroy"); },
};
// This is the factory that the registry table below lists under "make_editor" for the UIME
// service. It always hands back the one fake editor.
Uime_Editor* make_editor(void*, intptr_t, intptr_t, int32_t*) { return &fake_editor; }

TEST_F(FieldEdit, TheInputMethodTextIsCutToTheWidth) {
  Mosk_List table[] = {
      {"UIME", "make_editor", reinterpret_cast<mosk_entry>(make_editor), ".xxx", "test", 1, 0, "uime", 1, nullptr, 0},
      {},
  };
  // The registry is terminated first so that initialization reads this test's table alone.
  mosk_terminate(0);
  ASSERT_EQ(mosk_initialize(table, MOSK_ENUM_STATIC_CFG), 1);
  editor_calls.clear();
  const char* wide = "0xfeff 0x0041 0x0000 ";
  struct width_case {
    int16_t width;
    std::vector<uint8_t> bytes;  // the text buffer, all width + 1 bytes
  };
  // The editor text replaces the field text after the lead unit, in (width - 4) / 2 units. For
  // width 8 that is two units, the first two of composed, stored low byte first, followed by a
  // zero unit.
  const width_case cases[] = {
      {8, {0xFF, 0xFE, 0x42, 0x30, 0x44, 0x30, 0, 0, 0}},  // two of the four units fit
      {3, {0xFF, 0xFE, 0, 0}},  // width - 4 is held at 0: an empty text
      {2, {0, 0, 0}},  // no room for the lead unit and the terminator: left alone
  };
  for (const width_case& w : cases) {
    build({template_item("XXXXXXXX", w.width, 0, KX_ITEM_TEXT)}, w.width, wide);
    input_record r{};
    r.object = &c->field;
    // The click on the 16-bit field starts the editor. The input-method key then takes its text,
    // and Return closes and destroys the editor, so each width adds the same five calls.
    KX_field_input(&r, 1, 1, 0, 0, 0, 1);
    KX_field_begin_input(&c->field, 0);
    key(KX_KEY_INPUT_METHOD);
    const auto* b = reinterpret_cast<const uint8_t*>(c->text.get());
    EXPECT_EQ(std::vector<uint8_t>(b, b + w.width + 1), w.bytes) << w.width;
    key(KX_KEY_RETURN);
    KX_remove_named_frame("", "INSTR");
  }
  const lines one_field = {"set_geometry", "launch empty", "get_text", "terminate", "destroy"};
  lines all;
  for (int k = 0; k < 3; ++k) all.insert(all.end(), one_field.begin(), one_field.end());
  EXPECT_EQ(editor_calls, all);
  mosk_terminate(0);
}

}  // namespace

namespace {

TEST_F(FieldEdit, KeysArriveThroughTheKeyboardAndDownMovesTheDialogHighlight) {
  using items = std::vector<field_item>;
  // The first field starts with "ab" in a four-character text template. Both fields are dialog
  // members, ranked 1 and 2.
  field_case& first = keep<field_case>(items{template_item("XXXX", 4, 0, KX_ITEM_TEXT)}, 4, KX_JUSTIFY_LEFT, 0, "ab");
  field_case& second = keep<field_case>(items{template_item("XXXX", 4, 0, KX_ITEM_TEXT)}, 4);
  for (field_case* f : {&first, &second}) {
    f->desc.dialog_member = 1;
    f->style.insert_mode = KX_EDIT_OVERWRITE;
  }
  first.desc.dialog_rank = 1;
  second.desc.dialog_rank = 2;
  second.desc.head.name = "next";
  load([&] {
    for (field_case* f : {&first, &second}) {
      KX_input_field_create(&f->field, &f->desc, f->text.get(), f->recall.get(), f->format.get(), nullptr);
      KX_end_object_gnode();
    }
  });
  // Position 3 puts the caret on index 2, just past "ab", so the dispatched 'c' makes "abc " and
  // the dispatcher returns 1.
  KX_field_begin_input(&first.field, 3);
  EXPECT_EQ(KX_keyboard_dispatch_key('c'), 1);
  EXPECT_EQ(first.shown(), "abc ");
  KX_keyboard_dispatch_key(KX_KEY_INSERT);  // the CRT's mode: insert from now on
  KX_keyboard_dispatch_key(KX_KEY_LEFT);
  // After Insert switches the CRT to insert mode and Left steps back to index 2, the X pushes 'c'
  // right and the trailing blank drops off the end.
  KX_keyboard_dispatch_key('X');
  EXPECT_EQ(first.shown(), "abXc");
  // Down ends the input with a VALID report and terminator -1, and no send because this field has
  // no plugs. The dispatcher returns 0 for the key.
  EXPECT_EQ(KX_keyboard_dispatch_key(KX_KEY_DOWN), 0);
  EXPECT_EQ(root->edit.field, nullptr) << "Down ended the input";
  EXPECT_EQ(reports(), lines{"event:FIELD||fld|VALID|abXc|-1"});
  // Then the dialog highlight moved: onto the first of the chain, as nothing
  // was current; the next Down goes on to the second.
  EXPECT_EQ(root->dialog_current, &first.field);
  KX_dialog_key(root, KX_KEY_DOWN);
  EXPECT_EQ(root->dialog_current, &second.field);
  EXPECT_EQ(second.field.dialog.highlighted, 1);
  EXPECT_EQ(first.field.dialog.highlighted, 0);
  EXPECT_EQ(KX_keyboard_dispatch_key('z'), 0) << "no field takes keys now";
}

}  // namespace
