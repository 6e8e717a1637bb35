/*
 * Fills four constant service records and points the global service pointers at them, so the plug
 * layer, the runtime body and the DDE code reach the channel table, the Stimulation work and the
 * local exchange only through these records. The plug record mixes channel-table calls with two
 * local flag readers. The DDE reports record sends every report to the runtime's error printing.
 * The records are never copied, so a second install sets each pointer to the same address it
 * already holds. Comm's own services go in last.
 */
#include "channels/table/channels_install.h"

#include "channels/table/chan_plugs.h"
#include "channels/table/channel.h"
#include "channels/table/stimulation.h"
#include "channels/comm/comm_setup.h"
#include "channels/dde/dde_link.h"
#include "display/plugs/plug_channels.h"
#include "kernel/main/kernel_services.h"
#include "platform/dde/dde.h"
#include "support/util/msg.h"

namespace {

// Each returns its record's flag exactly as stored, not reduced to 0 or 1.
int chan_is_local(const Chan_Record* channel) { return channel->local; }
int chan_is_queued(const Chan_Record* channel) { return channel->queued; }

constexpr kx_plug_channel_service plug_channels = {
    .read = KX_chan_plug_read,
    .whole_count = KX_chan_plug_whole_count,
    .send = KX_chan_plug_send,
    .data_address = KX_chan_plug_data_address,
    .frame_channel = KX_chan_for_frame,
    .bind = KX_chan_bind_plug,
    .unbind = KX_chan_unbind_plug,
    .is_local = chan_is_local,
    .is_queued = chan_is_queued,
    .set_always_new = KX_set_chan_always_new,
    .receive_due = KX_chan_receive_due,
    .release_frame_chans = KX_release_frame_chans,
    .init_table = KX_init_chan_table,
    .pause_stimulation = KX_pause_stimulation,
};

constexpr kx_dde_service dde_service = {
    .dcdde_initialize = dcdde_initialize,
    .dcdde_register_service = dcdde_register_service,
    .dcdde_free_links = dcdde_uninitialize,
    .dcdde_serve = dcdde_serve,
    .dcdde_post_advise = dcdde_post_advise,
};

// What other programs do wrong on the local exchange goes to the runtime's
// error printing.
void dde_report(const char* text) { KX_PRINT_ERROR("%s", text); }

constexpr kx_dde_reports_service dde_reports = {.report = dde_report};

constexpr kx_channels_service channels_service = {
    .stimulation_in_use = KX_stimulation_in_use,
    .KX_update_stimulation = KX_update_stimulation,
    .KX_cycle_queued_chans = KX_cycle_queued_chans,
};

}  // namespace

// Only pointers are set here; nothing is allocated, so calling it more than once is harmless.
void channels_install() {
  kx_plug_channels = &plug_channels;
  kx_channels = &channels_service;
  kx_dde = &dde_service;
  kx_dde_reports = &dde_reports;
  comm_install();
}
