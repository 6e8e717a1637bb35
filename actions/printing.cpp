/*
 * Keeps print options in the graphics system's settings and prints the root CRT into an
 * Encapsulated PostScript file. Set_Print_Options reads its variable arguments into four values
 * and dispatches them, and ar_set_print_options turns them into setting keys. ar_print_crt builds
 * the file name, switches the system to the PostScript driver with that name set, and draws the
 * root CRT through a driver made for this one print. It then removes that driver and restores the
 * previous driver, the driver index and an empty name.
 */
#include "actions/printing.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "actions/core/ar_wrapper.h"
#include "actions/core/dispatch.h"
#include "display/frames/crt.h"
#include "display/update/update_cycle.h"
#include "graphics/gl2win/graphics_system.h"
#include "graphics/kxgl/driver.h"
#include "graphics/kxgl/flat_api.h"
#include "graphics/kxgl/postscript/ps_driver.h"
#include "graphics/kxgl/settings.h"
#include "graphics/kxgl/system.h"

namespace {

// Option numbers, sent as the first argument.
enum : int32_t {
  kOrientation = 0,
  kPaper = 1,
  kScale = 2,
  kOffsets = 3,
  kSaturation = 4,
  kFrame = 5,
};
// The paper kind whose width and height follow as doubles.
constexpr int32_t kCustomPaper = 5;

// Suffix for numbered prints; it goes up on each numbered call that gets as far as building the
// name, whether or not the file is then written.
uint32_t print_counter = 0;

// A peer's double as a setting: no number gives 0, and values are held
// where every later conversion of them stays defined.
kxgl_setting setting_of(double v) {
  // NaN gives 0, and other values are clamped to plus or minus 1e9, so INFINITY stores 1000000000;
  // the conversion truncates, so 36.9 stores 36 and -10.7 stores -10.
  if (std::isnan(v)) return 0;
  return kxgl_setting(std::fmax(-1.0e9, std::fmin(1.0e9, v)));
}

Kxgl_Settings* system_settings(Kxgl_System* system) { return system ? system->settings : nullptr; }

// The flag prints as TRUE or FALSE.
void trace_print(const ar_row& row, const ar_value* args) {
  if (!KX_ar_trace_on(row)) return;
  ar_row shown = row;
  // A copy of the row shows argument 3 as text, so the trace prints TRUE or FALSE instead of the
  // integer.
  shown.args[3] = ar_arg{row.args[3].name, ar_type::text};
  ar_value values[4] = {args[0], args[1], args[2], {.text = args[3].i ? "TRUE" : "FALSE"}};
  KX_ar_trace(shown, values);
}

// The root CRT's world window: left, right, bottom, top.
void world_window(const crt_record* crt, float w[4]) {
  const crt_desc* d = KX_crt_description(crt);
  for (int i = 0; i < 4; ++i) w[i] = d ? d->design[i] : 0.0f;
}

// A size in whole pixels, none for what is no number.
int32_t pixels(float extent) {
  // The negated comparison also catches NaN, so NaN, zero and negative extents give 0; larger
  // values are capped at 1e6.
  if (!(extent > 0.0f)) return 0;
  return int32_t(std::fmin(extent, 1.0e6f));
}

}  // namespace

void KX_print_counter_reset_for_tests() { print_counter = 0; }

void Set_Print_Options(int32_t option, ...) {
  // Slots an option does not use stay zero; the values are read as double because float arguments
  // to a variadic function are promoted.
  ar_value a[] = {{.i = option}, {.i = 0}, {.d = 0.0}, {.d = 0.0}};
  va_list ap;
  va_start(ap, option);
  switch (option) {
    case kOrientation:
    case kSaturation:
    case kFrame:
      a[1].i = va_arg(ap, int32_t);
      break;
    case kPaper:
      a[1].i = va_arg(ap, int32_t);
      // Only the custom paper kind carries a width and height; other kinds read no more arguments.
      if (a[1].i == kCustomPaper) {
        a[2].d = va_arg(ap, double);
        a[3].d = va_arg(ap, double);
      }
      break;
    case kScale:
      a[2].d = va_arg(ap, double);
      break;
    case kOffsets:
      a[2].d = va_arg(ap, double);
      a[3].d = va_arg(ap, double);
      break;
    // An unknown option reads nothing more and is still dispatched; the handler ignores it too.
    default:
      break;
  }
  va_end(ap);
  KX_call_ar(AR_Set_Print_Options, a);
}

