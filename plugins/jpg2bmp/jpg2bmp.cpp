#include "plugins/jpg2bmp/jpg2bmp.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>

namespace {

// libjpeg's standard error manager with a way back: the library's fatal
// errors return here instead of ending the program.
struct jpeg_failure {
  jpeg_error_mgr manager;
  jmp_buf back;
};

[[noreturn]] void error_exit(j_common_ptr info) {
  (*info->err->output_message)(info);
  longjmp(reinterpret_cast<jpeg_failure*>(info->err)->back, 1);
}

struct decoded {
  uint8_t* pixels;  // blue, green, red; top row first; malloc'd
  uint32_t width, height;
};

// Everything between setjmp and the last longjmp is plain C data: a jump
// skips no destructor. True when a picture was started (it may have broken
// part-way); `out->pixels` is then the caller's.
bool decode(const uint8_t* data, size_t size, uint64_t max_pixels, decoded* out) {
  jpeg_decompress_struct info;
  jpeg_failure failure;
  memset(&info, 0, sizeof info);
  memset(&failure, 0, sizeof failure);
  info.err = jpeg_std_error(&failure.manager);
  failure.manager.error_exit = error_exit;
  out->pixels = nullptr;
  volatile bool started = false;

  if (setjmp(failure.back) == 0) {
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    // Four-component pictures (CMYK, YCCK) have no faithful 24-bit form.
    if (info.num_components != 1 && info.num_components != 3) {
      jpeg_destroy_decompress(&info);
      return false;
    }
    if (uint64_t{info.image_width} * info.image_height > max_pixels) {
      jpeg_destroy_decompress(&info);
      return false;
    }
    // A progressive file is gathered whole before the one output pass: only
    // the finished picture is written, and a pass per scan would cost a full
    // conversion each.
    jpeg_start_decompress(&info);
    const uint32_t width = info.output_width, height = info.output_height;
    const int components = info.output_components;
    if (width == 0 || height == 0 || uint64_t{width} * height > max_pixels || (components != 1 && components != 3)) {
      jpeg_destroy_decompress(&info);
      return false;
    }
    out->width = width;
    out->height = height;
    out->pixels = static_cast<uint8_t*>(calloc(size_t{width} * height, 3));
    if (!out->pixels) {
      jpeg_destroy_decompress(&info);
      return false;
    }
    started = true;

    JSAMPARRAY row = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                               width * static_cast<JDIMENSION>(components), 1);
    while (info.output_scanline < info.output_height) {
      jpeg_read_scanlines(&info, row, 1);
      uint8_t* to = out->pixels + size_t{info.output_scanline - 1} * width * 3;
      const uint8_t* from = row[0];
      for (uint32_t x = 0; x < width; x++, to += 3, from += components) {
        const uint8_t red = from[0], green = from[components == 3 ? 1 : 0], blue = from[components == 3 ? 2 : 0];
        to[0] = blue;
        to[1] = green;
        to[2] = red;
      }
    }
    jpeg_finish_decompress(&info);
  } else if (!started) {
    jpeg_destroy_decompress(&info);
    free(out->pixels);
    out->pixels = nullptr;
    return false;
  }
  jpeg_destroy_decompress(&info);
  return true;
}

}  // namespace

bool jpeg_read(const uint8_t* data, size_t size, raster_picture& image, uint64_t max_pixels) {
  if (!data || size == 0) return false;
  decoded picture{};
  if (!decode(data, size, max_pixels, &picture)) return false;
  const bool ok = raster_picture_alloc(image, picture.width, picture.height, 24, max_pixels);
  if (ok) memcpy(image.pixels.data(), picture.pixels, image.pixels.size());
  free(picture.pixels);
  image.palette.clear();
  image.image_size = 0;
  image.colors_used = image.colors_important = 0;
  return ok;
}

char* jpg2bmp(const char* name) {
  return raster_convert(name, jpeg_read);
}
