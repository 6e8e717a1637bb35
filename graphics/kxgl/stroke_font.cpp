/*
 * Reads stroke font files into font descriptions, turns descriptions into font objects, and draws
 * text with those fonts through a renderer's ops. Two kinds, plain and metric, share every path,
 * and each path picks its slots by comparing the kind record's address with metric_kind. read_desc
 * turns a file into a description. open_font turns a description into a font, freeing the
 * description's arrays if that fails. font_new moves the glyph arrays and store into the font,
 * which destroy later frees. Drawing walks each character's chain of glyph records with a pen that
 * joins runs of line records into one polyline.
 */
#include "graphics/kxgl/stroke_font.h"

#include <cstring>

#include "graphics/fnt/font_io.h"
#include "graphics/kxgl/flat_api.h"
#include "graphics/kxgl/renderer.h"
#include "support/util/mem.h"
#include "support/util/real_to_int.h"

namespace {

// The two kinds differ in their magic, type tag and slots.
struct stroke_kind {
  uint32_t magic;
  uint32_t type_tag;
  bool (*read)(const char* path, Kxgl_Font_Desc* desc);
  Kxgl_Font* (*make)(Kxgl_Font_Desc* desc);
};

// Only these two records may serve as kind: the slot choices test their addresses, so a copy would
// be treated as plain.
const stroke_kind plain_kind = {FONT_MAGIC_STROKE, KXGL_TAG_STROKE_FONT, font_io_read_stroke_desc,
                                kxgl_stroke_font_new};
const stroke_kind metric_kind = {FONT_MAGIC_STROKE_METRIC, KXGL_TAG_STROKE_METRIC_FONT,
                                 font_io_read_stroke_metric_desc, kxgl_stroke_metric_font_new};

// ---- Files into descriptions -------------------------------------------

// A record's floats truncated toward zero and wrapped into the narrow fields;
// false when one of them has no 32-bit integer, which only a damaged file
// holds.
bool char_metric_of(const Char_Metric_Record& r, Kxgl_Char_Metric* out) {
  int32_t width, height, x_offset, y_offset, advance;
  if (!real_to_int32_checked(r.width, &width) || !real_to_int32_checked(r.height, &height) ||
      !real_to_int32_checked(r.x_offset, &x_offset) || !real_to_int32_checked(r.y_offset, &y_offset) ||
      !real_to_int32_checked(r.advance, &advance))
    return false;
  *out = {uint16_t(r.word & 0xFFFF), uint8_t(width),   uint8_t(height),
          int8_t(x_offset),          int8_t(y_offset), int16_t(advance)};
  return true;
}

bool read_desc(const char* path, Kxgl_Font_Desc* desc, bool with_metrics) {
  // Cleared first, so the description holds no stale arrays even when reading fails early.
  desc->glyphs = nullptr;
  desc->char_metrics = nullptr;
  Font_Descriptor file{};
  int failed = with_metrics ? font_io_read_stroke_metric_file(path, &file) : font_io_read_stroke_file(path, &file);
  if (failed) return false;
  uint32_t magic = with_metrics ? FONT_MAGIC_STROKE_METRIC : FONT_MAGIC_STROKE;
  auto* index = static_cast<Font_Stroke_Index*>(file.index);

  auto* glyphs = mem_new<const Glyph_Record*>(FONT_CHAR_CODES);
  Kxgl_Char_Metric* metrics = with_metrics ? mem_new<Kxgl_Char_Metric>(FONT_CHAR_CODES) : nullptr;
  // The metric array exists only for the metric kind; the plain kind needs only the glyph array.
  bool ok = glyphs && (!with_metrics || metrics);
  if (ok) memcpy(glyphs, index->glyphs, sizeof(index->glyphs));
  for (int code = 0; ok && metrics && code < FONT_CHAR_CODES; code++) {
    // Only codes that have a glyph, plus the space, get their metrics converted; the others are
    // left as allocated.
    if (!glyphs[code] && code != ' ') continue;
    if (!char_metric_of(index->metrics[code], &metrics[code])) {
      font_io_set_damaged();
      ok = false;
    }
  }
  // On failure both arrays and the file are released, and the description keeps the nulls set at
  // the top.
  if (!ok) {
    if (glyphs) mem_delete(glyphs, FONT_CHAR_CODES);
    if (metrics) mem_delete(metrics, FONT_CHAR_CODES);
    font_io_release(&file, magic, false, nullptr);
    return false;
  }
  desc->type_tag = with_metrics ? KXGL_TAG_STROKE_METRIC_FONT : KXGL_TAG_STROKE_FONT;
  desc->name = nullptr;
  desc->bytes_per_char = 1;
  // Only the low byte of the file's kind fits the description's field.
  desc->kind = uint8_t(file.kind & 0xFF);
  desc->metrics = {file.height, file.width, file.x_offset, file.y_offset, file.horizontal_gap, file.line_gap};
  desc->char_count = FONT_CHAR_CODES;
  desc->char_metrics = metrics;
  desc->char_metrics_owned = metrics != nullptr;
  desc->glyphs = glyphs;
  desc->glyphs_owned = 1;
  // The successful release receives true and the address of desc->glyph_store; that store is what
  // destroy and font_io_free_stroke_desc later pass to glyph_store_free.
  font_io_release(&file, magic, true, &desc->glyph_store);
  return true;
}

Kxgl_Font_Loader* loader_new(const char* directory, const stroke_kind& kind) {
  Kxgl_Font_Loader* loader = kxgl_font_loader_new(sizeof(Kxgl_Font_Loader), directory);
  if (!loader) return nullptr;
  bool with_metrics = &kind == &metric_kind;
  loader->open_font = with_metrics ? kxgl_stroke_metric_loader_open_font : kxgl_stroke_loader_open_font;
  loader->create_font = with_metrics ? kxgl_stroke_metric_loader_create_font : kxgl_stroke_loader_create_font;
  loader->list_fonts = with_metrics ? kxgl_stroke_metric_loader_list_fonts : kxgl_stroke_loader_list_fonts;
  return loader;
}

Kxgl_Font* open_font(Kxgl_Font_Loader* loader, const char* name, const stroke_kind& kind) {
  if (!loader || !loader->directory || !name) return nullptr;
  char path[256];
  // A false return from kxgl_font_path ends the open with null before any file is read.
  if (!kxgl_font_path(path, loader->directory, name)) return nullptr;
  Kxgl_Font_Desc desc{};
  if (!kind.read(path, &desc)) {
    font_io_report(path);
    return nullptr;
  }
  // The font's name points at the caller's text; the description does not copy it.
  desc.name = const_cast<char*>(name);
  Kxgl_Font* font = kind.make(&desc);
  // If no font could be made, the description's arrays and store are freed here, since nothing
  // else owns them.
  if (!font) font_io_free_stroke_desc(&desc);
  return font;
}

Kxgl_Font* font_new(Kxgl_Font_Desc* desc, const stroke_kind& kind) {
  if (!desc) return nullptr;
  // desc->device_kind is used only while the base font is made; the field is then set to
  // KXGL_DEVICE_ANY.
  auto* font = static_cast<Kxgl_Stroke_Font*>(kxgl_font_new(sizeof(Kxgl_Stroke_Font), desc->name, desc->device_kind));
  if (!font) return nullptr;
  bool with_metrics = &kind == &metric_kind;
  font->kind = desc->kind;
  font->device_kind = KXGL_DEVICE_ANY;
  font->destroy = with_metrics ? kxgl_stroke_metric_font_destroy : kxgl_stroke_font_destroy;
  font->draw_text = with_metrics ? kxgl_stroke_metric_font_draw_text : kxgl_stroke_font_draw_text;
  font->type_tag = kind.type_tag;
  font->bytes_per_char = 1;
  kxgl_font_take_metrics(font, desc);
  // The font takes over the glyph array, its owned flag and the glyph store, so the description
  // must not be freed after a successful make.
  font->glyphs = desc->glyphs;
  font->glyphs_owned = desc->glyphs_owned;
  font->glyph_store = desc->glyph_store;
  return font;
}

// ---- Drawing ----------------------------------------------------------

// What carries from record to record and from character to character.
struct pen {
  Kxgl_Renderer* renderer;
  Kxgl_Surface* surface;
  Kxgl_Point current{0, 0};
  int32_t run = 0;  // points of the open polyline run

