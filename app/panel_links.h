// Wires the kernel's links (kernel/main/kernel_links.h) to the subsystems of
// this program before it starts.
#pragma once

void panel_install_links();
