#include "graphics/kxgl/opengl/ogl_backend.h"

#include "graphics/kxgl/opengl/ogl_glyph_font.h"

// Its glyph fonts are there for OpenGL windows; the driver is not.
const Kxgl_Backend ogl_backend = {
    .driver_kind = KXGL_DRIVER_OPENGL,
    .make_driver = nullptr,
    .glyph_loader_new = ogl_glyph_loader_new,
};
