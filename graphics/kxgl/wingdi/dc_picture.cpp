// Kept pictures on WinGDI surfaces. The probe points the renderer at a record
// whose drawing slots only sum up what each would draw: every input the
// drawing slots read (the points, the render state, the line style, the fill
// pattern, the surfaces and the outline setting). Two probes with the same
// sum draw the same pixels, so a picture recorded after one shows in place
// of drawing after the other.
#include "graphics/kxgl/wingdi/dc_picture.h"

#include <cstring>
#include <new>

#include "graphics/kxgl/driver.h"
#include "graphics/kxgl/flat_api.h"
#include "graphics/kxgl/object.h"
#include "graphics/kxgl/pattern_table.h"
#include "graphics/kxgl/picture.h"
#include "graphics/kxgl/renderer.h"
#include "graphics/kxgl/settings.h"
#include "graphics/kxgl/surface.h"
#include "graphics/kxgl/wingdi/dc_renderer.h"
#include "graphics/kxgl/wingdi/dc_surface.h"
#include "platform/gdi/gdi_picture.h"

namespace {

// Patterns with more data than this are not summed up: what they fill is
// drawn each time.
constexpr size_t kMaxPatternBytes = 64 * 1024;

struct Dc_Picture : Kxgl_Picture {
  gdi_picture* pixels;
  Kxgl_Surface* surface;  // not referenced: shown on only while the renderer still holds it
  Kxgl_Rect tracked;      // what the drawing's primitives reported
  Kxgl_Rect dirty;        // what they marked dirty
};

// A 64-bit sum of everything a probe sees. Four lanes, so that long runs of
// points do not wait on one chain of multiplications.
struct sum_up {
  uint64_t lane[4] = {0x9E3779B97F4A7C15ull, 0xC2B2AE3D27D4EB4Full, 0x165667B19E3779F9ull, 0x27D4EB2F165667C5ull};
  static uint64_t step(uint64_t a, uint64_t w) {
    a ^= w;
    a = a << 29 | a >> 35;
    return a * 0xFF51AFD7ED558CCDull;
  }
  void add(const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    uint64_t w[4];
    for (; n >= 32; n -= 32, p += 32) {
      std::memcpy(w, p, 32);
      for (int i = 0; i < 4; ++i) lane[i] = step(lane[i], w[i]);
    }
    for (; n >= 8; n -= 8, p += 8) {
      std::memcpy(w, p, 8);
      lane[0] = step(lane[0], w[0]);
    }
    uint64_t rest = n;
    for (size_t i = 0; i < n; ++i) rest = rest << 8 | p[i];
    lane[1] = step(lane[1], rest);
  }
  template <typename... T>
  void add_each(const T&... v) {
    (add(&v, sizeof v), ...);
  }
  uint64_t value() const {
    uint64_t h = 0;
    for (uint64_t l : lane) {
      h = step(h, l);
      h ^= h >> 31;
    }
    return h;
  }
};

enum probe_kind : uint32_t { PROBE_POLYLINE = 1, PROBE_CLOSED_POLYLINE, PROBE_POLYGON, PROBE_POINT };

// What the drawing slots read besides the points. Most primitives of a
// routine share it: it is summed up only when it changed.
struct reads {
  const void* surface;
  const void* renderer_surface;
  int32_t width, height, renderer_height;
  uint32_t color;
  float line_width;
  uint32_t line_kind, outline_flag, smoothing;
  uint32_t alpha, normalised;
  float x_scale, y_scale, x_offset, y_offset;
  float matrix[16];
  Kxgl_Box clip, viewport;
  const Kxgl_Line_Style* line_style;
  const Kxgl_Pattern* pattern;
};

struct probe {
  Kxgl_Renderer* renderer = nullptr;
  const Kxgl_Renderer_Ops* ops = nullptr;  // the renderer's own, back after the probe
  uint32_t stamp = 0;
  kxgl_setting outline_setting = 0;
  sum_up sum;
  bool keepable = true;
  Kxgl_Surface* surface = nullptr;  // the one surface drawn on
  reads last{};
  bool any = false;  // `last` holds what a primitive read
  const Kxgl_Line_Style* summed_style = nullptr;
  const Kxgl_Pattern* summed_pattern = nullptr;
};
probe p;
Kxgl_Surface* probed_surface = nullptr;  // of the last probe that can be kept

void add_line_style(const Kxgl_Line_Style* ls) {
  p.sum.add_each(ls->id, ls->bits, ls->kind, ls->run_count, ls->runs, ls->groups, ls->group_count);
}

void add_pattern(const Kxgl_Pattern* pattern) {
  sum_up& h = p.sum;
  h.add_each(pattern->id, pattern->width, pattern->height, pattern->kind, pattern->stipple, pattern->texture);
  if (pattern->kind == KXGL_PATTERN_SOLID || !pattern->data) return;
  size_t bytes = 32 * 2 * sizeof(uint16_t);
  if (pattern->kind != KXGL_PATTERN_STIPPLE) {
    if (pattern->width <= 0 || pattern->height <= 0) return;
    bytes = size_t(pattern->width) * size_t(pattern->height) * 4;
  }
  if (bytes > kMaxPatternBytes) {
    p.keepable = false;
    return;
  }
  h.add(pattern->data, bytes);
}

// What every drawing slot reads; the line style for lines, the pattern for
// polygons.
void add_reads(Kxgl_Renderer* r, Kxgl_Surface* surface, probe_kind kind, bool lines, bool fill) {
  Dc_Surface* s = dc_surface_of(surface);
  const Kxgl_Render_State* st = r->state;
  if (!s || !s->dc || !st || !r->surface) {
    p.keepable = false;
    return;
  }
  if (!p.surface) p.surface = surface;
  // The mask pass draws on a second surface, which a picture does not hold.
  if (p.surface != surface || (s->full_refresh && s->mask_tracking && s->companion)) p.keepable = false;
  // A palette index takes its colour from the palette as it is when drawn,
  // which the sum cannot follow.
  if (st->color & 0xFF000000u) p.keepable = false;
  reads now;
  std::memset(&now, 0, sizeof now);  // padding too: the record is compared and summed as bytes
  now.surface = surface;
  now.renderer_surface = r->surface;
  now.width = surface->width;
  now.height = surface->height;
  now.renderer_height = r->surface->height;
  now.color = st->color;
  now.line_width = st->line_width;
  now.line_kind = st->line_kind;
  now.outline_flag = st->outline_flag;
  now.smoothing = st->smoothing;
  now.alpha = st->alpha;
  now.normalised = st->normalised;
  now.x_scale = st->x_scale;
  now.y_scale = st->y_scale;
  now.x_offset = st->x_offset;
  now.y_offset = st->y_offset;
  if (st->matrix) std::memcpy(now.matrix, st->matrix, sizeof now.matrix);
  if (st->clip) now.clip = *st->clip;
  if (st->viewport) now.viewport = *st->viewport;
  now.line_style = lines ? st->line_style : nullptr;
  now.pattern = fill ? st->fill_pattern : nullptr;
  sum_up& h = p.sum;
  h.add_each(kind);
  if (!p.any || std::memcmp(&now, &p.last, sizeof now) != 0) {
    h.add(&now, sizeof now);
    p.last = now;
    p.any = true;
  }
  // A style or pattern is summed up where it is first used: its record does
  // not change while a routine draws.
  if (now.line_style && now.line_style != p.summed_style) {
    add_line_style(now.line_style);
    p.summed_style = now.line_style;
  }
  if (now.pattern && now.pattern != p.summed_pattern) {
    add_pattern(now.pattern);
    p.summed_pattern = now.pattern;
  }
  h.add_each(r->point_count);
  if (r->points && r->point_count > 0) h.add(r->points + r->point_start, size_t(r->point_count) * sizeof(Kxgl_Point));
}

void probe_polyline(Kxgl_Renderer* r, Kxgl_Surface* surface) { add_reads(r, surface, PROBE_POLYLINE, true, false); }

void probe_closed_polyline(Kxgl_Renderer* r, Kxgl_Surface* surface) {
  add_reads(r, surface, PROBE_CLOSED_POLYLINE, true, false);
}

void probe_polygon(Kxgl_Renderer* r, Kxgl_Surface* surface) { add_reads(r, surface, PROBE_POLYGON, false, true); }

void probe_point(Kxgl_Renderer* r, Kxgl_Surface* surface, float x, float y) {
  add_reads(r, surface, PROBE_POINT, true, false);
  p.sum.add_each(x, y);
}

// Images are too large to sum up each time.
void probe_image(Kxgl_Renderer*, Kxgl_Surface*, float, float, int32_t, int32_t, const void*) { p.keepable = false; }

constexpr Kxgl_Renderer_Ops probe_slots = {
    .draw_polyline = probe_polyline,
    .draw_closed_polyline = probe_closed_polyline,
    .draw_polygon = probe_polygon,
    .draw_point = probe_point,
    .draw_image = probe_image,
};

// The renderer's record with the drawing slots summing up; the last one is
// kept at hand, as a routine after routine probes the same renderer.
const Kxgl_Renderer_Ops* probing_ops(const Kxgl_Renderer_Ops* ops) {
  static const Kxgl_Renderer_Ops* last_ops = nullptr;
  static const Kxgl_Renderer_Ops* last_probing = nullptr;
  if (ops != last_ops) {
    last_probing = kxgl_renderer_ops_derived(ops, &probe_slots);
    last_ops = ops;
  }
  return last_probing;
}

bool dc_probe_begin(Kxgl_Renderer* r) {
  if (p.renderer || !r || !dc_surface_of(r->surface)) return false;
  p = probe{};
  p.renderer = r;
  p.ops = r->ops;
  r->ops = probing_ops(r->ops);
  p.stamp = kxgl_last_stamp();
  p.outline_setting = dc_outline_setting(r);
  p.sum.add_each(p.outline_setting);
  return true;
}

bool dc_probe_end(Kxgl_Renderer* r, uint64_t* sum) {
  if (!r || p.renderer != r) return false;
  r->ops = p.ops;
  p.renderer = nullptr;
  // Anything that drew past the slots (glyph fonts, copies) took a stamp.
  const bool keep =
      p.keepable && p.surface && kxgl_last_stamp() == p.stamp && dc_outline_setting(r) == p.outline_setting;
  probed_surface = keep ? p.surface : nullptr;
  if (sum) *sum = p.sum.value();
  return keep;
}

void dc_picture_free(Kxgl_Picture* picture) {
  auto* d = static_cast<Dc_Picture*>(picture);
  if (!d) return;
  gdi_picture_free(d->pixels);
  delete d;
}

size_t dc_picture_bytes(const Kxgl_Picture* picture) {
  const auto* d = static_cast<const Dc_Picture*>(picture);
  return d ? sizeof *d + gdi_picture_bytes(d->pixels) : 0;
}

Kxgl_Picture* dc_picture_record(Kxgl_Renderer* r, void (*draw)(void*), void* arg) {
  Dc_Surface* s = dc_surface_of(probed_surface);
  if (!r || !s || !s->dc || p.renderer) return nullptr;
  // Recorded whole: the damage would cut the picture down to this redraw.
  const Kxgl_Damage* damage = kxgl_damage();
  Kxgl_Damage saved{};
  if (damage) saved = *damage;
  kxgl_set_damage(nullptr);
  const Kxgl_Rect dirty = s->dirty;
  s->dirty = Kxgl_Rect{};
  Kxgl_Rect tracked{};
  Kxgl_Rect* outer = kxgl_track_boxes(&tracked);
  gdi_picture* pixels = gdi_picture_record(s->dc, draw, arg);
  kxgl_track_boxes(outer);
  const Kxgl_Rect drawn_dirty = s->dirty;
  s->dirty = dirty;
  kxgl_set_damage(damage ? &saved : nullptr);
  if (!pixels) return nullptr;
  auto* d = new (std::nothrow) Dc_Picture{};
  if (!d) {
    gdi_picture_free(pixels);
    return nullptr;
  }
  d->ops = dc_picture_ops_get();
  d->pixels = pixels;
  d->surface = s;
  d->tracked = tracked;
  d->dirty = drawn_dirty;
  return d;
}

// Whether a surface is still one the renderer draws on.
bool renderer_surface(Kxgl_Renderer* r, const Kxgl_Surface* surface) {
  if (!r || !surface) return false;
  if (r->surface == surface || r->current_surface == surface) return true;
  for (const Kxgl_Surface* layer : r->layers)
    if (layer == surface) return true;
  return false;
}

bool dc_picture_show(Kxgl_Renderer* r, const Kxgl_Picture* picture) {
  const auto* d = static_cast<const Dc_Picture*>(picture);
  // A surface that is gone is not followed: the picture is only kept by
  // pointer.
  if (!d || !renderer_surface(r, d->surface)) return false;
  Dc_Surface* s = dc_surface_of(d->surface);
  if (!s || !s->dc) return false;
  gdi_picture_show(s->dc, d->pixels, nullptr);
  // The same bookkeeping as the primitives': their boxes are tracked whatever
  // the damage lets through, and what is dirty stays inside the damage.
  if (d->tracked.valid) kxgl_track_rect(&d->tracked);
  if (d->dirty.valid) {
    Kxgl_Rect dirty = d->dirty;
    kxgl_rect_within_damage(&dirty, kxgl_damage());
    if (dirty.left <= dirty.right && dirty.top <= dirty.bottom) s->add_dirty_rect(s, &dirty);
  }
  s->stamp = kxgl_next_stamp();
  return true;
}

const Kxgl_Picture_Ops dc_picture_ops = {dc_probe_begin, dc_probe_end,    dc_picture_record,
                                         dc_picture_show, dc_picture_free, dc_picture_bytes};

}  // namespace

const Kxgl_Picture_Ops* dc_picture_ops_get() { return &dc_picture_ops; }
