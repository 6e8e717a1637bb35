// The generated application's side of the program's wiring.
#pragma once

// Installs the application service: the entry points the kernel calls to
// learn and start the prototype.
void app_install();
