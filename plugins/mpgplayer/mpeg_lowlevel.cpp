// Opening and stepping a stream; the output dispatch.
#include "plugins/mpgplayer/mpeg_lowlevel.h"

namespace {

void rewind_stream(MpegStream* s) {
  ResetSystemState(s);
  ResetMpegStream(s);
  if (s->file) rewind(s->file);
  if (s->seek_offset < 0) s->seek_offset = -s->seek_offset;
}

}  // namespace

MpegStream* MpegOpenStream(MpegStream* s, MpegDisplay* d) {
  if (!s) return nullptr;
  rewind_stream(s);
  return DecodeNextUnit(0, s, 1, d);
}

void MpegRestartStream(MpegStream* s, MpegDisplay* d) {
  rewind_stream(s);
  // As a first unit would, but the stream is kept whatever the file holds
  // now: it held a sequence header before.
  s->system_layer = -1;
  s->leftover_count = 0;
  s->leftover_word = 0;
  s->seek_offset = 0;
  s->end_seen = 0;
  SeekStartCode(s);
  DecodeNextUnit(0, s, 0, d);
}

bool MpegStepStream(MpegStream* s, MpegDisplay* d) {
  if (!s) return false;
  const int before = s->frame_count;
  // The data running out still leaves pictures to show: the step goes on to
  // the end code, which the reader finds behind the data. Past the end of the
  // data every unit meets the end code at once; the bound only keeps a step
  // finite should some unit fail to move on.
  for (int units = 0; s->frame_count == before; units++) {
    DecodeNextUnit(0, s, 0, d);
    if (s->frame_count != before) break;
    if (s->end_met || (s->film_ended && units > 100000)) break;
  }
  if (s->film_ended && s->loop == 1) MpegRestartStream(s, d);
  return s->frame_count != before;
}

// Output conversion belongs to the player's frame output; until it exists
// the decoder hands out planes only.
void ConvertPicture(MpegStream*) {}