  // Any run of one line record or more becomes one polyline; run is reset either way, so the next
  // line record begins a new polyline.
  void close_run() {
    if (run >= 1) renderer->ops->draw_polyline(renderer, surface);
    run = 0;
  }

  // Draws one point list as a single primitive: begin, add every point, then draw.
  void points(void (*begin)(Kxgl_Renderer*), void (*draw)(Kxgl_Renderer*, Kxgl_Surface*),
              const Glyph_Point_List* list) {
    begin(renderer);
    renderer->ops->add_vertices(renderer, reinterpret_cast<const Kxgl_Point*>(list->points), int32_t(list->count));
    draw(renderer, surface);
  }

  void filled_polygon(const Glyph_Point_List* list) {
    Kxgl_Renderer* r = renderer;
    // With the outline flag setting on, the polygon is drawn only as a closed outline, and the
    // flag is then set to 0 rather than to a saved value.
    if (kxgl_get_setting(KXGL_KEY_OUTLINE_FLAG) != 0) {
      kxgl_set_outline_flag(1);
      points(r->ops->begin_closed_polyline, r->ops->draw_closed_polyline, list);
      kxgl_set_outline_flag(0);
      return;
    }
    bool smooth = kxgl_get_smoothing() == 1;
    if (smooth) {
      // A one-pixel outline gives the smooth edge; the fill itself is
      // drawn with smoothing off.
      float width = kxgl_get_line_width();
      kxgl_set_line_width(1.0f);
      points(r->ops->begin_closed_polyline, r->ops->draw_closed_polyline, list);
      kxgl_set_line_width(width);
      kxgl_set_smoothing(0);
    }
    points(r->ops->begin_polygon, r->ops->draw_polygon, list);
    // Smoothing is switched back on only when it was 1 on entry.
    if (smooth) kxgl_set_smoothing(1);
  }

