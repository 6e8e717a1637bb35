// Frame MAIN: the template the runtime registers, its attribute tables, and
// the constructor that builds one instance: the frame node, 45 objects, 60
// static-graphics nodes and 33 plug bindings to the Stimulation channel.
#include "app/frame_main.h"

#include "app/frame_main_draw.h"
#include "app/generated_app.h"
#include "app/logo.h"
#include "channels/table/stimulation.h"
#include "display/frames/frames.h"
#include "display/input/help_mode.h"
#include "display/model/node_tree.h"
#include "plugins/html/kx_rnet.h"

namespace {

// Colour rows: red, green, blue, layer flags (2: animation layer), run-time
// index (found or defined at display start-up).
Frame_Color colors[28] = {
    {-1, -1, -1, 2, -1},    {255, 0, 0, 2, -1},     {255, 255, 255, 2, -1}, {115, 115, 115, 2, -1},
    {185, 185, 185, 2, -1}, {30, 30, 30, 2, -1},    {155, 155, 155, 2, -1}, {135, 135, 135, 2, -1},
    {105, 105, 105, 2, -1}, {5, 5, 5, 2, -1},       {95, 95, 95, 2, -1},    {75, 75, 75, 2, -1},
    {65, 65, 65, 2, -1},    {55, 55, 55, 2, -1},    {45, 45, 45, 2, -1},    {85, 85, 85, 2, -1},
    {175, 175, 175, 2, -1}, {25, 25, 25, 2, -1},    {215, 215, 215, 2, -1}, {0, 122, 154, 2, -1},
    {195, 195, 195, 2, -1}, {35, 35, 35, 2, -1},    {255, 129, 5, 2, -1},   {255, 255, 2, 2, -1},
    {65, 33, 3, 2, -1},     {10, 10, 10, 2, -1},    {15, 15, 15, 2, -1},    {50, 50, 50, 2, -1},
};

// There is one help row per instrument object, each pairing an object name from
// frame_MAIN_descriptions with a page path. frame_MAIN_create installs rnet_show_document as the
// help display function.
const help_row help_rows[7] = {
    {"air_spd_go", 1, "html\\airspeed.htm", nullptr}, {"adi", 1, "html\\adi.htm", nullptr},
    {"altimeter_go", 1, "html\\altim.htm", nullptr},  {"dme_go", 1, "html\\vor.htm", nullptr},
    {"hsi_go", 1, "html\\hsi.htm", nullptr},          {"vert_spd", 1, "html\\vertical.htm", nullptr},
    {"ADF", 1, "html\\adf.htm", nullptr},
};

// This is an all-zero one-element array, given to the logo raster row in the position named by its
// identifier.
const uint16_t no_palette[1] = {};

// Byte offsets of the Stimulation members the plugs read.
enum : int32_t {
  // Within each sin/cos pair the members sit 4 bytes apart, the width of the float a plug reads.
  // If the Stimulation layout changes, these offsets must change with it.
  sin_0_1_Hz = 16,
  cos_0_1_Hz = 20,
  sin_0_01_Hz = 32,
  cos_0_01_Hz = 36,
  tri_0_01_Hz = 40,
  ramp_10_0_Hz = 48,
};

// Plug 0 (and 1) of an object reads one float member times scale plus offset.
void bind(gobject* object, int32_t plug, int32_t member, float scale, float offset) {
  // Worked example: with scale 16 and offset 16, a member value of 0.5 feeds 0.5 * 16 + 16 = 24 to
  // the plug.
  KX_connect_plug(object, plug, 3, 1, KX_stimulation_chan(), member, scale, offset);
}

// A static-graphics node of the current node, drawn in the frame's animation
// layer.
void static_node(int32_t slot, gnode_draw_fn draw) { KX_init_static_gnode(slot, draw, 1); }

// The moving part of the current object, holding one static node.
void moving_part(int32_t slot, gnode_draw_fn draw) {
  // The begin and end calls must pair up, and the static node made between them becomes the
  // object's moving part. Call this while its object is the current node: after its create call
  // and before the matching KX_end_object_gnode.
  KX_begin_moving_gnode();
  static_node(slot, draw);
  KX_end_moving_gnode();
}

// An Output Field gets its text, recall and format buffers, and no
// highlight node.
template <int W>
void output_field(frame_MAIN_field<W>& f, field_desc& d) {
  // The buffers are members of the instance block, sized from the template width W, so they live
  // exactly as long as the block does.
  KX_output_field_create(&f.field, &d, f.text, f.recall, f.format, nullptr);
}

}  // namespace

