#include "app/panel_services.h"

#include "app/panel_links.h"
#include "display/classes/class_table.h"

// Lower subsystems first: a later install may read what an earlier one set.
const kx_install_fn panel_installs[] = {
    panel_install_links,
    display_classes_install,
};
const size_t panel_install_count = sizeof panel_installs / sizeof panel_installs[0];

void panel_install_services() { KX_install_services(panel_installs, panel_install_count); }
