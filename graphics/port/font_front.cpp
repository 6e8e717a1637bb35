// The font front end: registration, lookup and selection of fonts through the
// graphics system's font manager, and text drawn plain, boxed or with a font
// per character.
#include "graphics/port/font_front.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "graphics/fnt/font_query.h"
#include "graphics/kxgl/flat_api.h"
#include "graphics/kxgl/font_manager.h"
#include "support/util/real_to_int.h"
#include "support/util/ustr.h"

namespace {

constexpr size_t kSpecMax = 1023;

struct front_state {
  bool locked = false;
  Kxgl_Font* remembered = nullptr;  // not referenced: the manager keeps its fonts
  float box_half_width = 0.0f;
  int32_t box_mode = 0;
  const KX_char_font_table* char_fonts = nullptr;
  float default_height = 14.0f;
};
front_state st;

constexpr float kDefaultCharWidth = 10.0f;

const kx_font_front_end_service front_end_table = {KX_font_id_by_name, KX_select_font, KX_lock_font_selection,
                                           KX_unlock_font_selection};


// The id under which a font is registered, or -1.
int32_t registered_id(Kxgl_Font_Manager* m, const Kxgl_Font* font) {
  for (int32_t i = 0; i < m->font_count; i++)
    if (m->fonts[i] == font) return i;
  return -1;
}

// A compiled font record as a description for the font loaders; its tables
// stay the application's.
bool describe(const KX_font_record* record, uint32_t kind, Kxgl_Font_Desc* desc) {
  *desc = Kxgl_Font_Desc{};
  if (!record->glyph_index) return false;
  switch (record->format) {
    case KX_FONT_FORMAT_GLYPH: {
      auto* index = static_cast<const KX_glyph_font_index*>(record->glyph_index);
      desc->type_tag = KXGL_DESC_GLYPH_FONT;
      desc->kind = KXGL_FONT_KIND_GLYPH;
      desc->char_metrics = const_cast<Kxgl_Char_Metric*>(index->records);
      desc->bitmap_word_count = index->word_count;
      desc->bitmap_words = index->words;
      break;
    }
    case KX_FONT_FORMAT_STROKE:
      desc->type_tag = KXGL_TAG_STROKE_FONT;
      desc->glyphs = static_cast<const KX_stroke_font_index*>(record->glyph_index)->glyphs;
      break;
    case KX_FONT_FORMAT_STROKE_METRIC: {
      auto* index = static_cast<const KX_stroke_metric_font_index*>(record->glyph_index);
      desc->type_tag = KXGL_TAG_STROKE_METRIC_FONT;
      desc->kind = KXGL_FONT_KIND_STROKE_METRIC;
      desc->glyphs = index->glyphs;
      desc->char_metrics = const_cast<Kxgl_Char_Metric*>(index->metrics);
      break;
    }
    default:
      return false;
  }
  desc->device_kind = kind;
  desc->name = const_cast<char*>(record->name);
  desc->bytes_per_char = 1;
  const float* m = record->metrics;
  desc->metrics = {m[0], m[1], m[2], m[3], m[4], m[5]};
  desc->char_count = int16_t(record->char_count & 0xFFFF);
  return true;
}

// Fonts with a per-character table measure one character without a gap:
// nothing to take off.
bool corrects_single_char(const Kxgl_Font* font) { return font && !font->char_metrics; }

// The box offset for a measured width, the one-character correction taken
// off first; the remembered font is used up by it.
float box_shift(float width, int32_t characters) {
  if (characters == 1 && st.remembered && corrects_single_char(st.remembered)) {
    width -= st.remembered->metrics.horizontal_gap;
    st.remembered = nullptr;
  }
  return st.box_mode == KX_TEXT_BOX_CENTRE ? st.box_half_width - width / 2 : 2 * st.box_half_width - width;
}

bool boxed() { return st.box_mode == KX_TEXT_BOX_RIGHT || st.box_mode == KX_TEXT_BOX_CENTRE; }

void clear_one_shot() {
  st.box_mode = 0;
  st.box_half_width = 0.0f;
  st.char_fonts = nullptr;
}

float measure(const char* text, int32_t length) {
  float width = 0.0f, height = 0.0f;
  kxgl_get_text_extent(text, length, &width, &height);
  return width;
}

// A text's characters: single bytes, or the 16-bit units after the lead unit.
struct char_run {
  const char* bytes;
  int32_t count;
  int32_t step;  // bytes per character
  const char* at(int32_t i) const { return bytes + size_t(i) * size_t(step); }
};

bool numeric(const char* text) {
  if (!*text) return false;
  for (const char* p = text; *p; p++)
    if (!(*p >= '0' && *p <= '9') && *p != '.' && *p != ' ') return false;
  return true;
}

// Units before the terminating zero unit, at most limit of them (a converted
// text form need not hold a terminator).
int32_t unit_count(const uint16_t* units, int32_t limit) {
  int32_t n = 0;
  while (n < limit && units[n]) n++;
  return n;
}

void draw_per_character(float x, float y, const char* text, bool wide, int32_t unit_limit) {
  const KX_char_font_table& table = *st.char_fonts;
  int32_t sets = 0;
  while (sets < KX_CHAR_FONT_POSITIONS && table.sets[sets] != -1) sets++;

  char_run run{};
  int32_t start = 0;
  if (wide) {
    const auto* units = reinterpret_cast<const uint16_t*>(text) + 1;
    run = {reinterpret_cast<const char*>(units), unit_count(units, unit_limit - 1), 2};
    start = sets - run.count;
  } else if (numeric(text)) {
    // Numbers end at their first blank and take the last sets, so that
    // their last digits keep their fonts whatever their length.
    const char* blank = strchr(text, ' ');
    run = {text, int32_t(blank ? blank - text : strlen(text)), 1};
    start = sets - run.count;
  } else {
    run = {text, int32_t(strlen(text)), 1};
  }

  // Positions outside the table take its nearest set; set numbers outside
  // the table keep the current font.
  auto set_at = [&](int32_t position) -> int32_t {
    if (sets == 0) return -1;
    position = position < 0 ? 0 : position >= sets ? sets - 1 : position;
    const int32_t set = table.sets[position];
    return set >= 0 && set < KX_CHAR_FONT_SETS ? set : -1;
  };
  float pen_y = y;
  int32_t previous = -2;
  auto enter_set = [&](int32_t position) {
    const int32_t set = set_at(position);
    if (set == previous) return;
    previous = set;
    if (set < 0) {
      pen_y = y;
      return;
    }
    KX_select_font(table.ids[set], uint16_t(table.sizes[set]));
    pen_y = y + table.y_offsets[set];
  };

  if (boxed()) {
    float total = 0.0f;
    for (int32_t i = 0; i < run.count; i++) {
      enter_set(start + i);
      total += measure(run.at(i), 1);
    }
    x += box_shift(total, run.count);
    previous = -2;
  }
  for (int32_t i = 0; i < run.count; i++) {
    enter_set(start + i);
    kxgl_draw_text(run.at(i), 1, &x, &pen_y, 1);
  }
}

}  // namespace

