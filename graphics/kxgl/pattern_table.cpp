/*
 * Keeps a table of line styles and fill patterns. Each kind of record is stored in
 * KXGL_PATTERN_CHAINS singly linked chains chosen by id modulo the chain count. Id 0 is preloaded
 * in both: a style with all 16 bits set and a zeroed pattern. Defining a style precomputes its bit
 * groups and on/off runs. Defining a pattern dispatches by kind through the table's own build
 * hooks, and build_image turns indexed pixels into RGBA through a colormap or display colours
 * before handing them to build_texture. RGBA records can be read back or changed in place over a
 * clamped rectangle; each change releases the record's cached surface. The table frees every
 * record, and any data a record owns, in destroy.
 */
#include "graphics/kxgl/pattern_table.h"

#include <cstdlib>
#include <cstring>

#include "graphics/kxgl/colormap.h"
#include "graphics/kxgl/display_colors.h"
#include "graphics/kxgl/surface.h"
#include "support/osi/osi.h"
#include "support/util/msg.h"

namespace {

// Images larger than this many pixels are refused rather than allocated.
constexpr int64_t max_image_pixels = int64_t{1} << 28;

// % keeps the sign of id, so callers reject negative ids before using a chain.
int chain_of(int32_t id) { return id % KXGL_PATTERN_CHAINS; }

// Ids are unique within a chain because define reuses an existing record, so the first match is
// the only one.
Kxgl_Line_Style* find_line_style(Kxgl_Pattern_Table* table, int32_t id) {
  for (Kxgl_Line_Style* style = table->line_styles[chain_of(id)]; style; style = style->next)
    if (style->id == id) return style;
  return nullptr;
}

Kxgl_Pattern* find_pattern(Kxgl_Pattern_Table* table, int32_t id) {
  for (Kxgl_Pattern* pattern = table->patterns[chain_of(id)]; pattern; pattern = pattern->next)
    if (pattern->id == id) return pattern;
  return nullptr;
}

// Drops what a record's data brought with it: the owned data and the
// back-end's cached objects.
void drop_data(Kxgl_Pattern* pattern) {
  // Only data the table allocated (a stipple copy or a converted image) is freed; caller-supplied
  // RGBA pixels are just dropped.
  if (pattern->owns_data) free(pattern->data);
  pattern->data = nullptr;
  pattern->owns_data = 0;
  kxgl_release(pattern->cached_surface);
  kxgl_release(pattern->cached_object);
}

// Groups of set bits, bit 0 first.
void compute_groups(Kxgl_Line_Style* style) {
  // Groups are [first, last] inclusive bit pairs. For bits 0x0F0F they are [0,3] and [8,11], count
  // 2. For 0xFFFF the group is still open at the end and closes at 15.
  style->group_count = 0;
  bool open = false;
  for (uint32_t bit = 0; bit < 16; bit++) {
    bool set = style->bits >> bit & 1;
    if (set && !open) {
      style->groups[style->group_count][0] = bit;
      open = true;
    } else if (!set && open) {
      style->groups[style->group_count++][1] = bit - 1;
      open = false;
    }
  }
  if (open) style->groups[style->group_count++][1] = 15;
}

// Runs, alternately on and off from the first set bit, summing to 16: clear
// bits before the first set bit join the last off run.
void compute_runs(Kxgl_Line_Style* style) {
  // Clear bits before the first set bit are skipped here and made up by the padding below. For
  // 0xF000 the loop gives runs [4], a total of 4. The count is odd, so an off run of 0 is appended
  // and then grows by 12, giving [4,12]. For 0xF00F the runs are [4,8,4] with a total of 16, so
  // there is no padding.
  style->run_count = 0;
  uint32_t previous = 0, total = 0;
  for (uint32_t bit = 0; bit < 16; bit++) {
    uint32_t set = style->bits >> bit & 1;
    if (set != previous) {
      previous = set;
      style->runs[style->run_count++] = 1;
    } else if (style->run_count > 0) {
      style->runs[style->run_count - 1]++;
    }
  }
  for (uint32_t i = 0; i < style->run_count; i++) total += style->runs[i];
  if (style->run_count > 0 && total < 16) {
    if (style->run_count % 2 == 1) style->runs[style->run_count++] = 0;
    style->runs[style->run_count - 1] += 16 - total;
  }
  style->run_byte_count = 0;
  while (style->run_byte_count < style->run_count && style->runs[style->run_byte_count] != 0) {
    // Each run is at most 16, so it fits a byte.
    style->run_bytes[style->run_byte_count] = static_cast<uint8_t>(style->runs[style->run_byte_count]);
    style->run_byte_count++;
  }
}

// The region of an RGBA record that a rectangle covers. The arithmetic is
// unsigned as the callers' negative values become large ones, but never
// wraps: a width reaching past the edge is cut at the edge.
struct region {
  uint32_t x, y, width, height;
};

region clamp_region(const Kxgl_Pattern* pattern, int32_t x, int32_t y, int32_t width, int32_t height) {
  // Negative inputs become huge unsigned values and clamp to the edge. On a 10-wide record, x = -1
  // becomes x = 10 and width 0; x = 4 with width 20 keeps width 6.
  uint32_t w = static_cast<uint32_t>(pattern->width), h = static_cast<uint32_t>(pattern->height);
  region r = {static_cast<uint32_t>(x), static_cast<uint32_t>(y), static_cast<uint32_t>(width),
              static_cast<uint32_t>(height)};
  if (r.x > w) r.x = w;
  if (r.width > w - r.x) r.width = w - r.x;
  if (r.y > h) r.y = h;
  if (r.height > h - r.y) r.height = h - r.y;
  return r;
}

// The record of an id when it holds RGBA pixels.
Kxgl_Pattern* rgba_record(Kxgl_Pattern_Table* table, int32_t id) {
  // Ids below 1 are refused, so the preloaded id-0 record is never read or changed here.
  if (!table || id < 1) return nullptr;
  Kxgl_Pattern* pattern = find_pattern(table, id);
  if (!pattern || pattern->kind != KXGL_PATTERN_RGBA || !pattern->data) return nullptr;
  return pattern;
}

uint32_t* pixel_row(Kxgl_Pattern* pattern, uint32_t row) {
  // The row stride is the record's width in pixels; the size_t product keeps a large row offset
  // from wrapping in 32 bits.
  return static_cast<uint32_t*>(pattern->data) + static_cast<size_t>(row) * pattern->width;
}

bool source_size_ok(int32_t id, int32_t source_width, int32_t source_height) {
  // Both sizes are used as divisors when tiling the source, so an empty source is refused before
  // any pixel is touched.
  if (source_width >= 1 && source_height >= 1) return true;
  KX_PRINT_ERROR("pattern %d: a modifying source of %d x %d pixels is empty, nothing is changed\n", id,
                 source_width, source_height);
  return false;
}

void colour_of_index(Kxgl_Object* colours, uint8_t index, uint16_t* red, uint16_t* green, uint16_t* blue) {
  *red = *green = *blue = 0;
  // Only the type tag tells a colormap apart; any other object is taken as display colours.
  if (colours->type_tag == KXGL_TAG_COLORMAP) {
    auto* map = static_cast<Kxgl_Colormap*>(colours);
    map->get_entry(map, index, red, green, blue);
  } else {
    auto* display = static_cast<Kxgl_Display_Colors*>(colours);
    display->get_color(display, index, red, green, blue);
  }
}

}  // namespace