// All sixteen rows are 0xFFFF, a fully set pattern, and every draw routine of this frame selects
// texture 0.
frame_texture_row frame_MAIN_textures[1] = {
    {{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
      0xFFFF, 0xFFFF},
     -1},
};

// All five masks are 0xFFFF, so only the widths differ: 1, 1, 2, 4 and 3.
frame_linestyle_row frame_MAIN_linestyles[5] = {
    {0xFFFF, 1.0f, -1}, {0xFFFF, 1.0f, -1}, {0xFFFF, 2.0f, -1}, {0xFFFF, 4.0f, -1}, {0xFFFF, 3.0f, -1},
};

frame_font_row frame_MAIN_fonts[4] = {{"lcd_16segs", -1}, {"t1", -1}, {"t3", -1}, {"t4", -1}};

// The logo: 1024 x 34 true-colour pixels, zlib-compressed (".zlib": 177).
const compiled_raster frame_MAIN_rasters[1] = {
    {kx_logo_width, kx_logo_height, 0, no_palette, nullptr, kx_logo_compressed, 177, kx_logo_compressed_size,
     kx_logo_size, {0, 0, 0}, 255},
};

// Each count must equal the length of the array beside it: 28 colours, 1 texture, 5 line styles, 4
// fonts, 1 raster and 7 help rows. sizeof(frame_MAIN_block) gives the instance size that
// KX_alloc_frame_instance works from, and frame_MAIN_create is the constructor the template names.
frame_template frame_MAIN_template = {
    "MAIN", nullptr, nullptr, sizeof(frame_MAIN_block), frame_MAIN_create,
    28, colors,
    1, frame_MAIN_textures,
    5, frame_MAIN_linestyles,
    4, frame_MAIN_fonts,
    0, nullptr,
    1, frame_MAIN_rasters,
    7, help_rows,
    0,
    0, nullptr,
    "KIVO 4.1", 0,
};

// This assumes node sits directly under a field object. frame_MAIN_create creates every node whose
// routine calls this immediately after an output_field call, so its parent is that field.
const char* frame_MAIN::field_text(gnode* node) { return static_cast<const field_object*>(node->parent)->text; }