void KX_register_font_table(const KX_font_row* table, int32_t count) {
  KX_read_font_map();
  Kxgl_Font_Manager* m = font_manager();
  if (!m || !table) return;
  const uint32_t kind = font_device_kind();
  for (int32_t i = 1; i <= count; i++) {
    const KX_font_row& row = table[i];
    if (row.source == KX_FONT_BY_NAME) {
      if (row.name) kxgl_font_manager_find_font(m, row.name, kind);
    } else if (row.source == KX_FONT_COMPILED && row.record) {
      Kxgl_Font_Desc desc;
      if (describe(row.record, kind, &desc)) kxgl_font_manager_add_font_from(m, &desc);
    }
  }
}

int32_t KX_font_id_by_name(const char* spec) {
  Kxgl_Font_Manager* m = font_manager();
  if (!m || !spec) return -1;
  std::string name(spec, strnlen(spec, kSpecMax));
  bool sized = false;
  long size = 0;
  if (size_t colon = name.find(':'); colon != std::string::npos) {
    const char* digits = name.c_str() + colon + 1;
    char* end = nullptr;
    size = strtol(digits, &end, 10);
    sized = end != digits;
    name.resize(colon);
  }
  const uint32_t kind = font_device_kind();
  const int32_t id = kxgl_font_manager_find_font(m, name.c_str(), kind);
  if (!sized || id < 0) return id;
  // The sized font gets an id of its own, once; without one the base serves.
  Kxgl_Font* font = kxgl_font_manager_get_font(m, id, uint16_t(size), kind);
  if (!font) return id;
  const int32_t known = registered_id(m, font);
  if (known >= 0) return known;
  const int32_t added = kxgl_font_manager_add_font(m, font);
  return added >= 0 ? added : id;
}

