/*
 * Tests the field class through its private records. They build Output Fields, or Input Fields
 * when asked, from field_case descriptions, then check several things: how numbers and texts are
 * written against the template, the justification and zero fill, and the printf-style format built
 * at creation. They also cover validation and the pieces it fills, merging, trimming, clearing,
 * initial texts, and 16-bit texts laid out by bytes. The remaining tests handle click selection,
 * the drawing of an edited highlighted field, reception from plugs, and the error raised by an
 * empty template. Each case removes the "INSTR" frame it built before the next one is built.
 */
#include "display/classes/field/field_private.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

#include "display/model/field_edit_record.h"
#include "display/input/input_record.h"
#include "display/classes/field/field_case_test_support.h"
#include "display/test_support/instrument_panel_test_support.h"
#include "display/model/node_tree.h"
#include "display/test_support/probe_channel_test_support.h"
#include "display/update/redraw.h"
#include "support/util/mem.h"

namespace {

using lines = std::vector<std::string>;

class Field : public InstrumentTest {
 protected:
  // Builds an Output Field unless input is true.
  void build(field_case& c, bool input = false) { load_field(c, input); }
  // What the field shows once built and changed by change; the frame is
  // removed again.
  std::string shown_after(field_case& c, const std::function<void(field_object*)>& change) {
    build(c);
    change(&c.field);
    const std::string s = c.shown();
    KX_remove_named_frame("", "INSTR");
    return s;
  }
  // The integer flag is passed on to KX_field_write_number. The last check of the next test shows
  // it cuts 3.25 to "3" in a text field.
  std::string written(field_case& c, float value, uint8_t integer = 0) {
    return shown_after(c, [&](field_object* f) { KX_field_write_number(f, value, integer); });
  }
};

TEST_F(Field, NumbersFollowTheTemplateJustificationAndZeroFill) {
  struct number_case {
    const char* what;
    const char* picture;
    int16_t type, width;
    int32_t justification;
    uint8_t zero;
    float value;
    const char* shown;
  };
  // Each row gives a picture, item type, width, justification, zero fill, value written and
  // expected text. On overflow the digit positions fill with '*' and a decimal picture keeps its
  // '.', so 123.45 in "SII.F" shows " **.*". Box justifications write the number alone, without
  // padding.
  const number_case cases[] = {
      {"two digits", "II", KX_ITEM_UNSIGNED, 2, KX_JUSTIFY_RIGHT, 0, 45, "45"},
      {"two digits overflow", "II", KX_ITEM_UNSIGNED, 2, KX_JUSTIFY_RIGHT, 0, 100, "**"},
      {"four digits", "IIII", KX_ITEM_UNSIGNED, 4, KX_JUSTIFY_RIGHT, 0, 5, "   5"},
      {"four digits overflow", "IIII", KX_ITEM_UNSIGNED, 4, KX_JUSTIFY_RIGHT, 0, 12345, "****"},
      {"unsigned refuses a negative", "IIII", KX_ITEM_UNSIGNED, 4, KX_JUSTIFY_RIGHT, 0, -5, "****"},
      {"signed right", "IIII", KX_ITEM_SIGNED, 4, KX_JUSTIFY_RIGHT, 0, -5, "  -5"},
      {"signed left", "IIII", KX_ITEM_SIGNED, 4, KX_JUSTIFY_LEFT, 0, -5, "-5  "},
      {"signed zero fill", "IIII", KX_ITEM_SIGNED, 4, KX_JUSTIFY_LEFT, 1, -5, "-005"},
      {"unsigned zero fill", "IIII", KX_ITEM_UNSIGNED, 4, KX_JUSTIFY_RIGHT, 1, 42, "0042"},
      {"truncated toward zero", "IIII", KX_ITEM_SIGNED, 4, KX_JUSTIFY_RIGHT, 0, -7.9f, "  -7"},
      {"centred", "IIII", KX_ITEM_UNSIGNED, 4, KX_JUSTIFY_CENTRE, 0, 5, " 5  "},
      {"boxed: the number alone", "IIII", KX_ITEM_UNSIGNED, 4, KX_JUSTIFY_BOX_RIGHT, 0, 42, "42"},
      {"decimal", "SII.F", KX_ITEM_SIGNED_DECIMAL, 5, KX_JUSTIFY_RIGHT, 0, 12.34f, " 12.3"},
      {"decimal overflow keeps its form", "SII.F", KX_ITEM_SIGNED_DECIMAL, 5, KX_JUSTIFY_RIGHT, 0, 123.45f, " **.*"},
      {"decimal below the range", "SII.F", KX_ITEM_SIGNED_DECIMAL, 5, KX_JUSTIFY_RIGHT, 0, -100, " **.*"},
      {"unsigned decimal left", "III.FF", KX_ITEM_UNSIGNED_DECIMAL, 6, KX_JUSTIFY_LEFT, 0, 1.5f, "1.50  "},
      {"unsigned decimal refuses a negative", "III.FF", KX_ITEM_UNSIGNED_DECIMAL, 6, KX_JUSTIFY_LEFT, 0, -1.5f,
       "***.**"},
      {"not a number overflows", "IIII", KX_ITEM_UNSIGNED, 4, KX_JUSTIFY_RIGHT, 0, std::nanf(""), "****"},
      {"a huge number overflows", "IIII", KX_ITEM_SIGNED, 4, KX_JUSTIFY_RIGHT, 0, 1e30f, "****"},
      {"text field with a fraction", "XXXXXXXX", KX_ITEM_TEXT, 8, KX_JUSTIFY_LEFT, 0, 3.25f, "3.250000"},
  };
  // Each case gets its own field_case, so the template items and buffers of one row never reach
  // the next.
  for (const number_case& c : cases) {
    field_case f({template_item(c.picture, c.width, 0, c.type)}, c.width, c.justification, c.zero);
    EXPECT_EQ(written(f, c.value), c.shown) << c.what;
  }
  field_case whole({template_item("XXXXXXXX", 8, 0, KX_ITEM_TEXT)}, 8);
  // Written as an integer, 3.25 becomes "3" and is padded left-justified to the width of 8.
  EXPECT_EQ(written(whole, 3.25f, 1), "3       ");
}

TEST_F(Field, TheFormatBufferSpellsTheTemplate) {
  struct format_case {
    field_item first;
    int32_t justification;
    uint8_t zero;
    const char* format;
  };
  // These rows show how the format is built. Left justification gives '-', box centre gives the
  // same, and plain centre gives none. Zero fill gives '0', the item width is the field width, the
  // count of F digits is the precision, integer types use ld and text items use s.
  const format_case cases[] = {
      {template_item("III.FF", 6, 0, KX_ITEM_UNSIGNED_DECIMAL), KX_JUSTIFY_LEFT, 0, "%-6.2f"},
      {template_item("IIII", 4, 0, KX_ITEM_SIGNED), KX_JUSTIFY_RIGHT, 1, "%04ld"},
      {template_item("XXXXXXXXXX", 10, 0, KX_ITEM_TEXT), KX_JUSTIFY_BOX_CENTRE, 0, "%-10s"},
      {template_item("III", 3, 0, KX_ITEM_UNSIGNED_DECIMAL), KX_JUSTIFY_CENTRE, 0, "%3.0f"},
  };
  for (const format_case& c : cases) {
    field_case f({c.first}, c.first.width, c.justification, c.zero);
    build(f);
    EXPECT_STREQ(f.format.get(), c.format);
    KX_remove_named_frame("", "INSTR");
  }
}

TEST_F(Field, TheSameNumberIsWrittenOnceUntilATextComesBetween) {
  field_case f({template_item("IIII", 4, 0, KX_ITEM_UNSIGNED)}, 4, KX_JUSTIFY_RIGHT);
  build(f);
  // The first write draws. Writing the same number again finds it already shown and asks for no
  // redraw.
  KX_field_write_number(&f.field, 7, 1);
  EXPECT_EQ(redraw_notes(), lines{"draw:fld"});
  KX_field_write_number(&f.field, 7, 1);
  EXPECT_EQ(redraw_notes(), lines{});
  // Writing a text clears the number-shown state, so the same 7 is written and drawn again
  // afterwards.
  KX_field_write_string(&f.field, "8");
  EXPECT_EQ(f.shown(), "   8");
  KX_field_write_number(&f.field, 7, 1);
  EXPECT_EQ(redraw_notes(), lines{"draw:fld"});
  EXPECT_EQ(f.shown(), "   7");
  KX_remove_named_frame("", "INSTR");
}

TEST_F(Field, LongTextsAreCutToTheWidth) {
  struct text_case {
    int32_t justification;
    const char* text;
    const char* shown;
  };
  // The rows show several rules. Letters items drop the blanks between letters and texts are cut
  // to the four positions, while right and centre justification pad short texts. Box
  // justifications write the text without padding.
  const text_case cases[] = {
      {KX_JUSTIFY_LEFT, "abcdefghij", "abcd"},    {KX_JUSTIFY_RIGHT, "ab", "  ab"},
      {KX_JUSTIFY_CENTRE, "a b c d e f g", "abcd"}, {KX_JUSTIFY_CENTRE, "ab", " ab "},
      {KX_JUSTIFY_BOX_RIGHT, "abcdefghij", "abcd"}, {KX_JUSTIFY_BOX_CENTRE, "ab", "ab"},
  };
  for (const text_case& c : cases) {
    field_case f({template_item("LLLL", 4, 0, KX_ITEM_LETTERS)}, 4, c.justification);
    EXPECT_EQ(shown_after(f, [&](field_object* o) { KX_field_write_string(o, c.text); }), c.shown)
        << c.justification << " " << c.text;
  }
}

TEST_F(Field, TextsAreValidatedAgainstTheTemplate) {
  struct valid_case {
    std::vector<field_item> items;
    int16_t width;
    const char* text;
    uint8_t valid;
  };
  // A signed "III" item refuses "123", which fills all three positions, yet accepts "-12" and "
  // 12". Date texts must have slashes exactly where the literals are, with nothing after them.
  // "SII.F" allows one fraction digit, and letters items refuse digits.
  const valid_case cases[] = {
      {{template_item("III", 3, 0, KX_ITEM_SIGNED)}, 3, "-12", 1},
      {{template_item("III", 3, 0, KX_ITEM_SIGNED)}, 3, "12", 1},
      {{template_item("III", 3, 0, KX_ITEM_SIGNED)}, 3, " 12", 1},
      {{template_item("III", 3, 0, KX_ITEM_SIGNED)}, 3, "123", 0},
      {{template_item("III", 3, 0, KX_ITEM_SIGNED)}, 3, "", 0},
      {date_items(), 8, "12/05/99", 1},
      {date_items(), 8, "12-05-99", 0},
      {date_items(), 8, "12/05/99/", 0},
      {{template_item("SII.F", 5, 0, KX_ITEM_SIGNED_DECIMAL)}, 5, "-12.5", 1},
      {{template_item("SII.F", 5, 0, KX_ITEM_SIGNED_DECIMAL)}, 5, "12.5", 1},
      {{template_item("SII.F", 5, 0, KX_ITEM_SIGNED_DECIMAL)}, 5, "123.4", 0},
      {{template_item("SII.F", 5, 0, KX_ITEM_SIGNED_DECIMAL)}, 5, "1.25", 0},
      {{template_item("LLLL", 4, 0, KX_ITEM_LETTERS)}, 4, "ab1", 0},
      {{template_item("XXXX", 4, 0, KX_ITEM_TEXT)}, 4, "a b!", 1},
  };
  for (const valid_case& c : cases) {
    field_case f(c.items, c.width);
    build(f);
    EXPECT_EQ(KX_field_validate_text(&f.field, c.text), c.valid) << c.text;
    KX_remove_named_frame("", "INSTR");
  }
}

TEST_F(Field, ValidationFillsThePiecesAndTheValidatorsHaveTheLastWord) {
  field_case f(date_items(), 8);
  build(f);
  // After a valid text each item holds its piece and value. In the date template, items 2 and 4
  // are the day and the year.
  ASSERT_EQ(KX_field_validate_text(&f.field, "12/05/99"), 1);
  EXPECT_STREQ(f.items[2].piece, "05");
  EXPECT_FLOAT_EQ(f.items[4].value, 99);
  // In a pattern, X matches any character of the piece. Any other character must match exactly,
  // and a pattern longer than the piece fails.
  EXPECT_EQ(KX_field_item_matches(&f.items[0], "1X"), 1);
  EXPECT_EQ(KX_field_item_matches(&f.items[0], "13"), 0);
  EXPECT_EQ(KX_field_item_matches(&f.items[0], "312"), 0) << "a digit left of the piece";
  // The item's own validator runs after the template check, so a year of 99 is refused even though
  // the text fits.
  f.items[4].validator = [](field_item* i) -> uint8_t { return i->value < 50; };
  EXPECT_EQ(KX_field_validate_text(&f.field, "12/05/99"), 0);
  EXPECT_EQ(KX_field_validate_text(&f.field, "12/05/49"), 1);
  f.items[4].validator = nullptr;
  // The global validator is consulted for every item, including the literals, so refusing literals
  // refuses every date. It is reset to null so later tests use none.
  KX_set_field_validate_fct([](field_object*, field_item* i) -> uint8_t { return i->type != KX_ITEM_LITERAL; });
  EXPECT_EQ(KX_field_validate_text(&f.field, "12/05/99"), 0);
  KX_set_field_validate_fct(nullptr);
  KX_remove_named_frame("", "INSTR");
}

TEST_F(Field, MergingLaysATextOverTheTemplate) {
  struct merge_case {
    std::vector<field_item> items;
    int16_t width;
    int32_t justification;
    uint8_t zero;
    const char* text;
    const char* shown;
  };
  // Right justification and zero fill apply to each numeric item: "1/5/99" becomes " 1/ 5/99" or
  // "01/05/99". Blanks inside a signed number go, while a text item keeps its inner blank. A
  // letters item drops blanks and is cut to six letters.
  const merge_case cases[] = {
      {date_items(), 8, KX_JUSTIFY_LEFT, 0, "12/05/99", "12/05/99"},
      {date_items(), 8, KX_JUSTIFY_RIGHT, 0, "1/5/99", " 1/ 5/99"},
      {date_items(), 8, KX_JUSTIFY_LEFT, 1, "1/5/99", "01/05/99"},
      {{template_item("IIII", 4, 0, KX_ITEM_SIGNED)}, 4, KX_JUSTIFY_RIGHT, 0, " - 5", "  -5"},
      {{template_item("IIII", 4, 0, KX_ITEM_SIGNED)}, 4, KX_JUSTIFY_LEFT, 1, "-5", "-005"},
      {{template_item("III.FF", 6, 0, KX_ITEM_UNSIGNED_DECIMAL)}, 6, KX_JUSTIFY_LEFT, 1, "1.5", "001.5 "},
      {{template_item("XXXXXX", 6, 0, KX_ITEM_TEXT)}, 6, KX_JUSTIFY_RIGHT, 0, "a b", "   a b"},
      {{template_item("LLLLLL", 6, 0, KX_ITEM_LETTERS)}, 6, KX_JUSTIFY_LEFT, 0, "a b c d e f g h", "abcdef"},
      // Bytes above 127 are single characters of the C locale, copied as they are.
      {{template_item("XXXX", 4, 0, KX_ITEM_TEXT)}, 4, KX_JUSTIFY_LEFT, 0, "\xe9t\xe9", "\xe9t\xe9 "},
  };
  for (const merge_case& c : cases) {
    field_case f(c.items, c.width, c.justification, c.zero);
    EXPECT_EQ(shown_after(f, [&](field_object* o) { KX_field_merge_text(o, c.text); }), c.shown) << c.text;
  }
}

TEST_F(Field, TrimmingFollowsTheJustification) {
  struct trim_case {
    int32_t mode;
    const char* text;
    const char* trimmed;
  };
  // Left trims trailing blanks and right trims leading ones. Centre keeps only the first word, "
  // ab cd " becoming "ab", and an empty text stays empty.
  const trim_case cases[] = {
      {KX_JUSTIFY_LEFT, "ab  ", "ab"},   {KX_JUSTIFY_LEFT, "    ", ""},        {KX_JUSTIFY_RIGHT, "  ab", "ab"},
      {KX_JUSTIFY_CENTRE, " ab cd ", "ab"}, {KX_JUSTIFY_BOX_RIGHT, "ab ", "ab"}, {KX_JUSTIFY_LEFT, "", ""},
  };
  for (const trim_case& c : cases) {
    // Trimming edits the text in place, so each case is copied into a writable buffer first.
    char text[16];
    snprintf(text, sizeof text, "%s", c.text);
    KX_field_trim_text(text, c.mode);
    EXPECT_STREQ(text, c.trimmed) << c.mode << " '" << c.text << "'";
  }
}

TEST_F(Field, ClearingBlanksTheFieldAndPutsBackItsLiterals) {
  field_case boxed({template_item("IIII", 4, 0, KX_ITEM_UNSIGNED)}, 4, KX_JUSTIFY_BOX_RIGHT);
  build(boxed);
  KX_field_write_number(&boxed.field, 12, 1);
  // For a box-justified field, clearing leaves the text and its terminator all zero bytes.
  KX_field_clear(&boxed.field);
  EXPECT_EQ(std::string(boxed.text.get(), 5), std::string(5, '\0'));
  KX_remove_named_frame("", "INSTR");
  field_case date(date_items(), 8);
  build(date, true);
  KX_field_write_string(&date.field, "11/22/33");
  // A date Input Field gets its literals back after clearing, in the shown text and in the recall
  // buffer.
  KX_field_clear(&date.field);
  EXPECT_EQ(date.shown(), "  /  /  ");
  EXPECT_STREQ(date.recall.get(), "  /  /  ");
  KX_remove_named_frame("", "INSTR");
}

TEST_F(Field, AnOutputFieldPlacesItsInitialNumberText) {
  struct initial_case {
    const char* picture;
    int16_t type, width;
    int32_t justification;
    uint8_t zero;
    const char* initial;
    const char* shown;
  };
  // Initial texts are placed by the field's justification and zero fill. A signed decimal "1.5"
  // shows two fraction digits as "001.50", box right drops the leading blank of " 7", and an empty
  // initial shows nothing.
  const initial_case cases[] = {
      {"II", KX_ITEM_UNSIGNED, 2, KX_JUSTIFY_LEFT, 0, "0", "0 "},
      {"IIII", KX_ITEM_UNSIGNED, 4, KX_JUSTIFY_RIGHT, 0, "0", "   0"},
      {"IIII", KX_ITEM_UNSIGNED, 4, KX_JUSTIFY_CENTRE, 0, "12", " 12 "},
      {"IIII", KX_ITEM_SIGNED, 4, KX_JUSTIFY_LEFT, 1, "-5", "-005"},
      {"III.FF", KX_ITEM_SIGNED_DECIMAL, 6, KX_JUSTIFY_LEFT, 1, "1.5", "001.50"},
      {"IIII", KX_ITEM_UNSIGNED, 4, KX_JUSTIFY_BOX_RIGHT, 0, " 7", "7"},
      {"IIII", KX_ITEM_UNSIGNED, 4, KX_JUSTIFY_RIGHT, 0, "", ""},
  };
  for (const initial_case& c : cases) {
    field_case f({template_item(c.picture, c.width, 0, c.type)}, c.width, c.justification, c.zero, c.initial);
    EXPECT_EQ(shown_after(f, [](field_object*) {}), c.shown) << c.picture << " '" << c.initial << "'";
  }
}

TEST_F(Field, SixteenBitTextsArePlacedByBytes) {
  // "0xfeff 0x0041 0x0042 0x0000 ": A B
  const char* form = "0xfeff 0x0041 0x0042 0x0000 ";
  struct wide_case {
    int32_t justification;
    std::vector<uint8_t> bytes;
  };
  // The lead unit 0xFEFF is stored as FF FE. The two units follow low byte first. Right
  // justification puts two A0 00 padding units before them, so the text and its zero unit fill all
  // twelve bytes.
  const wide_case cases[] = {
      {KX_JUSTIFY_LEFT, {0xFF, 0xFE, 'A', 0, 'B', 0, 0, 0}},
      {KX_JUSTIFY_RIGHT, {0xFF, 0xFE, 0xA0, 0, 0xA0, 0, 'A', 0, 'B', 0, 0, 0}},
      // Centred from the even byte (12 - 8) / 2, never before byte 2.
      {KX_JUSTIFY_CENTRE, {0xFF, 0xFE, 'A', 0, 'B', 0, 0xA0, 0, 0xA0, 0, 0, 0}},
  };
  for (const wide_case& c : cases) {
    field_case f({template_item("XXXXXXXXXXXX", 12, 0, KX_ITEM_TEXT)}, 12, c.justification);
    build(f);
    KX_field_write_string(&f.field, form);
    const auto* b = reinterpret_cast<const uint8_t*>(f.text.get());
    EXPECT_EQ(std::vector<uint8_t>(b, b + c.bytes.size()), c.bytes) << c.justification;
    KX_remove_named_frame("", "INSTR");
  }
  field_case narrow({template_item("XXXX", 4, 0, KX_ITEM_TEXT)}, 4);
  build(narrow);
  KX_field_write_string(&narrow.field, form);
  const auto* b = reinterpret_cast<const uint8_t*>(narrow.text.get());
  // Four bytes hold only the lead unit and the terminator, so neither character unit fits and both
  // are cut.
  EXPECT_EQ(std::vector<uint8_t>(b, b + 5), (std::vector<uint8_t>{0xFF, 0xFE, 0, 0, 0})) << "cut to the width";
  KX_remove_named_frame("", "INSTR");
}

TEST_F(Field, AClickSelectsOncePerPressAndSendsOne) {
  field_case f({template_item("IIII", 4, 0, KX_ITEM_UNSIGNED)}, 4);
  build(f);
  Plug_Record plugs = probe_sends();
  f.field.plugs = &plugs;
  input_record r{};
  r.object = &f.field;
  // The same input given twice yields one trace, one SELECT event and one send of 1 on plug 1.
  KX_field_input(&r, 1, 1, 0, 0, 0, 1);
  KX_field_input(&r, 1, 1, 0, 0, 0, 1);
  f.field.plugs = nullptr;
  EXPECT_EQ(reports(), (lines{"trace:\n== USER INPUT ==> ", "event:SELECT||fld", "send:1=1"}));
  KX_remove_named_frame("", "INSTR");
}

TEST_F(Field, AnEditedHighlightedFieldDrawsItsBoxCaretAndColour) {
  // The frame's colour table has three rows, whose last values are 5, 22 and 33. Highlight colour
  // row 2 is the one whose colour 33 draws the caret.
  static Frame_Color colors[3] = {{0, 0, 0, 0, 5}, {0, 0, 0, 0, 22}, {0, 0, 0, 0, 33}};
  static const graphic_highlight box = {0, 0, 40, 12, 1, -1};
  static const field_text_layout layout = {10, 2, 5, 8, 0, 0, -1, 0, {0, 0, 1, 1, 0, 0}};
  // RGB mode: the device gets the rows' own colours.
  KX_def_color(22, 22, 0, 0);
  KX_def_color(33, 33, 0, 0);
  for (int32_t justification : {KX_JUSTIFY_LEFT, KX_JUSTIFY_BOX_RIGHT}) {
    field_case f({template_item("XXXX", 4, 0, KX_ITEM_TEXT)}, 4, justification);
    f.desc.highlight = &box;
    f.desc.layout = &layout;
    f.dialog.highlight_style = 2;
    f.dialog.highlight_color_row = 2;
    f.style.caret_kind = 1;
    frame_instance* frame = nullptr;
    load([&] {
      frame = static_cast<frame_instance*>(KX_get_current_frame());
      frame->colors = colors;
      frame->color_count = 3;
      KX_input_field_create(&f.field, &f.desc, f.text.get(), f.recall.get(), f.format.get(), nullptr);
      add_static(1);
      KX_end_object_gnode();
    });
    // The field is marked highlighted and edited directly, with caret kind 1, so that the redraw
    // alone draws the box, the caret and the text.
    f.field.dialog.highlighted = 1;
    root->edit.field = &f.field;
    root->edit.caret_kind = 1;
    KX_set_gnode_dirty(&f.field, KX_REDRAW_ERASE);
    clear_drawing_log();
    redraw(root);
    // After the erase: the box in its colour, the caret (5.5 x 8.8) in the
    // highlight colour, then the text drawn with the highlight colour pushed.
    const std::string caret = justification == KX_JUSTIFY_LEFT ? "10,2 10,10.8 15.5,10.8 15.5,2"
                                                               : "45,2 45,10.8 50.5,10.8 50.5,2";
    EXPECT_EQ(drawing_log({"color", "draw_polygon"}),
              (lines{"color(22,0,0)", "draw_polygon(layer0; 0,0 0,12 40,12 40,0)", "color(33,0,0)",
                     "draw_polygon(layer0; " + caret + ")", "draw:fld",
                     "draw_polygon(layer0; -0.5,-0.5 -0.5,0.5 0.5,0.5 0.5,-0.5)"}))
        << justification;
    // The edited field and the frame's colours are undone before removal, so the next
    // justification starts from the same state.
    root->edit.field = nullptr;
    frame->colors = nullptr;
    frame->color_count = 0;
    KX_remove_named_frame("", "INSTR");
  }
}

TEST_F(Field, ReceivedValuesAreWrittenAndTheirTextsReleased) {
  probe_channel number("Number"), words("Words");
  number.write(12.6f);
  words.write_text("ab");
  Plug_Record plugs = probe_sends();
  Plug_Entry first = number.entry(0), second = words.entry(0, PROBE_TEXT);
  first.next = &second;
  plugs.receive_entries = &first;
  // An Output Field of digits reads a number from every plug 0 entry.
  field_case digits({template_item("IIII", 4, 0, KX_ITEM_SIGNED)}, 4, KX_JUSTIFY_RIGHT);
  build(digits);
  // With the second entry's channel null, the digits field reads only the Number plug. The signed
  // integer item truncates 12.6 to "  12".
  second.channel = nullptr;
  digits.field.plugs = &plugs;
  KX_output_field_receive_plugs(&digits.field);
  EXPECT_EQ(digits.shown(), "  12");
  digits.field.plugs = nullptr;
  KX_remove_named_frame("", "INSTR");
  // A text field reads texts, and frees each one it got.
  field_case text({template_item("XXXX", 4, 0, KX_ITEM_TEXT)}, 4);
  build(text);
  second.channel = words.record();
  // Reading a text takes a buffer from the plug layer; one read warms it, and
  // every text the field reads must be given back.
  char* warm = nullptr;
  KX_plug_read_string(&second, -1, &warm);
  KX_plug_free_string(warm, 17);
  const int32_t memory = mem_current_usage();
  probe_seen(plugs);
  words.write_text("ab");
  text.field.plugs = &plugs;
  KX_output_field_receive_plugs(&text.field);
  EXPECT_EQ(text.shown(), "ab  ");
  // Memory usage returns to the count taken after the warming read, so the text taken from the
  // plug was freed.
  EXPECT_EQ(mem_current_usage(), memory);
  text.field.plugs = nullptr;
  KX_remove_named_frame("", "INSTR");
  // An Input Field reads its state plug, as an integer for integer items.
  field_case input({template_item("IIII", 4, 0, KX_ITEM_SIGNED)}, 4, KX_JUSTIFY_RIGHT);
  build(input, true);
  // The Input Field reads the number entry as its state plug. For an integer item, 12.6 becomes
  // 12.
  second = number.entry(-14);
  number.write(12.6f);
  input.field.plugs = &plugs;
  KX_input_field_receive_plugs(&input.field);
  EXPECT_EQ(input.shown(), "  12");
  input.field.plugs = nullptr;
  KX_remove_named_frame("", "INSTR");
}

TEST_F(Field, BadDescriptionsAreReported) {
  field_case empty({}, 4);
  build(empty);
  // An empty template is reported at creation. Later writes of a number or a text leave the text
  // buffer empty.
  EXPECT_EQ(take_errors(), lines{"Object <fld> of class Output Field has an incomplete description\n"});
  KX_field_write_number(&empty.field, 5, 1);
  KX_field_write_string(&empty.field, "x");
  EXPECT_EQ(empty.text[0], '\0');
  KX_remove_named_frame("", "INSTR");
}

}  // namespace
