/*
 * Reads glyph files into a Kxgl_Font_Desc that owns heap copies of the character records and
 * bitmap words. It then passes that description to the factory stored in the loader's kind_word,
 * and the factory builds the device's font. kxgl_glyph_font_new builds the common font and takes
 * over the bitmap pointer and its ownership flag. kxgl_glyph_font_for then sets the device's tag,
 * kind and hooks. A loader made by kxgl_glyph_loader_new alone has the no-factory function, so it
 * opens files but makes no font. When no font results, the loader frees the description's buffers.
 */
#include "graphics/kxgl/glyph_font.h"

#include <cstring>

#include "graphics/fnt/font_io.h"
#include "support/util/mem.h"

namespace {

Kxgl_Glyph_Font_Factory factory_of(Kxgl_Font_Loader* loader) {
  // A zero word falls back to the no-factory function, so the call never goes through a null
  // pointer.
  return loader->kind_word ? reinterpret_cast<Kxgl_Glyph_Font_Factory>(loader->kind_word)
                           : kxgl_glyph_loader_no_factory;
}

}  // namespace

Kxgl_Font_Loader* kxgl_glyph_loader_new(const char* directory) {
  Kxgl_Font_Loader* loader = kxgl_font_loader_new(sizeof(Kxgl_Font_Loader), directory);
  if (!loader) return nullptr;
  loader->open_font = kxgl_glyph_loader_open_font;
  loader->list_fonts = kxgl_glyph_loader_list_fonts;
  loader->create_font = kxgl_glyph_loader_create_font;
  loader->kind_word = reinterpret_cast<intptr_t>(kxgl_glyph_loader_no_factory);
  return loader;
}

Kxgl_Font_Loader* kxgl_glyph_loader_for(const char* directory, uint32_t device_kind,
                                        Kxgl_Font* (*make)(Kxgl_Font_Desc* desc)) {
  Kxgl_Font_Loader* loader = kxgl_glyph_loader_new(directory);
  if (!loader) return nullptr;
  loader->device_kind = device_kind;
  loader->kind_word = reinterpret_cast<intptr_t>(make);
  return loader;
}

Kxgl_Font* kxgl_glyph_loader_no_factory(Kxgl_Font_Desc*) { return nullptr; }

Kxgl_Font* kxgl_glyph_loader_open_font(Kxgl_Font_Loader* loader, const char* name, int32_t device_kind) {
  // Only requests for the loader's own device kind are served.
  if (!loader || uint32_t(device_kind) != loader->device_kind || !loader->directory || !name) return nullptr;
  char path[256];
  if (!kxgl_font_path(path, loader->directory, name)) return nullptr;
  Kxgl_Font_Desc desc{};
  if (!font_io_read_glyph_desc(path, &desc)) {
    font_io_report(path);
    return nullptr;
  }
  // The name points at the caller's text and is not copied here.
  desc.name = const_cast<char*>(name);
  desc.device_kind = loader->device_kind;
  Kxgl_Font* font = factory_of(loader)(&desc);
  // Only when no font took the buffers are they freed here; on success the font holds them.
  if (!font) font_io_free_glyph_desc(&desc);
  return font;
}

void kxgl_glyph_loader_list_fonts(Kxgl_Font_Loader* loader, char*** names, int32_t* count) {
  if (loader && loader->directory) kxgl_list_font_files(names, count, loader->directory, FONT_MAGIC_GLYPH);
}

Kxgl_Font* kxgl_glyph_loader_create_font(Kxgl_Font_Loader* loader, Kxgl_Font_Desc* desc) {
  // A description is refused unless it is for this loader's kind and carries the glyph-font tag.
  if (!loader || !desc || desc->device_kind != loader->device_kind || desc->type_tag != KXGL_DESC_GLYPH_FONT)
    return nullptr;
  return factory_of(loader)(desc);
}

