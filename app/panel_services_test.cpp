// The panel's wiring: after start-up every service the layers below call up
// through is installed with every slot filled, and the ones this program has
// no provider for are left out, so their callers skip them.
#include "app/panel_services.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "actions/dde_test_support.h"
#include "channels/comm/actions_service.h"
#include "display/frames/window_crts.h"
#include "graphics/gil/gil.h"
#include "display/frames/window_glue.h"
#include "display/media/media_records.h"
#include "kernel/atn/atn.h"
#include "kernel/main/kernel_services.h"
#include "kernel/main/runtime_flags.h"
#include "kernel/main/service_test_support.h"
#include "platform/dde/dde.h"
#include "platform/gdi/gdi_metafile.h"
#include "support/util/msg_capture.h"

namespace {

class PanelServices : public ::testing::Test {
 protected:
  void SetUp() override { panel_install_services(); }
  void TearDown() override {
    kernel_test::no_services();
    kx_ntwnd_display = nullptr;
    kx_actions = nullptr;
    kx_font_front_end = nullptr;
    kx_media_controllers = nullptr;
    kx_metafile_reports = nullptr;
    kx_dde_reports = nullptr;
  }
};

// The engine's events name the root CRT they were made under: they reach
// the layer that knows how.
TEST_F(PanelServices, EventsReachTheLayerThatServesThem) {
  ASSERT_NE(kx_display, nullptr);
  EXPECT_EQ(kx_display->Set_Root_Crt, &Set_Root_Crt);
}

TEST_F(PanelServices, EveryInstalledServiceIsComplete) {
  EXPECT_TRUE(KX_service_complete(kx_app));
  EXPECT_TRUE(KX_service_complete(kx_events));
  EXPECT_TRUE(KX_service_complete(kx_graphics));
  EXPECT_TRUE(KX_service_complete(kx_window_glue));
  EXPECT_TRUE(KX_service_complete(kx_gil));
  EXPECT_TRUE(KX_service_complete(kx_display));
  EXPECT_TRUE(KX_service_complete(kx_ntwnd_display));
  EXPECT_TRUE(KX_service_complete(kx_font_front_end));
  EXPECT_TRUE(KX_service_complete(kx_channels));
  EXPECT_TRUE(KX_service_complete(kx_actions));
  EXPECT_TRUE(KX_service_complete(kx_gdi_objects));
  EXPECT_TRUE(KX_service_complete(kx_media));
  EXPECT_TRUE(KX_service_complete(kx_media_controllers));
  EXPECT_TRUE(KX_service_complete(kx_metafile_reports));
  EXPECT_TRUE(KX_service_complete(kx_dde_reports));
}

// What another program does wrong on the local exchange is said on the
// error hook, through the record the channels install.
TEST_F(PanelServices, TheLocalExchangeSaysWhatAnotherProgramDidWrongOnTheErrorHook) {
  exchange_dir_for_tests dir("panel_services_dde");
  ASSERT_FALSE(dir.path().empty());
  msg_capture errors(msg_error_hook);
  ASSERT_TRUE(kx_dde->dcdde_initialize(0));
  kx_dde->dcdde_register_service("panel");
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  snprintf(a.sun_path, sizeof a.sun_path, "%s/kivo-dde/panel", dir.path().c_str());
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  const uint8_t broken[] = {0xFF, 0xFF, 0xFF, 0xFF, 1};
  ASSERT_EQ(send(fd, broken, sizeof broken, MSG_NOSIGNAL), static_cast<ssize_t>(sizeof broken));
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (errors.text().empty() && std::chrono::steady_clock::now() < end) {
    kx_dde->dcdde_serve();
    usleep(1000);
  }
  EXPECT_EQ(errors.text(), "DDE: conversation ended: broken frame\n");
  close(fd);
  kx_dde->dcdde_free_links();
}

// Channels between processes are there: the full communication table fills
// every slot; the one for shared memory alone its start, registration and end.
TEST_F(PanelServices, TheCommunicationTablesAreInstalled) {
  ASSERT_NE(kx_comm, nullptr);
  const Comm_Table* full = kx_comm->full_comm_table;
  ASSERT_NE(full, nullptr);
  EXPECT_TRUE(full->def_chan_path && full->comm_init && full->chan_register && full->comm_receive &&
              full->comm_send_all && full->comm_close && full->chan_add_reader &&
              full->chan_add_writer && full->chan_remove_reader && full->chan_remove_writer &&
              full->chan_unregister && full->set_comm_wait_hook && full->shmem_init &&
              full->shmem_close);
  const Comm_Table* shmem = kx_comm->shmem_comm_table;
  ASSERT_NE(shmem, nullptr);
  EXPECT_TRUE(shmem->def_chan_path && shmem->shmem_init && shmem->chan_register && shmem->shmem_close &&
              shmem->chan_unregister);
  EXPECT_FALSE(shmem->comm_init || shmem->comm_receive || shmem->comm_send_all || shmem->comm_close ||
               shmem->chan_add_reader || shmem->chan_add_writer || shmem->chan_remove_reader ||
               shmem->chan_remove_writer || shmem->set_comm_wait_hook);
  EXPECT_EQ(shmem->shmem_init, full->shmem_init);
}

// No device-bound objects or multi-buffered back-end in this program; the
// channels provide the local exchange.
TEST_F(PanelServices, ServicesWithoutAProviderStayOut) {
  ASSERT_NE(kx_dde, nullptr);
  EXPECT_TRUE(kx_dde->dcdde_initialize && kx_dde->dcdde_register_service && kx_dde->dcdde_free_links &&
              kx_dde->dcdde_serve && kx_dde->dcdde_post_advise);
  EXPECT_EQ(kx_device_objects, nullptr);
  EXPECT_EQ(kx_multi_buffer, nullptr);
}

TEST_F(PanelServices, InstallingAgainKeepsTheSameRecords) {
  const void* const first[] = {kx_app,     kx_events,     kx_graphics,       kx_window_glue, kx_gil,
                               kx_display, kx_ntwnd_display, kx_font_front_end, kx_channels};
  panel_install_services();
  const void* const again[] = {kx_app,     kx_events,     kx_graphics,       kx_window_glue, kx_gil,
                               kx_display, kx_ntwnd_display, kx_font_front_end, kx_channels};
  for (size_t i = 0; i < std::size(first); ++i) EXPECT_EQ(first[i], again[i]) << i;
}

}  // namespace
