// A TrueType face from any bytes, through the loaders of both devices:
// opened, realized at two sizes, its glyphs made 1-bit and gray, measured.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/stat.h>

#include "graphics/freetype/freetype_font.h"

namespace {

// The fonts folder of this process, with its TrueType folder.
const std::string& folder() {
  // Built once per process with a unique temporary folder, and the process aborts if that fails.
  // The TrueType subfolder is where the input file is written, and the trailing slash lets callers
  // append names directly.
  static std::string path = [] {
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/ttf_fuzz_XXXXXX";
    if (!mkdtemp(pattern.data())) abort();
    mkdir((pattern + "/TrueType").c_str(), 0700);
    return pattern + "/";
  }();
  return path;
}

void exercise(Kxgl_Font_Loader* loader, uint32_t device_kind) {
  // The name has no folder in it; the loader resolves it inside its fonts folder.
  Kxgl_Font* font = loader->open_font(loader, "fuzz.ttf", int32_t(device_kind));
  if (!font) return;
  kxgl_ref(font);
  // Casts to Ft_Font so that render_glyph can be reached.
  auto* ft = static_cast<Ft_Font*>(font);
  if (font->realize(font)) {
    static const unsigned codes[] = {'A', 'B', ' ', 'g', 0xE9, 0, 0x141};
    for (unsigned code : codes)
      for (uint8_t gray : {0, 1}) {
        // The slot is the low byte of the code, so 0x141 lands in slot 0x41.
        ft->render_glyph(ft, uint16_t(code), int32_t(code & 255), gray);
        // WinGDI renders only the 1-bit form of each code.
        if (device_kind == KXGL_DEVICE_WINGDI) break;
      }
    float width = 0, height = 0;
    font->text_extent(font, "AB gZ\xe9", -1, &width, &height);
    const uint16_t wide[] = {0xFEFF, 0x0141, 'B', 0};
    // Passes the 16-bit array as bytes, with a length of sizeof wide, 8, beginning with 0xFEFF.
    font->text_extent(font, reinterpret_cast<const char*>(wide), sizeof wide, &width, &height);
    // Size 150 exercises a larger raster map on a copy that shares the face.
    if (Kxgl_Font* big = font->derive_size(font, 150)) {
      if (big->realize(big)) big->text_extent(big, "WB", 2, &width, &height);
    }
  }
  kxgl_unref(font);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Both loaders are made once and kept referenced for the whole run.
  static Kxgl_Font_Loader* dc = [] {
    Kxgl_Font_Loader* l = DCFreeTypeCreateFontLoader(folder().c_str());
    kxgl_ref(l);
    return l;
  }();
  static Kxgl_Font_Loader* ogl = [] {
    Kxgl_Font_Loader* l = OGLFreeTypeCreateFontLoader(folder().c_str());
    kxgl_ref(l);
    return l;
  }();
  // Every input overwrites the same file that both loaders open.
  const std::string path = folder() + "TrueType/fuzz.ttf";
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) return 0;
  const bool written = fwrite(data, 1, size, file) == size;
  fclose(file);
  // A short write would leave a partial file, so that input is dropped.
  if (!written) return 0;
  exercise(dc, KXGL_DEVICE_WINGDI);
  exercise(ogl, KXGL_DEVICE_OPENGL);
  return 0;
}
