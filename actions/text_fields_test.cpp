// The Text Field routines on fields of the instrument frame: attribute lists
// in and out, focus, inserting and replacing text, and the key tables.
#include "actions/text_fields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "actions/actions.h"
#include "actions/core/dispatch.h"
#include "actions/core/routine_test_support.h"
#include "display/classes/field/field_edit.h"
#include "display/classes/text_field/text_field.h"
#include "display/classes/text_field/text_field_test_support.h"
#include "display/model/crt_record.h"
#include "display/model/frame_template.h"
#include "display/model/named_attr.h"
#include "display/model/node_tree.h"
#include "display/test_support/instrument_panel_test_support.h"
#include "display/update/redraw.h"
#include "graphics/gil/gil.h"
#include "graphics/port/font_front.h"
#include "kernel/main/runtime_flags.h"

namespace {

using lines = std::vector<std::string>;

// Colour names bound to run-time colour indexes, and the frame's rows of them.
Frame_Color frame_colors[] = {
    {0, 0, 0, 0, 10}, {255, 0, 0, 0, 11}, {0, 255, 0, 0, 12}, {0, 0, 255, 0, 13},
};

// Binds the colour names to run-time indexes 11, 12 and 13, which are the last fields of frame
// rows 1, 2 and 3; so "red" becomes row 1, "green" row 2 and "blue" row 3, while "unshown" has an
// index no row holds.
class TextFieldRoutines : public RoutineTest<InstrumentTest> {
 protected:
  void SetUp() override {
    RoutineTest::SetUp();
    // The Text Field state, including the key mask and binding tables every field shares, is reset
    // before and after each test; the mask tests count entries from an empty table.
    KX_tf_reset_for_tests();
    KX_named_tables_reset_for_tests();
    KX_named_table_add("red", 11, NAMED_COLORS);
    KX_named_table_add("green", 12, NAMED_COLORS);
    KX_named_table_add("blue", 13, NAMED_COLORS);
    KX_named_table_add("unshown", 40, NAMED_COLORS);  // in no row of the frame
    frame_template& t = instrument_frame_template();
    t.colors = frame_colors;
    // All four rows are shown, row 0 included, so a row number is an index into frame_colors.
    t.color_count = 4;
  }
  // The frame template is shared, so tests that point it at local arrays reset those pointers
  // themselves.
  void TearDown() override {
    KX_named_tables_reset_for_tests();
    KX_tf_reset_for_tests();
    RoutineTest::TearDown();
  }
  // Loads "tf" (and "tf2", empty) into "INSTR".
  void make(const char* text, int32_t max_length = 1000, int32_t input = 1) {
    // "tf" gets the given text, maximum length and input flag; "tf2" always starts with no text, a
    // maximum of 1000 and input on.
    tf_test_describe(field.get(), "tf", text, max_length, input);
    tf_test_describe(field2.get(), "tf2", nullptr, 1000, 1);
    load([&] {
      tf_test_create(field.get());
      KX_end_object_gnode();
      tf_test_create(field2.get());
      KX_end_object_gnode();
    });
    take_errors();
    clear_reports();
    captured_traces.clear();
  }
  // A field with no text holds a null pointer, as after setting a null text; this turns it into ""
  // for comparisons.
  std::string text() const {
    const char* t = tf_test_text(field.get());
    return t ? t : "";
  }
  int32_t caret() const { return tf_test_get(field.get(), tf_test_word::caret); }
  // Whether a full redraw of the field was asked for since the last look;
  // the whole path is cleared, or a repeated request would stop short.
  bool redraw_asked() {
    // The full-redraw flag is read from the field's node, then the draw and dirty flags are
    // cleared on the node and every parent up to the root.
    gnode* node = tf_test_node(field.get());
    const bool asked = node->draw_flags & KX_DRAW_FULL_REDRAW;
    for (gnode* n = node; n; n = n->parent) {
      n->draw_flags = n->draw_flags_next = 0;
      n->dirty = n->dirty_next = 0;
    }
    return asked;
  }
  // Traces are compared whole, trailing newline included.
  bool traced(const std::string& line) const {
    for (const std::string& t : captured_traces)
      if (t == line) return true;
    return false;
  }
  tf_test_object_ptr field = tf_test_make(), field2 = tf_test_make();
};

TEST_F(TextFieldRoutines, SettingTheTextPutsTheCaretAfterItAndTheLengthCountsItsCharacters) {
  make("old text");
  redraw_asked();
  // Setting a text puts the caret after its last character: "abc" gives caret 3.
  TF_Set_Values("INSTR", "tf", KX_TF_ATTR_TEXT, "abc", 0);
  EXPECT_EQ(text(), "abc");
  EXPECT_EQ(caret(), 3);
  EXPECT_TRUE(redraw_asked());
  int32_t length = -1;
  TF_Get_Values("INSTR", "tf", KX_TF_ATTR_LENGTH, &length, 0);
  EXPECT_EQ(length, 3);

  // Null empties the field; a text longer than the maximum leaves it empty.
  TF_Set_Values("INSTR", "tf", KX_TF_ATTR_TEXT, static_cast<const char*>(nullptr), 0);
  // A null text leaves no text at all and a stored length of 0, not an empty string.
  EXPECT_EQ(tf_test_text(field.get()), nullptr);
  EXPECT_EQ(tf_test_get(field.get(), tf_test_word::length), 0);
  EXPECT_EQ(caret(), 0);
  TF_Get_Values("INSTR", "tf", KX_TF_ATTR_LENGTH, &length, 0);
  EXPECT_EQ(length, 0);
  // The pairs apply in order: "xyz" goes in under the old maximum of 1000, the maximum drops to 2,
  // then "four" (4 characters) is too long and the field is left empty.
  TF_Set_Values("INSTR", "tf", KX_TF_ATTR_TEXT, "xyz", KX_TF_ATTR_MAX_LENGTH, 2, KX_TF_ATTR_TEXT, "four", 0);
  EXPECT_EQ(text(), "");
  EXPECT_EQ(tf_test_get(field.get(), tf_test_word::max_length), 2);
  // A long text takes several blocks and comes back whole.
  const std::string long_text(300, 'q');
  // The maximum is raised in the same list before the text, so the 300 characters fit when the
  // text pair is applied.
  TF_Set_Values("INSTR", "tf", KX_TF_ATTR_MAX_LENGTH, 1000, KX_TF_ATTR_TEXT, long_text.c_str(), 0);
  EXPECT_EQ(text(), long_text);
  EXPECT_STREQ(TF_Get_String_Value("INSTR", "tf", KX_TF_ATTR_TEXT), long_text.c_str());
  EXPECT_EQ(take_errors(), lines{});
}

TEST_F(TextFieldRoutines, TheCaretIsHeldInsideTheText) {
  make("abc");
  // The caret is held to 0 .. length: with "abc", 99 and INT_MAX become 3, and -5 and INT_MIN
  // become 0.
  const struct {
    int32_t given, caret;
  } cases[] = {{99, 3}, {-5, 0}, {2, 2}, {INT_MIN, 0}, {INT_MAX, 3}, {0, 0}};
  for (auto c : cases) {
    TF_Set_Values("INSTR", "tf", KX_TF_ATTR_CARET, c.given, 0);
    EXPECT_EQ(caret(), c.caret) << c.given;
    int32_t read = -1;
    TF_Get_Values("INSTR", "tf", KX_TF_ATTR_CARET, &read, 0);
    EXPECT_EQ(read, c.caret);
  }
}

TEST_F(TextFieldRoutines, ColourNamesBecomeTheFramesRowsAndUnknownNamesLeaveTheField) {
  make("abc");
  struct colour_case {
    int32_t code;
    tf_test_word word;
  };
  // Each colour code and the field word it fills; the focus colour lands in the border colour
  // word.
  const colour_case cases[] = {
      {KX_TF_ATTR_TEXT_COLOR, tf_test_word::text_color},
      {KX_TF_ATTR_BACKGROUND_COLOR, tf_test_word::background_color},
      {KX_TF_ATTR_TEXT_COLOR2, tf_test_word::text_color2},
      {KX_TF_ATTR_FOCUS_COLOR, tf_test_word::border_color},
      {KX_TF_ATTR_BORDER_LIGHT, tf_test_word::bevel_light},
      {KX_TF_ATTR_BORDER_DARK, tf_test_word::bevel_dark},
      {KX_TF_ATTR_BAR_TROUGH, tf_test_word::trough_color},
      {KX_TF_ATTR_BAR_LIGHT, tf_test_word::bar_light},
      {KX_TF_ATTR_BAR_DARK, tf_test_word::bar_dark},
  };
  for (const colour_case& c : cases) {
    SCOPED_TRACE(c.code);
    // The word is zeroed first, so reading 3 proves "blue" was written as row 3.
    tf_test_set(field.get(), c.word, 0);
    TF_Set_Values("INSTR", "tf", c.code, "blue", 0);
    EXPECT_EQ(tf_test_get(field.get(), c.word), 3);
    TF_Set_Values("INSTR", "tf", c.code, "no such colour", 0);
    // An unknown name and a null name both leave the previous row, 3, in place.
    EXPECT_EQ(tf_test_get(field.get(), c.word), 3);
    TF_Set_Values("INSTR", "tf", c.code, static_cast<const char*>(nullptr), 0);
    EXPECT_EQ(tf_test_get(field.get(), c.word), 3);
    TF_Set_Values("INSTR", "tf", c.code, "green", 0);
    EXPECT_EQ(tf_test_get(field.get(), c.word), 2);
  }
  // Codes 6 and 28 take no value: the next argument is the next code.
  TF_Set_Values("INSTR", "tf", 6, KX_TF_ATTR_BACKGROUND_COLOR, "red", 0);
  // Code 6 takes no value, so KX_TF_ATTR_BACKGROUND_COLOR is read as the next code and "red" as
  // its value, giving row 1.
  EXPECT_EQ(tf_test_get(field.get(), tf_test_word::background_color), 1);
  // The length code takes no value, so 31 is read as the next code; 31 is past the integer codes
  // and takes none either, so KX_TF_ATTR_TEXT_COLOR and "red" follow, and the text is untouched.
  TF_Set_Values("INSTR", "tf", KX_TF_ATTR_LENGTH, 31, KX_TF_ATTR_TEXT_COLOR, "red", 0);
  EXPECT_EQ(tf_test_get(field.get(), tf_test_word::text_color), 1);
  EXPECT_EQ(text(), "abc");
}

TEST_F(TextFieldRoutines, IntegerCodesAreStoredAndBytesKeepTheirLowEightBits) {
  make("abc");
  struct int_case {
    int32_t code, value, stored;
  };
  // Most codes store the whole int, INT_MIN and negatives included; the byte-sized ones keep the
  // low eight bits: 0x101 becomes 1 and 0x2FF becomes 255.
  const int_case cases[] = {
      {KX_TF_ATTR_BACKGROUND, 0x101, 1}, {KX_TF_ATTR_FOCUS_WIDTH, 4, 4},  {KX_TF_ATTR_BORDER_WIDTH, -3, -3},
      {KX_TF_ATTR_SCROLL_BARS, 2, 2},    {KX_TF_ATTR_BAR_BEVEL, 7, 7},    {KX_TF_ATTR_HBAR_PLACE, 9, 9},
      {KX_TF_ATTR_VBAR_PLACE, 1, 1},     {KX_TF_ATTR_HBAR, 0x2FF, 255},   {KX_TF_ATTR_VBAR, 1, 1},
      {KX_TF_ATTR_EDITABLE, 0, 0},       {KX_TF_ATTR_CARET_SHOWN, 1, 1},  {KX_TF_ATTR_FURTHER, 200, 200},
      {KX_TF_ATTR_MAX_LENGTH, 77, 77},   {KX_TF_ATTR_AUTO_SCROLL, 0, 0},  {KX_TF_ATTR_MULTI_LINE, INT_MIN, INT_MIN},
  };
  for (const int_case& c : cases) {
    SCOPED_TRACE(c.code);
    TF_Set_Values("INSTR", "tf", c.code, c.value, 0);
    // The read is seeded with 12345, so a get that writes nothing shows.
    int32_t read = 12345;
    TF_Get_Values("INSTR", "tf", c.code, &read, 0);
    EXPECT_EQ(read, c.stored);
  }
  // The focus width is kept in the border width word and the border width in the bevel width word.
  EXPECT_EQ(tf_test_get(field.get(), tf_test_word::border_width), 4);
  EXPECT_EQ(tf_test_get(field.get(), tf_test_word::bevel_width), -3);
  EXPECT_EQ(tf_test_get(field.get(), tf_test_word::hbar), 255);
  EXPECT_EQ(tf_test_get(field.get(), tf_test_word::max_length), 77);
  // Several in one list, and a code the field does not know in between.
  TF_Set_Values("INSTR", "tf", KX_TF_ATTR_FOCUS_WIDTH, 2, 99, KX_TF_ATTR_BAR_BEVEL, 3, 0);
  // Code 99 takes no value, so KX_TF_ATTR_BAR_BEVEL is read as the next code and both widths are
  // set around it.
  EXPECT_EQ(tf_test_get(field.get(), tf_test_word::border_width), 2);
  EXPECT_EQ(tf_test_get(field.get(), tf_test_word::bar_bevel_width), 3);
  EXPECT_EQ(text(), "abc");
}

TEST_F(TextFieldRoutines, ListsLongerThanTheirRoomKeepTheirFirstCodesAndWarn) {
  make("abc");
  // One pair more than the 64 the list has room for.
  constexpr size_t n = KX_TF_MAX_ATTRS + 1;
  const int32_t code = KX_TF_ATTR_FOCUS_WIDTH;
  // The i-th pair sets the width i.
  [&]<size_t... I>(std::index_sequence<I...>) {
    // The index pack is expanded into a flat argument list code, 0, code, 1, ... code, 64,
    // followed by the closing 0.
    std::apply([](auto... pairs) { TF_Set_Values("INSTR", "tf", pairs..., 0); },
               std::tuple_cat(std::make_tuple(code, static_cast<int32_t>(I))...));
  }(std::make_index_sequence<n>{});
  // Pairs 0 to 63 are applied and the 65th is never read, so the last width set is 63, which is n
  // - 2.
  EXPECT_EQ(tf_test_get(field.get(), tf_test_word::border_width), static_cast<int32_t>(n) - 2);
  EXPECT_EQ(take_errors(), lines{"Run warning : TF_Set_Values: more than 64 attributes, the rest are ignored\n"});

  // Every slot starts at -1, so a slot that is never written shows.
  int32_t widths[n];
  std::fill(std::begin(widths), std::end(widths), -1);
  [&]<size_t... I>(std::index_sequence<I...>) {
    std::apply([](auto... pairs) { TF_Get_Values("INSTR", "tf", pairs..., 0); },
               std::tuple_cat(std::make_tuple(code, &widths[I])...));
  }(std::make_index_sequence<n>{});
  // Each of the first 64 addresses receives the width as it stands, 63.
  EXPECT_EQ(widths[0], static_cast<int32_t>(n) - 2);
  EXPECT_EQ(widths[n - 2], static_cast<int32_t>(n) - 2);
  EXPECT_EQ(widths[n - 1], -1) << "the address past the room is not written";
  EXPECT_EQ(take_errors(), lines{"Run warning : TF_Get_Values: more than 64 attributes, the rest are ignored\n"});
}

TEST_F(TextFieldRoutines, AFontOfTheFramesTableBecomesTheFieldsRowAndResetsTheCaret) {
  const int32_t id = KX_font_id_by_name("TQXInternalDefaultFont");
  ASSERT_GE(id, 0) << "the test panel's graphics system has its default fonts";
  frame_font_row fonts[] = {{"other", static_cast<int16_t>(id + 100)}, {"default", static_cast<int16_t>(id)}};
  frame_template& t = instrument_frame_template();
  t.fonts = fonts;
  t.font_count = 1;
  make("abc");
  // A font the frame does not hold, or no font at all, changes nothing.
  tf_test_set(field.get(), tf_test_word::caret, 2);
  // Only row 0 is visible and its id differs from the named font, so the name is not found; a null
  // name is not found either, and the font row stays -1 with the caret still at 2.
  TF_Set_Values("INSTR", "tf", KX_TF_ATTR_FONT, "TQXInternalDefaultFont", KX_TF_ATTR_FONT,
                static_cast<const char*>(nullptr), 0);
  EXPECT_EQ(tf_test_get(field.get(), tf_test_word::font_row), -1);
  EXPECT_EQ(caret(), 2);
  t.font_count = 2;
  // With both rows visible the font is found at row 1; changing the font puts the caret and its x
  // position back to 0.
  TF_Set_Values("INSTR", "tf", KX_TF_ATTR_FONT, "TQXInternalDefaultFont", 0);
  EXPECT_EQ(tf_test_get(field.get(), tf_test_word::font_row), 1);
  EXPECT_EQ(caret(), 0);
  EXPECT_EQ(tf_test_caret_x(field.get()), 0);
  // The local rows go out of scope when the test ends, so the shared template is pointed away from
  // them.
  t.fonts = nullptr;
  t.font_count = 0;
}

TEST_F(TextFieldRoutines, GettingValuesWidensBytesSkipsNullAddressesAndCopiesTheText) {
  make("line one\nline two");
  // 250 is stored in a byte word and comes back widened to an int.
  tf_test_set(field.get(), tf_test_word::further, 250);
  int32_t further = 0, caret_seen = -1, length = -1;
  char buffer[64];
  memset(buffer, 'x', sizeof buffer);
  // The colour codes take no address: the next argument is the next code.
  TF_Get_Values("INSTR", "tf", KX_TF_ATTR_FURTHER, &further, KX_TF_ATTR_TEXT_COLOR, KX_TF_ATTR_CARET,
                static_cast<int32_t*>(nullptr), KX_TF_ATTR_LENGTH, &length, KX_TF_ATTR_TEXT, buffer, 0);
  // The text colour code takes no address, so KX_TF_ATTR_CARET is read as the next code; its null
  // address is skipped, leaving caret_seen at -1.
  EXPECT_EQ(further, 250);
  EXPECT_EQ(caret_seen, -1);
  // "line one\nline two" has 8 + 1 + 8 = 17 characters.
  EXPECT_EQ(length, 17);
  EXPECT_STREQ(buffer, "line one\nline two");
  // The text and its zero byte fill buffer[0..17]; buffer[18] keeps its 'x'.
  EXPECT_EQ(buffer[18], 'x') << "nothing written past the zero byte";
  // A field without text gives an empty text.
  memset(buffer, 'x', sizeof buffer);
  // A field with no text writes an empty text, and its caret reads 0.
  TF_Get_Values("INSTR", "tf2", KX_TF_ATTR_TEXT, buffer, KX_TF_ATTR_CARET, &caret_seen, 0);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(caret_seen, 0);
  EXPECT_EQ(take_errors(), lines{});
}

TEST_F(TextFieldRoutines, TheStringValueIsTheTextForCode27AndEmptyOtherwise) {
  make("abc");
  // Only code 27 returns text; any other code, or a field without text, gives "".
  EXPECT_STREQ(TF_Get_String_Value("INSTR", "tf", KX_TF_ATTR_TEXT), "abc");
  EXPECT_STREQ(TF_Get_String_Value("INSTR", "tf", KX_TF_ATTR_BACKGROUND), "");
  EXPECT_STREQ(TF_Get_String_Value("INSTR", "tf2", KX_TF_ATTR_TEXT), "") << "a field without text";
  EXPECT_EQ(take_errors(), lines{});
  // A field that does not exist also gives "" but reports an error.
  EXPECT_STREQ(TF_Get_String_Value("INSTR", "nofield", KX_TF_ATTR_TEXT), "");
  EXPECT_FALSE(take_errors().empty());
}

TEST_F(TextFieldRoutines, EachMemberOfACollectionGetsTheWholeList) {
  make("abc");
  Add_To_Collection("both", "INSTR", "tf");
  Add_To_Collection("both", "INSTR", "tf2");
  captured_traces.clear();
  // A frame of "" names the collection; each member's call reads the same pending list, so both
  // fields get all three pairs, and each call is traced with "..." for the list.
  TF_Set_Values("", "both", KX_TF_ATTR_TEXT, "same", KX_TF_ATTR_FOCUS_WIDTH, 6, KX_TF_ATTR_BACKGROUND_COLOR, "red",
                0);
  for (tf_test_object* o : {field.get(), field2.get()}) {
    EXPECT_STREQ(tf_test_text(o), "same");
    EXPECT_EQ(tf_test_get(o, tf_test_word::border_width), 6);
    EXPECT_EQ(tf_test_get(o, tf_test_word::background_color), 1);
  }
  EXPECT_TRUE(traced("TF_Set_Values(\"INSTR\", \"tf\", ...)\n"));
  EXPECT_TRUE(traced("TF_Set_Values(\"INSTR\", \"tf2\", ...)\n"));
}

TEST_F(TextFieldRoutines, APeerSetsAndReadsOneAttributePerCall) {
  make("abc");
  // Called as from a peer, the routine ignores any pending list and applies the single pair its
  // arguments hold: code in the third argument, text in the fourth, integer in the fifth.
  ar_value set_text[] = {{.text = "INSTR"}, {.text = "tf"}, {.i = KX_TF_ATTR_TEXT}, {.text = "peer"}, {.i = 0}};
  KX_call_ar_row(KX_ar_row(AR_TF_Set_Values), set_text, true);
  EXPECT_EQ(text(), "peer");
  ar_value set_width[] = {{.text = "INSTR"}, {.text = "tf"}, {.i = KX_TF_ATTR_FOCUS_WIDTH}, {.text = nullptr}, {.i = 9}};
  KX_call_ar_row(KX_ar_row(AR_TF_Set_Values), set_width, true);
  EXPECT_EQ(tf_test_get(field.get(), tf_test_word::border_width), 9);
  int32_t out = -1;
  // "peer" has 4 characters.
  ar_value get[] = {{.text = "INSTR"}, {.text = "tf"}, {.i = KX_TF_ATTR_LENGTH}, {.out = &out}};
  KX_call_ar_row(KX_ar_row(AR_TF_Get_Values), get, true);
  EXPECT_EQ(out, 4);
  // The text does not fit the peer's one word: it is read as a string value.
  out = -1;
  // A peer's get of the text is dropped before any write, so out keeps -1.
  get[2].i = KX_TF_ATTR_TEXT;
  KX_call_ar_row(KX_ar_row(AR_TF_Get_Values), get, true);
  EXPECT_EQ(out, -1);
}

TEST_F(TextFieldRoutines, FocusGoesOnlyToAFieldThatTakesInput) {
  // The field is loaded with input off, so focus is refused: no edit field is set and nothing is
  // reported, though the call is still traced.
  make("abc", 1000, 0);
  TF_Set_Focus("INSTR", "tf", 1);
  EXPECT_TRUE(traced("TF_Set_Values(\"INSTR\", \"tf\", TRUE)\n"));
  EXPECT_EQ(root->edit.field, nullptr);
  EXPECT_EQ(reports(), lines{});

  // Input is turned on by writing the field's word directly, and focus then reaches tf2 and
  // highlights it.
  tf_test_set(field2.get(), tf_test_word::input, 1);
  TF_Set_Focus("INSTR", "tf2", 1);
  EXPECT_EQ(root->edit.field, tf_test_node(field2.get()));
  EXPECT_EQ(tf_test_get(field2.get(), tf_test_word::highlight), 1);
  captured_traces.clear();
  TF_Set_Focus("INSTR", "tf2", 0);
  EXPECT_TRUE(traced("TF_Set_Values(\"INSTR\", \"tf2\", FALSE)\n"));
  EXPECT_EQ(root->edit.field, nullptr);
  EXPECT_EQ(tf_test_get(field2.get(), tf_test_word::highlight), 0);
  // Focus in and focus out are each reported once, with an empty frame part before the field's
  // name.
  EXPECT_EQ(reports(), (lines{"event:TEXT_FIELD_FOCUS_IN||tf2", "event:TEXT_FIELD_FOCUS_OUT||tf2"}));
  // A field that does not exist reports an error.
  TF_Set_Focus("INSTR", "nofield", 1);
  EXPECT_FALSE(take_errors().empty());
}

TEST_F(TextFieldRoutines, InsertingMovesTheCaretOnlyWhenItIsAtOrAfterThePosition) {
  make("abc", 8);
  struct insert_case {
    const char* what;
    int32_t caret, position;
    const char* text;
    const char* result;
    int32_t caret_after;
    bool redrawn;
  };
  // With a maximum of 8, text goes in when 0 <= position <= length; the caret moves by the text's
  // length only if it is at or after the position (caret 1, position 1, "xy" gives 3; position 2
  // leaves it at 1). Refused cases change nothing and ask no redraw.
  const insert_case cases[] = {
      {"before the caret", 1, 0, "xy", "xyabc", 3, true},
      {"at the caret", 1, 1, "xy", "axybc", 3, true},
      {"after the caret", 1, 2, "xy", "abxyc", 1, true},
      {"at the end", 0, 3, "xy", "abcxy", 0, true},
      {"beyond the end", 1, 4, "xy", "abc", 1, false},
      {"a negative position", 1, -1, "xy", "abc", 1, false},
      {"past the maximum length", 1, 0, "123456", "abc", 1, false},
      {"an empty text", 1, 0, "", "abc", 1, false},
      {"no text", 1, 0, nullptr, "abc", 1, false},
  };
  for (const insert_case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts again from "abc" with its own caret.
    TF_Set_Values("INSTR", "tf", KX_TF_ATTR_TEXT, "abc", KX_TF_ATTR_CARET, c.caret, 0);
    // Clears any redraw request left by the set, so only the insert's own request is seen.
    redraw_asked();
    TF_Insert_Text("INSTR", "tf", c.position, c.text);
    EXPECT_EQ(text(), c.result);
    EXPECT_EQ(caret(), c.caret_after);
    EXPECT_EQ(redraw_asked(), c.redrawn);
  }
  EXPECT_EQ(take_errors(), lines{});
}

TEST_F(TextFieldRoutines, ReplacingTakesTheRangeOutAndPutsTheTextInItsPlace) {
  make("abcdef", 8);
  struct replace_case {
    const char* what;
    int32_t caret, first, last;
    const char* text;
    const char* result;
    int32_t caret_after;
  };
  // first .. last includes both ends. Caret 5, replace 1..2 with "XYZ": 2 out and 3 in gives 6. A
  // caret inside the range goes to the end of the new text. Last is clipped to the text's end.
  // With a maximum of 8, 6 - 1 + 4 = 9 is refused, while "XYZ" gives exactly 8 and moves caret 6
  // to 8.
  const replace_case cases[] = {
      {"inside, caret after the range", 5, 1, 2, "XYZ", "aXYZdef", 6},
      {"caret inside the range goes after the text", 2, 1, 3, "X", "aXef", 2},
      {"caret before the range stays", 0, 1, 2, "XYZ", "aXYZdef", 0},
      {"first after last changes nothing", 4, 3, 1, "XYZ", "abcdef", 4},
      {"a negative first changes nothing", 4, -1, 2, "XYZ", "abcdef", 4},
      {"last beyond the text is its end", 6, 4, INT_MAX, "Z", "abcdZ", 5},
      {"first beyond the text has nothing to replace", 6, 9, 12, "Z", "abcdef", 6},
      {"the maximum length would be passed: nothing is deleted", 6, 0, 0, "XYZW", "abcdef", 6},
      {"exactly the maximum length", 6, 0, 0, "XYZ", "XYZbcdef", 8},
      {"an empty text deletes the range", 6, 0, 2, "", "def", 3},
      {"no text changes nothing", 6, 0, 2, nullptr, "abcdef", 6},
  };
  for (const replace_case& c : cases) {
    SCOPED_TRACE(c.what);
    TF_Set_Values("INSTR", "tf", KX_TF_ATTR_TEXT, "abcdef", KX_TF_ATTR_CARET, c.caret, 0);
    TF_Replace_Text("INSTR", "tf", c.first, c.last, c.text);
    EXPECT_EQ(text(), c.result);
    EXPECT_EQ(caret(), c.caret_after);
    // The stored length word counts the zero byte: "aXYZdef" is 7 characters and gives 8.
    EXPECT_EQ(tf_test_get(field.get(), tf_test_word::length), static_cast<int32_t>(strlen(c.result)) + 1);
  }
}

TEST_F(TextFieldRoutines, MasksMakeKeysOnlyReportOrOnlyAct) {
  make(nullptr);
  // Keys 97 .. 99 get display 0; their event flag starts at 1.
  TF_Set_Display_Mask(97, 3, 0);
  EXPECT_TRUE(traced("TF_Set_Display_Mask(97, 3, FALSE)\n"));
  ASSERT_EQ(KX_tf_get_key_mask_count(), 3);
  const tf_key_mask* t = KX_tf_get_key_mask_table();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(t[i].keysym, 97u + i);
    EXPECT_EQ(t[i].display, 0);
    EXPECT_EQ(t[i].event, 1);
  }
  // An entry before and one after the others keep the table sorted.
  TF_Set_Generate_Event_Mask(100, 1, 0);
  // The range 0xFFFFFFFF .. 0xFFFFFFFF reaches the largest keysym without wrapping; this entry and
  // 96 are placed so the table stays sorted by keysym.
  TF_Set_Generate_Event_Mask(0xFFFFFFFFu, 1, 0);
  TF_Set_Generate_Event_Mask(96, 1, 1);
  EXPECT_TRUE(traced("TF_Set_Generate_Event_Mask(4294967295, 1, FALSE)\n"));
  ASSERT_EQ(KX_tf_get_key_mask_count(), 6);
  t = KX_tf_get_key_mask_table();
  const uint32_t order[] = {96, 97, 98, 99, 100, 0xFFFFFFFFu};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(t[i].keysym, order[i]);
  // Entry 4 is key 100: clearing its event flag leaves display at 1.
  EXPECT_EQ(t[4].display, 1);
  EXPECT_EQ(t[4].event, 0);
  captured_traces.clear();
  clear_reports();
  // 'a' (97) has display 0, so it only reports; 'd' (100) has event 0, so it only acts; 'e' has no
  // entry and does both, so the text becomes "de" and only 97 and 101 are reported.
  for (int32_t k : {'a', 'd', 'e'}) KX_tf_key(tf_test_node(field.get()), k);
  EXPECT_EQ(text(), "de") << "a only reports, d only acts, e does both";
  EXPECT_EQ(reports(), (lines{"trace:== USER INPUT ==> \n", "event:TEXT_FIELD_KEY||tf|97", "trace:== USER INPUT ==> \n",
                              "event:TEXT_FIELD_KEY||tf|101"}));
  // Both flags back to 1 act as no entry.
  TF_Set_Display_Mask(97, 1, 1);
  // With both of its flags back at 1, 'a' behaves as a key without an entry and is inserted.
  KX_tf_key(tf_test_node(field.get()), 'a');
  EXPECT_EQ(text(), "dea");
}

