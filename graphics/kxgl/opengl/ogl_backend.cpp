/*
 * Registers the OpenGL driver maker and glyph-loader maker under the OpenGL driver kind.
 */
#include "graphics/kxgl/opengl/ogl_backend.h"

#include "graphics/kxgl/opengl/ogl_driver.h"
#include "graphics/kxgl/opengl/ogl_glyph_font.h"

const Kxgl_Backend ogl_backend = {
    .driver_kind = KXGL_DRIVER_OPENGL,
    .make_driver = ogl_driver_new,
    .glyph_loader_new = ogl_glyph_loader_new,
};
