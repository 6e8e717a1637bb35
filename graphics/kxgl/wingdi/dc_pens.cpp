// The process-wide caches of pens and brushes: one chain per value of a
// colour's low byte, each combination made once and kept until the graphics
// system ends, the most used entries moving toward the head of their chain.
#include <cstdlib>

#include "graphics/kxgl/pattern_table.h"
#include "graphics/kxgl/renderer.h"
#include "graphics/kxgl/wingdi/dc_driver.h"
#include "graphics/kxgl/wingdi/dc_surface.h"
#include "support/util/real_to_int.h"

namespace {

// Each colour's low byte picks its chain: colour 0x00FF8040 is looked up only in chain 0x40, and
// distinct colours sharing that byte share the chain.
constexpr int kChains = 256;

// Static storage starts zeroed, so every chain starts empty before any init call.
Dc_Pen_Entry* g_pens[kChains];
Dc_Brush_Entry* g_brushes[kChains];
// Set only by dc_detect_windows_version; make_pen adds end caps and joins only while it is
// non-zero.
uint8_t g_nt_family;
// Stored and returned unchanged by dc_set_word and dc_get_word; nothing else here reads it.
intptr_t g_word;

// Moves `entry` one place toward the head when its predecessor has been
// asked for less often, then counts this lookup.
template <typename Entry>
Entry* promote(Entry** head, Entry* entry) {
  // Ends as the link that points at `previous`: the head itself when `previous` is the first
  // entry, otherwise the next field of the entry before it.
  Entry** before_previous = head;
  Entry* previous = nullptr;
  // Example: chain A(hits 5) → B(2) → C(3) and C is asked for: the walk stops with previous B and
  // before_previous &A->next; B's 2 < C's 3, so the chain becomes A → C → B, and C's hits become
  // 4.
  for (Entry* e = *head; e && e != entry; e = e->next) {
    if (previous) before_previous = &previous->next;
    previous = e;
  }
  // A strict comparison, so equal counts never swap; the head entry has no predecessor and never
  // moves.
  if (previous && previous->hits < entry->hits) {
    previous->next = entry->next;
    entry->next = previous;
    *before_previous = entry;
  }
  // Counted after the comparison, so this lookup does not help the entry past its predecessor on
  // the same call.
  ++entry->hits;
  return entry;
}

// New entries go to the tail and climb at most one place per lookup.
template <typename Entry>
void append(Entry** head, Entry* entry) {
  Entry** at = head;
  while (*at) at = &(*at)->next;
  *at = entry;
}

// Empties every chain, deleting each entry's drawing object.
template <typename Entry, typename Object>
void free_chains(Entry* (&heads)[kChains], Object* Entry::*object) {
  for (Entry*& head : heads) {
    // The head is advanced before the entry is deleted, so each chain ends null and a later lookup
    // starts a fresh chain.
    while (Entry* e = head) {
      head = e->next;
      gdi_delete_object(e->*object);
      delete e;
    }
  }
}

gdi_pen* make_pen(uint32_t color, int32_t width, uint32_t style, uint32_t outline,
                  const Kxgl_Line_Style* line_style) {
  int dash_count = 0;
  const uint32_t* dashes = nullptr;
  // Dash runs are passed only for a patterned style that has a line style; otherwise GDI gets no
  // runs.
  if (style == KXGL_LINE_PATTERNED && line_style) {
    dash_count = int(line_style->run_count);
    dashes = line_style->runs;
  }
  uint32_t word = style;
  // Caps and joins are added only when the NT flag is set: outline 0 gives flat/miter, outline 2
  // flat/bevel, any other value neither.
  if (g_nt_family) {
    if (outline == 0) word |= GDI_PS_ENDCAP_FLAT | GDI_PS_JOIN_MITER;
    if (outline == 2) word |= GDI_PS_ENDCAP_FLAT | GDI_PS_JOIN_BEVEL;
  }
  // Any width but 1 makes a geometric pen; width 3 gives style | GDI_PS_GEOMETRIC.
  if (width != 1) word |= GDI_PS_GEOMETRIC;
  return gdi_create_pen(word, width, color, dash_count, dashes);
}

}  // namespace

void dc_detect_windows_version() { g_nt_family = 1; }
uint8_t dc_is_nt_family() { return g_nt_family; }
void dc_set_word(intptr_t value) { g_word = value; }
intptr_t dc_get_word() { return g_word; }

