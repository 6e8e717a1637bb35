/*
 * Checks the static plug-in table through the service registry. Each test registers it with
 * KX_init_mosk, reads rows back with mosk_all_rows, mosk_list and mosk_query, and calls the
 * entries it finds. The registry is process-wide state, so the fixture empties it before and after
 * each test, since a second registration is refused. Entries come back as untyped values and are
 * cast to each service's own function type before being called. The arrays mosk_list fills are
 * freed by the test, while the rows they point at stay with the registry.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "app/generated_app.h"
#include "graphics/kxgl/font.h"
#include "graphics/freetype/freetype_font.h"
#include "graphics/microtype/microtype_font.h"
#include "plugins/aviplayer/aviplayer.h"
#include "plugins/compressor/compressor.h"
#include "plugins/gif2bmp/gif2bmp.h"
#include "plugins/jpg2bmp/jpg2bmp.h"
#include "plugins/mpgplayer/mpeg_player.h"
#include "plugins/pcx2bmp/pcx2bmp.h"
#include "plugins/tif2bmp/tif2bmp.h"
#include "plugins/uime/uime.h"
#include "plugins/waveplayer/wave_player.h"
#include "plugins/wmf2bmp/wmf2bmp.h"
#include "plugins/xrs2bmp/xrs2bmp.h"
#include "support/mosk/mosk.h"

namespace {

class PluginTable : public ::testing::Test {
 protected:
  // Without this, a registration left by an earlier test would make KX_init_mosk return
  // MOSK_ERR_INITIALISED instead of 22.
  void SetUp() override { mosk_terminate(0); }
  void TearDown() override { mosk_terminate(0); }
};

// The identifier a compressed raster carries for its compressor.
int extension_id(const char* extension) {
  // Skips the leading dot, adds the remaining bytes as signed chars and folds the sum into 0..255.
  // The second modulo keeps a negative sum, which bytes above 0x7F can give, in range. For
  // ".zlib": 122+108+105+98 = 433, and 433 mod 256 = 177.
  int sum = 0;
  for (const char* c = extension + 1; *c; ++c) sum += static_cast<signed char>(*c);
  return ((sum % 256) + 256) % 256;
}

// Both the repeated registration and the configuration-file one are refused, and the row count is
// still 22 afterwards, so a refused call neither adds nor replaces rows.
TEST_F(PluginTable, RegistersOnceAndRefusesTheConfigurationFileAfterwards) {
  EXPECT_EQ(KX_init_mosk(), 22);
  EXPECT_EQ(KX_init_mosk(), MOSK_ERR_INITIALISED);
  EXPECT_EQ(mosk_initialize(KIVO_SOURCE_DIR "/data/Extensions/Services.txt", MOSK_ENUM_FILE_CFG),
            MOSK_ERR_INITIALISED);
  Mosk_List* rows = nullptr;
  EXPECT_EQ(mosk_all_rows(&rows), 22);
}

// The same cast the table uses, so expected entries compare equal to the registered ones as values
// of one type.
template <typename F>
mosk_entry entry(F function) {
  return reinterpret_cast<mosk_entry>(function);
}

TEST_F(PluginTable, EveryRowStandsInItsPlaceWithItsFields) {
  ASSERT_EQ(KX_init_mosk(), 22);
  struct Row {
    const char* type;
    const char* entry_name;
    mosk_entry function;  // none: a loader this program does not build, whose entry gives nothing
    const char* extension;
    const char* description;
    const char* library;
  } expected[] = {
      {"RASTER", "pcx2bmp", entry(pcx2bmp), ".pcx", "PaintBrush Format", "pcx2bmp"},
      {"RASTER", "gif2bmp", entry(gif2bmp), ".gif", "Graphic Interchange Format", "gif2bmp"},
      {"RASTER", "jpg2bmp", entry(jpg2bmp), ".jpg", "Joint Photographic Experts's Group", "jpg2bmp"},
      {"RASTER", "tif2bmp", entry(tif2bmp), ".tif", "Tag Image File Format", "tif2bmp"},
      {"RASTER", "xrs2bmp", entry(xrs2bmp), ".XRS", "X-Window Dump File Format", "xrs2bmp"},
      {"RASTER", "wmf2bmp", entry(wmf2bmp), ".emf", "Enhanced Windows Meta File Format", "wmf2bmp"},
      {"RASTER", "wmf2bmp", entry(wmf2bmp), ".wmf", "Windows Meta File Format", "wmf2bmp"},
      {"UIME", "UIME_wininit", entry(UIME_wininit), ".xxx", "Simple Unicode Input Method Editor", "uime"},
      {"UIME", "UIME_kxinit", entry(UIME_kxinit), ".xxx", "TQX Standard Input Method Editor", "uime"},
      {"UIME", "UIME_asianinit", entry(UIME_asianinit), ".xxx", "TQX Asian Input Method Editor", "uime"},
      {"AUDIO", "AP_init", entry(AP_init), ".wav", "Uncompressed Wave Player", "waveplayer"},
      {"VIDEO", "KX_init", entry(KX_init), ".avi", "NT Uncompressed AVI Player", "aviplayer"},
      {"VIDEO", "MVP_init", entry(MVP_init), ".mpg", "MPEG-1 Player", "mpgplayer"},
      {"FONT", "OGLFreeTypeCreateFontLoader", entry(OGLFreeTypeCreateFontLoader), ".ttf",
       "FreeType Truetype for OpenGL", "freetype"},
      {"FONT", "DCFreeTypeCreateFontLoader", entry(DCFreeTypeCreateFontLoader), ".ttf",
       "FreeType Truetype for WinGDI", "freetype"},
      {"FONT", "UXFreeTypeCreateFontLoader", nullptr, ".ttf", "FreeType Truetype for X", "freetype"},
      {"FONT", "PSFreeTypeCreateFontLoader", nullptr, ".ttf", "FreeType Truetype for PostScript", "freetype"},
      {"FONT", "OGLMicroTypeCreateFontLoader", entry(OGLMicroTypeCreateFontLoader), ".fco", "MicroType for OpenGL",
       "microtype"},
      {"FONT", "DCMicroTypeCreateFontLoader", entry(DCMicroTypeCreateFontLoader), ".fco", "MicroType for WinGDI",
       "microtype"},
      {"FONT", "UXMicroTypeCreateFontLoader", nullptr, ".fco", "MicroType for X", "microtype"},
      {"FONT", "PSMicroTypeCreateFontLoader", nullptr, ".fco", "MicroType for PostScript", "microtype"},
      {"COMPRESSOR", "Compressor_Zlib", entry(Compressor_Zlib), ".zlib", "Generic Compressor using ZLib",
       "compressor"},
  };
  Mosk_List* rows = nullptr;
  ASSERT_EQ(mosk_all_rows(&rows), 22);
  // Rows come back in the table's own order, so expected[i] is matched against rows[i] with no
  // search.
  for (int i = 0; i < 22; ++i) {
    const Row& want = expected[i];
    const Mosk_List& row = rows[i];
    EXPECT_STREQ(row.type, want.type) << "row " << i;
    EXPECT_STREQ(row.entry_name, want.entry_name) << "row " << i;
    EXPECT_STREQ(row.extension, want.extension) << "row " << i;
    EXPECT_STREQ(row.description, want.description) << "row " << i;
    EXPECT_STREQ(row.library, want.library) << "row " << i;
    EXPECT_EQ(row.major, 1) << "row " << i;
    EXPECT_EQ(row.minor, 0) << "row " << i;
    // Loaded from the start; the uses a panel takes add to it.
    EXPECT_GE(row.use_count, 1) << "row " << i;
    EXPECT_EQ(row.module, nullptr) << "row " << i;
    EXPECT_EQ(row.spare, 0) << "row " << i;
    // Every row has an entry, even a loader this program does not build. For those, expected holds
    // null, so the entry is called with a font directory instead and must give null.
    ASSERT_NE(row.entry, nullptr) << "row " << i;
    if (want.function) {
      EXPECT_EQ(row.entry, want.function) << "row " << i;
    } else {
      EXPECT_EQ(reinterpret_cast<void* (*)(const char*)>(row.entry)("fonts/"), nullptr) << "row " << i;
    }
  }
  EXPECT_EQ(rows[22].type, nullptr) << "a row of zeros ends the table";
}

TEST_F(PluginTable, TheCompressorIsUsableAtOnceAndMatchesCompiledRasters) {
  ASSERT_GT(KX_init_mosk(), 0);
  Mosk_List** rows = nullptr;
  // mosk_list returns how many rows it found and fills a heap array of pointers to them. Freeing
  // the array at once leaves the row itself usable.
  ASSERT_EQ(mosk_list("COMPRESSOR", 1, 0, &rows), 1);
  Mosk_List* row = rows[0];
  free(rows);
  // 177 is what extension_id gives for ".zlib", traced above.
  EXPECT_EQ(extension_id(reinterpret_cast<const char*>(mosk_query(row, MOSK_FIELD_EXTENSION))), 177);
  // Use count 1: the entry is there before any mosk_addref.
  auto zlib = reinterpret_cast<Compressor_Desc* (*)()>(mosk_query(row, MOSK_FIELD_ENTRY));
  ASSERT_NE(zlib, nullptr);
  Compressor_Desc* compressor = zlib();
  ASSERT_NE(compressor, nullptr);
  const uint8_t text[] = "instrument panel instrument panel instrument panel";
  uint8_t packed[256], unpacked[256];
  // Each size goes in as the buffer's capacity and must come out as the bytes produced. The text
  // is 50 characters plus its null, 51 bytes, so 256 leaves room either way.
  uint32_t packed_size = sizeof packed, unpacked_size = sizeof unpacked;
  ASSERT_EQ(compressor->compress(compressor, packed, &packed_size, text, sizeof text), 1);
  ASSERT_EQ(compressor->uncompress(compressor, unpacked, &unpacked_size, packed, packed_size), 1);
  EXPECT_EQ(unpacked_size, sizeof text);
  EXPECT_EQ(memcmp(unpacked, text, sizeof text), 0);
  compressor->release(compressor);
  // Calling the entry left the use count at 1; one added reference lifts it to 2, the value
  // mosk_addref is expected to return.
  EXPECT_EQ(mosk_addref(row, 0), 2);
}

TEST_F(PluginTable, FontLoadersAreListedAndTheWinGdiAndOpenGlRowsGiveOne) {
  ASSERT_GT(KX_init_mosk(), 0);
  Mosk_List** rows = nullptr;
  // Eight FONT rows in table order: FreeType, then MicroType, each for OpenGL, WinGDI, X and
  // PostScript.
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
    // Every loader gets the same base directory. A built one answers with a loader whose directory
    // adds its own subfolder, "fonts/" becoming "fonts/TrueType/" or "fonts/MicroType/", and whose
    // device kind matches its row.
    void* made = loader("fonts/");
    // Rows backed by absent_service give null and have nothing more to check.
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
}

TEST_F(PluginTable, TheMpegPlayerIsAVideoRowWhoseEntryGivesItsTable) {
  ASSERT_GT(KX_init_mosk(), 0);
  Mosk_List** rows = nullptr;
  // VIDEO holds both the AVI and the MPEG row, so the MPEG one is found by its extension, not by
  // position.
  const int count = mosk_list("VIDEO", 1, 0, &rows);
  ASSERT_GE(count, 1);
  Mosk_List* mpeg = nullptr;
  for (int i = 0; i < count; ++i) {
    if (strcmp(reinterpret_cast<const char*>(mosk_query(rows[i], MOSK_FIELD_EXTENSION)), ".mpg") == 0) mpeg = rows[i];
  }
  free(rows);
  ASSERT_NE(mpeg, nullptr);
  EXPECT_STREQ(reinterpret_cast<const char*>(mosk_query(mpeg, MOSK_FIELD_DESCRIPTION)), "MPEG-1 Player");
  EXPECT_STREQ(reinterpret_cast<const char*>(mosk_query(mpeg, MOSK_FIELD_ENTRY_NAME)), "MVP_init");
  EXPECT_STREQ(reinterpret_cast<const char*>(mosk_query(mpeg, MOSK_FIELD_LIBRARY)), "mpgplayer");
  auto entry = reinterpret_cast<video_player_entry>(mosk_query(mpeg, MOSK_FIELD_ENTRY));
  ASSERT_EQ(entry, &MVP_init);
  // Called with two nulls, the entry still gives a table, with no player state yet. The test owns
  // that table and frees it after terminate.
  Video_Player* table = entry(nullptr, nullptr);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->player_state, nullptr);
  EXPECT_STREQ(table->error_text(3), "Half cook  implemanted on all platforms ");
  EXPECT_EQ(table->destroy(nullptr), 1);
  table->terminate(nullptr);
  free(table);
  mpeg_player_forget_movies();
}

TEST_F(PluginTable, TheWavePlayerIsTheAudioService) {
  ASSERT_GT(KX_init_mosk(), 0);
  Mosk_List** rows = nullptr;
  ASSERT_EQ(mosk_list("AUDIO", 1, 0, &rows), 1);
  Mosk_List* row = rows[0];
  free(rows);
  EXPECT_STREQ(reinterpret_cast<const char*>(mosk_query(row, MOSK_FIELD_EXTENSION)), ".wav");
  EXPECT_STREQ(reinterpret_cast<const char*>(mosk_query(row, MOSK_FIELD_DESCRIPTION)), "Uncompressed Wave Player");
  EXPECT_STREQ(reinterpret_cast<const char*>(mosk_query(row, MOSK_FIELD_ENTRY_NAME)), "AP_init");
  // mosk_query returns an integer, hence the comparison with 0 here and with an intptr_t cast of
  // KX_init below.
  EXPECT_NE(mosk_query(row, MOSK_FIELD_ENTRY), 0);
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