  void chain(const Glyph_Record* record) {
    for (; record; record = record->next) {
      // Any record other than a line closes the open run first, so consecutive line records join.
      // Example: MOVE to (0,0), LINE to (5,0), LINE to (5,5) gives one polyline of (0,0), (5,0),
      // (5,5), drawn when the next non-line record or the end of the character closes it.
      if (record->kind != GLYPH_LINE) close_run();
      // record->data is read as one point, two points or a point list according to the kind, and
      // each case uses only the matching view.
      const auto* point = static_cast<const Glyph_Point*>(record->data);
      const auto* list = static_cast<const Glyph_Point_List*>(record->data);
      switch (record->kind) {
        case GLYPH_MOVE:
          current = {point->x, point->y};
          break;
        case GLYPH_LINE:
          // The first line of a run starts the polyline at the current point, so the run begins
          // where the previous record ended.
          if (run == 0) {
            renderer->ops->begin_polyline(renderer);
            renderer->ops->add_vertices(renderer, &current, 1);
          }
          current = {point->x, point->y};
          renderer->ops->add_vertices(renderer, &current, 1);
          run++;
          break;
        case GLYPH_SEGMENT: {
          // A segment is drawn at once as its own two-point polyline and never joins a run.
          const Kxgl_Point ends[2] = {{point[0].x, point[0].y}, {point[1].x, point[1].y}};
          renderer->ops->begin_polyline(renderer);
          renderer->ops->add_vertices(renderer, ends, 2);
          renderer->ops->draw_polyline(renderer, surface);
          current = ends[1];
          break;
        }
        case GLYPH_OUTLINE:
        case GLYPH_POLYGON:
        case GLYPH_POLYLINE:
          if (record->kind == GLYPH_OUTLINE)
            points(renderer->ops->begin_closed_polyline, renderer->ops->draw_closed_polyline, list);
          else if (record->kind == GLYPH_POLYLINE)
            points(renderer->ops->begin_polyline, renderer->ops->draw_polyline, list);
          else
            filled_polygon(list);
          // An empty list leaves the current point where it was.
          if (list->count) current = {list->points[list->count - 1].x, list->points[list->count - 1].y};
          break;
        default:
          break;
      }
    }
  }
};

void draw_text(Kxgl_Font* base, Kxgl_Renderer* renderer, Kxgl_Surface* surface, const char* text, int32_t length,
               float* x, float* y, uint8_t advance_flag, const stroke_kind& kind) {
  auto* font = static_cast<Kxgl_Stroke_Font*>(base);
  // The font must carry this kind's type tag, so a plain font is never drawn as a metric one, nor
  // the reverse.
  if (!font || font->type_tag != kind.type_tag || !font->glyphs || !renderer || !surface || !text) return;
  bool with_metrics = &kind == &metric_kind;
  // The fill pattern is set to 0 for the glyphs and restored afterwards, so glyph polygons ignore
  // the caller's pattern.
  int32_t pattern = kxgl_get_fill_pattern();
  if (pattern != 0) kxgl_set_fill_pattern(0);
  float advance = font->metrics.width + font->metrics.horizontal_gap;
  // All glyph placement happens under a pushed matrix translated to the start point, so pop_matrix
  // puts the caller's matrix back.
  renderer->ops->push_matrix(renderer);
  renderer->ops->translate(renderer, *x, *y, 0.0f);
  if (length < 0) length = int32_t(strlen(text));
  pen p{renderer, surface};
  float x_offsets = 0.0f;
  for (int32_t i = 0; i < length; i++) {
    // Bytes are read as signed, so codes of 128 and above turn negative and are skipped, as are
    // codes at or past char_count. A skipped character draws nothing and takes no space.
    int32_t code = static_cast<signed char>(text[i]);
    if (code < 0 || code >= font->char_count) continue;
    float y_step = 0.0f;
    // A metric font moves to the character's offset before drawing and uses the character's own
    // advance. y_step takes back the vertical offset so the next character starts at the same
    // height, while the horizontal offset carries forward.
    if (with_metrics && font->char_metrics) {
      const Kxgl_Char_Metric& r = font->char_metrics[code];
      renderer->ops->translate(renderer, r.x_offset, r.y_offset, 0.0f);
      x_offsets += r.x_offset;
      advance = r.advance;
      y_step = -float(r.y_offset);
    }
    p.chain(font->glyphs[code]);
    // Closes any run left open at the end of the character, so runs never join across characters.
    p.close_run();
    renderer->ops->translate(renderer, advance, y_step, 0.0f);
  }
  if (advance_flag) *x += advance + (with_metrics ? x_offsets : 0.0f);
  renderer->ops->pop_matrix(renderer);
  if (pattern != 0) kxgl_set_fill_pattern(pattern);
}

void destroy(Kxgl_Object* object) {
  auto* font = static_cast<Kxgl_Stroke_Font*>(object);
  // The pointer array is freed only when the font owns it.
  if (font->glyphs_owned && font->glyphs) mem_delete(const_cast<const Glyph_Record**>(font->glyphs), FONT_CHAR_CODES);
  font->glyphs = nullptr;
  glyph_store_free(font->glyph_store);
  font->glyph_store = nullptr;
  kxgl_font_destroy(font);
}

}  // namespace

