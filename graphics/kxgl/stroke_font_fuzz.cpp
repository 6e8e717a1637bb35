// libFuzzer target: any bytes as a stroke font file in the fonts folder,
// opened by both stroke loaders; each font made of it is measured and draws
// every character code through a renderer that reads every point it gets.
#include <cstdint>
#include <string>

#include "graphics/kxgl/flat_api.h"
#include "graphics/kxgl/renderer.h"
#include "graphics/kxgl/settings.h"
#include "graphics/kxgl/stroke_font.h"
#include "graphics/kxgl/surface.h"
#include "support/util/fuzz_input.h"
#include "support/util/msg.h"

// The drawing state a stroke font consults, without the rest of the graphics
// library: the outline setting and smoothing come from the input's last byte,
// so that each way of drawing a filled polygon is taken.
namespace {
uint8_t mode = 0;
float line_width = 1.0f;
}  // namespace

kxgl_setting kxgl_get_setting(int32_t key) { return key == KXGL_KEY_OUTLINE_FLAG ? mode & 1 : 0; }
uint32_t kxgl_get_smoothing() { return (mode >> 1) & 1; }
void kxgl_set_smoothing(uint32_t) {}
void kxgl_set_outline_flag(uint32_t) {}
float kxgl_get_line_width() { return line_width; }
void kxgl_set_line_width(float width) { line_width = width; }
int32_t kxgl_get_fill_pattern() { return (mode >> 2) & 1; }
void kxgl_set_fill_pattern(int32_t) {}

namespace {

volatile float sink;

void take_points(Kxgl_Renderer*, const Kxgl_Point* points, int32_t count) {
  float sum = 0.0f;
  for (int32_t i = 0; i < count; i++) sum += points[i].x + points[i].y;
  sink = sum;
}
void begin(Kxgl_Renderer*) {}
void draw(Kxgl_Renderer*, Kxgl_Surface*) {}
void move(Kxgl_Renderer*, float, float, float) {}

const Kxgl_Renderer_Ops ops = {
    .push_matrix = begin,
    .pop_matrix = begin,
    .translate = move,
    .add_vertices = take_points,
    .begin_polyline = begin,
    .draw_polyline = draw,
    .begin_closed_polyline = begin,
    .draw_closed_polyline = draw,
    .begin_polygon = begin,
    .draw_polygon = draw,
};

void use(Kxgl_Font* font) {
  Kxgl_Renderer renderer{};
  renderer.ops = &ops;
  Kxgl_Surface surface{};
  char text[257];
  for (int code = 0; code < 256; code++) text[code] = char(code == 0 ? 1 : code);
  text[256] = '\0';
  float width = 0.0f, height = 0.0f;
  font->text_extent(font, text, -1, &width, &height);
  float x = 0.0f, y = 0.0f;
  font->draw_text(font, &renderer, &surface, text, 256, &x, &y, 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Kxgl_Font_Loader* const loaders[2] = {
      [] {
        msg_error_hook = fuzz_print;
        Kxgl_Font_Loader* l = kxgl_stroke_loader_new((fuzz_temp_dir() + "/").c_str());
        kxgl_ref(l);
        return l;
      }(),
      [] {
        Kxgl_Font_Loader* l = kxgl_stroke_metric_loader_new((fuzz_temp_dir() + "/").c_str());
        kxgl_ref(l);
        return l;
      }(),
  };
  fuzz_write_file("input", data, size);
  mode = size ? data[size - 1] : 0;
  for (Kxgl_Font_Loader* loader : loaders) {
    Kxgl_Font* font = loader->open_font(loader, "input", 0);
    if (!font) continue;
    kxgl_ref(font);
    use(font);
    kxgl_unref(font);
  }
  return 0;
}
