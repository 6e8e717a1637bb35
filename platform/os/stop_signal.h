// Ending the run on SIGTERM or SIGINT wherever it is.
//
// The first signal goes to whoever handled it before (the window system
// leaves a quit for the event loop), and the run ends its own way once the
// step it is in returns, however long that step takes: a first draw that
// compiles its shaders on a loaded machine is slow, not stuck. A watchdog
// ends the run only when it is stuck, judged at the end of each grace_ms
// from the main thread's scheduler state, sampled through the grace:
// - a main thread that wants the processor, running or waiting for one, is
//   working, whether or not a loaded machine gives it one;
// - one that was asleep (on a lock, a nap, a read) at most of the moments
//   and did not say it was making progress is stuck, however often it
//   wakes for a moment;
// - one that has run for grace_ms of its own processor time since the
//   signal without ending is stuck (spinning);
// - whatever the samples say, a run still going ceiling_ms after the
//   signal is ended, at the end of the grace that reaches it.
// Where the state cannot be read (no /proc), only the last two hold.
// A second signal ends the run at once.
//
// The watchdog ends the run through exit(), so that the exit handlers (the
// object log, the DDE socket, the shared memory) still run; the main thread
// is held in a signal handler meanwhile, so that it does not go on with what
// they free. A fuse then bounds those handlers: should they hang, SIGALRM
// ends the process without them. The fuse also bounds the exit handlers of a
// run that ends its own way after a signal. A signal that was not handled
// before (its default ends the process) ends the run at once through exit()
// the same way; one that was ignored stays ignored.
#pragma once

#include <cstdint>

// Installs the handlers and starts the watchdog; once per process (later
// calls do nothing). Call it from the main thread, after the window system
// set up its handlers: the main thread is the one the watchdog judges.
// When the watchdog ends the run, the exit status is 128 + the signal.
// False when the watchdog could not be started (the signals are then left as
// they were).
bool os_stop_signal_install(uint32_t grace_ms, uint32_t ceiling_ms, uint32_t fuse_ms);

// True once SIGTERM or SIGINT has arrived: the event loop ends at its next
// turn on this, so that the end does not depend on a quit the window system
// may not leave.
bool os_stop_signal_arrived();

// The main thread, waiting for something that ends by itself (another
// thread, with a bound of its own), says so at each turn of its wait, as the
// watchdog would otherwise take a main thread asleep through a grace for stuck.
void os_stop_signal_progress();
