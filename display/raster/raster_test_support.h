// For the raster tests: a temporary directory that is also the current
// directory while the object lives (and the graphics system, which the
// reader asks for its resource module, made before a test listens to the
// error hook), and a look at the pixels of an image.
#pragma once

#include <unistd.h>

#include <string>
#include <vector>

#include "display/raster/raster.h"
#include "graphics/gl2win/graphics_system.h"
#include "graphics/kxgl/bmp_writer_test_support.h"
#include "support/osi/temp_dir_test_support.h"
#include "support/util/msg_capture.h"

class raster_dir_for_tests {
 public:
  explicit raster_dir_for_tests(const char* prefix) : dir_(prefix) {
    {
      msg_capture quiet(msg_error_hook);
      debugw_get_graphics_system();
    }
    char buffer[4096];
    if (getcwd(buffer, sizeof buffer)) saved_ = buffer;
    if (chdir(dir_.path().c_str()) != 0) saved_.clear();
  }
  ~raster_dir_for_tests() {
    if (!saved_.empty() && chdir(saved_.c_str()) != 0) return;
  }
  const std::string& path() const { return dir_.path(); }
  std::string file(const std::string& name) const { return dir_.path() + "/" + name; }
  bool write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    return bmp_test::write_file(file(name), bytes);
  }

 private:
  temp_dir_for_tests dir_;
  std::string saved_;
};

// The image's pixels as bytes: one a pixel for palette images, four else.
inline std::vector<uint8_t> raster_pixels(const raster_image& image) {
  if (!image.pixels) return {};
  size_t n = static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * (image.palette_count ? 1 : 4);
  return std::vector<uint8_t>(image.pixels, image.pixels + n);
}

// The RGBA pixels a true-colour picture of the writer reads back as.
inline std::vector<uint8_t> rgba_of(const bmp_test::Image& im) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < im.pixels.size(); i += 3) out.insert(out.end(), {im.pixels[i], im.pixels[i + 1], im.pixels[i + 2], 255});
  return out;
}

// A picture of every depth and coding the reader takes.
struct raster_depth_case {
  const char* what;
  bmp_test::Image image;
  bmp_test::Coding coding;
  bool top_down;
};

inline std::vector<raster_depth_case> raster_depth_cases() {
  using bmp_test::Coding;
  return {
      {"1 bit, width 10", bmp_test::indexed_picture(1, 10, 3), Coding::raw, false},
      {"4 bits", bmp_test::indexed_picture(4, 7, 5), Coding::raw, false},
      {"RLE4", bmp_test::indexed_picture(4, 13, 6), Coding::rle, false},
      {"8 bits", bmp_test::indexed_picture(8, 6, 4), Coding::raw, false},
      {"8 bits stored top row first", bmp_test::indexed_picture(8, 6, 4), Coding::raw, true},
      {"RLE8", bmp_test::indexed_picture(8, 21, 5), Coding::rle, false},
      {"24 bits", bmp_test::rgb_picture(24, 5, 3), Coding::raw, false},
      {"24 bits stored top row first", bmp_test::rgb_picture(24, 5, 3), Coding::raw, true},
      {"32 bits", bmp_test::rgb_picture(32, 3, 4), Coding::raw, false},
  };
}

// The reserved bitmap compiled into the program: 32 x 32, three colours.
inline bool is_reserved_bitmap(const raster_image& image) {
  return image.pixels && image.width == 32 && image.height == 32 && image.palette_count == 3;
}
