// Any bytes behind a pack start code: the system layer's packets, headers and
// payloads as a hostile file holds them.
#include "plugins/mpgplayer/mpeg_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const uint8_t pack[] = {0x00, 0x00, 0x01, 0xBA};
  bool has_pack = size >= 4 && data[0] == 0 && data[1] == 0 && data[2] == 1 && data[3] == 0xBA;
  mpeg_fuzz_one(data, size, has_pack ? nullptr : pack, has_pack ? 0 : sizeof pack);
  return 0;
}
