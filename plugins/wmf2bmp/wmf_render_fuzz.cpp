// Any bytes as a metafile played into real bitmaps: once as the converter
// renders it (a bitmap sized by the metafile's own frame, within a small
// bound), once onto a fixed bitmap that the destination overhangs on every
// side, so that shapes, regions, paths, clipping and pictures meet the
// drawing layer's edges. The converter's picture comes back whole.
#include <cstdlib>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_metafile.h"
#include "plugins/wmf2bmp/wmf2bmp.h"

namespace {

constexpr uint64_t kMaxPixels = uint64_t{1} << 16;
constexpr int kWidth = 64, kHeight = 48;

void quiet(const char*) {}
constexpr kx_metafile_reports_service quiet_reports = {.report = quiet};

bool setup() {
  // 2540 dots per inch make one pixel of a 1000-pixel screen a hundredth of
  // a millimetre: the frames of small metafiles give small bitmaps.
  const gdi_screen screen{1000, 1000, 24, 2540};
  gdi_set_screen(&screen);
  kx_metafile_reports = &quiet_reports;
  return true;
}

void play_overhanging(const uint8_t* data, size_t size) {
  gdi_metafile_info info;
  if (!gdi_metafile_identify(data, size, &info)) return;
  gdi_dc* screen = gdi_get_dc(nullptr);
  if (!screen) return;
  gdi_dc* memory = gdi_create_compatible_dc(screen);
  gdi_bitmap* bitmap = gdi_create_compatible_bitmap(screen, kWidth, kHeight);
  gdi_bitmap* old = memory && bitmap ? gdi_select(memory, bitmap) : nullptr;
  if (old) {
    gdi_metafile_play(memory, data, size, info, gdi_rect{-kWidth / 4, -kHeight / 4, kWidth * 5 / 4, kHeight * 5 / 4});
    gdi_flush();
    gdi_select(memory, old);
  }
  gdi_delete_object(bitmap);
  gdi_delete_dc(memory);
  gdi_release_dc(nullptr, screen);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = setup();
  (void)ready;
  raster_picture picture;
  if (wmf_render(data, size, picture, kMaxPixels)) {
    if (!raster_picture_is_whole(picture) || picture.bits != 32) abort();
    if (uint64_t(picture.width) * uint64_t(picture.height) > kMaxPixels) abort();
  }
  play_overhanging(data, size);
  return 0;
}
