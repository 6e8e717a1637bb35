/*
 * Checks the graphics system's assembly against fake parts that record each call in events. Fake
 * loaders, a fixed-size fake font manager and fake cursors are installed into debugw_parts, and a
 * static FONT table is registered with mosk. Each test builds the system through
 * debugw_get_graphics_system, and some then end it with kxgl_terminate to compare the tear-down
 * order. Environment variables and the screen are set through scoped helpers, so the back-end
 * choice, the service file and the DPI file can be varied per test.
 */
#include "graphics/gl2win/graphics_system.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "graphics/kxgl/cursor.h"
#include "graphics/kxgl/display_colors.h"
#include "graphics/kxgl/font.h"
#include "graphics/kxgl/pattern_table.h"
#include "graphics/kxgl/settings.h"
#include "graphics/kxgl/kxgl_test_support.h"
#include "support/mosk/mosk.h"
#include "support/osi/temp_dir_test_support.h"

namespace {

using kxgl_test::ScopedEnv;
using kxgl_test::ScopedScreen;

// What the fake parts saw, in order.
std::vector<std::string> events;

// destroy records the name, which lets tests see which loader went away and when.
struct Named_Loader : Kxgl_Font_Loader {
  const char* name;
};

void loader_destroy(Kxgl_Object* object) {
  events.push_back(std::string("destroy ") + static_cast<Named_Loader*>(object)->name);
  kxgl_object_free(object);
}

Kxgl_Font_Loader* named_loader(const char* name) {
  auto* loader = kxgl_new<Named_Loader>();
  loader->name = name;
  loader->destroy = loader_destroy;
  return loader;
}

// A font manager that keeps its loaders in a fixed array and notes each.
struct Fake_Manager : Kxgl_Font_Manager {
  // Holds a reference to each kept loader, to at most 10; manager_destroy drops them in insertion
  // order before it records its own destruction.
  Kxgl_Font_Loader* kept[10];
  int count;
};

bool manager_add_loader(Kxgl_Font_Manager* manager, Kxgl_Font_Loader* loader) {
  auto* m = static_cast<Fake_Manager*>(manager);
  events.push_back(std::string("add ") + static_cast<Named_Loader*>(loader)->name);
  // A full manager refuses the loader without taking a reference, which
  // ALoaderTheManagerRefusesIsReleased relies on.
  if (m->count == 10) return false;
  kxgl_ref(loader);
  m->kept[m->count++] = loader;
  return true;
}

bool manager_defaults(Kxgl_Font_Manager*) {
  events.push_back("default fonts");
  return true;
}

void manager_destroy(Kxgl_Object* object) {
  auto* m = static_cast<Fake_Manager*>(object);
  for (int i = 0; i < m->count; i++) kxgl_unref(m->kept[i]);
  events.push_back("destroy manager");
  kxgl_object_free(object);
}

Kxgl_Font_Manager* fake_manager_new() {
  auto* m = kxgl_new<Fake_Manager>();
  m->destroy = manager_destroy;
  m->add_loader = manager_add_loader;
  m->create_default_fonts = manager_defaults;
  return m;
}

void cursors_destroy(Kxgl_Object* object) {
  events.push_back("destroy cursors");
  kxgl_object_free(object);
}

Kxgl_Cursor_Manager* fake_cursors_new() {
  auto* m = kxgl_new<Kxgl_Cursor_Manager>();
  m->destroy = cursors_destroy;
  return m;
}

std::string folder_seen;
// Records the folder it was given; "null" marks a null folder.
Kxgl_Font_Loader* plugin_a(const char* folder) {
  folder_seen = folder ? folder : "null";
  return named_loader("plugin a");
}
Kxgl_Font_Loader* plugin_b(const char*) { return named_loader("plugin b"); }
Kxgl_Font_Loader* plugin_none(const char*) { return nullptr; }

// The rows test the registry filter. The RASTER row has the wrong kind, plugin_none returns no
// loader, and the version 2.0 row of plugin_b is not listed for version 1, so only plugin a and
// plugin b are added. The all-null row ends the table.
Mosk_List font_services[] = {
    {"FONT", "plugin_a", reinterpret_cast<mosk_entry>(plugin_a), ".ttf", "a", 1, 0, "a", 1, nullptr, 0},
    {"RASTER", "plugin_none", reinterpret_cast<mosk_entry>(plugin_none), ".pcx", "not a font", 1, 0, "r", 1, nullptr, 0},
    {"FONT", "plugin_none", reinterpret_cast<mosk_entry>(plugin_none), ".x", "none", 1, 0, "n", 1, nullptr, 0},
    {"FONT", "plugin_b", reinterpret_cast<mosk_entry>(plugin_b), ".fco", "b", 1, 0, "b", 1, nullptr, 0},
    {"FONT", "plugin_b", reinterpret_cast<mosk_entry>(plugin_b), ".fco", "b 2.0", 2, 0, "b", 1, nullptr, 0},
    {nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr, 0, nullptr, 0},
};

Kxgl_Font_Loader* stroke(const char*) { return named_loader("stroke 8027"); }
Kxgl_Font_Loader* stroke_metric(const char*) { return named_loader("stroke 802F"); }
Kxgl_Font_Loader* ogl_glyphs(const char*) { return named_loader("ogl glyphs"); }
Kxgl_Font_Loader* dc_glyphs(const char*) { return named_loader("dc glyphs"); }
Kxgl_Font_Loader* ps_glyphs(const char*) { return named_loader("ps glyphs"); }

// Returns no driver; tests compare only the factory pointer that the driver list picked.
Kxgl_Driver* factory(Kxgl_Driver_List*, Kxgl_Display_Colors*, Kxgl_Settings*) { return nullptr; }

class GraphicsSystem : public kxgl_test::SystemTest {
 protected:
  void SetUp() override {
    SystemTest::SetUp();
    events.clear();
    // Each test starts with an ended registry and no recorded events.
    mosk_terminate(0);
  }
  void TearDown() override {
    SystemTest::TearDown();
    mosk_terminate(0);
  }
  void use_fake_parts() {
    debugw_parts.cursor_manager_new = fake_cursors_new;
    debugw_parts.font_manager_new = fake_manager_new;
    debugw_parts.builtin_loaders[0] = stroke;
    debugw_parts.builtin_loaders[1] = stroke_metric;
    debugw_parts.builtin_loaders[2] = ogl_glyphs;
    debugw_parts.builtin_loaders[3] = dc_glyphs;
    debugw_parts.builtin_loaders[4] = ps_glyphs;
    // Slot 0 is the WinGDI slot, which the default back-end choice selects.
    debugw_parts.driver_factories[0] = factory;
    debugw_parts.prepare_wingdi = [] { events.push_back("prepare wingdi"); };
    debugw_parts.release_wingdi = [] { events.push_back("release wingdi"); };
  }
};

TEST_F(GraphicsSystem, TheProgramIsBuiltWithTheWinGdiBackEnd) {
  Kxgl_System* system = debugw_get_graphics_system();
  ASSERT_NE(system->cursor_manager, nullptr);
  EXPECT_EQ(system->cursor_manager->ref_count, 1);
  // The default parts fill the WinGDI slot with the back-end's own factory, and the default
  // environment selects it.
  EXPECT_NE(system->driver_list->make_driver, kxgl_driver_list_no_factory);
  EXPECT_EQ(system->driver_list->factories[KXGL_DRIVER_WINGDI], system->driver_list->make_driver);
}

TEST_F(GraphicsSystem, IsMadeOnceAndAgainAfterItsRelease) {
  Kxgl_System* first = debugw_get_graphics_system();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(debugw_get_graphics_system(), first);
  // The system, its settings and its pattern table each end with exactly one reference, even
  // though creation takes an explicit reference on each.
  EXPECT_EQ(first->ref_count, 1);
  EXPECT_EQ(first->settings->ref_count, 1);
  EXPECT_EQ(first->pattern_table->ref_count, 1);
  debugw_release_graphics_system();
  Kxgl_System* second = debugw_get_graphics_system();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->ref_count, 1);
}

