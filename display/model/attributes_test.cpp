/*
 * Tests the hex colour parser, the name-to-index lookups, and setting and inheriting object
 * attributes on a test panel. The fixture empties the named tables, registers two colours and one
 * line style, and loads the PANEL frame onto the root CRT. The attribute tests set values on the
 * frame or the CRT, then read the override records, the inherited values, the redraw requests and
 * the drawing log.
 */
#include "display/model/attributes.h"

#include <gtest/gtest.h>

#include <string>

#include "display/model/lookup.h"
#include "display/model/named_attr.h"
#include "display/model/attr_override.h"
#include "display/test_support/test_panel_test_support.h"
#include "graphics/kxgl/flat_api.h"

namespace {

// Digits split evenly among the three components and the leading two of each count: "123456789"
// gives 12, 45 and 78; "ABCDabcd0123" gives AB, ab (0xAB) and 01; in "0F8" each single digit d
// counts as d0, so 00, F0 and 80.
TEST(HexColor, DigitsCountThreeSixNineOrTwelve) {
  struct Case {
    const char* text;
    bool ok;
    int32_t r, g, b;
  } cases[] = {
      {"0F8", true, 0x00, 0xF0, 0x80},
      {"fa0", true, 0xF0, 0xA0, 0x00},
      {"00ff00", true, 0x00, 0xFF, 0x00},
      {"123456789", true, 0x12, 0x45, 0x78},
      {"ABCDabcd0123", true, 0xAB, 0xAB, 0x01},
      {"12345", false, 0, 0, 0},
      {"12 456", false, 0, 0, 0},
      {"", false, 0, 0, 0},
      {"12g456", false, 0, 0, 0},
      {"1234567890123", false, 0, 0, 0},
      {nullptr, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // The -7 sentinel shows whether a refused text left the outputs unwritten.
    int32_t r = -7, g = -7, b = -7;
    const std::string label = c.text ? c.text : "(null)";
    EXPECT_EQ(KX_parse_hex_color(c.text, &r, &g, &b), c.ok) << label;
    if (c.ok) {
      EXPECT_EQ(r, c.r) << label;
      EXPECT_EQ(g, c.g) << label;
      EXPECT_EQ(b, c.b) << label;
    } else {
      EXPECT_EQ(r, -7) << label;  // outputs untouched
    }
  }
  // 300 digits is no allowed count, so the call must return false before writing through the null
  // outputs.
  const std::string long_text(300, 'a');
  EXPECT_FALSE(KX_parse_hex_color(long_text.c_str(), nullptr, nullptr, nullptr));
}

class Attributes : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    // The tables are emptied so each test sees only the names added here.
    KX_named_tables_reset_for_tests();
    KX_named_table_add("red", 5, NAMED_COLORS);
    KX_named_table_add("blue", 6, NAMED_COLORS);
    // A negative index checks that the lookup sign-extends it.
    KX_named_table_add("dashed", -3, NAMED_LINESTYLES);
    // Loads the PANEL frame onto root; panel_of then finds its block in root's name table.
    KX_get_frame("", "PANEL", 0, 0);
    p = panel_of(root);
    // Drops setup's messages so a test's take_errors returns only its own.
    take_errors();
  }
  void TearDown() override {
    KX_named_tables_reset_for_tests();
    DisplayTest::TearDown();
  }
  static panel_block* panel_of(crt_record* crt) {
    return reinterpret_cast<panel_block*>(KX_find_in_table(&crt->names, "PANEL"));
  }
  // Reads the full-redraw request, then clears every draw and dirty flag so the next check sees
  // only the next call's request.
  static bool redraw_asked(gnode* n) {
    const bool asked = n->draw_flags & KX_DRAW_FULL_REDRAW;
    n->draw_flags = n->draw_flags_next = 0;
    n->dirty = n->dirty_next = 0;
    return asked;
  }
  panel_block* p = nullptr;
};

