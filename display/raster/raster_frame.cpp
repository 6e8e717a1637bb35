// Raster frames: a frame around one cached image, loaded by name (Get_Frame
// of kind RASTER_FRAME and the init-load list), and the small raster driver
// that draws an image as one patterned quadrilateral.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display/model/class_record.h"
#include "display/frames/frame_colors.h"
#include "display/frames/frames.h"
#include "display/model/node_tree.h"
#include "display/model/object_services.h"
#include "display/model/proto_desc.h"
#include "display/raster/raster.h"
#include "display/update/redraw.h"
#include "graphics/kxgl/colormap.h"
#include "graphics/kxgl/flat_api.h"
#include "support/util/mem.h"

namespace {

constexpr int32_t raster_pattern_base = 0x16000;

const KX_raster_row* raster_table = nullptr;
int32_t raster_table_count = 0;
bool have_prototype = false;

// Raster names are short: longer ones are refused, not cut.
constexpr size_t path_room = 1024;

// The path of a raster name: '\' is a separator; with a prototype, a host
// prefix ("host:...") is dropped and a plain name is looked up in the
// prototype's raster table. False when the path does not fit.
bool resolve(const char* name, char* path) {
  if (snprintf(path, path_room, "%s", name) >= static_cast<int>(path_room)) return false;
  KX_raster_path_separators(path);
  if (!have_prototype) return true;
  const char* colon = strchr(path, ':');
  if (colon && colon != path + 1) {
    const char* rest = colon + 1;
    if (const char* slash = strrchr(rest, '/')) rest = slash + 1;
    memmove(path, rest, strlen(rest) + 1);
  }
  if (strchr(path, '/')) return true;
  for (int32_t i = 0; i < raster_table_count; i++) {
    const KX_raster_row& row = raster_table[i];
    if (!row.name || strcmp(row.name, path) != 0) continue;
    char joined[path_room];
    if (snprintf(joined, sizeof joined, "%s/%s", row.directory ? row.directory : "", path) >=
        static_cast<int>(sizeof joined))
      return false;
    KX_raster_path_separators(joined);
    memcpy(path, joined, strlen(joined) + 1);
    break;
  }
  return true;
}

// The frame's name: the base name, its extension cut unless it is ".wrh".
void describe(raster_object* record, const char* name, int32_t width, int32_t height) {
  char base[sizeof record->description_name];
  const char* start = name;
  for (const char* p = name; *p; p++)
    if (*p == '/' || *p == '\\') start = p + 1;
  snprintf(base, sizeof base, "%s", start);
  char* dot = strrchr(base, '.');
  if (dot && !KX_is_wrh_extension(dot)) *dot = '\0';
  memcpy(record->description_name, base, sizeof base);
  frame_desc& d = record->description;
  d.head.name = record->description_name;
  d.head.box[0] = -(width - 1) / 2.0f;
  d.head.box[1] = width / 2.0f - 0.5f;
  d.head.box[2] = -(height - 1) / 2.0f;
  d.head.box[3] = height / 2.0f - 0.5f;
}

// Hands an image's pixels to the graphics library once: palette pictures
// as an image pattern through a colour map of their palette, true colour
// as a texture over the pixels themselves.
void define_pattern(raster_image* image) {
  if (!image->pixels || image->width <= 0 || image->height <= 0) return;
  int32_t id = kxgl_next_raster_id() + raster_pattern_base;
  bool defined = false;
  if (image->palette_count > 0) {
    Kxgl_Colormap* map = kxgl_colormap_new(image->palette_count, nullptr);
    if (!map) return;
    kxgl_ref(map);
    for (int32_t i = 0; i < image->palette_count; i++) {
      const KX_Palette_Entry& e = image->palette[i];
      map->set_entry(map, i, static_cast<uint8_t>(e.red), static_cast<uint8_t>(e.green),
                     static_cast<uint8_t>(e.blue));
    }
    map->transparent = image->transparency_mode == KX_RASTER_TRANSPARENT;
    defined = kxgl_define_image_pattern(id, image->width, image->height, image->pixels, map);
    kxgl_unref(map);
  } else {
    defined = kxgl_define_texture(id, image->width, image->height, image->pixels);
  }
  // An image whose pattern could not be made tries again at its next load.
  if (defined) image->pattern_id = id;
}

const int32_t raster_frame_plug_directions[5] = {1, 1, 1, 1, 1};

}  // namespace

const class_record KX_raster_frame_class = {
    .class_code = KX_CLASS_FRAME,
    .class_name = "Frame",
    .own_viewport = 0,
    .plug_count = 5,
    .plug_directions = raster_frame_plug_directions,
    .receive_plugs = KX_frame_receive_plugs,
    .draw = KX_raster_frame_draw,
    .flags = KX_CLASS_HOLDS_NAMES | KX_CLASS_IS_FRAME,
};

