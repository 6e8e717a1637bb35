// mpgdecode FILE OUT.yuv: decodes an MPEG-1 file and writes each shown
// picture as planar Y, Cb, Cr 4:2:0 cut to the header's size, until the film
// ends. A tool for tests and benchmarks.
#include <cstdio>

#include "plugins/mpgplayer/mpeg_lowlevel.h"

namespace {

// Rows as wide as their plane are written as one block: a large write goes
// straight to the file, without a copy through the stream's buffer.
void write_plane(const uint8_t* plane, int stride, int width, int height, FILE* out) {
  if (width == stride) {
    fwrite(plane, 1, static_cast<size_t>(width) * height, out);
    return;
  }
  for (int y = 0; y < height; y++) fwrite(plane + static_cast<size_t>(y) * stride, 1, width, out);
}

void write_planes(MpegStream*, MpegDisplay*, const MpegFramePlanes& p, void* data) {
  auto* out = static_cast<FILE*>(data);
  write_plane(p.y, p.y_stride, p.width, p.height, out);
  int cw = (p.width + 1) / 2, ch = (p.height + 1) / 2;
  write_plane(p.cb, p.c_stride, cw, ch, out);
  write_plane(p.cr, p.c_stride, cw, ch, out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: mpgdecode FILE OUT.yuv\n");
    return 2;
  }
  FILE* in = fopen(argv[1], "rb");
  if (!in) {
    perror(argv[1]);
    return 1;
  }
  FILE* out = fopen(argv[2], "wb");
  if (!out) {
    perror(argv[2]);
    fclose(in);
    return 1;
  }
  // Cut pictures are written row by row: a large buffer makes those few writes.
  setvbuf(out, nullptr, _IOFBF, 1 << 20);
  MpegDisplay display{};
  display.depth = 24;
  // The planes are written as decoded: no conversion to display pixels.
  display.output_type = 8;
  MpegStream* s = NewMpegStream(80000);
  int result = 1;
  if (s) {
    s->output_type = 8;
    s->file = in;
    s->file_name = argv[1];
    s->frame_hook = write_planes;
    s->hook_data = out;
    s = MpegOpenStream(s, &display);
  }
  if (s) {
    result = 0;
    // The film ends once the end code (placed behind the data when the file
    // has none) has shown the last picture.
    while (!s->end_met) {
      if (!MpegStepStream(s, &display) && s->film_ended) break;
    }
    FreeMpegStream(s, &display);
  }
  fclose(in);
  fclose(out);
  return result;
}
