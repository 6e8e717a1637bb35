// Tests only: frame "PROBES", whose objects take pointer input through one
// recording handler. Each object draws its input area filled in a colour of
// its own on the frame's animation layer.
#pragma once

#include <string>
#include <vector>

#include "display/frames/frames.h"
#include "display/input/pointer_input.h"

// button (Button) over 10..30 x 10..30; knob (Knob), a circle about (70, 20)
// of radius 10; sw (Switch) over 10..30 x 60..80; pot (Potentiometer) over
// 60..90 x 60..70; loc (Locator) whose sensitive area 0..40 x 0..40 moves
// with it; all in a frame window of 0..100 x 0..100.
struct probe_block {
  frame_instance frame;
  static_gnode statics[5];
  gobject button, knob, sw, pot, loc;
};

extern frame_template probe_template;
// "name n/a/e x y part" per handler call, x and y rounded.
extern std::vector<std::string> probe_calls;
// The objects' draws, by name, as "button knob ..." in drawing order.
extern std::string probe_draws;

void register_probes();
probe_block* probes(crt_record* crt = nullptr);
// The pixel (y up) where the object's matrix puts a point of its frame.
void probe_pixel(gobject* object, float x, float y, int* px, int* py);
// The SELECT button held (or up) over a point of the object's frame, through
// the CRT's pointer input; what the pointer input returns.
int pointer_at(crt_record* crt, gobject* object, uint8_t held, float x, float y);
