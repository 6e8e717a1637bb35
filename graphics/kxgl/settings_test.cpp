/*
 * Checks the settings table through its own slots. It covers the defaults written at creation, the
 * environment variables read at that point, the growth rule for keys past the end, and that a
 * clone holds its own array with the same values.
 */
#include "graphics/kxgl/settings.h"

#include <gtest/gtest.h>

#include <cstring>

#include "graphics/kxgl/kxgl_test_support.h"

namespace {

using kxgl_test::ScopedEnv;

struct Settings {
  Kxgl_Settings* s = kxgl_settings_new();
  // The table is released through a ref and unref pair; this is the wrapper's only way of ending
  // its life.
  ~Settings() {
    kxgl_ref(s);
    kxgl_unref(s);
  }
  kxgl_setting get(int32_t key) const { return s->get(s, key); }
};

TEST(KxglSettings, EveryKeyStartsAtItsDefault) {
  // The three variables are unset, so the default rows yield their built-in values.
  ScopedEnv a("NO_LINE_WIDTHS", nullptr), b("WINDOWS_LINESTYLES", nullptr), c("KIVO_DRAW_LINE_WITH_POLYGON", nullptr);
  Settings settings;
  ASSERT_EQ(settings.s->capacity, 66);
  struct {
    int32_t key;
    kxgl_setting value;
  } const written[] = {{3, 0}, {4, 2}, {5, 0}, {6, 0}, {8, 0}, {9, 0}, {10, 1}, {11, 0},
                       {22, 0}, {29, 1}, {36, 1}, {37, 1}, {55, 3}, {56, 1500}};
  // Keys missing from the list read 0, because growth zeroes new entries; key 38 is skipped
  // because it holds an address.
  for (int32_t key = 0; key < 66; key++) {
    if (key == KXGL_KEY_FONTS_FOLDER) continue;
    kxgl_setting expected = 0;
    for (const auto& row : written)
      if (row.key == key) expected = row.value;
    EXPECT_EQ(settings.get(key), expected) << "key " << key;
  }
  EXPECT_EQ(settings.get(66), -1);
  EXPECT_EQ(settings.get(-1), -1);
}

TEST(KxglSettings, EnvironmentGivesTheDefaultsOfKeys11_22And55) {
  // Even the empty value of NO_LINE_WIDTHS counts as set.
  ScopedEnv a("NO_LINE_WIDTHS", ""), b("WINDOWS_LINESTYLES", "yes"), c("KIVO_DRAW_LINE_WITH_POLYGON", "7");
  Settings settings;
  EXPECT_EQ(settings.get(KXGL_KEY_NO_LINE_WIDTHS), 1);
  EXPECT_EQ(settings.get(KXGL_KEY_WINDOWS_LINESTYLES), 1);
  EXPECT_EQ(settings.get(KXGL_KEY_LINE_POLYGON_THRESHOLD), 7);
}

TEST(KxglSettings, FontsFolderFollowsKivoData) {
  {
    ScopedEnv data("KIVO_DATA", "/opt/kivo");
    Settings settings;
    EXPECT_STREQ(reinterpret_cast<const char*>(settings.get(KXGL_KEY_FONTS_FOLDER)), "/opt/kivo/fonts/");
  }
  ScopedEnv data("KIVO_DATA", nullptr);
  Settings settings;
  EXPECT_STREQ(reinterpret_cast<const char*>(settings.get(KXGL_KEY_FONTS_FOLDER)), "/fonts/");
}

TEST(KxglSettings, GrowsOneStepAtATime) {
  Settings settings;
  settings.s->set(settings.s, 100, 42);
  EXPECT_EQ(settings.get(100), 42);
  EXPECT_EQ(settings.s->capacity, 132);
  Settings fresh;
  fresh.s->set(fresh.s, 200, 1);  // more than one step beyond: dropped
  EXPECT_EQ(fresh.get(200), -1);
  EXPECT_EQ(fresh.s->capacity, 132);
  fresh.s->set(fresh.s, -3, 1);  // ignored
}

TEST(KxglSettings, CloneCopiesValuesAndSharesTheFontsFolderText) {
  Settings settings;
  settings.s->set(settings.s, KXGL_KEY_PRINT_FILE, reinterpret_cast<kxgl_setting>("out.eps"));
  settings.s->set(settings.s, 61, 1);
  // Brace initialisation hands the clone to the wrapper, so no second default table is made and
  // the wrapper releases the clone.
  Settings copy{settings.s->clone(settings.s)};
  EXPECT_EQ(copy.s->capacity, settings.s->capacity);
  EXPECT_EQ(copy.get(61), 1);
  EXPECT_STREQ(reinterpret_cast<const char*>(copy.get(KXGL_KEY_PRINT_FILE)), "out.eps");
  EXPECT_EQ(copy.get(KXGL_KEY_FONTS_FOLDER), settings.get(KXGL_KEY_FONTS_FOLDER));
  settings.s->set(settings.s, 61, 0);
  EXPECT_EQ(copy.get(61), 1);  // copies are independent
  EXPECT_EQ(kxgl_settings_clone(nullptr), nullptr);
}

}  // namespace
