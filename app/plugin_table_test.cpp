#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "app/generated_app.h"
#include "graphics/kxgl/font.h"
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
  EXPECT_EQ(KX_init_mosk(), 19);
  EXPECT_EQ(KX_init_mosk(), MOSK_ERR_INITIALISED);
  EXPECT_EQ(mosk_initialize(KIVO_SOURCE_DIR "/data/Extensions/Services.txt", MOSK_ENUM_FILE_CFG),
            MOSK_ERR_INITIALISED);
  Mosk_List* rows = nullptr;
  EXPECT_EQ(mosk_all_rows(&rows), 19);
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

TEST_F(PluginTable, FontLoadersAreListedAndTheWinGdiAndOpenGlRowsGiveOne) {
  ASSERT_GT(KX_init_mosk(), 0);
  Mosk_List** rows = nullptr;
  ASSERT_EQ(mosk_list("FONT", 1, 0, &rows), 8);
  struct Row {
    const char* extension;
    const char* entry;
    const char* directory;  // none: the row gives no loader
    uint32_t device_kind;
  } expected[] = {
      {".ttf", "OGLFreeTypeCreateFontLoader", "fonts/TrueType/", KXGL_DEVICE_OPENGL},
      {".ttf", "DCFreeTypeCreateFontLoader", "fonts/TrueType/", KXGL_DEVICE_WINGDI},
      {".ttf", "UXFreeTypeCreateFontLoader", nullptr, 0},
      {".ttf", "PSFreeTypeCreateFontLoader", nullptr, 0},
      {".fco", "OGLMicroTypeCreateFontLoader", "fonts/MicroType/", KXGL_DEVICE_OPENGL},
      {".fco", "DCMicroTypeCreateFontLoader", "fonts/MicroType/", KXGL_DEVICE_WINGDI},
      {".fco", "UXMicroTypeCreateFontLoader", nullptr, 0},
      {".fco", "PSMicroTypeCreateFontLoader", nullptr, 0},
  };
  for (int i = 0; i < 8; ++i) {
    const Row& want = expected[i];
    EXPECT_STREQ(reinterpret_cast<const char*>(mosk_query(rows[i], MOSK_FIELD_EXTENSION)), want.extension);
    EXPECT_STREQ(reinterpret_cast<const char*>(mosk_query(rows[i], MOSK_FIELD_ENTRY_NAME)), want.entry);
    auto loader = reinterpret_cast<void* (*)(const char*)>(mosk_query(rows[i], MOSK_FIELD_ENTRY));
    ASSERT_NE(loader, nullptr);
    void* made = loader("fonts/");
    if (!want.directory) {
      EXPECT_EQ(made, nullptr) << i;
      continue;
    }
    auto* font_loader = static_cast<Kxgl_Font_Loader*>(made);
    ASSERT_NE(font_loader, nullptr) << i;
    EXPECT_STREQ(font_loader->directory, want.directory);
    EXPECT_EQ(font_loader->device_kind, want.device_kind);
    kxgl_ref(font_loader);
    kxgl_unref(font_loader);
  }
  free(rows);
  EXPECT_EQ(mosk_count("VIDEO", 1, 0), MOSK_ERR_NO_SERVICE);
}

}  // namespace
