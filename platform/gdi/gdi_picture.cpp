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

// Most of what a panel keeps is flat colour: a span of one colour is kept as
// that colour, so that showing it only writes, and the picture stays small
// enough to be read from the caches.
constexpr int kMinFlat = 8;

// Small, so that the runs of a row share cache lines.
struct run {
  int32_t x0, x1;  // right exclusive
  uint32_t value;  // the colour of a flat run, else the index of its first pixel
  uint32_t flat;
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
  for (int y = 0; y < b->height; ++y) gdi_fill32(gdi_row32(b, y), size_t(b->width), value);
  gdi_bitmap_end_pixels(b, 0, 0, b->width, b->height);
}

// The box of the pixels that are not `under` (empty when none).
gdi_rect changed_box(const gdi_bitmap* b, uint32_t under) {
  gdi_rect box{0, 0, 0, 0};
  // Most rows hold nothing of the drawing: they are compared whole, with the
  // C library's widest loads.
  const std::vector<uint32_t> plain(size_t(b->width), under);
  for (int y = 0; y < b->height; ++y) {
    const uint32_t* row = gdi_row32(b, y);
    if (std::memcmp(row, plain.data(), plain.size() * sizeof(uint32_t)) == 0) continue;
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
  bool solid = false;  // sets every pixel of its box
  std::vector<size_t> row_runs;  // the first run of each row of the box, and one past the last
  std::vector<run> runs;
  std::vector<uint32_t> pixels;
};

namespace {

void add_copied(gdi_picture* p, const uint32_t* row, int x0, int x1) {
  p->runs.push_back({x0, x1, uint32_t(p->pixels.size()), 0});
  p->pixels.insert(p->pixels.end(), row + x0, row + x1);
}

// The pixels x0..x1 of `row`, all kept, as flat spans and copied ones.
void add_runs(gdi_picture* p, const uint32_t* row, int x0, int x1) {
  int copied = x0;  // start of the pixels not yet in a run
  int x = x0;
  while (x < x1) {
    int end = x + 1;
    while (end < x1 && row[end] == row[x]) ++end;
    if (end - x >= kMinFlat) {
      if (copied < x) add_copied(p, row, copied, x);
      p->runs.push_back({x, end, row[x], 1});
      copied = end;
    }
    x = end;
  }
  if (copied < x1) add_copied(p, row, copied, x1);
}

gdi_picture* record(gdi_dc* dc, void (*draw)(void*), void* arg) {
  gdi_bitmap* own = dc->bitmap;
  if (!own || own->bits_per_pixel != 32) return nullptr;
  // Runs index the pixels kept in 32 bits; a picture keeps each pixel once at most.
  if (int64_t(own->width) * int64_t(own->height) > int64_t(UINT32_MAX)) return nullptr;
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
    // The pixel of the drawing over black (outside its box, black itself).
    auto over_black = [&](int x) { return in1 && x >= box1.left && x < box1.right ? row1[x] : kUnder1; };
    int x = box.left;
    while (x < box.right) {
      const uint32_t a = over_black(x), b = second[x];
      if (a != b) {
        if (a != kUnder1 || b != kUnder2) return nullptr;  // blended with, or combined with, what lay below
        ++x;
        continue;
      }
      const int x0 = x;
      while (x < box.right && over_black(x) == second[x]) ++x;
      add_runs(p, second, x0, x);
    }
  }
  p->row_runs.push_back(p->runs.size());
  p->solid = true;
  for (size_t row = 0; row + 1 < p->row_runs.size() && p->solid; ++row) {
    int x = box.left;
    for (size_t i = p->row_runs[row]; i < p->row_runs[row + 1] && p->runs[i].x0 == x; ++i) x = p->runs[i].x1;
    p->solid = x == box.right;
  }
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

namespace {

// The first run that reaches past x, by halving without a branch: where x
// falls among a row's runs is no pattern the processor could learn.
const run* first_reaching(const run* r, const run* end, int x) {
  size_t n = size_t(end - r);
  if (n == 0) return r;
  while (n > 1) {
    const size_t half = n / 2;
    r = r[half].x1 <= x ? r + half : r;
    n -= half;
  }
  return r + (r->x1 <= x);
}

// A fill left for later that a solid picture is about to cover, inside the
// context's clip, is not made there.
void cover_pending(gdi_dc* dc, const gdi_picture* p) {
  gdi_bitmap* b = dc->kind == GDI_DC_MEMORY ? dc->bitmap : nullptr;
  auto* pending = b ? static_cast<pixman_region32_t*>(b->pending_fill) : nullptr;
  if (!pending || !p->solid || b->width != p->width || b->height != p->height || empty(p->box)) return;
  pixman_region32_t covered;
  pixman_region32_init_rect(&covered, p->box.left, p->box.top, unsigned(p->box.right - p->box.left),
                            unsigned(p->box.bottom - p->box.top));
  if (dc->clip) pixman_region32_intersect(&covered, &covered, gdi_region_data(dc->clip));
  pixman_region32_subtract(pending, pending, &covered);
  pixman_region32_fini(&covered);
  if (!pixman_region32_not_empty(pending)) gdi_bitmap_drop_pending(b);
}

}  // namespace

void gdi_picture_show(gdi_dc* dc, const gdi_picture* p, gdi_rect* touched) {
  if (dc && p) cover_pending(dc, p);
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
      // A row can hold many runs, and a clip of many rectangles takes a few
      // of them for each; among a few, a walk costs less than halving.
      const run* const end = p->runs.data() + p->row_runs[row_index + 1];
      const run* r = p->runs.data() + p->row_runs[row_index];
      if (end - r > 8)
        r = first_reaching(r, end, x0);
      else
        while (r != end && r->x1 <= x0) ++r;
      for (; r != end && r->x0 < x1; ++r) {
        const int a = std::max(r->x0, x0), b = std::min(r->x1, x1);
        if (r->flat)
          gdi_fill32(row + a, size_t(b - a), r->value);
        else
          gdi_copy32(row + a, &p->pixels[r->value + size_t(a - r->x0)], size_t(b - a));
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
