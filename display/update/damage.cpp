#include "display/update/damage.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "display/model/class_record.h"
#include "display/model/crt_record.h"
#include "graphics/kxgl/flat_api.h"

bool KX_damage_recording = false;

namespace {

// Past this many requests in one iteration the whole layer is repainted.
constexpr size_t kMaxRequests = 1024;
// Around every box: what a node draws may reach a pixel or two past the box
// its primitives report (line ends, the right and bottom edges of fills).
constexpr int32_t kPad = 3;
// The first pass reaches this much further: what moves a little between two
// iterations then needs no second pass. A wider lead repaints more every
// iteration than the second passes it spares cost.
constexpr int32_t kLead = 3;
// Past this share of the window a clipped repaint saves little.
constexpr int64_t kMaxDamagePercent = 60;
// Rectangles this close are drawn and shown as one.
constexpr int32_t kMergeGap = 16;

using rect_list = std::vector<Kxgl_Rect>;

struct drawn_box {
  const void* node;
  Kxgl_Rect box;
};

struct damage_state {
  std::vector<const void*> requests;  // since the last redraw
  bool everything = false;  // a CRT asked, or too many asked
  std::vector<const void*> asked;  // the requests this redraw answers
  std::vector<drawn_box> last, current;  // the last recorded redraw, and this one
  bool last_valid = false;
  bool last_overlay = false;  // the last recorded redraw drew the overlay
  const crt_record* last_crt = nullptr;
  Pixel_Rect last_viewport{};
  int32_t last_width = 0, last_height = 0;
  bool uncertain = false;  // something drew what the record cannot follow
  bool limited = false;  // a redraw limited to the damage is drawing
  rect_list first;  // the damage of the first pass
  damage_counts counts{};
};
damage_state d;

// The overlay's entry in the record: drawn over the CRT at every redraw.
const char overlay_key = 0;

bool same_viewport(const Pixel_Rect& a, const Pixel_Rect& b) {
  return a.x1 == b.x1 && a.x2 == b.x2 && a.y1 == b.y1 && a.y2 == b.y2;
}

// Padded and held inside the window; invalid when nothing is left.
Kxgl_Rect padded(Kxgl_Rect r, int32_t pad, int32_t width, int32_t height) {
  if (!r.valid) return r;
  r.left = std::max(r.left - pad, 0);
  r.top = std::max(r.top - pad, 0);
  r.right = std::min(r.right + pad, width - 1);
  r.bottom = std::min(r.bottom + pad, height - 1);
  if (r.left > r.right || r.top > r.bottom) r.valid = 0;
  return r;
}

// The padded boxes the asked nodes (and the overlay) drew in a record.
rect_list boxes_of_asked(const std::vector<drawn_box>& record, const std::vector<const void*>& asked, int32_t pad,
                         int32_t width, int32_t height) {
  rect_list out;
  for (const drawn_box& e : record) {
    if (e.node == &overlay_key || std::binary_search(asked.begin(), asked.end(), e.node)) {
      const Kxgl_Rect r = padded(e.box, pad, width, height);
      if (r.valid) out.push_back(r);
    }
  }
  return out;
}

int64_t area_of(const Kxgl_Rect& r) { return int64_t(r.right - r.left + 1) * (r.bottom - r.top + 1); }

Kxgl_Rect union_of(const Kxgl_Rect& a, const Kxgl_Rect& b) {
  Kxgl_Rect u = a;
  kxgl_rect_union(&u, &b);
  return u;
}

bool near(const Kxgl_Rect& a, const Kxgl_Rect& b) {
  return a.right + kMergeGap >= b.left && b.right + kMergeGap >= a.left && a.bottom + kMergeGap >= b.top &&
         b.bottom + kMergeGap >= a.top;
}

// Rectangles that meet or nearly meet become one, and the list is cut down
// to what the damage holds by joining the pairs that grow least.
void merge(rect_list& rects) {
  for (bool joined = true; joined;) {
    joined = false;
    for (size_t i = 0; i < rects.size() && !joined; i++) {
      for (size_t j = i + 1; j < rects.size(); j++) {
        if (!near(rects[i], rects[j])) continue;
        rects[i] = union_of(rects[i], rects[j]);
        rects.erase(rects.begin() + static_cast<ptrdiff_t>(j));
        joined = true;
        break;
      }
    }
  }
  while (rects.size() > size_t(KXGL_DAMAGE_RECTS)) {
    size_t best_i = 0, best_j = 1;
    int64_t best = INT64_MAX;
    for (size_t i = 0; i < rects.size(); i++) {
      for (size_t j = i + 1; j < rects.size(); j++) {
        const int64_t growth = area_of(union_of(rects[i], rects[j])) - area_of(rects[i]) - area_of(rects[j]);
        if (growth < best) best = growth, best_i = i, best_j = j;
      }
    }
    rects[best_i] = union_of(rects[best_i], rects[best_j]);
    rects.erase(rects.begin() + static_cast<ptrdiff_t>(best_j));
  }
}

Kxgl_Damage damage_of(const rect_list& rects) {
  Kxgl_Damage out{};
  for (const Kxgl_Rect& r : rects) {
    if (out.count == KXGL_DAMAGE_RECTS) break;
    out.rects[out.count++] = r;
  }
  return out;
}

bool contained(const rect_list& outers, const Kxgl_Rect& inner) {
  for (const Kxgl_Rect& o : outers) {
    if (inner.left >= o.left && inner.right <= o.right && inner.top >= o.top && inner.bottom <= o.bottom) return true;
  }
  return false;
}

}  // namespace