TEST_F(TextFieldRoutines, MaskCallsPastTheTablesLimitsAreRefusedWhole) {
  make(nullptr);
  // A count over 255 is refused whole with an error, and nothing is added.
  TF_Set_Display_Mask(1000, 256, 0);
  EXPECT_EQ(KX_tf_get_key_mask_count(), 0);
  EXPECT_EQ(take_errors(), lines{"Run error : TF_Set_Display_Mask: count 256 is more than 255 keys\n"});
  // 0xFFFFFFF0 + 17 - 1 would pass the largest keysym, so this range is refused whole with one
  // error.
  TF_Set_Display_Mask(0xFFFFFFF0u, 17, 0);
  EXPECT_EQ(KX_tf_get_key_mask_count(), 0);
  EXPECT_EQ(take_errors().size(), 1u);
  // 255 keys fill the table exactly.
  TF_Set_Display_Mask(1000, 255, 0);
  EXPECT_EQ(KX_tf_get_key_mask_count(), 255);
  // Entries the table holds already are changed, a new one refused.
  TF_Set_Generate_Event_Mask(1000, 255, 0);
  // Changing keys the table already holds needs no room and gives no error.
  EXPECT_EQ(KX_tf_get_key_mask_table()[254].event, 0);
  EXPECT_EQ(take_errors(), lines{});
  // 999 is new and the table is full, so the whole call is refused, including the change to 1000,
  // which stays the first entry.
  TF_Set_Generate_Event_Mask(999, 2, 0);
  EXPECT_EQ(KX_tf_get_key_mask_count(), 255);
  EXPECT_EQ(KX_tf_get_key_mask_table()[0].keysym, 1000u);
  EXPECT_EQ(take_errors(), lines{"Run error : TF_Set_Generate_Event_Mask: the key mask table holds at most 255 keys\n"});
  // A count of 0 changes nothing and is no error.
  TF_Set_Display_Mask(5, 0, 0);
  EXPECT_EQ(KX_tf_get_key_mask_count(), 255);
  EXPECT_EQ(take_errors(), lines{});
}

