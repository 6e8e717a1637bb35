#include "platform/gdi/gdi_picture.h"

#include <pixman.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/gdi/gdi_internal.h"

namespace {

constexpr uint32_t kUnder1 = 0x00000000;
constexpr uint32_t kUnder2 = 0xFFFFFFFF;  // no colour pixel holds the top byte

struct run {
  int32_t x0, x1;   // right exclusive
  size_t first;     // of its pixels
};

// The bitmap the drawings go to while they are recorded, kept between
// recordings at the size of the last one.
struct spare_bitmap {
  gdi_bitmap* bitmap = nullptr;
  ~spare_bitmap() {
    if (bitmap) gdi_delete_object(bitmap);
  }
};
spare_bitmap kept;

gdi_bitmap* spare_of(int width, int height) {
  gdi_bitmap*& b = kept.bitmap;
  if (b && (b->width != width || b->height != height)) {
    gdi_delete_object(b);
    b = nullptr;
  }
  if (!b) b = gdi_create_compatible_bitmap(nullptr, width, height);
  return b;
}

void fill(gdi_bitmap* b, uint32_t value) {
  gdi_bitmap_begin_pixels(b);
  for (int y = 0; y < b->height; ++y) std::fill_n(gdi_row32(b, y), b->width, value);
  gdi_bitmap_end_pixels(b, 0, 0, b->width, b->height);
}

// The box of the pixels that are not `under` (empty when none).
gdi_rect changed_box(const gdi_bitmap* b, uint32_t under) {
  gdi_rect box{0, 0, 0, 0};
  for (int y = 0; y < b->height; ++y) {
    const uint32_t* row = gdi_row32(b, y);
    int x0 = 0;
    while (x0 < b->width && row[x0] == under) ++x0;
    if (x0 == b->width) continue;
    int x1 = b->width;
    while (row[x1 - 1] == under) --x1;
    gdi_rect_add(&box, {x0, y, x1, y + 1});
  }
  return box;
}

bool empty(const gdi_rect& r) { return r.left >= r.right || r.top >= r.bottom; }

void draw_on(gdi_dc* dc, gdi_bitmap* target, uint32_t under, void (*draw)(void*), void* arg) {
  fill(target, under);
  gdi_select_object(dc, target);
  draw(arg);
  gdi_bitmap_begin_pixels(target);
}

}  // namespace

struct gdi_picture {
  int32_t width = 0, height = 0;  // of the bitmap it was recorded for
  gdi_rect box{0, 0, 0, 0};
  std::vector<size_t> row_runs;  // the first run of each row of the box, and one past the last
  std::vector<run> runs;
  std::vector<uint32_t> pixels;
};

