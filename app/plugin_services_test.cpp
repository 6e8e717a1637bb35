// Every row of the program's plug-in table, found through the registry as its
// users find it and put to one use on a small fixture: the converters turn a
// picture into a BMP, the editors start, the players play under SDL's disk
// audio driver, the font loaders open a face, the compressor packs and
// unpacks.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/generated_app.h"
#include "app/panel_services.h"
#include "graphics/kxgl/bmp_writer_test_support.h"
#include "graphics/kxgl/font.h"
#include "graphics/microtype/microtype_test_support.h"
#include "platform/avi/avi_test_support.h"
#include "platform/gdi/gdi.h"
#include "platform/os/byte_order.h"
#include "platform/os/os.h"
#include "platform/sound/sound.h"
#include "plugins/mpgplayer/mpeg_player.h"
#include "plugins/mpgplayer/mpeg_test_support.h"
#include "plugins/raster_bmp/raster_test_support.h"
#include "plugins/uime/uime.h"
#include "support/mosk/compressor_service.h"
#include "support/mosk/mosk.h"
#include "support/mosk/player_service.h"
#include "support/mosk/raster_service.h"
#include "support/mosk/uime_service.h"

namespace {

namespace fs = std::filesystem;

// A MicroType face is named with its collection and index.
const char* const kMicroTypeFace = "DejaVu Sans(dejavuzf.fco,0)";

// An enhanced metafile of nothing but its frame, 10 x 10 mm.
std::vector<uint8_t> empty_emf() {
  std::vector<uint8_t> b;
  append_le32(b, 1);
  append_le32(b, 88);
  for (int i = 0; i < 2; ++i)
    for (uint32_t v : {0u, 0u, 1000u, 1000u}) append_le32(b, v);
  append_le32(b, 0x464D4520);
  append_le32(b, 0x10000);
  append_le32(b, 88 + 20);
  append_le32(b, 2);
  append_le16(b, 1);
  append_le16(b, 0);
  for (int i = 0; i < 3; ++i) append_le32(b, 0);
  for (uint32_t v : {1000u, 1000u, 100u, 100u}) append_le32(b, v);
  for (uint32_t v : {14u, 20u, 0u, 16u, 20u}) append_le32(b, v);
  return b;
}

// A Windows metafile of no records: it takes the fixed frame.
std::vector<uint8_t> empty_wmf() {
  std::vector<uint8_t> b;
  append_le16(b, 1);
  append_le16(b, 9);
  append_le16(b, 0x300);
  append_le32(b, (18 + 6) / 2);
  append_le16(b, 8);
  append_le32(b, 64);
  append_le16(b, 0);
  append_le32(b, 3);
  append_le16(b, 0);
  return b;
}

// A tenth of a second of 16-bit mono sound at 8000 Hz.
std::vector<uint8_t> short_wave() {
  // 800 samples at 8000 Hz is a tenth of a second; each takes two bytes, so the data chunk is 1600
  // bytes.
  const uint32_t samples = 800;
  std::vector<uint8_t> b;
  for (char c : std::string("RIFF")) b.push_back(uint8_t(c));
  // The RIFF size counts everything after this field: 36 header bytes plus 1600 data bytes, 1636.
  append_le32(b, 36 + samples * 2);
  for (char c : std::string("WAVEfmt ")) b.push_back(uint8_t(c));
  append_le32(b, 16);
  append_le16(b, 1);
  append_le16(b, 1);
  append_le32(b, 8000);
  // The byte rate is 8000 samples times 2 bytes, 16000, and each block is 2 bytes.
  append_le32(b, 16000);
  append_le16(b, 2);
  append_le16(b, 16);
  for (char c : std::string("data")) b.push_back(uint8_t(c));
  append_le32(b, samples * 2);
  // A ramp from 0 up to 15600 in steps of 400 that restarts every 40 samples, 200 times a second.
  for (uint32_t i = 0; i < samples; ++i) append_le16(b, (i % 40) * 400);
  return b;
}

// A player's handle as a controller makes one: a zeroed copy of the table.
template <typename Player>
Player* handle_of(Player* table) {
  // calloc's zeroing is overwritten at once by the full-size copy; the caller frees both the copy
  // and the table.
  auto* h = static_cast<Player*>(calloc(1, sizeof(Player)));
  memcpy(h, table, sizeof(Player));
  return h;
}

// Reads the width field at byte offset 4 of the frame's bitmap header, in host byte order.
int32_t dib_width(const void* dib) {
  int32_t w = 0;
  memcpy(&w, static_cast<const uint8_t*>(dib) + 4, 4);
  return w;
}

// Each test starts and ends with a terminated registry, its own temporary folder, SDL's disk audio
// driver writing into that folder and a fixed screen. The helpers below are the uses the table's
// rows put their entries to.
class PluginServices : public ::testing::Test {
 protected:
  void SetUp() override {
    // Ending the registry first lets each test's KX_init_mosk start fresh and report its row
    // count, 22, rather than MOSK_ERR_INITIALISED as a second call does.
    mosk_terminate(0);
    ASSERT_FALSE(dir.path().empty());
    folder = dir.path() + "/";
    // SDL's disk driver writes the played sound to sound.raw in the folder, so playback needs no
    // sound device.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", (folder + "sound.raw").c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "1", 1);
    sound_select_backend(SOUND_BACKEND_SDL);
    // The screen is set here for every test and cleared first in TearDown.
    const gdi_screen s{1000, 800, 32, 254};
    gdi_set_screen(&s);
  }
  void TearDown() override {
    // Teardown undoes SetUp: the screen, the three SDL variables, then the MicroType kit and the
    // registry.
    gdi_set_screen(nullptr);
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    unsetenv("SDL_DISKAUDIODELAY");
    microtype_end_kit();
    mosk_terminate(0);
  }

