// The frame output: counts each shown picture, applies the frame range and
// hands the picture's planes to the stream's hook.
#include "plugins/mpgplayer/mpeg_stream.h"

int frame_range_on = 0;
int first_shown_frame = -1;
int last_shown_frame = -1;

void DisplayFrame(MpegStream* s, MpegDisplay* d) {
  s->frame_count++;
  if (frame_range_on) {
    if (last_shown_frame != -1 && s->frame_count > last_shown_frame) {
      PrintTimeSummary(s);
      s->film_ended = 1;
      if (s->loop) ResetSystemState(s);
      return;
    }
    if (s->frame_count < first_shown_frame) return;
  }
  MpegPicture* pic = s->current_pic;
  if (!pic || !s->frame_hook) return;
  MpegFramePlanes planes{};
  planes.y = pic->luminance;
  planes.cb = pic->cb;
  planes.cr = pic->cr;
  planes.y_stride = s->mb_width * 16;
  planes.c_stride = s->mb_width * 8;
  planes.width = static_cast<int>(s->width);
  planes.height = static_cast<int>(s->height);
  planes.frame = s->frame_count;
  s->frame_hook(s, d, planes, s->hook_data);
}