// Emptying a cache that still holds entries releases them first.
void dc_pen_cache_init() { dc_pen_cache_free(); }
// Emptying a cache that still holds entries releases them first.
void dc_brush_cache_init() { dc_brush_cache_free(); }

void dc_pen_cache_free() { free_chains(g_pens, &Dc_Pen_Entry::pen); }
void dc_brush_cache_free() { free_chains(g_brushes, &Dc_Brush_Entry::brush); }

// The key is colour, width, style, outline and line bits; no line style counts as bits 0xFFFF, so
// it matches any style whose bits are 0xFFFF.
Dc_Pen_Entry* dc_pen_cache_get(uint32_t color, int32_t width, uint32_t style, uint32_t outline,
                               const Kxgl_Line_Style* line_style) {
  const uint16_t bits = line_style ? line_style->bits : 0xFFFF;
  Dc_Pen_Entry** head = &g_pens[color & 0xFF];
  for (Dc_Pen_Entry* e = *head; e; e = e->next)
    if (e->color == color && e->width == width && e->style == style && e->outline == outline &&
        e->line_bits == bits)
      return promote(head, e);
  // Starts with 0 hits. The pen from make_pen is stored even if creation failed; dc_select_pen
  // checks e->pen before selecting it.
  auto* e = new Dc_Pen_Entry{color, width, make_pen(color, width, style, outline, line_style), style,
                             outline, bits, 0, nullptr};
  append(head, e);
  // A fresh entry passes its predecessor only if that one has never been hit, and leaves with 1
  // hit.
  return promote(head, e);
}

// Keyed by the whole colour value; the low byte only picks the chain.
Dc_Brush_Entry* dc_brush_cache_get(uint32_t color) {
  Dc_Brush_Entry** head = &g_brushes[color & 0xFF];
  for (Dc_Brush_Entry* e = *head; e; e = e->next)
    if (e->color == color) return promote(head, e);
  // Black, also as the palette index of index 0, is the stock black brush.
  gdi_brush* brush = (color & 0xFFFFFF) != 0
                         ? gdi_create_solid_brush(color)
                         : static_cast<gdi_brush*>(gdi_get_stock_object(GDI_BLACK_BRUSH));
  // The stock black brush is kept in the chain like a created one.
  auto* e = new Dc_Brush_Entry{color, brush, 0, nullptr};
  append(head, e);
  return promote(head, e);
}

// Acts only on solid fill patterns, and skips the cache lookup when the selected brush already has
// the state's colour.
void dc_select_brush(Dc_Surface* surface, Kxgl_Renderer* renderer) {
  Kxgl_Render_State* state = renderer ? renderer->state : nullptr;
  if (!surface || !state || !state->fill_pattern || state->fill_pattern->kind != KXGL_PATTERN_SOLID) return;
  if (surface->brush && surface->brush->color == state->color) return;
  Dc_Brush_Entry* e = dc_brush_cache_get(state->color);
  // The surface records the entry only after a successful select, so a failure keeps the old
  // record and the next call tries again.
  if (e->brush && gdi_select(surface->dc, e->brush)) surface->brush = e;
}

// Saturated, so a huge or infinite line width gives an int32 limit instead of an out-of-range
// conversion.
int32_t dc_pen_width(const Kxgl_Render_State* state) { return real_to_int32_saturated(state->line_width); }

void dc_select_pen(Dc_Surface* surface, Kxgl_Renderer* renderer) {
  Kxgl_Render_State* state = renderer ? renderer->state : nullptr;
  if (!surface || !state || !state->line_style) return;
  const int32_t width = dc_pen_width(state);
  const Dc_Pen_Entry* now = surface->pen;
  // The same five fields as the cache key, with line_kind as the style; only a full match skips
  // the lookup and the select.
  if (now && now->color == state->color && now->width == width && now->style == state->line_kind &&
      now->outline == state->outline_flag && now->line_bits == state->line_style->bits)
    return;
  Dc_Pen_Entry* e = dc_pen_cache_get(state->color, width, state->line_kind, state->outline_flag,
                                     state->line_style);
  // As with brushes, the pen is recorded only when GDI accepted it.
  if (e->pen && gdi_select(surface->dc, e->pen)) surface->pen = e;
}
