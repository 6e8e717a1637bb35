/*
 * Builds font and font loader objects with their default slots, measures text from a font's
 * metrics, and lists the font files of a directory. kxgl_font_new fills every slot with the common
 * versions here, a font kind overrides some of them through kxgl_font_set_slots, and
 * kxgl_font_take_metrics later moves a description's metrics and character table into the font. A
 * loader keeps its own copy of a directory, and load_all calls its list_fonts, open_font and
 * free_list slots in that order, handing each opened font to a manager. Directory scanning builds
 * a null-terminated name list and lets a visitor decide which entries to keep.
 */
#include "graphics/kxgl/font.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/osi/osi.h"
#include "support/util/mem.h"
#include "support/util/start_file.h"

namespace {

// The record of a character that has one.
const Kxgl_Char_Metric* record_of(const Kxgl_Font* font, unsigned code) {
  // A code gets a record only when the table exists and the code is below char_count: with
  // char_count 96, code 100 gives null.
  return font->char_metrics && int32_t(code) < font->char_count ? &font->char_metrics[code] : nullptr;
}

}  // namespace

// ---- Fonts ------------------------------------------------------------

Kxgl_Font* kxgl_font_new(uint32_t size, const char* name, uint32_t device_kind) {
  if (!name) return nullptr;
  // size is the full size of the record to allocate, so a kind laid out with Kxgl_Font first gets
  // room for its own fields.
  auto* font = kxgl_new<Kxgl_Font>(size);
  if (!font) return nullptr;
  font->destroy = kxgl_font_destroy;
  font->realize = kxgl_font_realize;
  font->derive_size = kxgl_font_derive_size;
  font->draw_text = kxgl_font_draw_text;
  font->text_extent = kxgl_font_text_extent;
  font->get_metrics = kxgl_font_get_metrics;
  font->char_advance = kxgl_font_char_advance;
  // Text is read one byte per character.
  font->bytes_per_char = 1;
  font->device_kind = device_kind;
  font->kind = KXGL_FONT_KIND_PLAIN;
  font->name = mem_copy_text(name);
  if (!font->name) {
    // Freed directly rather than through destroy, since nothing else is owned yet.
    kxgl_object_free(font);
    return nullptr;
  }
  return font;
}

// Nothing is copied: the table pointer and its owned flag move together, so destroy frees the
// table only when the description marked it owned. The name and slots are left as they are.
void kxgl_font_take_metrics(Kxgl_Font* font, const Kxgl_Font_Desc* desc) {
  font->metrics = desc->metrics;
  font->char_count = desc->char_count;
  font->char_metrics = desc->char_metrics;
  font->char_metrics_owned = desc->char_metrics_owned;
}

void kxgl_font_destroy(Kxgl_Object* object) {
  auto* font = static_cast<Kxgl_Font*>(object);
  kxgl_release(font->next_size);
  if (font->char_metrics_owned && font->char_metrics)
    mem_free(font->char_metrics, sizeof(Kxgl_Char_Metric) * size_t(font->char_count));
  font->char_metrics = nullptr;
  mem_free_text(font->name);
  kxgl_object_free(font);
}

// Returning false leaves realized unset, so get_metrics fails for a font whose kind does not
// override realize.
bool kxgl_font_realize(Kxgl_Font*) { return false; }

Kxgl_Font* kxgl_font_derive_size(Kxgl_Font*, uint16_t) { return nullptr; }

void kxgl_font_draw_text(Kxgl_Font*, Kxgl_Renderer*, Kxgl_Surface*, const char*, int32_t, float*, float*, uint8_t) {}

// Every character but the last adds its advance, with x_offset in front for stroke fonts with
// metrics, and the last adds its width instead, so no spacing trails the text. Without a table,
// width 13 and gap 5, "ab" measures 13+5+13 = 31, and a single "a" measures 13+5 = 18. The height
// is the font's height for any non-empty text, else 0.
void kxgl_font_text_extent(Kxgl_Font* font, const char* text, int32_t length, float* width, float* height) {
  float w = 0.0f, h = 0.0f;
  if (font && text && length != 0) {
    // A negative length means up to the terminating zero byte.
    if (length < 0) length = int32_t(strlen(text));
    h = font->metrics.height;
    bool with_offsets = font->kind == KXGL_FONT_KIND_STROKE_METRIC;
    float widest = 0.0f;
    for (int32_t i = 0; i + 1 < length; i++) {
      unsigned code = static_cast<unsigned char>(text[i]);
      // Codes at or past char_count add nothing at all.
      if (int32_t(code) >= font->char_count) continue;
      if (!font->char_metrics) {
        w += font->metrics.width + font->metrics.horizontal_gap;
      } else if (with_offsets) {
        w += font->char_metrics[code].x_offset;
        w += font->char_metrics[code].advance;
        // A negative x_offset can pull the running width back, so the farthest point reached is
        // kept and wins at the end.
        if (w > widest) widest = w;
      } else {
        w += font->char_metrics[code].advance;
      }
    }
    // The last character is handled apart from the loop because it adds width rather than advance.
    unsigned last = static_cast<unsigned char>(text[length - 1]);
    if (int32_t(last) < font->char_count) {
      if (!font->char_metrics) {
        w += font->metrics.width;
        if (length == 1) w += font->metrics.horizontal_gap;
      } else {
        if (with_offsets) w += font->char_metrics[last].x_offset;
        w += font->char_metrics[last].width;
      }
    }
    if (with_offsets && widest > w) w = widest;
  }
  if (width) *width = w;
  if (height) *height = h;
}

