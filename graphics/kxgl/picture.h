// Kept pictures: what one drawing routine leaves on a surface, kept so that
// drawing the same again costs a copy of its pixels. Whether it is the same
// is found by a probe: the routine runs with the renderer drawing nothing and
// only summing up everything it is asked to draw (points, transformation,
// colours, styles, patterns, clip, surface). A back-end that can keep
// pictures fills a Kxgl_Picture_Ops record in its driver; without one, or
// when a probe finds something it cannot keep, the routine is simply drawn.
#pragma once

#include <cstddef>
#include <cstdint>

struct Kxgl_Renderer;
struct Kxgl_Picture_Ops;

// The back-ends' pictures begin with this.
struct Kxgl_Picture {
  const Kxgl_Picture_Ops* ops;
};

struct Kxgl_Picture_Ops {
  bool (*probe_begin)(Kxgl_Renderer* renderer);
  // False when what was asked cannot be kept.
  bool (*probe_end)(Kxgl_Renderer* renderer, uint64_t* sum);
  // Draws `draw` (which must ask what the last probe summed up) aside and
  // keeps its pixels; null when they cannot be kept.
  Kxgl_Picture* (*record)(Kxgl_Renderer* renderer, void (*draw)(void* arg), void* arg);
  // As drawing it again would, inside the current clip. False when the
  // surface it was recorded on is not the renderer's any more: nothing is
  // shown then.
  bool (*show)(Kxgl_Renderer* renderer, const Kxgl_Picture* picture);
  void (*free)(Kxgl_Picture* picture);
  size_t (*bytes)(const Kxgl_Picture* picture);
};

// On the current driver's current renderer. kxgl_probe_begin is false when
// no picture can be kept there (nothing is probed then).
bool kxgl_probe_begin();
bool kxgl_probe_end(uint64_t* sum);
Kxgl_Picture* kxgl_picture_record(void (*draw)(void* arg), void* arg);
bool kxgl_picture_show(const Kxgl_Picture* picture);
void kxgl_picture_free(Kxgl_Picture* picture);
size_t kxgl_picture_bytes(const Kxgl_Picture* picture);
