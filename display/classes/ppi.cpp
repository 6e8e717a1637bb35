#include "display/classes/ppi_private.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "display/classes/instrument.h"
#include "display/frames/crt.h"
#include "display/model/frame_instance.h"
#include "display/model/frame_template.h"
#include "display/frames/frames.h"
#include "display/model/class_record.h"
#include "display/model/geometry.h"
#include "display/model/node_tree.h"
#include "display/model/object_services.h"
#include "display/model/attr_override.h"
#include "display/plugs/plugs.h"
#include "display/update/redraw.h"
#include "display/update/update_state.h"
#include "graphics/gil/gil.h"
#include "graphics/kxgl/flat_api.h"
#include "graphics/kxgl/settings.h"
#include "support/util/msg.h"

ppi_list_node* KX_ppi_list = nullptr;

namespace {

enum ppi_plug : int32_t {
  kSweepRatePlug = 0,
  kRotationPlug = 1,
  kPositionXPlug = 2,
  kPositionYPlug = 3,
  kRangeXPlug = 4,
  kRangeYPlug = 5,
  kSelectPlug = 6,
  kKeyPlug = 7,
  kTransmitRangePlug = 8,
};

constexpr int32_t kTurn = 3600;
constexpr int32_t kDefaultSectors = 40;
constexpr int32_t kMaxSectors = 360;

// Read from the environment once per run and shared by every PPI's mask.
int32_t mask_sectors = kDefaultSectors;
int32_t sector_angle = kTurn / kDefaultSectors;
bool mask_environment_unread = true;

ppi_record* ppi_of(gnode* node) {
  return KX_class_code(node) == KX_CLASS_PPI ? static_cast<ppi_record*>(node) : nullptr;
}

// The PPI that holds a target frame, or null when the frame is none.
ppi_record* owner_of(frame_instance* frame) {
  if (!frame || !frame->ppi_target) return nullptr;
  ppi_record* ppi = ppi_of(KX_get_gnode_parent(frame));
  return ppi && ppi->descriptor ? ppi : nullptr;
}

ppi_target* target_of(frame_instance* frame) { return static_cast<ppi_target*>(frame->ppi_target); }

int32_t level_count(const ppi_record* ppi) {
  const int32_t n = ppi->descriptor ? ppi->descriptor->level_count : 0;
  return n < 0 ? 0 : (n > KX_PPI_MAX_LEVELS ? KX_PPI_MAX_LEVELS : n);
}

int32_t row_linestyle(const gobject* o, int32_t row) {
  const auto* f = static_cast<const frame_instance*>(o->frame);
  const frame_desc* fd = f ? KX_frame_description(f) : nullptr;
  const frame_template* t = fd ? fd->tmpl : nullptr;
  if (!t || !t->linestyles || row < 0 || row >= t->linestyle_count) return -1;
  return t->linestyles[row].linestyle_index;
}

void select_frame_layer(const ppi_record* ppi) {
  if (const auto* f = static_cast<const frame_instance*>(ppi->frame)) KX_select_layer(f->layers[1]);
}

void show_level(ppi_record* ppi, frame_instance* frame, int32_t level) {
  const int32_t color = KX_frame_row_color(ppi, ppi->descriptor->level_colors[level]);
  KX_set_obj_flex_color(frame, color);
  KX_set_obj_flex_pen_color(frame, color);
}

// Microseconds from the last sweep advance to this iteration, never negative
// and saturated at what an int32_t holds.
int32_t elapsed_since(const time_val& last) {
  const int64_t us = (static_cast<int64_t>(KX_iteration_time.sec) - last.sec) * 1000000 +
                     (static_cast<int64_t>(KX_iteration_time.usec) - last.usec);
  if (us <= 0) return 0;
  return us > INT32_MAX ? INT32_MAX : static_cast<int32_t>(us);
}

int32_t decay_period_of(float rate) {
  // No rate, or a rate that is no number, means no fading at all.
  if (!(rate > 0.0f)) return 0;
  const double period = 1000000.0 / rate;
  if (period >= INT32_MAX) return INT32_MAX;
  return period < 1.0 ? 1 : static_cast<int32_t>(period);
}

void install_hooks() { KX_add_frame_unload_listener(KX_ppi_forget_frame); }

bool hit_linear(const ppi_record* ppi, float v) {
  const float cur = ppi->radius, prev = ppi->previous_radius;
  if (cur >= prev) return prev < v && v <= cur;
  return v < cur || (prev < v && v < ppi->scan_length);
}

bool hit_rotating(const ppi_record* ppi, int32_t v) {
  const int32_t cur = ppi->azimuth, prev = ppi->previous_azimuth;
  if (ppi->descriptor->direction == 1) {
    if (cur >= prev) return prev < v && v <= cur;
    return v < cur || v > prev;
  }
  if (cur <= prev) return cur <= v && v < prev;
  return v > cur || v < prev;
}

void fade_target(ppi_record* ppi, frame_instance* frame, int32_t elapsed) {
  ppi_target* t = target_of(frame);
  const int64_t time = static_cast<int64_t>(t->fade_time) + elapsed;
  t->fade_time = time > INT32_MAX ? INT32_MAX : static_cast<int32_t>(time);
  if (ppi->decay_period <= 0) return;
  const int32_t steps = t->fade_time / ppi->decay_period;
  if (steps > 0) {
    const int32_t count = level_count(ppi);
    // A hidden target stays at the end of the levels however long it fades.
    t->level = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(t->level) + steps, count));
    if (t->level < count) {
      show_level(ppi, frame, t->level);
    } else {
      KX_set_gnode_visible(frame, 0);
    }
  }
  t->fade_time %= ppi->decay_period;
}

