// Raster objects (class 32): pictures compiled into the application, most of
// them compressed and unpacked once, at creation, through the COMPRESSOR
// service; drawn as one patterned quadrilateral.
#include <cstdlib>
#include <cstring>

#include "display/model/class_record.h"
#include "display/plugs/collectors.h"
#include "display/frames/frames.h"
#include "display/model/node_tree.h"
#include "display/model/object_services.h"
#include "display/raster/raster.h"
#include "display/update/redraw.h"
#include "graphics/kxgl/colormap.h"
#include "graphics/kxgl/flat_api.h"
#include "support/mosk/compressor_service.h"
#include "support/mosk/mosk.h"
#include "support/osi/osi.h"
#include "support/util/mem.h"
#include "support/util/msg.h"

namespace {

constexpr int32_t raster_pattern_base = 0x16000;

// The Raster objects, in creation order, with their frames.
struct raster_entry {
  raster_gobject* object;
  frame_instance* frame;
  raster_entry* next;
};
raster_entry* raster_list = nullptr;

const raster_desc* description_of(const gobject* object) {
  return static_cast<const raster_desc*>(object->class_descriptor);
}

const frame_template* template_of(const gobject* object) {
  const auto* frame = static_cast<const frame_instance*>(object->frame);
  const frame_desc* fd = frame ? KX_frame_description(frame) : nullptr;
  return fd ? fd->tmpl : nullptr;
}

// The object's row of its frame's compiled raster table, or null.
const compiled_raster* compiled_row(const gobject* object) {
  const frame_template* t = template_of(object);
  const raster_desc* desc = description_of(object);
  if (!t || !t->rasters || !desc || desc->raster_index < 0 || desc->raster_index >= t->raster_count) return nullptr;
  return &t->rasters[desc->raster_index];
}

// Problems with a compiled raster end the run: the message, a pause so that
// it can be read, then the exit.
void (*fatal_pause)(uint32_t msecs) = osi_sleep;

[[noreturn]] void fatal_end() {
  fatal_pause(2000);
  exit(-1);
}

[[noreturn]] void no_decompressor() {
  KX_MSG_ERROR(84, 1, "No available decompressor to uncompress this raster object \n");
  fatal_end();
}

// Unpacks the row's pixels into the frame's pool through the first
// COMPRESSOR service.
uint8_t* unpack(gobject* object, const compiled_raster& row, size_t expected) {
  Mosk_List** rows = nullptr;
  if (mosk_list("COMPRESSOR", 1, 0, &rows) <= 0) {
    free(rows);
    no_decompressor();
  }
  Mosk_List* service = rows[0];
  Compressor_Desc* compressor = nullptr;
  if (mosk_addref(service, 0) > 0) {
    auto entry = reinterpret_cast<compressor_entry_fn>(mosk_query(service, MOSK_FIELD_ENTRY));
    if (entry) compressor = entry();
  }
  if (!compressor || !compressor->uncompress) {
    free(rows);
    no_decompressor();
  }
  if (KX_compressor_id(reinterpret_cast<const char*>(mosk_query(service, MOSK_FIELD_EXTENSION))) != row.compressor_id) {
    free(rows);
    KX_MSG_ERROR(84, 2, "The decompressor doesn't match with this raster object \n");
    fatal_end();
  }
  // The row's sizes are checked against the picture: unpacking to any other
  // size would leave pixels unwritten or read past them.
  uint32_t size = static_cast<uint32_t>(row.uncompressed_size);
  auto* pixels = row.uncompressed_size > 0 && static_cast<size_t>(row.uncompressed_size) == expected
                     ? static_cast<uint8_t*>(KX_frame_alloc(object->frame, expected))
                     : nullptr;
  if (!pixels || row.compressed_size <= 0 || !row.compressed ||
      compressor->uncompress(compressor, pixels, &size, row.compressed, static_cast<uint32_t>(row.compressed_size)) ==
          0 ||
      size != expected) {
    free(rows);
    KX_MSG_ERROR(84, 3, "The decompression failed on this compress raster object\n");
    fatal_end();
  }
  if (compressor->release) compressor->release(compressor);
  mosk_release(service, 0);
  free(rows);
  return pixels;
}

// The red, green and blue of a row of the frame's colour definitions.
void definition_color(const frame_template* t, uint16_t row, uint8_t* r, uint8_t* g, uint8_t* b) {
  *r = *g = *b = 0;
  if (!t || !t->colors || row >= t->color_count) return;
  const Frame_Color& c = t->colors[row];
  *r = static_cast<uint8_t>(c.red);
  *g = static_cast<uint8_t>(c.green);
  *b = static_cast<uint8_t>(c.blue);
}

// The palette follows the frame's colours through the row's colour indices.
void refresh_palette(raster_gobject* object, const compiled_raster& row) {
  raster_image* image = object->raster->image;
  const auto* frame = static_cast<const frame_instance*>(object->frame);
  if (!image->palette || !row.color_indices || !frame) return;
  const bool rgb = KX_is_rgb_mode();
  for (int32_t i = 0; i < image->palette_count; i++) {
    const uint16_t index = row.color_indices[i];
    if (!frame->colors || index >= frame->color_count) continue;
    const Frame_Color& c = frame->colors[index];
    KX_Palette_Entry& e = image->palette[i];
    if (!rgb) {
      e.device_color = KX_color_index_or_zero(c.color_index);
      continue;
    }
    if (c.red < 0) {
      KX_get_color(0, &e.red, &e.green, &e.blue);
    } else {
      e.red = c.red;
      e.green = c.green;
      e.blue = c.blue;
    }
    e.device_color = (e.blue & 0xFF) << 16 | (e.green & 0xFF) << 8 | (e.red & 0xFF);
  }
}

}  // namespace

