/*
 * Keeps a manager's fonts in an array whose index is the font id and its loaders in the order they
 * were added, holding one reference to each. find_font resolves a name for a device kind: fonts
 * already kept, then each loader's open_font, then one alias step through the font.map table, then
 * the built-in default font. get_font turns an id into a font for a device and size, deriving
 * sized copies and realizing them on the way. add_font_from and create_default_fonts build fonts
 * from descriptions by asking the loaders' create_font in order.
 */
#include "graphics/kxgl/font_manager.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "graphics/gl2win/graphics_system.h"
#include "graphics/kxgl/default_font.h"
#include "graphics/kxgl/system.h"
#include "support/util/mem.h"

namespace {

// Loader arrays grow five entries at a time, font arrays sixteen.
constexpr int32_t LOADER_STEP = 5;
constexpr int32_t FONT_STEP = 16;

// Grows an array of references by `step` zeroed entries.
template <typename T>
bool grow(T**& array, int32_t& capacity, int32_t step) {
  // On a failed allocation the old array and capacity are kept unchanged.
  auto* grown = static_cast<T**>(mem_alloc(sizeof(T*) * size_t(capacity + step)));
  if (!grown) return false;
  if (array) {
    memcpy(grown, array, sizeof(T*) * size_t(capacity));
    mem_free(array, sizeof(T*) * size_t(capacity));
  }
  array = grown;
  capacity += step;
  return true;
}

bool serves(const Kxgl_Font* font, uint32_t device_kind) {
  // A font of the ANY kind serves every device kind.
  return font->device_kind == device_kind || font->device_kind == KXGL_DEVICE_ANY;
}

}  // namespace

// ---- Manager ----------------------------------------------------------

Kxgl_Font_Manager* kxgl_font_manager_new(uint32_t size) {
  auto* manager = kxgl_new<Kxgl_Font_Manager>(size);
  if (!manager) return nullptr;
  manager->destroy = kxgl_font_manager_destroy;
  manager->add_loader = kxgl_font_manager_add_loader;
  manager->get_font = kxgl_font_manager_get_font;
  manager->font_by_id = kxgl_font_manager_font_by_id;
  manager->find_font = kxgl_font_manager_find_font;
  manager->find_font_file = kxgl_font_manager_find_font_file;
  manager->nop = kxgl_font_manager_nop;
  manager->add_font_from = kxgl_font_manager_add_font_from;
  manager->add_font = kxgl_font_manager_add_font;
  manager->create_default_fonts = kxgl_font_manager_create_default_fonts;
  Kxgl_Font_Map* map = kxgl_font_map_new();
  // The table is null when no font.map opens, and find_font then skips its alias step.
  kxgl_assign(manager->alias_table, map);
  return manager;
}

Kxgl_Font_Manager* kxgl_font_manager_make() { return kxgl_font_manager_new(sizeof(Kxgl_Font_Manager)); }

void kxgl_font_manager_destroy(Kxgl_Object* object) {
  auto* manager = static_cast<Kxgl_Font_Manager*>(object);
  // Only the first loader_count entries hold references; the rest of the capacity is spare.
  for (int32_t i = 0; i < manager->loader_count; i++) kxgl_release(manager->loaders[i]);
  if (manager->loaders) mem_free(manager->loaders, sizeof(Kxgl_Font_Loader*) * size_t(manager->loader_capacity));
  for (int32_t i = 0; i < manager->font_count; i++) kxgl_release(manager->fonts[i]);
  if (manager->fonts) mem_free(manager->fonts, sizeof(Kxgl_Font*) * size_t(manager->font_capacity));
  kxgl_release(manager->alias_table);
  kxgl_object_free(manager);
}

// The order of adding matters: find_font and add_font_from ask loaders first to last.
bool kxgl_font_manager_add_loader(Kxgl_Font_Manager* manager, Kxgl_Font_Loader* loader) {
  if (!manager || !loader) return false;
  if (manager->loader_count == manager->loader_capacity &&
      !grow(manager->loaders, manager->loader_capacity, LOADER_STEP))
    return false;
  manager->loaders[manager->loader_count++] = loader;
  kxgl_ref(loader);
  return true;
}

Kxgl_Font* kxgl_font_manager_font_by_id(Kxgl_Font_Manager* manager, int32_t id) {
  if (!manager || !manager->fonts || id < 0 || id >= manager->font_count) return nullptr;
  return manager->fonts[id];
}

// Fonts with the same device kind, size and name are refused with -1, so each id names one
// distinct font.
int32_t kxgl_font_manager_add_font(Kxgl_Font_Manager* manager, Kxgl_Font* font) {
  if (!manager || !font || !font->name) return -1;
  // Per-size copies keep their font's name: the size tells them apart, so
  // that a sized font can have an id of its own.
  for (int32_t i = 0; i < manager->font_count; i++) {
    Kxgl_Font* kept = manager->fonts[i];
    if (kept->device_kind == font->device_kind && kept->size == font->size && strcmp(kept->name, font->name) == 0)
      return -1;
  }
  if (manager->font_count == manager->font_capacity && !grow(manager->fonts, manager->font_capacity, FONT_STEP))
    return -1;
  manager->fonts[manager->font_count] = font;
  kxgl_ref(font);
  // The id is the index before counting, so the first font gets 0.
  return manager->font_count++;
}

