/*
 * Gathers the panel's install functions into one ordered table and names, by type and text, the
 * service pointers those installs fill and the ones left null. panel_install_services passes the
 * install table and its count to KX_install_services, which is all this file runs. The two service
 * entry tables are data only: nothing in this file reads them, and the services test checks the
 * same pointers directly.
 */
#include "app/panel_services.h"

#include "actions/core/actions_install.h"
#include "app/app_install.h"
#include "channels/comm/actions_service.h"
#include "channels/dde/dde_link.h"
#include "channels/table/channel.h"
#include "channels/table/channels_install.h"
#include "display/classes/class_table.h"
#include "display/frames/window_glue.h"
#include "display/media/media_records.h"
#include "display/model/display_hooks.h"
#include "display/model/display_watch.h"
#include "display/model/tree_links.h"
#include "display/plugs/plug_channels.h"
#include "display/plugs/system_plugs.h"
#include "display/start/display_install.h"
#include "display/update/update_links.h"
#include "graphics/gil/gil.h"
#include "graphics/gl2win/graphics_install.h"
#include "kernel/atn/atn.h"
#include "kernel/events/events.h"
#include "kernel/input/input_devices.h"
#include "kernel/main/kernel_services.h"
#include "platform/dde/dde.h"
#include "platform/gdi/gdi_metafile.h"
#include "plugins/multimedia/media_controllers.h"
#include "plugins/wmf2bmp/wmf2bmp.h"

// Lower subsystems first: a later install may read what an earlier one set.
const kx_install_fn panel_installs[] = {
    events_install,
    graphics_install,
    display_install,
    display_classes_install,
    channels_install,
    actions_install,
    multimedia_install,
    wmf2bmp_install,
    app_install,
};
// Derived from the array's size, so adding or removing an install keeps the count right. It has to
// be computed here, where the array's bound is known: the header declares the array without one.
const size_t panel_install_count = sizeof panel_installs / sizeof panel_installs[0];

// Each entry ties one service pointer, through the template argument, to the name it is listed
// under. The name text is written out apart from the type, so a renamed pointer needs both
// changed.
const kx_service_entry panel_services[] = {
    KX_service_entry<kx_app>("kx_app"),
    KX_service_entry<kx_events>("kx_events"),
    KX_service_entry<kx_graphics>("kx_graphics"),
    KX_service_entry<kx_gil>("kx_gil"),
    KX_service_entry<kx_window_glue>("kx_window_glue"),
    KX_service_entry<kx_display>("kx_display"),
    KX_service_entry<kx_display_hooks>("kx_display_hooks"),
    KX_service_entry<kx_plug_links>("kx_plug_links"),
    KX_service_entry<kx_tree_links>("kx_tree_links"),
    KX_service_entry<kx_update_links>("kx_update_links"),
    KX_service_entry<kx_frame_load_links>("kx_frame_load_links"),
    KX_service_entry<kx_ntwnd_display>("kx_ntwnd_display"),
    KX_service_entry<kx_font_front_end>("kx_font_front_end"),
    KX_service_entry<kx_device_input>("kx_device_input"),
    KX_service_entry<kx_gdi_objects>("kx_gdi_objects"),
    KX_service_entry<kx_plug_channels>("kx_plug_channels"),
    KX_service_entry<kx_channels>("kx_channels"),
    KX_service_entry<kx_dde>("kx_dde"),
    KX_service_entry<kx_comm>("kx_comm"),
    KX_service_entry<kx_actions>("kx_actions"),
    KX_service_entry<kx_dde_members>("kx_dde_members"),
    KX_service_entry<kx_dde_reports>("kx_dde_reports"),
    KX_service_entry<kx_media>("kx_media"),
    KX_service_entry<kx_media_controllers>("kx_media_controllers"),
    KX_service_entry<kx_atn_engine>("kx_atn_engine"),
    KX_service_entry<kx_metafile_reports>("kx_metafile_reports"),
};
// Same size-derived count as the install table, for the same reason.
const size_t panel_service_count = sizeof panel_services / sizeof panel_services[0];

// A pointer listed here is one the installs above leave null. The services test expects
// kx_device_objects and kx_multi_buffer to be null after installing.
const kx_service_entry panel_absent_services[] = {
    KX_service_entry<kx_multi_buffer>("kx_multi_buffer"),
    KX_service_entry<kx_device_objects>("kx_device_objects"),
    KX_service_entry<kx_display_watch>("kx_display_watch"),
    KX_service_entry<kx_media_painter>("kx_media_painter"),
    KX_service_entry<kx_chan_updated>("kx_chan_updated"),
    KX_service_entry<kx_media_followers>("kx_media_followers"),
};
// Size-derived count, kept beside the array it measures.
const size_t panel_absent_service_count = sizeof panel_absent_services / sizeof panel_absent_services[0];

// Runs the installs in table order. The services test calls this a second time and expects every
// record pointer unchanged, so each install must keep a record it already set.
void panel_install_services() { KX_install_services(panel_installs, panel_install_count); }
