// A font kind's loader under test and the fonts a test opened through it,
// on top of a drawing fixture: everything is released before the drawing
// goes, however the test ends.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "graphics/kxgl/flat_api.h"
#include "graphics/kxgl/font.h"

namespace kxgl_test {

template <typename Drawing>
class FontLoaderTest : public Drawing {
 protected:
  void TearDown() override {
    release_fonts();
    Drawing::TearDown();
  }

  // Holds a new loader; false when there is none.
  bool hold_loader(Kxgl_Font_Loader* made) {
    loader = made;
    if (made) kxgl_ref(made);
    return made != nullptr;
  }
  // A font the loader opens for a device, held to the end, at a size; null
  // when it does not open.
  Kxgl_Font* open_sized(const char* name, uint16_t size, uint32_t device_kind) {
    Kxgl_Font* font = loader->open_font(loader, name, int32_t(device_kind));
    if (!font) return nullptr;
    kxgl_ref(font);
    fonts.push_back(font);
    font->size = size;
    return font;
  }
  // The same, realized; null when it does not open or realize.
  template <typename T>
  T* open_realized(const char* name, uint16_t size, uint32_t device_kind) {
    Kxgl_Font* font = open_sized(name, size, device_kind);
    return font && font->realize(font) ? static_cast<T*>(font) : nullptr;
  }
  // The flat API's current font may be one of these, so it goes first.
  void release_fonts() {
    kxgl_set_font(nullptr);
    for (Kxgl_Font* f : fonts) kxgl_unref(f);
    fonts.clear();
    kxgl_release(loader);
  }

  Kxgl_Font_Loader* loader = nullptr;
  std::vector<Kxgl_Font*> fonts;
};

}  // namespace kxgl_test
