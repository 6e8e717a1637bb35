// The channel table's side of the program's wiring.
#pragma once

// Installs the services the channel layer gives the layers below it: the
// plug layer's channel access and the channels work the runtime body does
// every pass.
void channels_install();