const class_record KX_raster_class = {
    .class_code = KX_CLASS_RASTER,
    .class_name = "Raster",
    .own_viewport = 0,
    .plug_count = 1,
    .plug_directions = KX_ONE_SEND_PLUG,
    .draw = KX_raster_draw,
    .flags = KX_CLASS_DRAWS_ON_LAYER,
};

void KX_set_raster_fatal_pause(void (*pause)(uint32_t msecs)) { fatal_pause = pause ? pause : osi_sleep; }

int32_t KX_compressor_id(const char* extension) {
  if (!extension || !*extension) return -1;
  int32_t sum = 0;
  for (const char* p = extension + 1; *p; p++) sum += static_cast<signed char>(*p);
  return ((sum % 256) + 256) % 256;
}

void KX_raster_create(raster_gobject* object, const raster_desc* desc) {
  KX_start_object(object, &KX_raster_class, desc);
  auto* record = static_cast<raster_fields*>(KX_frame_alloc(object->frame, sizeof(raster_fields)));
  auto* image = static_cast<raster_image*>(KX_frame_alloc(object->frame, sizeof(raster_image)));
  object->raster = record;
  record->image = image;
  object->class_descriptor = desc;
  image->reference_count = 1;

  const compiled_raster* row = compiled_row(object);
  if (!row) return;
  const frame_template* t = template_of(object);
  image->width = row->width;
  image->height = row->height;
  image->transparency_mode = row->transparency_mode;
  image->palette_count = row->palette_count > 0 ? row->palette_count : 0;
  if (image->palette_count)
    image->palette = static_cast<KX_Palette_Entry*>(
        KX_frame_alloc(object->frame, sizeof(KX_Palette_Entry) * static_cast<size_t>(image->palette_count)));
  const size_t expected = row->width > 0 && row->height > 0
                              ? static_cast<size_t>(row->width) * static_cast<size_t>(row->height) *
                                    (image->palette_count ? 1 : 4)
                              : 0;
  if (!row->pixels) {
    image->pixels = unpack(object, *row, expected);
  } else if (image->palette_count) {
    // The image pattern is a copy: the compiled pixels serve in place.
    image->pixels = const_cast<uint8_t*>(row->pixels);
  } else if (expected) {
    // A texture keeps the pixels it is given, and pattern changes write
    // into them: compiled tables may be read-only.
    image->pixels = static_cast<uint8_t*>(KX_frame_alloc(object->frame, expected));
    if (image->pixels) memcpy(image->pixels, row->pixels, expected);
  }

  record->words[0] = record->words[1] = 0;
  const int32_t id = kxgl_next_raster_id() + raster_pattern_base;
  if (!image->palette_count) {
    if (kxgl_define_texture(id, image->width, image->height, image->pixels)) record->pattern_id = id;
  } else if (Kxgl_Colormap* map = kxgl_colormap_new(image->palette_count, nullptr)) {
    kxgl_ref(map);
    for (int32_t i = 0; i < image->palette_count; i++) {
      uint8_t r, g, b;
      definition_color(t, row->color_indices ? row->color_indices[i] : 0, &r, &g, &b);
      map->set_entry(map, i, r, g, b);
    }
    map->transparent = row->transparency_mode == KX_RASTER_TRANSPARENT;
    if (kxgl_define_image_pattern(id, image->width, image->height, image->pixels, map)) record->pattern_id = id;
    kxgl_unref(map);
  }

  image->unused = 0;
  const int32_t format[11] = {image->width, 2, 8, 1, 8, 8, 1, 8, 0, 0, 0};
  memcpy(image->format, format, sizeof format);

  auto* entry = mem_new<raster_entry>();
  entry->object = object;
  entry->frame = static_cast<frame_instance*>(object->frame);
  raster_entry** tail = &raster_list;
  while (*tail) tail = &(*tail)->next;
  *tail = entry;
}

