// The action routines' side of the program's wiring.
#pragma once

// Installs the rows and the dispatcher for the communication layer.
void actions_install();
