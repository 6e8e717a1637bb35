/*
 * Tests the named attribute tables and the routines that fill them, all against one fixture that
 * empties the tables, puts the three current indexes back to none and defines colour 0 before each
 * test, then undoes this afterwards. Some tests call the table functions directly to pin down
 * rebinding, kinds, case, null names and reverse lookup by value. The rest go through the public
 * routines and compare the graphics layer's stored colours, masks, widths and texture rows, the
 * traces each flag turns on, the run errors from bad input, and the routine rows' numbers and
 * argument layouts.
 */
#include "actions/named_attrs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "actions/core/ar_table.h"
#include "actions/core/routine_test_support.h"
#include "display/model/named_attr.h"
#include "display/test_support/test_panel_test_support.h"
#include "graphics/gil/gil.h"
#include "kernel/main/runtime_flags.h"
#include "support/osi/osi.h"
#include "support/util/name_hash.h"

namespace {

// Takes the low bits of the name hash as a bucket index; the reverse-lookup test depends on this
// matching the table's own choice of bucket.
int bucket(const char* name) { return KX_name_hash(name) & (NAMED_BUCKETS - 1); }

// Walks every bucket chain of the kind's table and counts exact name matches; a find alone would
// stop at the first match and could not prove that only one entry remains.
int entries_named(const char* name, int kind) {
  int n = 0;
  named_attr** table = KX_named_table(kind);
  for (int b = 0; b < NAMED_BUCKETS; ++b)
    for (named_attr* e = table[b]; e; e = e->next) n += std::strcmp(e->name, name) == 0;
  return n;
}

// A missing name fails the test but returns -1, so the caller's comparison fails instead of
// dereferencing null.
int16_t value_of(const char* name, int kind) {
  named_attr* e = KX_named_table_find(name, kind);
  EXPECT_NE(e, nullptr) << name;
  return e ? e->value : -1;
}

class NamedAttrs : public RoutineTest<DisplayTest> {
 protected:
  void SetUp() override {
    RoutineTest::SetUp();
    KX_named_tables_reset_for_tests();
    // The current indexes are globals that outlive a test, and the bounds test relies on starting
    // from none.
    KX_current_color = KX_current_linestyle = KX_current_texture = 65535;
    // The application's colour table defines its colour 0 before any name
    // is added.
    KX_def_color(0, 0, 0, 0);
    // Traces left over from the base fixture's setup would otherwise show up in this test's
    // all_traces().
    captured_traces.clear();
  }
  void TearDown() override {
    KX_named_tables_reset_for_tests();
    KX_current_color = KX_current_linestyle = KX_current_texture = 65535;
    // TracesFollowTheirFlags turns the colour trace on, so it is switched off here so that later
    // tests start without it.
    KX_trace_colors = 0;
    RoutineTest::TearDown();
  }
};

TEST_F(NamedAttrs, TheTablesBindRebindAndKeepOneEntryPerName) {
  // The second add of the same name in the same kind overwrites 3 with 7 rather than chaining a
  // second entry.
  KX_named_table_add("sky", 3, NAMED_COLORS);
  KX_named_table_add("sky", 7, NAMED_COLORS);
  EXPECT_EQ(value_of("sky", NAMED_COLORS), 7);
  EXPECT_EQ(entries_named("sky", NAMED_COLORS), 1);
  // Kinds are separate tables and names are case-sensitive.
  EXPECT_EQ(KX_named_table_find("sky", NAMED_TEXTURES), nullptr);
  EXPECT_EQ(KX_named_table_find("Sky", NAMED_COLORS), nullptr);
  // 0, 5, -1 and INT_MIN are not table kinds: find returns null, add is ignored and the table
  // pointer is null.
  for (int kind : {0, 5, -1, std::numeric_limits<int>::min()}) {
    EXPECT_EQ(KX_named_table_find("sky", kind), nullptr) << kind;
    KX_named_table_add("sky", 1, kind);  // ignored, no crash
    EXPECT_EQ(KX_named_table(kind), nullptr);
  }
  // A null name is neither stored nor found.
  KX_named_table_add(nullptr, 1, NAMED_COLORS);
  EXPECT_EQ(KX_named_table_find(nullptr, NAMED_COLORS), nullptr);
  // A 300-character name is stored and found again, so lookup compares the whole name.
  const std::string long_name(300, 'x');
  KX_named_table_add(long_name.c_str(), 12, NAMED_FONTS);
  EXPECT_EQ(value_of(long_name.c_str(), NAMED_FONTS), 12);
}

TEST_F(NamedAttrs, TheReverseLookupTakesTheLowerBucketThenTheNewestInItsBucket) {
  // Names by bucket, so that the case does not depend on the hash's details.
  std::vector<std::string> by_bucket[NAMED_BUCKETS];
  // 2000 names are enough to put at least two names into two different buckets, whatever the hash
  // gives.
  for (int i = 0; i < 2000; ++i) {
    std::string n = "n" + std::to_string(i);
    by_bucket[bucket(n.c_str())].push_back(n);
  }
  // low ends up as the first bucket that has two names and high as the last one.
  int low = -1, high = -1;
  for (int b = 0; b < NAMED_BUCKETS; ++b) {
    if (by_bucket[b].size() < 2) continue;
    if (low < 0) low = b;
    else high = b;
  }
  ASSERT_GE(high, 0);
  // All three entries carry the value 40: one in the higher bucket, then two in the lower bucket
  // in order, so the lookup has to pick the lower bucket's second name.
  KX_named_table_add(by_bucket[high][0].c_str(), 40, NAMED_COLORS);
  KX_named_table_add(by_bucket[low][0].c_str(), 40, NAMED_COLORS);
  KX_named_table_add(by_bucket[low][1].c_str(), 40, NAMED_COLORS);
  named_attr* e = KX_named_table_find_value(KX_named_table(NAMED_COLORS), 40);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(std::string(e->name), by_bucket[low][1]);
  // A value nobody holds and a null table both give null.
  EXPECT_EQ(KX_named_table_find_value(KX_named_table(NAMED_COLORS), 41), nullptr);
  EXPECT_EQ(KX_named_table_find_value(nullptr, 40), nullptr);
}

TEST_F(NamedAttrs, TheCurrentAttributesKeepTheirBounds) {
  struct Case {
    void (*set)(int16_t);
    uint16_t* current;
    int16_t index;
    uint16_t expected;
  } cases[] = {
      {Set_Current_Color, &KX_current_color, 4, 4},
      {Set_Current_Color, &KX_current_color, 900, 900},  // judged where applied
      {Set_Current_Color, &KX_current_color, -5, 900},
      {Set_Current_Color, &KX_current_color, INT16_MIN, 900},
      {Set_Current_Linestyle, &KX_current_linestyle, 15, 15},
      {Set_Current_Linestyle, &KX_current_linestyle, 16, 15},
      {Set_Current_Linestyle, &KX_current_linestyle, 0, 0},
      {Set_Current_Linestyle, &KX_current_linestyle, -5, 65535},
      {Set_Current_Texture, &KX_current_texture, 3, 3},
      {Set_Current_Texture, &KX_current_texture, INT16_MAX, 3},
      {Set_Current_Texture, &KX_current_texture, -1, 65535},
  };
  // The cases run in order on shared globals, so each expectation follows from the one before: -5
  // after 900 leaves 900, 16 after 15 leaves 15, and INT16_MAX after 3 leaves 3.
  for (const Case& c : cases) {
    c.set(c.index);
    EXPECT_EQ(*c.current, c.expected) << c.index;
  }
  // Out-of-range indexes are dropped silently, with no run error.
  EXPECT_TRUE(take_errors().empty());
}

TEST_F(NamedAttrs, AddColorTakesRgbOrHsvAndRebindsTheOneEntry) {
  Add_Color("sky", 1, 200, 50, 100);
  uint16_t r, g, b;
  // Recomputes the conversion Add_Color should have used for 200, 50, 100 in HSV mode.
  hsv_to_rgb(200, 0.5f, 1.0f, &r, &g, &b);
  // Asking again for the same RGB must give the index already bound to "sky", so the two indexes
  // are compared directly.
  const int32_t hsv_index = KX_find_or_add_color(r, g, b);
  EXPECT_EQ(value_of("sky", NAMED_COLORS), hsv_index);
  uint16_t cr, cg, cb;
  ASSERT_EQ(KX_get_color_rgb(hsv_index, &cr, &cg, &cb), 0);
  EXPECT_EQ((std::vector<int>{cr, cg, cb}), (std::vector<int>{r, g, b}));

  // Rebinding "sky" in RGB mode must move its value to the new colour's index while keeping a
  // single entry.
  Add_Color("sky", 0, 10, 20, 30);
  const int32_t rgb_index = KX_find_or_add_color(10, 20, 30);
  EXPECT_NE(rgb_index, hsv_index);
  EXPECT_EQ(value_of("sky", NAMED_COLORS), rgb_index);
  EXPECT_EQ(entries_named("sky", NAMED_COLORS), 1);
  // The old colour stays defined in the graphics layer.
  EXPECT_EQ(KX_get_color_rgb(hsv_index, &cr, &cg, &cb), 0);
}

TEST_F(NamedAttrs, LineStylesAreBoundWithTheirWidths) {
  // Add_Linestyle's row has no width argument, so each default must come back with width 1.0.
  Create_Default_Linestyles();
  struct Case {
    const char* name;
    uint16_t mask;
  } defaults[] = {{"solid", 0xFFFF}, {"dashed", 0xFF00}, {"dotted", 0xCCCC}, {"dashed_dotted", 0xFF18}};
  for (const Case& c : defaults) {
    uint16_t mask = 0;
    float width = 0;
    ASSERT_EQ(KX_get_linestyle_def(value_of(c.name, NAMED_LINESTYLES), &mask, &width), 0) << c.name;
    EXPECT_EQ(mask, c.mask) << c.name;
    EXPECT_EQ(width, 1.0f) << c.name;
  }
  struct Thick {
    float width, stored;
  } thick[] = {{2.5f, 2.5f}, {0.5f, 1.0f}, {std::nanf(""), 1.0f}, {-3.0f, 1.0f}};
  for (const Thick& t : thick) {
    // The same name is rebound four times, and entries_named afterwards confirms that only one
    // entry remains.
    Add_Linestylethick("wide", 0xF0F0, t.width);
    uint16_t mask = 0;
    float width = 0;
    ASSERT_EQ(KX_get_linestyle_def(value_of("wide", NAMED_LINESTYLES), &mask, &width), 0);
    EXPECT_EQ(mask, 0xF0F0);
    EXPECT_EQ(width, t.stored) << t.width;
  }
  EXPECT_EQ(entries_named("wide", NAMED_LINESTYLES), 1);
}

TEST_F(NamedAttrs, TheDefaultTexturesAndColorsAreTheTablesRows) {
  Create_Default_Textures();
  struct Texture {
    const char* name;
    std::vector<uint16_t> period;
  } textures[] = {
      {"solid", {0xFFFF}},
      {"empty", {0x0000}},
      {"checked", {0x3333, 0x3333, 0xCCCC, 0xCCCC}},
      {"halftone", {0x5555, 0xAAAA}},
      {"crosshatch", {0x5555, 0x2222, 0x5555, 0x8888}},
  };
  for (const Texture& t : textures) {
    uint16_t rows[16] = {};
    ASSERT_EQ(KX_get_texture_def(value_of(t.name, NAMED_TEXTURES), rows), 0) << t.name;
    // Each stored texture has to repeat its period down all 16 rows, as i % period size picks the
    // expected row.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(rows[i], t.period[i % t.period.size()]) << t.name << " row " << i;
  }
  Create_Default_Colors();
  struct Color {
    const char* name;
    int r, g, b;
  } colors[] = {{"black", 0, 0, 0},     {"red", 255, 0, 0},      {"orange", 255, 130, 0},
                {"yellow", 255, 255, 0}, {"green", 0, 255, 0},    {"blue", 0, 0, 255},
                {"indigo", 200, 0, 255}, {"violet", 255, 0, 255}, {"white", 255, 255, 255}};
  // The default colours are added in RGB mode, so the stored values must equal the table rows
  // exactly.
  for (const Color& c : colors) {
    uint16_t r, g, b;
    ASSERT_EQ(KX_get_color_rgb(value_of(c.name, NAMED_COLORS), &r, &g, &b), 0) << c.name;
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{c.r, c.g, c.b})) << c.name;
  }
}

