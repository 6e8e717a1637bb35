// libFuzzer target: any bytes as a map description, read from memory and,
// when usable, from a file by name; each successful description is turned
// into pixels for positions on, off and far off the map.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "actions/geo_description.h"
#include "support/util/fuzz_input.h"

namespace {

void convert_some(const ogdi_description& desc) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double positions[][2] = {{desc.south, desc.west}, {desc.north, desc.east},
                                 {(desc.north + desc.south) / 2, (desc.east + desc.west) / 2},
                                 {inf, -inf},  {nan, 0.0}, {1e300, -1e300}, {-90.0, 180.0}};
  for (const auto& p : positions) {
    int32_t column = -1;
    int32_t row = -1;
    if (ogdi_geo_to_pixel(desc, p[0], p[1], column, row)) {
      // The clamp's promise: inside 0 .. size, whatever the values.
      if (column < 0 || row < 0 || (desc.width > 0 && column > desc.width) ||
          (desc.height > 0 && row > desc.height)) {
        __builtin_trap();
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ogdi_description desc;
  bool usable = false;
  if (FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "r")) {
    usable = ogdi_parse_description(f, desc);
    if (usable) convert_some(desc);
    fclose(f);
  }
  // By name, so that the remembered description is filled and used; only
  // for the usable ones, which keeps the file system out of most runs.
  if (usable) {
    ogdi_forget_description();
    const std::string path = fuzz_write_file("input", data, size);
    for (int i = 0; i < 2; ++i) {
      ogdi_description again;
      if (ogdi_read_description(path.c_str(), again)) convert_some(again);
    }
  }
  return 0;
}