bool kxgl_font_get_metrics(Kxgl_Font* font, Kxgl_Font_Metrics* metrics) {
  if (!font) return false;
  // The realize result is ignored; only the realized flag decides.
  if (!font->realized && font->realize) font->realize(font);
  if (!font->realized) return false;
  if (metrics) *metrics = font->metrics;
  return true;
}

void kxgl_font_char_advance(Kxgl_Font* font, float* height, float* advance, float* descent, uint16_t code,
                            uint8_t last) {
  // Outputs are zeroed first, so a null font or an unknown code leaves zeros. Without a table,
  // width 13 and gap 5 give an advance of 18, or 13 for the last character.
  if (height) *height = 0.0f;
  if (advance) *advance = 0.0f;
  if (descent) *descent = 0.0f;
  if (!font) return;
  if (descent) *descent = font->metrics.y_offset;
  if (height) *height = font->metrics.height;
  if (!advance) return;
  if (font->char_metrics) {
    const Kxgl_Char_Metric* r = record_of(font, code);
    // An unknown code leaves the advance at 0 while height and descent are already set.
    if (!r) return;
    float a = font->kind == KXGL_FONT_KIND_STROKE_METRIC ? r->x_offset : 0.0f;
    *advance = a + (last ? r->width : r->advance);
  } else {
    *advance = font->metrics.width + (last ? 0.0f : font->metrics.horizontal_gap);
  }
}

// Kxgl_Font_Slots has no get_metrics, so that slot always stays the common one.
void kxgl_font_set_slots(Kxgl_Font* font, const Kxgl_Font_Slots& slots) {
  if (slots.destroy) font->destroy = slots.destroy;
  if (slots.realize) font->realize = slots.realize;
  if (slots.derive_size) font->derive_size = slots.derive_size;
  if (slots.draw_text) font->draw_text = slots.draw_text;
  if (slots.text_extent) font->text_extent = slots.text_extent;
  if (slots.char_advance) font->char_advance = slots.char_advance;
}

Kxgl_Font* kxgl_font_of_size(Kxgl_Font* font, uint16_t size) {
  while (font && font->size != size) font = font->next_size;
  return font;
}

// ---- Loaders ----------------------------------------------------------

Kxgl_Font_Loader* kxgl_font_loader_new(uint32_t size, const char* directory) {
  auto* loader = kxgl_new<Kxgl_Font_Loader>(size);
  if (!loader) return nullptr;
  loader->destroy = kxgl_font_loader_destroy;
  loader->open_font = kxgl_font_loader_open_font;
  loader->create_font = kxgl_font_loader_create_font;
  loader->set_directory = kxgl_font_loader_set_directory;
  loader->list_fonts = kxgl_font_loader_list_fonts;
  loader->free_list = kxgl_font_loader_free_list;
  loader->load_all = kxgl_font_loader_load_all;
  loader->find_font_file = kxgl_font_loader_find_font_file;
  // Set through the slot; a null directory makes set_directory fail, and the loader is still
  // returned without one.
  loader->set_directory(loader, directory);
  return loader;
}

void kxgl_font_loader_destroy(Kxgl_Object* object) {
  auto* loader = static_cast<Kxgl_Font_Loader*>(object);
  mem_free_text(loader->directory);
  kxgl_object_free(loader);
}

// The common open_font and create_font return null, so a loader of no particular kind opens
// nothing.
Kxgl_Font* kxgl_font_loader_open_font(Kxgl_Font_Loader*, const char*, int32_t) { return nullptr; }

Kxgl_Font* kxgl_font_loader_create_font(Kxgl_Font_Loader*, Kxgl_Font_Desc*) { return nullptr; }

bool kxgl_font_loader_set_directory(Kxgl_Font_Loader* loader, const char* directory) {
  if (!loader || !directory) return false;
  // Copied before the old text is freed, so a failed copy keeps the old directory.
  char* copy = mem_copy_text(directory);
  if (!copy) return false;
  mem_free_text(loader->directory);
  loader->directory = copy;
  return true;
}

void kxgl_font_loader_list_fonts(Kxgl_Font_Loader*, char***, int32_t*) {}

void kxgl_font_loader_free_list(Kxgl_Font_Loader*, char** names) {
  if (!names) return;
  // Entries are freed with free to match the strdup and realloc of kxgl_name_list_add; the loader
  // is not used, so scans call this with null.
  for (char** name = names; *name; name++) free(*name);
  free(names);
}