bool font_io_read_stroke_desc(const char* path, Kxgl_Font_Desc* desc) { return read_desc(path, desc, false); }
bool font_io_read_stroke_metric_desc(const char* path, Kxgl_Font_Desc* desc) { return read_desc(path, desc, true); }

// Frees only what the owned flags mark, then nulls the three pointers.
void font_io_free_stroke_desc(Kxgl_Font_Desc* desc) {
  if (!desc) return;
  if (desc->glyphs_owned && desc->glyphs) mem_delete(const_cast<const Glyph_Record**>(desc->glyphs), FONT_CHAR_CODES);
  if (desc->char_metrics_owned && desc->char_metrics) mem_delete(desc->char_metrics, size_t(desc->char_count));
  glyph_store_free(desc->glyph_store);
  desc->glyphs = nullptr;
  desc->char_metrics = nullptr;
  desc->glyph_store = nullptr;
}

Kxgl_Font_Loader* kxgl_stroke_loader_new(const char* directory) { return loader_new(directory, plain_kind); }
Kxgl_Font_Loader* kxgl_stroke_metric_loader_new(const char* directory) { return loader_new(directory, metric_kind); }

Kxgl_Font* kxgl_stroke_loader_open_font(Kxgl_Font_Loader* loader, const char* name, int32_t) {
  return open_font(loader, name, plain_kind);
}
Kxgl_Font* kxgl_stroke_metric_loader_open_font(Kxgl_Font_Loader* loader, const char* name, int32_t) {
  return open_font(loader, name, metric_kind);
}

