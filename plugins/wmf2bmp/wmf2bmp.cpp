/*
 * Renders a metafile to a 32-bit raster picture and writes it as a BMP beside the named file. The
 * picture's pixel size comes from the metafile frame, scaled by the screen's resolution over its
 * physical size. The metafile is played into a memory DC on a compatible bitmap, and its bits are
 * copied top-down into the picture. Every failure leaves an empty picture and a null result.
 */
#include "plugins/wmf2bmp/wmf2bmp.h"

#include <vector>

#include "platform/gdi/gdi_metafile.h"
#include "support/util/msg.h"
#include "support/util/real_to_int.h"

namespace {

// A metafile larger than this is not read.
constexpr size_t MAX_FILE = size_t{1} << 28;

// What the player leaves out goes to the runtime's error printing.
void report(const char* text) { KX_PRINT_ERROR("%s\n", text); }
// wmf2bmp_install points the metafile player's global report hook at this table.
constexpr kx_metafile_reports_service reports = {.report = report};

}  // namespace

bool wmf_frame_pixels(const gdi_rect& frame, int res_x, int res_y, int size_x, int size_y, gdi_rect* out) {
  if (!out || res_x <= 0 || res_y <= 0 || size_x <= 0 || size_y <= 0) return false;
  // The frame is in hundredths of the size unit. For example, 1920 pixels over a size of 508 gives
  // kx = 1920/50800, so a right edge of 50800 becomes 1920.
  const double kx = res_x / (size_x * 100.0), ky = res_y / (size_y * 100.0);
  // Each edge must fit an int32, or the whole conversion fails.
  return real_to_int32_checked(frame.left * kx, &out->left) && real_to_int32_checked(frame.top * ky, &out->top) &&
         real_to_int32_checked(frame.right * kx, &out->right) &&
         real_to_int32_checked(frame.bottom * ky, &out->bottom);
}

bool wmf_render(const uint8_t* data, size_t size, raster_picture& picture, uint64_t max_pixels) {
  // The picture is cleared first, so an early return leaves it empty.
  picture = raster_picture{};
  gdi_metafile_info info;
  if (!gdi_metafile_identify(data, size, &info)) return false;
  gdi_dc* screen = gdi_get_dc(nullptr);
  if (!screen) return false;
  gdi_rect px;
  const bool sized = wmf_frame_pixels(info.frame, gdi_get_device_caps(screen, GDI_CAP_HORZRES),
                                      gdi_get_device_caps(screen, GDI_CAP_VERTRES),
                                      gdi_get_device_caps(screen, GDI_CAP_HORZSIZE),
                                      gdi_get_device_caps(screen, GDI_CAP_VERTSIZE), &px);
  // The bitmap runs from 0 to the frame's right and bottom edges, keeping the
  // strip before its left and top edges; its size is checked before any
  // allocation, so a lying frame costs nothing.
  if (!sized || px.right <= 0 || px.bottom <= 0 || uint64_t(px.right) * uint64_t(px.bottom) > max_pixels ||
      !raster_picture_alloc(picture, px.right, px.bottom, 32, max_pixels)) {
    gdi_release_dc(nullptr, screen);
    picture = raster_picture{};
    return false;
  }
  gdi_dc* memory = gdi_create_compatible_dc(screen);
  gdi_bitmap* bitmap = gdi_create_compatible_bitmap(screen, px.right, px.bottom);
  // The old object is selected only when a bitmap exists. A null old then marks failure together
  // with the other two checks.
  gdi_bitmap* old = bitmap ? gdi_select(memory, bitmap) : nullptr;
  bool ok = memory && bitmap && old;
  if (ok) {
    gdi_metafile_play(memory, data, size, info, px);
    gdi_flush();
    gdi_dib_header h{};
    h.size = sizeof h;
    h.width = px.right;
    // A negative height asks for rows from the top down.
    h.height = -px.bottom;
    h.planes = 1;
    h.bit_count = 32;
    // Succeeds only when every one of the px.bottom scan lines was copied.
    ok = gdi_get_dib_bits(memory, bitmap, 0, px.bottom, picture.pixels.data(), picture.pixels.size(), &h,
                          nullptr) == px.bottom;
    picture.image_size = h.size_image;
    // The old object goes back into the DC before the bitmap is deleted below.
    gdi_select(memory, old);
  }
  // This cleanup runs on both the success and the failure path.
  gdi_delete_object(bitmap);
  gdi_delete_dc(memory);
  gdi_release_dc(nullptr, screen);
  // A failed copy must not leave partly filled pixels behind.
  if (!ok) picture = raster_picture{};
  return ok;
}

void wmf2bmp_install() { kx_metafile_reports = &reports; }

char* wmf2bmp(const char* name) {
  std::vector<uint8_t> bytes;
  // A null name, an unreadable file or one over MAX_FILE gives null.
  if (!name || !raster_read_file(name, bytes, MAX_FILE)) return nullptr;
  raster_picture picture;
  if (!wmf_render(bytes.data(), bytes.size(), picture)) return nullptr;
  // The result is whatever raster_bmp_write returns for the same name.
  return raster_bmp_write(name, picture);
}
