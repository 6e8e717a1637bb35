// The static descriptions of frame MAIN and of its objects: names, places,
// extents, input areas and each class's parameters, read in place by the
// class create operations for the objects' whole lives.
#include "app/frame_main.h"
#include "display/input/pointer_input.h"

namespace {

// Input areas: rectangles x1, y1, x2, y2, ended by a row of kind 3.
const input_area ADF_areas[] = {{KX_AREA_RECTANGLE, {1080.13f, 350.68f, 1244.35f, 512.152f}}, {KX_AREA_END, {}}};
// The rectangle repeats the adi object's extent below, whose macro takes the same four numbers in
// x1, x2, y1, y2 order: 528.698 and 803.306 bound x, and 593.233 and 837.329 bound y.
const input_area adi_areas[] = {{KX_AREA_RECTANGLE, {528.698f, 593.233f, 803.306f, 837.329f}}, {KX_AREA_END, {}}};
// Lies inside the air_spd_go extent, which runs from 253.309 to 479.527 in x, so a band around the
// edge of the extent takes no input.
const input_area air_spd_areas[] = {{KX_AREA_RECTANGLE, {262.02f, 559.426f, 474.0f, 779.589f}}, {KX_AREA_END, {}}};
// Matches the altimeter_go extent, apart from 0.001 at y2.
const input_area altimeter_areas[] = {{KX_AREA_RECTANGLE, {1011.83f, 569.198f, 1181.41f, 738.782f}},
                                      {KX_AREA_END, {}}};
// The dme_go extent reaches lower x and y than this area, to 284.852 and 259.759.
const input_area dme_areas[] = {{KX_AREA_RECTANGLE, {296.806f, 270.841f, 470.725f, 490.936f}}, {KX_AREA_END, {}}};
// Shares its upper ends, 800.848 and 497.936, with the hsi_go extent.
const input_area hsi_areas[] = {{KX_AREA_RECTANGLE, {557.385f, 240.452f, 800.848f, 497.936f}}, {KX_AREA_END, {}}};
// Identical to the vert_spd extent.
const input_area vert_spd_areas[] = {{KX_AREA_RECTANGLE, {857.156f, 337.726f, 1029.34f, 519.47f}},
                                     {KX_AREA_END, {}}};
// The switch has one position per state: the lower half selects state 1
// ("off"), the upper half state 2 ("on").
const input_area switch_areas[] = {{KX_AREA_RECTANGLE, {64.8979f, 642.327f, 103.822f, 677.134f}},
                                   {KX_AREA_RECTANGLE, {64.8979f, 677.134f, 103.822f, 710.247f}},
                                   {KX_AREA_END, {}}};
// The knob turns about its pivot.
const input_area knob_areas[] = {{KX_AREA_CIRCLE, {366.418f, 669.813f, 12.0f, 0.0f}}, {KX_AREA_END, {}}};

// Graphical Object highlight boxes: x1, y1, x2, y2, colour row, texture row.
const graphic_highlight main_go_box = {-11.18f, 151.004f, 1334.51f, 986.583f, 11, 0};
// Each box grows its object's input rectangle by a margin. For ADF, 1080.13 minus 8.07 gives
// 1072.06, and every side moves out by about 8.07.
const graphic_highlight ADF_box = {1072.06f, 342.606f, 1252.43f, 520.225f, 0, 0};
// The adi margin is 12.205 on each side: 528.698 minus 12.205 gives 516.493.
const graphic_highlight adi_box = {516.493f, 581.028f, 815.511f, 849.534f, 0, 0};
// The only box whose texture row is -1 rather than 0.
const graphic_highlight air_spd_box = {251.421f, 548.827f, 484.599f, 790.188f, 5, -1};
const graphic_highlight altimeter_box = {1003.35f, 560.719f, 1189.89f, 747.262f, 2, 0};
const graphic_highlight dme_box = {288.11f, 262.145f, 479.42f, 499.632f, 0, 0};
const graphic_highlight hsi_box = {545.211f, 228.279f, 813.021f, 510.109f, 0, 0};
// Unlike the other boxes, this one lies inside its areas in x: 65.5 to 103.524 against 64.8979 to
// 103.822.
const graphic_highlight switch_box = {65.5f, 640.74f, 103.524f, 713.001f, 13, 0};
// alt_go has no input areas, so this box grows its extent instead. For example, 872.758 minus
// 3.813 gives 868.945, and each side moves out by 3.813.
const graphic_highlight alt_box = {868.945f, 574.474f, 952.835f, 778.1f, 0, 0};
const graphic_highlight vert_spd_box = {848.547f, 329.117f, 1037.94f, 528.079f, 14, 0};

// No object of the frame joins the keyboard dialog; its objects inherit this.
const dialog_record frame_dialog = {nullptr, 1, 0, 0, 0, 0.0f};

// Moving parts of the dials: at the pivot, unscaled, unrotated.
const node_transform ADF_dl3_moving = {1162.05f, 430.908f, 1.0f, 1.0f, 0, 1};
// Each pivot here is repeated as two floats in its object's row in frame_MAIN_desc, so the two
// must be changed together. ADF_dl3 sits 0.001 below its two siblings.
const node_transform ADF_dl2_moving = {1162.05f, 430.909f, 1.0f, 1.0f, 0, 1};
const node_transform ADF_dl1_moving = {1162.05f, 430.909f, 1.0f, 1.0f, 0, 1};
// The two airspeed needles turn about points a few units apart: 369.214, 676.563 and 367.51,
// 674.099.
const node_transform air_spd_dl2_moving = {369.214f, 676.563f, 1.0f, 1.0f, 0, 1};
const node_transform air_spd_dl1_moving = {367.51f, 674.099f, 1.0f, 1.0f, 0, 1};
// This point is also the centre of the circle in knob_areas, so the knob's input stays on its
// pivot only if both are edited.
const node_transform air_spd_kb1_moving = {366.418f, 669.813f, 1.0f, 1.0f, 0, 1};
const node_transform altimeter_dl1_moving = {1096.22f, 654.391f, 1.0f, 1.0f, 0, 1};
const node_transform dme_dl3_moving = {383.765f, 358.672f, 1.0f, 1.0f, 0, 1};
const node_transform dme_dl2_moving = {383.765f, 358.672f, 1.0f, 1.0f, 0, 1};
const node_transform dme_dl1_moving = {383.765f, 358.672f, 1.0f, 1.0f, 0, 1};
// hsi_dl2 turns about a point slightly off the one shared by hsi_dl1 and hsi_dl3.
const node_transform hsi_dl2_moving = {666.51f, 363.196f, 1.0f, 1.0f, 0, 1};
const node_transform hsi_dl1_moving = {666.667f, 363.873f, 1.0f, 1.0f, 0, 1};
const node_transform hsi_dl3_moving = {666.667f, 363.873f, 1.0f, 1.0f, 0, 1};
const node_transform vert_spd_dl1_moving = {942.046f, 429.398f, 1.0f, 1.0f, 0, 1};
// adi_adi's row repeats this point after its rectangle.
const node_transform adi_ball = {666.336f, 713.89f, 1.0f, 1.0f, 0, 1};

// Periodic dials: angle of the base value, base value, value of one turn.
const dial_period period_895 = {895, 0.0f, 33.0f};
// ADF_dl2 and dme_dl2 use this period. period_895 serves ADF_dl3, hsi_dl2 and hsi_dl3, and
// period_903 serves ADF_dl1 and dme_dl1, so editing a shared period moves every dial that uses it.
const dial_period period_5 = {5, 0.0f, 33.0f};
const dial_period period_903 = {903, 0.0f, 33.0f};
// The altimeter needle's period is one turn per 10, so with base value 0 the values 3 and 13 rest
// at the same angle.
const dial_period period_899 = {899, 0.0f, 10.0f};
const dial_period period_905 = {905, 0.0f, 33.0f};
// Only hsi_dl1 uses this period.
const dial_period period_901 = {901, 0.0f, 33.0f};
// Ranged dials: values at the ends, four unused floats, the ends' angles.
const dial_range airspeed_range = {0.0f, 450.0f, {0.0f, 0.0f, 0.0f, 0.0f}, 913, 1299};
// Both airspeed needles point at this one range, so their scales agree: values 0 to 450 span
// angles 913 to 1299, which is 386 angle units in all.
const dial_range knob_range = {0.0f, 1.0f, {0.0f, 0.0f, 0.0f, 0.0f}, -1242, 1757};
// The ends run opposite to the airspeed's: the angle falls from 1572 to 59 as the value rises from
// -6 to 6.
const dial_range vert_spd_range = {-6.0f, 6.0f, {0.0f, 0.0f, 0.0f, 0.0f}, 1572, 59};

// Tape rows take either a period or a range in adjacent slots and leave the other null.
// air_spd_tp3 and altimeter_tp3 pass periods.
const tape_period air_spd_tp3_period = {10.0f};
const tape_period altimeter_tp3_period = {100.0f};
// alt_tp1 passes this range, in the slot before the period's.
const tape_range alt_tp1_range = {0.0f, 1000.0f};

// Output Field templates: one unsigned-integer item each; the create
// operation links the items.
field_item air_spd_of1_items[] = {{"II", 2, 0, KX_ITEM_UNSIGNED, 0, nullptr, 0.0f, nullptr, nullptr, nullptr}};
// Unlike the records above, the items are not const, since the create operation links them. The
// format string's length, the count after it and the FIELD width agree: for air_spd_of1 they are
// "II", 2 and 2.
field_item air_spd_of4_items[] = {{"II", 2, 0, KX_ITEM_UNSIGNED, 0, nullptr, 0.0f, nullptr, nullptr, nullptr}};
// Four-digit items serve both altimeter fields and, below, both DME fields.
field_item altimeter_of1_items[] = {{"IIII", 4, 0, KX_ITEM_UNSIGNED, 0, nullptr, 0.0f, nullptr, nullptr, nullptr}};
field_item altimeter_of2_items[] = {{"IIII", 4, 0, KX_ITEM_UNSIGNED, 0, nullptr, 0.0f, nullptr, nullptr, nullptr}};
field_item altimeter_of3_items[] = {{"II", 2, 0, KX_ITEM_UNSIGNED, 0, nullptr, 0.0f, nullptr, nullptr, nullptr}};
field_item dme_of1_items[] = {{"IIII", 4, 0, KX_ITEM_UNSIGNED, 0, nullptr, 0.0f, nullptr, nullptr, nullptr}};
field_item dme_of2_items[] = {{"IIII", 4, 0, KX_ITEM_UNSIGNED, 0, nullptr, 0.0f, nullptr, nullptr, nullptr}};
// Three-digit items serve hsi_of1, hsi_of2 and alt_of1, whose FIELD widths are 3 too.
field_item hsi_of1_items[] = {{"III", 3, 0, KX_ITEM_UNSIGNED, 0, nullptr, 0.0f, nullptr, nullptr, nullptr}};
field_item hsi_of2_items[] = {{"III", 3, 0, KX_ITEM_UNSIGNED, 0, nullptr, 0.0f, nullptr, nullptr, nullptr}};
field_item alt_of1_items[] = {{"III", 3, 0, KX_ITEM_UNSIGNED, 0, nullptr, 0.0f, nullptr, nullptr, nullptr}};

// Field dialog records: right-justified digits, no highlight; the half width
// is that of the field's text in its routine's font and scale.
const dialog_record field_2_t1 = {nullptr, 1, 0, 2, KX_JUSTIFY_RIGHT, 9.5f};
// The digit in each record's name is its field's width. Two records for the same width differ only
// in half width: field_4_t1 serves the altimeter fields, and field_4_t3 the DME ones.
const dialog_record field_4_t1 = {nullptr, 1, 0, 2, KX_JUSTIFY_RIGHT, 20.5f};
const dialog_record field_4_t3 = {nullptr, 1, 0, 2, KX_JUSTIFY_RIGHT, 27.0f};
// field_3_t4 serves both hsi fields, and field_3_t1 serves alt_of1.
const dialog_record field_3_t4 = {nullptr, 1, 0, 2, KX_JUSTIFY_RIGHT, 24.0f};
const dialog_record field_3_t1 = {nullptr, 1, 0, 2, KX_JUSTIFY_RIGHT, 15.2f};

// A field placement holds position, x scale, y scale, rotation and a last integer. Here the x
// scale of 1.27193 stretches the airspeed digits wider than tall.
node_transform air_spd_of1_at = {365.271f, 726.46f, 1.27193f, 1.0f, 0, 3};
node_transform air_spd_of4_at = {368.467f, 629.46f, 1.0f, 1.0f, 0, 1};
node_transform altimeter_of1_at = {1070.27f, 624.844f, 0.98f, 0.92f, 0, 3};
node_transform altimeter_of2_at = {1122.19f, 624.844f, 1.03839f, 0.92f, 0, 3};
// This placement carries no position, and altimeter_of3's row supplies 1209.46, 542.768 instead.
// The other fields place through their transform and pass 0, 0 in the row.
node_transform altimeter_of3_at = {0.0f, 0.0f, 0.903525f, 1.25f, 0, 2};
node_transform dme_of1_at = {339.637f, 467.537f, 1.15687f, 1.0f, 0, 3};
node_transform dme_of2_at = {428.944f, 467.537f, 1.11639f, 1.0f, 0, 3};
node_transform hsi_of1_at = {591.44f, 486.996f, 1.0663f, 1.0f, 0, 3};
node_transform hsi_of2_at = {745.294f, 486.996f, 1.07735f, 1.0f, 0, 3};
// The logo is scaled equally in both axes, so it keeps its proportions, and its half width of
// 511.5 becomes about 594.6.
node_transform TQX_logo_at = {630.512f, 157.583f, 1.16239f, 1.16239f, 0, 3};

// Entry i names state i + 1. Both arrays have two entries, as many as the rectangles in
// switch_areas and as the state count 2 in switch_sw1's row.
const char* const switch_state_names[] = {"off", "on"};
// These states are listed in the same order as switch_state_names.
const int32_t switch_release_states[] = {1, 2};

// The common head of an object without input, transform or extent.
#define HEAD(name, x, y) {name, nullptr, 0, 1, 0, 1000, 50, 0, x, y, {0.0f, 0.0f, 0.0f, 0.0f}, nullptr, nullptr}
// The extent comes as x1, x2, y1, y2, not in the x1, y1, x2, y2 order of input areas, and swapping
// them misplaces the extent. The MAIN, air_spd_kb1 and TQX_logo rows write out the same leading
// fields by hand.
#define GO_HEAD(name, x, y, x1, x2, y1, y2, areas) \
  {name, nullptr, 0, 1, 0, 1000, 50, 0, x, y, {x1, x2, y1, y2}, areas, nullptr}
// Adds only a placement transform to HEAD. alt_of1 passes null here and places itself by its row's
// x, y.
#define FIELD_HEAD(name, x, y, at) {name, nullptr, 0, 1, 0, 1000, 50, 0, x, y, {0.0f, 0.0f, 0.0f, 0.0f}, nullptr, at}
// The width argument is the digit count, and it must match the item's count and the digit in the
// dialog record's name.
#define FIELD(name, x, y, at, width, items, dialog) \
  {FIELD_HEAD(name, x, y, at), "0", 1, 0, 0, width, 1, items, nullptr, dialog, nullptr, nullptr, nullptr}

}  // namespace