// The node tree is built by nesting calls. Each *_create call opens an object as the current node,
// static_node and moving_part add children to it, and each KX_end_object_gnode closes the most
// recently opened object. Static slots run 0 to 59 in creation order, so adding a node means
// renumbering the slots after it.
frame_instance* frame_MAIN_create(frame_instance* block, int32_t kind, int32_t instance) {
  // A block supplied by the caller must be at least sizeof(frame_MAIN_block), because it is
  // reinterpreted as one. With null, the template allocates it.
  if (!block) block = KX_alloc_frame_instance(&frame_MAIN_template);
  // This cast is valid only because frame is the first member of frame_MAIN_block.
  auto* b = reinterpret_cast<frame_MAIN_block*>(block);
  frame_MAIN_descriptions& d = frame_MAIN_desc;
  KX_set_help_display_fct(rnet_show_document);
  // The 33 here and b->plugs[33] must agree with the bind calls below. They number 33, counting
  // both plugs of adi_adi.
  KX_frame_create(&b->frame, &d.MAIN, instance, kind, 33, b->plugs, b->statics);

  // main_go stays open until the KX_end_object_gnode marked main_go, so every instrument group
  // below is its child.
  KX_graphic_create(&b->main_go, &d.main_go, nullptr);
  static_node(0, frame_MAIN_draw_0);

  KX_graphic_create(&b->ADF, &d.ADF, nullptr);
  static_node(1, frame_MAIN_draw_1);
  KX_dial_create(&b->ADF_dl3, &d.ADF_dl3);
  bind(&b->ADF_dl3, 0, tri_0_01_Hz, 16.0f, 16.0f);
  moving_part(2, frame_MAIN_draw_2);
  // This closes ADF_dl3, so the static node that follows belongs to the ADF group, not to the
  // dial.
  KX_end_object_gnode();
  static_node(3, frame_MAIN_draw_3);
  KX_dial_create(&b->ADF_dl2, &d.ADF_dl2);
  bind(&b->ADF_dl2, 0, cos_0_01_Hz, 10.0f, 20.0f);
  moving_part(4, frame_MAIN_draw_4);
  KX_end_object_gnode();
  KX_dial_create(&b->ADF_dl1, &d.ADF_dl1);
  bind(&b->ADF_dl1, 0, sin_0_01_Hz, 5.0f, 20.0f);
  moving_part(5, frame_MAIN_draw_5);
  KX_end_object_gnode();
  static_node(6, frame_MAIN_draw_6);
  KX_end_object_gnode();

  KX_graphic_create(&b->adi, &d.adi, nullptr);
  static_node(7, frame_MAIN_draw_7);
  KX_adi_create(&b->adi_adi, &d.adi_adi);
  bind(&b->adi_adi, 0, sin_0_1_Hz, 10.0f, 0.0f);
  // The attitude object takes two plugs, 0 and 1, and both count toward the 33.
  bind(&b->adi_adi, 1, cos_0_1_Hz, 20.0f, 0.0f);
  moving_part(8, frame_MAIN_draw_8);
  KX_end_object_gnode();
  static_node(9, frame_MAIN_draw_9);
  KX_scale_create(&b->adi_sc1, &d.adi_sc1);
  bind(&b->adi_sc1, 0, sin_0_01_Hz, 3.5f, 4.0f);
  moving_part(10, frame_MAIN_draw_10);
  KX_end_object_gnode();
  static_node(11, frame_MAIN_draw_11);
  KX_scale_create(&b->adi_sc2, &d.adi_sc2);
  bind(&b->adi_sc2, 0, cos_0_01_Hz, 2.0f, 4.0f);
  moving_part(12, frame_MAIN_draw_12);
  KX_end_object_gnode();
  static_node(13, frame_MAIN_draw_13);
  KX_scale_create(&b->adi_sc3, &d.adi_sc3);
  bind(&b->adi_sc3, 0, tri_0_01_Hz, 5.0f, 5.0f);
  moving_part(14, frame_MAIN_draw_14);
  KX_end_object_gnode();
  static_node(15, frame_MAIN_draw_15);
  KX_end_object_gnode();

  KX_graphic_create(&b->air_spd_go, &d.air_spd_go, nullptr);
  static_node(16, frame_MAIN_draw_16);
  output_field(b->air_spd_of1, d.air_spd_of1);
  // The plug goes on the field_object inside the frame_MAIN_field wrapper, not on the wrapper
  // itself.
  bind(&b->air_spd_of1.field, 0, ramp_10_0_Hz, 0.005f, 0.0f);
  // This static node is the field's own child, which is how frame_MAIN_draw_17 reaches the field's
  // text through the node's parent.
  static_node(17, frame_MAIN_draw_17);
  KX_end_object_gnode();
  static_node(18, frame_MAIN_draw_18);
  KX_tape_create(&b->air_spd_tp3, &d.air_spd_tp3);
  bind(&b->air_spd_tp3, 0, ramp_10_0_Hz, 0.05f, 0.0f);
  moving_part(19, frame_MAIN_draw_19);
  KX_end_object_gnode();
  KX_dial_create(&b->air_spd_dl2, &d.air_spd_dl2);
  bind(&b->air_spd_dl2, 0, cos_0_01_Hz, 200.0f, 200.0f);
  moving_part(20, frame_MAIN_draw_20);
  KX_end_object_gnode();
  KX_dial_create(&b->air_spd_dl1, &d.air_spd_dl1);
  bind(&b->air_spd_dl1, 0, sin_0_01_Hz, 50.0f, 350.0f);
  moving_part(21, frame_MAIN_draw_21);
  KX_end_object_gnode();
  // The knob gets no bind, so it has a moving part but no stimulation input.
  KX_knob_create(&b->air_spd_kb1, &d.air_spd_kb1);
  moving_part(22, frame_MAIN_draw_22);
  KX_end_object_gnode();
  static_node(23, frame_MAIN_draw_23);
  output_field(b->air_spd_of4, d.air_spd_of4);
  bind(&b->air_spd_of4.field, 0, sin_0_01_Hz, 40.0f, 45.0f);
  // Slot 24 reuses frame_MAIN_draw_17, because that routine reads whichever field is the node's
  // parent. From here on, slot numbers and routine numbers no longer match.
  static_node(24, frame_MAIN_draw_17);
  KX_end_object_gnode();
  KX_end_object_gnode();

  KX_graphic_create(&b->altimeter_go, &d.altimeter_go, nullptr);
  static_node(25, frame_MAIN_draw_24);
  KX_dial_create(&b->altimeter_dl1, &d.altimeter_dl1);
  bind(&b->altimeter_dl1, 0, ramp_10_0_Hz, 0.05f, 0.0f);
  moving_part(26, frame_MAIN_draw_25);
  KX_end_object_gnode();
  static_node(27, frame_MAIN_draw_26);
  output_field(b->altimeter_of1, d.altimeter_of1);
  bind(&b->altimeter_of1.field, 0, ramp_10_0_Hz, 0.1f, 0.0f);
  static_node(28, frame_MAIN_draw_27);
  KX_end_object_gnode();
  output_field(b->altimeter_of2, d.altimeter_of2);
  bind(&b->altimeter_of2.field, 0, ramp_10_0_Hz, 0.5f, 0.0f);
  // This uses the same routine as slot 28; the text comes from altimeter_of2 through the node's
  // parent.
  static_node(29, frame_MAIN_draw_27);
  KX_end_object_gnode();
  KX_tape_create(&b->altimeter_tp3, &d.altimeter_tp3);
  bind(&b->altimeter_tp3, 0, ramp_10_0_Hz, 1.0f, 0.0f);
  moving_part(30, frame_MAIN_draw_28);
  KX_end_object_gnode();
  output_field(b->altimeter_of3, d.altimeter_of3);
  bind(&b->altimeter_of3.field, 0, ramp_10_0_Hz, 0.01f, 0.0f);
  static_node(31, frame_MAIN_draw_29);
  KX_end_object_gnode();
  static_node(32, frame_MAIN_draw_30);
  KX_end_object_gnode();

  KX_graphic_create(&b->dme_go, &d.dme_go, nullptr);
  static_node(33, frame_MAIN_draw_31);
  KX_dial_create(&b->dme_dl3, &d.dme_dl3);
  bind(&b->dme_dl3, 0, tri_0_01_Hz, 16.0f, 16.0f);
  moving_part(34, frame_MAIN_draw_32);
  KX_end_object_gnode();
  static_node(35, frame_MAIN_draw_33);
  KX_dial_create(&b->dme_dl2, &d.dme_dl2);
  bind(&b->dme_dl2, 0, cos_0_01_Hz, 5.0f, 25.0f);
  moving_part(36, frame_MAIN_draw_34);
  KX_end_object_gnode();
  KX_dial_create(&b->dme_dl1, &d.dme_dl1);
  bind(&b->dme_dl1, 0, sin_0_01_Hz, 10.0f, 15.0f);
  moving_part(37, frame_MAIN_draw_35);
  KX_end_object_gnode();
  static_node(38, frame_MAIN_draw_36);
  output_field(b->dme_of1, d.dme_of1);
  bind(&b->dme_of1.field, 0, ramp_10_0_Hz, 0.1f, 0.0f);
  static_node(39, frame_MAIN_draw_37);
  KX_end_object_gnode();
  output_field(b->dme_of2, d.dme_of2);
  bind(&b->dme_of2.field, 0, ramp_10_0_Hz, 0.08f, 0.0f);
  static_node(40, frame_MAIN_draw_37);
  KX_end_object_gnode();
  KX_end_object_gnode();

  KX_graphic_create(&b->hsi_go, &d.hsi_go, nullptr);
  static_node(41, frame_MAIN_draw_38);
  KX_dial_create(&b->hsi_dl2, &d.hsi_dl2);
  bind(&b->hsi_dl2, 0, tri_0_01_Hz, 16.0f, 16.0f);
  moving_part(42, frame_MAIN_draw_39);
  KX_end_object_gnode();
  KX_dial_create(&b->hsi_dl1, &d.hsi_dl1);
  bind(&b->hsi_dl1, 0, cos_0_01_Hz, 16.0f, 16.0f);
  // This is opened by hand rather than through moving_part because the moving node holds several
  // children: a static node, the whole hsi_sc1 scale with its own moving part, and another static
  // node, all turning with hsi_dl1.
  KX_begin_moving_gnode();
  static_node(43, frame_MAIN_draw_40);
  KX_scale_create(&b->hsi_sc1, &d.hsi_sc1);
  bind(&b->hsi_sc1, 0, sin_0_01_Hz, 5.0f, 5.0f);
  moving_part(44, frame_MAIN_draw_41);
  KX_end_object_gnode();
  static_node(45, frame_MAIN_draw_42);
  // This closes the moving node of hsi_dl1; the next call closes the dial itself.
  KX_end_moving_gnode();
  KX_end_object_gnode();
  KX_dial_create(&b->hsi_dl3, &d.hsi_dl3);
  bind(&b->hsi_dl3, 0, sin_0_01_Hz, 16.0f, 16.0f);
  moving_part(46, frame_MAIN_draw_43);
  KX_end_object_gnode();
  KX_scale_create(&b->hsi_sc2, &d.hsi_sc2);
  bind(&b->hsi_sc2, 0, tri_0_01_Hz, 3.0f, 5.0f);
  moving_part(47, frame_MAIN_draw_44);
  KX_end_object_gnode();
  output_field(b->hsi_of1, d.hsi_of1);
  bind(&b->hsi_of1.field, 0, ramp_10_0_Hz, 0.1f, 0.0f);
  static_node(48, frame_MAIN_draw_45);
  KX_end_object_gnode();
  output_field(b->hsi_of2, d.hsi_of2);
  bind(&b->hsi_of2.field, 0, ramp_10_0_Hz, 0.08f, 0.0f);
  static_node(49, frame_MAIN_draw_45);
  KX_end_object_gnode();
  KX_end_object_gnode();

  KX_graphic_create(&b->switch_go, &d.switch_go, nullptr);
  static_node(50, frame_MAIN_draw_46);
  // The switch receives the two-entry switch_sw1_states array, and each of the two state nodes
  // below holds one static node.
  KX_switch_create(&b->switch_sw1, &d.switch_sw1, b->switch_sw1_states);
  KX_begin_state_gnode(2, nullptr);
  static_node(51, frame_MAIN_draw_47);
  KX_end_state_gnode();
  KX_begin_state_gnode(1, nullptr);
  static_node(52, frame_MAIN_draw_48);
  KX_end_state_gnode();
  KX_end_object_gnode();
  KX_end_object_gnode();

  KX_graphic_create(&b->alt_go, &d.alt_go, nullptr);
  static_node(53, frame_MAIN_draw_49);
  KX_tape_create(&b->alt_tp1, &d.alt_tp1);
  bind(&b->alt_tp1, 0, cos_0_01_Hz, 400.0f, 500.0f);
  moving_part(54, frame_MAIN_draw_50);
  KX_end_object_gnode();
  static_node(55, frame_MAIN_draw_51);
  output_field(b->alt_of1, d.alt_of1);
  bind(&b->alt_of1.field, 0, sin_0_01_Hz, 500.0f, 500.0f);
  static_node(56, frame_MAIN_draw_52);
  KX_end_object_gnode();
  KX_end_object_gnode();

  KX_graphic_create(&b->vert_spd, &d.vert_spd, nullptr);
  static_node(57, frame_MAIN_draw_53);
  KX_dial_create(&b->vert_spd_dl1, &d.vert_spd_dl1);
  bind(&b->vert_spd_dl1, 0, sin_0_01_Hz, 6.0f, 0.0f);
  moving_part(58, frame_MAIN_draw_54);
  KX_end_object_gnode();
  static_node(59, frame_MAIN_draw_55);
  KX_end_object_gnode();

  // This closes main_go, so the raster created next is a direct child of the frame.
  KX_end_object_gnode();  // main_go

  KX_raster_create(&b->TQX_logo, &d.TQX_logo);
  KX_end_object_gnode();

  KX_end_object_gnode();  // the frame
  // Returns either the block that was passed in or the newly allocated one.
  return block;
}