TEST_F(TextFieldRoutines, BindingsGiveEachKeyOfTheRangeTheSameActions) {
  make(nullptr);
  // Keys 0x41 .. 0x43 each get the same two actions; each of them then adds two characters, while
  // the unbound 0x44 adds only its own "D".
  TF_Set_Key_Bindings(0x41, 3, 22, 22, 0);
  EXPECT_TRUE(traced("TF_Set_Values(65, 3, ...)\n"));
  for (int32_t k : {0x41, 0x42, 0x43, 0x44}) KX_tf_key(tf_test_node(field.get()), k);
  EXPECT_EQ(text(), "AABBCCD");
  // At most eight actions are read; the list need not end then.
  TF_Set_Key_Bindings(0x31, 1, 22, 22, 22, 22, 22, 22, 22, 22, 22);
  // Reading stops after eight actions, so the ninth and the missing closing 0 are never read, and
  // the binding holds 8.
  const tf_key_binding* b = KX_tf_find_binding(0x31);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->count, 8);
  // No actions: the key does nothing at all.
  TF_Set_Key_Bindings(0x32, 1, 0);
  // A binding with no actions overrides the key's default, so 0x32 adds nothing.
  KX_tf_key(tf_test_node(field.get()), 0x32);
  EXPECT_EQ(text(), "AABBCCD");
  // A peer binds one action per call, in order.
  ar_value left[] = {{.i = 0x33}, {.i = 1}, {.i = KX_TF_LEFT}};
  // A peer's call carries one action, in the third argument; the caret goes from 7 to 6.
  KX_call_ar_row(KX_ar_row(AR_TF_Set_Key_Bindings), left, true);
  KX_tf_key(tf_test_node(field.get()), 0x33);
  EXPECT_EQ(caret(), 6);
  // This range is refused with one error and leaves no binding for its first key.
  TF_Set_Key_Bindings(0x100, 300, 22, 0);
  EXPECT_EQ(KX_tf_find_binding(0x100), nullptr);
  EXPECT_EQ(take_errors().size(), 1u);
}

}  // namespace
