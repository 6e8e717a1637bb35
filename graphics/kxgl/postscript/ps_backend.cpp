/*
 * Registers the PostScript back-end's driver kind, together with its driver and glyph-loader
 * constructors.
 */
#include "graphics/kxgl/postscript/ps_backend.h"

#include "graphics/kxgl/postscript/ps_driver.h"
#include "graphics/kxgl/postscript/ps_glyph_font.h"

const Kxgl_Backend ps_backend = {
    .driver_kind = KXGL_DRIVER_POSTSCRIPT,
    .make_driver = ps_driver_new,
    .glyph_loader_new = ps_glyph_loader_new,
};
