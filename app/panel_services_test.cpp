// The panel's wiring: after start-up every service the layers below call up
// through is installed with every slot filled, and the ones this program has
// no provider for are left out, so their callers skip them.
#include "app/panel_services.h"

#include <gtest/gtest.h>

#include "channels/comm/actions_service.h"
#include "graphics/gil/gil.h"
#include "display/frames/window_glue.h"
#include "kernel/main/kernel_services.h"
#include "kernel/main/service_test_support.h"

namespace {

class PanelServices : public ::testing::Test {
 protected:
  void SetUp() override { panel_install_services(); }
  void TearDown() override {
    kernel_test::no_services();
    ntwnd_display = nullptr;
    kx_actions = nullptr;
    kx_font_front_end = nullptr;
  }
};

TEST_F(PanelServices, EveryInstalledServiceIsComplete) {
  EXPECT_TRUE(KX_service_complete(kx_app));
  EXPECT_TRUE(KX_service_complete(kx_events));
  EXPECT_TRUE(KX_service_complete(kx_graphics));
  EXPECT_TRUE(KX_service_complete(kx_window_glue));
  EXPECT_TRUE(KX_service_complete(kx_gil));
  EXPECT_TRUE(KX_service_complete(kx_display));
  EXPECT_TRUE(KX_service_complete(ntwnd_display));
  EXPECT_TRUE(KX_service_complete(kx_font_front_end));
  EXPECT_TRUE(KX_service_complete(kx_channels));
  EXPECT_TRUE(KX_service_complete(kx_actions));
  EXPECT_TRUE(KX_service_complete(kx_gdi_objects));
}

// No networking, DDE server, media controllers, device-bound objects or
// multi-buffered back-end in this program.
TEST_F(PanelServices, ServicesWithoutAProviderStayOut) {
  EXPECT_EQ(kx_comm, nullptr);
  EXPECT_EQ(kx_dde, nullptr);
  EXPECT_EQ(kx_media, nullptr);
  EXPECT_EQ(kx_device_objects, nullptr);
  EXPECT_EQ(kx_multi_buffer, nullptr);
}

TEST_F(PanelServices, InstallingAgainKeepsTheSameRecords) {
  const void* const first[] = {kx_app,     kx_events,     kx_graphics,       kx_window_glue, kx_gil,
                               kx_display, ntwnd_display, kx_font_front_end, kx_channels};
  panel_install_services();
  const void* const again[] = {kx_app,     kx_events,     kx_graphics,       kx_window_glue, kx_gil,
                               kx_display, ntwnd_display, kx_font_front_end, kx_channels};
  for (size_t i = 0; i < std::size(first); ++i) EXPECT_EQ(first[i], again[i]) << i;
}

}  // namespace
