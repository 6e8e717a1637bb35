// Static nodes draw the same pixels every time unless something they read
// changed: their routines take constant points, and their colours, styles
// and placement come from state a probe sums up (graphics/kxgl/picture.h).
// A static node's picture is kept after it drew the same twice and shown in
// place of its drawing while it stays the same, which spares the usual
// redraw of a panel most of its lines, fills and texts. A node that keeps
// changing (one under a moving part) is drawn as it is.
//
// A routine whose picture is shown may not run at all: a static node's
// routine sets every attribute it draws with (the generated ones do), and
// what is drawn after it does not count on what the routine left set.
#pragma once

#include <cstdint>

#include "display/model/gnode.h"

// Draws a static node, or shows its kept picture.
void KX_draw_static_node(gnode* node);
// On by default; off draws every static node, and the pictures kept wait
// for it to be on again.
void KX_set_static_pictures(bool on);
// Drops every kept picture, as when nodes are freed.
void KX_forget_static_pictures();

struct static_picture_counts {
  int64_t shown, recorded, drawn;
};
static_picture_counts KX_static_picture_counts();