Kxgl_Pattern_Table* kxgl_pattern_table_new() {
  auto* table = kxgl_new<Kxgl_Pattern_Table>();
  if (!table) return nullptr;
  // define_pattern and build_image reach the build steps through these hooks rather than by direct
  // calls.
  table->destroy = kxgl_pattern_table_destroy;
  table->define_line_style = kxgl_pattern_define_line_style;
  table->line_style = kxgl_pattern_line_style;
  table->define_pattern = kxgl_pattern_define;
  table->build_stipple = kxgl_pattern_build_stipple;
  table->build_image = kxgl_pattern_build_image;
  table->build_texture = kxgl_pattern_build_texture;
  table->modify_rgba = kxgl_pattern_modify_rgba;
  table->modify_hsv = kxgl_pattern_modify_hsv;
  table->fill_pattern = kxgl_pattern_fill_pattern;
  table->read_rgba = kxgl_pattern_read_rgba;
  table->read_hsv = kxgl_pattern_read_hsv;
  // Record 0 of each list is made here rather than through define, so the style has no runs
  // computed and the pattern holds no data.
  auto* solid_style = static_cast<Kxgl_Line_Style*>(calloc(1, sizeof(Kxgl_Line_Style)));
  auto* solid_fill = static_cast<Kxgl_Pattern*>(calloc(1, sizeof(Kxgl_Pattern)));
  // free of null does nothing, so both buffers can be freed whichever allocation failed.
  if (!solid_style || !solid_fill) {
    free(solid_style);
    free(solid_fill);
    kxgl_object_free(table);
    return nullptr;
  }
  solid_style->bits = 0xFFFF;
  table->line_styles[0] = solid_style;
  table->patterns[0] = solid_fill;
  return table;
}

