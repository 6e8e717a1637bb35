// One iteration of a radar display against the same frames on a plain CRT,
// side by side: a CRT object over 500 x 500 pixels showing 100 target frames
// (each a small filled square with a heading line), redrawn in full every
// iteration as a PPI is. The PPI adds a 360-sector mask, its sweep and the
// targets' hit test and fading; its targets fade slower than the sweep
// turns, so that all 100 stay shown as they do on the plain CRT. Drawn
// through the WinGDI back-end into an off-screen back buffer of 600 x 600.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

#include "graphics/gl2win/graphics_system.h"
#include "bench/wingdi_bench_driver.h"
#include "display/classes/ppi_private.h"
#include "bench/bench_root_crt.h"
#include "display/frames/crt.h"
#include "display/frames/frames.h"
#include "display/model/lookup.h"
#include "display/model/node_tree.h"
#include "display/update/redraw.h"
#include "display/update/update_state.h"
#include "graphics/gil/gil.h"
#include "support/util/mem.h"

namespace {

constexpr int kPixels = 600;
constexpr int kTargets = 100;

struct scope_block {
  frame_instance frame;
  ppi_record radar;  // a plain CRT uses its CRT part alone
};

struct blip_block {
  frame_instance frame;
  static_gnode statics[1];
};

// Sweep, mask, ten levels, the blips' own colour; fixed run-time indices.
Frame_Color scope_colors[13] = {
    {255, 255, 0, 2, 20},   {0, 0, 96, 2, 21},     {255, 0, 0, 2, 22},    {230, 0, 0, 2, 23},   {205, 0, 0, 2, 24},
    {180, 0, 0, 2, 25},     {155, 0, 0, 2, 26},    {130, 0, 0, 2, 27},    {105, 0, 0, 2, 28},   {80, 0, 0, 2, 29},
    {55, 0, 0, 2, 30},      {30, 0, 0, 2, 31},     {0, 255, 0, 2, 32},
};
constexpr int16_t kBlipColor = 32;

frame_template scope_template{};
frame_template blip_template{};
frame_desc scope_desc{};
frame_desc blip_desc{};
crt_desc radar_desc{};
ppi_descriptor radar_ppi{};

bool as_ppi = true;
crt_record* root = nullptr;
scope_block* scope = nullptr;

void draw_blip(gnode*) {
  KX_set_fill_color(kBlipColor);
  KX_prim_fill_rect(-4, -4, 4, 4);
  KX_set_pen_color(kBlipColor);
  KX_prim_draw_line(0, 0, 8, 8);
}

frame_instance* scope_create(frame_instance* block, int32_t kind, int32_t instance) {
  auto* b = reinterpret_cast<scope_block*>(block ? block : KX_alloc_frame_instance(&scope_template));
  KX_frame_create(&b->frame, &scope_desc, instance, kind, 0, nullptr, nullptr);
  b->radar.cls = as_ppi ? &KX_ppi_class : nullptr;
  KX_crt_init(&b->radar, &radar_desc);
  if (as_ppi) KX_ppi_init(&b->radar, &radar_ppi);
  KX_end_object_gnode();
  KX_end_object_gnode();
  return &b->frame;
}

frame_instance* blip_create(frame_instance* block, int32_t kind, int32_t instance) {
  auto* b = reinterpret_cast<blip_block*>(block ? block : KX_alloc_frame_instance(&blip_template));
  KX_frame_create(&b->frame, &blip_desc, instance, kind, 0, nullptr, b->statics);
  KX_init_static_gnode(0, draw_blip, 1);
  KX_end_object_gnode();
  return &b->frame;
}

void describe() {
  scope_template.name = "SCOPE";
  scope_template.instance_size = sizeof(scope_block);
  scope_template.constructor = scope_create;
  scope_template.colors = scope_colors;
  scope_template.color_count = 13;
  blip_template.name = "BLIP";
  blip_template.instance_size = sizeof(blip_block);
  blip_template.constructor = blip_create;
  blip_template.colors = scope_colors;
  blip_template.color_count = 13;

  scope_desc.head.name = "SCOPE";
  scope_desc.head.receive_period = 1;
  scope_desc.tmpl = &scope_template;
  // Centred on the origin: the radar's own coordinates are the frame's, and
  // its sweep turns about their origin.
  scope_desc.window[0] = scope_desc.window[2] = -kPixels / 2;
  scope_desc.window[1] = scope_desc.window[3] = kPixels / 2;
  scope_desc.fit = 1;
  blip_desc.head.name = "BLIP";
  blip_desc.head.receive_period = 1;
  blip_desc.tmpl = &blip_template;
  // An icon's window is shown over the whole view: one of the world's size
  // keeps the blips small.
  blip_desc.window[0] = blip_desc.window[2] = -250;
  blip_desc.window[1] = blip_desc.window[3] = 250;

  radar_desc.head.name = "radar";
  radar_desc.head.receive_period = 1;
  radar_desc.design[0] = radar_desc.design[2] = -250;
  radar_desc.design[1] = radar_desc.design[3] = 250;
  radar_desc.range_x = radar_desc.range_y = 500;
  radar_desc.world_units = 1;
  radar_desc.unit_name = "";
  radar_desc.unit_factor = 1.0f;

  radar_ppi.sweep_type = KX_PPI_ROTATING;
  radar_ppi.direction = 1;
  radar_ppi.sweep_length = 200;
  radar_ppi.sweep_color = 0;
  radar_ppi.sweep_linestyle = -1;
  radar_ppi.mask = 1;
  radar_ppi.mask_color = 1;
  radar_ppi.sweep_rate = 0.25f;  // a turn in 4 s
  radar_ppi.decay_rate = 2;  // ten levels: shown for 5 s
  radar_ppi.level_count = 10;
  for (int16_t i = 0; i < 10; ++i) radar_ppi.level_colors[i] = static_cast<int16_t>(2 + i);
}

void step() {
  KX_iteration_time.usec += 16667;
  if (KX_iteration_time.usec >= 1000000) {
    KX_iteration_time.usec -= 1000000;
    KX_iteration_time.sec += 1;
  }
  if (as_ppi) {
    KX_update_ppis();
  } else {
    // Redrawn in full every iteration, as a PPI is.
    KX_set_gnode_dirty(&scope->radar, KX_REDRAW_FULL_UPDATE);
    KX_set_gnode_dirty(root, KX_REDRAW_FULL_UPDATE);
  }
  bench_redraw(root);
}

void start_once() {
  if (root) return;
  bench_open_wingdi_driver(kPixels, kPixels);
  kxgl_set_setting(KXGL_KEY_RGB_MODE, 1);
  KX_init_gil_tables();
  KX_def_color(0, 0, 0, 0);
  for (const Frame_Color& c : scope_colors) KX_def_color(c.color_index, c.red, c.green, c.blue);
  KX_init_device_attributes();
  KX_set_default_layers(0, 1, 2);
  KX_update_colormap();
  describe();
  static frame_template* const templates[] = {&scope_template, &blip_template, nullptr};
  KX_register_frame_templates(templates);
  root = bench_root_crt(kPixels);
  KX_iteration_time = time_val{1000, 0};
}

// SCOPE loaded anew with the radar a PPI or a plain CRT, its targets on a
// spiral out to 190 units, and the sweep run through more than a turn.
void set_up(bool ppi) {
  start_once();
  if (scope && as_ppi == ppi) return;
  if (scope) KX_remove_named_frame("", "SCOPE");
  as_ppi = ppi;
  setenv("MASK_NUM", "360", 1);
  KX_ppi_reset_for_tests();
  KX_get_frame("", "SCOPE", 0, FOREGROUND_FRAME);
  scope = reinterpret_cast<scope_block*>(KX_find_in_table(&root->names, "SCOPE"));
  for (int i = 0; i < kTargets; ++i) {
    KX_get_frame("SCOPE.radar", "BLIP", i + 1, FIXED_ICON_FRAME | (ppi ? int32_t{PPI_TARGET_FRAME} : 0));
    char name[32];
    KX_make_frame_name("BLIP", i + 1, name, sizeof name);
    auto* f = static_cast<frame_instance*>(KX_find_in_table(&scope->radar.names, name));
    if (!f) continue;
    const double a = i * 2.39996, r = 20 + 170.0 * i / kTargets;
    KX_set_frame_transform(f, KX_FRAME_X | KX_FRAME_Y, 0, 1, 1, static_cast<float>(r * std::cos(a)),
                           static_cast<float>(r * std::sin(a)));
    if (ppi) KX_set_target_intensity(f, 1);
  }
  for (int i = 0; i < 300; ++i) step();
}

void run(benchmark::State& state, bool ppi) {
  set_up(ppi);
  if (!scope) {
    state.SkipWithError("no frame");
    return;
  }
  for (auto _ : state) step();
  int shown = 0;
  for (const frame_list* list : {&scope->radar.icons, &scope->radar.maps}) {
    for (frame_instance* f = list->tail; f; f = static_cast<frame_instance*>(f->previous)) {
      shown += (f->state_flags & KX_HIDDEN) ? 0 : 1;
    }
  }
  state.counters["targets_shown"] = shown;
  if (ppi) state.counters["mask_sectors"] = KX_ppi_mask_sectors();
}

void BM_RadarIteration_PlainCrt(benchmark::State& state) { run(state, false); }
BENCHMARK(BM_RadarIteration_PlainCrt)->Unit(benchmark::kMicrosecond);

void BM_RadarIteration_Ppi(benchmark::State& state) { run(state, true); }
BENCHMARK(BM_RadarIteration_Ppi)->Unit(benchmark::kMicrosecond);

}  // namespace
