// libFuzzer target for the BMP readers: the input is read as a BMP file and
// as a packed bitmap resource, its bits are run through both run-length
// decoders, and the file is offered to the 8-bit rewrite.
//
// Built on its own from the reader's sources (cmake/Kivo.cmake, kivo_fuzz),
// so the graphics settings the reader asks for are answered here.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "display/raster/raster.h"
#include "graphics/kxgl/bmp.h"
#include "graphics/kxgl/flat_api.h"
#include "support/util/msg.h"

kxgl_setting kxgl_get_setting(int32_t) { return 0; }
void kxgl_set_thumbnail_reducer(kxgl_bmp_reduce_fn) {}

namespace {

std::string input_file() {
  static std::string path;
  if (path.empty()) {
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/bmp_fuzz_XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    int fd = mkstemp(buffer.data());
    if (fd >= 0) close(fd);
    path = buffer.data();
    atexit([] { remove(path.c_str()); });
  }
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  msg_error_hook = nullptr;
  msg_trace_hook = nullptr;

  for (int32_t mode : {KX_RASTER_TRANSPARENT, KX_RASTER_OPAQUE}) {
    raster_image image{};
    KX_read_packed_bmp("fuzz", data, size, &image, mode);
    KX_free_raster_pixels(&image);
  }

  const std::string path = input_file();
  if (FILE* f = fopen(path.c_str(), "wb")) {
    fwrite(data, 1, size, f);
    fclose(f);
    raster_image image{};
    KX_read_bmp(path.c_str(), &image, KX_RASTER_TRANSPARENT);
    KX_free_raster_pixels(&image);
    kxgl_bmp_to_8bit(path.c_str());
  }

  // The decoders on their own, over a small picture whose shape the first
  // two bytes choose.
  if (size >= 2) {
    int32_t stride = data[0] % 64 + 1, height = data[1] % 64 + 1;
    std::vector<uint8_t> out(static_cast<size_t>(stride * height));
    kxgl_bmp_decode_rle8(out.data(), stride, height, data + 2, size - 2);
    kxgl_bmp_decode_rle4(out.data(), stride, height, data + 2, size - 2);
  }
  return 0;
}
