// Keys on a Text Field: the tables that decide what a key does, the text
// buffer growing and shrinking by blocks, and the line-relative caret moves.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "display/classes/field/field_case_test_support.h"
#include "display/classes/field/field_edit.h"
#include "display/classes/text_field/text_field_private.h"
#include "display/model/crt_record.h"
#include "display/classes/text_field/text_field.h"
#include "display/model/node_tree.h"
#include "display/test_support/probe_channel_test_support.h"
#include "display/test_support/instrument_panel_test_support.h"
#include "support/util/mem.h"

namespace {

using lines = std::vector<std::string>;

// Fixture for one Text Field named "tf". KX_tf_reset_for_tests runs after the base SetUp and again
// before the base TearDown, so a test that rebinds keys starts from the same tables as the next
// test.
class TextFieldEdit : public InstrumentTest {
 protected:
  void SetUp() override {
    InstrumentTest::SetUp();
    KX_tf_reset_for_tests();
  }
  void TearDown() override {
    KX_tf_reset_for_tests();
    InstrumentTest::TearDown();
  }
  // Loads a field "tf" holding text (or no text when null).
  void make(const char* text, int32_t max_length = 1000, int32_t multi_line = 1) {
    desc.head = object_head("tf", 0, 1000, 0, 1000);
    desc.f.box[0] = 100, desc.f.box[1] = 600, desc.f.box[2] = 100, desc.f.box[3] = 600;
    desc.f.editable = 1;
    desc.f.multi_line = multi_line;
    desc.f.font_row = -1;
    desc.text = text;
    // The length counts the terminating zero, so "ab" gives 3. A null text gives 0, with no
    // characters and no terminator.
    desc.length = text ? static_cast<int32_t>(strlen(text)) + 1 : 0;
    desc.max_length = max_length;
    load([&] {
      KX_tf_init(&field, &desc);
      KX_end_object_gnode();
    });
    // Reports made while loading are dropped, so each test's expected lists hold only what its own
    // keys and focus calls produced.
    clear_reports();
  }
  void keys(std::initializer_list<int32_t> ks) {
    for (int32_t k : ks) KX_tf_key(&field, k);
  }
  // Gives "" both when there is no record and when the record has no text buffer, so an empty
  // field compares equal to "".
  std::string text() const { return field.rec && field.rec->text ? field.rec->text : ""; }
  // Reads the record directly, so make must have run first.
  int32_t caret() const { return field.rec->f.caret; }
  tf_desc desc{};
  tf_object field{};
};

// The null text grows to one character: length 2 is one character plus the terminator, and the
// caret follows it to 1. The report is a trace line, then the event carrying the key as decimal
// 97.
TEST_F(TextFieldEdit, AnUnboundUnmaskedKeyReportsThenTypesItsCharacter) {
  make(nullptr);
  KX_tf_key(&field, 0x61);
  EXPECT_EQ(text(), "a");
  EXPECT_EQ(field.rec->length, 2);
  EXPECT_EQ(caret(), 1);
  EXPECT_EQ(reports(), (lines{"trace:== USER INPUT ==> \n", "event:TEXT_FIELD_KEY||tf|97"}));
}

// Both keysyms have a low byte of zero. The text, its length of 3 and the caret are all unchanged.
TEST_F(TextFieldEdit, AKeysymWithLowByteZeroTypesNothing) {
  make("ab");
  field.rec->f.caret = 1;
  KX_tf_key(&field, 0x100);
  KX_tf_key(&field, 0x1000);
  EXPECT_EQ(text(), "ab");
  EXPECT_EQ(field.rec->length, 3);
  EXPECT_EQ(caret(), 1);
}

// A maximum of 5 admits 'e' as the fifth character and refuses 'f' as a sixth. Each key still
// gives its trace and event pair.
TEST_F(TextFieldEdit, TheMaximumLengthRefusesTheKeyButItIsStillReported) {
  make("abcd", 5);
  field.rec->f.caret = 4;
  keys({'e', 'f'});
  EXPECT_EQ(text(), "abcde");
  EXPECT_EQ(reports(), (lines{"trace:== USER INPUT ==> \n", "event:TEXT_FIELD_KEY||tf|101",
                              "trace:== USER INPUT ==> \n", "event:TEXT_FIELD_KEY||tf|102"}));
}

TEST_F(TextFieldEdit, TheMaskDecidesActingAndReportingApart) {
  make(nullptr);
  // Read from the results, the second member acts and the third reports. 'a' {0,1} is reported but
  // not typed, 'b' {1,0} is typed but not reported, 'c' {0,0} does neither, and the unmasked 'd'
  // does both, leaving "bd".
  tf_key_mask masks[] = {{'a', 0, 1}, {'b', 1, 0}, {'c', 0, 0}};
  KX_tf_set_key_mask_table(masks);
  KX_tf_set_key_mask_count(3);
  keys({'a', 'b', 'c', 'd'});
  EXPECT_EQ(text(), "bd");
  EXPECT_EQ(reports(), (lines{"trace:== USER INPUT ==> \n", "event:TEXT_FIELD_KEY||tf|97",
                              "trace:== USER INPUT ==> \n", "event:TEXT_FIELD_KEY||tf|100"}));
  // The mask table points at this test's local array, so it is cleared before the array goes out
  // of scope.
  KX_tf_set_key_mask_table(nullptr);
  KX_tf_set_key_mask_count(0);
}

TEST_F(TextFieldEdit, AFieldThatIsNotEditableIgnoresKeysSilently) {
  make("x");
  // Cleared on the loaded record rather than the descriptor. Neither a character nor the backspace
  // keysym changes the text or makes a report.
  field.rec->f.editable = 0;
  keys({'a', 0xFF08});
  EXPECT_EQ(text(), "x");
  EXPECT_TRUE(reports().empty());
}

// 127 characters plus the terminator fill a length of 128. The 128th character makes 129, which
// costs the difference between a 256-unit and a 128-unit allocation. Deleting it returns usage
// exactly to the measured level.
TEST_F(TextFieldEdit, TheBufferGrowsAndShrinksByWholeBlocks) {
  make(std::string(127, 'x').c_str());
  field.rec->f.caret = 127;
  // Once through first, so that what measuring keeps for later is there.
  keys({'y', 0xFF08});
  // Measured only after the warm-up pass, so the difference counts just the block change.
  const int32_t before = mem_current_usage();
  KX_tf_key(&field, 'y');
  EXPECT_EQ(field.rec->length, 129);
  EXPECT_EQ(mem_current_usage() - before,
            static_cast<int32_t>(mem_units_bytes(256) - mem_units_bytes(128)));
  KX_tf_key(&field, 0xFF08);
  EXPECT_EQ(field.rec->length, 128);
  EXPECT_EQ(mem_current_usage(), before);
  EXPECT_EQ(text(), std::string(127, 'x'));
}

// With multi_line off, Return (0xFF0D) is ignored. Setting the flag on the record makes the same
// key insert '\n' at caret 1. The caret then sits at 2, at x 0 of a lower second line.
TEST_F(TextFieldEdit, ReturnInsertsALineFeedOnlyInAMultiLineField) {
  make("ab", 100, 0);
  field.rec->f.caret = 1;
  KX_tf_key(&field, 0xFF0D);
  EXPECT_EQ(text(), "ab");
  field.rec->f.multi_line = 1;
  KX_tf_key(&field, 0xFF0D);
  EXPECT_EQ(text(), "a\nb");
  EXPECT_EQ(caret(), 2);
  EXPECT_GT(field.rec->layout->caret_y, 0);
  EXPECT_EQ(field.rec->layout->caret_x, 0);
  EXPECT_EQ(field.rec->layout->line_count, 2);
}

// Home and end go to the start and end of the whole text, not the line. Up and down keep the
// column and clamp it: in "abc\n0123456789", caret 11 is column 7, and up lands at 3 because the
// first line is only 3 long. Down from 6 in "0123456\nab" stops at 10, the end of "ab".
TEST_F(TextFieldEdit, TheDefaultBindingsMoveAndDelete) {
  struct step {
    const char* name;
    const char* text;
    int32_t caret;
    int32_t key;
    const char* after;
    int32_t caret_after;
  } const cases[] = {
      {"left", "abc", 2, 0xFF51, "abc", 1},
      {"left at 0", "abc", 0, 0xFF51, "abc", 0},
      {"right", "abc", 2, 0xFF53, "abc", 3},
      {"right at end", "abc", 3, 0xFF53, "abc", 3},
      {"home", "ab\ncd", 4, 0xFF50, "ab\ncd", 0},
      {"end", "ab\ncd", 1, 0xFF57, "ab\ncd", 5},
      {"backspace", "abc", 2, 0xFF08, "ac", 1},
      {"backspace at 0", "abc", 0, 0xFF08, "abc", 0},
      {"delete", "abc", 1, 0xFFFF, "ac", 1},
      {"delete at end", "abc", 3, 0xFFFF, "abc", 3},
      {"up onto a shorter first line", "abc\n0123456789", 11, 0xFF52, "abc\n0123456789", 3},
      {"up keeps the column", "0123456\nabcdefghi", 13, 0xFF52, "0123456\nabcdefghi", 5},
      {"up on the first line", "abc\ndef", 2, 0xFF52, "abc\ndef", 2},
      {"down onto a shorter line", "0123456\nab", 6, 0xFF54, "0123456\nab", 10},
      {"down on the last line", "abc\ndef", 5, 0xFF54, "abc\ndef", 5},
  };
  make(nullptr);
  for (const step& s : cases) {
    SCOPED_TRACE(s.name);
    while (field.rec->length > 1) KX_tf_delete_chars(&field, field.rec->length - 1, field.rec->length - 1);
    ASSERT_TRUE(KX_tf_insert_chars(&field, 0, s.text, static_cast<int32_t>(strlen(s.text))));
    field.rec->f.caret = s.caret;
    KX_tf_key(&field, s.key);
    EXPECT_EQ(text(), s.after);
    EXPECT_EQ(caret(), s.caret_after);
  }
}

// Binds each action code in turn to kKey. Its low byte 0x41 is what code 22 types, giving "aAb".
// Codes 16 and 18 both move down, 17 and 19 both move up, and 4 and 20 both go to the text start.
// Code 11 in "ab\ncde\nf" at caret 5 deletes "cd" back to the line start at 3.
TEST_F(TextFieldEdit, EachActionCodeDoesItsOwnEdit) {
  struct step {
    const char* name;
    uint8_t action;
    const char* text;
    int32_t caret;
    const char* after;
    int32_t caret_after;
  } const cases[] = {
      {"1 left", 1, "abc", 2, "abc", 1},
      {"4 text start", 4, "ab\ncd", 4, "ab\ncd", 0},
      {"20 text start", 20, "ab\ncd", 4, "ab\ncd", 0},
      {"5 line start", 5, "ab\ncde", 6, "ab\ncde", 3},
      {"5 line start on the first line", 5, "abc\nd", 2, "abc\nd", 0},
      {"6 delete", 6, "abc", 1, "ac", 1},
      {"7 backspace", 7, "abc", 2, "ac", 1},
      {"10 kill to the line end keeps the line feed", 10, "ab\ncde\nf", 4, "ab\nc\nf", 4},
      {"10 kill at the line end", 10, "ab\ncd", 2, "ab\ncd", 2},
      {"10 kill on the last line", 10, "ab\ncd", 3, "ab\n", 3},
      {"11 kill from the line start", 11, "ab\ncde\nf", 5, "ab\ne\nf", 3},
      {"11 kill on the first line", 11, "abc\nd", 2, "c\nd", 0},
      {"11 kill at the line start", 11, "ab\ncd", 3, "ab\ncd", 3},
      {"12 text end", 12, "ab\ncd", 1, "ab\ncd", 5},
      {"13 line end", 13, "ab\ncde\nf", 3, "ab\ncde\nf", 6},
      {"13 line end of the last line", 13, "ab\ncd", 0, "ab\ncd", 2},
      {"14 right", 14, "abc", 1, "abc", 2},
      {"16 down", 16, "0123456\nab", 6, "0123456\nab", 10},
      {"18 down", 18, "0123\nabcdef", 2, "0123\nabcdef", 7},
      {"18 down on the last line", 18, "ab\ncd", 4, "ab\ncd", 4},
      {"17 up", 17, "0123456\nabcdefghi", 13, "0123456\nabcdefghi", 5},
      {"19 up", 19, "ab\n0123\nxyz", 10, "ab\n0123\nxyz", 5},
      {"19 up onto a shorter line", 19, "ab\n0123", 6, "ab\n0123", 2},
      {"19 up on the first line", 19, "abc\nd", 1, "abc\nd", 1},
      {"21 new line", 21, "ab", 1, "a\nb", 2},
      {"22 types the key's low byte", 22, "ab", 1, "aAb", 2},
      {"2 does nothing", 2, "abc", 1, "abc", 1},
      {"3 does nothing", 3, "abc", 1, "abc", 1},
      {"8 does nothing", 8, "abc", 1, "abc", 1},
      {"9 does nothing", 9, "abc", 1, "abc", 1},
      {"15 does nothing", 15, "abc", 1, "abc", 1},
      {"23 does nothing", 23, "abc", 1, "abc", 1},
  };
  constexpr int32_t kKey = 0x2041;
  make(nullptr);
  for (const step& s : cases) {
    SCOPED_TRACE(s.name);
    // Rebinding the same key replaces its single action, so each case runs only its own code.
    ASSERT_TRUE(KX_tf_bind_keys(kKey, 1, &s.action, 1));
    while (field.rec->length > 1) KX_tf_delete_chars(&field, field.rec->length - 1, field.rec->length - 1);
    ASSERT_TRUE(KX_tf_insert_chars(&field, 0, s.text, static_cast<int32_t>(strlen(s.text))));
    field.rec->f.caret = s.caret;
    KX_tf_key(&field, kKey);
    EXPECT_EQ(text(), s.after);
    EXPECT_EQ(caret(), s.caret_after);
  }
}

// The two characters written to the channel are typed as two keys, each reported like a typed key.
// A later receive types only what was written since.
TEST_F(TextFieldEdit, KeysOnTheReceivePlugAreTypedOncePerChange) {
  make("x");
  field.rec->f.caret = 1;
  probe_channel keys_channel("Keys");
  // Only plug 0 carries keys; an entry of another plug on the same channel
  // is passed over.
  Plug_Entry other = keys_channel.entry(1, PROBE_TEXT), typed = keys_channel.entry(0, PROBE_TEXT);
  other.next = &typed;
  Plug_Record plugs{};
  plugs.receive_entries = &other;
  plugs.last_receive_iteration = -1;
  field.plugs = &plugs;
  // The text "ab" becomes keys 97 and 98, appended at caret 1.
  keys_channel.write_text("ab");
  KX_tf_receive_plugs(&field);
  EXPECT_EQ(text(), "xab");
  EXPECT_EQ(caret(), 3);
  EXPECT_EQ(reports(), (lines{"trace:== USER INPUT ==> \n", "event:TEXT_FIELD_KEY||tf|97", "trace:== USER INPUT ==> \n",
                              "event:TEXT_FIELD_KEY||tf|98"}));
  // The same keys, not written again, are not typed again.
  probe_seen(plugs);
  KX_tf_receive_plugs(&field);
  EXPECT_EQ(text(), "xab");
  keys_channel.write_text("c");
  KX_tf_receive_plugs(&field);
  EXPECT_EQ(text(), "xabc");
  // The plug record is a local of this test, so the field must stop pointing at it before the test
  // returns.
  field.plugs = nullptr;
}

// Keys 0x41 to 0x43 share a list that stops at the zero action. Each is typed twice, as the stored
// count of 2 shows, while the unbound 0x44 is typed once: "AABBCCD".
TEST_F(TextFieldEdit, BindingsRepeatTheirActionsForEachKeyOfTheRange) {
  make(nullptr);
  const uint8_t twice[] = {KX_TF_INSERT, KX_TF_INSERT, 0, KX_TF_INSERT};
  ASSERT_TRUE(KX_tf_bind_keys(0x41, 3, twice, 4));
  keys({0x41, 0x42, 0x43, 0x44});
  EXPECT_EQ(text(), "AABBCCD");
  const tf_key_binding* b = KX_tf_find_binding(0x42);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->count, 2);
}

