// The graphics system's side of the program's wiring.
#pragma once

// Installs the WinGDI back-end and the services the graphics system
// provides to the kernel: the graphics system, the window glue and the
// graphics interface layer.
void graphics_install();
