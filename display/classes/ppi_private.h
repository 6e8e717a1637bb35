// The PPI's own records, for its file, its tests and the frames that hold
// it.
#pragma once

#include "display/classes/ppi.h"
#include "display/model/crt_record.h"
#include "display/model/node_transform.h"
#include "platform/os/time_base.h"

struct ppi_record : crt_record {
  const ppi_descriptor* descriptor;
  float transmit_range;
  float sweep_rate;  // never negative
  int32_t decay_period;  // microseconds per intensity step; 0: no fading
  float scan_scale;  // linear scan: transmit range over half the world range x
  float scan_length;  // linear scan: the ring radius at which one scan ends
  float* mask_quads;  // 4 points (x, y) per sector, from the enclosing frame's pool
  // The same area as the quads cut into horizontal strips (4 points each,
  // from the same pool), which is what is drawn: a tall thin quad costs a
  // fill and an outline per row it spans, while a strip is a small piece
  // along the circle beside a plain rectangle.
  float* mask_strips;
  int32_t mask_strip_count;
  // The same area again as two polygons, the halves above and below the x
  // axis (points x, y, upper half first): one fill each where the back-end
  // fills polygons that are not convex.
  float* mask_halves;
  int32_t mask_half_counts[2];
  time_val last_update;
  // Rotating: azimuths in tenths of a degree; linear scan: ring radii.
  int16_t azimuth, previous_azimuth;
  float radius, previous_radius;
};

// One per target frame, from that frame's pool; the frame reaches it as its
// ppi_target. It starts with the transform most recently set for the frame,
// which the frame takes over on each sweep hit.
struct ppi_target {
  node_transform saved;
  int32_t fade_time;  // microseconds since the last intensity step
  int32_t level;  // 0-based
  int32_t set_level;  // shown on a hit, 0-based; -1: stay hidden
  float range;  // linear scan
  int16_t azimuth;  // rotating, 0..3599
};

struct ppi_list_node {
  ppi_record* ppi;
  ppi_list_node* next;
};

// Calls function(frame, argument) for every target frame of the PPI: its
// icon frames, then its map frames, each list from its last frame back.
void KX_for_each_ppi_target(ppi_record* ppi, int32_t argument, void (*function)(frame_instance*, int32_t));
void KX_update_ppi_scan_scale(ppi_record* ppi);
void KX_ppi_advance_sweep(ppi_record* ppi, int32_t elapsed);
void KX_ppi_build_mask(ppi_record* ppi);
void KX_ppi_draw_mask(ppi_record* ppi);

// The list of PPIs, newest first.
extern ppi_list_node* KX_ppi_list;