// On an empty field the line-end action ends the key, so the insert after it never runs. Once "a"
// is there, both actions run and "z" is appended.
TEST_F(TextFieldEdit, ActionsThatNeedTextEndTheKeyOnAnEmptyField) {
  make(nullptr);
  const uint8_t actions[] = {KX_TF_LINE_END, KX_TF_INSERT};
  ASSERT_TRUE(KX_tf_bind_keys('z', 1, actions, 2));
  KX_tf_key(&field, 'z');
  EXPECT_EQ(text(), "");
  KX_tf_key(&field, 'a');
  KX_tf_key(&field, 'z');
  EXPECT_EQ(text(), "az");
}

// The table holds 256 keys. A count of 256 with the defaults present, a negative count, and a
// range running past the 32-bit top from 0xFFFFFFF0 are each refused with one error message.
TEST_F(TextFieldEdit, TheBindingTableRefusesCountsAndEntriesBeyondItsSize) {
  make(nullptr);
  const int32_t defaults = KX_tf_get_binding_count();
  const uint8_t insert[] = {KX_TF_INSERT};
  EXPECT_FALSE(KX_tf_bind_keys(0x1000, 256, insert, 1));
  EXPECT_FALSE(KX_tf_bind_keys(0x1000, -1, insert, 1));
  EXPECT_FALSE(KX_tf_bind_keys(0xFFFFFFF0u, 20, insert, 1));
  EXPECT_EQ(take_errors().size(), 3u);
  // Exactly fills the table: the defaults plus 256 - defaults new keys make 256.
  EXPECT_TRUE(KX_tf_bind_keys(0x1000, 256 - defaults, insert, 1));
  EXPECT_EQ(KX_tf_get_binding_count(), 256);
  // A full table refuses a new key with a message; keys bound already rebind.
  EXPECT_FALSE(KX_tf_bind_keys(0x2000, 1, insert, 1));
  EXPECT_EQ(take_errors().size(), 1u);
  EXPECT_EQ(KX_tf_get_binding_count(), 256);
  const uint8_t left[] = {KX_TF_LEFT};
  EXPECT_TRUE(KX_tf_bind_keys(0x1000, 10, left, 1));
  EXPECT_EQ(KX_tf_find_binding(0x1009)->actions[0], KX_TF_LEFT);
  // The last key of the filled range is 0x1000 + (256 - defaults) - 1, and it is still bound after
  // the rebinding of the first ten.
  EXPECT_NE(KX_tf_find_binding(0x1000 + 255 - static_cast<uint32_t>(defaults)), nullptr);
}