intptr_t ar_set_print_options(ar_call& c) {
  Kxgl_Settings* s = system_settings(debugw_get_graphics_system());
  if (!s) return 0;
  const int32_t value = c.args[1].i;
  const double x = c.args[2].d, y = c.args[3].d;
  switch (c.args[0].i) {
    case kOrientation:
      // Only the flag's low byte counts: 1 stores 0, and 0x100 stores 1.
      s->set(s, 45, (value & 0xFF) ? 0 : 1);
      break;
    case kPaper:
      s->set(s, 46, value);
      if (value == kCustomPaper) {
        // Inches become thousandths: 8.5 stores 8500.
        s->set(s, 47, setting_of(x * 1000.0));
        s->set(s, 48, setting_of(y * 1000.0));
      }
      break;
    case kScale:
      s->set(s, 53, setting_of(x * 1000.0));
      break;
    case kOffsets:
      s->set(s, 51, setting_of(x));
      s->set(s, 52, setting_of(y));
      break;
    case kSaturation:
      // The percent change becomes a factor in thousandths: 20 gives 120 / 100 * 1000 = 1200, and
      // -100 gives 0.
      s->set(s, 54, setting_of((value + 100.0) / 100.0 * 1000.0));
      break;
    case kFrame:
      s->set(s, 49, (value & 0xFF) ? 1 : 0);
      break;
    default:
      break;
  }
  return 0;
}

void Print_Crt(const char* crt, const char* directory, const char* name, int32_t numbered) {
  return AR_CALL(Print_Crt, crt, directory, name, numbered);
}

intptr_t ar_print_crt(ar_call& c) {
  // Null frame, directory or name texts become empty strings, so neither the trace nor the file
  // name reads a null pointer.
  for (int i = 0; i < 3; ++i)
    if (!c.args[i].text) c.args[i].text = "";
  Kxgl_System* system = debugw_get_graphics_system();
  // The trace comes before the checks, so a print that is not made is still traced.
  trace_print(*c.row, c.args);
  Kxgl_Settings* settings = system_settings(system);
  Kxgl_Driver_List* list = system ? system->driver_list : nullptr;
  crt_record* root = KX_root_crt;
  // Nothing is printed until the root CRT has a valid viewport.
  if (!settings || !list || !root || !root->viewport_valid) return 0;

  // An empty directory is the current one.
  const std::string directory = c.args[1].text;
  std::string file = directory.empty() ? std::string() : directory + "/";
  file += c.args[2].text;
  // Post-increment: the first numbered print of panel is panel0.eps, and the next is panel1.eps.
  if (c.args[3].i) file += std::to_string(print_counter++);
  file += ".eps";

  const int32_t index = kxgl_system_get_driver_index(system);
  kxgl_system_select_driver(system, KXGL_DRIVER_POSTSCRIPT);
  // The setting holds a pointer into file, so done must clear it before file goes out of scope.
  settings->set(settings, KXGL_KEY_PRINT_FILE, reinterpret_cast<kxgl_setting>(file.c_str()));
  // The name lives only while the print runs.
  auto done = [&] {
    kxgl_system_select_driver(system, index);
    settings->set(settings, KXGL_KEY_PRINT_FILE, 0);
  };

  Kxgl_Driver* driver = list->make_driver ? list->make_driver(list, system->display_colors, settings) : nullptr;
  Ps_Driver* ps = ps_driver_of(driver);
  if (!driver || !driver->front || !ps) {
    // A driver that was made but cannot be used is removed, and the driver current before the
    // removal is made current again.
    if (driver) {
      Kxgl_Driver* current = kxgl_current_driver();
      list->remove(list, driver);
      kxgl_make_current(current);
    }
    done();
    return 0;
  }
  Kxgl_Driver* previous = kxgl_make_current(driver);
  // Keeps a reference to the previous driver while the print driver is current, released once the
  // previous driver is current again.
  kxgl_ref(previous);

  float w[4];
  world_window(root, w);
  // Adding 1 counts both edges: a window from 0 to 639 gives 640 pixels.
  const int32_t width = pixels(w[1] - w[0] + 1.0f), height = pixels(w[3] - w[2] + 1.0f);
  ps->fit_scale(ps, driver->current_renderer, width, height);

  kxgl_set_viewport(0, 0, width, height);
  kxgl_push_clip();
  kxgl_set_clip(0, 0, width, height);
  kxgl_set_world_window(w[0], w[1], w[2], w[3]);
  KX_draw_root_crt_now();
  kxgl_pop_clip();
  kxgl_end_page();

  // The print driver is removed before the previous driver is made current again and the name is
  // cleared.
  list->remove(list, driver);
  done();
  kxgl_make_current(previous);
  kxgl_unref(previous);
  return 0;
}
