// Drawing objects: the shared header, stock objects, pens and brushes, and
// deletion that waits until no device context holds the object.
#include <cstring>

#include "platform/gdi/gdi_internal.h"

namespace {

void free_pen(gdi_object* o) { delete static_cast<gdi_pen*>(o); }
void free_brush(gdi_object* o) { delete static_cast<gdi_brush*>(o); }
void free_bitmap(gdi_object* o) { gdi_bitmap_free(static_cast<gdi_bitmap*>(o)); }
// A palette owns its entry array, so the array is freed before the palette itself.
void free_palette(gdi_object* o) {
  auto* p = static_cast<gdi_palette*>(o);
  delete[] p->entries;
  delete p;
}
// The region's pixman data lives on the heap behind data. It is finalised first, then that
// allocation is deleted, then the region.
void free_region(gdi_object* o) {
  auto* r = static_cast<gdi_region*>(o);
  pixman_region32_fini(gdi_region_data(r));
  delete static_cast<pixman_region32_t*>(r->data);
  delete r;
}

// Indexed by gdi_kind.
void (*const free_by_kind[])(gdi_object*) = {nullptr, free_pen, free_brush, free_bitmap,
                                              free_palette, free_region};

// Value initialisation leaves dash_count at 0, so a made pen has no dashes until gdi_create_pen
// sets them.
gdi_pen* make_pen(uint32_t style, int width, gdi_color color) {
  auto* p = new gdi_pen{};
  p->kind = GDI_PEN;
  p->style = style;
  p->width = width;
  p->color = color;
  return p;
}

gdi_brush* make_brush(gdi_color color, bool null_brush) {
  auto* b = new gdi_brush{};
  b->kind = GDI_BRUSH;
  b->color = color;
  b->null_brush = null_brush;
  return b;
}

// The default palette: the sixteen basic colours and four greys.
constexpr gdi_palette_entry kDefaultPalette[20] = {
    {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},
    {0, 0, 128, 0},     {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0},
    {224, 224, 224, 0}, {160, 160, 164, 0}, {96, 96, 96, 0},    {48, 48, 48, 0},
    {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},     {255, 255, 0, 0},
    {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0},
};

// Every object made here is flagged stock, which stops gdi_delete_object and gdi_object_drop from
// ever freeing it.
gdi_object* make_stock(gdi_stock which) {
  gdi_object* o = nullptr;
  switch (which) {
    case GDI_WHITE_BRUSH: o = make_brush(gdi_rgb(255, 255, 255), false); break;
    case GDI_BLACK_BRUSH: o = make_brush(0, false); break;
    case GDI_NULL_BRUSH: o = make_brush(0, true); break;
    case GDI_BLACK_PEN: o = make_pen(GDI_PS_SOLID, 1, 0); break;
    case GDI_WHITE_PEN: o = make_pen(GDI_PS_SOLID, 1, gdi_rgb(255, 255, 255)); break;
    case GDI_NULL_PEN: o = make_pen(GDI_PS_NULL, 1, 0); break;
    case GDI_DEFAULT_PALETTE: {
      auto* p = new gdi_palette{};
      p->kind = GDI_PALETTE;
      p->count = 20;
      p->entries = new gdi_palette_entry[20];
      memcpy(p->entries, kDefaultPalette, sizeof kDefaultPalette);
      o = p;
      break;
    }
    // The default bitmap is 1×1 at 1 bit per pixel.
    case GDI_DEFAULT_BITMAP: o = gdi_bitmap_new(1, 1, 1); break;
  }
  if (o) o->stock = true;
  return o;
}

}  // namespace

// Each stock object is built on its first request and then shared for the life of the process. An
// out-of-range value gives nullptr.
gdi_object* gdi_get_stock_object(gdi_stock which) {
  static gdi_object* stock[GDI_DEFAULT_BITMAP + 1];
  if (which < 0 || which > GDI_DEFAULT_BITMAP) return nullptr;
  if (!stock[which]) stock[which] = make_stock(which);
  return stock[which];
}

// selected counts the device contexts currently holding the object.
void gdi_object_hold(gdi_object* object) {
  if (object) ++object->selected;
}

void gdi_object_drop(gdi_object* object) {
  if (!object) return;
  // The count is held at zero, so an extra drop cannot make it negative. A deleted, non-stock
  // object is freed once its last holder lets go.
  if (--object->selected <= 0) {
    object->selected = 0;
    if (object->deleted && !object->stock) free_by_kind[object->kind](object);
  }
}

// Returns false for null or an object already deleted. A stock object reports success but is never
// marked. An unselected object is freed at once; a selected one is freed at its last drop.
bool gdi_delete_object(gdi_object* object) {
  if (!object || object->deleted) return false;
  if (object->stock) return true;
  if (object->kind < GDI_PEN || object->kind > GDI_REGION) return false;
  object->deleted = true;
  if (object->selected == 0) free_by_kind[object->kind](object);
  return true;
}

gdi_pen* gdi_create_pen(uint32_t style, int width, gdi_color color, int dash_count,
                        const uint32_t* dashes) {
  const uint32_t line = style & GDI_PS_STYLE_MASK;
  const bool geometric = (style & GDI_PS_GEOMETRIC) != 0;
  if (line != GDI_PS_SOLID && line != GDI_PS_NULL && line != GDI_PS_USERSTYLE) return nullptr;
  // A non-geometric pen must be exactly one pixel wide.
  if (!geometric && width != 1) return nullptr;
  if (width < 0 || width > 32767) return nullptr;
  const uint32_t cap = style & GDI_PS_ENDCAP_MASK, join = style & GDI_PS_JOIN_MASK;
  // Cap and join are compared as ordered values within their masks, so anything past flat or miter
  // is rejected.
  if (cap > GDI_PS_ENDCAP_FLAT || join > GDI_PS_JOIN_MITER) return nullptr;
  gdi_pen* pen = make_pen(style, width, color);
  if (line == GDI_PS_USERSTYLE) {
    uint64_t total = 0;
    // A user style needs between 1 and GDI_MAX_DASHES entries, each at most 32767, with a nonzero
    // sum. So {4, 0} is accepted and {0, 0} is rejected.
    if (dash_count < 1 || dash_count > GDI_MAX_DASHES || !dashes) { delete pen; return nullptr; }
    for (int i = 0; i < dash_count; ++i) {
      if (dashes[i] > 32767) { delete pen; return nullptr; }
      pen->dashes[i] = dashes[i];
      total += dashes[i];
    }
    if (total == 0) { delete pen; return nullptr; }
    pen->dash_count = dash_count;
  }
  return pen;
}

gdi_brush* gdi_create_solid_brush(gdi_color color) { return make_brush(color, false); }
