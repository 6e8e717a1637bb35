// One update cycle of a CRT showing a frame of 1,000 objects (50 panels of
// 20 instruments, each with its static drawing): the cost when one object
// changed against the cost when all of them did. Instruments side by side
// do not overlap, and their panels say so; the "Overlapping" variants drop
// that, so a change also redraws every later sibling on the same layer.
// The graphics interface layer draws through the recording back-end, whose
// log is emptied after every cycle.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "bench/bench_root_crt.h"
#include "display/frames/crt.h"
#include "display/frames/frames.h"
#include "display/classes/graphic_object_private.h"
#include "display/model/node_tree.h"
#include "display/update/redraw.h"
#include "display/update/update_state.h"
#include "graphics/gil/gil.h"
#include "graphics/kxgl/flat_api.h"
#include "graphics/kxgl/record_backend_test_support.h"
#include "graphics/kxgl/settings.h"
#include "support/util/mem.h"

namespace {

constexpr int kPanels = 50;
constexpr int kPerPanel = 20;
constexpr int kObjects = kPanels * kPerPanel;

struct bench_block {
  frame_instance frame;
  static_gnode statics[kObjects];
  graphic_object panels[kPanels];
  graphic_object objects[kObjects];
};

char names[kPanels + kObjects][16];
graphic_desc descs[kPanels + kObjects];
frame_template bench_template;
frame_desc bench_frame_desc;
bench_block* block = nullptr;
crt_record* root = nullptr;

// A static drawing routine does a little matrix work, as the generated ones
// do around their primitives.
void draw_static(gnode*) {
  KX_prim_push_matrix();
  KX_prim_translate(1, 1);
  KX_prim_pop_matrix();
}

bool disjoint = true;

frame_instance* bench_create(frame_instance* b, int32_t kind, int32_t instance) {
  auto* bb = reinterpret_cast<bench_block*>(b ? b : KX_alloc_frame_instance(&bench_template));
  KX_frame_create(&bb->frame, &bench_frame_desc, instance, kind, 0, nullptr, bb->statics);
  if (disjoint) KX_set_gnode_disjoint();
  for (int p = 0; p < kPanels; ++p) {
    KX_graphic_create(&bb->panels[p], &descs[p], nullptr);
    if (disjoint) KX_set_gnode_disjoint();
    for (int i = 0; i < kPerPanel; ++i) {
      const int n = p * kPerPanel + i;
      KX_graphic_create(&bb->objects[n], &descs[kPanels + n], nullptr);
      KX_init_static_gnode(n, draw_static, 1);
      KX_end_object_gnode();
    }
    KX_end_object_gnode();
  }
  KX_end_object_gnode();
  return &bb->frame;
}

void redraw() {
  kxgl_record_clear();
  bench_redraw(root);
}

void set_up(bool panels_disjoint) {
  if (block && disjoint == panels_disjoint) return;
  if (block) {
    KX_remove_named_frame("", "BENCH");
    disjoint = panels_disjoint;
    KX_get_frame("", "BENCH", 0, FOREGROUND_FRAME);
    block = reinterpret_cast<bench_block*>(root->foreground.head);
    redraw();
    return;
  }
  disjoint = panels_disjoint;
  kxgl_record_open(1000, 1000);
  kxgl_set_setting(KXGL_KEY_RGB_MODE, 1);
  KX_init_gil_tables();
  KX_init_device_attributes();
  KX_set_default_layers(0, 1, 2);
  for (int i = 0; i < kPanels + kObjects; ++i) {
    snprintf(names[i], sizeof names[i], i < kPanels ? "panel%d" : "obj%d", i);
    descs[i].head.name = names[i];
    descs[i].head.receive_period = 1;
  }
  bench_template.name = "BENCH";
  bench_template.instance_size = sizeof(bench_block);
  bench_template.constructor = bench_create;
  bench_frame_desc.head.name = "BENCH";
  bench_frame_desc.tmpl = &bench_template;
  bench_frame_desc.window[1] = bench_frame_desc.window[3] = 100;
  bench_frame_desc.fit = 1;
  static frame_template* const templates[] = {&bench_template, nullptr};
  KX_register_frame_templates(templates);

  root = bench_root_crt(1000);
  KX_get_frame("", "BENCH", 0, FOREGROUND_FRAME);
  block = reinterpret_cast<bench_block*>(root->foreground.head);
  redraw();
}

void one_dirty(benchmark::State& state) {
  int next = 0;
  for (auto _ : state) {
    KX_set_gnode_dirty(&block->objects[next], KX_REDRAW_LAYERS);
    next = (next + 1) % kObjects;
    redraw();
  }
}

void all_dirty(benchmark::State& state) {
  for (auto _ : state) {
    for (graphic_object& o : block->objects) KX_set_gnode_dirty(&o, KX_REDRAW_LAYERS);
    redraw();
  }
}

// Each way of dirtying, over panels apart and over panels that overlap.
struct update_case {
  const char* name;
  bool disjoint;
  void (*dirty)(benchmark::State&);
};
constexpr update_case kUpdateCases[] = {
    {"BM_UpdateCycle_OneDirty", true, one_dirty},
    {"BM_UpdateCycle_AllDirty", true, all_dirty},
    {"BM_UpdateCycle_OneDirty_Overlapping", false, one_dirty},
    {"BM_UpdateCycle_AllDirty_Overlapping", false, all_dirty},
};
[[maybe_unused]] const bool update_cases_registered = [] {
  for (const update_case& c : kUpdateCases) {
    benchmark::RegisterBenchmark(c.name, [c](benchmark::State& state) {
      set_up(c.disjoint);
      c.dirty(state);
    });
  }
  return true;
}();

}  // namespace
