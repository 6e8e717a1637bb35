/*
 * Keeps each frame's colour table copy-on-write: a frame starts pointing at its template's rows,
 * and KX_release_frame_color changes a row only after KX_copy_frame_colors has given the frame a
 * private table. replace_table is the one place a table is swapped, freeing the old one only when
 * it is private and sized. Tables are freed with their capacity, so capacity must always equal the
 * number of rows allocated.
 */
#include "display/frames/frame_colors.h"

#include <algorithm>
#include <cstring>

#include "display/model/frame_instance.h"
#include "display/frames/frames.h"
#include "graphics/gil/gil.h"
#include "support/util/mem.h"

namespace {

// anim_set is the flag every palette row gets, released marks a row given back by
// KX_release_frame_color, and extra_rows is the growth KX_copy_frame_colors adds when asked.
constexpr uint32_t anim_set = 2;
constexpr uint32_t released = 8;
constexpr int32_t extra_rows = 5;

const frame_template* template_of(const frame_instance* frame) {
  const frame_desc* desc = KX_frame_description(frame);
  return desc ? desc->tmpl : nullptr;
}

bool shared_with_template(const frame_instance* frame) {
  const frame_template* t = template_of(frame);
  return t && frame->colors == t->colors;
}

// Gives the frame a table of its own, releasing a private one it had.
void replace_table(frame_instance* frame, Frame_Color* rows, int32_t count, int32_t capacity) {
  // The template's rows and a table of capacity 0 are never freed here.
  if (frame->colors && !shared_with_template(frame) && frame->color_capacity > 0) {
    mem_free(frame->colors, sizeof(Frame_Color) * static_cast<size_t>(frame->color_capacity));
  }
  frame->colors = rows;
  frame->color_count = count;
  frame->color_capacity = capacity;
}

Frame_Color* new_rows(int32_t capacity) {
  return static_cast<Frame_Color*>(mem_alloc(sizeof(Frame_Color) * static_cast<size_t>(capacity)));
}

}  // namespace

void KX_set_frame_colors(frame_instance* frame, const KX_Palette_Entry* palette, int32_t count) {
  if (!frame || !palette || count <= 0) return;
  // Capacity equals count, so a later table frees exactly the rows this call allocated. On a
  // failed allocation the old table stays.
  Frame_Color* rows = new_rows(count);
  if (!rows) return;
  for (int32_t i = 0; i < count; i++) {
    rows[i] = {palette[i].red, palette[i].green, palette[i].blue, anim_set,
               static_cast<int16_t>(palette[i].color_index)};
  }
  replace_table(frame, rows, count, count);
}

void KX_release_frame_color(frame_instance* frame, int32_t color_index) {
  const frame_template* t = frame ? template_of(frame) : nullptr;
  if (!t || !frame->colors) return;
  // Only rows the template also has are searched, and the first matching row not yet released is
  // marked: a second release of the same index marks the next match.
  const int32_t rows = std::min(t->color_count, frame->color_count);
  for (int32_t i = 0; i < rows; i++) {
    const Frame_Color& row = frame->colors[i];
    if (row.color_index != color_index || (row.flags & released)) continue;
    // The copy is made only at the first real change; if it failed the table is still shared and
    // nothing is marked.
    if (shared_with_template(frame)) KX_copy_frame_colors(frame, 0);
    if (shared_with_template(frame)) return;  // the copy failed
    frame->colors[i].flags |= released;
    return;
  }
}

void KX_copy_frame_colors(frame_instance* frame, uint8_t extra) {
  if (!frame) return;
  // Example: capacity 3 with extra becomes 8; without extra the copy keeps capacity 3.
  const int32_t capacity = frame->color_capacity + (extra ? extra_rows : 0);
  if (capacity <= 0) return;
  Frame_Color* rows = new_rows(capacity);
  if (!rows) return;
  const int32_t count = std::min(frame->color_count, capacity);
  if (frame->colors && count > 0) memcpy(rows, frame->colors, sizeof(Frame_Color) * static_cast<size_t>(count));
  replace_table(frame, rows, count, capacity);
}

// Allocation and freeing do nothing here, and the check passes for every colour.
void KX_alloc_frame_colors(frame_instance*) {}
void KX_free_frame_colors(frame_instance*) {}

int KX_check_frame_color(frame_instance*, int32_t) { return 1; }

// Returns the row of the first match; 0 stands both for a match in row 0 and for no match or no
// table.
int32_t KX_find_frame_color(frame_instance* frame, int32_t color_index) {
  if (!frame || !frame->colors) return 0;
  for (int32_t i = 0; i < frame->color_count; i++) {
    if (frame->colors[i].color_index == color_index) return i;
  }
  return 0;
}
