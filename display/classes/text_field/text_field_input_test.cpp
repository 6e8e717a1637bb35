// A Text Field on the display's CRT, driven the way a user drives it: a
// press of the pointer takes the focus and places the caret, keys then reach
// the field through the CRT's key input, and what each does is reported in
// order.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "display/classes/field/field_edit.h"
#include "display/classes/text_field/text_field_private.h"
#include "display/model/frame_template.h"
#include "display/classes/text_field/text_field.h"
#include "display/input/pointer_input.h"
#include "display/model/node_tree.h"
#include "display/test_support/instrument_panel_test_support.h"
#include "display/test_support/probe_panel_test_support.h"
#include "graphics/kxgl/font_manager.h"
#include "graphics/port/font_front.h"
#include "support/util/mem.h"

namespace {

using lines = std::vector<std::string>;

// The generator gives a field its box as its input area.
const input_area field_area[] = {{KX_AREA_RECTANGLE, {100, 100, 600, 600}}, {KX_AREA_END, {}}};

class TextFieldInput : public InstrumentTest {
 protected:
  void SetUp() override {
    InstrumentTest::SetUp();
    KX_tf_reset_for_tests();
    font_id = KX_font_id_by_name(KXGL_DEFAULT_FONT_NAME);
    fonts[0] = {"default", static_cast<int16_t>(font_id)};
    frame_template& t = instrument_frame_template();
    t.fonts = fonts;
    t.font_count = 1;
  }
  void TearDown() override {
    KX_tf_reset_for_tests();
    InstrumentTest::TearDown();
  }
  // A field over (100, 100) - (600, 600) of the frame, in the frame's font.
  void make(const char* text, int32_t multi_line = 1, int32_t input = 1, uint8_t caret_shown = 1) {
    desc.head = object_head("tf", 0, 1000, 0, 1000, field_area);
    desc.f.box[0] = 100, desc.f.box[1] = 600, desc.f.box[2] = 100, desc.f.box[3] = 600;
    desc.f.editable = 1;
    desc.f.multi_line = multi_line;
    desc.f.input = input;
    desc.f.caret_shown = caret_shown;
    desc.f.auto_scroll = 1;
    desc.f.font_row = 0;
    desc.text = text;
    desc.length = text ? static_cast<int32_t>(strlen(text)) + 1 : 0;
    desc.max_length = 100;
    load([&] {
      KX_tf_init(&field, &desc);
      KX_end_object_gnode();
    });
    KX_init_input_context(root);
    redraw(root);
    clear_reports();
  }
  // A press and release of SELECT at a point of the frame.
  void click(float x, float y) {
    int px = 0, py = 0;
    probe_pixel(&field, x, y, &px, &py);
    KX_pointer_button_event(root, 1, px, py, 2);
    KX_pointer_button_event(root, 0, px, py, 2);
  }
  // The frame's point at a pixel of the field's text area (from its left
  // edge, and down from its top edge).
  void click_text(float right, float down) {
    const tf_layout* L = field.rec->layout;
    const float px = static_cast<float>(L->text_area[0]) + right;
    const float py = static_cast<float>(L->text_area[3]) - down;
    // The frame maps its window onto the CRT's pixels one to one but for
    // scale: back through the object's matrix.
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    probe_pixel(&field, 0, 0, &x0, &y0);
    probe_pixel(&field, 1000, 1000, &x1, &y1);
    const float sx = 1000.0f / static_cast<float>(x1 - x0), sy = 1000.0f / static_cast<float>(y1 - y0);
    click((px - static_cast<float>(x0)) * sx, (py - static_cast<float>(y0)) * sy);
  }
  void key(int32_t keysym) { KX_field_key_input(root, keysym, 0); }
  std::string text() const { return field.rec && field.rec->text ? field.rec->text : ""; }
  float width(const char* s) {
    KX_tf_select_font(&field, nullptr, nullptr);
    return static_cast<float>(KX_text_width(s));
  }
  int32_t font_id = -1;
  frame_font_row fonts[1] = {};
  tf_desc desc{};
  tf_object field{};
};

TEST_F(TextFieldInput, TheFramesFontMeasuresTheText) {
  ASSERT_GE(font_id, 0);
  make("ab\ncd");
  float cw = 0, lh = 0;
  KX_tf_select_font(&field, &cw, &lh);
  EXPECT_GT(cw, 0);
  EXPECT_GT(lh, 0);
  const tf_layout* L = field.rec->layout;
  EXPECT_GT(width("ab"), width("a"));
  EXPECT_FLOAT_EQ(L->text_width, width("ab"));
  EXPECT_FLOAT_EQ(L->text_height, 2 * lh);
  EXPECT_EQ(L->line_count, 2);
}

TEST_F(TextFieldInput, AClickTakesTheFocusAndPutsTheCaretBeforeTheCharacterUnderIt) {
  make("abcd\nefgh");
  float lh = 0;
  KX_tf_select_font(&field, nullptr, &lh);
  ASSERT_GT(lh, 0);
  // Inside the third character of the second line: the caret goes before it.
  const float x = width("ef") + (width("efg") - width("ef")) / 2;
  click_text(x, lh * 1.5f);
  EXPECT_EQ(root->edit.field, &field);
  EXPECT_EQ(field.rec->layout->highlight, 1);
  EXPECT_EQ(field.rec->f.caret, 7);
  EXPECT_FLOAT_EQ(field.rec->layout->caret_x, width("ef"));
  EXPECT_FLOAT_EQ(field.rec->layout->caret_y, lh);
  EXPECT_EQ(reports(), lines{"event:TEXT_FIELD_FOCUS_IN||tf"});
  clear_reports();

  // Typing goes where the caret is, each key reported as it is typed.
  key('X');
  EXPECT_EQ(text(), "abcd\nefXgh");
  EXPECT_EQ(reports(), (lines{"trace:== USER INPUT ==> \n", "event:TEXT_FIELD_KEY||tf|88"}));
  clear_reports();
  // Return breaks the line in a multi-line field.
  key(0xFF0D);
  EXPECT_EQ(text(), "abcd\nefX\ngh");
  EXPECT_EQ(field.rec->f.caret, 9);
  EXPECT_FLOAT_EQ(field.rec->layout->caret_y, 2 * lh);
  EXPECT_FLOAT_EQ(field.rec->layout->caret_x, 0);
  EXPECT_EQ(reports(), (lines{"trace:== USER INPUT ==> \n", "event:TEXT_FIELD_KEY||tf|65293"}));

  // Far right of the first line: the caret goes to its end.
  click_text(400, lh * 0.5f);
  EXPECT_EQ(field.rec->f.caret, 4);
  EXPECT_FLOAT_EQ(field.rec->layout->caret_x, width("abcd"));
}

TEST_F(TextFieldInput, ReturnInASingleLineFieldIsReportedButBreaksNothing) {
  make("ab", 0);
  click_text(200, 2);
  clear_reports();
  key(0xFF0D);
  EXPECT_EQ(text(), "ab");
  EXPECT_EQ(reports(), (lines{"trace:== USER INPUT ==> \n", "event:TEXT_FIELD_KEY||tf|65293"}));
}

TEST_F(TextFieldInput, AFieldWithoutCaretTakesTheFocusButKeepsItsCaret) {
  make("abcd", 1, 1, 0);
  field.rec->f.caret = 4;
  click_text(1, 2);
  EXPECT_EQ(root->edit.field, &field);
  EXPECT_EQ(field.rec->f.caret, 4);
  EXPECT_EQ(reports(), lines{"event:TEXT_FIELD_FOCUS_IN||tf"});
}

TEST_F(TextFieldInput, AFieldThatTakesNoInputLetsThePointerPlaceItsCaretWithoutTheFocus) {
  make("abcd", 1, 0, 1);
  field.rec->f.caret = 4;
  click_text(width("a") + 1, 2);
  EXPECT_EQ(root->edit.field, nullptr);
  EXPECT_EQ(field.rec->f.caret, 1);
  EXPECT_EQ(reports(), lines{});
}

TEST_F(TextFieldInput, MaskedKeysOnlyReportOrOnlyAct) {
  make("");
  click_text(1, 2);
  clear_reports();
  // 'a' is only reported, 'b' only acts, 'c' does both.
  auto* table = static_cast<tf_key_mask*>(mem_alloc(2 * sizeof(tf_key_mask)));
  table[0] = {'a', 0, 1};
  table[1] = {'b', 1, 0};
  KX_tf_set_key_mask_table(table);
  KX_tf_set_key_mask_count(2);
  for (int32_t k : {'a', 'b', 'c'}) key(k);
  EXPECT_EQ(text(), "bc");
  EXPECT_EQ(reports(), (lines{"trace:== USER INPUT ==> \n", "event:TEXT_FIELD_KEY||tf|97", "trace:== USER INPUT ==> \n",
                              "event:TEXT_FIELD_KEY||tf|99"}));
  // A field that is not editable ignores every key, and reports none.
  clear_reports();
  field.rec->f.editable = 0;
  key('c');
  EXPECT_EQ(text(), "bc");
  EXPECT_EQ(reports(), lines{});
}

}  // namespace
