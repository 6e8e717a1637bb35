// The display model's side of the program's wiring: the kernel's links to
// the display model and the window glue's links back to it.
#pragma once

// Sets every kernel link the display model provides and the glue's display
// links; installs the update cycle's window functions when the kernel asks.
void KX_install_display_links();