void read_mask_environment() {
  mask_environment_unread = false;
  const char* text = getenv("MASK_NUM");
  if (!text) return;
  char* end = nullptr;
  const long n = strtol(text, &end, 10);
  // Fewer than two sectors cannot cover anything: such a value, or one that
  // is no number, keeps the default.
  if (end == text || *end != '\0' || n < 2) return;
  int32_t count = n > kMaxSectors ? kMaxSectors : static_cast<int32_t>(n);
  count -= count % 2;
  mask_sectors = count;
  sector_angle = kTurn / count;
}

// Cuts the mask's area on one side of the x axis into strips: chain holds
// the m + 1 vertices of the inscribed polygon on that side, in order, and
// edge is the square's side it lies against (r above, -r below). Each chain
// edge gives the rows it spans: a small piece between the edge and the
// vertical through its outer end, and a rectangle from there out to the x of
// the chain's end on its side of the extreme vertex. One rectangle covers
// the rest out to the square's side. Returns the pieces written.
int32_t cut_strips(const float* chain, int32_t m, float edge, float* out) {
  int32_t extreme = 0;
  for (int32_t k = 1; k <= m; ++k) {
    if (edge * chain[2 * k + 1] > edge * chain[2 * extreme + 1]) extreme = k;
  }
  const float first_x = chain[0], last_x = chain[2 * m], top = chain[2 * extreme + 1];
  int32_t n = 0;
  auto piece = [&](float ax, float ay, float bx, float by, float cx, float cy, float dx, float dy) {
    float* q = out + 8 * n++;
    q[0] = ax, q[1] = ay, q[2] = bx, q[3] = by, q[4] = cx, q[5] = cy, q[6] = dx, q[7] = dy;
  };
  for (int32_t k = 0; k < m; ++k) {
    const float ax = chain[2 * k], ay = chain[2 * k + 1], bx = chain[2 * k + 2], by = chain[2 * k + 3];
    if (ay == by) continue;
    const float x = k < extreme ? first_x : last_x;
    const float outer = x >= std::fmax(ax, bx) ? std::fmax(ax, bx) : std::fmin(ax, bx);
    if (ax != bx) piece(ax, ay, bx, by, outer, by, outer, ay);
    if (outer != x) piece(outer, ay, x, ay, x, by, outer, by);
  }
  if (top != edge) piece(first_x, top, last_x, top, last_x, edge, first_x, edge);
  return n;
}