void kxgl_pattern_table_destroy(Kxgl_Object* object) {
  auto* table = static_cast<Kxgl_Pattern_Table*>(object);
  if (!table) return;
  for (int chain = 0; chain < KXGL_PATTERN_CHAINS; chain++) {
    while (Kxgl_Pattern* pattern = table->patterns[chain]) {
      table->patterns[chain] = pattern->next;
      // The pattern's data and cached objects are dropped before the record itself is freed.
      drop_data(pattern);
      free(pattern);
    }
    while (Kxgl_Line_Style* style = table->line_styles[chain]) {
      table->line_styles[chain] = style->next;
      free(style);
    }
  }
  kxgl_object_free(table);
}

// Only the data goes. The record stays in its chain with its width, height and kind, and
// rgba_record now refuses it for lack of data.
void kxgl_delete_pattern_data(Kxgl_Pattern_Table* table, int32_t id) {
  if (!table || id < 0) return;
  for (Kxgl_Pattern* pattern = table->patterns[chain_of(id)]; pattern; pattern = pattern->next)
    if (pattern->id == id) drop_data(pattern);
}

void kxgl_pattern_define_line_style(Kxgl_Pattern_Table* table, int32_t id, uint16_t bits) {
  // Id 0, the preloaded solid style, cannot be redefined.
  if (!table || id < 1) return;
  Kxgl_Line_Style* style = find_line_style(table, id);
  // The same bits mean the groups and runs already match.
  if (style && style->bits == bits) return;
  if (!style) {
    style = static_cast<Kxgl_Line_Style*>(calloc(1, sizeof(Kxgl_Line_Style)));
    if (!style) return;
    style->id = id;
    // New styles are pushed at the head of their chain.
    style->next = table->line_styles[chain_of(id)];
    table->line_styles[chain_of(id)] = style;
  }
  style->bits = bits;
  style->kind = KXGL_LINE_SOLID;
  compute_groups(style);
  compute_runs(style);
  // Only 0xFFFF gives a single run, because any clear bit adds an off run. That style stays solid
  // with empty run lists.
  if (style->run_count == 1) {
    style->run_count = 0;
    style->run_byte_count = 0;
  } else {
    style->kind = KXGL_LINE_PATTERNED;
  }
}

Kxgl_Line_Style* kxgl_pattern_line_style(Kxgl_Pattern_Table* table, int32_t id) {
  // Unlike define, id 0 is accepted, so the preloaded solid style can be fetched.
  if (!table || id < 0) return nullptr;
  return find_line_style(table, id);
}

Kxgl_Pattern* kxgl_pattern_fill_pattern(Kxgl_Pattern_Table* table, int32_t id) {
  if (!table || id < 0) return nullptr;
  return find_pattern(table, id);
}

