// The built-in Stimulation channel: thirteen test waveforms (sine, cosine,
// triangle and square at 1, 0.1 and 0.01 Hz, and a ramp) computed from a
// clock of 1/60-second ticks, so that a prototype animates without peers.
#pragma once

#include <cstdint>

struct Chan_Record;

Chan_Record* KX_stimulation_chan();
// Milliseconds since the time base's first call, in 1/60 s ticks.
int64_t KX_stimulation_ticks();
// Recomputes the members when the clock has moved on since the last update.
void KX_update_stimulation();
// True pauses the clock (the help mode), false resumes it; paused time is
// left out of the waveforms.
void KX_pause_stimulation(int flag);
// True when plugs or action routines read the channel: the pass updates it
// only then.
int KX_stimulation_in_use();
// Tests only: not started, not paused.
void KX_reset_stimulation_for_tests();