int32_t kxgl_font_manager_find_font(Kxgl_Font_Manager* manager, const char* name, uint32_t device_kind) {
  if (!manager || !name) return -1;
  for (int32_t i = 0; i < manager->font_count; i++) {
    Kxgl_Font* font = manager->fonts[i];
    // Size is not compared here, so the first kept font of that name serving the device wins.
    if (strcmp(font->name, name) == 0 && serves(font, device_kind)) return i;
  }
  int32_t id = -1;
  for (int32_t i = 0; i < manager->loader_count; i++) {
    Kxgl_Font_Loader* loader = manager->loaders[i];
    // Only the first loader that opens the name is used; if the manager refuses that font, the id
    // stays -1 and the alias step follows.
    Kxgl_Font* font = loader->open_font ? loader->open_font(loader, name, int32_t(device_kind)) : nullptr;
    if (!font) continue;
    kxgl_ref(font);
    id = kxgl_font_manager_add_font(manager, font);
    kxgl_unref(font);  // a refused font goes here
    break;
  }
  if (id < 0 && manager->alias_table) {
    const char* alias = manager->alias_table->lookup(manager->alias_table, name);
    if (alias) {
      // Detached while the alias is resolved, so that only one alias step
      // is ever followed.
      Kxgl_Font_Map* map = manager->alias_table;
      manager->alias_table = nullptr;
      id = kxgl_font_manager_find_font(manager, alias, device_kind);
      manager->alias_table = map;
    }
  }
  // The name check ends the recursion: when the default font itself is missing the result is -1.
  if (id < 0 && strcmp(name, KXGL_DEFAULT_FONT_NAME) != 0)
    id = kxgl_font_manager_find_font(manager, KXGL_DEFAULT_FONT_NAME, device_kind);
  return id;
}

Kxgl_Font* kxgl_font_manager_get_font(Kxgl_Font_Manager* manager, int32_t id, uint16_t size, uint32_t device_kind) {
  if (!manager || !manager->fonts) return nullptr;
  // An out-of-range id falls back to font 0: id 7 with three fonts gives the first font.
  if (id < 0 || id >= manager->font_count) id = 0;
  Kxgl_Font* font = manager->fonts[id];
  if (!font) return nullptr;
  if (!serves(font, device_kind)) {
    // The same name is looked up for the wanted device, which may end at the default font.
    int32_t other = kxgl_font_manager_find_font(manager, font->name, device_kind);
    font = kxgl_font_manager_font_by_id(manager, other);
    if (!font) return nullptr;
  }
  // A size of 0 or a font that is not scalable keeps the base font; otherwise a chain copy or a
  // derived one is used, and null when neither exists.
  if (font->scalable && size != 0) {
    Kxgl_Font* sized = kxgl_font_of_size(font, size);
    if (!sized && font->derive_size) sized = font->derive_size(font, size);
    font = sized;
  }
  if (font && !font->realized && font->realize) font->realize(font);
  return font;
}

const char* kxgl_font_manager_find_font_file(const char* family) {
  if (!family) return nullptr;
  // Works on the graphics system's manager, since this slot takes no manager.
  Kxgl_System* system = debugw_get_graphics_system();
  Kxgl_Font_Manager* manager = system ? system->font_manager : nullptr;
  if (!manager) return nullptr;
  for (int32_t i = 0; i < manager->loader_count; i++) {
    Kxgl_Font_Loader* loader = manager->loaders[i];
    if (const char* file = loader->find_font_file ? loader->find_font_file(loader, family) : nullptr) return file;
  }
  return nullptr;
}

int32_t kxgl_font_manager_nop(Kxgl_Font_Manager*) { return 0; }

int32_t kxgl_font_manager_add_font_from(Kxgl_Font_Manager* manager, Kxgl_Font_Desc* desc) {
  if (!manager || !desc || !desc->name) return -1;
  Kxgl_Font* font = nullptr;
  // The first loader that creates a font stops the search.
  for (int32_t i = 0; i < manager->loader_count && !font; i++) {
    Kxgl_Font_Loader* loader = manager->loaders[i];
    if (loader->create_font) font = loader->create_font(loader, desc);
  }
  if (!font) return -1;
  kxgl_ref(font);
  int32_t id = kxgl_font_manager_add_font(manager, font);
  kxgl_unref(font);
  return id;
}

void kxgl_default_font_desc(Kxgl_Font_Desc* desc, uint32_t device_kind) {
  *desc = Kxgl_Font_Desc{};
  desc->type_tag = KXGL_DESC_GLYPH_FONT;
  desc->kind = KXGL_FONT_KIND_GLYPH;
  desc->device_kind = device_kind;
  desc->name = const_cast<char*>(KXGL_DEFAULT_FONT_NAME);
  desc->bytes_per_char = 1;
  // Height 23, width 13, no offsets, horizontal and line gaps of 5, in the field order of
  // Kxgl_Font_Metrics.
  desc->metrics = {23, 13, 0, 0, 5, 5};
  desc->char_count = KXGL_DEFAULT_FONT_CHARS;
  desc->char_metrics = const_cast<Kxgl_Char_Metric*>(kxgl_default_font_records);
  desc->bitmap_word_count = KXGL_DEFAULT_FONT_WORDS;
  desc->bitmap_words = kxgl_default_font_words;
}

bool kxgl_font_manager_create_default_fonts(Kxgl_Font_Manager* manager) {
  bool all = true;
  for (uint32_t kind : {KXGL_DEVICE_WINGDI, KXGL_DEVICE_OPENGL, KXGL_DEVICE_POSTSCRIPT}) {
    Kxgl_Font_Desc desc;
    kxgl_default_font_desc(&desc, kind);
    // A failure for one device kind does not stop the others; the result is false if any failed.
    if (kxgl_font_manager_add_font_from(manager, &desc) < 0) all = false;
  }
  return all;
}
