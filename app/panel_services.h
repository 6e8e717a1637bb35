// The panel's one table of install functions: every service a lower layer
// calls up through is installed from here before the kernel starts.
#pragma once

#include "kernel/main/service_list.h"
#include "kernel/main/services.h"

extern const kx_install_fn panel_installs[];
extern const size_t panel_install_count;

// Every service pointer the panel's installs point at a record, each of
// whose slots is then filled.
extern const kx_service_entry panel_services[];
extern const size_t panel_service_count;
// The services a lower layer offers that this program has no provider for:
// they stay null, and their callers go on without them.
extern const kx_service_entry panel_absent_services[];
extern const size_t panel_absent_service_count;

void panel_install_services();
