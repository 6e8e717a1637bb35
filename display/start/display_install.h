// The display model's side of the program's wiring.
#pragma once

// Installs the services the display model provides to the layers below it:
// the kernel's display service, the window glue's display service, the
// graphics interface layer's font front end, and the graphics operations
// the system plugs drive.
void display_install();
