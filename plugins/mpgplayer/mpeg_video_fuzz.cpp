// Any bytes as a movie file: the decoder gives messages and ends the film,
// and touches nothing outside its buffers.
#include "plugins/mpgplayer/mpeg_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  mpeg_fuzz_one(data, size, nullptr, 0);
  return 0;
}
