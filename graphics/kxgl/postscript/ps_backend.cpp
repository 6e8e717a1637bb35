#include "graphics/kxgl/postscript/ps_backend.h"

#include "graphics/kxgl/postscript/ps_glyph_font.h"

// Its glyph fonts are there for PostScript pages; the driver is not.
const Kxgl_Backend ps_backend = {
    .driver_kind = KXGL_DRIVER_POSTSCRIPT,
    .make_driver = nullptr,
    .glyph_loader_new = ps_glyph_loader_new,
};
