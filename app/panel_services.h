// The panel's one table of install functions: every service a lower layer
// calls up through is installed from here before the kernel starts.
#pragma once

#include "kernel/main/services.h"

extern const kx_install_fn panel_installs[];
extern const size_t panel_install_count;

void panel_install_services();
