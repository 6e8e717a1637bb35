// Prototype start-up: the generated description put to work. Templates and
// channels are registered once, and the init-load rasters and frames are
// shown before the initial ATNs start.
#pragma once

#include "display/model/proto_desc.h"

void KX_register_prototype(const KX_proto_desc* desc);
void KX_load_init_frames(const KX_proto_desc* desc);

// Tests only: both once-flags cleared (this one and the frame tables').
void KX_prototype_reset_for_tests();
