// The full-colour conversion of a decoded picture (Y, Cr, Cb 4:2:0 to 32-bit
// pixels) against libswscale converting the same planes to 32-bit RGB on one
// thread, at CIF and 720 x 576. Frames per second are reported as counters.
#include <benchmark/benchmark.h>

extern "C" {
#include <libswscale/swscale.h>
#include <libavutil/pixfmt.h>
}

#include <cstdint>
#include <vector>

#include "plugins/mpgplayer/mpeg_output.h"

namespace {

struct picture {
  int w, h;
  std::vector<uint8_t> y, cr, cb;
  std::vector<uint32_t> out;
};

// A picture with detail in every plane, so no branch or cache luck helps.
picture make_picture(int w, int h) {
  picture p{w, h, {}, {}, {}, {}};
  p.y.resize(size_t(w) * h);
  p.cr.resize(size_t(w) * h / 4);
  p.cb.resize(size_t(w) * h / 4);
  p.out.resize(size_t(w) * h);
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, uint8_t(seed >> 16); };
  for (size_t i = 0; i < p.y.size(); i++) p.y[i] = uint8_t((i % w) + next() % 32);
  for (size_t i = 0; i < p.cr.size(); i++) p.cr[i] = next(), p.cb[i] = uint8_t(i / 7);
  return p;
}

const int kSizes[2][2] = {{352, 288}, {720, 576}};

void BM_ConvertFullColour32(benchmark::State& state) {
  picture p = make_picture(kSizes[state.range(0)][0], kSizes[state.range(0)][1]);
  pixel_value[0] = 0xFF, pixel_value[1] = 0xFF00, pixel_value[2] = 0xFF0000;
  InitColorDither(1);
  for (auto _ : state) {
    ConvertFullColour32(p.y.data(), p.cr.data(), p.cb.data(), reinterpret_cast<uint8_t*>(p.out.data()), p.h,
                        p.w);
    benchmark::DoNotOptimize(p.out.data());
    benchmark::ClobberMemory();
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_SwscaleYuv420ToRgb32(benchmark::State& state) {
  picture p = make_picture(kSizes[state.range(0)][0], kSizes[state.range(0)][1]);
  SwsContext* sws = sws_getContext(p.w, p.h, AV_PIX_FMT_YUV420P, p.w, p.h, AV_PIX_FMT_RGB0, SWS_POINT, nullptr,
                                   nullptr, nullptr);
  if (!sws) {
    state.SkipWithError("no swscale context");
    return;
  }
  const uint8_t* src[3] = {p.y.data(), p.cb.data(), p.cr.data()};
  const int src_stride[3] = {p.w, p.w / 2, p.w / 2};
  uint8_t* dst[1] = {reinterpret_cast<uint8_t*>(p.out.data())};
  const int dst_stride[1] = {p.w * 4};
  for (auto _ : state) {
    sws_scale(sws, src, src_stride, 0, p.h, dst, dst_stride);
    benchmark::DoNotOptimize(p.out.data());
    benchmark::ClobberMemory();
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  sws_freeContext(sws);
}

}  // namespace

BENCHMARK(BM_ConvertFullColour32)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SwscaleYuv420ToRgb32)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