namespace {

gdi_picture* record(gdi_dc* dc, void (*draw)(void*), void* arg) {
  gdi_bitmap* own = dc->bitmap;
  if (!own || own->bits_per_pixel != 32) return nullptr;
  gdi_bitmap* target = spare_of(own->width, own->height);
  if (!target) return nullptr;
  // The context's own bitmap goes back however the recording ends.
  struct reselect {
    gdi_dc* dc;
    gdi_bitmap* own;
    ~reselect() { gdi_select_object(dc, own); }
  } back{dc, own};

  draw_on(dc, target, kUnder1, draw, arg);
  const gdi_rect box1 = changed_box(target, kUnder1);
  std::vector<uint32_t> first;
  const int w1 = box1.right - box1.left;
  if (!empty(box1)) {
    first.resize(size_t(w1) * size_t(box1.bottom - box1.top));
    for (int y = box1.top; y < box1.bottom; ++y)
      std::memcpy(&first[size_t(y - box1.top) * size_t(w1)], gdi_row32(target, y) + box1.left,
                  size_t(w1) * sizeof(uint32_t));
  }
  draw_on(dc, target, kUnder2, draw, arg);
  gdi_rect box = changed_box(target, kUnder2);
  if (!empty(box1)) gdi_rect_add(&box, box1);

  auto kept = std::make_unique<gdi_picture>();
  gdi_picture* p = kept.get();
  p->width = own->width;
  p->height = own->height;
  p->box = box;
  if (empty(box)) {
    p->row_runs.assign(1, 0);
    return kept.release();
  }
  p->row_runs.reserve(size_t(box.bottom - box.top) + 1);
  for (int y = box.top; y < box.bottom; ++y) {
    p->row_runs.push_back(p->runs.size());
    const uint32_t* second = gdi_row32(target, y);
    const bool in1 = y >= box1.top && y < box1.bottom;
    const uint32_t* row1 = in1 ? &first[size_t(y - box1.top) * size_t(w1)] - box1.left : nullptr;
    int x = box.left;
    while (x < box.right) {
      const uint32_t a = in1 && x >= box1.left && x < box1.right ? row1[x] : kUnder1;
      const uint32_t b = second[x];
      if (a != b) {
        if (a != kUnder1 || b != kUnder2) return nullptr;  // blended with, or combined with, what lay below
        ++x;
        continue;
      }
      const int x0 = x;
      const size_t at = p->pixels.size();
      while (x < box.right) {
        const uint32_t a2 = in1 && x >= box1.left && x < box1.right ? row1[x] : kUnder1;
        if (a2 != second[x]) break;
        p->pixels.push_back(a2);
        ++x;
      }
      p->runs.push_back({x0, x, at});
    }
  }
  p->row_runs.push_back(p->runs.size());
  return kept.release();
}

}  // namespace

gdi_picture* gdi_picture_record(gdi_dc* dc, void (*draw)(void*), void* arg) {
  if (!dc || dc->kind != GDI_DC_MEMORY || !draw) return nullptr;
  // A picture the memory cannot hold is simply not kept.
  try {
    return record(dc, draw, arg);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void gdi_picture_show(gdi_dc* dc, const gdi_picture* p, gdi_rect* touched) {
  gdi_bitmap* target = dc ? gdi_dc_target(dc) : nullptr;
  if (!p || !target || target->bits_per_pixel != 32 || target->width != p->width || target->height != p->height ||
      empty(p->box))
    return;
  int n = 1;
  const pixman_box32_t whole{0, 0, target->width, target->height};
  const pixman_box32_t* clips = &whole;
  if (dc->clip) clips = pixman_region32_rectangles(gdi_region_data(dc->clip), &n);
  gdi_rect done{0, 0, 0, 0};
  gdi_bitmap_begin_pixels(target);
  for (int i = 0; i < n; ++i) {
    const int x0 = std::max({clips[i].x1, p->box.left, 0}), x1 = std::min({clips[i].x2, p->box.right, target->width});
    const int y0 = std::max({clips[i].y1, p->box.top, 0}), y1 = std::min({clips[i].y2, p->box.bottom, target->height});
    if (x0 >= x1 || y0 >= y1) continue;
    for (int y = y0; y < y1; ++y) {
      uint32_t* row = gdi_row32(target, y);
      const size_t row_index = size_t(y - p->box.top);
      for (size_t k = p->row_runs[row_index]; k < p->row_runs[row_index + 1]; ++k) {
        const run& r = p->runs[k];
        const int a = std::max(r.x0, x0), b = std::min(r.x1, x1);
        if (a < b) std::memcpy(row + a, &p->pixels[r.first + size_t(a - r.x0)], size_t(b - a) * sizeof(uint32_t));
      }
    }
    gdi_rect_add(&done, {x0, y0, x1, y1});
  }
  gdi_bitmap_end_rect(target, done);
  if (touched) gdi_rect_add(touched, done);
}

void gdi_picture_free(gdi_picture* picture) { delete picture; }

size_t gdi_picture_bytes(const gdi_picture* p) {
  if (!p) return 0;
  return sizeof *p + p->pixels.capacity() * sizeof(uint32_t) + p->runs.capacity() * sizeof(run) +
         p->row_runs.capacity() * sizeof(size_t);
}

gdi_rect gdi_picture_box(const gdi_picture* p) { return p ? p->box : gdi_rect{0, 0, 0, 0}; }