// The polygon's vertices in order, as the quads' inner edges run: the upper
// chain from vertex 0 to vertex count / 2, the lower one on to the last
// vertex and back to vertex 0.
void build_strips(ppi_record* ppi, const float* quads, int32_t count, float r) {
  const int32_t half = count / 2;
  const size_t most = 2 * static_cast<size_t>(count) + 2;
  auto* strips = static_cast<float*>(KX_frame_alloc(ppi->frame, sizeof(float) * 8 * most));
  if (!strips) return;
  std::vector<float> chain(2 * static_cast<size_t>(count + 1));
  // Vertex i is the first inner point of quad i; the closing vertex is the
  // last quad's second.
  for (int32_t i = 0; i < count; ++i) chain[2 * i] = quads[8 * i], chain[2 * i + 1] = quads[8 * i + 1];
  chain[2 * count] = quads[8 * (count - 1) + 2], chain[2 * count + 1] = quads[8 * (count - 1) + 3];
  int32_t n = cut_strips(chain.data(), half, r, strips);
  n += cut_strips(chain.data() + 2 * half, count - half, -r, strips + 8 * n);
  ppi->mask_strips = strips;
  ppi->mask_strip_count = n;
  // Each half: its chain, then up (or down) to the square's side and along
  // it back over the chain's first point.
  const int32_t counts[2] = {half + 3, count - half + 3};
  auto* halves = static_cast<float*>(KX_frame_alloc(ppi->frame, sizeof(float) * 2 * static_cast<size_t>(count + 6)));
  if (!halves) return;
  float* out = halves;
  for (int32_t side = 0; side < 2; ++side) {
    const float* from = chain.data() + (side == 0 ? 0 : 2 * half);
    const int32_t m = counts[side] - 3;
    const float edge = side == 0 ? r : -r;
    for (int32_t k = 0; k <= m; ++k) *out++ = from[2 * k], *out++ = from[2 * k + 1];
    *out++ = from[2 * m], *out++ = edge;
    *out++ = from[0], *out++ = edge;
  }
  ppi->mask_halves = halves;
  ppi->mask_half_counts[0] = counts[0];
  ppi->mask_half_counts[1] = counts[1];
}

}  // namespace

const uint32_t KX_ppi_instance_size = sizeof(ppi_record);

ppi_list_node* KX_ppi_init(gobject* object, const ppi_descriptor* descriptor) {
  auto* ppi = static_cast<ppi_record*>(object);
  if (!ppi || !descriptor) return nullptr;
  ppi->descriptor = descriptor;
  ppi->cls = &KX_ppi_class;
  ppi->draw = KX_ppi_draw;
  ppi->transmit_range = descriptor->transmit_range;
  ppi->sweep_rate = 0.0f;
  KX_set_ppi_sweep_rate(ppi, descriptor->sweep_rate);
  ppi->last_update = KX_iteration_time;
  ppi->azimuth = ppi->previous_azimuth = 0;
  ppi->radius = ppi->previous_radius = 0.0f;
  ppi->scan_scale = ppi->scan_length = 0.0f;
  ppi->mask_quads = nullptr;
  ppi->mask_strips = nullptr;
  ppi->mask_strip_count = 0;
  ppi->mask_halves = nullptr;
  ppi->mask_half_counts[0] = ppi->mask_half_counts[1] = 0;
  ppi->decay_period = decay_period_of(descriptor->decay_rate);
  if (descriptor->sweep_type == KX_PPI_LINEAR_SCAN) KX_update_ppi_scan_scale(ppi);
  if (descriptor->mask) KX_ppi_build_mask(ppi);
  install_hooks();
  auto* node = static_cast<ppi_list_node*>(KX_frame_alloc(ppi->frame, sizeof(ppi_list_node)));
  if (!node) return nullptr;
  node->ppi = ppi;
  node->next = KX_ppi_list;
  KX_ppi_list = node;
  return node;
}

void KX_ppi_draw(gnode* node) {
  auto* ppi = static_cast<ppi_record*>(node);
  KX_crt_draw(ppi);
  if (!ppi->descriptor) return;
  const int32_t elapsed = elapsed_since(ppi->last_update);
  // Mask and sweep lie in the PPI's own coordinates, inside its viewport.
  const bool inside = ppi->viewport_valid != 0;
  if (inside) KX_prim_begin_viewport(&ppi->viewport, &ppi->saved_matrix);
  if (ppi->descriptor->mask) KX_ppi_draw_mask(ppi);
  KX_ppi_advance_sweep(ppi, elapsed);
  if (inside) KX_prim_end_viewport();
  KX_for_each_ppi_target(ppi, elapsed, KX_ppi_paint_target);
}

