/*
 * Puts a generated prototype description to work. KX_register_prototype records the description's
 * frame templates, plug channels and raster table, and does so only on its first call with a
 * non-null description. KX_load_init_frames then asks for the first init-load rasters and frames
 * by name and starts the init-load ATNs. Registration comes first, because the raster names the
 * loads pass are looked up in the table it sets. Only the tests' reset clears the once-flag, and
 * it also empties the frame tables and the raster table.
 */
#include "display/start/prototype.h"

#include "display/model/frame_tables.h"
#include "display/model/frame_template.h"
#include "display/frames/frames.h"
#include "display/plugs/plug_channels.h"
#include "display/raster/raster.h"
#include "kernel/events/events.h"
#include "kernel/main/runtime_flags.h"
#include "support/util/msg.h"

namespace {

// Set by the first call that carries a description. Later calls change nothing, even when they
// carry a different description.
bool registered = false;

}  // namespace

void KX_register_prototype(const KX_proto_desc* desc) {
  if (registered || !desc) return;
  registered = true;
  if (desc->frame_templates) KX_register_frame_templates(desc->frame_templates);
  // The channel table is built only when the description has one and a plug channel service is
  // installed. Without the service, the channels are skipped without any message.
  if (desc->channels && kx_plug_channels) kx_plug_channels->init_table(desc->channels);
  // Raster names are looked up in the description's table from now on.
  KX_set_raster_table(desc->rasters, desc->raster_count);
}

void KX_load_init_frames(const KX_proto_desc* desc) {
  if (!desc) return;
  if (KX_logic_traced()) KX_MSG_TRACE(41, 1, ">>> Begin loading -init_load rasters:\n");
  // The counts are the generator's; the tables bound them.
  const int32_t rasters = desc->init_raster_count < desc->raster_count ? desc->init_raster_count : desc->raster_count;
  // Example: with raster_count 3 and init_raster_count 5, only three rasters load. A null raster
  // table loads none, whatever the counts say.
  for (int32_t i = 0; desc->rasters && i < rasters; ++i) {
    KX_get_frame("", desc->rasters[i].name, 0, RASTER_FRAME);
  }
  if (KX_logic_traced()) {
    KX_MSG_TRACE(41, 2, ">>> End loading -init_load rasters.\n");
    KX_MSG_TRACE(41, 3, ">>> Begin loading -init_load frames:\n");
  }
  // Stops at init_frame_count or at the null that ends the template list, whichever comes first.
  // Templates past the count stay registered but are not shown.
  for (int32_t i = 0; desc->frame_templates && i < desc->init_frame_count && desc->frame_templates[i]; ++i) {
    KX_get_frame("", desc->frame_templates[i]->name, 0, FOREGROUND_FRAME);
  }
  if (KX_logic_traced()) KX_MSG_TRACE(41, 4, ">>> End loading -init_load frames.\n");
  // Runs even when both lists are empty, so the ATNs always start here.
  KX_init_load_atns();
}

void KX_prototype_reset_for_tests() {
  registered = false;
  KX_frame_tables_reset_for_tests();
  KX_set_raster_table(nullptr, 0);
}
