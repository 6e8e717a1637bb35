#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "app/generated_app.h"
#include "graphics/kxgl/font.h"
#include "plugins/aviplayer/aviplayer.h"
#include "plugins/compressor/compressor.h"
#include "support/mosk/mosk.h"

namespace {

class PluginTable : public ::testing::Test {
 protected:
  void SetUp() override { mosk_terminate(0); }
  void TearDown() override { mosk_terminate(0); }
};

// The identifier a compressed raster carries for its compressor.
int extension_id(const char* extension) {
  int sum = 0;
  for (const char* c = extension + 1; *c; ++c) sum += static_cast<signed char>(*c);
  return ((sum % 256) + 256) % 256;
}

TEST_F(PluginTable, RegistersOnceAndRefusesTheConfigurationFileAfterwards) {
  EXPECT_EQ(KX_init_mosk(), 20);
  EXPECT_EQ(KX_init_mosk(), MOSK_ERR_INITIALISED);
  EXPECT_EQ(mosk_initialize(KIVO_SOURCE_DIR "/data/Extensions/Services.txt", MOSK_ENUM_FILE_CFG),
            MOSK_ERR_INITIALISED);
  Mosk_List* rows = nullptr;
  EXPECT_EQ(mosk_all_rows(&rows), 20);
}

TEST_F(PluginTable, TheCompressorIsUsableAtOnceAndMatchesCompiledRasters) {
  ASSERT_GT(KX_init_mosk(), 0);
  Mosk_List** rows = nullptr;
  ASSERT_EQ(mosk_list("COMPRESSOR", 1, 0, &rows), 1);
  Mosk_List* row = rows[0];
  free(rows);
  EXPECT_EQ(extension_id(reinterpret_cast<const char*>(mosk_query(row, MOSK_FIELD_EXTENSION))), 177);
  // Use count 1: the entry is there before any mosk_addref.
  auto zlib = reinterpret_cast<Compressor_Desc* (*)()>(mosk_query(row, MOSK_FIELD_ENTRY));
  ASSERT_NE(zlib, nullptr);
  Compressor_Desc* compressor = zlib();
  ASSERT_NE(compressor, nullptr);
  const uint8_t text[] = "instrument panel instrument panel instrument panel";
  uint8_t packed[256], unpacked[256];
  uint32_t packed_size = sizeof packed, unpacked_size = sizeof unpacked;
  ASSERT_EQ(compressor->compress(compressor, packed, &packed_size, text, sizeof text), 1);
  ASSERT_EQ(compressor->uncompress(compressor, unpacked, &unpacked_size, packed, packed_size), 1);
  EXPECT_EQ(unpacked_size, sizeof text);
  EXPECT_EQ(memcmp(unpacked, text, sizeof text), 0);
  compressor->release(compressor);
  EXPECT_EQ(mosk_addref(row, 0), 2);
}

TEST_F(PluginTable, FontLoadersAreListedAndOnlyTrueTypeForWinGdiGivesOne) {
  ASSERT_GT(KX_init_mosk(), 0);
  Mosk_List** rows = nullptr;
  ASSERT_EQ(mosk_list("FONT", 1, 0, &rows), 8);
  const char* expected[] = {".ttf", ".ttf", ".ttf", ".ttf", ".fco", ".fco", ".fco", ".fco"};
  for (int i = 0; i < 8; ++i) {
    EXPECT_STREQ(reinterpret_cast<const char*>(mosk_query(rows[i], MOSK_FIELD_EXTENSION)), expected[i]);
    auto loader = reinterpret_cast<void* (*)(const char*)>(mosk_query(rows[i], MOSK_FIELD_ENTRY));
    ASSERT_NE(loader, nullptr);
    void* made = loader("fonts/");
    if (i != 1) {
      EXPECT_EQ(made, nullptr) << i;
      continue;
    }
    auto* font_loader = static_cast<Kxgl_Font_Loader*>(made);
    ASSERT_NE(font_loader, nullptr);
    EXPECT_STREQ(font_loader->directory, "fonts/TrueType/");
    EXPECT_EQ(font_loader->device_kind, KXGL_DEVICE_WINGDI);
    kxgl_ref(font_loader);
    kxgl_unref(font_loader);
  }
  EXPECT_STREQ(reinterpret_cast<const char*>(mosk_query(rows[1], MOSK_FIELD_ENTRY_NAME)),
               "DCFreeTypeCreateFontLoader");
  free(rows);
}

TEST_F(PluginTable, TheAviRowLeadsToTheAviPlayer) {
  ASSERT_GT(KX_init_mosk(), 0);
  Mosk_List** rows = nullptr;
  const int n = mosk_list("VIDEO", 1, 0, &rows);
  ASSERT_GE(n, 1);
  int found = 0;
  for (int i = 0; i < n; ++i) {
    if (strcmp(reinterpret_cast<const char*>(mosk_query(rows[i], MOSK_FIELD_EXTENSION)), ".avi") != 0) continue;
    ++found;
    EXPECT_STREQ(reinterpret_cast<const char*>(mosk_query(rows[i], MOSK_FIELD_ENTRY_NAME)), "KX_init");
    EXPECT_EQ(mosk_query(rows[i], MOSK_FIELD_ENTRY), reinterpret_cast<intptr_t>(KX_init));
  }
  free(rows);
  EXPECT_EQ(found, 1);
}

}  // namespace
