// The generated application's side of the program's wiring.
#pragma once

// Installs the application service: the entry points the kernel calls to
// learn and start the prototype. Bounds the pictures of the films the
// program's players decode to its pixel budget.
void app_install();
