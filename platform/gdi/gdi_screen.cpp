// The screen: its size, depth and resolution, the device capabilities and
// metrics derived from them, and the mapping modes that measure them.
#include <cmath>

#include "platform/gdi/gdi_internal.h"
#include "platform/win/window.h"

namespace {

constexpr int kCursorSide = 32;

// Set only by gdi_set_screen; while true, gdi_get_screen returns g_screen and never asks the
// window layer.
bool g_screen_set;
gdi_screen g_screen;

// Logical units per inch of the metric and English mapping modes.
double units_per_inch(int mode) {
  switch (mode) {
    case GDI_MM_LOMETRIC: return 254.0;
    case GDI_MM_HIMETRIC: return 2540.0;
    case GDI_MM_LOENGLISH: return 100.0;
    case GDI_MM_HIENGLISH: return 1000.0;
    default: return 0.0;
  }
}

}  // namespace

// A non-null screen is copied and used from then on; null drops it, so later calls ask the display
// again.
void gdi_set_screen(const gdi_screen* screen) {
  g_screen_set = screen != nullptr;
  if (screen) g_screen = *screen;
}

// An override set with gdi_set_screen comes first, then the window layer's answer, then 1024 x 768
// at 24 bits. The dpi is always 96 unless an override sets it, and a reported depth of zero or
// less keeps 24 bits.
gdi_screen gdi_get_screen() {
  if (g_screen_set) return g_screen;
  // What an off-screen panel assumes when no display answers.
  gdi_screen s{1024, 768, 24, 96};
  int width = 0, height = 0, bits = 0;
  if (win_query_screen(&width, &height, &bits)) {
    s.width = width;
    s.height = height;
    if (bits > 0) s.bits_per_pixel = bits;
  }
  return s;
}

int gdi_get_system_metric(gdi_metric which) {
  switch (which) {
    case GDI_SM_CXSCREEN: return gdi_get_screen().width;
    case GDI_SM_CYSCREEN: return gdi_get_screen().height;
    case GDI_SM_CXCURSOR:
    case GDI_SM_CYCURSOR: return kCursorSide;
  }
  return 0;
}

int gdi_get_device_caps(gdi_dc* dc, gdi_cap which) {
  if (!dc) return 0;
  const gdi_screen s = gdi_get_screen();
  // Eight bits or fewer count as a palette device: at 8 bits SIZEPALETTE is 1 << 8 = 256 and
  // NUMCOLORS is 20.
  const bool palette = s.bits_per_pixel <= 8;
  const int dpi = s.dpi > 0 ? s.dpi : 96;
  switch (which) {
    // Millimetres from pixels: 1024 pixels at 96 dpi is 1024 * 25.4 / 96 = 270.9, rounded to 271.
    case GDI_CAP_HORZSIZE: return int(std::lround(s.width * 25.4 / dpi));
    case GDI_CAP_VERTSIZE: return int(std::lround(s.height * 25.4 / dpi));
    case GDI_CAP_HORZRES: return s.width;
    case GDI_CAP_VERTRES: return s.height;
    case GDI_CAP_BITSPIXEL: return s.bits_per_pixel;
    case GDI_CAP_PLANES: return 1;
    case GDI_CAP_NUMCOLORS: return palette ? 20 : -1;
    case GDI_CAP_LOGPIXELSX:
    case GDI_CAP_LOGPIXELSY: return dpi;
    case GDI_CAP_SIZEPALETTE: return palette ? 1 << s.bits_per_pixel : 0;
    case GDI_CAP_RASTERCAPS: return palette ? GDI_RC_PALETTE : 0;
  }
  return 0;
}

int gdi_set_map_mode(gdi_dc* dc, int mode) {
  // Accepts only modes numbered from GDI_MM_TEXT to GDI_MM_HIENGLISH; a rejected call returns 0
  // and leaves the mode as it was.
  if (!dc || mode < GDI_MM_TEXT || mode > GDI_MM_HIENGLISH) return 0;
  const int old = dc->map_mode;
  dc->map_mode = mode;
  return old;
}

bool gdi_lp_to_dp(gdi_dc* dc, gdi_point* points, int count) {
  if (!dc || !points || count < 0) return false;
  const double per_inch = units_per_inch(dc->map_mode);
  // Any mode other than the four metric and English ones leaves the points unchanged and still
  // succeeds.
  if (per_inch == 0.0) return true;
  const int dpi = gdi_get_screen().dpi > 0 ? gdi_get_screen().dpi : 96;
  // Example: GDI_MM_LOMETRIC at 96 dpi gives scale 96 / 254 = 0.378, so (254, 100) becomes (96,
  // -38), with y negated.
  const double scale = dpi / per_inch;
  for (int i = 0; i < count; ++i) {
    points[i].x = int32_t(std::lround(points[i].x * scale));
    points[i].y = int32_t(std::lround(-double(points[i].y) * scale));
  }
  return true;
}