// Refused inserts: a position past the 3 characters, a negative position, null characters, a zero
// count, and a count beyond max_length 10. Deletes run backwards from a position: (2, 9) removes
// the 2 characters before position 2.
TEST_F(TextFieldEdit, InsertAndDeleteRefuseWhatFallsOutsideTheText) {
  make("abc", 10);
  EXPECT_FALSE(KX_tf_insert_chars(&field, 4, "x", 1));
  EXPECT_FALSE(KX_tf_insert_chars(&field, -1, "x", 1));
  EXPECT_FALSE(KX_tf_insert_chars(&field, 0, nullptr, 1));
  EXPECT_FALSE(KX_tf_insert_chars(&field, 0, "x", 0));
  EXPECT_FALSE(KX_tf_insert_chars(&field, 0, "x", INT32_MAX));
  EXPECT_FALSE(KX_tf_delete_chars(&field, 4, 1));
  EXPECT_FALSE(KX_tf_delete_chars(&field, 0, 1));
  EXPECT_FALSE(KX_tf_delete_chars(&field, 2, -5));
  EXPECT_TRUE(KX_tf_delete_chars(&field, 2, 9));  // limited to the position
  EXPECT_EQ(text(), "c");
  // Position 1 is the end of the one-character text "c", so appending there is accepted.
  EXPECT_TRUE(KX_tf_insert_chars(&field, 1, "de", 2));
  EXPECT_EQ(text(), "cde");
}