bool kxgl_pattern_define(Kxgl_Pattern_Table* table, int32_t id, int32_t width, int32_t height, uint32_t kind,
                         const void* data, Kxgl_Object* colours) {
  if (!table || id < 1) return false;
  Kxgl_Pattern* pattern = find_pattern(table, id);
  // A redefined record is first reset to an empty solid one and its old data dropped, so a failed
  // build does not leave the previous pattern.
  if (pattern) {
    pattern->width = pattern->height = 0;
    pattern->kind = KXGL_PATTERN_SOLID;
    drop_data(pattern);
  } else {
    pattern = static_cast<Kxgl_Pattern*>(calloc(1, sizeof(Kxgl_Pattern)));
    if (!pattern) return false;
    pattern->id = id;
    pattern->next = table->patterns[chain_of(id)];
    table->patterns[chain_of(id)] = pattern;
  }
  bool built = false;
  switch (kind) {
    case KXGL_PATTERN_STIPPLE:
      built = table->build_stipple(table, pattern, width, height, static_cast<const uint16_t*>(data));
      break;
    case KXGL_PATTERN_INDEXED:
      built = table->build_image(table, pattern, width, height, static_cast<const uint8_t*>(data), colours);
      break;
    case KXGL_PATTERN_RGBA:
      // The table keeps the caller's pixels in place (see build_texture).
      built = table->build_texture(table, pattern, width, height, const_cast<void*>(data));
      break;
    default:
      KX_PRINT_ERROR("pattern %d: unknown pattern kind %u\n", id, kind);
      break;
  }
  // Any failure, an unknown kind included, leaves the record in its chain as an empty solid
  // pattern.
  if (!built) {
    pattern->width = pattern->height = 0;
    pattern->kind = KXGL_PATTERN_SOLID;
    drop_data(pattern);
  }
  return built;
}

bool kxgl_pattern_build_stipple(Kxgl_Pattern_Table*, Kxgl_Pattern* pattern, int32_t width, int32_t height,
                                const uint16_t* rows) {
  if (!pattern || !rows) return false;
  // Only square patterns of 16 or 32 pixels are accepted.
  if (width != height || (width != 16 && width != 32)) {
    KX_PRINT_ERROR("pattern %d: a bitmap pattern is 16 x 16 or 32 x 32 pixels, not %d x %d\n", pattern->id,
                   width, height);
    return false;
  }
  // Always 32 rows of two words: a 16-pixel pattern is repeated twice in
  // each direction.
  auto* out = static_cast<uint16_t*>(malloc(32 * 2 * sizeof(uint16_t)));
  if (!out) return false;
  // A 16-pixel row word is copied to both halves of its output row, and rows 16..31 repeat rows
  // 0..15. A 32-pixel input must hold 64 words, two per row.
  for (int row = 0; row < 32; row++) {
    if (width == 16) {
      out[2 * row] = out[2 * row + 1] = rows[row % 16];
    } else {
      out[2 * row] = rows[2 * row];
      out[2 * row + 1] = rows[2 * row + 1];
    }
  }
  pattern->width = pattern->height = 32;
  pattern->kind = KXGL_PATTERN_STIPPLE;
  pattern->data = out;
  pattern->owns_data = 1;
  pattern->stipple = 1;
  pattern->texture = 0;
  return true;
}

bool kxgl_pattern_build_texture(Kxgl_Pattern_Table*, Kxgl_Pattern* pattern, int32_t width, int32_t height,
                                void* rgba_pixels) {
  if (!pattern || !rgba_pixels) return false;
  // Width and height are both refused below 1.
  if (width <= 0 || height < 1) {
    KX_PRINT_ERROR("pattern %d: an image of %d x %d pixels is empty\n", pattern->id, width, height);
    return false;
  }
  pattern->width = width;
  pattern->height = height;
  pattern->kind = KXGL_PATTERN_RGBA;
  // The pixels are not copied, so the caller keeps them alive while the record uses them.
  // build_image sets owns_data after this call returns.
  pattern->data = rgba_pixels;
  pattern->owns_data = 0;
  pattern->stipple = 0;
  pattern->texture = 1;
  return true;
}