int32_t kxgl_font_loader_load_all(Kxgl_Font_Loader* loader, Kxgl_Font_Manager* manager) {
  if (!loader || !loader->list_fonts) return 0;
  char** names = nullptr;
  int32_t count = 0;
  loader->list_fonts(loader, &names, &count);
  if (!names) return 0;
  int32_t opened = 0;
  // Stops at count or at the first null entry, whichever comes first.
  for (int32_t i = 0; i < count && names[i]; i++) {
    Kxgl_Font* font = loader->open_font(loader, names[i], int32_t(loader->device_kind));
    if (!font) continue;
    // Counted as soon as it opens, whether or not the manager keeps it.
    opened++;
    // The manager takes its own reference when it keeps the font; one it
    // refuses goes here.
    kxgl_ref(font);
    if (manager && manager->add_font) manager->add_font(manager, font);
    kxgl_unref(font);
  }
  if (loader->free_list) loader->free_list(loader, names);
  return opened;
}

const char* kxgl_font_loader_find_font_file(Kxgl_Font_Loader*, const char*) { return nullptr; }

// ---- Listing font files -------------------------------------------------

bool kxgl_font_path(char (&path)[256], const char* directory, const char* name) {
  // snprintf returns the length it needed, so a 250-character directory with a 10-character name
  // gives 260 and false.
  int n = snprintf(path, sizeof path, "%s%s", directory, name);
  return n >= 0 && n < int(sizeof path);
}

void kxgl_name_list_add(Kxgl_Name_List* list, const char* name) {
  if (list->failed) return;
  // Growing while count+1 reaches capacity keeps at least one zeroed slot after the last name as
  // the terminator: capacity 0 grows to 128 at the first name, and to 256 when the 128th name is
  // added.
  if (list->count + 1 >= list->capacity) {
    auto** grown = static_cast<char**>(realloc(list->names, sizeof(char*) * size_t(list->capacity + 128)));
    if (!grown) {
      list->failed = true;
      return;
    }
    memset(grown + list->capacity, 0, sizeof(char*) * 128);
    list->names = grown;
    list->capacity += 128;
  }
  list->names[list->count] = strdup(name);
  if (!list->names[list->count]) {
    list->failed = true;
    return;
  }
  list->count++;
}

bool kxgl_scan_font_folder(const char* directory, void (*visit)(void* context, Kxgl_Name_List* list, const char* name),
                           void* context, char*** names_out, int32_t* count_out) {
  if (!names_out || !count_out || !directory) return false;
  osi_dir_stream* dir = osi_opendir(directory);
  if (!dir) return false;
  Kxgl_Name_List list;
  while (!list.failed) {
    osi_dir_entry* entry = osi_readdir(dir);
    if (!entry) break;
    const char* name = entry->d_name;
    if (!strcmp(name, "default") || !strcmp(name, ".") || !strcmp(name, "..")) continue;
    visit(context, &list, name);
  }
  osi_closedir(dir);
  if (list.failed) {
    // The partial list is freed and the outputs stay untouched.
    kxgl_font_loader_free_list(nullptr, list.names);
    return false;
  }
  *names_out = list.names;
  *count_out = list.count;
  return true;
}

namespace {

// Carries the directory and the magic word to the visitor through its void context.
struct Magic_Scan {
  const char* directory;
  uint32_t magic;
};

void keep_magic_file(void* context, Kxgl_Name_List* list, const char* name) {
  const auto* scan = static_cast<const Magic_Scan*>(context);
  char path[256];
  if (!kxgl_font_path(path, scan->directory, name)) return;
  // A folder beside the fonts is normal; anything else that cannot be read is named.
  struct stat st;
  // lstat does not follow links, so only a real directory is skipped here.
  if (lstat(path, &st) == 0 && S_ISDIR(st.st_mode)) return;
  FILE* f = kx_open_regular_stream(path, kx_file_rules{.outcome = "it is not listed"});
  if (!f) return;
  uint32_t word = 0;
  // The four bytes are read in host order and compared both as read and swapped; a file shorter
  // than four bytes is never listed.
  size_t got = fread(&word, 1, 4, f);
  fclose(f);
  if (got == 4 && (word == scan->magic || __builtin_bswap32(word) == scan->magic)) kxgl_name_list_add(list, name);
}

}  // namespace

void kxgl_list_font_files(char*** names_out, int32_t* count_out, const char* directory, uint32_t magic) {
  Magic_Scan scan{directory, magic};
  char** names = nullptr;
  int32_t count = 0;
  // A failed scan leaves the outputs untouched.
  if (!kxgl_scan_font_folder(directory, keep_magic_file, &scan, &names, &count)) return;
  // Callers walk the list to its null entry, so a folder without fonts still gives one.
  if (!names && !(names = static_cast<char**>(calloc(1, sizeof(char*))))) return;
  *names_out = names;
  *count_out = count;
}