// With the input flag set, focus_in records the field as the root's edit target and highlights it.
// Keys given to the root then reach this field until focus_out clears the target.
TEST_F(TextFieldEdit, KeysOfTheFocusedFieldComeThroughItsCrt) {
  make(nullptr);
  field.rec->f.input = 1;
  KX_tf_focus_in(&field);
  EXPECT_EQ(root->edit.field, &field);
  EXPECT_EQ(field.rec->layout->highlight, 1);
  KX_field_key_input(root, 'q', 0);
  EXPECT_EQ(text(), "q");
  KX_tf_focus_out(&field);
  EXPECT_EQ(root->edit.field, nullptr);
  EXPECT_EQ(reports(), (lines{"event:TEXT_FIELD_FOCUS_IN||tf", "trace:== USER INPUT ==> \n",
                              "event:TEXT_FIELD_KEY||tf|113", "event:TEXT_FIELD_FOCUS_OUT||tf"}));
}

// Two Text Fields and an Input Field on one frame, for the focus moving
// between them.
class TextFieldFocus : public TextFieldEdit {
 protected:
  void make_three(uint8_t modal) {
    // Fresh objects each call, because the modal test loads the frame twice in one test.
    field = tf_object{};
    second = tf_object{};
    // The Input Field has one text item with template "XXXX" and length 4. The case is held in a
    // member so its buffers outlive the loaded frame.
    input_case = std::make_unique<field_case>(std::vector<field_item>{template_item("XXXX", 4, 0, KX_ITEM_TEXT)}, 4);
    field_case& input = *input_case;
    input.style.modal = modal;
    // Both Text Fields take input, so either can take the focus.
    for (tf_desc* d : {&desc, &second_desc}) {
      d->head.receive_period = 1;
      d->head.box[1] = d->head.box[3] = 1000;
      d->f.editable = 1;
      d->f.input = 1;
      d->f.font_row = -1;
      d->max_length = 100;
    }
    desc.head.name = "tf";
    second_desc.head.name = "tf2";
    load([&] {
      KX_tf_init(&field, &desc);
      KX_end_object_gnode();
      KX_tf_init(&second, &second_desc);
      KX_end_object_gnode();
      KX_input_field_create(&input.field, &input.desc, input.text.get(), input.recall.get(), input.format.get(),
                            nullptr);
      add_static(1);
      KX_end_object_gnode();
    });
    clear_reports();
  }
  tf_desc second_desc{};
  tf_object second{};
  std::unique_ptr<field_case> input_case;
};

