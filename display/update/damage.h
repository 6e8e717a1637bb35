// Damage-limited redraws. When a window's usual redraw would clear and repaint
// the CRT's whole layer (its nodes cannot erase themselves), the part that can
// differ from the last picture is where the nodes asked to redraw drew last
// time and where they draw now. The repaint is clipped to that part, so the
// background, lines and texts elsewhere cost next to nothing, and only that
// part is copied to the window. Every whole-layer repaint records the device
// box each node drew; a redraw without a record, or with anything uncertain,
// repaints everything as before.
#pragma once

#include <cstdint>

#include "display/model/gnode.h"
#include "graphics/kxgl/surface.h"

struct crt_record;

// A node asked to redraw (KX_set_gnode_dirty).
void KX_damage_note_request(gnode* node);

// Around a node's own drawing in the traversal: cheap when not recording.
struct damage_scope {
  Kxgl_Rect box;
  Kxgl_Rect* outer;
};
extern bool KX_damage_recording;
void KX_damage_enter(damage_scope* scope);
void KX_damage_leave(gnode* node, damage_scope* scope);

// The redraw of a CRT. `whole_layer`: the redraw clears and repaints every
// layer of the CRT; `certain`: nothing else (double buffering, several
// CRTs, help outlines, draw rates, ...) draws in ways the record misses;
// `overlay`: the redraw rate is drawn over the CRT.
// Begin sets the damage, or none for a whole repaint; the CRT is then drawn,
// its overlay between overlay_begin and overlay_end. End draws again with
// `draw_again` what the first pass could not know (boxes that moved out of
// the damage) and leaves the damage of both passes to be shown; finish,
// after the picture is shown, ends the damage.
struct damage_pass {
  bool recording = false;
  bool limited = false;
};
void KX_damage_begin(crt_record* crt, bool whole_layer, bool certain, bool overlay, damage_pass* pass);
void KX_damage_overlay_begin(damage_scope* scope);
void KX_damage_overlay_end(damage_scope* scope);
void KX_damage_end(crt_record* crt, damage_pass* pass, void (*draw_again)(crt_record* crt));
void KX_damage_finish();

// Whether a node draws what it drew at the last redraw, as the damage
// assumes of every node outside it: true only while a redraw limited to the
// damage draws and neither the node nor a node above it asked to redraw.
bool KX_damage_node_unchanged(const gnode* node);

// Forgets every record: the next redraw repaints everything.
void KX_damage_forget();
// How the last redraws went, for tests: redraws limited to the damage, and
// of those the ones that needed a second pass.
struct damage_counts {
  int64_t limited;
  int64_t second_passes;
  int64_t whole;
};
damage_counts KX_damage_counts();