TEST_F(GraphicsSystem, GoesOnWithoutFontsCursorsAndBackEnds) {
  // Only the display-colours maker is restored, so the system has no cursors, fonts, factories or
  // WinGDI hooks.
  debugw_parts = debugw_startup_parts{};
  debugw_parts.make_display_colors = dc_display_colors_new;
  ScopedScreen screen(800, 600, 24);
  debugw_parts.font_manager_new = nullptr;
  Kxgl_System* system = debugw_get_graphics_system();
  ASSERT_NE(system, nullptr);
  EXPECT_EQ(system->font_manager, nullptr);
  EXPECT_EQ(system->cursor_manager, nullptr);
  ASSERT_NE(system->driver_list, nullptr);
  // With every factory slot null, the selected back-end has no factory.
  EXPECT_EQ(system->driver_list->make_driver, kxgl_driver_list_no_factory);
  ASSERT_NE(system->display_colors, nullptr);
  EXPECT_EQ(system->display_colors->ref_count, 1);
  EXPECT_EQ(kxgl_get_setting(KXGL_KEY_SCREEN_WIDTH), 800);
  EXPECT_EQ(kxgl_get_setting(KXGL_KEY_SCREEN_HEIGHT), 600);
  EXPECT_EQ(debugw_screen_width(), 800);
}

TEST_F(GraphicsSystem, TheEnvironmentChoosesTheBackEnd) {
  const std::pair<const char*, int32_t> cases[] = {
      {nullptr, 0}, {"WinGDI", 0}, {"wingdi", 0}, {"X", 0}, {"OpenGL", 1}, {"opengl", 0}};
  for (auto [value, index] : cases) {
    ScopedEnv library("KIVO_GRAPHIC_LIBRARY", value);
    EXPECT_EQ(debugw_get_graphics_system()->get_driver_index(debugw_get_graphics_system()), index)
        << (value ? value : "unset");
    // Ending the system makes the next get build a new one, which reads the variable again.
    kxgl_terminate();
  }
}