  // A picture of the kind in the folder, made by ImageMagick or by hand.
  std::string picture(const std::string& ext) {
    // EMF and WMF files are written from the byte builders above; the other kinds come from
    // ImageMagick.
    const std::string path = folder + "chart." + ext;
    if (ext == "emf") {
      EXPECT_TRUE(raster_test::write_bytes(path, empty_emf()));
    } else if (ext == "wmf") {
      EXPECT_TRUE(raster_test::write_bytes(path, empty_wmf()));
    } else {
      // Every other kind is a 9 x 5 picture, which converts expects; PCX gets 100 colours and a
      // palette, and for XRS the xwd: prefix makes ImageMagick write XWD data under the .XRS name.
      EXPECT_TRUE(raster_test::convert(dir, {raster_test::picture(dir, 9, 5, ext == "pcx" ? 100 : 256), "-type",
                                             ext == "pcx" ? "Palette" : "Optimize",
                                             (ext == "XRS" ? "xwd:" : "") + path}))
          << ext;
    }
    return path;
  }
  // The converter makes a BMP beside the file of the size given (0: any).
  void converts(intptr_t entry, const std::string& ext, int width, int height) {
    // The converter returns a heap path to the BMP it wrote, or null; the test deletes that file
    // and frees the path.
    char* bmp = reinterpret_cast<raster_converter_fn>(entry)(picture(ext).c_str());
    ASSERT_NE(bmp, nullptr) << ext;
    raster_test::rgb_image image;
    EXPECT_TRUE(raster_test::bmp_pixels(bmp, image)) << bmp;
    if (width) {
      EXPECT_EQ(image.width, width) << ext;
      EXPECT_EQ(image.height, height) << ext;
    } else {
      EXPECT_GT(image.width, 0) << ext;
    }
    remove(bmp);
    free(bmp);
  }
  // The entry makes an editor with nothing composed yet and sets its mode.
  void edits(intptr_t entry, int32_t mode) {
    // uime_mode is checked before the null check, so a mode set by a failed entry is still
    // reported.
    Uime_Editor* editor = reinterpret_cast<uime_entry_fn>(entry)(nullptr, 0, 0, nullptr);
    EXPECT_EQ(uime_mode(), mode);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->get_text(editor), 0);
    editor->destroy(editor);
  }
  // The loader made over the folder opens the face for its device, or the
  // row gives no loader.
  void opens_font(intptr_t entry, const char* name, uint32_t device_kind, const char* font_name = "DejaVu Sans") {
    // The font folder is built once per test, on the first call: a TrueType subfolder holding
    // DejaVu Sans, plus the MicroType folder.
    if (!fs::exists(fs::path(folder) / "TrueType")) {
      fs::create_directories(folder + "TrueType");
      fs::copy_file(std::string(ft_test::kDejaVu) + "DejaVuSans.ttf", folder + "TrueType/DejaVuSans.ttf");
      mt_test::make_folder(folder);
    }
    // A null name means the row's loader is expected to make nothing over this folder.
    void* made = reinterpret_cast<void* (*)(const char*)>(entry)(folder.c_str());
    if (!name) {
      EXPECT_EQ(made, nullptr);
      return;
    }
    auto* loader = static_cast<Kxgl_Font_Loader*>(made);
    ASSERT_NE(loader, nullptr);
    // Each reference taken here is given back at the end, font first and then loader.
    kxgl_ref(loader);
    Kxgl_Font* font = loader->open_font(loader, name, static_cast<int32_t>(device_kind));
    ASSERT_NE(font, nullptr) << name;
    kxgl_ref(font);
    EXPECT_STREQ(font->name, font_name);
    EXPECT_EQ(font->device_kind, device_kind);
    kxgl_unref(font);
    kxgl_unref(loader);
  }
  void sound_plays(intptr_t entry) {
    const std::string path = folder + "beep.wav";
    ASSERT_TRUE(raster_test::write_bytes(path, short_wave()));
    sound_holder holder = nullptr;
    // The entry returns the player's table and fills holder; terminate takes that holder back
    // after the handle is destroyed.
    Audio_Player* table = reinterpret_cast<audio_player_entry>(entry)(nullptr, &holder);
    ASSERT_NE(table, nullptr);
    Audio_Player* h = handle_of(table);
    EXPECT_EQ(h->open(h, path.c_str()), 0);
    EXPECT_EQ(h->play(h), 0);
    int32_t playing = 1;
    // Polls at most 20000 times with a 1 ms sleep, leaving about twenty seconds for the tenth of a
    // second to finish.
    for (int i = 0; i < 20000 && playing; ++i) {
      ASSERT_EQ(h->is_playing(h, &playing), 0);
      if (playing) os_sleep_ms(1);
    }
    EXPECT_EQ(playing, 0) << "the tenth of a second has been played";
    h->destroy(h);
    free(h);
    EXPECT_EQ(table->terminate(&holder), 0);
    free(table);
  }
  // The film opens and plays, and gives its first frame at its own width;
  // with a width of 0 it gives none.
  void film_plays(intptr_t entry, const std::string& file, int32_t width) {
    sound_holder holder = nullptr;
    // The same table, handle and holder sequence as sound_plays, but with one update before the
    // latest frame is asked for.
    Video_Player* table = reinterpret_cast<video_player_entry>(entry)(nullptr, &holder);
    ASSERT_NE(table, nullptr);
    Video_Player* h = handle_of(table);
    EXPECT_EQ(h->open(h, nullptr, file.c_str(), 0, 0, 16, 16, 0, 0), 0);
    EXPECT_EQ(h->play(h), 0);
    EXPECT_EQ(h->update(h, 1), 0);
    void* frame = nullptr;
    EXPECT_EQ(h->latest_frame(h, &frame), 0);
    // A width of 0 stands for a refused film, which must give no frame at all.
    if (width) {
      ASSERT_NE(frame, nullptr);
      EXPECT_EQ(dib_width(frame), width);
    } else {
      EXPECT_EQ(frame, nullptr);
    }
    h->stop(h);
    h->destroy(h);
    free(h);
    table->terminate(&holder);
    free(table);
  }
  // The entry of the registry's row, found as its users find it; 0 for none.
  static intptr_t entry_of(const char* type, const char* entry_name, const char* extension) {
    // When several rows match both type and names, the last one wins; nothing matching gives 0.
    Mosk_List** found = nullptr;
    const int n = mosk_list(type, 1, 0, &found);
    Mosk_List* row = nullptr;
    for (int i = 0; i < n; ++i) {
      if (!strcmp(reinterpret_cast<const char*>(mosk_query(found[i], MOSK_FIELD_EXTENSION)), extension) &&
          !strcmp(reinterpret_cast<const char*>(mosk_query(found[i], MOSK_FIELD_ENTRY_NAME)), entry_name)) {
        row = found[i];
      }
    }
    // Only the array of row pointers is freed; the rows it pointed to are left alone.
    free(found);
    return row ? mosk_query(row, MOSK_FIELD_ENTRY) : 0;
  }
  void compresses(intptr_t entry) {
    Compressor_Desc* c = reinterpret_cast<compressor_entry_fn>(entry)();
    ASSERT_NE(c, nullptr);
    const uint8_t text[] = "needle needle needle needle needle";
    uint8_t packed[128], unpacked[128];
    // Both sizes go in as buffer capacities and come back as the byte counts written.
    uint32_t packed_size = sizeof packed, unpacked_size = sizeof unpacked;
    EXPECT_EQ(c->compress(c, packed, &packed_size, text, sizeof text), 1);
    // The text is 34 characters plus its NUL, 35 bytes; five repeats of one word must pack below
    // that.
    EXPECT_LT(packed_size, sizeof text);
    EXPECT_EQ(c->uncompress(c, unpacked, &unpacked_size, packed, packed_size), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(unpacked), unpacked_size),
              std::string(reinterpret_cast<const char*>(text), sizeof text));
    c->release(c);
  }

  // The folder path is empty when the temporary directory could not be made, and SetUp asserts on
  // that.
  temp_dir_for_tests dir{"plugin_services"};
  std::string folder;
};

