// Tests only: frame "SCOPE" holds the PPI "radar" over -50..50 of its
// -100..100 window, which are also the PPI's own coordinates, centred on the
// world origin; frame "BLIP" is a target two units square. A test gives the
// two templates their sizes and constructors.
#pragma once

#include "display/frames/crt.h"
#include "display/frames/frames.h"

extern frame_template scope_template;
extern frame_template scope_blip_template;
extern frame_desc scope_frame_desc;
extern crt_desc scope_radar_desc;
extern frame_desc scope_blip_desc;
