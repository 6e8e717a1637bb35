// The channel table's side of the program's wiring.
#pragma once

// Installs the channels service the runtime body calls every pass.
void channels_install();
