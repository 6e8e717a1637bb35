// The MPEG-1 decoder against the ffmpeg library's decoder on the same 10 s
// IPB streams (CIF and 720 x 576), both single-threaded and decoding only:
// the file is in memory and the pictures go nowhere.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "plugins/mpgplayer/mpeg_lowlevel.h"

namespace {

struct clip {
  const char* name;
  const char* size;
};
const clip kClips[] = {{"cif", "352x288"}, {"pal", "720x576"}};

std::string clip_path(const clip& c) {
  return std::string("/tmp/kivo_mpeg_bench_") + c.name + ".m1v";
}

// Each clip's bytes are made once and kept in a static map keyed by name, so later benchmarks
// reuse them. The first call runs ffmpeg to write a 10 s, 25 fps MPEG-1 clip with a group of 15
// and two B-pictures, then reads the file back.
const std::vector<uint8_t>& clip_bytes(const clip& c) {
  static std::map<std::string, std::vector<uint8_t>> made;
  auto it = made.find(c.name);
  if (it != made.end()) return it->second;
  std::string path = clip_path(c);
  std::string cmd = std::string("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=") + c.size +
                    ":rate=25 -t 10 -c:v mpeg1video -b:v 4M -g 15 -bf 2 " + path;
  // A failed ffmpeg run is only reported; whatever file is there is still read, and a missing file
  // leaves the bytes empty.
  if (system(cmd.c_str()) != 0) fprintf(stderr, "could not make %s\n", path.c_str());
  std::vector<uint8_t> bytes;
  if (FILE* f = fopen(path.c_str(), "rb")) {
    uint8_t buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
    fclose(f);
  }
  // Empty bytes are stored as well, so a failed clip is not made again on the next call.
  return made[c.name] = bytes;
}

// Takes the bytes non-const because fmemopen wants a writable buffer; the stream reads the clip
// from memory as if from a file.
int decode_ours(std::vector<uint8_t>& bytes) {
  FILE* f = fmemopen(bytes.data(), bytes.size(), "rb");
  MpegDisplay display{};
  display.depth = 24;
  display.output_type = 8;
  MpegStream* s = NewMpegStream(80000);
  // No output form: the pictures are decoded and go nowhere, as libavcodec's
  // do below (the colour conversions have their own benchmark).
  s->output_type = 8;
  s->file = f;
  // A null return means nothing was decoded, and 0 frames are reported.
  s = MpegOpenStream(s, &display);
  int frames = 0;
  if (s) {
    while (!s->end_met) {
      // Stepping stops at end_met, or when a step yields nothing and the film has ended.
      if (!MpegStepStream(s, &display) && s->film_ended) break;
    }
    frames = s->frame_count;
    FreeMpegStream(s, &display);
  }
  fclose(f);
  return frames;
}

int decode_libavcodec(const std::vector<uint8_t>& bytes) {
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MPEG1VIDEO);
  AVCodecContext* ctx = avcodec_alloc_context3(codec);
  ctx->thread_count = 1;
  avcodec_open2(ctx, codec, nullptr);
  AVCodecParserContext* parser = av_parser_init(AV_CODEC_ID_MPEG1VIDEO);
  AVPacket* pkt = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  int frames = 0;
  auto drain = [&] {
    while (avcodec_receive_frame(ctx, frame) == 0) frames++;
  };
  const uint8_t* data = bytes.data();
  size_t left = bytes.size();
  // The parser cuts the raw elementary stream into picture packets; used is how many input bytes
  // it took, which may be fewer than were given.
  while (left > 0) {
    int used = av_parser_parse2(parser, ctx, &pkt->data, &pkt->size, data, static_cast<int>(left),
                                AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
    data += used;
    left -= used;
    if (pkt->size) {
      avcodec_send_packet(ctx, pkt);
      drain();
    }
  }
  // A call with no input flushes the last picture the parser still holds.
  av_parser_parse2(parser, ctx, &pkt->data, &pkt->size, nullptr, 0, AV_NOPTS_VALUE,
                   AV_NOPTS_VALUE, 0);
  if (pkt->size) {
    avcodec_send_packet(ctx, pkt);
    drain();
  }
  // A null packet puts the decoder into draining, so pictures held back for B-picture reordering
  // come out and are counted.
  avcodec_send_packet(ctx, nullptr);
  drain();
  av_frame_free(&frame);
  av_packet_free(&pkt);
  av_parser_close(parser);
  avcodec_free_context(&ctx);
  return frames;
}

// User time of the ffmpeg tool decoding the clip to nothing, in seconds.
double ffmpeg_tool_seconds(const clip& c) {
  // With -benchmark, ffmpeg prints utime=…s on stderr; it is merged into the pipe and picked out
  // by grep. Any failure gives 0.
  std::string cmd = "ffmpeg -nostdin -benchmark -threads 1 -i " + clip_path(c) +
                    " -f null - 2>&1 | grep -o 'utime=[0-9.]*s'";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return 0;
  double seconds = 0;
  if (fscanf(p, "utime=%lfs", &seconds) != 1) seconds = 0;
  pclose(p);
  return seconds;
}

void BM_MpegDecodeOurs(benchmark::State& state) {
  const clip& c = kClips[state.range(0)];
  // A copy, made outside the timed loop, because decode_ours needs writable bytes.
  std::vector<uint8_t> bytes = clip_bytes(c);
  int frames = 0;
  for (auto _ : state) benchmark::DoNotOptimize(frames = decode_ours(bytes));
  state.counters["frames"] = frames;
  // The iteration-invariant rate multiplies frames by the iterations and divides by the time: 250
  // frames at 0.5 s per iteration gives 500 fps.
  state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsIterationInvariantRate);
  state.SetLabel(c.name);
}

void BM_MpegDecodeLibavcodec(benchmark::State& state) {
  const clip& c = kClips[state.range(0)];
  const std::vector<uint8_t>& bytes = clip_bytes(c);
  int frames = 0;
  for (auto _ : state) benchmark::DoNotOptimize(frames = decode_libavcodec(bytes));
  state.counters["frames"] = frames;
  state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsIterationInvariantRate);
  // Run once after the timed loop, so it does not count in the measured time.
  state.counters["ffmpeg_tool_utime_s"] = ffmpeg_tool_seconds(c);
  state.SetLabel(c.name);
}

// Process CPU time covers every thread the decoders start.
BENCHMARK(BM_MpegDecodeOurs)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_MpegDecodeLibavcodec)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
