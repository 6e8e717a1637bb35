/*
 * Tests the WinGDI driver factory and the process-wide pen and brush caches through the WinGdiTest
 * fixture. They check an opened driver's tag, settings, surfaces and first renderer, and that pens
 * and brushes are shared for each key. They also check that pens get the expected width, ends,
 * joins and dashes, that an often used brush entry moves ahead in its chain, and that selecting
 * onto a surface that already holds a matching brush makes no cache lookup.
 */
#include "graphics/kxgl/wingdi/dc_driver.h"

#include "graphics/kxgl/pattern_table.h"
#include "graphics/kxgl/wingdi/dc_test_support.h"

namespace {

using dc_test::WinGdiTest;

class DcDriver : public WinGdiTest {};

TEST_F(DcDriver, FactoryMakesAnOpenWinGdiDriver) {
  Kxgl_Driver* d = open(64, 32);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->type_tag, KXGL_TAG_WINGDI_DRIVER);
  EXPECT_EQ(d->settings->get(d->settings, KXGL_KEY_SHARE_BACK_SURFACE), 1);
  EXPECT_EQ(d->settings->get(d->settings, KXGL_KEY_OWN_SURFACE_FIRST_LAYER), 1);
  ASSERT_NE(dc_surface_of(d->front), nullptr);
  ASSERT_NE(dc_surface_of(d->back), nullptr);
  EXPECT_EQ(d->front->kind, KXGL_SURFACE_FRONT);
  EXPECT_EQ(d->back->kind, KXGL_SURFACE_BACK);
  EXPECT_NE(dc_surface_of(d->back)->own_bitmap, nullptr);
  ASSERT_NE(d->current_renderer, nullptr);
  EXPECT_EQ(d->current_renderer->ops, dc_renderer_ops());
  // The first renderer draws straight into the back buffer.
  EXPECT_EQ(d->current_renderer->surface, d->back);
  // Without double buffering the front surface is the back one too.
  Kxgl_Driver* single = open(16, 16, false);
  ASSERT_NE(single, nullptr);
  EXPECT_EQ(single->back, single->front);
}

TEST_F(DcDriver, PensAreSharedPerCombination) {
  ASSERT_NE(open(8, 8), nullptr);
  Kxgl_Line_Style* solid = debugw_get_graphics_system()->pattern_table->line_style(debugw_get_graphics_system()->pattern_table, 0);
  // Same colour, width, style, outline and line style give back the one entry rather than a second
  // pen.
  Dc_Pen_Entry* a = dc_pen_cache_get(0xFF, 1, 0, 0, solid);
  Dc_Pen_Entry* b = dc_pen_cache_get(0xFF, 1, 0, 0, solid);
  EXPECT_EQ(a, b);
  ASSERT_NE(a->pen, nullptr);
  struct Case {
    float width;
    int32_t pen_width;
    bool geometric;
  } widths[] = {{2.9f, 2, true}, {0.5f, 0, true}, {1.7f, 1, false}};
  for (const Case& c : widths) {
    Dc_Pen_Entry* e = dc_pen_cache_get(0x10, static_cast<int32_t>(c.width), 0, 1, solid);
    ASSERT_NE(e->pen, nullptr) << c.width;
    EXPECT_EQ(e->pen->width, c.pen_width) << c.width;
    EXPECT_EQ((e->pen->style & GDI_PS_GEOMETRIC) != 0, c.geometric) << c.width;
  }
  // Outline values: flat ends with mitred or bevelled joins, or round.
  Dc_Pen_Entry* mitre = dc_pen_cache_get(0x20, 3, 0, 0, solid);
  Dc_Pen_Entry* round = dc_pen_cache_get(0x20, 3, 0, 1, solid);
  Dc_Pen_Entry* bevel = dc_pen_cache_get(0x20, 3, 0, 2, solid);
  EXPECT_EQ(mitre->pen->style & (GDI_PS_ENDCAP_MASK | GDI_PS_JOIN_MASK), GDI_PS_ENDCAP_FLAT | GDI_PS_JOIN_MITER);
  // Round ends and joins are the zero value of both style fields.
  EXPECT_EQ(round->pen->style & (GDI_PS_ENDCAP_MASK | GDI_PS_JOIN_MASK), 0u);
  EXPECT_EQ(bevel->pen->style & (GDI_PS_ENDCAP_MASK | GDI_PS_JOIN_MASK), GDI_PS_ENDCAP_FLAT | GDI_PS_JOIN_BEVEL);
  // A patterned style gives the pen its dash runs.
  Kxgl_Pattern_Table* table = debugw_get_graphics_system()->pattern_table;
  // Pattern 0x0F0F alternates runs of four clear and four set bits, giving four dash runs, the
  // first of length 4.
  table->define_line_style(table, 5, 0x0F0F);
  Dc_Pen_Entry* dashed = dc_pen_cache_get(0x30, 1, KXGL_LINE_PATTERNED, 0, table->line_style(table, 5));
  ASSERT_NE(dashed->pen, nullptr);
  EXPECT_EQ(dashed->pen->style & GDI_PS_STYLE_MASK, GDI_PS_USERSTYLE);
  EXPECT_EQ(dashed->pen->dash_count, 4);
  EXPECT_EQ(dashed->pen->dashes[0], 4u);
}