TEST_F(NamedAttrs, TracesFollowTheirFlags) {
  const uint16_t rows[16] = {};
  auto run_all = [&] {
    captured_traces.clear();
    Set_Current_Color(3);
    Set_Current_Linestyle(2);
    Set_Current_Texture(1);
    Add_Color("sky", 1, 200, 50, 100);
    Add_Color("sea", 0, 1, 2, 3);
    Add_Linestyle("dash", static_cast<int16_t>(0xFF00));
    Add_Linestylethick("thick", 0xFF00, 2.5f);
    Add_Texture("plain", rows);
    return all_traces();
  };
  KX_trace_logic = 1;
  // With the logic flag on, all eight calls are traced; Add_Color shows its mode as HSV or RGB,
  // the texture shows as Pattern, and 0xFF00 prints as -256 through Add_Linestyle's int16_t but as
  // 65280 through Add_Linestylethick's uint16_t.
  EXPECT_EQ(run_all(),
            "Set_Current_Color(3)\n"
            "Set_Current_Linestyle( 2 )\n"
            "Set_Current_Texture(1)\n"
            "Add_Color (\"sky\", HSV, 200, 50, 100 )\n"
            "Add_Color (\"sea\", RGB, 1, 2, 3 )\n"
            "Add_Linestyle (\"dash\", -256)\n"
            "Add_Linestylethick(\"thick\", 65280, 2.5)\n"
            "Add_Texture(\"plain\", Pattern)\n");
  KX_trace_logic = 0;
  KX_trace_colors = 1;
  // With only the colour flag on, the current-colour and Add_Color calls are the ones traced.
  EXPECT_EQ(run_all(),
            "Set_Current_Color(3)\n"
            "Add_Color (\"sky\", HSV, 200, 50, 100 )\n"
            "Add_Color (\"sea\", RGB, 1, 2, 3 )\n");
  captured_traces.clear();
  Create_Default_Colors();
  Create_Default_Linestyles();
  const std::string colours = all_traces();
  // rfind(..., 0) == 0 checks for a prefix: the default routine's own trace comes first, followed
  // by its nested Add_Color calls.
  EXPECT_EQ(colours.rfind("Create_Default_Colors()\nAdd_Color (\"black\", RGB, 0, 0, 0 )\n", 0), 0u) << colours;
  EXPECT_EQ(colours.find("Linestyle"), std::string::npos) << colours;
  KX_trace_colors = 0;
  KX_trace_logic = 1;
  captured_traces.clear();
  Create_Default_Linestyles();
  Create_Default_Textures();
  const std::string others = all_traces();
  // 0xFFFF narrowed to int16_t for Add_Linestyle prints as -1.
  EXPECT_EQ(others.rfind("Create_Default_Linestyles()\nAdd_Linestyle (\"solid\", -1)\n", 0), 0u) << others;
  EXPECT_NE(others.find("Create_Default_Textures()\nAdd_Texture(\"solid\", Pattern)\n"), std::string::npos);
}