TEST_F(Attributes, NamesGiveTheirIndexSignExtendedAndUnknownNamesMinusOne) {
  EXPECT_EQ(KX_color_index_by_name("red"), 5);
  EXPECT_EQ(KX_linestyle_index_by_name("dashed"), -3);
  // Line style names are not colour names, so this lookup gives -1.
  EXPECT_EQ(KX_color_index_by_name("dashed"), -1);
  EXPECT_EQ(KX_color_index_by_name(nullptr), -1);
  EXPECT_EQ(KX_linestyle_index_by_name(std::string(300, 'x').c_str()), -1);
}

TEST_F(Attributes, AFrameColourReachesEveryObjectWhichThenInheritsIt) {
  ASSERT_NE(p, nullptr);
  // The needle gets its own fill first so the frame's setting must reset it.
  KX_set_object_attribute(&p->needle, 6, KX_ATTR_FILL_COLOR);
  ASSERT_NE(p->needle.overrides, nullptr);
  EXPECT_EQ(p->needle.overrides->fill_color, 6);
  KX_set_object_attribute(&p->frame, 5, KX_ATTR_FILL_COLOR);
  EXPECT_EQ(p->frame.overrides->fill_color, 5);
  // Each object below the frame now has a record with fill -1 (inherit) while its pen colour keeps
  // the fresh record's unset value.
  for (gobject* o : {static_cast<gobject*>(&p->main_go), static_cast<gobject*>(&p->needle),
                     static_cast<gobject*>(&p->lamp)}) {
    ASSERT_NE(o->overrides, nullptr) << o->name;
    EXPECT_EQ(o->overrides->fill_color, -1) << o->name;
    EXPECT_EQ(o->overrides->pen_color, KX_OVERRIDE_UNSET) << o->name;
  }
  int16_t value = 0;
  KX_get_inherited_attribute(&p->needle, KX_ATTR_FILL_COLOR, &value);
  // needle's parent main_go has a record whose fill is unset: the frame's
  // colour above it is what the needle shows.
  EXPECT_EQ(value, 5);
  KX_get_inherited_attribute(&p->main_go, KX_ATTR_FILL_COLOR, &value);
  EXPECT_EQ(value, 5);
  for (auto& e : take_errors()) ADD_FAILURE() << e;

  // The drawing shows it: every static routine's fill takes the frame's.
  clear_drawing_log();
  // After a full redraw, every note logged for each object must read fill=5, and at least one must
  // exist.
  redraw(root);
  for (const char* name : {"main_go", "needle", "lamp"}) {
    bool seen = false;
    for (const std::string& n : notes(drawn(name) + " ")) {
      seen = true;
      EXPECT_EQ(n, drawn(name) + " fill=5");
    }
    EXPECT_TRUE(seen) << name;
  }
}

TEST_F(Attributes, TheSameColourTwiceRedrawsOnceUnlessItIsTheLastUserColour) {
  KX_set_object_attribute(&p->frame, 5, KX_ATTR_FILL_COLOR);
  EXPECT_TRUE(redraw_asked(&p->frame));
  KX_set_object_attribute(&p->frame, 5, KX_ATTR_FILL_COLOR);
  EXPECT_FALSE(redraw_asked(&p->frame));
  // Setting the last user colour asks a redraw every time, even when the value is unchanged.
  const int32_t last = kxgl_get_last_user_color();
  if (last >= 0 && last < KX_color_table_size()) {
    KX_set_object_attribute(&p->frame, last, KX_ATTR_FILL_COLOR);
    EXPECT_TRUE(redraw_asked(&p->frame));
    KX_set_object_attribute(&p->frame, last, KX_ATTR_FILL_COLOR);
    EXPECT_TRUE(redraw_asked(&p->frame));
  }
  // Line styles follow the once-only redraw rule with no such exception.
  KX_set_object_attribute(&p->frame, 3, KX_ATTR_PEN_LINESTYLE);
  EXPECT_TRUE(redraw_asked(&p->frame));
  KX_set_object_attribute(&p->frame, 3, KX_ATTR_PEN_LINESTYLE);
  EXPECT_FALSE(redraw_asked(&p->frame));
  EXPECT_EQ(p->frame.overrides->pen_linestyle, 3);
}

