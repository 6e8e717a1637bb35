// Every frame's colours, line styles, textures and fonts given their
// display indices, once the graphics system is open.
#pragma once

#include "display/model/proto_desc.h"

struct frame_template;

// Once per run; rgb_mode keeps the colours out of the layer colour sets.
void KX_add_frame_colors(const KX_proto_desc* desc, int rgb_mode);
void KX_match_frame_colors(frame_template* tmpl);

// Tests only: the once-flag cleared.
void KX_frame_tables_reset_for_tests();