void KX_raster_draw(gnode* node) {
  KX_draw_children(node);
  KX_raster_draw_image(static_cast<raster_gobject*>(node));
}

void KX_raster_draw_image(raster_gobject* object) {
  raster_fields* record = object->raster;
  const raster_desc* desc = description_of(object);
  if (!record || !desc) return;
  const bool update = object->draw_flags & KX_DRAW_FULL_UPDATE;
  if (update)
    KX_prim_project_box_clipped(desc->box[0], desc->box[1], desc->box[2], desc->box[3], &record->pixel_rect,
                                &record->non_empty, &record->visible);
  if (!record->non_empty) return;
  if (update) {
    const auto* frame = static_cast<const frame_instance*>(object->frame);
    if (frame) KX_select_layer(frame->layers[1]);
    if (const compiled_raster* row = compiled_row(object)) refresh_palette(object, *row);
    KX_raster_update_palette(record);
  }
  KX_raster_draw_quad(record);
}

void KX_release_frame_rasters(frame_instance* frame) {
  const bool keep_patterns = KX_get_raster_retention() != 0;
  for (raster_entry** link = &raster_list; *link;) {
    raster_entry* entry = *link;
    // Objects of frames embedded in this one go with it too.
    if (entry->frame != frame && KX_get_owner_frame(entry->frame) != frame) {
      link = &entry->next;
      continue;
    }
    // With retention the pattern stays; the entry goes all the same, since
    // the object's memory goes with its frame.
    if (!keep_patterns && entry->object->raster) kxgl_delete_pattern(entry->object->raster->pattern_id);
    *link = entry->next;
    mem_delete(entry);
  }
}

namespace {

const int32_t loaded_raster_plug_directions[5] = {1, 1, 1, 1, 1};

// A raster frame loaded as an object of class Raster draws as a raster
// frame: its record has no Raster object's class data.
const class_record loaded_raster_class = {
    .class_code = KX_CLASS_RASTER,
    .class_name = "Raster",
    .own_viewport = 0,
    .plug_count = 5,
    .plug_directions = loaded_raster_plug_directions,
    .receive_plugs = KX_frame_receive_plugs,
    .draw = KX_raster_frame_draw,
    .flags = KX_CLASS_DRAWS_ON_LAYER,
};

}  // namespace

raster_object* KX_load_raster_object(const char* name, int32_t instance, int32_t mode) {
  raster_object* record = KX_load_raster_frame(name, instance, mode);
  if (!record) return nullptr;
  record->layer_mask = KX_layer_bit(static_cast<int32_t>(record->layers[1]));
  record->cls = &loaded_raster_class;
  record->class_draw = loaded_raster_class.draw;
  KX_propagate_layer_masks(record);
  KX_add_frame_collectors(record);
  KX_send_initial_plugs(record);
  KX_set_gnode_dirty(record, KX_REDRAW_LAYERS);
  return record;
}
