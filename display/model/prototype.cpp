/*
 * Turns the generated prototype description into runtime state through separate calls.
 * KX_register_prototype and KX_add_frame_colors each act once, each guarded by its own flag; a
 * null description is ignored and does not set the flag, and KX_prototype_reset_for_tests clears
 * both. add_frame_tables replaces each template's line style, texture, font and colour entries
 * with display indices, then maps text-style font lists through the frame's font table.
 * KX_match_frame_colors re-matches one template's entries, and KX_load_init_frames shows the init
 * rasters and frames and then starts the initial ATNs.
 */
#include "display/model/prototype.h"

#include "display/frames/frame_template.h"
#include "display/frames/frames.h"
#include "display/plugs/plug_channels.h"
#include "display/raster/raster.h"
#include "kernel/events/events.h"
#include "kernel/main/runtime_flags.h"
#include "support/util/msg.h"

namespace {

// Once-flags for KX_register_prototype and KX_add_frame_colors.
bool registered = false;
bool colors_added = false;

// Bits of Frame_Color::flags naming the under, animation and over colour lists a colour joins.
enum : uint32_t { kUnderSet = 1, kAnimationSet = 2, kOverSet = 4 };

// Logic tracing needs both the trace flag and an installed hook.
bool tracing() { return KX_trace_logic && msg_trace_hook; }

// Each loop tests the table pointer as well as its count, so a null table with a nonzero count is
// skipped.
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
    // A row with no name keeps its font_index as it was.
    if (r.name) r.font_index = static_cast<int16_t>(KX_find_font(r.name));
  }
  for (int32_t i = 0; t->text_styles && i < t->text_style_count; ++i) {
    frame_text_style& s = t->text_styles[i];
    for (int32_t k = 0; s.fonts && k < s.font_count; ++k) {
      // A local index outside the frame's font table stays as it is.
      const int16_t local = s.fonts[k];
      // This relies on the font loop above having already resolved font_index. With font_count 3,
      // local 2 becomes fonts[2].font_index, while 3 or -1 stays unchanged.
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
    // In RGB mode only the index is recorded; the under, animation and over lists are filled only
    // in indexed mode.
    if (rgb_mode) continue;
    if (c.flags & kUnderSet) KX_add_under_color(index);
    if (c.flags & kAnimationSet) KX_add_anim_color(index);
    if (c.flags & kOverSet) KX_add_over_color(index);
  }
}

}  // namespace

void KX_register_prototype(const KX_proto_desc* desc) {
  // A repeat call or a null description does nothing.
  if (registered || !desc) return;
  registered = true;
  if (desc->frame_templates) KX_register_frame_templates(desc->frame_templates);
  if (desc->channels && kx_plug_channels) kx_plug_channels->init_table(desc->channels);
  // Raster names are looked up in the description's table from now on.
  KX_set_raster_table(desc->rasters, desc->raster_count);
}

void KX_add_frame_colors(const KX_proto_desc* desc, int rgb_mode) {
  if (colors_added || !desc) return;
  colors_added = true;
  // Templates are walked up to the null terminator, whatever init_frame_count says.
  for (frame_template* const* t = desc->frame_templates; t && *t; ++t) add_frame_tables(*t, rgb_mode);
  if (KX_trace_colors && msg_trace_hook) KX_MSG_TRACE(41, 6, "--\n");
}

void KX_match_frame_colors(frame_template* t) {
  if (!t) return;
  for (int32_t i = 0; t->linestyles && i < t->linestyle_count; ++i) {
    frame_linestyle_row& r = t->linestyles[i];
    // The row's current index is passed with its values and replaced by the returned index.
    r.linestyle_index = static_cast<int16_t>(
        KX_match_linestyle(static_cast<int32_t>(r.dash_mask), r.width, r.linestyle_index));
  }
  for (int32_t i = 0; t->textures && i < t->texture_count; ++i) {
    frame_texture_row& r = t->textures[i];
    r.texture_index = static_cast<int16_t>(KX_match_texture(r.rows, r.texture_index));
  }
  for (int32_t i = 0; t->colors && i < t->color_count; ++i) {
    Frame_Color& c = t->colors[i];
    c.color_index = static_cast<int16_t>(KX_match_color(c.red, c.green, c.blue, c.color_index));
  }
}

void KX_load_init_frames(const KX_proto_desc* desc) {
  if (!desc) return;
  if (tracing()) KX_MSG_TRACE(41, 1, ">>> Begin loading -init_load rasters:\n");
  // The counts are the generator's; the tables bound them.
  const int32_t rasters = desc->init_raster_count < desc->raster_count ? desc->init_raster_count : desc->raster_count;
  for (int32_t i = 0; desc->rasters && i < rasters; ++i) {
    KX_get_frame("", desc->rasters[i].name, 0, RASTER_FRAME);
  }
  if (tracing()) {
    KX_MSG_TRACE(41, 2, ">>> End loading -init_load rasters.\n");
    KX_MSG_TRACE(41, 3, ">>> Begin loading -init_load frames:\n");
  }
  // The loop also stops at the first null template, so an init_frame_count larger than the table
  // is safe.
  for (int32_t i = 0; desc->frame_templates && i < desc->init_frame_count && desc->frame_templates[i]; ++i) {
    KX_get_frame("", desc->frame_templates[i]->name, 0, FOREGROUND_FRAME);
  }
  if (tracing()) KX_MSG_TRACE(41, 4, ">>> End loading -init_load frames.\n");
  // Initial ATNs start only after all init rasters and frames are loaded.
  KX_init_load_atns();
}

void KX_prototype_reset_for_tests() {
  // The raster table is cleared as well, so raster lookups after a reset see no table until the
  // next registration.
  registered = colors_added = false;
  KX_set_raster_table(nullptr, 0);
}
