// libFuzzer target: any bytes as font.map, read by both of its readers (the
// runtime's own table and the graphics library's alias table, also found
// through KIVO_DATA as every PostScript driver finds it), with every name
// read looked up again.
#include <cstdint>
#include <cstdlib>

#include "graphics/kxgl/font_manager.h"
#include "graphics/port/font_front.h"
#include "support/util/fuzz_input.h"
#include "support/util/msg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  msg_error_hook = fuzz_print;
  // The runtime reader looks in the working directory first and then in
  // $KIVO_DATA, where the input is; a run is started where no font.map is.
  static const bool set = setenv("KIVO_DATA", fuzz_temp_dir().c_str(), 1) == 0;
  if (!set) abort();
  const std::string path = fuzz_write_file("font.map", data, size);

  KX_read_font_map();
  for (int32_t i = 0; i < KX_font_map_count(); ++i) KX_font_map_row(i);

  if (Kxgl_Font_Map* map = kxgl_font_map_read(path.c_str())) {
    for (int32_t i = 0; i < map->count; ++i) map->lookup(map, map->pairs[i].alias);
    map->destroy(map);
  }
  // As each PostScript driver reads it: through KIVO_DATA.
  if (Kxgl_Font_Map* map = kxgl_font_map_new()) {
    for (int32_t i = 0; i < map->count; ++i) map->lookup(map, map->pairs[i].name);
    map->destroy(map);
  }
  return 0;
}