TEST_F(NamedAttrs, BadInputIsHarmless) {
  KX_trace_logic = 1;
  const std::string long_name(300, 'q');
  // A null name still traces, shown as an empty string, as checked at the end of this test.
  Add_Color(nullptr, 0, 1, 2, 3);
  Add_Color(long_name.c_str(), 1, -400, 32767, -32768);  // out of range: clamped by the conversion
  Add_Color("odd", 0, -5, 300, INT16_MIN);
  Add_Linestyle(nullptr, 1);
  Add_Linestylethick(long_name.c_str(), 1, std::numeric_limits<float>::infinity());
  // A null texture pattern raises one run error per call, and neither call binds a name.
  Add_Texture("none", nullptr);
  Add_Texture(nullptr, nullptr);
  EXPECT_NE(KX_named_table_find(long_name.c_str(), NAMED_COLORS), nullptr);
  EXPECT_NE(KX_named_table_find(long_name.c_str(), NAMED_LINESTYLES), nullptr);
  EXPECT_NE(KX_named_table_find("odd", NAMED_COLORS), nullptr);
  EXPECT_EQ(KX_named_table_find("none", NAMED_TEXTURES), nullptr);
  const std::vector<std::string> expected = {
      "Run error : Add_Texture: argument pattern is missing or out of bounds\n",
      "Run error : Add_Texture: argument pattern is missing or out of bounds\n"};
  EXPECT_EQ(take_errors(), expected);
  EXPECT_NE(all_traces().find("Add_Color (\"\", RGB, 1, 2, 3 )\n"), std::string::npos);
}

