#include "display/update/static_pictures.h"

#include <unordered_map>

#include "display/update/damage.h"
#include "graphics/kxgl/picture.h"

namespace {

// Past this the pictures kept take no more memory: further nodes are drawn.
constexpr size_t kMaxBytes = size_t(64) << 20;
// A node whose drawing changed this often is drawn from then on, unless it
// showed the same picture this many times in a row since its last change
// (a window resized now and then, a colour changed).
constexpr int kMaxChanges = 3;
constexpr int kShowsThatForgive = 100;

struct entry {
  uint64_t sum = 0;
  bool seen = false;
  bool given_up = false;
  // The node drew itself without a probe since its picture was last found
  // the same: only a probe may show the picture again.
  bool unproved = false;
  int changes = 0;
  int shows = 0;  // in a row, since the last change
  Kxgl_Picture* picture = nullptr;
};

void drop(entry& e);

struct pictures {
  ~pictures() {
    for (auto& [node, e] : entries) drop(e);
  }
  bool on = true;
  // Keyed by node; a node freed and another made at its place finds an
  // entry whose sum only matches when it draws the very same.
  std::unordered_map<const gnode*, entry> entries;
  size_t bytes = 0;
  static_picture_counts counts{};
};
pictures k;

void draw_node(void* node) {
  auto* n = static_cast<gnode*>(node);
  n->draw(n);
}

void drop(entry& e) {
  if (!e.picture) return;
  k.bytes -= kxgl_picture_bytes(e.picture);
  kxgl_picture_free(e.picture);
  e.picture = nullptr;
}

void draw(gnode* n) {
  ++k.counts.drawn;
  n->draw(n);
}

// False when the picture's surface is gone: the picture is dropped.
bool show(entry& e) {
  if (!kxgl_picture_show(e.picture)) {
    drop(e);
    e.seen = false;
    return false;
  }
  ++k.counts.shown;
  if (++e.shows >= kShowsThatForgive) e.changes = 0;
  return true;
}

void give_up(entry& e, gnode* n) {
  drop(e);
  e.given_up = true;
  draw(n);
}

}  // namespace

void KX_draw_static_node(gnode* n) {
  if (!n->draw) return;
  if (!k.on) {
    if (auto found = k.entries.find(n); found != k.entries.end()) found->second.unproved = true;
    draw(n);
    return;
  }
  entry& e = k.entries[n];
  // What the damage takes as unchanged needs no probe.
  if (e.picture && !e.unproved && KX_damage_node_unchanged(n) && show(e)) return;
  if (e.given_up || !kxgl_probe_begin()) {
    e.unproved = true;
    draw(n);
    return;
  }
  e.unproved = false;
  n->draw(n);
  uint64_t sum = 0;
  if (!kxgl_probe_end(&sum)) {
    give_up(e, n);
    return;
  }
  if (e.picture && e.sum == sum && show(e)) return;
  if (!e.picture && e.seen && e.sum == sum && k.bytes < kMaxBytes) {
    e.picture = kxgl_picture_record(draw_node, n);
    if (!e.picture) {
      give_up(e, n);
      return;
    }
    ++k.counts.recorded;
    k.bytes += kxgl_picture_bytes(e.picture);
    e.shows = 0;
    if (show(e)) return;
    draw(n);
    return;
  }
  if (e.seen && e.sum != sum && ++e.changes >= kMaxChanges) {
    give_up(e, n);
    return;
  }
  drop(e);
  e.seen = true;
  e.sum = sum;
  draw(n);
}

void KX_set_static_pictures(bool on) { k.on = on; }

void KX_forget_static_pictures() {
  for (auto& [node, e] : k.entries) drop(e);
  k.entries.clear();
  k.bytes = 0;
}

static_picture_counts KX_static_picture_counts() { return k.counts; }
