// The screen's size is the display's whenever it is asked, also before the
// window system is open; without a display it is the off-screen default.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gdi/gdi.h"
#include "platform/win/window.h"
#include "platform/win/xvfb_test_support.h"

namespace {

class GdiScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    win_shutdown();
    gdi_set_screen(nullptr);
    for (const char* name : {"DISPLAY", "SDL_VIDEODRIVER"}) {
      const char* value = getenv(name);
      saved_.push_back({name, value != nullptr, value ? value : ""});
    }
    unsetenv("SDL_VIDEODRIVER");
  }
  void TearDown() override {
    win_shutdown();
    for (const saved_variable& v : saved_) {
      if (v.set) {
        setenv(v.name, v.value.c_str(), 1);
      } else {
        unsetenv(v.name);
      }
    }
  }
  struct saved_variable {
    const char* name;
    bool set;
    std::string value;
  };
  std::vector<saved_variable> saved_;
};

TEST_F(GdiScreen, AskedBeforeTheWindowSystemOpensItIsTheDisplaysSize) {
  const std::string xvfb = test_find_program("Xvfb");
  if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";
  struct {
    int width, height;
  } sizes[] = {{1152, 864}, {1280, 1024}};
  for (const auto& size : sizes) {
    test_xvfb server;
    ASSERT_TRUE(server.start(xvfb, size.width, size.height)) << "Xvfb did not start";
    setenv("DISPLAY", server.display().c_str(), 1);
    const gdi_screen s = gdi_get_screen();
    EXPECT_EQ(s.width, size.width);
    EXPECT_EQ(s.height, size.height);
    EXPECT_EQ(gdi_get_system_metric(GDI_SM_CXSCREEN), size.width);
    EXPECT_EQ(gdi_get_system_metric(GDI_SM_CYSCREEN), size.height);
    // Windows open on that display afterwards.
    EXPECT_STREQ(win_driver_name(), "x11");
    win_shutdown();
  }
}

TEST_F(GdiScreen, WithoutADisplayItIsTheOffscreenDefaultAndWinInitTellsWhatFailed) {
  unsetenv("DISPLAY");
  const gdi_screen s = gdi_get_screen();
  EXPECT_EQ(s.width, 1024);
  EXPECT_EQ(s.height, 768);
  EXPECT_STREQ(win_driver_name(), "offscreen");
  win_shutdown();

  // A display that does not answer: the failure is told by the next
  // win_init, once.
  setenv("DISPLAY", ":59999", 1);
  EXPECT_EQ(gdi_get_screen().width, 1024);
  EXPECT_EQ(win_error_count(), 0);
  ASSERT_EQ(win_init(), 1);
  ASSERT_EQ(win_error_count(), 1);
  EXPECT_NE(std::string(win_error_text(0)).find("cannot open the x11 driver"), std::string::npos);
  ASSERT_EQ(win_init(), 1);
  EXPECT_EQ(win_error_count(), 0);
}

}  // namespace