TEST_F(PluginServices, EveryRowsServiceWorksThroughTheRegistry) {
  // Both films are made with the ffmpeg tool, and the font rows need DejaVu installed.
  if (!avi_tool_present()) GTEST_SKIP() << "the ffmpeg tool is not installed";
  if (!mt_test::have_dejavu()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  const std::string avi = folder + "film.avi", mpg = folder + "film.mpg";
  ASSERT_TRUE(avi_make_colour_avi(avi, 8, 4, 5, 2, 0.4));
  // Two 32 x 16 frames of MPEG-1, so the MPEG row expects a first frame 32 wide; the AVI row
  // expects 8.
  ASSERT_TRUE(avi_run("-f lavfi -i testsrc2=size=32x16:rate=25 -frames 2 -c:v mpeg1video " + mpg));
  // The registry reports 22 rows, the same count as the table below, one case per row.
  ASSERT_EQ(KX_init_mosk(), 22);

  using Use = std::function<void(intptr_t entry)>;
  // Each row names what entry_of matches on and what to do with the entry found; the UX and PS
  // font loaders are expected to make nothing over this folder.
  const struct {
    const char* type;
    const char* entry_name;
    const char* extension;
    Use use;
  } rows[] = {
      {"FONT", "OGLFreeTypeCreateFontLoader", ".ttf",
       [&](intptr_t e) { opens_font(e, "DejaVuSans.ttf", KXGL_DEVICE_OPENGL); }},
      {"FONT", "DCFreeTypeCreateFontLoader", ".ttf",
       [&](intptr_t e) { opens_font(e, "DejaVuSans.ttf", KXGL_DEVICE_WINGDI); }},
      {"FONT", "UXFreeTypeCreateFontLoader", ".ttf", [&](intptr_t e) { opens_font(e, nullptr, 0); }},
      {"FONT", "PSFreeTypeCreateFontLoader", ".ttf", [&](intptr_t e) { opens_font(e, nullptr, 0); }},
      {"FONT", "OGLMicroTypeCreateFontLoader", ".fco",
       [&](intptr_t e) { opens_font(e, kMicroTypeFace, KXGL_DEVICE_OPENGL, kMicroTypeFace); }},
      {"FONT", "DCMicroTypeCreateFontLoader", ".fco",
       [&](intptr_t e) { opens_font(e, kMicroTypeFace, KXGL_DEVICE_WINGDI, kMicroTypeFace); }},
      {"FONT", "UXMicroTypeCreateFontLoader", ".fco", [&](intptr_t e) { opens_font(e, nullptr, 0); }},
      {"FONT", "PSMicroTypeCreateFontLoader", ".fco", [&](intptr_t e) { opens_font(e, nullptr, 0); }},
      {"COMPRESSOR", "Compressor_Zlib", ".zlib", [&](intptr_t e) { compresses(e); }},
      {"RASTER", "pcx2bmp", ".pcx", [&](intptr_t e) { converts(e, "pcx", 9, 5); }},
      {"RASTER", "gif2bmp", ".gif", [&](intptr_t e) { converts(e, "gif", 9, 5); }},
      {"RASTER", "jpg2bmp", ".jpg", [&](intptr_t e) { converts(e, "jpg", 9, 5); }},
      {"RASTER", "tif2bmp", ".tif", [&](intptr_t e) { converts(e, "tif", 9, 5); }},
      {"RASTER", "xrs2bmp", ".XRS", [&](intptr_t e) { converts(e, "XRS", 9, 5); }},
      {"RASTER", "wmf2bmp", ".emf", [&](intptr_t e) { converts(e, "emf", 0, 0); }},
      {"RASTER", "wmf2bmp", ".wmf", [&](intptr_t e) { converts(e, "wmf", 0, 0); }},
      {"UIME", "UIME_wininit", ".xxx", [&](intptr_t e) { edits(e, 0); }},
      {"UIME", "UIME_kxinit", ".xxx", [&](intptr_t e) { edits(e, 1); }},
      {"UIME", "UIME_asianinit", ".xxx", [&](intptr_t e) { edits(e, 2); }},
      {"AUDIO", "AP_init", ".wav", [&](intptr_t e) { sound_plays(e); }},
      {"VIDEO", "MVP_init", ".mpg", [&](intptr_t e) { film_plays(e, mpg, 32); }},
      {"VIDEO", "KX_init", ".avi", [&](intptr_t e) { film_plays(e, avi, 8); }},
  };
  Mosk_List* all = nullptr;
  // If the registry gains or loses a row, this count no longer matches and the test stops before
  // any row is used.
  ASSERT_EQ(mosk_all_rows(&all), static_cast<int>(std::size(rows))) << "a case for every row";

  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.entry_name) + " " + r.extension);
    // The scoped trace names the row in every failure raised from inside its use.
    const intptr_t entry = entry_of(r.type, r.entry_name, r.extension);
    ASSERT_NE(entry, 0);
    r.use(entry);
  }
  // Drops the movies the MPEG player kept from the film rows above.
  mpeg_player_forget_movies();
  // The registry is still up at the end, so a second start is refused.
  EXPECT_EQ(KX_init_mosk(), MOSK_ERR_INITIALISED);
}

