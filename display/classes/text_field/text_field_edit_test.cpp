// Keys on a Text Field: the tables that decide what a key does, the text
// buffer growing and shrinking by blocks, and the line-relative caret moves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/classes/field/field_edit.h"
#include "display/classes/text_field/text_field.h"
#include "display/model/node_tree.h"
#include "display/test_support/instrument_panel_test_support.h"
#include "support/util/mem.h"

namespace {

using lines = std::vector<std::string>;

class TextFieldEdit : public InstrumentTest {
 protected:
  void SetUp() override {
    InstrumentTest::SetUp();
    KX_tf_reset_for_tests();
  }
  void TearDown() override {
    KX_tf_reset_for_tests();
    KX_tf_key_hook = nullptr;
    InstrumentTest::TearDown();
  }
  // Loads a field "tf" holding text (or no text when null).
  void make(const char* text, int32_t max_length = 1000, int32_t multi_line = 1) {
    desc.head.name = "tf";
    desc.head.receive_period = 1;
    desc.head.box[1] = desc.head.box[3] = 1000;
    desc.f.box[0] = 100, desc.f.box[1] = 600, desc.f.box[2] = 100, desc.f.box[3] = 600;
    desc.f.editable = 1;
    desc.f.multi_line = multi_line;
    desc.f.font_row = -1;
    desc.text = text;
    desc.length = text ? static_cast<int32_t>(strlen(text)) + 1 : 0;
    desc.max_length = max_length;
    load([&] {
      KX_tf_init(&field, &desc);
      KX_end_object_gnode();
    });
    clear_reports();
  }
  void keys(std::initializer_list<int32_t> ks) {
    for (int32_t k : ks) KX_tf_key(&field, k);
  }
  std::string text() const { return field.rec && field.rec->text ? field.rec->text : ""; }
  int32_t caret() const { return field.rec->f.caret; }
  tf_desc desc{};
  tf_object field{};
};

TEST_F(TextFieldEdit, AnUnboundUnmaskedKeyReportsThenTypesItsCharacter) {
  make(nullptr);
  KX_tf_key(&field, 0x61);
  EXPECT_EQ(text(), "a");
  EXPECT_EQ(field.rec->length, 2);
  EXPECT_EQ(caret(), 1);
  EXPECT_EQ(reports(), (lines{"trace:== USER INPUT ==> \n", "event:TEXT_FIELD_KEY||tf|97"}));
}

TEST_F(TextFieldEdit, AKeysymWithLowByteZeroTypesNothing) {
  make("ab");
  field.rec->f.caret = 1;
  KX_tf_key(&field, 0x100);
  KX_tf_key(&field, 0x1000);
  EXPECT_EQ(text(), "ab");
  EXPECT_EQ(field.rec->length, 3);
  EXPECT_EQ(caret(), 1);
}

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
  tf_key_mask masks[] = {{'a', 0, 1}, {'b', 1, 0}, {'c', 0, 0}};
  KX_tf_set_key_mask_table(masks);
  KX_tf_set_key_mask_count(3);
  keys({'a', 'b', 'c', 'd'});
  EXPECT_EQ(text(), "bd");
  EXPECT_EQ(reports(), (lines{"trace:== USER INPUT ==> \n", "event:TEXT_FIELD_KEY||tf|97",
                              "trace:== USER INPUT ==> \n", "event:TEXT_FIELD_KEY||tf|100"}));
  KX_tf_set_key_mask_table(nullptr);
  KX_tf_set_key_mask_count(0);
}

TEST_F(TextFieldEdit, AFieldThatIsNotEditableIgnoresKeysSilently) {
  make("x");
  field.rec->f.editable = 0;
  keys({'a', 0xFF08});
  EXPECT_EQ(text(), "x");
  EXPECT_TRUE(reports().empty());
}

TEST_F(TextFieldEdit, TheBufferGrowsAndShrinksByWholeBlocks) {
  make(std::string(127, 'x').c_str());
  field.rec->f.caret = 127;
  // Once through first, so that what measuring keeps for later is there.
  keys({'y', 0xFF08});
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

TEST_F(TextFieldEdit, TheBindingTableRefusesCountsAndEntriesBeyondItsSize) {
  make(nullptr);
  const int32_t defaults = KX_tf_get_binding_count();
  const uint8_t insert[] = {KX_TF_INSERT};
  EXPECT_FALSE(KX_tf_bind_keys(0x1000, 256, insert, 1));
  EXPECT_FALSE(KX_tf_bind_keys(0x1000, -1, insert, 1));
  EXPECT_FALSE(KX_tf_bind_keys(0xFFFFFFF0u, 20, insert, 1));
  EXPECT_EQ(take_errors().size(), 3u);
  EXPECT_TRUE(KX_tf_bind_keys(0x1000, 256 - defaults, insert, 1));
  EXPECT_EQ(KX_tf_get_binding_count(), 256);
  // A full table refuses a new key with a message; keys bound already rebind.
  EXPECT_FALSE(KX_tf_bind_keys(0x2000, 1, insert, 1));
  EXPECT_EQ(take_errors().size(), 1u);
  EXPECT_EQ(KX_tf_get_binding_count(), 256);
  const uint8_t left[] = {KX_TF_LEFT};
  EXPECT_TRUE(KX_tf_bind_keys(0x1000, 10, left, 1));
  EXPECT_EQ(KX_tf_find_binding(0x1009)->actions[0], KX_TF_LEFT);
  EXPECT_NE(KX_tf_find_binding(0x1000 + 255 - static_cast<uint32_t>(defaults)), nullptr);
}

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
  EXPECT_TRUE(KX_tf_insert_chars(&field, 1, "de", 2));
  EXPECT_EQ(text(), "cde");
}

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

}  // namespace
