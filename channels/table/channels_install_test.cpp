#include "channels/table/channels_install.h"

#include <gtest/gtest.h>

#include "display/plugs/plug_channels.h"
#include "kernel/main/services.h"

namespace {

// The display reaches the channel layer only through this record: a slot
// left empty would be a channel operation the display silently skips.
TEST(ChannelsInstall, FillsEverySlotOfTheDisplaysChannelService) {
  const kx_plug_channel_service* saved = kx_plug_channels;
  kx_plug_channels = nullptr;
  channels_install();
  EXPECT_TRUE(KX_service_complete(kx_plug_channels));
  const kx_plug_channel_service* first = kx_plug_channels;
  channels_install();
  EXPECT_EQ(kx_plug_channels, first) << "installing again changes nothing";
  kx_plug_channels = saved;
}

}  // namespace
