// Opening and stepping a stream, the player's glue over them, and the output
// dispatch.
#include "plugins/mpgplayer/mpeg_lowlevel.h"

#include "plugins/mpgplayer/mpeg_output.h"
#include "plugins/mpgplayer/mpeg_player.h"

namespace {

void rewind_stream(MpegStream* s) {
  ResetSystemState(s);
  ResetMpegStream(s);
  if (s->file) rewind(s->file);
  if (s->seek_offset < 0) s->seek_offset = -s->seek_offset;
}

MpegStream* stream_of(MpegMovieState* state, int index) {
  if (!state || index < 0 || index >= kMpegMovieRows || !state->streams) return nullptr;
  return state->streams[index];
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
  mpeg_start_reading(s);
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
  // The data may run out a step before the end code shows the last
  // picture: a looping film starts again once that picture is out, or at
  // once when the step had nothing to show.
  const bool shown = s->frame_count != before;
  if (s->film_ended && s->loop == 1 && (s->end_met || !shown)) MpegRestartStream(s, d);
  return shown;
}

// ---- The player's glue

void mpeg_close(MpegMovieState*, int) {}
void mpeg_usage(const char*) {}

void mpeg_open(MpegMovieState* state, int index) {
  if (!state || index < 0 || index >= kMpegMovieRows || !state->streams || !state->displays) return;
  MpegStream* s = state->streams[index];
  MpegDisplay* d = &state->displays[index];
  FILE* file = s ? s->file : nullptr;
  if (!MpegOpenStream(s, d)) {
    // The stream has been freed; its file goes with it.
    state->streams[index] = nullptr;
    if (file) fclose(file);
    if (index + 1 == state->count) state->count--;
    s = nullptr;
  }
  const int zoom = (d->output_type == 5 || (d->output_type >= 16 && d->output_type <= 18)) ? 2 : 1;
  if (s) ResizeOutput(static_cast<int>(s->width) * zoom, static_cast<int>(s->height) * zoom, d);
  for (int r = 0; r < state->count && r < kMpegMovieRows; r++) {
    if (state->streams[r]) state->streams[r]->start_time = mpeg_now();
  }
  if (state->count == 0) {
    fputs("Must enter MPEG file to play\n", stderr);
    mpeg_usage("vavavadovo");
  }
}

void mpeg_step(MpegMovieState* state, int index) {
  frame_range_on = 0;
  first_shown_frame = -1;
  last_shown_frame = -1;
  MpegStream* s = stream_of(state, index);
  if (!s) return;
  MpegStepStream(s, &state->displays[index]);
}

void mpeg_set_loop(MpegMovieState* state, int index, int value) {
  if (MpegStream* s = stream_of(state, index)) s->loop = static_cast<uint32_t>(value);
}

void mpeg_halt(MpegMovieState*) {
  frame_range_on = 1;
  last_shown_frame = 0;
}

// ---- Output dispatch

void ConvertPicture(MpegStream* s) {
  MpegPicture* pic = s ? s->current_pic : nullptr;
  if (!pic || !pic->display) return;
  const int type = s->output_type, depth = s->depth;
  // A form without conversion, or a buffer made for a smaller form (the
  // type was changed after the pictures were made), is left alone.
  if (MpegOutputForm(type, depth).form == MPEG_FORM_NONE || pic->display_bytes < MpegDisplayBytes(s)) return;
  if (!MpegPrepareOutput(type, depth)) return;
  if (s->convert_hook) s->convert_hook(s, s->hook_data);
  const int rows = s->mb_height * 16, cols = s->mb_width * 16;
  const uint8_t *y = pic->luminance, *cr = pic->cr, *cb = pic->cb;
  uint8_t* out = pic->display;
  auto by_depth = [&](mpeg_converter c8, mpeg_converter c16, mpeg_converter c32) {
    if (depth == 8) c8(y, cr, cb, out, rows, cols);
    if (depth == 16) c16(y, cr, cb, out, rows, cols);
    if (depth == 24 || depth == 32) c32(y, cr, cb, out, rows, cols);
  };
  switch (type) {
    case 0: DitherHybrid(y, cr, cb, out, rows, cols); break;
    case 1: DitherHybridError(y, cr, cb, out, rows, cols); break;
    case 2: DitherFs4(y, cr, cb, out, rows, cols); break;
    case 3: DitherFs2(y, cr, cb, out, rows, cols); break;
    case 4: DitherFs2Fast(y, cr, cb, out, rows, cols); break;
    case 5: Dither2x2(y, cr, cb, out, rows, cols); break;
    case 6:
    case 14: by_depth(GreyImage8, GreyImage16, GreyImage32); break;
    case 7:
      if (depth < 24) {
        ConvertFullColour16(y, cr, cb, out, rows, cols);
      } else {
        ConvertFullColour32(y, cr, cb, out, rows, cols);
      }
      break;
    case 9: DitherOrdered(y, cr, cb, out, rows, cols); break;
    case 10: DitherMono(y, cr, cb, out, rows, cols); break;
    case 11: DitherMonoThreshold(y, cr, cb, out, rows, cols); break;
    case 12: DitherOrderedNested(y, cr, cb, out, rows, cols); break;
    // Only the macroblocks the macroblock layer did not copy; a stream
    // without marks converts every one.
    case 13: DitherMbOrdered(y, cr, cb, out, rows, cols, s->mb_flags); break;
    case 15: ConvertFullColour32(y, cr, cb, out, rows, cols); break;
    case 16:
      if (depth == 32) {
        ConvertFullColour32x2(y, cr, cb, out, rows, cols);
      } else {
        ConvertFullColour16x2(y, cr, cb, out, rows, cols);
      }
      break;
    case 17:
    case 18: by_depth(GreyImage8x2, GreyImage16x2, GreyImage32x2); break;
    default: break;
  }
}