void KX_ppi_advance_sweep(ppi_record* ppi, int32_t elapsed) {
  const ppi_descriptor* d = ppi ? ppi->descriptor : nullptr;
  if (!d) return;
  select_frame_layer(ppi);
  const int32_t color = KX_frame_row_color(ppi, d->sweep_color);
  if (color >= 0) KX_set_pen_color(static_cast<int16_t>(color));
  const int32_t style = row_linestyle(ppi, d->sweep_linestyle);
  if (style >= 0) KX_set_pen_linestyle(style);
  const double t = elapsed / 1000000.0 * ppi->sweep_rate;
  if (d->sweep_type == KX_PPI_LINEAR_SCAN) {
    // Whole scans in one advance change nothing: only the part of a scan
    // beyond them moves the ring.
    const double advance = ppi->scan_length > 0.0f ? std::fmod(t * ppi->scan_length, ppi->scan_length) : 0.0;
    float radius = static_cast<float>(advance + ppi->radius);
    if (radius > ppi->scan_length) radius -= ppi->scan_length;
    ppi->previous_radius = ppi->radius;
    ppi->radius = radius;
    if (radius < d->sweep_length) {
      KX_prim_push_matrix();
      KX_prim_draw_circle(d->origin_x, d->origin_y, radius);
      KX_prim_pop_matrix();
    }
  } else {
    // Whole turns are dropped before the step meets 16 bits, so that a long
    // iteration never wraps it into a wrong angle.
    const auto step = static_cast<int32_t>(std::trunc(std::fmod(t * kTurn, static_cast<double>(kTurn))));
    int32_t azimuth = ppi->azimuth;
    if (d->direction == 1) {
      azimuth += step;
      if (azimuth > kTurn) azimuth %= kTurn;
    } else {
      azimuth -= step;
      if (azimuth < 0) azimuth += kTurn;
    }
    ppi->previous_azimuth = ppi->azimuth;
    ppi->azimuth = static_cast<int16_t>(azimuth);
    // A line of no finite place or length is not drawn.
    const float end_x = d->origin_x + d->sweep_length;
    if (std::isfinite(end_x) && std::isfinite(d->origin_y)) {
      KX_prim_push_matrix();
      KX_prim_rotate(ppi->azimuth);
      KX_prim_draw_line(d->origin_x, d->origin_y, end_x, d->origin_y);
      KX_prim_pop_matrix();
    }
  }
  ppi->last_update = KX_iteration_time;
}

void KX_ppi_paint_target(frame_instance* frame, int32_t elapsed) {
  ppi_record* ppi = owner_of(frame);
  if (!ppi) return;
  ppi_target* t = target_of(frame);
  const bool hit = ppi->descriptor->sweep_type == KX_PPI_LINEAR_SCAN ? hit_linear(ppi, t->range)
                                                                     : hit_rotating(ppi, t->azimuth);
  if (!hit) {
    fade_target(ppi, frame, elapsed);
    return;
  }
  if (t->set_level >= 0 && t->set_level < level_count(ppi)) {
    KX_set_gnode_visible(frame, 1);
    t->level = t->set_level;
    show_level(ppi, frame, t->level);
  } else {
    KX_set_gnode_visible(frame, 0);
  }
  t->fade_time = 0;
  frame->frame_transform = t->saved;
  KX_set_gnode_dirty(frame, KX_REDRAW_FULL_UPDATE);
}

void KX_for_each_ppi_target(ppi_record* ppi, int32_t argument, void (*function)(frame_instance*, int32_t)) {
  if (!ppi || !function) return;
  for (const frame_list* list : {&ppi->icons, &ppi->maps}) {
    for (frame_instance* f = list->tail; f;) {
      auto* previous = static_cast<frame_instance*>(f->previous);
      if (f->ppi_target) function(f, argument);
      f = previous;
    }
  }
}

