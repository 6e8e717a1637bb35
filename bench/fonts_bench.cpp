// Text drawn through the WinGDI back-end into an off-screen back buffer of
// 1024 x 768 pixels: a stroke font shaped like the panel's compiled fonts
// (a polyline and a segment per character) and the built-in default font of
// glyph bitmaps, each through the flat API and aligned through the font
// front end.
#include <benchmark/benchmark.h>

#include <cstring>

#include "graphics/port/font_front.h"
#include "graphics/fnt/font_io.h"
#include "graphics/gl2win/graphics_system.h"
#include "graphics/kxgl/driver.h"
#include "graphics/kxgl/flat_api.h"
#include "graphics/kxgl/font_manager.h"
#include "graphics/kxgl/settings.h"
#include "graphics/kxgl/stroke_font.h"
#include "graphics/kxgl/system.h"
#include "bench/wingdi_bench_driver.h"

namespace {

constexpr const char* kText = "ALTITUDE 12500 FT";

// Every printable code: a four-point polyline and a crossing segment over a
// 10 x 14 cell.
struct Stroke_Glyphs {
  Glyph_Point points[4] = {{0, 0}, {5, 14}, {10, 0}, {8, 4}};
  Glyph_Point_List list{4, points};
  float bar[4] = {2, 6, 8, 6};
  Glyph_Record segment{GLYPH_SEGMENT, bar, nullptr};
  Glyph_Record polyline{GLYPH_POLYLINE, &list, &segment};
  Glyph_Record nothing{GLYPH_NOTHING, nullptr, nullptr};
  const Glyph_Record* table[256];
  Stroke_Glyphs() {
    for (int code = 0; code < 256; code++) table[code] = code > 32 && code < 127 ? &polyline : &nothing;
  }
};

// A WinGDI driver without a window, current, drawing in a colour; the
// stroke font registered with the font manager.
struct Bench_Text {
  Stroke_Glyphs glyphs;
  int32_t stroke_id = -1, default_id = -1;
  Bench_Text() {
    bench_open_wingdi_driver(1024, 768);
    kxgl_load_identity();
    kxgl_define_display_color(1, 255, 255, 0);
    kxgl_realize_palette();
    kxgl_set_color(1);
    Kxgl_Font_Desc desc{};
    desc.type_tag = KXGL_TAG_STROKE_FONT;
    desc.name = const_cast<char*>("bench strokes");
    desc.metrics = {14, 10, 0, 0, 3, 3};
    desc.char_count = 256;
    desc.glyphs = glyphs.table;
    Kxgl_Font_Manager* manager = debugw_get_graphics_system()->font_manager;
    stroke_id = manager->add_font_from(manager, &desc);
    default_id = KX_font_id_by_name(KXGL_DEFAULT_FONT_NAME);
  }
  ~Bench_Text() {
    KX_select_font(-1, 0);
    kxgl_terminate();
    kxgl_clear_current_driver();
  }
};

void count_text(benchmark::State& state) {
  state.counters["texts/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["chars/s"] =
      benchmark::Counter(double(state.iterations() * int64_t(strlen(kText))), benchmark::Counter::kIsRate);
}

// Argument 0: the stroke font; 1: the default font.
bool select(benchmark::State& state, const Bench_Text& bench) {
  const int32_t id = state.range(0) == 0 ? bench.stroke_id : bench.default_id;
  KX_select_font(id, 0);
  if (id < 0 || !kxgl_get_font()) state.SkipWithError("font not found");
  return id >= 0 && kxgl_get_font();
}

void BM_FlatApiText(benchmark::State& state) {
  Bench_Text bench;
  if (!select(state, bench)) return;
  for (auto _ : state) {
    float x = 100, y = 300;
    kxgl_draw_text(kText, -1, &x, &y, 0);
  }
  count_text(state);
}
BENCHMARK(BM_FlatApiText)->ArgName("default_font")->Arg(0)->Arg(1);

void BM_CentredText(benchmark::State& state) {
  Bench_Text bench;
  if (!select(state, bench)) return;
  for (auto _ : state) {
    KX_set_text_box(200, KX_TEXT_BOX_CENTRE);
    KX_draw_text(100, 300, kText);
  }
  count_text(state);
}
BENCHMARK(BM_CentredText)->ArgName("default_font")->Arg(0)->Arg(1);

}  // namespace
