// Opening a stream for decoding and stepping it by one shown frame: the core
// of the player's glue.
#pragma once

#include "plugins/mpgplayer/mpeg_stream.h"

// Rewinds the stream's file and parses up to the first sequence header.
// Returns the stream, or null when the file holds no MPEG video stream (the
// stream has then been freed).
MpegStream* MpegOpenStream(MpegStream* stream, MpegDisplay* display);

// Decodes until one more frame has been shown; true when one was. A film
// that has ended answers every step with its last picture again; a looping
// one restarts at its end.
bool MpegStepStream(MpegStream* stream, MpegDisplay* display);

// Starts the film again from the beginning of its file.
void MpegRestartStream(MpegStream* stream, MpegDisplay* display);