bool kxgl_pattern_build_image(Kxgl_Pattern_Table* table, Kxgl_Pattern* pattern, int32_t width, int32_t height,
                              const uint8_t* indexed_pixels, Kxgl_Object* colours) {
  if (!pattern || !indexed_pixels || !colours) return false;
  // The product is taken in 64 bits so it cannot wrap. The cap, 2^28 pixels, is 1 GiB of RGBA:
  // 20000 x 20000 is refused.
  if (width <= 0 || height <= 0 || int64_t{width} * height > max_image_pixels) {
    KX_PRINT_ERROR("pattern %d: an image of %d x %d pixels cannot be made\n", pattern->id, width, height);
    return false;
  }
  const size_t count = static_cast<size_t>(width) * height;
  auto* pixels = static_cast<uint8_t*>(malloc(count * 4));
  if (!pixels) return false;
  // With a transparent colormap, the first pixel's index is the transparent one, and every pixel
  // of that index gets alpha 0.
  bool transparency = colours->type_tag == KXGL_TAG_COLORMAP && static_cast<Kxgl_Colormap*>(colours)->transparent;
  const int transparent_index = transparency ? indexed_pixels[0] : -1;
  int last_index = -1;
  uint16_t red = 0, green = 0, blue = 0;
  for (size_t i = 0; i < count; i++) {
    uint8_t index = indexed_pixels[i];
    // A lookup is repeated only when the index changes; last_index starts at -1 so the first pixel
    // always looks up.
    if (index != last_index) {
      colour_of_index(colours, index, &red, &green, &blue);
      last_index = index;
    }
    // Each 16-bit component keeps only its low byte.
    pixels[4 * i] = static_cast<uint8_t>(red);
    pixels[4 * i + 1] = static_cast<uint8_t>(green);
    pixels[4 * i + 2] = static_cast<uint8_t>(blue);
    pixels[4 * i + 3] = index == transparent_index ? 0 : 255;
  }
  // On success the new buffer is the record's; on failure it is freed here.
  if (!table->build_texture(table, pattern, width, height, pixels)) {
    free(pixels);
    return false;
  }
  // Set after build_texture, which clears the flag.
  pattern->owns_data = 1;
  return true;
}

int32_t kxgl_pattern_read_rgba(Kxgl_Pattern_Table* table, int32_t id, int32_t x, int32_t y, int32_t width,
                               int32_t height, uint32_t* out) {
  // Returns 0 without an output or an RGBA record, and otherwise the number of pixels copied.
  Kxgl_Pattern* pattern = out ? rgba_record(table, id) : nullptr;
  if (!pattern) return 0;
  region r = clamp_region(pattern, x, y, width, height);
  for (uint32_t row = 0; row < r.height; row++)
    memcpy(out + static_cast<size_t>(row) * r.width, pixel_row(pattern, r.y + row) + r.x, r.width * 4);
  return static_cast<int32_t>(r.width * r.height);
}

int32_t kxgl_pattern_read_hsv(Kxgl_Pattern_Table* table, int32_t id, int32_t x, int32_t y, int32_t width,
                              int32_t height, float* out) {
  Kxgl_Pattern* pattern = out ? rgba_record(table, id) : nullptr;
  // Unlike read_rgba, a refusal returns -1. Otherwise the result counts floats, three a pixel: a 2
  // x 2 region gives 12.
  if (!pattern) return -1;
  region r = clamp_region(pattern, x, y, width, height);
  float* o = out;
  for (uint32_t row = 0; row < r.height; row++) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(pixel_row(pattern, r.y + row) + r.x);
    for (uint32_t col = 0; col < r.width; col++, p += 4, o += 3) rgb_to_hsv(p[0], p[1], p[2], &o[0], &o[1], &o[2]);
  }
  return static_cast<int32_t>(o - out);
}