TEST_F(Attributes, ACrtReachesTheObjectsOfItsFrames) {
  // Setting on the CRT passes through its frame, so the frame and the objects inside it, inner_go
  // included, are reset to -1.
  KX_set_object_attribute(root, 5, KX_ATTR_FILL_COLOR);
  for (gobject* o : {static_cast<gobject*>(&p->frame), static_cast<gobject*>(&p->main_go),
                     static_cast<gobject*>(&p->needle), static_cast<gobject*>(&p->lamp),
                     static_cast<gobject*>(&p->inner_go)}) {
    ASSERT_NE(o->overrides, nullptr) << o->name;
    EXPECT_EQ(o->overrides->fill_color, -1) << o->name;
  }
}

TEST_F(Attributes, AnUnsetValueOnTheWayDoesNotHideTheOneAbove) {
  KX_set_object_attribute(&p->frame, 7, KX_ATTR_PEN_LINESTYLE);
  KX_set_object_attribute(&p->frame, 4, KX_ATTR_TEXTURE);
  KX_set_object_attribute(&p->frame, 2, KX_ATTR_FONT);
  int16_t value = 0;
  // main_go's record (made on the way, line style unset) passes it on.
  KX_get_inherited_attribute(&p->needle, KX_ATTR_PEN_LINESTYLE, &value);
  EXPECT_EQ(value, 7);
  // A value set on the nearer ancestor wins: 9 on main_go hides the frame's 7.
  p->main_go.overrides->pen_linestyle = 9;
  KX_get_inherited_attribute(&p->needle, KX_ATTR_PEN_LINESTYLE, &value);
  EXPECT_EQ(value, 9);
  KX_get_inherited_attribute(&p->needle, KX_ATTR_TEXTURE, &value);
  EXPECT_EQ(value, 4);
  KX_get_inherited_attribute(&p->needle, KX_ATTR_FONT, &value);
  EXPECT_EQ(value, 2);
  // Nothing above: stays unset; bad selectors and null outputs are harmless.
  KX_get_inherited_attribute(root, KX_ATTR_FILL_COLOR, &value);
  EXPECT_EQ(value, -1);
  KX_get_inherited_attribute(&p->needle, KX_ATTR_TRANSPARENCY, &value);
  EXPECT_EQ(value, -1);
  KX_get_inherited_attribute(&p->needle, 99, &value);
  EXPECT_EQ(value, -1);
  // Null outputs, null nodes and unknown selectors must be survived without a crash.
  KX_get_inherited_attribute(&p->needle, -5, nullptr);
  KX_set_object_attribute(nullptr, 5, KX_ATTR_FILL_COLOR);
  KX_set_object_attribute(&p->frame, 5, 99);
}

TEST_F(Attributes, AnAncestorWithoutRecordGivesUnsetAndDoesNotDecide) {
  // No records anywhere: the objects passed give -999.
  int16_t value = 0;
  KX_get_inherited_attribute(&p->needle, KX_ATTR_PEN_COLOR, &value);
  EXPECT_EQ(value, KX_OVERRIDE_UNSET);
  // Records with nothing set give the same; a fresh record's texture -999
  // counts as set.
  KX_set_object_attribute(&p->frame, -1, KX_ATTR_PEN_COLOR);
  KX_get_inherited_attribute(&p->needle, KX_ATTR_PEN_COLOR, &value);
  EXPECT_EQ(value, KX_OVERRIDE_UNSET);
  KX_get_inherited_attribute(&p->needle, KX_ATTR_TEXTURE, &value);
  EXPECT_EQ(value, KX_OVERRIDE_UNSET);
}

TEST_F(Attributes, ARefusedColourChangesNothingWithTheFlexibleColoursMessage) {
  // 30000 is past the colour table: the lamp's record is made but its fill stays unset, and
  // exactly one message names the range.
  KX_set_object_attribute(&p->lamp, 30000, KX_ATTR_FILL_COLOR);
  ASSERT_NE(p->lamp.overrides, nullptr);
  EXPECT_EQ(p->lamp.overrides->fill_color, KX_OVERRIDE_UNSET);
  auto errors = take_errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("color index out of range"), std::string::npos) << errors[0];
}

}  // namespace
