// Prototype start-up: the generated description put to work. Templates and
// channels are registered once, every frame's colours, line styles, textures
// and fonts get their display indices, and the init-load rasters and frames
// are shown before the initial ATNs start.
#pragma once

#include "display/model/proto_desc.h"

struct frame_template;

void KX_register_prototype(const KX_proto_desc* desc);
void KX_add_frame_colors(const KX_proto_desc* desc, int rgb_mode);
void KX_match_frame_colors(frame_template* tmpl);
void KX_load_init_frames(const KX_proto_desc* desc);

// Tests only: both once-flags cleared.
void KX_prototype_reset_for_tests();
