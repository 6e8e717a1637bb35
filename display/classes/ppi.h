// PPIs: radar-style CRTs. A PPI draws its frames as a CRT does, then an
// optional mask outside the sweep circle and a sweep (a radius line turning
// about the world origin, or a ring growing from a centre). Frames loaded
// with the PPI-target bit are targets: hidden until the sweep crosses them,
// then shown at their set intensity level and fading one level per decay
// period until they are hidden again.
#pragma once

#include <cstdint>

struct class_record;
struct frame_instance;
struct gnode;
struct gobject;
struct ppi_list_node;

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

// What a PPI holds beyond its CRT part.
struct ppi_view {
  float transmit_range;
  float sweep_rate;
  float scan_scale;
  float scan_length;
};

// What a target frame holds.
struct ppi_target_view {
  int32_t level;  // 0-based
  int32_t set_level;  // shown on a hit, 0-based; -1: stay hidden
  float range;  // linear scan
  int16_t azimuth;  // rotating, 0..3599
};

extern const class_record KX_ppi_class;

// The bytes a PPI takes in its frame's instance block.
extern const uint32_t KX_ppi_instance_size;

// Turns a record of KX_ppi_instance_size bytes whose CRT part is
// initialised and whose enclosing frame is set into a PPI; returns its node
// in the list of PPIs.
ppi_list_node* KX_ppi_init(gobject* ppi, const ppi_descriptor* descriptor);
void KX_ppi_draw(gnode* ppi);
void KX_ppi_receive_plugs(gobject* ppi);
void KX_ppi_add_target(frame_instance* frame);
// Recomputes the range or azimuth of a target from its saved position.
void KX_ppi_locate_target(frame_instance* frame, int32_t ignored);
void KX_ppi_paint_target(frame_instance* frame, int32_t elapsed);
// level is 1-based; outside 1..level count the target stays hidden.
void KX_set_target_intensity(frame_instance* frame, int32_t level);
void KX_set_ppi_sweep_rate(gobject* ppi, float rate);
void KX_set_ppi_transmit_range(gobject* ppi, float range);
// Drives the PPI's view as KX_drive_crt does (the same mask and values);
// every target's range and azimuth are then worked out again, a linear
// scan's scale first when the ranges moved.
void KX_ppi_drive_view(gobject* ppi, uint32_t mask, float rotation, float range_x, float range_y, float x, float y);
ppi_view KX_ppi_get_view(const gobject* ppi);
// A target frame's state; zero for a frame that is no target.
ppi_target_view KX_ppi_get_target(const frame_instance* frame);
// Every PPI is redrawn, and its sweep advanced, in every iteration.
void KX_update_ppis();
// A frame being unloaded takes the PPIs that lie in it out of the list.
void KX_ppi_forget_frame(frame_instance* frame);

// The mask's sectors, shared by all PPIs.
int32_t KX_ppi_mask_sectors();
// Tests only: an empty PPI list and the mask's environment unread again.
void KX_ppi_reset_for_tests();
