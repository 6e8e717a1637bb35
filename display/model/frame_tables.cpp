/*
 * Gives each frame template's line styles, textures, fonts and colours their display indices.
 * KX_add_frame_colors walks the descriptor's null-terminated template list once per run, guarded
 * by a static flag, and finds or adds each entry in the graphics library. Outside RGB mode it also
 * puts each colour into the under, animation and over sets its flags name. Text styles are
 * remapped after fonts, so their local font indices can become display indices.
 * KX_match_frame_colors re-matches one template's indices, passing the current ones along.
 */
#include "display/model/frame_tables.h"

#include "display/model/frame_template.h"
#include "graphics/gil/gil.h"
#include "kernel/main/runtime_flags.h"
#include "support/util/msg.h"

namespace {

bool colors_added = false;

// These are bits of Frame_Color.flags, so one colour may join several sets.
enum : uint32_t { kUnderSet = 1, kAnimationSet = 2, kOverSet = 4 };

void add_frame_tables(frame_template* t, int rgb_mode) {
  for (int32_t i = 0; t->linestyles && i < t->linestyle_count; ++i) {
    frame_linestyle_row& r = t->linestyles[i];
    r.linestyle_index = static_cast<int16_t>(KX_find_or_add_linestyle(static_cast<int32_t>(r.dash_mask), r.width));
  }
  for (int32_t i = 0; t->textures && i < t->texture_count; ++i) {
    frame_texture_row& r = t->textures[i];
    r.texture_index = static_cast<int16_t>(KX_find_or_add_texture(r.rows));
  }
  for (int32_t i = 0; t->fonts && i < t->font_count; ++i) {
    frame_font_row& r = t->fonts[i];
    if (r.name) r.font_index = static_cast<int16_t>(KX_find_font(r.name));
  }
  // This loop must follow the font loop, because it reads the font_index values just filled in.
  for (int32_t i = 0; t->text_styles && i < t->text_style_count; ++i) {
    frame_text_style& s = t->text_styles[i];
    for (int32_t k = 0; s.fonts && k < s.font_count; ++k) {
      // A local index outside the frame's font table stays as it is.
      const int16_t local = s.fonts[k];
      if (t->fonts && local >= 0 && local < t->font_count) s.fonts[k] = t->fonts[local].font_index;
    }
  }
  if (KX_trace_colors && msg_trace_hook) {
    KX_MSG_TRACE(41, 5, "-- Adding frame <%s> colors --\n", t->name ? t->name : "");
  }
  for (int32_t i = 0; t->colors && i < t->color_count; ++i) {
    Frame_Color& c = t->colors[i];
    const auto index = static_cast<int16_t>(KX_find_or_add_color(c.red, c.green, c.blue));
    c.color_index = index;
    // In RGB mode the colour still gets its index but joins no layer set.
    if (rgb_mode) continue;
    if (c.flags & kUnderSet) KX_add_under_color(index);
    if (c.flags & kAnimationSet) KX_add_anim_color(index);
    if (c.flags & kOverSet) KX_add_over_color(index);
  }
}

}  // namespace

void KX_add_frame_colors(const KX_proto_desc* desc, int rgb_mode) {
  if (colors_added || !desc) return;
  // The flag is set before the walk, so any later call does nothing, even with another descriptor.
  // A null descriptor leaves the flag unset.
  colors_added = true;
  for (frame_template* const* t = desc->frame_templates; t && *t; ++t) add_frame_tables(*t, rgb_mode);
  if (KX_trace_colors && msg_trace_hook) KX_MSG_TRACE(41, 6, "--\n");
}

void KX_match_frame_colors(frame_template* t) {
  if (!t) return;
  for (int32_t i = 0; t->linestyles && i < t->linestyle_count; ++i) {
    frame_linestyle_row& r = t->linestyles[i];
    r.linestyle_index = static_cast<int16_t>(
        KX_match_linestyle(static_cast<int32_t>(r.dash_mask), r.width, r.linestyle_index));
  }
  for (int32_t i = 0; t->textures && i < t->texture_count; ++i) {
    frame_texture_row& r = t->textures[i];
    r.texture_index = static_cast<int16_t>(KX_match_texture(r.rows, r.texture_index));
  }
  for (int32_t i = 0; t->colors && i < t->color_count; ++i) {
    Frame_Color& c = t->colors[i];
    // Each colour's result replaces the index it was matched with.
    c.color_index = static_cast<int16_t>(KX_match_color(c.red, c.green, c.blue, c.color_index));
  }
}

void KX_frame_tables_reset_for_tests() { colors_added = false; }