TEST_F(DcDriver, BlackBrushesAreTheStockOne) {
  ASSERT_NE(open(8, 8), nullptr);
  gdi_object* stock = gdi_get_stock_object(GDI_BLACK_BRUSH);
  // Both 0 and 0x01000000 give the stock black brush, so the extra top bit makes no new brush.
  // Pure red gets a brush of its own, shared between lookups.
  EXPECT_EQ(dc_brush_cache_get(0)->brush, stock);
  EXPECT_EQ(dc_brush_cache_get(0x01000000)->brush, stock);
  EXPECT_NE(dc_brush_cache_get(0x0000FF)->brush, stock);
  EXPECT_EQ(dc_brush_cache_get(0x0000FF), dc_brush_cache_get(0x0000FF));
}

TEST_F(DcDriver, OftenUsedEntriesMoveTowardTheHead) {
  ASSERT_NE(open(8, 8), nullptr);
  // Two colours of one chain (same low byte).
  Dc_Brush_Entry* first = dc_brush_cache_get(0x000042);
  dc_brush_cache_get(0x000042);  // first has 2 hits
  Dc_Brush_Entry* second = dc_brush_cache_get(0x010042);
  // A new colour is linked behind the existing entry of its chain.
  EXPECT_EQ(first->next, second);
  dc_brush_cache_get(0x010042);
  dc_brush_cache_get(0x010042);  // 3 hits, not more than first's 2 before it was raised
  EXPECT_EQ(first->next, second);
  dc_brush_cache_get(0x010042);  // its fourth lookup: 3 > 2, it moves in front
  EXPECT_EQ(second->next, first);
}

TEST_F(DcDriver, SelectingSkipsTheLookupWhenTheSurfaceHasIt) {
  ASSERT_NE(open(8, 8), nullptr);
  Dc_Surface* s = dc_surface_of(back());
  kxgl_set_color(RED);
  dc_select_brush(s, renderer());
  Dc_Brush_Entry* entry = s->brush;
  ASSERT_NE(entry, nullptr);
  // Hits are read before the second select, and an unchanged count shows the brush the surface
  // already held was reused without a lookup.
  const uint32_t hits = entry->hits;
  dc_select_brush(s, renderer());
  EXPECT_EQ(entry->hits, hits);
  // A line width of 4.0 should give a pen of width 4 in the render state's device colour.
  kxgl_set_line_width(4.0f);
  dc_select_pen(s, renderer());
  ASSERT_NE(s->pen, nullptr);
  EXPECT_EQ(s->pen->width, 4);
  EXPECT_EQ(s->pen->color, renderer()->state->color);
}

}  // namespace
