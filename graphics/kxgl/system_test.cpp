/*
 * Tests geometry parsing, the DPI file reader and the driver list. The Geometry fixture gives a
 * bare system whose settings hold a 1024 by 768 screen and a default position of 3,4. The DPI
 * tests set the screen and the environment variable through scoped helpers and write their file in
 * a private temporary directory.
 */
#include "graphics/kxgl/system.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "graphics/kxgl/driver.h"
#include "graphics/kxgl/pattern_table.h"
#include "graphics/kxgl/settings.h"
#include "graphics/kxgl/kxgl_test_support.h"
#include "support/osi/temp_dir_test_support.h"

namespace {

using kxgl_test::ScopedEnv;
using kxgl_test::ScopedScreen;

// A bare system with a 1024 x 768 screen and settings 26, 27 at 3, 4.
struct Geometry {
  Kxgl_System* system = kxgl_system_new(sizeof(Kxgl_System));
  Geometry() {
    // kxgl_system_new leaves the settings and pattern table unreferenced, so the fixture takes
    // those references. kxgl_system_destroy releases them together with the system.
    kxgl_ref(system);
    kxgl_ref(system->settings);
    kxgl_ref(system->pattern_table);
    Kxgl_Settings* s = system->settings;
    s->set(s, KXGL_KEY_SCREEN_WIDTH, 1024);
    s->set(s, KXGL_KEY_SCREEN_HEIGHT, 768);
    s->set(s, KXGL_KEY_X, 3);
    s->set(s, KXGL_KEY_Y, 4);
  }
  ~Geometry() { kxgl_unref(system); }
};

TEST(KxglGeometry, ParsesEveryFormOfTheText) {
  // "640x480-10-20" counts back from the right and bottom edges: 1024-640-10=374 and
  // 768-480-20=268. In "640x480+-9" the '+' has no digits, so x keeps 3 and y is 768-480-9=279.
  struct {
    const char* text;
    int32_t x, y, width, height;
  } const cases[] = {
      {"640x480+10+20", 10, 20, 640, 480},
      {"640x480-10-20", 374, 268, 640, 480},  // from the right and bottom edges
      {"640x480-0-0", 0, 0, 640, 480},
      {"+5+6", 5, 6, 1024, 768},
      {"  800x600", 3, 4, 800, 600},
      {"", 3, 4, 1024, 768},
      {"800X600+7", 7, 4, 800, 600},
      {"x600", 3, 4, 1024, 600},
      {"640x480+", 3, 4, 640, 480},  // a sign without a number keeps the default
      {"640x480+-9", 3, 279, 640, 480},
  };
  Geometry g;
  for (const auto& c : cases) {
    int32_t x = -1, y = -1, width = -1, height = -1;
    g.system->parse_geometry(g.system, &x, &y, &width, &height, c.text);
    EXPECT_EQ(x, c.x) << c.text;
    EXPECT_EQ(y, c.y) << c.text;
    EXPECT_EQ(width, c.width) << c.text;
    EXPECT_EQ(height, c.height) << c.text;
  }
}

TEST(KxglGeometry, MalformedTextIsReportedAndGivesTheDefaults) {
  Geometry g;
  // Each text fails a different way: a letter before the 'x', a letter inside a coordinate, a size
  // without its 'x', a third coordinate, a width past INT32_MAX, and '*' in place of 'x'.
  for (const char* text : {"abcx480", "640x480+1O+20", "640", "640x480+1+2+3", "99999999999x10", "640*480"}) {
    msg_capture errors(msg_error_hook);
    int32_t x = -1, y = -1, width = -1, height = -1;
    g.system->parse_geometry(g.system, &x, &y, &width, &height, text);
    EXPECT_NE(errors.text().find("invalid geometry"), std::string::npos) << text;
    EXPECT_EQ(x, 3) << text;
    EXPECT_EQ(y, 4) << text;
    EXPECT_EQ(width, 1024) << text;
    EXPECT_EQ(height, 768) << text;
  }
}

TEST(KxglGeometry, NullTextAndMissingOutputsAreAccepted) {
  Geometry g;
  int32_t width = 0;
  // A null text gives every default, and null outputs are skipped.
  g.system->parse_geometry(g.system, nullptr, nullptr, &width, nullptr, nullptr);
  EXPECT_EQ(width, 1024);
  // A null system returns before any output is touched.
  kxgl_system_parse_geometry(nullptr, nullptr, nullptr, nullptr, nullptr, "1x1");
}

class DpiFile : public ::testing::Test {
 protected:
  // Each test runs in a process of its own, in parallel with the others: a
  // private directory keeps them from writing one another's file.
  temp_dir_for_tests dir{"kxgl_dpi"};
  std::string path = dir.path() + "/kxgl_dpi.txt";
  void write(const char* text) {
    FILE* file = fopen(path.c_str(), "w");
    fputs(text, file);
    fclose(file);
  }
  void TearDown() override { remove(path.c_str()); }
};

TEST_F(DpiFile, StatesTheScreenResolution) {
  ScopedScreen screen(1280, 1024, 24);
  ScopedEnv env("KIVO_HANDLE_DPI", path.c_str());
  write("inches = 10.0\npixels = 1000\n");
  // The expected 128 is the 1280-pixel screen width over the stated 10 inches.
  EXPECT_FLOAT_EQ(kxgl_dpi_from_file(96.0f), 128.0f);
}

TEST_F(DpiFile, UnusableFilesAreReportedAndKeepTheMeasuredValue) {
  ScopedScreen screen(1280, 1024, 24);
  ScopedEnv env("KIVO_HANDLE_DPI", path.c_str());
  // Zero, negative, non-numeric, missing, empty, not-a-number, vanishingly small and infinite inch
  // counts, and a zero pixel count, must each keep 96 and name the variable in a message.
  for (const char* text : {"inches = 0\npixels = 1000\n", "inches = 10\npixels = 0\n", "inches = -3\npixels = 100\n",
                           "inches = ten\npixels = 1000\n", "pixels = 1000\n", "", "inches = nan\npixels = 5\n",
                           "inches = 1e-40\npixels = 1000\n", "inches = 1e-30\npixels = 1000\n",
                           "inches = inf\npixels = 1000\n"}) {
    write(text);
    msg_capture errors(msg_error_hook);
    EXPECT_FLOAT_EQ(kxgl_dpi_from_file(96.0f), 96.0f) << text;
    EXPECT_NE(errors.text().find("KIVO_HANDLE_DPI"), std::string::npos) << text;
  }
  // With the file gone, lstat fails too, so the name is reported as "cannot open" and the 72
  // passed in stands.
  remove(path.c_str());
  msg_capture errors(msg_error_hook);
  EXPECT_FLOAT_EQ(kxgl_dpi_from_file(72.0f), 72.0f);
  EXPECT_NE(errors.text().find("cannot open"), std::string::npos);
}

TEST(KxglDpi, WithoutTheVariableTheMeasuredValueStands) {
  ScopedEnv env("KIVO_HANDLE_DPI", nullptr);
  EXPECT_FLOAT_EQ(kxgl_dpi_from_file(90.5f), 90.5f);
}

// Drivers as the list sees them: the smallest records it can hold.
Kxgl_Driver* bare_driver(void* window) {
  // The list's code reads nothing of a driver but its window and its reference count.
  auto* driver = kxgl_new<Kxgl_Driver>();
  driver->window = window;
  return driver;
}

TEST(KxglDriverList, RemovingMovesTheLastDriverIntoTheGap) {
  Kxgl_Driver_List* list = kxgl_driver_list_new();
  kxgl_ref(list);
  int windows[3];
  Kxgl_Driver* drivers[3];
  for (int i = 0; i < 3; i++) {
    drivers[i] = bare_driver(&windows[i]);
    ASSERT_TRUE(list->add(list, drivers[i]));
    // The list holds the only reference to each driver.
    EXPECT_EQ(drivers[i]->ref_count, 1);
  }
  kxgl_ref(drivers[0]);  // keep the first alive past its removal
  EXPECT_TRUE(list->remove(list, drivers[0]));
  EXPECT_EQ(drivers[0]->ref_count, 1);
  EXPECT_EQ(list->driver_count, 2);
  // The last driver, drivers[2], fills the gap at slot 0, and the middle one stays where it was.
  EXPECT_EQ(list->drivers[0], drivers[2]);
  EXPECT_EQ(list->drivers[1], drivers[1]);
  // A second removal finds nothing and drops no reference.
  EXPECT_FALSE(list->remove(list, drivers[0]));
  EXPECT_EQ(list->find_by_window(list, &windows[1]), drivers[1]);
  EXPECT_EQ(list->find_by_window(list, &windows[0]), nullptr);
  kxgl_unref(drivers[0]);
  kxgl_unref(list);  // releases the two it still holds
}

TEST(KxglDriverList, GrowsBeyondItsFirstTenEntries) {
  Kxgl_Driver_List* list = kxgl_driver_list_new();
  kxgl_ref(list);
  for (int i = 0; i < 25; i++) ASSERT_TRUE(list->add(list, bare_driver(nullptr)));
  EXPECT_EQ(list->driver_count, 25);
  EXPECT_EQ(list->driver_capacity, 30);
  kxgl_unref(list);
}

Kxgl_Driver* factory_one(Kxgl_Driver_List*, Kxgl_Display_Colors*, Kxgl_Settings*) { return nullptr; }
Kxgl_Driver* factory_two(Kxgl_Driver_List*, Kxgl_Display_Colors*, Kxgl_Settings*) { return nullptr; }

TEST(KxglDriverList, SelectingAnUnregisteredIndexKeepsTheFactoryButRecordsTheIndex) {
  Geometry g;
  Kxgl_Driver_List* list = kxgl_driver_list_new();
  // The system takes the list, and its destroy releases the list along with the rest.
  kxgl_assign(g.system->driver_list, list);
  EXPECT_EQ(list->make_driver, kxgl_driver_list_no_factory);
  ASSERT_TRUE(list->set_factory(list, factory_one, 0));
  ASSERT_TRUE(list->set_factory(list, factory_two, 2));
  // Index 0 made two slots, and index 2 then made four (the index plus 2).
  EXPECT_EQ(list->factory_capacity, 4);
  g.system->select_driver(g.system, 2);
  EXPECT_EQ(list->make_driver, factory_two);
  // Index 5 is past the four slots, so factory_two stays selected while the index is still
  // recorded.
  g.system->select_driver(g.system, 5);
  EXPECT_EQ(list->make_driver, factory_two);
  EXPECT_EQ(g.system->get_driver_index(g.system), 5);
  EXPECT_EQ(kxgl_system_get_driver_index(nullptr), 0);
}

}  // namespace