Kxgl_Font* kxgl_stroke_loader_create_font(Kxgl_Font_Loader* loader, Kxgl_Font_Desc* desc) {
  // A description of the other kind is refused by its type tag.
  if (!loader || !desc || desc->type_tag != plain_kind.type_tag) return nullptr;
  return kxgl_stroke_font_new(desc);
}
Kxgl_Font* kxgl_stroke_metric_loader_create_font(Kxgl_Font_Loader* loader, Kxgl_Font_Desc* desc) {
  if (!loader || !desc || desc->type_tag != metric_kind.type_tag) return nullptr;
  return kxgl_stroke_metric_font_new(desc);
}

void kxgl_stroke_list_font_files(Kxgl_Font_Loader* loader, char*** names, int32_t* count) {
  // Lists only files carrying the plain stroke magic; the metric loader lists by its own magic.
  if (loader && loader->directory) kxgl_list_font_files(names, count, loader->directory, FONT_MAGIC_STROKE);
}
void kxgl_stroke_loader_list_fonts(Kxgl_Font_Loader* loader, char*** names, int32_t* count) {
  kxgl_stroke_list_font_files(loader, names, count);
}
void kxgl_stroke_metric_loader_list_fonts(Kxgl_Font_Loader* loader, char*** names, int32_t* count) {
  if (loader && loader->directory) kxgl_list_font_files(names, count, loader->directory, FONT_MAGIC_STROKE_METRIC);
}

Kxgl_Font* kxgl_stroke_font_new(Kxgl_Font_Desc* desc) { return font_new(desc, plain_kind); }
Kxgl_Font* kxgl_stroke_metric_font_new(Kxgl_Font_Desc* desc) { return font_new(desc, metric_kind); }
void kxgl_stroke_font_destroy(Kxgl_Object* font) { destroy(font); }
void kxgl_stroke_metric_font_destroy(Kxgl_Object* font) { destroy(font); }

void kxgl_stroke_font_draw_text(Kxgl_Font* font, Kxgl_Renderer* renderer, Kxgl_Surface* surface, const char* text,
                                int32_t length, float* x, float* y, uint8_t advance) {
  draw_text(font, renderer, surface, text, length, x, y, advance, plain_kind);
}
void kxgl_stroke_metric_font_draw_text(Kxgl_Font* font, Kxgl_Renderer* renderer, Kxgl_Surface* surface,
                                       const char* text, int32_t length, float* x, float* y, uint8_t advance) {
  draw_text(font, renderer, surface, text, length, x, y, advance, metric_kind);
}