int32_t kxgl_pattern_modify_rgba(Kxgl_Pattern_Table* table, int32_t id, int32_t x, int32_t y, int32_t width,
                                 int32_t height, const uint32_t* source, int32_t source_width,
                                 int32_t source_height, uint8_t channels, uint8_t operation) {
  Kxgl_Pattern* pattern = source ? rgba_record(table, id) : nullptr;
  if (!pattern || !source_size_ok(id, source_width, source_height)) return -1;
  // The low byte of each pixel word is red and the high byte is alpha; channels RED and ALPHA give
  // the mask 0xFF0000FF.
  uint32_t mask = (channels & KXGL_CHANNEL_RED ? 0x000000FFu : 0) | (channels & KXGL_CHANNEL_GREEN ? 0x0000FF00u : 0) |
                  (channels & KXGL_CHANNEL_BLUE ? 0x00FF0000u : 0) | (channels & KXGL_CHANNEL_ALPHA ? 0xFF000000u : 0);
  region r = clamp_region(pattern, x, y, width, height);
  // An unknown operation is refused only for a non-empty region, so an empty one returns 0.
  if (r.width > 0 && r.height > 0 && (operation < KXGL_RGBA_REPLACE || operation > KXGL_RGBA_AND)) return -1;
  for (uint32_t row = r.y; row < r.y + r.height; row++) {
    // The source is tiled from the record's origin for rows but from r.x for columns. With a 2 x 2
    // source, record row 3 takes source row 1.
    const uint32_t* src = source + static_cast<size_t>(row % source_height) * source_width;
    uint32_t* p = pixel_row(pattern, row) + r.x;
    for (uint32_t col = 0; col < r.width; col++) {
      uint32_t s = src[col % source_width];
      switch (operation) {
        case KXGL_RGBA_REPLACE: p[col] = (p[col] & ~mask) | (s & mask); break;
        case KXGL_RGBA_OR: p[col] |= s & mask; break;
        case KXGL_RGBA_XOR: p[col] ^= s & mask; break;
        // AND clears masked bits that are clear in the source; ~mask keeps every other channel.
        default: p[col] &= s | ~mask; break;
      }
    }
  }
  // The pixels have changed, so the back-end's cached surface no longer matches them.
  kxgl_release(pattern->cached_surface);
  return 0;
}

int32_t kxgl_pattern_modify_hsv(Kxgl_Pattern_Table* table, int32_t id, int32_t x, int32_t y, int32_t width,
                                int32_t height, const float* source, int32_t source_width, int32_t source_height,
                                uint8_t channels, uint8_t operation) {
  Kxgl_Pattern* pattern = source ? rgba_record(table, id) : nullptr;
  if (!pattern || !source_size_ok(id, source_width, source_height)) return -1;
  region r = clamp_region(pattern, x, y, width, height);
  if (r.width > 0 && r.height > 0 && (operation < KXGL_HSV_REPLACE || operation > KXGL_HSV_MULTIPLY)) return -1;
  for (uint32_t row = r.y; row < r.y + r.height; row++) {
    // The source holds three floats a pixel, in the order rgb_to_hsv returns them.
    const float* src = source + static_cast<size_t>(row % source_height) * source_width * 3;
    uint32_t* p = pixel_row(pattern, row) + r.x;
    for (uint32_t col = 0; col < r.width; col++) {
      const float* s = src + (col % source_width) * 3;
      float hsv[3];
      rgb_to_hsv(p[col] & 0xFF, p[col] >> 8 & 0xFF, p[col] >> 16 & 0xFF, &hsv[0], &hsv[1], &hsv[2]);
      for (int c = 0; c < 3; c++) {
        // Bit c of channels selects hsv[c].
        if (!(channels & (1 << c))) continue;
        if (operation == KXGL_HSV_REPLACE) hsv[c] = s[c];
        else if (operation == KXGL_HSV_ADD) hsv[c] += s[c];
        else hsv[c] *= s[c];
      }
      uint16_t red, green, blue;
      hsv_to_rgb(hsv[0], hsv[1], hsv[2], &red, &green, &blue);
      // Alpha is kept and the low byte of each new component is stored.
      p[col] = (p[col] & 0xFF000000u) | (red & 0xFF) | (green & 0xFF) << 8 | (blue & 0xFF) << 16;
    }
  }
  kxgl_release(pattern->cached_surface);
  return 0;
}
