// The generated application's entry points: what the runtime calls to learn
// and start the instrument-panel prototype.
#pragma once

#include <cstdint>

struct KX_proto_desc;
struct atn_context;
struct frame_instance;

// The static plug-in table handed to the service registry.
int KX_init_mosk();
// The prototype description: frame templates, channels, rasters and fonts.
const KX_proto_desc* KX_get_proto_description();
// The ATN unit list, the initial-ATN list and the engine's hook table.
void KX_register_atn_units();
// The prototype's colours, line styles and fill patterns.
void KX_init_color_table();

intptr_t atn_MAIN_actions(atn_context* context, int32_t state, int32_t index);
void atn_MAIN_set_context(atn_context* context);

frame_instance* frame_MAIN_create(frame_instance* block, int32_t kind, int32_t instance);
