// The raster image cache and the search for an image's file.
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "display/raster/raster.h"
#include "graphics/kxgl/flat_api.h"
#include "support/mosk/mosk.h"
#include "support/mosk/raster_service.h"
#include "support/osi/osi.h"
#include "support/util/mem.h"

namespace {

raster_image* cache_head = nullptr;
uint8_t retention = 0;
uint8_t resolver_on = 0;
raster_resolver_fn resolver = nullptr;
int32_t raster_area[4];


bool exists(const std::string& path) { return osi_access(path.c_str(), 0) == 0; }

bool is_bmp_extension(const char* ext) { return strcasecmp(ext, ".bmp") == 0; }

// The position of the last '.' of the path's last component, or npos.
size_t extension_of(const std::string& path) {
  size_t dot = path.rfind('.');
  size_t slash = path.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && slash > dot)) return std::string::npos;
  return dot;
}

// The name a converter is given: the resolver's answer when it has one.
std::string converter_input(const std::string& name) {
  if (resolver_on && resolver) {
    char resolved[1024];
    if (resolver(name.c_str(), resolved, sizeof resolved) == 1) {
      resolved[sizeof resolved - 1] = '\0';
      return resolved;
    }
  }
  return name;
}

}  // namespace

raster_image* KX_raster_cache_head() { return cache_head; }

raster_image* KX_find_raster_image(const char* path, int32_t mode) {
  if (!path) return nullptr;
  for (raster_image* image = cache_head; image; image = image->next)
    if (image->transparency_mode == mode && strcmp(image->name, path) == 0) return image;
  return nullptr;
}

raster_image* KX_new_raster_image(const char* path, int32_t mode) {
  if (!path || strlen(path) > KX_RASTER_NAME_MAX) return nullptr;
  raster_image* image = mem_new<raster_image>();
  strcpy(image->name, path);
  image->reference_count = 1;
  image->transparency_mode = mode;
  image->next = cache_head;
  if (cache_head) cache_head->previous = image;
  cache_head = image;
  return image;
}

void KX_release_raster_image(raster_image* image) {
  if (!image || retention) return;
  if (--image->reference_count > 0) return;
  // The pattern may point at the pixels (textures are not copied): it goes
  // first, and only now, when no frame shows the image any more.
  if (image->pattern_id) kxgl_delete_pattern(image->pattern_id);
  image->pattern_id = 0;
  if (image->previous) image->previous->next = image->next;
  if (image->next) image->next->previous = image->previous;
  if (cache_head == image) cache_head = image->next;
  KX_free_raster_pixels(image);
  mem_delete(image);
}

void KX_set_raster_retention() { retention = 1; }
uint8_t KX_get_raster_retention() { return retention; }
void KX_clear_raster_retention() { retention = 0; }

void KX_set_raster_resolver(uint8_t on, raster_resolver_fn function) {
  resolver_on = on;
  resolver = function;
}

void KX_set_raster_area(int32_t a, int32_t b, int32_t c, int32_t d) {
  raster_area[0] = a;
  raster_area[1] = b;
  raster_area[2] = c;
  raster_area[3] = d;
}

uint8_t KX_is_wrh_extension(const char* extension) {
  return extension && strlen(extension) >= 4 && strncasecmp(extension, ".wrh", 4) == 0;
}

int32_t KX_search_raster_file(const char* path, raster_image* image, int32_t mode) {
  if (!path || !image) return -1;
  std::string p = path;
  const size_t dot = extension_of(p);
  const std::string ext = dot == std::string::npos ? "" : p.substr(dot);
  const bool has_extension = !ext.empty() && !KX_is_wrh_extension(ext.c_str());
  const std::string stem = has_extension ? p.substr(0, dot) : p;
  bool loaded = false;
  auto read = [&](const std::string& name) { loaded = KX_read_bmp(name.c_str(), image, mode) == 0; };

  // A BMP left by an earlier conversion, or the BMP itself in either
  // spelling of its extension.
  if (has_extension) {
    std::string candidates[] = {is_bmp_extension(ext.c_str()) ? p : "", stem + ".BMP", stem + ".bmp"};
    for (const std::string& c : candidates)
      if (!loaded && !c.empty() && exists(c)) read(c);
  } else {
    p += ".bmp";
    if (exists(p)) read(p);
    if (!loaded) {
      p = stem + ".BMP";
      if (exists(p)) read(p);
    }
  }

  if (!loaded && resolver_on && resolver && is_bmp_extension(p.c_str() + (p.size() >= 4 ? p.size() - 4 : 0))) {
    char resolved[1024];
    if (resolver(p.c_str(), resolved, sizeof resolved) == 1) {
      resolved[sizeof resolved - 1] = '\0';
      read(resolved);
    }
  }
  if (loaded) return 0;

  // Raster converter services for other formats.
  Mosk_List** rows = nullptr;
  int count = mosk_list("RASTER", 1, 0, &rows);
  std::string converted;
  if (has_extension) {
    for (int i = 0; i < count && converted.empty(); i++) {
      auto row_ext = reinterpret_cast<const char*>(mosk_query(rows[i], MOSK_FIELD_EXTENSION));
      if (!row_ext || strcasecmp(row_ext, ext.c_str()) != 0) continue;
      mosk_addref(rows[i], 0);
      auto entry = reinterpret_cast<raster_converter_fn>(mosk_query(rows[i], MOSK_FIELD_ENTRY));
      char* result = entry ? entry(converter_input(p).c_str()) : nullptr;
      if (result) converted = result;
      free(result);
      mosk_release(rows[i], 0);
    }
  } else {
    p = stem;
    for (int i = 0; i < count && converted.empty(); i++) {
      auto row_ext = reinterpret_cast<const char*>(mosk_query(rows[i], MOSK_FIELD_EXTENSION));
      mosk_addref(rows[i], 0);
      auto entry = reinterpret_cast<raster_converter_fn>(mosk_query(rows[i], MOSK_FIELD_ENTRY));
      char* result = entry ? entry(converter_input(p + (row_ext ? row_ext : "")).c_str()) : nullptr;
      if (result) converted = result;
      free(result);
      mosk_release(rows[i], 0);
    }
  }
  free(rows);

  if (!converted.empty() && exists(converted)) {
    read(converted);
    // Only the file the converter wrote is removed, never another of the
    // same name.
    if (!retention) osi_delete_file(converted.c_str());
  } else {
    // No converter could help: the reader looks for the picture's BMP in
    // the current directory and among the resources, and otherwise shows
    // the reserved bitmap.
    read(has_extension && !is_bmp_extension(ext.c_str()) ? stem + ".BMP" : has_extension ? p : stem);
  }
  return loaded ? 0 : -1;
}
