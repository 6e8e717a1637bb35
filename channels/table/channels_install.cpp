#include "channels/table/channels_install.h"

#include "channels/table/channel.h"
#include "channels/table/stimulation.h"
#include "kernel/main/kernel_services.h"

namespace {

constexpr kx_channels_service channels_service = {
    .stimulation_in_use = KX_stimulation_in_use,
    .KX_update_stimulation = KX_update_stimulation,
    .KX_cycle_queued_chans = KX_cycle_queued_chans,
};

}  // namespace

void channels_install() { kx_channels = &channels_service; }
