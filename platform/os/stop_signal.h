// Ending the run on SIGTERM or SIGINT wherever it is.
//
// The first signal goes to whoever handled it before (the window system
// leaves a quit for the event loop), and the run is given grace_ms to end that
// way. A second signal, or the grace running out while the run has not begun
// to exit, ends it from a watchdog thread through exit(), so that the exit
// handlers (the object log, the DDE socket, the shared memory) still run; the
// main thread is held in a signal handler meanwhile, so that it does not go on
// with what they free. A
// fuse then bounds those handlers: should they hang, SIGALRM ends the process
// without them. A signal that was not handled before (its default ends the
// process) ends the run at once through exit() the same way; one that was
// ignored stays ignored.
#pragma once

#include <cstdint>

// Installs the handlers and starts the watchdog; once per process (later
// calls do nothing). Call it from the main thread, after the window system
// set up its handlers.
// When the watchdog ends the run, the exit status is 128 + the signal.
// False when the watchdog could not be started (the signals are then left as
// they were).
bool os_stop_signal_install(uint32_t grace_ms, uint32_t fuse_ms);
