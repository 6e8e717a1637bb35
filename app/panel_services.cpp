#include "app/panel_services.h"

#include "actions/core/actions_install.h"
#include "app/app_install.h"
#include "channels/table/channels_install.h"
#include "display/classes/class_table.h"
#include "display/start/display_install.h"
#include "graphics/gl2win/graphics_install.h"
#include "kernel/events/events.h"
#include "plugins/multimedia/media_controllers.h"

// Lower subsystems first: a later install may read what an earlier one set.
const kx_install_fn panel_installs[] = {
    events_install,
    graphics_install,
    display_install,
    display_classes_install,
    channels_install,
    actions_install,
    multimedia_install,
    app_install,
};
const size_t panel_install_count = sizeof panel_installs / sizeof panel_installs[0];

void panel_install_services() { KX_install_services(panel_installs, panel_install_count); }