TEST_F(NamedAttrs, RowsCarryTheirNumbersAndLayouts) {
  struct Case {
    ar_id id;
    int16_t number, selector;
    std::vector<ar_type> args;
  } cases[] = {
      {AR_Set_Current_Color, 109, -1, {ar_type::i16}},
      {AR_Set_Current_Linestyle, 111, -1, {ar_type::i16}},
      {AR_Set_Current_Texture, 113, -1, {ar_type::i16}},
      {AR_Add_Color, 48, -1, {ar_type::text, ar_type::i16, ar_type::i16, ar_type::i16, ar_type::i16}},
      {AR_Add_Linestyle, 50, 1, {ar_type::text, ar_type::i16}},
      {AR_Add_Linestylethick, 50, 0, {ar_type::text, ar_type::i16, ar_type::f32}},
      {AR_Add_Texture, 49, -1, {ar_type::text, ar_type::i16_array}},
      {AR_Create_Default_Linestyles, 0, -1, {}},
      {AR_Create_Default_Textures, 0, -1, {}},
      {AR_Create_Default_Colors, 0, -1, {}},
  };
  // Each row must carry its number and selector, no form, no forward or collection flags, and
  // exactly the listed argument types.
  for (const Case& c : cases) {
    const ar_row& row = KX_ar_row(c.id);
    // Add_Linestyle and Add_Linestylethick share number 50 and differ only in selector, 1 and 0.
    EXPECT_EQ(row.numbers[0].number, c.number) << row.name;
    EXPECT_EQ(row.numbers[0].selector, c.selector) << row.name;
    EXPECT_EQ(row.form, ar_form::none) << row.name;
    EXPECT_EQ(row.flags & (AR_FORWARDS | AR_COLLECTIONS), 0) << row.name;
    ASSERT_EQ(ar_arg_count(row), static_cast<int>(c.args.size())) << row.name;
    for (size_t i = 0; i < c.args.size(); ++i) EXPECT_EQ(row.args[i].type, c.args[i]) << row.name << " " << i;
  }
  // Add_Texture's pattern argument is declared as 16 elements, one for each row.
  EXPECT_EQ(KX_ar_row(AR_Add_Texture).args[1].size, 16);
}

}  // namespace
