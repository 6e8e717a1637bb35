#include "actions/geo.h"

#include <cstring>
#include <string>

#include "actions/core/ar_wrapper.h"
#include "actions/core/dispatch.h"
#include "actions/geo_description.h"

int32_t Ogdi_Geo_To_Pixel(const char* name, int32_t* column, int32_t* row, float latitude, float longitude) {
  return AR_CALL(Ogdi_Geo_To_Pixel, name, column, row, latitude, longitude);
}

intptr_t ar_ogdi_geo_to_pixel(ar_call& c) {
  const char* name = c.args[0].text;
  if (!name) return 0;
  ogdi_description desc;
  if (!ogdi_read_description(name, desc)) {
    // The map's own extension may name a file the description was never
    // written to: the description then sits beside it as text.
    std::string fallback = name;
    const size_t at = fallback.find(".ogdi");
    if (at == std::string::npos) return 0;
    fallback.replace(at, std::string::npos, ".txt");
    if (!ogdi_read_description(fallback.c_str(), desc)) return 0;
  }
  int32_t column = 0;
  int32_t row = 0;
  if (!ogdi_geo_to_pixel(desc, c.args[3].f, c.args[4].f, column, row)) return 0;
  *static_cast<int32_t*>(c.args[1].out) = column;
  *static_cast<int32_t*>(c.args[2].out) = row;
  return 1;
}
