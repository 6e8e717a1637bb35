// Motion vectors: predicted from the previous macroblock's vector, the coded
// difference folded into the range the picture's f-code allows.
#include "plugins/mpgplayer/mpeg_stream.h"

namespace {

// Adds the coded difference to prev; when the sum leaves [-16f, 16f - 1] it takes the other
// candidate, 32f away, and stores the result back in prev. Example: f = 4, code 3, residual 1
// gives complement 2, little 10, big -118; with prev 60, 70 exceeds 63, so the value is -58.
int reconstruct(int f, int code, int residual, int& prev) {
  int complement = (f == 1 || code == 0) ? 0 : f - 1 - residual;
  int little = code * f;
  int big = 0;
  if (little > 0) {
    little -= complement;
    big = little - 32 * f;
  } else if (little < 0) {
    little += complement;
    big = little + 32 * f;
  }
  int max = 16 * f - 1;
  int min = -16 * f;
  int value = prev + little;
  if (value < min || value > max) value = prev + big;
  prev = value;
  return value;
}

}  // namespace

void ReconstructForwardVector(int* right, int* down, MpegStream* s) {
  int f = static_cast<int>(s->forw_f);
  int r = reconstruct(f, s->h_forw_code, s->h_forw_r, s->prev_right_forw);
  int d = reconstruct(f, s->v_forw_code, s->v_forw_r, s->prev_down_forw);
  // Only the returned pair is doubled for full_pel_forw; prev_right_forw and prev_down_forw keep
  // the unscaled value for the next prediction.
  int scale = s->full_pel_forw ? 2 : 1;
  *right = r * scale;
  *down = d * scale;
}

void ReconstructBackwardVector(int* right, int* down, MpegStream* s) {
  int f = static_cast<int>(s->back_f);
  int r = reconstruct(f, s->h_back_code, s->h_back_r, s->prev_right_back);
  int d = reconstruct(f, s->v_back_code, s->v_back_r, s->prev_down_back);
  int scale = s->full_pel_back ? 2 : 1;
  *right = r * scale;
  *down = d * scale;
}