// Moving the focus to the second field reports the first losing it before the second gains it, and
// the highlight moves with it.
TEST_F(TextFieldFocus, AFieldTakingTheFocusReportsTheOtherLosingIt) {
  make_three(0);
  KX_tf_focus_in(&field);
  KX_tf_focus_in(&second);
  EXPECT_EQ(root->edit.field, &second);
  EXPECT_EQ(field.rec->layout->highlight, 0);
  EXPECT_EQ(second.rec->layout->highlight, 1);
  EXPECT_EQ(reports(), (lines{"event:TEXT_FIELD_FOCUS_IN||tf", "event:TEXT_FIELD_FOCUS_OUT||tf",
                              "event:TEXT_FIELD_FOCUS_IN||tf2"}));
}

// A modal Input Field keeps the focus and its highlight: "tf" gets neither and nothing is
// reported. A field that is not modal yields both, and only "tf"'s focus-in is reported.
TEST_F(TextFieldFocus, OnlyAModalInputFieldKeepsTheFocus) {
  for (uint8_t modal : {1, 0}) {
    SCOPED_TRACE(modal ? "modal" : "not modal");
    make_three(modal);
    field_case& input = *input_case;
    KX_field_begin_input(&input.field, 0);
    ASSERT_EQ(root->edit.field, &input.field);
    KX_tf_focus_in(&field);
    EXPECT_EQ(root->edit.field, modal ? static_cast<gobject*>(&input.field) : &field);
    EXPECT_EQ(input.field.dialog.highlighted, modal);
    EXPECT_EQ(field.rec->layout->highlight, 1 - modal);
    EXPECT_EQ(reports(), modal ? lines{} : lines{"event:TEXT_FIELD_FOCUS_IN||tf"});
    // Clears the focus target and removes the loaded frame, so the second pass loads again with no
    // field focused.
    root->edit.field = nullptr;
    KX_remove_named_frame("", "INSTR");
  }
}

}  // namespace
