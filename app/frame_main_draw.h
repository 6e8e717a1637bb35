// What the static draw routines of frame MAIN read, and the routines. Each
// routine draws one static node in the node's frame: the frame's colour rows
// (its own copy once it has one), the template's texture, line-style and
// font rows by their run-time indexes, and for the Output Field routines the
// text of the field that owns the node.
#pragma once

#include <cstdint>

#include "display/model/frame_instance.h"
#include "display/model/frame_template.h"
#include "display/model/gnode.h"

extern frame_texture_row frame_MAIN_textures[1];
extern frame_linestyle_row frame_MAIN_linestyles[5];
extern frame_font_row frame_MAIN_fonts[4];

namespace frame_MAIN {

inline frame_instance* frame_of(gnode* node) { return static_cast<frame_instance*>(node->frame); }
// The entry of the frame's layer triple that the static node names.
inline uint32_t layer_of(gnode* node) {
  return frame_of(node)->layers[static_cast<const static_gnode*>(node)->layer_index];
}
inline int16_t color(const frame_instance* frame, int row) { return frame->colors[row].color_index; }
inline int32_t texture(int row) { return frame_MAIN_textures[row].texture_index; }
inline int32_t linestyle(int row) { return frame_MAIN_linestyles[row].linestyle_index; }
inline int32_t font(int row) { return frame_MAIN_fonts[row].font_index; }
// The text of the Output Field whose static node this is.
const char* field_text(gnode* node);

}  // namespace frame_MAIN

void frame_MAIN_draw_0(gnode* node);
void frame_MAIN_draw_1(gnode* node);
void frame_MAIN_draw_2(gnode* node);
void frame_MAIN_draw_3(gnode* node);
void frame_MAIN_draw_4(gnode* node);
void frame_MAIN_draw_5(gnode* node);
void frame_MAIN_draw_6(gnode* node);
void frame_MAIN_draw_7(gnode* node);
void frame_MAIN_draw_8(gnode* node);
void frame_MAIN_draw_9(gnode* node);
void frame_MAIN_draw_10(gnode* node);
void frame_MAIN_draw_11(gnode* node);
void frame_MAIN_draw_12(gnode* node);
void frame_MAIN_draw_13(gnode* node);
void frame_MAIN_draw_14(gnode* node);
void frame_MAIN_draw_15(gnode* node);
void frame_MAIN_draw_16(gnode* node);
void frame_MAIN_draw_17(gnode* node);
void frame_MAIN_draw_18(gnode* node);
void frame_MAIN_draw_19(gnode* node);
void frame_MAIN_draw_20(gnode* node);
void frame_MAIN_draw_21(gnode* node);
void frame_MAIN_draw_22(gnode* node);
void frame_MAIN_draw_23(gnode* node);
void frame_MAIN_draw_24(gnode* node);
void frame_MAIN_draw_25(gnode* node);
void frame_MAIN_draw_26(gnode* node);
void frame_MAIN_draw_27(gnode* node);
void frame_MAIN_draw_28(gnode* node);
void frame_MAIN_draw_29(gnode* node);
void frame_MAIN_draw_30(gnode* node);
void frame_MAIN_draw_31(gnode* node);
void frame_MAIN_draw_32(gnode* node);
void frame_MAIN_draw_33(gnode* node);
void frame_MAIN_draw_34(gnode* node);
void frame_MAIN_draw_35(gnode* node);
void frame_MAIN_draw_36(gnode* node);
void frame_MAIN_draw_37(gnode* node);
void frame_MAIN_draw_38(gnode* node);
void frame_MAIN_draw_39(gnode* node);
void frame_MAIN_draw_40(gnode* node);
void frame_MAIN_draw_41(gnode* node);
void frame_MAIN_draw_42(gnode* node);
void frame_MAIN_draw_43(gnode* node);
void frame_MAIN_draw_44(gnode* node);
void frame_MAIN_draw_45(gnode* node);
void frame_MAIN_draw_46(gnode* node);
void frame_MAIN_draw_47(gnode* node);
void frame_MAIN_draw_48(gnode* node);
void frame_MAIN_draw_49(gnode* node);
void frame_MAIN_draw_50(gnode* node);
void frame_MAIN_draw_51(gnode* node);
void frame_MAIN_draw_52(gnode* node);
void frame_MAIN_draw_53(gnode* node);
void frame_MAIN_draw_54(gnode* node);
void frame_MAIN_draw_55(gnode* node);