void KX_ppi_add_target(frame_instance* frame) {
  if (!frame) return;
  auto* t = static_cast<ppi_target*>(KX_frame_alloc(frame, sizeof(ppi_target)));
  if (!t) return;
  *t = ppi_target{};
  KX_set_gnode_visible(frame, 0);
  t->saved = frame->frame_transform;
  frame->ppi_target = t;
  KX_ppi_locate_target(frame, 0);
}

void KX_ppi_locate_target(frame_instance* frame, int32_t) {
  ppi_record* ppi = owner_of(frame);
  if (!ppi) return;
  const crt_desc* d = KX_crt_description(ppi);
  if (!d) return;
  ppi_target* t = target_of(frame);
  // A view of no extent puts every target on its centre line.
  const float fx = ppi->range_x != 0.0f ? d->range_x / ppi->range_x : 0.0f;
  const float fy = ppi->range_y != 0.0f ? d->range_y / ppi->range_y : 0.0f;
  const double dx = (static_cast<double>(d->head.origin_x) - ppi->world_x + t->saved.x) * fx;
  const double dy = (static_cast<double>(d->head.origin_y) - ppi->world_y + t->saved.y) * fy;
  if (ppi->descriptor->sweep_type == KX_PPI_LINEAR_SCAN) {
    t->range = static_cast<float>(std::sqrt(dx * dx + dy * dy));
    return;
  }
  if ((dx == 0 && dy == 0) || !std::isfinite(dx) || !std::isfinite(dy)) {
    t->azimuth = 0;
    return;
  }
  auto a = static_cast<int32_t>(std::trunc(std::atan2(dy, dx) * 572.9577952383886));
  if (a < 0) a += kTurn;
  if (a >= kTurn) a -= kTurn;
  // The view may be turned either way: the azimuth stays within one turn.
  t->azimuth = static_cast<int16_t>(((a + ppi->rotation) % kTurn + kTurn) % kTurn);
}

void KX_set_target_intensity(frame_instance* frame, int32_t level) {
  if (!frame) return;
  ppi_record* ppi = ppi_of(KX_get_enclosing_crt(frame));
  if (!ppi) {
    KX_MSG_ERROR(22, 9, "Run Error: Frame <%s> is not a target frame\n", frame->name ? frame->name : "");
    return;
  }
  if (!frame->ppi_target || !ppi->descriptor) return;
  target_of(frame)->set_level = level >= 1 && level <= level_count(ppi) ? level - 1 : -1;
}

void KX_update_ppi_scan_scale(ppi_record* ppi) {
  if (!ppi) return;
  const float half = ppi->range_x / 2.0f;
  ppi->scan_scale = half != 0.0f ? ppi->transmit_range / half : 0.0f;
  const crt_desc* d = KX_crt_description(ppi);
  ppi->scan_length = d ? (d->design[1] - d->design[0]) * ppi->scan_scale / 2.0f : 0.0f;
  if (!std::isfinite(ppi->scan_length)) ppi->scan_length = 0.0f;
}

void KX_set_ppi_sweep_rate(gobject* object, float rate) {
  auto* ppi = static_cast<ppi_record*>(object);
  if (!ppi || std::isnan(rate)) return;
  // An endless rate has no place within a turn: it stands for none.
  ppi->sweep_rate = rate > 0.0f && std::isfinite(rate) ? rate : 0.0f;
}

void KX_set_ppi_transmit_range(gobject* object, float range) {
  auto* ppi = static_cast<ppi_record*>(object);
  if (!ppi || !ppi->descriptor || ppi->descriptor->sweep_type != KX_PPI_LINEAR_SCAN || !std::isfinite(range)) return;
  ppi->transmit_range = range;
  KX_update_ppi_scan_scale(ppi);
}

