/*
 * Exercises the field and keyboard routines against a loaded instrument frame. It holds four
 * Output Fields (plain text, an unsigned-decimal number, a right-justified text and a 40-wide
 * text) and one date Input Field, and loads the PANEL frame for non-field objects. Each routine is
 * checked through what the field then shows, what Get_Field returns, the errors, traces and
 * reports it produces, and the keys that reach a fake edited Text Field. A fixture resets the
 * shared field-editing state around every case, because an open read and the caret switch would
 * otherwise carry into the next case.
 */
#include "actions/fields.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "actions/core/ar_table.h"
#include "actions/core/collections.h"
#include "actions/core/routine_test_support.h"
#include "display/classes/field/field_edit.h"
#include "display/classes/field/field_test_support.h"
#include "display/input/keyboard.h"
#include "display/test_support/display_links_test_support.h"
#include "display/model/node_tree.h"
#include "display/model/class_record.h"
#include "display/model/attr_override.h"
#include "display/test_support/instrument_panel_test_support.h"
#include "display/test_support/probe_channel_test_support.h"
#include "kernel/main/runtime_flags.h"

namespace {

using lines = std::vector<std::string>;

// The keys a Text Field being edited in the root CRT is handed: what the
// key routines pass on, unchanged by any field's editing.
std::vector<int32_t> keys_seen;
// Captureless, so that it fits the class record's edited_key function pointer; keys_seen is global
// for the same reason.
void record_key(gobject*, int32_t key) { keys_seen.push_back(key); }

// Every case starts with a freshly loaded frame, the Input Field in overwrite mode, and nothing
// printed, reported or recorded.
class Fields : public RoutineTest<InstrumentTest> {
 protected:
  void SetUp() override {
    RoutineTest::SetUp();
    // Drops any field left open for editing by an earlier case before the frame is rebuilt.
    KX_field_edit_reset_for_tests();
    // Overwrite mode makes a typed key replace the blank under the caret, so " 7/  /  " and
    // "12/05/  " below come out as shown.
    field_test_set_insert_mode(in.get(), KX_EDIT_OVERWRITE);
    load([&] {
      // The last argument is false for the four Output Fields and true for the date Input Field;
      // Recall_Field and Read_Field reject every field built with false.
      for (field_case* c : {out.get(), num.get(), rgt.get(), wide.get()}) {
        field_test_create(c, false);
        add_static(1);
        KX_end_object_gnode();
      }
      field_test_create(in.get(), true);
      add_static(1);
      KX_end_object_gnode();
    });
    // The probe plugs on the Input Field's node turn its VALID and INVALID events into the lines
    // that reports() returns.
    field_test_node(in.get())->plugs = &plugs;
    // PANEL supplies lamp and ref, the objects that are not fields, which the class-check cases
    // depend on.
    KX_get_frame("", "PANEL", 0, 0);
    // Clears what loading printed and reported, so each case sees only its own output.
    forget_printed();
    clear_reports();
    keys_seen.clear();
  }
  void TearDown() override {
    // Set_I_Field_Cursor changes a display-wide switch, so it is turned off here to keep it from
    // affecting later cases.
    KX_set_i_field_cursor(0);
    KX_field_edit_reset_for_tests();
    RoutineTest::TearDown();
  }
  // Keys typed into the root CRT reach record_key.
  void record_keys() {
    // Static so that the record outlives this call while root->edit.field points at an object that
    // uses it.
    static class_record text_field_class{.class_code = KX_CLASS_TEXT_FIELD, .edited_key = record_key};
    fake_text_field.kind = KX_NODE_OBJECT;
    fake_text_field.cls = &text_field_class;
    // With this fake object as the field being edited, the key routines hand each key to
    // record_key, and nothing edits a real field.
    root->edit.field = &fake_text_field;
  }
  // Clearing edit.field ends the recording; no field is left being edited.
  void stop_recording_keys() { root->edit.field = nullptr; }

