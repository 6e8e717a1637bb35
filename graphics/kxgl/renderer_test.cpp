/*
 * Tests the layered renderer through a recording driver. Each test opens a driver of a given size,
 * takes its current renderer, and then checks either the state fields or the calls the recorder
 * logged under names such as surface0 or layer0. Opening is logged too, and the fixture clears
 * that log, so each expectation sees only the calls the test makes. The later tests build ops
 * records from the defaults plus a few back-end slots. They check which record each renderer
 * dispatches through once it gains a second layer.
 */
#include "graphics/kxgl/renderer.h"

#include <gtest/gtest.h>

#include "graphics/kxgl/driver.h"
#include "graphics/kxgl/pattern_table.h"
#include "graphics/kxgl/settings.h"
#include "graphics/kxgl/surface.h"
#include "graphics/kxgl/kxgl_test_support.h"
#include "kernel/main/services.h"

namespace {

using Lines = std::vector<std::string>;

class Renderer : public kxgl_test::SystemTest {
 protected:
  Kxgl_Driver* driver = nullptr;
  Kxgl_Renderer* r = nullptr;
  // own_first: the driver's own surface serves as the first layer (as the
  // WinGDI driver asks).
  void open(int32_t width, int32_t height, bool own_first = false) {
    // The setting is written before kxgl_record_open, so it is in force while the renderer's first
    // layer is set up; the own-surface tests rely on this order.
    if (own_first) kxgl_set_setting(KXGL_KEY_OWN_SURFACE_FIRST_LAYER, 1);
    driver = kxgl_record_open(width, height);
    ASSERT_NE(driver, nullptr);
    r = driver->current_renderer;
    ASSERT_NE(r, nullptr);
    // Drops whatever opening logged, so kxgl_record_lines in a test returns only that test's own
    // calls.
    kxgl_record_clear();
  }
  // Goes through the get_viewport slot as a caller would; clip() below does the same with
  // get_clip.
  std::tuple<int32_t, int32_t, int32_t, int32_t> viewport() {
    int32_t x, y, w, h;
    r->ops->get_viewport(r, &x, &y, &w, &h);
    return {x, y, w, h};
  }
  std::tuple<int32_t, int32_t, int32_t, int32_t> clip() {
    int32_t x, y, w, h;
    r->ops->get_clip(r, &x, &y, &w, &h);
    return {x, y, w, h};
  }
};

TEST_F(Renderer, StartsWithOneBaseLayerAndWorldUnitsOfOnePixel) {
  open(200, 100);
  EXPECT_EQ(r->layer_count, 1);
  ASSERT_NE(r->layers[0], nullptr);
  EXPECT_EQ(r->current_surface, r->layers[0]);
  EXPECT_EQ(r->layers[0]->kind, KXGL_SURFACE_LAYER);
  EXPECT_EQ(r->surface->kind, KXGL_SURFACE_RENDERER);
  // The mask a renderer is opened with; the last test passes it on to the renderers it makes.
  EXPECT_EQ(r->full_mask, 4095u);
  // A fresh renderer's viewport covers the whole driver, 200 by 100.
  EXPECT_EQ(viewport(), std::make_tuple(0, 0, 200, 100));
  EXPECT_FLOAT_EQ(r->state->line_width, 1.0f);
  EXPECT_EQ(r->state->alpha, 255);
  ASSERT_NE(r->state->line_style, nullptr);
  EXPECT_EQ(r->state->line_style->id, 0);
  ASSERT_NE(r->state->fill_pattern, nullptr);
  EXPECT_EQ(r->state->fill_pattern->id, 0);
}

TEST_F(Renderer, ViewportSetsTheDeviceMappingAndTheFirstClip) {
  open(200, 100);
  r->ops->set_viewport(r, 10, 20, 100, 50);
  EXPECT_EQ(viewport(), std::make_tuple(10, 20, 100, 50));
  EXPECT_EQ(clip(), std::make_tuple(10, 20, 100, 50));
  // Worked numbers: each scale is half the viewport size (100 / 2 = 50, 50 / 2 = 25) and each
  // offset is the viewport's centre (10 + 50 = 60, 20 + 25 = 45).
  EXPECT_FLOAT_EQ(r->state->x_scale, 50);
  EXPECT_FLOAT_EQ(r->state->y_scale, 25);
  EXPECT_FLOAT_EQ(r->state->x_offset, 60);
  EXPECT_FLOAT_EQ(r->state->y_offset, 45);
}

TEST_F(Renderer, ViewportStackHoldsFifteenRecords) {
  open(200, 100);
  // Each round pushes and then writes x = i + 1 into the record now on top, so the record reached
  // by the k-th push holds x = k.
  for (int i = 0; i < 16; i++) {
    r->ops->push_viewport(r);
    r->ops->set_viewport(r, i + 1, 0, 10, 10);
  }
  // Fourteen pushes reach the fifteenth record; the last two were ignored
  // and their sets overwrote it.
  EXPECT_EQ(r->state->viewport, &r->state->viewports[14]);
  // The top record was written by rounds 13, 14 and 15, so the last value, 16, is what remains.
  EXPECT_EQ(std::get<0>(viewport()), 16);
  r->ops->pop_viewport(r);
  // Record 13 was written only by round 12, with x = 13.
  EXPECT_EQ(std::get<0>(viewport()), 13);
  // Sixteen pops outrun the fourteen pushes that took effect; the extra pops leave the base
  // record, which still holds the full 200 by 100 viewport.
  for (int i = 0; i < 16; i++) r->ops->pop_viewport(r);
  EXPECT_EQ(viewport(), std::make_tuple(0, 0, 200, 100));
  // A pop applies the record again through the slot.
  EXPECT_FLOAT_EQ(r->state->x_scale, 100);
}

TEST_F(Renderer, ClipStackReachesTheSurfacesButNotTheTopLayer) {
  open(200, 100, true);
  r->ops->add_layer(r, 1);  // the own surface gives way to a layer and a top layer
  ASSERT_NE(r->layers[KXGL_TOP_LAYER_SLOT], nullptr);
  // Clears what add_layer logged, so the list below holds only the clip calls.
  kxgl_record_clear();
  r->ops->push_clip(r);
  r->ops->set_clip(r, 5, 6, 20, 10);
  EXPECT_EQ(clip(), std::make_tuple(5, 6, 20, 10));
  r->ops->pop_clip(r);
  EXPECT_EQ(clip(), std::make_tuple(0, 0, 200, 100));
  // Each set_clip, including the one that pop_clip makes, reaches the renderer, its own surface
  // and the base layer; no line for the top layer appears.
  EXPECT_EQ(kxgl_record_lines({"set_clip", "set_clip_region"}),
            (Lines{"renderer0.set_clip(5, 6, 20, 10)", "surface0.set_clip_region(5, 6, 20, 10)",
                   "layer0.set_clip_region(5, 6, 20, 10)", "renderer0.set_clip(0, 0, 200, 100)",
                   "surface0.set_clip_region(0, 0, 200, 100)", "layer0.set_clip_region(0, 0, 200, 100)"}));
}

TEST_F(Renderer, ClipRectTurnsTheClipIntoTopDownPixels) {
  open(300, 200);
  struct {
    int32_t cx, cy, cw, ch;
    Kxgl_Rect in;
    Kxgl_Rect out;
    bool visible;
  } const cases[] = {
      {0, 0, 100, 100, {0, 0, 300, 300, 1}, {0, 100, 99, 199, 1}, true},
      {0, 0, 100, 100, {150, 0, 300, 300, 1}, {150, 100, 99, 199, 1}, false},
      {50, 150, 10, 10, {0, 0, 299, 199, 1}, {50, 40, 59, 49, 1}, true},
  };
  // Kxgl_Rect is left, top, right, bottom with inclusive edges and rows counted from the top,
  // while the clip is given from the bottom. In the 200-row view, clip (50, 150, 10, 10) gives
  // left 50, right 50 + 10 - 1 = 59, top 200 - 160 = 40 and bottom 200 - 150 - 1 = 49.
  for (const auto& c : cases) {
    r->ops->set_clip(r, c.cx, c.cy, c.cw, c.ch);
    Kxgl_Rect rect = c.in;
    // clip_rect replaces the rectangle with its intersection with the clip and returns whether any
    // of it is left. In the second case the left edge 150 lies past the clip's right edge 99, so
    // the result is empty and the call returns false.
    EXPECT_EQ(r->ops->clip_rect(r, &rect), c.visible);
    EXPECT_EQ(rect.left, c.out.left);
    EXPECT_EQ(rect.top, c.out.top);
    EXPECT_EQ(rect.right, c.out.right);
    EXPECT_EQ(rect.bottom, c.out.bottom);
  }
}

TEST_F(Renderer, OwnSurfaceAsFirstLayerGivesWayToLayersOfTheirOwn) {
  open(200, 100, true);
  EXPECT_EQ(r->layers[0], r->surface);
  EXPECT_EQ(r->current_surface, r->surface);
  // add_layer returns the slot it filled. This first call replaces the own surface in slot 0 with
  // a layer of its own and also creates the top layer.
  EXPECT_EQ(r->ops->add_layer(r, 1), 0);
  EXPECT_NE(r->layers[0], r->surface);
  EXPECT_EQ(r->current_surface, r->layers[0]);
  EXPECT_EQ(r->layers[KXGL_TOP_LAYER_SLOT]->priority, 9999);
  // The top layer counts toward layer_count, so base plus top make 2.
  EXPECT_EQ(r->layer_count, 2);
  EXPECT_EQ(r->ops->add_layer(r, 2), 1);
  EXPECT_EQ(r->layers[1]->priority, 2);
  EXPECT_EQ(r->layers[1]->plane_mask, 2u);
  EXPECT_EQ(r->layer_count, 3);
  // Only the first layer is copied whole.
  EXPECT_EQ(r->surface->full_refresh, 0);
  EXPECT_EQ(r->layers[0]->full_refresh, 0);
  EXPECT_EQ(r->layers[1]->full_refresh, 1);
  EXPECT_EQ(r->layers[KXGL_TOP_LAYER_SLOT]->full_refresh, 1);
}

TEST_F(Renderer, SelectingLayers) {
  open(200, 100, true);
  r->ops->add_layer(r, 1);
  r->ops->add_layer(r, 2);
  kxgl_record_clear();
  for (uint32_t id : {255u, 4095u, 0u}) {
    r->ops->select_layer(r, id);
    EXPECT_EQ(r->current_surface, r->layers[0]) << id;
  }
  r->ops->select_layer(r, 1);  // slot 1 is cleared at once
  EXPECT_EQ(r->current_surface, r->layers[1]);
  r->ops->select_layer(r, 7);  // an empty slot: the first layer
  EXPECT_EQ(r->current_surface, r->layers[0]);
  // Only one clear is logged, from selecting slot 1; selecting the base layer, or falling back to
  // it, clears nothing.
  EXPECT_EQ(kxgl_record_lines({"clear"}), Lines{"layer2.clear(renderer0)"});
}

TEST_F(Renderer, LayerPrioritiesAreUnique) {
  open(200, 100, true);
  r->ops->add_layer(r, 1);
  r->ops->add_layer(r, 2);
  EXPECT_EQ(r->ops->set_layer_priority(r, 1, 9999), 0);  // the top layer's
  EXPECT_EQ(r->ops->set_layer_priority(r, 1, 2), 1);     // its own
  EXPECT_EQ(r->ops->set_layer_priority(r, 1, 40), 1);
  // After the move, 40 counts as used and 2, the layer's old priority, is free again: a layer
  // holds one priority at a time.
  EXPECT_EQ(r->ops->layer_priority_used(r, 40), 1);
  EXPECT_EQ(r->ops->layer_priority_used(r, 2), 0);
  EXPECT_EQ(r->ops->set_layer_priority(r, 5, 1), 0);  // empty slot
  // Any nonzero value is stored as 1.
  EXPECT_EQ(r->ops->set_layer_visible(r, 1, 7), 1);
  EXPECT_EQ(r->layers[1]->visible, 1);
  EXPECT_EQ(r->ops->set_layer_visible(r, 1, 0), 1);
  EXPECT_EQ(r->layers[1]->visible, 0);
  // Slot 40 holds no layer, so the call reports 0 and changes nothing.
  EXPECT_EQ(r->ops->set_layer_visible(r, 40, 1), 0);
}

TEST_F(Renderer, ComposeCopiesLowerPrioritiesFirst) {
  open(200, 100, true);
  r->ops->add_layer(r, 1);
  r->ops->add_layer(r, 2);
  r->ops->add_layer(r, 3);
  // The priorities are set by hand so that slot order and priority order disagree; the top layer
  // keeps 9999 and so is copied last.
  r->layers[0]->priority = 5;
  r->layers[1]->priority = 3;
  r->layers[2]->priority = 1;
  r->layers[1]->clear(r->layers[1], r);  // something changed
  kxgl_record_clear();
  r->ops->compose_layers(r, r->surface);
  EXPECT_EQ(kxgl_record_lines({"copy_to"}),
            (Lines{"surface0.copy_to(layer2, renderer0)", "surface0.copy_to(layer3, renderer0)",
                   "surface0.copy_to(layer0, renderer0)", "surface0.copy_to(layer1, renderer0)"}));
  for (Kxgl_Surface* layer : r->layers) {
    if (layer) {
      EXPECT_EQ(layer->composed, 0);
    }
  }
  // Nothing changed since: nothing is composed.
  r->surface->stamp = kxgl_next_stamp();
  kxgl_record_clear();
  // The target now carries a stamp taken after every layer change, and with that a second compose
  // is expected to copy no layer at all.
  r->ops->compose_layers(r, r->surface);
  EXPECT_TRUE(kxgl_record_lines({"copy_to"}).empty());
}

TEST_F(Renderer, RemovingLayers) {
  open(200, 100, true);
  r->ops->add_layer(r, 1);
  r->ops->add_layer(r, 2);
  r->ops->select_layer(r, 1);
  r->ops->remove_layer(r, 0);  // the base layer stays
  EXPECT_EQ(r->layer_count, 3);
  r->ops->remove_layer(r, 1);
  EXPECT_EQ(r->layers[1], nullptr);
  // Removing the selected layer leaves no current surface; the base layer is not selected in its
  // place.
  EXPECT_EQ(r->current_surface, nullptr);
  EXPECT_EQ(r->layer_count, 2);
  r->ops->remove_layer(r, 1);  // already gone
  EXPECT_EQ(r->layer_count, 2);
}

TEST_F(Renderer, AttributeSlotsStoreIntoTheRenderState) {
  open(200, 100);
  r->ops->set_color(r, 77);
  r->ops->set_line_width(r, 2.5f);
  r->ops->set_smoothing(r, 2);
  r->ops->set_alpha(r, 128);
  r->ops->set_outline_flag(r, 1);
  r->ops->set_dash_bits(r, 7);
  r->ops->set_line_style(r, nullptr);  // a missing record changes nothing
  EXPECT_EQ(r->state->color, 77u);
  EXPECT_FLOAT_EQ(r->state->line_width, 2.5f);
  EXPECT_EQ(r->state->smoothing, 2u);
  EXPECT_EQ(r->state->alpha, 128);
  EXPECT_EQ(r->state->outline_flag, 1u);
  // set_dash_bits stores into line_kind.
  EXPECT_EQ(r->state->line_kind, 7u);
  EXPECT_NE(r->state->line_style, nullptr);
  // The renderer's address serves only as a token of the font type; the test compares it and never
  // reads through it.
  r->ops->set_font(r, reinterpret_cast<Kxgl_Font*>(r));
  EXPECT_EQ(r->ops->get_font(r), reinterpret_cast<Kxgl_Font*>(r));
}


// A back-end's own slots, told apart from the defaults by what they do.
void own_clear(Kxgl_Renderer* renderer) { renderer->layer_selector = 111; }
void own_select(Kxgl_Renderer* renderer, uint32_t) { renderer->layer_selector = 222; }
void own_color(Kxgl_Renderer* renderer, uint32_t) { renderer->state->color = 333; }
// Designated initialisers leave every other slot null; kxgl_renderer_ops_over is what fills those
// from the defaults.
constexpr Kxgl_Renderer_Ops own_slots = {
    .clear_layer = own_clear, .select_layer = own_select, .set_color = own_color};

TEST(RendererOps, ABackEndRecordIsTheDefaultsWithItsOwnSlots) {
  EXPECT_TRUE(KX_service_complete(&kxgl_renderer_defaults));
  // The first record supplies every slot that the second leaves null.
  const Kxgl_Renderer_Ops ops = kxgl_renderer_ops_over(kxgl_renderer_defaults, own_slots);
  EXPECT_TRUE(KX_service_complete(&ops));
  EXPECT_EQ(ops.clear_layer, own_clear);
  EXPECT_EQ(ops.select_layer, own_select);
  EXPECT_EQ(ops.set_color, own_color);
  // The slots left empty are the defaults, the three that share one default
  // included.
  EXPECT_EQ(ops.set_alpha, kxgl_renderer_set_alpha);
  EXPECT_EQ(ops.draw_polygon, kxgl_renderer_draw_polygon);
  EXPECT_EQ(ops.begin_polyline, kxgl_renderer_begin_primitive);
  EXPECT_EQ(ops.begin_polygon, kxgl_renderer_begin_primitive);
  EXPECT_EQ(ops.layer_priority_used, kxgl_renderer_layer_priority_used);
}

TEST(RendererOps, DerivedRecordsAreMadeOncePerPair) {
  // Static, so the record keeps one address across the repeated calls below, which must hand back
  // the same derived record each time.
  static const Kxgl_Renderer_Ops own = kxgl_renderer_ops_over(kxgl_renderer_defaults, own_slots);
  const Kxgl_Renderer_Ops* layered = kxgl_renderer_layered_ops(&own);
  ASSERT_NE(layered, &own);
  // The layered record takes the default clear_layer and select_layer slots and keeps the
  // back-end's other slots, such as set_color.
  EXPECT_EQ(layered->clear_layer, kxgl_renderer_clear_layer);
  EXPECT_EQ(layered->select_layer, kxgl_renderer_select_layer);
  EXPECT_EQ(layered->set_color, own_color);
  EXPECT_EQ(kxgl_renderer_layered_ops(&own), layered);
  // The back-end's record itself is left as it was.
  EXPECT_EQ(own.clear_layer, own_clear);
  // A record with the defaults there already needs no other.
  EXPECT_EQ(kxgl_renderer_layered_ops(&kxgl_renderer_defaults), &kxgl_renderer_defaults);
  EXPECT_EQ(kxgl_renderer_layered_ops(layered), layered);

  // The direct record swaps only clear_layer and keeps the back-end's select_layer.
  const Kxgl_Renderer_Ops* direct = kxgl_direct_renderer_ops(&own);
  EXPECT_EQ(direct->clear_layer, kxgl_direct_renderer_clear);
  EXPECT_EQ(direct->select_layer, own_select);
  EXPECT_EQ(kxgl_direct_renderer_ops(&own), direct);
  // Starting from the layered record gives a different direct record, because each source record
  // gets its own.
  EXPECT_NE(kxgl_direct_renderer_ops(layered), direct);
}

// Renderers of one back-end share its record: the one that takes a second
// layer moves to the layered record, the others keep the back-end's slots.
TEST_F(Renderer, ASecondLayerMovesOnlyThatRendererToTheLayeredRecord) {
  open(40, 30, true);
  static const Kxgl_Renderer_Ops own = kxgl_renderer_ops_over(kxgl_renderer_defaults, own_slots);
  // Each renderer is made over the same static record and is given a render state and a reference
  // before kxgl_renderer_init runs.
  auto make = [&](int32_t level) {
    Kxgl_Renderer* made = kxgl_renderer_new(sizeof(Kxgl_Renderer), driver, driver->display_colors, level,
                                            r->full_mask, &own);
    made->state = kxgl_render_state_new(driver, driver->display_colors, sizeof(Kxgl_Render_State));
    kxgl_ref(made);
    kxgl_renderer_init(made);
    return made;
  };
  Kxgl_Renderer* layered = make(1);
  Kxgl_Renderer* single = make(2);
  EXPECT_EQ(layered->ops, &own);
  // Gaining the second layer moves only this renderer's ops to the layered record.
  layered->ops->add_layer(layered, 1);
  EXPECT_EQ(layered->layer_count, 2);
  EXPECT_EQ(layered->ops, kxgl_renderer_layered_ops(&own));
  EXPECT_EQ(single->ops, &own);
  // single still dispatches through own_clear and own_color, whose marks 111 and 333 show that the
  // back-end slots ran.
  single->ops->clear_layer(single);
  EXPECT_EQ(single->layer_selector, 111u);
  single->ops->set_color(single, 5);
  EXPECT_EQ(single->state->color, 333u);
  // The layered select stores the selector as given, and 4095 leaves the base layer current, as in
  // SelectingLayers.
  layered->ops->select_layer(layered, 4095);
  EXPECT_EQ(layered->layer_selector, 4095u);
  EXPECT_EQ(layered->current_surface, layered->layers[0]);
  // Each renderer drops the reference taken in make.
  kxgl_unref(layered);
  kxgl_unref(single);
}

}  // namespace