// The panel holds every film's picture to its pixel budget, 1920 x 1080: a
// film of a few bytes declaring a larger picture is refused, first of all
// with the decoder's message naming the size, and shows nothing; one at the
// budget plays.
TEST_F(PluginServices, AFilmPastThePanelsPixelBudgetIsRefused) {
  // The panel's services are installed before the registry starts, so the MPEG row plays under the
  // panel's pixel budget.
  panel_install_services();
  ASSERT_EQ(KX_init_mosk(), 22);
  const intptr_t mpeg = entry_of("VIDEO", "MVP_init", ".mpg");
  ASSERT_NE(mpeg, 0);
  const struct {
    int width, height;
    const char* message;
  } films[] = {
      {1921, 1080, "Picture size 1921 x 1080 not supported\n"},
      {1920, 1088, "Picture size 1920 x 1088 not supported\n"},
      {4095, 4095, "Picture size 4095 x 4095 not supported\n"},
      {1920, 1080, nullptr},
  };
  // Three films are over the budget, one by a single column, one by height alone (1088 > 1080) and
  // one far past it; the last sits exactly at 1920 x 1080.
  for (const auto& f : films) {
    SCOPED_TRACE(std::to_string(f.width) + " x " + std::to_string(f.height));
    const std::string path = folder + std::to_string(f.width) + "x" + std::to_string(f.height) + ".mpg";
    ASSERT_TRUE(mpeg_test::write_bytes(path, mpeg_test::declared_film(f.width, f.height, 2, true)));
    // Stderr is captured over the whole play, so the decoder's message can be checked for position
    // as well as content.
    testing::internal::CaptureStderr();
    // Refused films pass width 0, so film_plays demands no frame; the film at the budget must give
    // one 1920 wide.
    film_plays(mpeg, path, f.message ? 0 : f.width);
    const std::string said = testing::internal::GetCapturedStderr();
    if (f.message) {
      // Position 0 means the size message is the first thing written, not merely present.
      EXPECT_EQ(said.find(f.message), 0u) << said;
    } else {
      EXPECT_EQ(said, "");
    }
  }
  mpeg_player_forget_movies();
}

}  // namespace
