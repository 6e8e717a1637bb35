#include "actions/geo_description.h"

#include "support/util/start_file.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The parse of "keyword = " as formatted input matches it: the keyword opens
// the line, and the blanks around '=' match any run of white space, or none.
// The value's text, or null.
const char* value_after(const char* line, const char* keyword) {
  const size_t n = strlen(keyword);
  if (strncmp(line, keyword, n) != 0) return nullptr;
  const char* p = line + n;
  while (isspace(static_cast<unsigned char>(*p))) ++p;
  if (*p != '=') return nullptr;
  ++p;
  while (isspace(static_cast<unsigned char>(*p))) ++p;
  return p;
}

// %lf's conversion, through strtod: a value too large for a double becomes
// HUGE_VAL instead of being undefined.
bool parse_real(const char* line, const char* keyword, double& out) {
  const char* p = value_after(line, keyword);
  if (!p) return false;
  char* end = nullptr;
  const double v = strtod(p, &end);
  if (end == p) return false;
  out = v;
  return true;
}

// %d's conversion, saturated to the range of an int where sscanf would be
// undefined.
bool parse_integer(const char* line, const char* keyword, int32_t& out) {
  const char* p = value_after(line, keyword);
  if (!p) return false;
  char* end = nullptr;
  errno = 0;
  const long v = strtol(p, &end, 10);
  if (end == p) return false;
  out = v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
  return true;
}

// The one description remembered between calls.
struct cached_description {
  bool valid = false;
  std::string name;
  ogdi_description desc;
};

cached_description& cache() {
  static cached_description c;
  return c;
}

// The truncated pixel of a real value, clamped to 0 .. limit first so that
// the conversion to an integer is always defined.
int32_t clamped_pixel(double v, int32_t limit) {
  v = std::trunc(v);
  if (v > limit) v = limit;
  if (v < 0) v = 0;
  return static_cast<int32_t>(v);
}

// The map's edges, each named by its keyword.
struct edge {
  const char* keyword;
  double ogdi_description::*field;
};
constexpr edge edges[] = {{"north", &ogdi_description::north},
                          {"east", &ogdi_description::east},
                          {"south", &ogdi_description::south},
                          {"west", &ogdi_description::west}};

}  // namespace

bool ogdi_parse_description(FILE* f, ogdi_description& desc) {
  // A line longer than the buffer is read in pieces, each tested as a line.
  char line[256];
  int coordinates = 0;
  auto complete = [&] { return desc.width != 0 && desc.height != 0 && coordinates == 4; };
  while (fgets(line, sizeof line, f)) {
    // A line counts for every keyword in it, parsed or not.
    for (const edge& e : edges) {
      if (!strstr(line, e.keyword)) continue;
      parse_real(line, e.keyword, desc.*e.field);
      ++coordinates;
    }
    if (strstr(line, "height")) parse_integer(line, "height", desc.height);
    if (strstr(line, "width")) parse_integer(line, "width", desc.width);
    if (strstr(line, "size")) {
      int32_t size;
      if (parse_integer(line, "size", size)) desc.width = desc.height = size;
    }
    if (complete()) break;
  }
  return complete();
}

bool ogdi_read_description(const char* name, ogdi_description& desc) {
  if (!name) return false;
  cached_description& c = cache();
  if (c.valid && c.name == name) {
    desc = c.desc;
    return true;
  }
  FILE* f = kx_open_regular_stream(name, kx_file_rules{.outcome = "the map has no description"});
  if (!f) return false;
  const bool ok = ogdi_parse_description(f, desc);
  fclose(f);
  if (ok) {
    c.name = name;
    c.desc = desc;
    c.valid = true;
  }
  return ok;
}

void ogdi_forget_description() {
  cached_description& c = cache();
  c.valid = false;
  c.name.clear();
  c.desc = {};
}

bool ogdi_geo_to_pixel(const ogdi_description& desc, double latitude, double longitude, int32_t& column,
                       int32_t& row) {
  if (desc.north == desc.south || desc.east == desc.west) return false;
  const double x = desc.width * (longitude - desc.west) / (desc.east - desc.west);
  const double y = desc.height * (latitude - desc.south) / (desc.north - desc.south);
  if (std::isnan(x) || std::isnan(y)) return false;
  column = clamped_pixel(x, desc.width);
  row = clamped_pixel(y, desc.height);
  return true;
}