const kx_font_front_end_service* KX_font_front_end() { return &front_end_table; }

const char* KX_get_font_name(int32_t id) {
  Kxgl_Font_Manager* m = font_manager();
  if (!m) return "No Font Factory";
  Kxgl_Font* font = kxgl_font_manager_font_by_id(m, id);
  return font && font->name ? font->name : "Unmapped Font";
}

void KX_select_font(int32_t id, uint16_t size) {
  if (id == -1) {
    kxgl_set_font(nullptr);
    st.remembered = nullptr;
    return;
  }
  if (st.locked) return;
  Kxgl_Font_Manager* m = font_manager();
  if (!m) return;
  Kxgl_Font* font = kxgl_font_manager_get_font(m, id, size, font_device_kind());
  kxgl_set_font(font);
  st.remembered = font;
}

void KX_lock_font_selection() { st.locked = true; }
void KX_unlock_font_selection() { st.locked = false; }

int32_t KX_get_font_count() { return font_count(); }

void KX_set_text_box(float half_width, int32_t mode) {
  st.box_half_width = half_width;
  st.box_mode = mode;
}

void KX_font_front_reset_for_tests() { st = front_state{}; }

void KX_set_char_font_table(const KX_char_font_table* table) { st.char_fonts = table; }

void KX_draw_text(float x, float y, const char* text) {
  if (!text) return;
  // A hexadecimal text form that does not convert is drawn as it stands.
  uint16_t* converted = nullptr;
  int32_t unit_limit = INT32_MAX;
  bool wide = font_is_unicode_string(text);
  if (!wide && font_is_unicode_text(text) && (converted = font_text_to_unicode(text))) {
    unit_limit = int32_t(strlen(text) / 7);
    text = reinterpret_cast<const char*>(converted);
    wide = font_is_unicode_string(text);
  }
  if (st.char_fonts) {
    draw_per_character(x, y, text, wide, unit_limit);
  } else {
    const int32_t length =
        wide ? unit_count(reinterpret_cast<const uint16_t*>(text), unit_limit) : int32_t(strlen(text));
    if (boxed()) x += box_shift(measure(text, length), length);
    kxgl_draw_text(text, length, &x, &y, 0);
  }
  clear_one_shot();
  free(converted);
}

void KX_draw_text_plain(float x, float y, const char* text) {
  if (text) kxgl_draw_text(text, int32_t(strlen(text)), &x, &y, 0);
}

int32_t KX_text_width(const char* text) {
  if (!text || !*text) return 0;
  return real_to_int32_saturated(measure(text, int32_t(strlen(text))));
}

void KX_get_char_size(float* width, float* height) {
  const Kxgl_Font* font = kxgl_get_font();
  if (width) *width = font ? font->metrics.width : kDefaultCharWidth;
  if (height) *height = font ? font->metrics.height : st.default_height;
}

void KX_set_default_char_height(float height) { st.default_height = height; }

void KX_get_font_metrics(int32_t id, float* a, float* height, float* width, float* correction) {
  Kxgl_Font_Manager* m = font_manager();
  Kxgl_Font* font = m ? kxgl_font_manager_get_font(m, id, 0, font_device_kind()) : nullptr;
  if (!font) return;
  if (a) *a = font->metrics.y_offset;
  if (height && *height != 0.0f) *height = font->metrics.height;
  if (width && *width != 0.0f) *width = font->metrics.width;
  if (correction && *correction != 0.0f) *correction = corrects_single_char(font) ? font->metrics.horizontal_gap : 0;
}

void KX_font_front_unused(float, float) {}
int32_t KX_font_front_none() { return -1; }