TEST_F(GraphicsSystem, AssemblesItsPartsInOrder) {
  use_fake_parts();
  // The static table is registered before the system is built; creation's own service file is only
  // read when KIVO_DATA is set.
  ASSERT_GE(mosk_initialize(font_services, MOSK_ENUM_STATIC_CFG), 0);
  ScopedEnv data("KIVO_DATA", "/kivo");
  Kxgl_System* system = debugw_get_graphics_system();
  ASSERT_NE(system, nullptr);
  EXPECT_EQ(events, (std::vector<std::string>{"add plugin a", "add plugin b", "add stroke 8027", "add stroke 802F",
                                              "add ogl glyphs", "add dc glyphs", "add ps glyphs", "default fonts",
                                              "prepare wingdi"}));
  // The fonts folder the loaders get lies under KIVO_DATA.
  EXPECT_EQ(folder_seen, "/kivo/fonts/");
  EXPECT_EQ(system->font_manager->ref_count, 1);
  EXPECT_EQ(system->cursor_manager->ref_count, 1);
  // The fake factory was the one the default WinGDI choice picked.
  EXPECT_EQ(system->driver_list->make_driver, factory);
  events.clear();
  kxgl_terminate();
  // Everything the system held is gone with it, the cursor manager too.
  EXPECT_EQ(events, (std::vector<std::string>{"release wingdi", "destroy plugin a", "destroy plugin b",
                                              "destroy stroke 8027", "destroy stroke 802F", "destroy ogl glyphs",
                                              "destroy dc glyphs", "destroy ps glyphs", "destroy manager",
                                              "destroy cursors"}));
  // Releasing the system ended the service registry.
  EXPECT_EQ(mosk_count("FONT", 1, 0), MOSK_ERR_NO_SERVICE);
}

TEST_F(GraphicsSystem, ALoaderTheManagerRefusesIsReleased) {
  use_fake_parts();
  Kxgl_System* system = debugw_get_graphics_system();
  auto* manager = static_cast<Fake_Manager*>(system->font_manager);
  // The count is restored afterwards so that manager_destroy drops only loaders it really holds.
  int kept = manager->count;
  manager->count = 10;  // full
  events.clear();
  // Nothing else holds this loader, so once the manager refuses it, debugw_add_font_loader's own
  // unref destroys it.
  debugw_add_font_loader(system, named_loader("late"));
  EXPECT_EQ(events, (std::vector<std::string>{"add late", "destroy late"}));
  manager->count = kept;
}

TEST_F(GraphicsSystem, ReadsTheServiceFileOnlyWithKivoData) {
  temp_dir_for_tests dir("kxgl_services");
  ASSERT_EQ(osi_mkdir((dir.path() + "/Extensions").c_str()), 0);
  std::ofstream(dir.path() + "/Extensions/Services.txt")
      << "{ \"RASTER\", \"convert\", convert, \".pcx\", \"PCX\", 1, 0, \"pcx2bmp\", 1, 0, 0 },\n";
  {
    ScopedEnv data("KIVO_DATA", nullptr);
    // With no KIVO_DATA, creation reads no service file, so RASTER stays unknown.
    debugw_get_graphics_system();
    EXPECT_EQ(mosk_count("RASTER", 1, 0), MOSK_ERR_NO_SERVICE);
    kxgl_terminate();
  }
  ScopedEnv data("KIVO_DATA", dir.path().c_str());
  debugw_get_graphics_system();
  // The file's single RASTER row is now registered.
  EXPECT_EQ(mosk_count("RASTER", 1, 0), 1);
}

TEST_F(GraphicsSystem, ScreenResolutionIsMeasuredOnceAndAdjustedByTheDpiFile) {
  temp_dir_for_tests dir("kxgl_dpi");
  std::string file = dir.path() + "/dpi.txt";
  std::ofstream(file) << "inches = 10.0\npixels = 1000\n";
  // The fake screen reports 96 pixels per inch.
  ScopedScreen screen(1280, 1024, 24, 96);
  {
    ScopedEnv dpi("KIVO_HANDLE_DPI", nullptr);
    debugw_forget_screen_measurements();
    EXPECT_FLOAT_EQ(kxgl_get_pixels_per_inch(), 96.0f);
    EXPECT_NEAR(kxgl_get_pixels_per_cm(), 96.0f / 2.54f, 0.01f);
  }
  ScopedEnv dpi("KIVO_HANDLE_DPI", file.c_str());
  // The value measured before the DPI file was set is still cached, so the file has no effect yet.
  EXPECT_FLOAT_EQ(kxgl_get_pixels_per_inch(), 96.0f);  // kept from before
  debugw_forget_screen_measurements();
  // After forgetting, the DPI file's adjustment turns the measured 96 into 128.
  EXPECT_FLOAT_EQ(kxgl_get_pixels_per_inch(), 128.0f);
  EXPECT_NEAR(kxgl_get_pixels_per_cm(), 128.0f / 2.54f, 0.01f);
  // Forgotten again so that later tests measure a fresh screen.
  debugw_forget_screen_measurements();
}

}  // namespace