bool font_io_read_glyph_desc(const char* path, Kxgl_Font_Desc* desc) {
  // The pointers are cleared first so that font_io_free_glyph_desc does nothing after a failed
  // read.
  desc->bitmap_words = nullptr;
  desc->char_metrics = nullptr;
  Font_Descriptor file{};
  if (font_io_read_glyph_file(path, &file) != 0) return false;
  auto* block = static_cast<Font_Glyph_Block*>(file.index);
  // The character count is kept to 16 bits and later stored as int16_t.
  uint16_t count = uint16_t(file.char_count & 0xFFFF);
  uint32_t words = block->word_count;
  Kxgl_Char_Metric* records = count ? mem_new<Kxgl_Char_Metric>(count) : nullptr;
  uint16_t* bitmap = words ? mem_new<uint16_t>(words) : nullptr;
  // A count of zero leaves its pointer null, so a file with no characters or no bitmap words is
  // refused.
  if (!records || !bitmap) {
    if (records) mem_delete(records, count);
    if (bitmap) mem_delete(bitmap, words);
    font_io_release(&file, FONT_MAGIC_GLYPH, false, nullptr);
    return false;
  }
  // The data is copied because the file's own block is released before returning.
  memcpy(records, block->records, sizeof(Kxgl_Char_Metric) * count);
  memcpy(bitmap, block->words, sizeof(uint16_t) * words);
  desc->type_tag = KXGL_DESC_GLYPH_FONT;
  desc->name = nullptr;
  desc->bytes_per_char = 1;
  desc->kind = uint8_t(file.kind & 0xFF);
  desc->metrics = {file.height, file.width, file.x_offset, file.y_offset, file.horizontal_gap, file.line_gap};
  desc->char_count = int16_t(count);
  desc->char_metrics = records;
  desc->char_metrics_owned = 1;
  desc->bitmap_word_count = uint16_t(words);
  desc->bitmap_words = bitmap;
  desc->bitmap_owned = 1;
  font_io_release(&file, FONT_MAGIC_GLYPH, false, nullptr);
  return true;
}

void font_io_free_glyph_desc(Kxgl_Font_Desc* desc) {
  if (!desc) return;
  if (desc->char_metrics_owned && desc->char_metrics) mem_delete(desc->char_metrics, uint16_t(desc->char_count));
  if (desc->bitmap_owned && desc->bitmap_words)
    mem_delete(const_cast<uint16_t*>(desc->bitmap_words), desc->bitmap_word_count);
  desc->char_metrics = nullptr;
  desc->bitmap_words = nullptr;
}

Kxgl_Font* kxgl_glyph_font_new(uint32_t size, Kxgl_Font_Desc* desc) {
  if (!desc || size < sizeof(Kxgl_Glyph_Font)) return nullptr;
  auto* font = static_cast<Kxgl_Glyph_Font*>(kxgl_font_new(size, desc->name, desc->device_kind));
  if (!font) return nullptr;
  font->kind = KXGL_FONT_KIND_GLYPH;
  font->destroy = kxgl_glyph_font_destroy;
  kxgl_font_take_metrics(font, desc);
  font->bitmap_word_count = desc->bitmap_word_count;
  font->bitmap_words = desc->bitmap_words;
  // The font now owns the bitmap if the description did, so the caller must not free the
  // description's bitmap after this.
  font->bitmap_owned = desc->bitmap_owned;
  return font;
}

Kxgl_Font* kxgl_glyph_font_for(Kxgl_Font_Desc* desc, const Kxgl_Glyph_Variant& variant) {
  auto* font = static_cast<Kxgl_Glyph_Font*>(kxgl_glyph_font_new(sizeof(Kxgl_Glyph_Font), desc));
  if (!font) return nullptr;
  font->type_tag = variant.type_tag;
  font->device_kind = variant.device_kind;
  font->destroy = variant.destroy;
  // A null realize keeps the common one.
  if (variant.realize) font->realize = variant.realize;
  font->draw_text = variant.draw_text;
  return font;
}

void kxgl_glyph_font_destroy(Kxgl_Object* object) {
  auto* font = static_cast<Kxgl_Glyph_Font*>(object);
  // Only an owned bitmap is freed before the common font teardown runs.
  if (font->bitmap_owned && font->bitmap_words)
    mem_delete(const_cast<uint16_t*>(font->bitmap_words), font->bitmap_word_count);
  font->bitmap_words = nullptr;
  font->bitmap_word_count = 0;
  kxgl_font_destroy(font);
}
