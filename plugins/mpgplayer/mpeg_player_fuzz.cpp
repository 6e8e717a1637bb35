// The MPEG-1 player service under any file and any order of its slots, with
// pictures up to the bound the caller sets rather than a fixed small size.
#include <cstdio>

#include "plugins/mpgplayer/mpeg_player.h"
#include "support/mosk/video_player_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool bounded = [] {
    mpeg_set_max_picture_pixels(128 * 128);
    // The decoder's messages are its answer, not news.
    if (FILE* sink = fopen("/dev/null", "w")) stderr = sink;
    return true;
  }();
  (void)bounded;
  // Each input is a process of its own: rows of earlier inputs would share
  // their file name with this one.
  mpeg_player_forget_movies();
  Video_Player* table = MVP_init(nullptr, nullptr);
  if (table == nullptr) return 0;
  video_player_fuzz_one(table, data, size);
  table->terminate(nullptr);
  std::free(table);
  return 0;
}
