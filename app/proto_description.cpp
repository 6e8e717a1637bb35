// The prototype description: what the generated application holds besides
// its ATN unit. One frame template, no channels of its own (Stimulation is
// built in), no rasters or frames loaded at start, and four compiled-in
// stroke fonts.
#include "app/frame_main.h"
#include "app/generated_app.h"
#include "app/stroke_fonts.h"
#include "display/model/proto_desc.h"

namespace {

frame_template* const frame_templates[] = {&frame_MAIN_template, nullptr};
Chan_Record* const channels[] = {nullptr};
const KX_raster_row rasters[1] = {};

// Row 0 names the prototype's default font and is not read.
const KX_font_row fonts[] = {
    {"helvetica    9x12 ", KX_FONT_COMPILED, nullptr},
    {"t4", KX_FONT_COMPILED, &kx_t4_font},
    {"t3", KX_FONT_COMPILED, &kx_t3_font},
    {"t1", KX_FONT_COMPILED, &kx_t1_font},
    {"lcd_16segs", KX_FONT_COMPILED, &kx_lcd_16segs_font},
};

const KX_proto_desc proto = {
    0,                // frames shown at start: frame MAIN is shown by the ATN
    frame_templates,  //
    channels,         //
    0,                // rasters shown at start
    0,                // rasters
    rasters,          //
    4,                // fonts after row 0
    fonts,
};

}  // namespace

const KX_proto_desc* KX_get_proto_description() { return &proto; }
