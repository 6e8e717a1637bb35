// The AVI glue over any bytes, read from memory: the streams described,
// a few frames decoded out of order and sound read from two places.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/avi/avi_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool bounded = [] {
    avi_set_max_decoded_pixels(256 * 256);
    return true;
  }();
  (void)bounded;
  avi_file* file = nullptr;
  if (avi_open_memory(data, size, &file) != AVI_OK) return 0;
  const int32_t count = avi_stream_count(file);
  for (int32_t i = 0; i < count && i < 4; ++i) {
    avi_stream_info info{};
    if (avi_stream_info_of(file, i, &info) != AVI_OK) continue;
    avi_sample_to_time(file, i, info.start + info.length);
    avi_time_to_sample(file, i, 1000);
    // Large pictures decode correctly but slowly; the fuzzer looks for
    // faults, not for time spent.
    avi_frames* frames = nullptr;
    if (int64_t(info.width) * info.height <= 256 * 256 && avi_frames_open(file, i, &frames) == AVI_OK) {
      size_t bytes = 0;
      for (int64_t n : {int64_t(1), int64_t(0), info.length - 1, int64_t(2)}) avi_frames_get(frames, n, &bytes);
      avi_frames_close(frames);
    }
    avi_sound* sound = nullptr;
    if (avi_sound_open(file, i, &sound) == AVI_OK) {
      std::vector<uint8_t> buf(4096);
      int64_t got = 0;
      size_t bytes = 0;
      avi_sound_read(sound, 0, 512, buf.data(), buf.size(), &got, &bytes);
      avi_sound_read(sound, info.length / 2, 512, buf.data(), buf.size(), &got, &bytes);
      avi_sound_close(sound);
    }
  }
  avi_close(file);
  return 0;
}