  // Eight characters wide, so longer writes are cut at the eighth character and shorter ones are
  // padded with blanks, as in "keep    ".
  field_case_ptr out = field_test_make("out", "XXXXXXXX", 8, KX_ITEM_TEXT);
  // The "III.FF" picture prints a number as up to three integer digits and two decimals in six
  // columns, so 42 shows as "42.00 " and anything too large shows as "***.**".
  field_case_ptr num = field_test_make("num", "III.FF", 6, KX_ITEM_UNSIGNED_DECIMAL);
  // Right justification makes Get_Field trim leading blanks and keep trailing ones.
  field_case_ptr rgt = field_test_make("rgt", "XXXXXXXX", 8, KX_ITEM_TEXT, KX_JUSTIFY_RIGHT);
  // Forty characters, longer than any other field, so Get_Field must return a longer text than
  // before.
  field_case_ptr wide = field_test_make("wide", "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX", 40, KX_ITEM_TEXT);
  // A date Input Field whose empty text shows as "  /  /  ".
  field_case_ptr in = field_test_make_date("in");
  Plug_Record plugs = probe_sends();
  gobject fake_text_field{};
};

// The same Write_Field reaches Output and Input Fields alike.
TEST_F(Fields, WritesReachBothFieldClasses) {
  Write_Field("INSTR", "out", "AB");
  EXPECT_STREQ(Get_Field("INSTR", "out"), "AB");
  Write_Field("INSTR", "in", "12/05/99");
  EXPECT_EQ(field_test_shown(in.get()), "12/05/99");
  // An integer is written as the field's format shows any number.
  Write_Field_Float("INSTR", "num", 42.0f);
  // Both writes are compared against the same picture output: 42.0f and 42 both become "42.00 ",
  // and Write_Field with "" in between keeps the second result from being a leftover of the first.
  const std::string as_float = field_test_shown(num.get());
  Write_Field("INSTR", "num", "");
  Write_Field_Int("INSTR", "num", 42);
  EXPECT_EQ(field_test_shown(num.get()), as_float);
  EXPECT_EQ(as_float, "42.00 ");
  EXPECT_TRUE(take_errors().empty());
}

// Each case is one call that must report exactly one message. The final checks confirm that no
// field changed, no edit started and no event was sent.
TEST_F(Fields, WrongClassesAndUnknownObjectsAreReportedOnceAndChangeNothing) {
  const std::string not_a_field = "Run error : Object [lamp] is not an Input or Output Field\n";
  struct Case {
    const char* what;
    void (*call)();
    std::string message;
  } cases[] = {
      {"Write_Field", [] { Write_Field("PANEL", "lamp", "x"); }, not_a_field},
      {"Write_Field_Float", [] { Write_Field_Float("PANEL", "lamp", 1); }, not_a_field},
      {"Write_Field_Int", [] { Write_Field_Int("PANEL", "lamp", 1); }, not_a_field},
      {"Clear_Field", [] { Clear_Field("PANEL", "lamp"); }, not_a_field},
      {"Get_Field", [] { EXPECT_STREQ(Get_Field("PANEL", "lamp"), ""); }, not_a_field},
      {"Hilite_Field", [] { Hilite_Field("PANEL", "ref", 1); },
       "Run error : Object [ref] is not an Input or Output Field\n"},
      {"Recall_Field", [] { Recall_Field("INSTR", "out"); }, "Run error : Object [INSTR.out] is not an Input Field\n"},
      {"Read_Field", [] { Read_Field("INSTR", "out"); }, "Run error : Object [INSTR.out] is not an Input Field\n"},
      {"Read_Field_Pos", [] { Read_Field_Pos("INSTR", "out", 2); },
       "Run error : Object [INSTR.out] is not an Input Field\n"},
      {"Validate_Field", [] { Validate_Field("INSTR", "out"); },
       "Run error : Object [INSTR.out] is not an Input Field\n"},
      // The scratchpad takes the Output Field's class literally.
      {"Clear_Scratchpad", [] { Clear_Scratchpad("INSTR.in"); },
       "Run error : Object [INSTR.in] is not an Input or Output Field\n"},
      {"Write_In_Scratchpad", [] { Write_In_Scratchpad("INSTR.in", 0, "x"); },
       "Run error : Object [INSTR.in] is not an Input or Output Field\n"},
      {"Write_Field unknown", [] { Write_Field("INSTR", "nope", "x"); },
       "Run error : Cannot find object [INSTR.nope]\n"},
      {"Get_Field unknown", [] { EXPECT_STREQ(Get_Field("INSTR", "nope"), ""); },
       "Run error : Cannot find object [INSTR.nope]\n"},
      {"Write_Key_String unknown", [] { Write_Key_String("NOWHERE", "a"); },
       "Run error : Cannot find object [NOWHERE]\n"},
      {"Connect_Keyboard on a field", [] { Connect_Keyboard("INSTR.out"); },
       "Run error : Object [INSTR.out] is not a CRT\n"},
  };
  // A known text written first lets the end of the case prove that no rejected call touched out.
  Write_Field("INSTR", "out", "keep");
  for (const Case& c : cases) {
    c.call();
    // take_errors also empties the list, so each case is compared only against its own message.
    EXPECT_EQ(take_errors(), lines{c.message}) << c.what;
  }
  // "keep" padded to the 8-character width.
  EXPECT_EQ(field_test_shown(out.get()), "keep    ");
  EXPECT_EQ(field_test_shown(in.get()), "  /  /  ");
  EXPECT_EQ(root->edit.field, nullptr);
  EXPECT_EQ(reports(), lines{});
}

// Recall, clear, read and validate touch only the Input Field and its editing state.
TEST_F(Fields, RecallClearReadAndValidateActOnTheInputField) {
  // Recall_Field shows the stored recall text, which is filled in directly here.
  std::strcpy(field_test_recall(in.get()), "01/02/03");
  Recall_Field("INSTR", "in");
  EXPECT_EQ(field_test_shown(in.get()), "01/02/03");
  Clear_Field("INSTR", "in");
  EXPECT_EQ(field_test_shown(in.get()), "  /  /  ");

  // Position 2 counts from 1, so the caret lands at index 1. The read also connects the CRT and
  // highlights the field.
  Read_Field_Pos("INSTR", "in", 2);
  EXPECT_EQ(root->edit.field, field_test_node(in.get()));
  EXPECT_EQ(root->edit.caret, 1);
  EXPECT_EQ(field_test_highlighted(in.get()), 1);
  // The CRT is connected: a key typed on the keyboard reaches the field.
  KX_keyboard_dispatch_key('7');
  EXPECT_EQ(field_test_shown(in.get()), " 7/  /  ");
  // Ends the open read without a key, so the next Read_Field_Pos starts fresh; the reports it
  // generates are cleared next.
  KX_field_end_input(&root->edit, -1);
  clear_reports();

  // Zero, negatives, 9 (past the 8-character field) and the smallest int16 all put the caret at
  // index 0 instead of being rejected.
  for (int16_t position : {int16_t{0}, int16_t{-3}, int16_t{9}, int16_t{INT16_MIN}}) {
    Read_Field_Pos("INSTR", "in", position);
    EXPECT_EQ(root->edit.caret, 0) << position;
    KX_field_end_input(&root->edit, -1);
  }
  clear_reports();

  Write_Field("INSTR", "in", "12/05/99");
  // The first validation sees a proper date and reports VALID; after the text is replaced directly
  // with "1x/05/99", the second reports INVALID. The event line carries the text as it stands and
  // a trailing -1.
  Validate_Field("INSTR", "in");
  std::strcpy(field_test_text(in.get()), "1x/05/99");
  Validate_Field("INSTR", "in");
  EXPECT_EQ(reports(), (lines{"event:FIELD||in|VALID|12/05/99|-1", "event:FIELD||in|INVALID|1x/05/99|-1"}));
  EXPECT_TRUE(take_errors().empty());
}

// Get_Field returns a buffer that the next call reuses, so first is read before Get_Field is
// called again.
TEST_F(Fields, GetFieldTrimsByTheJustificationAndGrowsItsBuffer) {
  std::strcpy(field_test_text(rgt.get()), "  12.5  ");
  const char* first = Get_Field("INSTR", "rgt");
  // "  12.5  " loses only its two leading blanks because rgt is right-justified.
  EXPECT_STREQ(first, "12.5  ");
  const std::string forty(40, 'w');
  Write_Field("INSTR", "wide", forty.c_str());
  EXPECT_EQ(std::string(Get_Field("INSTR", "wide")), forty);
  // After the 40-character result, a shorter one is returned correctly again.
  EXPECT_STREQ(Get_Field("INSTR", "rgt"), "12.5  ");
  // Texts longer than the field are cut to it.
  const std::string long_text(300, 'z');
  Write_Field("INSTR", "out", long_text.c_str());
  // 300 characters are cut to out's 8.
  EXPECT_STREQ(Get_Field("INSTR", "out"), "zzzzzzzz");
  EXPECT_TRUE(take_errors().empty());
}

// The scratchpad writes characters in place inside out's 8 columns. The Output Field's
// numeric-display flag is cleared once text is written there.
TEST_F(Fields, TheScratchpadIsWrittenInPlaceWithinItsWidth) {
  Write_Field_Float("INSTR", "out", 5.0f);
  // A float write marks out as showing a number, which the scratchpad write must clear.
  ASSERT_EQ(field_test_number_shown(out.get()), 1);
  // The field is blanked first, then "ABCD" goes in from index 6; only "AB" fits in columns 6 and
  // 7.
  Write_In_Scratchpad("INSTR.out", 6, "ABCD");
  EXPECT_EQ(field_test_shown(out.get()), "      AB");
  EXPECT_EQ(field_test_number_shown(out.get()), 0);
  struct Case {
    int16_t position;
    const char* text;
    const char* shown;
  } updates[] = {
      {8, "X", "      AB"},  {-1, "X", "      AB"},  {INT16_MIN, "X", "      AB"},
      {2, "xy", "  xy  AB"}, {7, "QRS", "  xy  AQ"}, {0, nullptr, "  xy  AQ"},
  };
  // Position 8, -1 and INT16_MIN fall outside 0..7 and change nothing. "xy" at 2 overwrites
  // columns 2 and 3. "QRS" at 7 keeps only the Q. A null text changes nothing.
  for (const Case& c : updates) {
    Update_Scratchpad("INSTR.out", c.position, c.text);
    EXPECT_EQ(field_test_shown(out.get()), c.shown) << c.position;
  }
  // Position 8 is out of range, so the field is not even blanked; the blanking happens only for a
  // position that is written.
  Write_In_Scratchpad("INSTR.out", 8, "nothing");
  EXPECT_EQ(field_test_shown(out.get()), "  xy  AQ");
  // A valid position with a null text still blanks the field.
  Write_In_Scratchpad("INSTR.out", 1, nullptr);
  EXPECT_EQ(field_test_shown(out.get()), "        ");
  // A shorter text is filled with blanks up to the position written.
  Write_Field("INSTR", "out", "AB");
  // The text is set directly to two characters, shorter than the field, to show how
  // Update_Scratchpad fills the gap.
  std::strcpy(field_test_text(out.get()), "AB");
  Update_Scratchpad("INSTR.out", 5, "X");
  // Columns 2 to 4 are filled with blanks before X goes to column 5, giving six characters: "AB
  // X".
  EXPECT_EQ(field_test_shown(out.get()), "AB   X");
  Write_Field_Float("INSTR", "out", 5.0f);
  Clear_Scratchpad("INSTR.out");
  EXPECT_EQ(field_test_shown(out.get()), "        ");
  EXPECT_EQ(field_test_number_shown(out.get()), 0);
  const std::string long_text(300, 'L');
  // Blanks three columns, then only five of the 300 characters fit.
  Write_In_Scratchpad("INSTR.out", 3, long_text.c_str());
  EXPECT_EQ(field_test_shown(out.get()), "   LLLLL");

  // One color sets both the fill and the pen in the node's attribute overrides.
  Color_Of_Scratchpad("INSTR.out", 5);
  ASSERT_NE(field_test_node(out.get())->overrides, nullptr);
  EXPECT_EQ(field_test_node(out.get())->overrides->fill_color, 5);
  EXPECT_EQ(field_test_node(out.get())->overrides->pen_color, 5);
  EXPECT_TRUE(take_errors().empty());
}

// Hilite_Field accepts fields and PANEL's lamp without an error.
TEST_F(Fields, HiliteFieldTakesFieldsAndGraphicalObjects) {
  Hilite_Field("INSTR", "in", 1);
  EXPECT_EQ(field_test_highlighted(in.get()), 1);
  // 0x100 has a zero low byte, so it switches the highlight off.
  Hilite_Field("INSTR", "in", 0x100);  // only the low byte counts
  EXPECT_EQ(field_test_highlighted(in.get()), 0);
  Hilite_Field("PANEL", "lamp", 1);
  EXPECT_TRUE(take_errors().empty());
}

// The mode is translated to the CRT's own constant. Any value other than 1 or 2 is stored as the
// style's mode and traced as NO_EDIT_MODE.
TEST_F(Fields, SetEditModeStoresTheCrtsOwnCodes) {
  struct Case {
    int32_t mode;
    int32_t stored;
    const char* name;
  } cases[] = {
      {INSERT_MODE, KX_EDIT_INSERT, "INSERT_MODE"},   {REPLACE_MODE, KX_EDIT_OVERWRITE, "REPLACE_MODE"},
      {0, KX_EDIT_AS_STYLE, "NO_EDIT_MODE"},          {7, KX_EDIT_AS_STYLE, "NO_EDIT_MODE"},
      {INT_MIN, KX_EDIT_AS_STYLE, "NO_EDIT_MODE"},
  };
  for (const Case& c : cases) {
    // Starting from -1 shows that each call actually writes the mode.
    root->edit.insert_mode = -1;
    Set_Edit_Mode("", c.mode);
    EXPECT_EQ(root->edit.insert_mode, c.stored) << c.mode;
    // The trace names the mode symbolically rather than by number.
    EXPECT_EQ(take_traces(), "Set_Edit_Mode( \"\", " + std::string(c.name) + " )\n");
  }
  // The trace comes before the lookup's message.
  Set_Edit_Mode("NOWHERE", 1);
  EXPECT_EQ(take_traces(), "Set_Edit_Mode( \"NOWHERE\", REPLACE_MODE )\n");
  EXPECT_EQ(take_errors(), lines{"Run error : Cannot find object [NOWHERE]\n"});
}

// Write_Key_String sends each byte as its own key; Write_Key_Value sends its number unchanged.
TEST_F(Fields, KeyStringsAreHandedOnKeyByKey) {
  record_keys();
  Write_Key_String("", "ab");
  EXPECT_EQ(keys_seen, (std::vector<int32_t>{97, 98}));
  keys_seen.clear();
  // 0xE9 is 233 as unsigned, and as a signed char it is 233 - 256 = -23.
  Write_Key_String("", "\xE9!");  // bytes above 127 are signed
  EXPECT_EQ(keys_seen, (std::vector<int32_t>{-23, 33}));
  keys_seen.clear();
  // A null text and an empty text both send no key.
  Write_Key_String("", nullptr);
  Write_Key_String("", "");
  EXPECT_TRUE(keys_seen.empty());
  const std::string long_text(300, 'k');
  // 300 keys arrive, so a long text is not cut off.
  Write_Key_String("", long_text.c_str());
  EXPECT_EQ(keys_seen.size(), 300u);
  keys_seen.clear();
  Write_Key_Value("", 65293);
  Write_Key_Value("", INT_MIN);
  EXPECT_EQ(keys_seen, (std::vector<int32_t>{65293, INT_MIN}));
  EXPECT_TRUE(take_errors().empty());
}

// A text starting with the 0xFEFF unit is read as 16-bit units, and the zero unit that ends it is
// sent as a key too.
TEST_F(Fields, ASixteenBitKeyStringEndsAtItsZeroUnit) {
  record_keys();
  // Exactly as long as the text, so that a read past its zero unit is seen.
  const uint16_t units[] = {0xFEFF, 'a', 0x4100, 0};
  // A heap block of exactly the text's size, so a memory checker flags any read past the zero
  // unit.
  auto text = std::make_unique<char[]>(sizeof units);
  std::memcpy(text.get(), units, sizeof units);
  Write_Key_String("", text.get());
  EXPECT_EQ(keys_seen, (std::vector<int32_t>{0xFEFF, 'a', 0x4100, 0}));
  keys_seen.clear();
  // The lead unit alone, then the zero unit.
  const uint16_t lead[] = {0xFEFF, 0};
  auto empty = std::make_unique<char[]>(sizeof lead);
  std::memcpy(empty.get(), lead, sizeof lead);
  Write_Key_String("", empty.get());
  EXPECT_EQ(keys_seen, (std::vector<int32_t>{0xFEFF, 0}));
  keys_seen.clear();
  // A lone 0xFF byte is an 8-bit text: its second byte is the end.
  auto lone = std::make_unique<char[]>(2);
  lone[0] = '\xFF';
  lone[1] = '\0';
  Write_Key_String("", lone.get());
  EXPECT_EQ(keys_seen, (std::vector<int32_t>{-1}));
}

// Keys written to the root CRT during Read_Field type into the Input Field through the picture,
// which skips the slashes.
TEST_F(Fields, KeysTypeIntoTheFieldBeingRead) {
  Read_Field("INSTR", "in");
  Write_Key_String("", "1205");
  EXPECT_EQ(field_test_shown(in.get()), "12/05/  ");
  // The key ends the read. The INVALID report carries the incomplete text "12/05/" and the key's
  // own value.
  Write_Key_Value("", KX_KEY_RETURN);
  EXPECT_EQ(root->edit.field, nullptr);
  EXPECT_EQ(reports(), lines{"event:FIELD||in|INVALID|12/05/|65293"});
}

// Connect_Keyboard is idempotent and survives an ordinary keyboard disconnect; only
// Disconnect_Keyboard undoes it.
TEST_F(Fields, ConnectingTwiceIsOneConnectionThatOnlyDisconnectRemoves) {
  // Replaces the display hooks for this case so that the key_input hook counts each key offered.
  display_test::swapped_display_hooks hooks;
  // Static because a captureless lambda cannot capture a local variable.
  static int offered = 0;
  offered = 0;
  hooks.record.key_input = [](gobject*, uint32_t, int32_t) -> uint8_t {
    ++offered;
    return 0;
  };
  Connect_Keyboard("");
  Connect_Keyboard("");
  KX_keyboard_dispatch_key('x');
  // Two connects still offer the key only once.
  EXPECT_EQ(offered, 1);
  // An ordinary disconnect leaves the Connect_Keyboard link in place, so the next key is still
  // offered.
  KX_keyboard_disconnect(root, nullptr, 0);  // kept: an ordinary disconnect leaves it
  KX_keyboard_dispatch_key('x');
  EXPECT_EQ(offered, 2);
  Disconnect_Keyboard("");
  KX_keyboard_dispatch_key('x');
  EXPECT_EQ(offered, 2);
  // A second Disconnect_Keyboard finds no connection and reports no error.
  Disconnect_Keyboard("");  // nothing left: nothing happens
  EXPECT_TRUE(take_errors().empty());
}

TEST_F(Fields, SetIFieldCursorSetsTheDisplaysSwitch) {
  Set_I_Field_Cursor(1);
  EXPECT_EQ(KX_get_i_field_cursor(), 1);
  EXPECT_EQ(take_traces(), "Set_I_Field_Cursor(1)\n");
  Set_I_Field_Cursor(0);
  EXPECT_EQ(KX_get_i_field_cursor(), 0);
}

// Each routine writes one trace line with its arguments. A null text is traced as "", floats use
// six decimals, and NaN is traced as "nan".
TEST_F(Fields, EachRoutineTracesItsLine) {
  struct Case {
    void (*call)();
    const char* line;
  } cases[] = {
      {[] { Write_Field("INSTR", "out", "x"); }, "Write_Field( \"INSTR\", \"out\", \"x\" )\n"},
      {[] { Write_Field(nullptr, "out", nullptr); }, "Write_Field( \"\", \"out\", \"\" )\n"},
      {[] { Write_Field_Float("INSTR", "num", 1.5f); }, "Write_Field_Float( \"INSTR\", \"num\", 1.500000 )\n"},
      {[] { Write_Field_Float("INSTR", "num", std::nanf("")); }, "Write_Field_Float( \"INSTR\", \"num\", nan )\n"},
      {[] { Write_Field_Int("INSTR", "num", -7); }, "Write_Field_Int( \"INSTR\", \"num\", -7 )\n"},
      {[] { Recall_Field("INSTR", "in"); }, "Recall_Field( \"INSTR\", \"in\" )\n"},
      {[] { Clear_Field("INSTR", "in"); }, "Clear_Field( \"INSTR\", \"in\" )\n"},
      {[] { Read_Field("INSTR", "in"); }, "Read_Field( \"INSTR\", \"in\" )\n"},
      {[] { Read_Field_Pos("INSTR", "in", 3); }, "Read_Field_Pos( \"INSTR\", \"in\", 3 )\n"},
      {[] { Get_Field("INSTR", "out"); }, "Get_Field( \"INSTR\", \"out\" )\n"},
      {[] { Hilite_Field("INSTR", "out", 1); }, "Hilite_Field( \"INSTR\", \"out\", 1 )\n"},
      {[] { Color_Of_Scratchpad("INSTR.out", 4); }, "Color_Of_Scratchpad( \"INSTR.out\", 4 )\n"},
      {[] { Clear_Scratchpad("INSTR.out"); }, "Clear_Scratchpad( \"INSTR.out\" )\n"},
      {[] { Write_In_Scratchpad("INSTR.out", 2, "ab"); }, "Write_In_Scratchpad( \"INSTR.out\", 2 \"ab\" )\n"},
      {[] { Update_Scratchpad("INSTR.out", 9, "ab"); }, "Update_Scratchpad( \"INSTR.out\", 9, \"ab\" )\n"},
      {[] { Write_Key_String("", "k"); }, "Write_Key_String( \"\", \"k\" )\n"},
      {[] { Write_Key_Value("", 65); }, "Write_Key_Value( \"\", 65 )\n"},
      {[] { Connect_Keyboard(""); }, "Connect_Keyboard( \"\" )\n"},
      {[] { Disconnect_Keyboard(""); }, "Disconnect_Keyboard( \"\" )\n"},
  };
  for (const Case& c : cases) {
    // Ends any read left open by the previous case, so a Read_Field case starts from no field
    // being edited.
    KX_field_end_input(&root->edit, -1);
    captured_traces.clear();
    c.call();
    EXPECT_EQ(take_traces(), c.line);
  }
  KX_field_end_input(&root->edit, -1);
  Write_Field("INSTR", "in", "12/05/99");
  captured_traces.clear();
  // Validate_Field's line comes before the event it generates.
  Validate_Field("INSTR", "in");
  // Validation produces two lines: the call itself, then the Generate_Field event it raises.
  EXPECT_EQ(take_traces(), "Validate_Field( \"INSTR\", \"in\" )\nGenerate_Field(VALID, \"\", \"in\", \"12/05/99\")\n");
  // With tracing off, routines write no trace lines.
  KX_trace_logic = 0;
  Write_Field("INSTR", "out", "x");
  EXPECT_EQ(take_traces(), "");
}

// A collection name in place of an object applies the routine to each member. Write_Field takes it
// with an empty frame, and the scratchpad routines take it as the path.
TEST_F(Fields, ACollectionOfFieldsIsWrittenMemberByMember) {
  Add_To_Collection("READOUTS", "INSTR", "out");
  Add_To_Collection("READOUTS", "INSTR", "rgt");
  Add_To_Collection("PADS", "INSTR", "out");
  captured_traces.clear();
  Write_Field("", "READOUTS", "hi");
  EXPECT_STREQ(Get_Field("INSTR", "out"), "hi");
  EXPECT_STREQ(Get_Field("INSTR", "rgt"), "hi");
  Clear_Scratchpad("PADS");
  EXPECT_EQ(field_test_shown(out.get()), "        ");
  EXPECT_TRUE(take_errors().empty());
}

// Bad or extreme input either reports one lookup error or is handled as shown. Nothing crashes or
// writes outside the field.
TEST_F(Fields, BadInputGivesAMessageOrNothingAndNeverACrash) {
  const std::string long_name(300, 'n');
  Write_Field("INSTR", long_name.c_str(), "x");
  EXPECT_EQ(take_errors(), lines{"Run error : Cannot find object [INSTR." + long_name + "]\n"});
  // No names at all name the root CRT, which is no field.
  EXPECT_STREQ(Get_Field(nullptr, nullptr), "");
  EXPECT_EQ(take_errors(), lines{"Run error : Object [] is not an Input or Output Field\n"});
  Write_Field("INSTR", "out", "ab");
  const std::string before = field_test_shown(out.get());
  // A null text leaves the field as it was.
  Write_Field("INSTR", "out", nullptr);
  EXPECT_EQ(field_test_shown(out.get()), before);
  struct Case {
    float value;
    const char* shown;
  } numbers[] = {{std::nanf(""), "***.**"},
                 {std::numeric_limits<float>::infinity(), "***.**"},
                 {-std::numeric_limits<float>::infinity(), "***.**"},
                 {1e30f, "***.**"},
                 {1.5f, "1.50  "}};
  // NaN, the two infinities and 1e30 do not fit "III.FF" and show as the overflow marker "***.**";
  // 1.5 shows as "1.50  ".
  for (const Case& c : numbers) {
    Write_Field_Float("INSTR", "num", c.value);
    EXPECT_EQ(field_test_shown(num.get()), c.shown) << c.value;
  }
  // INT_MIN cannot be shown in an unsigned three-digit integer part either.
  Write_Field_Int("INSTR", "num", INT_MIN);
  EXPECT_EQ(field_test_shown(num.get()), "***.**");
  // A null CRT name means the root CRT, so the mode is stored there.
  Set_Edit_Mode(nullptr, 1);
  EXPECT_EQ(root->edit.insert_mode, KX_EDIT_OVERWRITE);
  Write_Key_Value(long_name.c_str(), 1);
  Connect_Keyboard(long_name.c_str());
  // One "Cannot find object" error each for the 300-character names.
  EXPECT_EQ(take_errors().size(), 2u);
}

// Checks each routine's table row: its number, lookup form, class, flags, argument types and, for
// Get_Field, its text result.
TEST_F(Fields, RowsCarryTheirNumbersAndLayouts) {
  using t = ar_type;
  struct Case {
    ar_id id;
    int16_t number;
    ar_form form;
    int16_t class_code;
    uint16_t flags;
    std::vector<ar_type> args;
  } cases[] = {
      {AR_Write_Field, 16, ar_form::frame_object, 35, AR_COLLECTIONS, {t::text, t::text, t::text}},
      {AR_Write_Field_Float, 0, ar_form::frame_object, 35, AR_COLLECTIONS, {t::text, t::text, t::f32}},
      {AR_Write_Field_Int, 0, ar_form::frame_object, 35, AR_COLLECTIONS, {t::text, t::text, t::i32}},
      {AR_Recall_Field, 19, ar_form::frame_object, 22, AR_FORWARDS | AR_COLLECTIONS, {t::text, t::text}},
      {AR_Clear_Field, 17, ar_form::frame_object, 35, AR_FORWARDS | AR_COLLECTIONS, {t::text, t::text}},
      {AR_Read_Field, 18, ar_form::frame_object, 22, AR_FORWARDS | AR_COLLECTIONS, {t::text, t::text}},
      {AR_Read_Field_Pos, 139, ar_form::frame_object, 22, AR_FORWARDS | AR_COLLECTIONS, {t::text, t::text, t::i16}},
      {AR_Get_Field, 39, ar_form::frame_object, 35, 0, {t::text, t::text}},
      {AR_Validate_Field, 59, ar_form::frame_object, 22, AR_FORWARDS | AR_COLLECTIONS, {t::text, t::text}},
      {AR_Hilite_Field, 20, ar_form::frame_object, 35, AR_COLLECTIONS, {t::text, t::text, t::i16}},
      {AR_Set_Edit_Mode, 140, ar_form::path, 19, 0, {t::text, t::i32}},
      {AR_Color_Of_Scratchpad, 23, ar_form::path, 7, AR_COLLECTIONS | AR_PLAIN_TRACE, {t::text, t::i16}},
      {AR_Clear_Scratchpad, 22, ar_form::path, 7, AR_COLLECTIONS | AR_PLAIN_TRACE, {t::text}},
      {AR_Write_In_Scratchpad, 21, ar_form::path, 7, AR_COLLECTIONS | AR_PLAIN_TRACE, {t::text, t::i16, t::text}},
      {AR_Update_Scratchpad, 33, ar_form::path, 7, AR_COLLECTIONS | AR_PLAIN_TRACE, {t::text, t::i16, t::text}},
      {AR_Write_Key_String, 137, ar_form::path, 19, 0, {t::text, t::text}},
      {AR_Write_Key_Value, 138, ar_form::path, 19, 0, {t::text, t::i32}},
      {AR_Connect_Keyboard, 151, ar_form::path, 19, 0, {t::text}},
      {AR_Disconnect_Keyboard, 152, ar_form::path, 19, 0, {t::text}},
      {AR_Set_I_Field_Cursor, 219, ar_form::none, KX_class_number(KX_CLASS_NONE), AR_PLAIN_TRACE, {t::u8}},
  };
  for (const Case& c : cases) {
    const ar_row& row = KX_ar_row(c.id);
    EXPECT_EQ(row.numbers[0].number, c.number) << row.name;
    EXPECT_EQ(row.form, c.form) << row.name;
    EXPECT_EQ(KX_class_number(row.class_code), c.class_code) << row.name;
    EXPECT_EQ(row.flags, c.flags) << row.name;
    // A row that forwards to peers must forward under its own number.
    if (row.flags & AR_FORWARDS) {
      EXPECT_EQ(row.forward, c.number) << row.name;
    }
    // ASSERT because a wrong count would make the loop read argument types the row does not have.
    ASSERT_EQ(ar_arg_count(row), static_cast<int>(c.args.size())) << row.name;
    for (size_t i = 0; i < c.args.size(); ++i) EXPECT_EQ(row.args[i].type, c.args[i]) << row.name << " " << i;
  }
  EXPECT_EQ(KX_ar_row(AR_Get_Field).result, ar_result::text);
}

}  // namespace
