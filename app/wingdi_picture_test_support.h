// For the panel's tests: what the WinGDI back-end shows, read back through
// its saved image.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "graphics/kxgl/flat_api.h"
#include "graphics/kxgl/postscript/ps_test_support.h"
#include "platform/os/file_bytes_test_support.h"

// WinGDI's back buffer saved as a BMP at `scratch` (removed after), as rows
// from the top; empty when it cannot be saved or read whole.
inline ps_test::Picture shown_by_wingdi(const std::string& scratch) {
  if (!kxgl_save_image(scratch.c_str())) return {};
  const std::vector<uint8_t> bmp = os_test::file_bytes(scratch);
  remove(scratch.c_str());
  if (bmp.size() < 54) return {};
  ps_test::Picture p;
  p.width = int32_t(os_test::le32(bmp, 18));
  p.height = int32_t(os_test::le32(bmp, 22));
  const size_t stride = (size_t(p.width) * 3 + 3) & ~size_t(3);
  if (p.width <= 0 || p.height <= 0 || bmp.size() < 54 + stride * size_t(p.height)) return {};
  p.rgb.resize(size_t(p.width) * size_t(p.height) * 3);
  for (int y = 0; y < p.height; y++)
    for (int x = 0; x < p.width; x++) {
      const uint8_t* q = &bmp[54 + size_t(p.height - 1 - y) * stride + size_t(x) * 3];
      uint8_t* o = &p.rgb[(size_t(y) * size_t(p.width) + size_t(x)) * 3];
      o[0] = q[2];
      o[1] = q[1];
      o[2] = q[0];
    }
  return p;
}