void KX_ppi_drive_view(gobject* object, uint32_t mask, float rotation, float range_x, float range_y, float x,
                       float y) {
  auto* ppi = static_cast<ppi_record*>(object);
  KX_drive_crt(ppi, mask, rotation, range_x, range_y, x, y);
  const bool ranges_moved = (mask & (KX_DRIVE_RANGE_X | KX_DRIVE_RANGE_Y)) != 0;
  if (ranges_moved && ppi->descriptor && ppi->descriptor->sweep_type == KX_PPI_LINEAR_SCAN) {
    KX_update_ppi_scan_scale(ppi);
  }
  KX_for_each_ppi_target(ppi, 0, KX_ppi_locate_target);
}

ppi_view KX_ppi_get_view(const gobject* object) {
  const auto* ppi = static_cast<const ppi_record*>(object);
  return {.transmit_range = ppi->transmit_range,
          .sweep_rate = ppi->sweep_rate,
          .scan_scale = ppi->scan_scale,
          .scan_length = ppi->scan_length};
}

ppi_target_view KX_ppi_get_target(const frame_instance* frame) {
  const auto* t = frame ? static_cast<const ppi_target*>(frame->ppi_target) : nullptr;
  if (!t) return {};
  return {.level = t->level, .set_level = t->set_level, .range = t->range, .azimuth = t->azimuth};
}

void KX_ppi_build_mask(ppi_record* ppi) {
  if (!ppi || !ppi->descriptor) return;
  if (mask_environment_unread) read_mask_environment();
  const int32_t count = mask_sectors;
  const float r = ppi->descriptor->sweep_length;
  // A length that is no finite number has no square to cover.
  if (!std::isfinite(r)) return;
  auto* quads = static_cast<float*>(KX_frame_alloc(ppi->frame, sizeof(float) * 8 * static_cast<size_t>(count)));
  if (!quads) return;
  const int32_t half = count / 2;
  for (int32_t i = 0; i < count; ++i) {
    float s0, c0, s1, c1;
    KX_sin_cos(i * sector_angle, &s0, &c0);
    // The last sector closes on the first point.
    KX_sin_cos(i + 1 < count ? (i + 1) * sector_angle : 0, &s1, &c1);
    const float side = i < half ? r : -r;
    float* q = quads + 8 * i;
    q[0] = r * c0, q[1] = r * s0;
    q[2] = r * c1, q[3] = r * s1;
    q[4] = r * c1, q[5] = side;
    q[6] = r * c0, q[7] = side;
  }
  ppi->mask_quads = quads;
  build_strips(ppi, quads, count, r);
}

void KX_ppi_draw_mask(ppi_record* ppi) {
  if (!ppi || (!ppi->mask_quads && !ppi->mask_strips)) return;
  select_frame_layer(ppi);
  const int32_t color = KX_frame_row_color(ppi, ppi->descriptor->mask_color);
  if (color >= 0) KX_set_fill_color(static_cast<int16_t>(color));
  KX_use_solid_texture(0);
  KX_prim_push_matrix();
  if (ppi->mask_halves && kxgl_get_setting(KXGL_KEY_QUAD_SPLIT) != 1) {
    // Two fills in place of hundreds: most of a mask's cost is per fill.
    KX_prim_fill_polygon(ppi->mask_half_counts[0], ppi->mask_halves);
    KX_prim_fill_polygon(ppi->mask_half_counts[1], ppi->mask_halves + 2 * ppi->mask_half_counts[0]);
  } else if (ppi->mask_strips) {
    for (int32_t i = 0; i < ppi->mask_strip_count; ++i) KX_prim_fill_polygon4(ppi->mask_strips + 8 * i);
  } else {
    for (int32_t i = 0; i < mask_sectors; ++i) KX_prim_fill_polygon4(ppi->mask_quads + 8 * i);
  }
  KX_prim_pop_matrix();
}

void KX_update_ppis() {
  for (ppi_list_node* n = KX_ppi_list; n; n = n->next) {
    KX_set_gnode_dirty(n->ppi, KX_REDRAW_FULL_UPDATE);
    if (gobject* crt = KX_get_enclosing_crt(n->ppi->frame)) KX_set_gnode_dirty(crt, KX_REDRAW_FULL_UPDATE);
  }
}

void KX_ppi_forget_frame(frame_instance* frame) {
  for (ppi_list_node** link = &KX_ppi_list; *link;) {
    if ((*link)->ppi->frame == frame) {
      *link = (*link)->next;
    } else {
      link = &(*link)->next;
    }
  }
}