frame_MAIN_descriptions frame_MAIN_desc = {
    // The frame: its extent covers every object, the logo included; its
    // window is what the root CRT is fitted to.
    {{"MAIN", nullptr, 0, 1, 0, 1000, 50, 0, 0.0f, 0.0f, {-511.5f, 1244.67f, -16.5f, 910.658f}, nullptr, nullptr},
     &frame_MAIN_template, {25.7289f, 1244.67f, 137.822f, 910.658f}, 1, 0, 0, 0, &frame_dialog, 0},
    {GO_HEAD("main_go", 661.665f, 598.983f, 25.7289f, 1244.67f, 181.425f, 910.658f, nullptr), 0, nullptr, 0,
     &main_go_box},
    {GO_HEAD("ADF", 1162.24f, 431.416f, 1063.13f, 1260.96f, 331.995f, 529.821f, ADF_areas), 0, nullptr, 0, &ADF_box},
    {HEAD("ADF_dl3", 0.0f, 0.0f), &ADF_dl3_moving, nullptr, &period_895, 1162.05f, 430.908f, 897, 895, 0},
    {HEAD("ADF_dl2", 0.0f, 0.0f), &ADF_dl2_moving, nullptr, &period_5, 1162.05f, 430.909f, 0, 0, 1},
    {HEAD("ADF_dl1", 0.0f, 0.0f), &ADF_dl1_moving, nullptr, &period_903, 1162.05f, 430.909f, 903, 903, 1},
    {GO_HEAD("adi", 666.336f, 715.281f, 528.698f, 803.306f, 593.233f, 837.329f, adi_areas), 0, nullptr, 0, &adi_box},
    {HEAD("adi_adi", 0.0f, 0.0f), &adi_ball, {569.192f, 763.48f, 617.908f, 812.653f}, 666.336f, 713.89f, 928.98f,
     90.0f, 90.0f, 587.4f, 1},
    {HEAD("adi_sc1", 0.0f, 0.0f), nullptr, 1, 764.328f, 638.688f, 0.0f, 10.0f},
    {HEAD("adi_sc2", 0.0f, 0.0f), nullptr, 0, 637.293f, 695.892f, 0.0f, 10.0f},
    {HEAD("adi_sc3", 0.0f, 0.0f), nullptr, 0, 596.197f, 729.461f, 0.0f, 10.0f},
    {GO_HEAD("air_spd_go", 368.01f, 669.508f, 253.309f, 479.527f, 556.704f, 782.922f, air_spd_areas), 0, nullptr, 0,
     &air_spd_box},
    FIELD("air_spd_of1", 0.0f, 0.0f, &air_spd_of1_at, 2, air_spd_of1_items, &field_2_t1),
    {HEAD("air_spd_tp3", 0.0f, 0.0f), nullptr, nullptr, &air_spd_tp3_period, {379.257f, 391.235f, 709.429f, 742.43f},
     1, 1, 733.574f, 592.214f},
    {HEAD("air_spd_dl2", 0.0f, 0.0f), &air_spd_dl2_moving, &airspeed_range, nullptr, 369.214f, 676.563f, 913, 913, 1},
    {HEAD("air_spd_dl1", 0.0f, 0.0f), &air_spd_dl1_moving, &airspeed_range, nullptr, 367.51f, 674.099f, 1793, 913, 1},
    {{"air_spd_kb1", nullptr, 0, 1, 0, 1000, 50, 0, 0.0f, 0.0f, {0.0f, 0.0f, 0.0f, 0.0f}, knob_areas, nullptr},
     &air_spd_kb1_moving, &knob_range, nullptr, 366.418f, 669.813f, 2356, 2077, 1},
    FIELD("air_spd_of4", 0.0f, 0.0f, &air_spd_of4_at, 2, air_spd_of4_items, &field_2_t1),
    {GO_HEAD("altimeter_go", 1096.62f, 632.308f, 1011.83f, 1181.41f, 569.198f, 738.783f, altimeter_areas), 0, nullptr,
     0, &altimeter_box},
    {HEAD("altimeter_dl1", 0.0f, 0.0f), &altimeter_dl1_moving, nullptr, &period_899, 1096.22f, 654.391f, 1806, 899, 1},
    FIELD("altimeter_of1", 0.0f, 0.0f, &altimeter_of1_at, 4, altimeter_of1_items, &field_4_t1),
    FIELD("altimeter_of2", 0.0f, 0.0f, &altimeter_of2_at, 4, altimeter_of2_items, &field_4_t1),
    {HEAD("altimeter_tp3", 0.0f, 0.0f), nullptr, nullptr, &altimeter_tp3_period,
     {1111.76f, 1133.23f, 669.71f, 689.462f}, 1, 1, 678.438f, 530.234f},
    FIELD("altimeter_of3", 1209.46f, 542.768f, &altimeter_of3_at, 2, altimeter_of3_items, &field_2_t1),
    {GO_HEAD("dme_go", 383.765f, 380.888f, 284.852f, 482.678f, 259.759f, 490.936f, dme_areas), 0, nullptr, 0, &dme_box},
    {HEAD("dme_dl3", 0.0f, 0.0f), &dme_dl3_moving, nullptr, &period_905, 383.765f, 358.672f, 897, 894, 0},
    {HEAD("dme_dl2", 0.0f, 0.0f), &dme_dl2_moving, nullptr, &period_5, 383.765f, 358.672f, 0, 0, 1},
    {HEAD("dme_dl1", 0.0f, 0.0f), &dme_dl1_moving, nullptr, &period_903, 383.765f, 358.672f, 903, 903, 1},
    FIELD("dme_of1", 0.0f, 0.0f, &dme_of1_at, 4, dme_of1_items, &field_4_t3),
    FIELD("dme_of2", 0.0f, 0.0f, &dme_of2_at, 4, dme_of2_items, &field_4_t3),
    {GO_HEAD("hsi_go", 679.116f, 369.194f, 532.977f, 800.848f, 229.663f, 497.936f, hsi_areas), 0, nullptr, 0, &hsi_box},
    {HEAD("hsi_dl2", 0.0f, 0.0f), &hsi_dl2_moving, nullptr, &period_895, 666.51f, 363.196f, 897, 895, 0},
    {HEAD("hsi_dl1", 0.0f, 0.0f), &hsi_dl1_moving, nullptr, &period_901, 666.667f, 363.873f, 30, 901, 1},
    {HEAD("hsi_sc1", 0.0f, 0.0f), nullptr, 1, 42.003f, -44.496f, 0.0f, 10.0f},
    {HEAD("hsi_dl3", 0.0f, 0.0f), &hsi_dl3_moving, nullptr, &period_895, 666.667f, 363.873f, 895, 895, 1},
    {HEAD("hsi_sc2", 0.0f, 0.0f), nullptr, 1, 412.15f, 314.202f, 0.0f, 10.0f},
    FIELD("hsi_of1", 0.0f, 0.0f, &hsi_of1_at, 3, hsi_of1_items, &field_3_t4),
    FIELD("hsi_of2", 0.0f, 0.0f, &hsi_of2_at, 3, hsi_of2_items, &field_3_t4),
    {GO_HEAD("switch", 84.5119f, 676.871f, 67.2279f, 101.796f, 642.469f, 711.273f, nullptr), 0, nullptr, 0,
     &switch_box},
    {GO_HEAD("switch_sw1", 84.3599f, 676.287f, 78.3599f, 90.3599f, 643.743f, 708.831f, switch_areas), 2, 1,
     switch_state_names, switch_release_states},
    {GO_HEAD("alt_go", 910.523f, 755.1f, 872.758f, 949.022f, 578.287f, 774.287f, nullptr), 0, nullptr, 0, &alt_box},
    {HEAD("alt_tp1", 0.0f, 0.0f), nullptr, &alt_tp1_range, nullptr, {893.645f, 949.022f, 650.298f, 772.289f}, 1, 1,
     921.728f, 603.337f},
    FIELD("alt_of1", 899.968f, 590.46f, nullptr, 3, alt_of1_items, &field_3_t1),
    {GO_HEAD("vert_spd", 943.246f, 428.598f, 857.156f, 1029.34f, 337.726f, 519.47f, vert_spd_areas), 0, nullptr, 0,
     &vert_spd_box},
    {HEAD("vert_spd_dl1", 0.0f, 0.0f), &vert_spd_dl1_moving, &vert_spd_range, nullptr, 942.046f, 429.398f, 1803, 1572,
     1},
    {{"TQX_logo", nullptr, 0, 1, 0, 1000, 50, 0, 0.0f, 0.0f, {-511.5f, 511.5f, -16.5f, 16.5f}, nullptr, &TQX_logo_at},
     {-511.5f, 511.5f, -16.5f, 16.5f}, 0},
};
