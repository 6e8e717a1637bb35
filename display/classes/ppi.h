// PPIs: radar-style CRTs. A PPI draws its frames as a CRT does, then an
// optional mask outside the sweep circle and a sweep (a radius line turning
// about the world origin, or a ring growing from a centre). Frames loaded
// with the PPI-target bit are targets: hidden until the sweep crosses them,
// then shown at their set intensity level and fading one level per decay
// period until they are hidden again.
#pragma once

#include <cstdint>

#include "display/model/crt_record.h"
#include "display/model/node_transform.h"
#include "platform/os/time_base.h"

struct class_record;
struct frame_instance;

enum : uint32_t { KX_PPI_ROTATING = 0, KX_PPI_LINEAR_SCAN = 1 };
constexpr int32_t KX_PPI_MAX_LEVELS = 10;

// The generated description of one PPI, read in place.
struct ppi_descriptor {
  uint32_t sweep_type;  // KX_PPI_ROTATING or KX_PPI_LINEAR_SCAN
  uint32_t direction;  // rotating: 1 the azimuth increases, else it decreases
  float origin_x, origin_y;  // start of the sweep line; centre of the ring
  float sweep_length;  // the line's length, the ring's largest radius, the mask's radius
  int16_t sweep_color;  // frame colour row
  int16_t sweep_linestyle;  // line-style row of the frame's template
  uint8_t mask;  // non-zero: build and draw the mask
  int16_t mask_color;  // frame colour row
  float sweep_rate;  // turns or scans per second
  float decay_rate;  // intensity steps per second
  int32_t level_count;  // at most KX_PPI_MAX_LEVELS
  int16_t level_colors[KX_PPI_MAX_LEVELS];  // frame colour rows, level 0 first
  float transmit_range;  // linear scan: the range one scan covers
};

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

extern const class_record KX_ppi_class;

// Turns a record whose CRT part is initialised and whose enclosing frame is
// set into a PPI; returns its node in the list of PPIs.
ppi_list_node* KX_ppi_init(ppi_record* ppi, const ppi_descriptor* descriptor);
void KX_ppi_draw(gnode* ppi);
void KX_ppi_receive_plugs(gobject* ppi);
// Calls function(frame, argument) for every target frame of the PPI: its
// icon frames, then its map frames, each list from its last frame back.
void KX_for_each_ppi_target(ppi_record* ppi, int32_t argument, void (*function)(frame_instance*, int32_t));
void KX_ppi_add_target(frame_instance* frame);
// Recomputes the range or azimuth of a target from its saved position.
void KX_ppi_locate_target(frame_instance* frame, int32_t ignored);
void KX_ppi_paint_target(frame_instance* frame, int32_t elapsed);
// level is 1-based; outside 1..level count the target stays hidden.
void KX_set_target_intensity(frame_instance* frame, int32_t level);
void KX_update_ppi_scan_scale(ppi_record* ppi);
void KX_set_ppi_sweep_rate(ppi_record* ppi, float rate);
void KX_set_ppi_transmit_range(ppi_record* ppi, float range);
void KX_ppi_advance_sweep(ppi_record* ppi, int32_t elapsed);
void KX_ppi_build_mask(ppi_record* ppi);
void KX_ppi_draw_mask(ppi_record* ppi);
// Every PPI is redrawn, and its sweep advanced, in every iteration.
void KX_update_ppis();
// A frame being unloaded takes the PPIs that lie in it out of the list.
void KX_ppi_forget_frame(frame_instance* frame);

// The list of PPIs, newest first.
extern ppi_list_node* KX_ppi_list;
// The mask's sectors, shared by all PPIs.
int32_t KX_ppi_mask_sectors();
// Tests only: an empty PPI list and the mask's environment unread again.
void KX_ppi_reset_for_tests();