void KX_ppi_receive_plugs(gobject* object) {
  auto* ppi = static_cast<ppi_record*>(object);
  Plug_Record* plugs = ppi->plugs;
  if (!plugs) return;
  const int32_t stamp = plugs->last_receive_iteration;
  bool view_changed = false;
  for (Plug_Entry* e = plugs->receive_entries; e; e = e->next) {
    if (e->plug < 0) continue;
    float v = 0;
    switch (e->plug) {
      case kSweepRatePlug:
        if (KX_plug_read_float(e, stamp, &v) == KX_PLUG_READ) KX_set_ppi_sweep_rate(ppi, v);
        break;
      case kRotationPlug:
      case kPositionXPlug:
      case kPositionYPlug:
      case kRangeXPlug:
      case kRangeYPlug: {
        // A view value that is no finite number would turn the view to 0 or
        // put an endless window into the drawing: it changes nothing.
        if (KX_plug_read_float(e, stamp, &v) != KX_PLUG_READ || !std::isfinite(v)) break;
        switch (e->plug) {
          case kRotationPlug:
            KX_drive_crt(ppi, KX_DRIVE_ROTATION, KX_degrees_to_tenths(v), 0, 0, 0, 0);
            break;
          case kPositionXPlug:
            KX_drive_crt(ppi, KX_DRIVE_POSITION_X, 0, 0, 0, v, 0);
            break;
          case kPositionYPlug:
            KX_drive_crt(ppi, KX_DRIVE_POSITION_Y, 0, 0, 0, 0, v);
            break;
          case kRangeXPlug:
            KX_drive_crt(ppi, KX_DRIVE_RANGE_X, 0, v, 0, 0, 0);
            break;
          default:
            KX_drive_crt(ppi, KX_DRIVE_RANGE_Y, 0, 0, v, 0, 0);
            break;
        }
        view_changed = true;
        break;
      }
      case kSelectPlug:
        KX_crt_read_select_plug(ppi, e, stamp);
        break;
      case kKeyPlug:
        KX_crt_read_key_plug(ppi, e, stamp);
        break;
      case kTransmitRangePlug:
        if (KX_plug_read_float(e, stamp, &v) == KX_PLUG_READ) KX_set_ppi_transmit_range(ppi, v);
        break;
      default:
        KX_MSG_ERROR(22, 10, "Run Error: Unknown PPI plug id %d\n", e->plug);
        break;
    }
  }
  if (view_changed) KX_for_each_ppi_target(ppi, 0, KX_ppi_locate_target);
}

int32_t KX_ppi_mask_sectors() { return mask_sectors; }

void KX_ppi_reset_for_tests() {
  KX_ppi_list = nullptr;
  mask_sectors = kDefaultSectors;
  sector_angle = kTurn / kDefaultSectors;
  mask_environment_unread = true;
}

namespace {
const int32_t ppi_plug_directions[10] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

const Pixel_Rect* viewport_of(gobject* ppi, const gnode* child) {
  if (child->kind == KX_NODE_PRE_USER || child->kind == KX_NODE_POST_USER || KX_class_code(child) == KX_CLASS_FRAME) {
    return &static_cast<crt_record*>(ppi)->viewport;
  }
  return nullptr;
}
}  // namespace

const class_record KX_ppi_class = {
    .class_code = KX_CLASS_PPI,
    .class_name = "PPI",
    .own_viewport = 1,
    .plug_count = 10,
    .plug_directions = ppi_plug_directions,
    .receive_plugs = KX_ppi_receive_plugs,
    .draw = KX_ppi_draw,
    // The sweep and the mask draw on the frame's layer 1 whatever the frames
    // shown use.
    .flags = KX_CLASS_HOLDS_NAMES | KX_CLASS_HELP_PICKS | KX_CLASS_DRAWS_ON_LAYER | KX_CLASS_IS_CRT |
             KX_CLASS_TAKES_TARGETS,
    .input_code = 28,  // P_PPI
    .message_name = "PPI",
    .found_as = KX_CLASS_CRT,
    .clip_viewport = viewport_of,
};