void KX_set_raster_table(const KX_raster_row* rows, int32_t count) {
  raster_table = rows;
  raster_table_count = rows && count > 0 ? count : 0;
  have_prototype = rows != nullptr;
}

void KX_install_rasters() {
  KX_add_frame_unload_listener(KX_release_frame_rasters);
}

raster_object* KX_load_raster_frame(const char* name, int32_t instance, int32_t mode) {
  if (!name) return nullptr;
  KX_install_rasters();
  if (const char* env = getenv("KIVO_RASTER_TRANSPARENCY"); env && atoi(env) == 1) mode = KX_RASTER_TRANSPARENT;
  char path[path_room];
  if (!resolve(name, path)) return nullptr;

  raster_image* image = KX_find_raster_image(path, mode);
  if (image) {
    image->reference_count++;
  } else {
    image = KX_new_raster_image(path, mode);
    if (!image) return nullptr;
  }
  if (!image->pattern_id) KX_search_raster_file(path, image, mode);

  auto* record = static_cast<raster_object*>(KX_frame_alloc(nullptr, sizeof(raster_object)));
  record->raster.image = image;
  describe(record, name, image->width, image->height);
  KX_frame_create(record, &record->description, instance, RASTER_FRAME, 0, nullptr, nullptr);
  KX_end_init_gnode();
  record->raster.non_empty = 1;

  if (!image->pattern_id) {
    if (image->palette_count > 0) KX_set_raster_frame_colors(record, record->layers[1]);
    define_pattern(image);
  }
  record->raster.pattern_id = image->pattern_id;
  return record;
}

void KX_set_raster_frame_colors(raster_object* record, uint32_t layer) {
  (void)layer;
  raster_image* image = record ? record->raster.image : nullptr;
  if (!image || !image->palette) return;
  const bool rgb = KX_is_rgb_mode();
  for (int32_t i = 0; i < image->palette_count; i++) {
    KX_Palette_Entry& e = image->palette[i];
    if (e.red > 255) e.red = 255;
    if (e.green > 255) e.green = 255;
    if (e.blue > 255) e.blue = 255;
    if (rgb) {
      e.device_color = e.blue << 16 | e.green << 8 | e.red;
    } else {
      e.color_index = KX_find_or_add_color(e.red, e.green, e.blue);
      e.device_color = e.color_index;
      e.allocated = 1;
    }
  }
  if (!rgb) KX_set_frame_colors(record, image->palette, image->palette_count);
}

void KX_raster_frame_draw(gnode* node) {
  auto* record = static_cast<raster_object*>(node);
  const float* box = record->description.head.box;
  if (record->draw_flags & KX_DRAW_FULL_UPDATE) {
    KX_prim_project_box_clipped(box[0], box[1], box[2], box[3], &record->raster.pixel_rect,
                                &record->raster.non_empty, &record->raster.visible);
  }
  KX_select_layer(record->layers[1]);
  KX_raster_draw_quad(&record->raster);
}

void KX_free_raster_frame(raster_object* record) {
  if (!record) return;
  if (record->colors && record->color_capacity > 0)
    mem_free(record->colors, sizeof(Frame_Color) * static_cast<size_t>(record->color_capacity));
  record->colors = nullptr;
  if (!KX_get_raster_retention()) {
    // The image's own pattern is shared by every frame showing the image:
    // the image's last release deletes it.
    if (record->raster.image && record->raster.pattern_id == record->raster.image->pattern_id)
      record->raster.pattern_id = 0;
    KX_raster_delete_pattern(&record->raster);
    KX_release_raster_image(record->raster.image);
  }
  record->raster.image = nullptr;
  KX_free_frame_pool(record);
}

void KX_raster_draw_quad(raster_fields* record) {
  if (!record || !record->image) return;
  const float w = static_cast<float>(record->image->width), h = static_cast<float>(record->image->height);
  const int32_t previous = kxgl_get_fill_pattern();
  kxgl_set_fill_pattern(record->pattern_id);
  const Kxgl_Point corners[4] = {
      {-(w - 1) / 2, -(h - 1) / 2}, {-(w - 1) / 2, h / 2 - 0.5f}, {w / 2 - 0.5f, h / 2 - 0.5f}, {w / 2 - 0.5f, -(h - 1) / 2}};
  kxgl_begin_polygon();
  kxgl_add_vertices(corners, 4);
  kxgl_end_polygon();
  kxgl_set_fill_pattern(previous);
}

void KX_raster_delete_pattern(raster_fields* record) {
  if (!record) return;
  if (record->pattern_id) kxgl_delete_pattern(record->pattern_id);
  record->pattern_id = 0;
}

void KX_raster_update_palette(raster_fields*) {}