void KX_damage_note_request(gnode* node) {
  // Frames and objects are freed with their CRT's request: a pointer kept
  // here is only compared, never followed.
  if (d.everything) return;
  const bool crt = KX_is_object(node) && static_cast<const gobject*>(node)->cls && KX_is_crt(node);
  if (crt || d.requests.size() >= kMaxRequests) {
    d.everything = true;
    d.requests.clear();
    return;
  }
  if (d.requests.empty() || d.requests.back() != node) d.requests.push_back(node);
}

void KX_damage_enter(damage_scope* scope) {
  scope->box = Kxgl_Rect{};
  scope->outer = kxgl_track_boxes(&scope->box);
}

void KX_damage_leave(gnode* node, damage_scope* scope) {
  kxgl_track_boxes(scope->outer);
  if (scope->outer) kxgl_rect_union(scope->outer, &scope->box);
  if (scope->box.valid) d.current.push_back({node, scope->box});
  // User drawing and draw rates draw by their own rules.
  if (node->kind == KX_NODE_USER || node->kind == KX_NODE_PRE_USER || node->kind == KX_NODE_POST_USER ||
      (node->state_flags & KX_RATE_CONTROLLED)) {
    d.uncertain = true;
  }
}

void KX_damage_begin(crt_record* crt, bool whole_layer, bool certain, bool overlay, damage_pass* pass) {
  *pass = damage_pass{};
  d.asked.clear();
  d.asked.swap(d.requests);
  const bool everything = d.everything;
  d.everything = false;
  d.current.clear();
  d.uncertain = false;
  if (!whole_layer || !certain || !kxgl_damage_supported()) {
    d.last_valid = false;
    ++d.counts.whole;
    return;
  }
  int32_t width = 0, height = 0;
  kxgl_get_window_size(&width, &height);
  // An overlay that appears has no box in the record yet.
  const bool same = d.last_valid && d.last_crt == crt && same_viewport(d.last_viewport, crt->viewport) &&
                    d.last_width == width && d.last_height == height && (d.last_overlay || !overlay);
  d.last_overlay = overlay;
  d.last_crt = crt;
  d.last_viewport = crt->viewport;
  d.last_width = width;
  d.last_height = height;
  pass->recording = true;
  KX_damage_recording = true;
  std::sort(d.asked.begin(), d.asked.end());
  if (same && !everything) {
    d.first = boxes_of_asked(d.last, d.asked, kPad + kLead, width, height);
    merge(d.first);
    int64_t area = 0;
    for (const Kxgl_Rect& r : d.first) area += area_of(r);
    if (!d.first.empty() && area * 100 <= kMaxDamagePercent * int64_t(width) * height) {
      pass->limited = true;
      d.limited = true;
      const Kxgl_Damage damage = damage_of(d.first);
      kxgl_set_damage(&damage);
      return;
    }
  }
  ++d.counts.whole;
}

void KX_damage_overlay_begin(damage_scope* scope) {
  if (KX_damage_recording) KX_damage_enter(scope);
}

void KX_damage_overlay_end(damage_scope* scope) {
  if (!KX_damage_recording) return;
  kxgl_track_boxes(scope->outer);
  if (scope->box.valid) d.current.push_back({&overlay_key, scope->box});
}

void KX_damage_end(crt_record* crt, damage_pass* pass, void (*draw_again)(crt_record* crt)) {
  if (!pass->recording) return;
  KX_damage_recording = false;
  kxgl_track_boxes(nullptr);
  if (pass->limited) {
    ++d.counts.limited;
    // Where the asked nodes draw now but the first pass could not reach.
    rect_list outside;
    for (const Kxgl_Rect& r : boxes_of_asked(d.current, d.asked, kPad, d.last_width, d.last_height)) {
      if (!contained(d.first, r)) outside.push_back(r);
    }
    if (!outside.empty()) {
      ++d.counts.second_passes;
      merge(outside);
      // A request made while drawing may have changed more than the record
      // knows: then everything is drawn and shown again.
      const bool known = d.requests.empty() && !d.everything;
      d.limited = known;
      const Kxgl_Damage second = damage_of(outside);
      kxgl_set_damage(known ? &second : nullptr);
      draw_again(crt);
      if (known) {
        // Shown: both passes' damage.
        rect_list both = d.first;
        both.insert(both.end(), outside.begin(), outside.end());
        merge(both);
        const Kxgl_Damage shown = damage_of(both);
        kxgl_set_damage(&shown);
      }
    } else {
      const Kxgl_Damage shown = damage_of(d.first);
      kxgl_set_damage(&shown);
    }
  }
  d.limited = false;
  d.last.swap(d.current);
  d.current.clear();
  d.last_valid = !d.uncertain;
}

bool KX_damage_node_unchanged(const gnode* node) {
  if (!d.limited || d.everything) return false;
  for (const gnode* n = node; n; n = n->parent) {
    const void* key = n;
    if (std::binary_search(d.asked.begin(), d.asked.end(), key)) return false;
    // Asked while this redraw draws: it may have changed already.
    if (std::find(d.requests.begin(), d.requests.end(), key) != d.requests.end()) return false;
  }
  return true;
}

void KX_damage_finish() {
  if (kxgl_damage()) kxgl_set_damage(nullptr);
}

void KX_damage_forget() {
  d.limited = false;
  d.last_valid = false;
  d.last.clear();
  d.requests.clear();
  d.everything = false;
}

damage_counts KX_damage_counts() { return d.counts; }
