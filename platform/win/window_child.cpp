// Child rectangles: the requests of other threads, kept under one lock and
// carried out on the GUI thread, which alone may touch the window system.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

#include "platform/win/window_internal.h"

// Each child holds two copies of its state. The fields up to gone are the requested state, which
// any thread writes under children_mutex. shown_place and shown are the state as last drawn, and
// only win_child_apply sets them, also under the lock.
struct win_child {
  win_window* parent;
  // As asked for.
  win_rect place;
  bool visible = false;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB, top row first
  int picture_width = 0, picture_height = 0;
  // Set by both move and show. It tells win_child_apply to copy place and visible into shown_place
  // and shown.
  bool place_changed = false;
  bool picture_changed = false;
  // Set by win_child_destroy. The object is deleted only by win_child_apply, so the pointer stays
  // usable until that runs.
  bool gone = false;
  // As the GUI thread last drew it.
  win_rect shown_place{};
  bool shown = false;
};

namespace {

std::mutex children_mutex;
// Owns every win_child. Entries are erased and deleted only in win_child_apply.
std::vector<win_child*> children;  // guarded by children_mutex
// Called by win_child_apply without the lock held. A true result means the presenter showed the
// window itself, so the direct drawing is skipped.
win_children_presenter children_presenter = nullptr;  // GUI thread

// arg points at a value on the caller's stack. It is read only inside change, under the lock,
// while the caller is still waiting. The loop is woken only after the lock is released.
void request(win_child* child, void (*change)(win_child*, const void*), const void* arg) {
  {
    std::lock_guard<std::mutex> lock(children_mutex);
    change(child, arg);
  }
  win_wake_loop();
}

// The intersection of a and b. The result can be empty, which empty() detects.
win_rect clip_to(const win_rect& a, const win_rect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

bool empty(const win_rect& r) { return r.left >= r.right || r.top >= r.bottom; }

// With shown_place {10,8,30,18} and clip {0,0,15,10}, area is {10,8,15,10}. A child never painted
// passes null pixels, and the back-end fills it white.
void draw(win_child* c, const win_rect& clip, bool show) {
  const win_rect area = clip_to(c->shown_place, clip);
  if (empty(area)) return;
  win_backend_draw_child(c->parent, c->shown_place, c->pixels.empty() ? nullptr : c->pixels.data(),
                         c->picture_width, c->picture_height, area, show);
}

// Leaves any rectangle within plus or minus 2^30 whole; the back-end clips again to the surface.
const win_rect everywhere{-(1 << 30), -(1 << 30), 1 << 30, 1 << 30};

// A size the rectangle's right and bottom edges can hold.
bool fits(int x, int y, int width, int height) {
  // Negative x and y are allowed: INT_MIN + INT_MAX = -1 fits. y = INT_MAX-5 with height 10
  // overflows and is refused.
  return width >= 0 && height >= 0 && int64_t(x) + width <= INT_MAX && int64_t(y) + height <= INT_MAX;
}

}  // namespace

// The new child is hidden and has no flags set, so nothing will draw it until it is shown. Nothing
// needs waking.
win_child* win_child_create(win_window* parent, int x, int y, int width, int height) {
  if (parent == nullptr || !fits(x, y, width, height)) return nullptr;
  auto* c = new (std::nothrow) win_child;
  if (c == nullptr) return nullptr;
  c->parent = parent;
  c->place = {x, y, x + width, y + height};
  {
    std::lock_guard<std::mutex> lock(children_mutex);
    children.push_back(c);
  }
  return c;
}

int win_child_move(win_child* child, int x, int y, int width, int height) {
  if (child == nullptr || !fits(x, y, width, height)) return 0;
  const win_rect place{x, y, x + width, y + height};
  request(child, [](win_child* c, const void* p) {
    c->place = *static_cast<const win_rect*>(p);
    c->place_changed = true;
  }, &place);
  return 1;
}

int win_child_show(win_child* child, int show) {
  if (child == nullptr) return 0;
  const bool on = show != 0;
  request(child, [](win_child* c, const void* p) {
    c->visible = *static_cast<const bool*>(p);
    c->place_changed = true;
  }, &on);
  return 1;
}

int win_child_paint(win_child* child, const uint8_t* bits, int width, int height) {
  // bits holds bottom-up rows of blue, green, red bytes, with each row padded to a multiple of 4
  // bytes.
  if (child == nullptr || bits == nullptr || width <= 0 || height <= 0 || width > 16384 || height > 16384) return 0;
  // The copy is made before the lock is taken, so that the GUI thread never
  // waits for a conversion.
  std::vector<uint32_t> pixels;
  pixels.resize(size_t(width) * size_t(height));
  // For width 2: 6 bytes round up to (6+3)&~3 = 8.
  const size_t stride = (size_t(width) * 3 + 3) & ~size_t(3);
  for (int y = 0; y < height; ++y) {
    // Output row y reads input row height-1-y, so the last stored row becomes the top row.
    const uint8_t* in = bits + stride * size_t(height - 1 - y);
    uint32_t* out = pixels.data() + size_t(y) * size_t(width);
    for (int x = 0; x < width; ++x, in += 3) out[x] = uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16;
  }
  {
    std::lock_guard<std::mutex> lock(children_mutex);
    // The old buffer moves into the local vector and is freed after the lock is released.
    child->pixels.swap(pixels);
    child->picture_width = width;
    child->picture_height = height;
    child->picture_changed = true;
  }
  win_wake_loop();
  return 1;
}

void win_child_destroy(win_child* child) {
  if (child == nullptr) return;
  request(child, [](win_child* c, const void*) { c->gone = true; }, nullptr);
}

void win_set_children_presenter(win_children_presenter presenter) { children_presenter = presenter; }

// Runs on the GUI thread.
void win_child_apply() {
  // The windows whose rectangles changed: each is shown again once the lock
  // is given back, since a presenter reads the rectangles under it.
  std::vector<win_window*> changed;
  auto note = [&changed](win_window* w) {
    if (std::find(changed.begin(), changed.end(), w) == changed.end()) changed.push_back(w);
  };
  {
    std::lock_guard<std::mutex> lock(children_mutex);
    for (auto it = children.begin(); it != children.end();) {
      win_child* c = *it;
      // Children of a dead window are kept but skipped until they are gone.
      const bool parent_alive = win_is_window(c->parent);
      if (c->gone) {
        if (c->shown && parent_alive) {
          win_invalidate(c->parent, 0);
          note(c->parent);
        }
        delete c;
        it = children.erase(it);
        continue;
      }
      ++it;
      // While the parent is dead, the flags stay set.
      if (!parent_alive) continue;
      if (c->place_changed) {
        c->place_changed = false;
        // What the rectangle covered is the window's again: it paints it,
        // and the rectangle is drawn over that paint where it now is.
        if (c->shown) {
          win_invalidate(c->parent, 0);
          note(c->parent);
        }
        c->shown_place = c->place;
        c->shown = c->visible;
        // A newly placed or shown rectangle must be drawn again over the window's repaint.
        c->picture_changed = c->shown;
      }
      if (c->picture_changed) {
        c->picture_changed = false;
        // Same area as before, so there is no invalidate; the rectangle is only redrawn.
        if (c->shown) note(c->parent);
      }
    }
  }
  // The presenter may call win_children_each, which locks children_mutex. That mutex is not
  // recursive, so the presenter is called without it held.
  for (win_window* w : changed) {
    if (!win_is_window(w) || !w->visible) continue;
    if (children_presenter != nullptr && children_presenter(w)) continue;
    std::lock_guard<std::mutex> lock(children_mutex);
    for (win_child* c : children) {
      if (c->parent == w && c->shown && !c->gone) draw(c, everywhere, true);
    }
  }
}

// each runs with the lock held. The pixels pointer is valid only during the call, and each must
// not call anything that takes children_mutex.
void win_children_each(win_window* window, void (*each)(const win_child_view& child, void* context),
                       void* context) {
  if (window == nullptr || each == nullptr) return;
  std::lock_guard<std::mutex> lock(children_mutex);
  for (win_child* c : children) {
    if (c->parent != window || !c->shown || c->gone) continue;
    each(win_child_view{c->shown_place, c->pixels.empty() ? nullptr : c->pixels.data(), c->picture_width,
                        c->picture_height},
         context);
  }
}

bool win_children_shown(win_window* window) {
  std::lock_guard<std::mutex> lock(children_mutex);
  return std::any_of(children.begin(), children.end(),
                     [window](const win_child* c) { return c->parent == window && c->shown && !c->gone; });
}

// show is false because win_present_pixels_area updates the screen itself afterwards.
void win_children_draw_over(win_window* window, const win_rect& area) {
  std::lock_guard<std::mutex> lock(children_mutex);
  for (win_child* c : children) {
    if (c->parent == window && c->shown && !c->gone) draw(c, area, false);
  }
}
