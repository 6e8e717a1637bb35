// For the converters' tests: source pictures made by ImageMagick's convert
// from a built-in picture, the pixels convert itself reads from them, and the
// pixels of the BMP a converter wrote, read here independently of the
// display's BMP readers.
#pragma once

#include <cstdint>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/os/file_bytes_test_support.h"
#include "platform/os/process.h"
#include "support/osi/temp_dir_test_support.h"

namespace raster_test {

struct rgb_image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // top row first
};

using os_test::file_bytes;
using os_test::le32;

using os_test::write_bytes;

// Runs convert with `args`; its output goes to a log file in `dir`.
inline bool convert(const temp_dir_for_tests& dir, std::vector<std::string> args) {
  static int runs = 0;
  const std::string log = dir.path() + "/convert" + std::to_string(runs++) + ".log";
  args.insert(args.begin(), "convert");
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  os_process p;
  return os_process_start(argv.data(), log.c_str(), &p) && os_process_wait(p) == 0;
}

inline bool parse_ppm(const std::vector<uint8_t>& b, rgb_image& out) {
  // "P6", width, height and maximum, separated by blanks and comment lines,
  // then one blank before the pixels.
  size_t at = 0;
  auto token = [&]() -> std::string {
    std::string t;
    while (at < b.size()) {
      if (b[at] == '#') {
        while (at < b.size() && b[at] != '\n') at++;
      } else if (isspace(b[at])) {
        if (!t.empty()) break;
        at++;
      } else {
        t += static_cast<char>(b[at++]);
      }
    }
    return t;
  };
  if (token() != "P6") return false;
  const int w = atoi(token().c_str()), h = atoi(token().c_str()), max = atoi(token().c_str());
  at++;
  if (max != 255 || w <= 0 || h <= 0 || b.size() < at + size_t(w) * h * 3) return false;
  out.width = w;
  out.height = h;
  out.rgb.assign(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + size_t(w) * h * 3));
  return true;
}

// What convert reads from `source`, as 8-bit RGB.
inline bool magick_pixels(const temp_dir_for_tests& dir, const std::string& source, rgb_image& out) {
  const std::string ppm = dir.path() + "/reference.ppm";
  remove(ppm.c_str());
  return convert(dir, {source + "[0]", "-depth", "8", "ppm:" + ppm}) && parse_ppm(file_bytes(ppm), out);
}

// An uncompressed BMP of 1, 4, 8, 24 or 32 bits as RGB.
inline bool bmp_pixels(const std::string& path, rgb_image& out) {
  const std::vector<uint8_t> b = file_bytes(path);
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return false;
  const uint32_t offset = le32(b, 10);
  const int w = static_cast<int>(le32(b, 18)), h = static_cast<int>(le32(b, 22));
  const int bits = b[28];
  if (w <= 0 || h <= 0 || le32(b, 30) != 0) return false;
  const size_t row = (size_t(w) * bits + 31) / 32 * 4;
  if (b.size() < offset + row * h) return false;
  out.width = w;
  out.height = h;
  out.rgb.assign(size_t(w) * h * 3, 0);
  for (int y = 0; y < h; y++) {
    const uint8_t* r = &b[offset + row * (h - 1 - y)];
    for (int x = 0; x < w; x++) {
      uint8_t* o = &out.rgb[(size_t(y) * w + x) * 3];
      if (bits >= 24) {
        const uint8_t* p = r + x * (bits / 8);
        o[0] = p[2], o[1] = p[1], o[2] = p[0];
        continue;
      }
      const int index = bits == 8 ? r[x] : bits == 4 ? (r[x / 2] >> (x % 2 ? 0 : 4)) & 15 : (r[x / 8] >> (7 - x % 8)) & 1;
      const uint8_t* e = &b[54 + 4 * size_t(index)];
      if (e + 3 > b.data() + b.size()) return false;
      o[0] = e[2], o[1] = e[1], o[2] = e[0];
    }
  }
  return true;
}

// The built-in picture: bands of strong colours over a gradient, in at most
// `colors` colours so palette formats hold it exactly. Written as a PPM.
inline std::string picture(const temp_dir_for_tests& dir, int width, int height, int colors = 256) {
  std::vector<uint8_t> b;
  const std::string head = "P6 " + std::to_string(width) + " " + std::to_string(height) + " 255\n";
  b.insert(b.end(), head.begin(), head.end());
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      int index = (x * 7 + y * 3) % colors;
      if (colors == 2) index = ((x / 3) + (y / 2)) % 2;
      const uint8_t v = static_cast<uint8_t>(colors == 2 ? index * 255 : index * 255 / (colors - 1));
      b.push_back(v);
      b.push_back(static_cast<uint8_t>(colors == 2 ? v : 255 - v));
      b.push_back(static_cast<uint8_t>(colors == 2 ? v : (v * 3) & 0xFF));
    }
  const std::string path = dir.path() + "/picture_" + std::to_string(width) + "x" + std::to_string(height) + "_" +
                           std::to_string(colors) + ".ppm";
  write_bytes(path, b);
  return path;
}

}  // namespace raster_test
