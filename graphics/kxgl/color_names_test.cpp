/*
 * Tests colour texts and colour maps. It pins where given names sit in the built-in table and
 * parses hex and name texts in several spellings, twice so the second pass comes from the cache.
 * It checks that rejected texts report themselves and give white, and follows the cache's growth.
 * It also binds a colour map to display colours on an 8-bit screen, refuses an object whose type
 * tag is wrong, and formats colours back to text.
 */
#include "graphics/kxgl/color_names.h"

#include <gtest/gtest.h>

#include <string>

#include "graphics/kxgl/colormap.h"
#include "graphics/kxgl/display_colors.h"
#include "graphics/kxgl/kxgl_test_support.h"

namespace {


// Fixed positions at the table's start and end and at boundaries between runs of names.
TEST(KxglColorNames, TheTableHasItsRowsInOrder) {
  EXPECT_STREQ(kxgl_color_names[0].name, "snow");
  EXPECT_STREQ(kxgl_color_names[751].name, "LightGreen");
  EXPECT_STREQ(kxgl_color_names[752].name, "sgi gray 0");
  EXPECT_STREQ(kxgl_color_names[855].name, "SGIGrey100");
  EXPECT_STREQ(kxgl_color_names[856].name, "sgi light blue");
  EXPECT_STREQ(kxgl_color_names[893].name, "SGIBrightGrey");
  EXPECT_STREQ(kxgl_color_names[896].name, "Crimson");
}

// Case alone is folded, so spaced and run-together spellings such as "ghost white" and
// "GhostWhite" must each be rows of their own.
TEST(KxglColorNames, TextsGivePackedColours) {
  struct {
    const char* text;
    uint32_t color;
  } const cases[] = {
      {"#ff8000", 0xFF800000}, {"#FF8000", 0xFF800000}, {"#000000", 0x00000000},
      {"GHOSTWHITE", 0xF8F8FF00}, {"ghostwhite", 0xF8F8FF00}, {"GhostWhite", 0xF8F8FF00},
      {"ghost white", 0xF8F8FF00}, {"sgi gray 52", 0x84848400}, {"SGIGray52", 0x84848400},
      {"SGIGrey100", 0xFFFFFF00}, {"sgi grey 4", 0x0A0A0A00}, {"Crimson", 0xDC143C00},
      {"crimson", 0xDC143C00}, {"Indigo2", 0x21886800}, {"sgi bright grey", 0xC5C1AA00},
      {"gray", 0xBEBEBE00}, {"grey0", 0x00000000}, {"green", 0x00FF0000}, {"light green", 0x90EE9000},
  };
  // The cache is shared by the process, so by the second pass every name has been added and find
  // answers.
  for (int pass = 0; pass < 2; pass++)  // the second pass finds them in the cache
    for (const auto& c : cases) EXPECT_EQ(kxgl_parse_color(c.text), c.color) << c.text << " pass " << pass;
}

TEST(KxglColorNames, UnknownAndMalformedTextsAreReportedAndGiveWhite) {
  // The texts miss in different ways: a doubled space, a '#' text of the wrong length, non-hex
  // digits, an empty text and an unknown name. Each message must quote the text.
  for (const char* text : {"ghost  white", "#ff80", "#gg8000", "#12zz56", "#ff80000", "DebianRed", "", "nosuch"}) {
    msg_capture errors(msg_error_hook);
    EXPECT_EQ(kxgl_parse_color(text), 0xFFFFFF00u) << text;
    EXPECT_NE(errors.text().find(text), std::string::npos) << text;
  }
  EXPECT_EQ(kxgl_parse_color(nullptr), 0xFFFFFF00u);
}

// Each "red" add appends again because add never consults the cache. That makes 21 entries, past
// the first step of 16, so capacity is 32.
TEST(KxglColorNames, CacheRemembersNamesItFound) {
  Kxgl_Color_Cache* cache = kxgl_color_cache_new();
  kxgl_ref(cache);
  uint32_t color = 0;
  EXPECT_FALSE(cache->find(cache, "Snow", &color));
  EXPECT_TRUE(cache->add(cache, "Snow", &color));
  EXPECT_EQ(color, 0xFFFAFA00u);
  EXPECT_FALSE(cache->add(cache, "not a colour", &color));
  for (int i = 0; i < 20; i++) cache->add(cache, "red", &color);
  EXPECT_EQ(cache->count, 21);
  EXPECT_EQ(cache->capacity, 32);
  color = 0;
  EXPECT_TRUE(cache->find(cache, "SNOW", &color));
  EXPECT_EQ(color, 0xFFFAFA00u);
  kxgl_unref(cache);
}

class Colormap : public kxgl_test::SystemTest {};

// Display entry 7 is set to (12, 34, 56). Entry 2 must find it exactly, while entry 3, one blue
// step off, gets index 0. Binding takes a reference on the display colours, and releasing the map
// gives it back.
TEST_F(Colormap, BindingFindsExactDisplayColours) {
  kxgl_test::ScopedScreen screen(1024, 768, 8);
  Kxgl_Display_Colors* display = debugw_get_graphics_system()->display_colors;
  display->set_color(display, 7, 12, 34, 56);
  Kxgl_Colormap* map = kxgl_colormap_new(4, nullptr);
  kxgl_ref(map);
  map->set_entry(map, 0, 0, 0, 0);
  map->set_entry(map, 1, 255, 255, 255);
  map->set_entry(map, 2, 12, 34, 56);
  map->set_entry(map, 3, 12, 34, 57);
  EXPECT_EQ(map->device_color(map, 2), 0u);  // no display colours yet
  ASSERT_TRUE(map->bind(map, display));
  EXPECT_EQ(map->display_colors, display);
  EXPECT_EQ(display->ref_count, 2);
  EXPECT_EQ(map->entries[0].device_index, 0u);
  EXPECT_EQ(map->entries[1].device_index, 255u);
  EXPECT_EQ(map->entries[2].device_index, 7u);
  EXPECT_EQ(map->entries[3].device_index, 0u);
  EXPECT_EQ(map->device_color(map, 2), 0x01000007u);
  EXPECT_EQ(map->device_color(map, 4), 0u);
  kxgl_unref(map);
  EXPECT_EQ(display->ref_count, 1);
}

// set_entry returns 1 for an index in range and -1 for index 2 of a 2-entry map. With the tag
// cleared, both set_entry and bind refuse, and entry 0 is left unchanged.
TEST_F(Colormap, OtherKindsAreRefused) {
  Kxgl_Colormap* map = kxgl_colormap_new(2, nullptr);
  kxgl_ref(map);
  EXPECT_EQ(map->set_entry(map, 1, 1, 2, 3), 1);
  EXPECT_EQ(map->set_entry(map, 2, 1, 2, 3), -1);
  uint16_t r = 9, g = 9, b = 9;
  map->get_entry(map, 1, &r, &g, &b);
  EXPECT_EQ(r, 1);
  map->type_tag = 0;  // no longer a colour map
  EXPECT_EQ(map->set_entry(map, 0, 4, 5, 6), -1);
  EXPECT_FALSE(map->bind(map, nullptr));
  EXPECT_EQ(map->entries[0].red, 0);
  map->type_tag = KXGL_TAG_COLORMAP;
  EXPECT_FALSE(map->bind(map, nullptr));  // and no display colours to bind to
  kxgl_unref(map);
}

TEST(KxglColorNames, AColourTextIsAHashAndSixUpperCaseDigitsOrStars) {
  struct {
    uint32_t red, green, blue;
    const char* text;
    int32_t result;
  } const cases[] = {
      {255, 0, 10, "#FF000A", 2}, {0, 0, 0, "#000000", 2},        {15, 16, 171, "#0F10AB", 2},
      {256, 0, 0, "*******", 7},  {0, 0, 0xFFFFFFFFu, "*******", 7}, {0, 1000, 0, "*******", 7},
  };
  for (auto& c : cases) {
    // The buffer starts as "junkjun", so STREQ shows all eight bytes were rewritten, terminator
    // included. Case 15, 16, 171 shows the zero padding and upper-case digits.
    char buffer[8] = "junkjun";
    EXPECT_EQ(KX_color_text(buffer, c.red, c.green, c.blue), c.result) << c.text;
    EXPECT_STREQ(buffer, c.text);
  }
  EXPECT_EQ(KX_color_text(nullptr, 1, 2, 3), 0);
}

}  // namespace
