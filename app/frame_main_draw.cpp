// The static drawing of frame MAIN: one routine per static node, each drawing
// in the node's frame with the frame's colours and the template's texture,
// line styles and fonts. Placeholder geometry placed from the objects'
// extents, pivots and ranges.
#include "app/frame_main_draw.h"
#include "display/port/font_front.h"
#include "graphics/gil/gil.h"

using namespace frame_MAIN;

namespace {

// Each polygon array holds flat x, y pairs, and the number in the call that uses it gives the
// point count, so these 16 floats feed KX_prim_fill_polygon8. p0_0 to p0_7 are regular octagons.
// p0_0 spans 1059.05 to 1265.05, so its centre is (1162.05, 430.908), the ADF centre. Its side,
// 206 / (1 + √2) = 85.33, matches 1204.714 − 1119.386.
const float p0_0[] = {1265.05f, 473.572f, 1204.714f, 533.908f, 1119.386f, 533.908f, 1059.05f, 473.572f, 1059.05f, 388.244f, 1119.386f, 327.908f, 1204.714f, 327.908f, 1265.05f, 388.244f};
// Each outer octagon is centred on one instrument. Worked example for p0_1: (526.336 + 806.336) /
// 2 = 666.336, the attitude centre's x, and (575.281 + 855.281) / 2 = 715.281.
const float p0_1[] = {806.336f, 773.2709f, 724.3259f, 855.281f, 608.3461f, 855.281f, 526.336f, 773.2709f, 526.336f, 657.2911f, 608.3461f, 575.281f, 724.3259f, 575.281f, 806.336f, 657.2911f};
const float p0_2[] = {486.01f, 718.3852f, 416.8872f, 787.508f, 319.1328f, 787.508f, 250.01f, 718.3852f, 250.01f, 620.6308f, 319.1328f, 551.508f, 416.8872f, 551.508f, 486.01f, 620.6308f};
const float p0_3[] = {1186.62f, 691.2792f, 1133.8992f, 744.0f, 1059.3408f, 744.0f, 1006.62f, 691.2792f, 1006.62f, 616.7208f, 1059.3408f, 564.0f, 1133.8992f, 564.0f, 1186.62f, 616.7208f};
const float p0_4[] = {501.765f, 423.8772f, 432.6422f, 493.0f, 334.8878f, 493.0f, 265.765f, 423.8772f, 265.765f, 326.1228f, 334.8878f, 257.0f, 432.6422f, 257.0f, 501.765f, 326.1228f};
const float p0_5[] = {817.116f, 420.3575f, 736.2775f, 501.196f, 621.9545f, 501.196f, 541.116f, 420.3575f, 541.116f, 306.0345f, 621.9545f, 225.196f, 736.2775f, 225.196f, 817.116f, 306.0345f};
const float p0_6[] = {1035.246f, 466.7056f, 981.3536f, 520.598f, 905.1384f, 520.598f, 851.246f, 466.7056f, 851.246f, 390.4904f, 905.1384f, 336.598f, 981.3536f, 336.598f, 1035.246f, 390.4904f};
const float p0_7[] = {1010.9f, 717.7214f, 952.3214f, 776.3f, 869.4786f, 776.3f, 810.9f, 717.7214f, 810.9f, 634.8786f, 869.4786f, 576.3f, 952.3214f, 576.3f, 1010.9f, 634.8786f};
// p0_8 to p0_11 repeat the first four octagons inset by 5 on every side. For example, p0_8 spans
// 1064.05 to 1260.05 against 1059.05 to 1265.05 for p0_0.
const float p0_8[] = {1260.05f, 471.5009f, 1202.6429f, 528.908f, 1121.4571f, 528.908f, 1064.05f, 471.5009f, 1064.05f, 390.3151f, 1121.4571f, 332.908f, 1202.6429f, 332.908f, 1260.05f, 390.3151f};
const float p0_9[] = {801.336f, 771.1998f, 722.2548f, 850.281f, 610.4172f, 850.281f, 531.336f, 771.1998f, 531.336f, 659.3622f, 610.4172f, 580.281f, 722.2548f, 580.281f, 801.336f, 659.3622f};
const float p0_10[] = {481.01f, 716.3141f, 414.8161f, 782.508f, 321.2039f, 782.508f, 255.01f, 716.3141f, 255.01f, 622.7019f, 321.2039f, 556.508f, 414.8161f, 556.508f, 481.01f, 622.7019f};
const float p0_11[] = {1181.62f, 689.2082f, 1131.8282f, 739.0f, 1061.4118f, 739.0f, 1011.62f, 689.2082f, 1011.62f, 618.7918f, 1061.4118f, 569.0f, 1131.8282f, 569.0f, 1181.62f, 618.7918f};
// This is the ADF face octagon, 184 wide, centred at (1162.24, 431.416).
const float p1_0[] = {1254.24f, 469.5236f, 1200.3476f, 523.416f, 1124.1324f, 523.416f, 1070.24f, 469.5236f, 1070.24f, 393.3084f, 1124.1324f, 339.416f, 1200.3476f, 339.416f, 1254.24f, 393.3084f};
// These are eight triangles around the ADF centre (1162.05, 430.908) at 45-degree steps. Each apex
// lies 72 from the centre with its base farther out: p3_0 has its apex at y 502.908, and p3_2 at x
// 1090.05.
const float p3_0[] = {1162.05f, 502.908f, 1165.1282f, 511.3652f, 1158.9718f, 511.3652f};
const float p3_1[] = {1111.1383f, 481.8197f, 1107.3347f, 489.9765f, 1102.9815f, 485.6233f};
const float p3_2[] = {1090.05f, 430.908f, 1081.5928f, 433.9862f, 1081.5928f, 427.8298f};
const float p3_3[] = {1111.1383f, 379.9963f, 1102.9815f, 376.1927f, 1107.3347f, 371.8395f};
const float p3_4[] = {1162.05f, 358.908f, 1158.9718f, 350.4508f, 1165.1282f, 350.4508f};
const float p3_5[] = {1212.9617f, 379.9963f, 1216.7653f, 371.8395f, 1221.1185f, 376.1927f};
const float p3_6[] = {1234.05f, 430.908f, 1242.5072f, 427.8298f, 1242.5072f, 433.9862f};
const float p3_7[] = {1212.9617f, 481.8197f, 1221.1185f, 485.6233f, 1216.7653f, 489.9765f};
// A needle drawn about the pivot at 0,0. The bar runs from 20 to 52 along x, 6 wide, and the head
// runs from 52, 12 wide, to a tip at 64.
const float p4_0[] = {20.0f, -3.0f, 52.0f, -3.0f, 52.0f, 3.0f, 20.0f, 3.0f};
const float p4_1[] = {52.0f, -6.0f, 64.0f, 0.0f, 52.0f, 6.0f};
// p5_0 has its apex at radius 60 and its base near 46.8. p5_1 has its apex at radius 50 on the
// opposite side and its base near 59.4. p5_2 is the five-point outline along the shaft between
// them.
const float p5_0[] = {-0.3142f, 59.9992f, -5.0335f, 46.8186f, 4.5429f, 46.8687f};
const float p5_1[] = {0.2618f, -49.9993f, -3.1092f, -59.414f, 3.7312f, -59.3782f};
const float p5_2[] = {-3.599f, 47.8649f, 3.0976f, 47.8999f, 4.249f, -45.8033f, 0.2723f, -51.9993f, -3.7692f, -45.8453f};
// This is the attitude face octagon, 236 wide, centred at (666.336, 715.281).
const float p7_0[] = {784.336f, 764.1582f, 715.2132f, 833.281f, 617.4588f, 833.281f, 548.336f, 764.1582f, 548.336f, 666.4038f, 617.4588f, 597.281f, 715.2132f, 597.281f, 784.336f, 666.4038f};
// An 8 by 8 square centred on the attitude centre (666.336, 713.89).
const float p9_0[] = {662.336f, 709.89f, 670.336f, 709.89f, 670.336f, 717.89f, 662.336f, 717.89f};
// The right wing runs from 30 to 70 right of the centre and ends 8 lower.
const float p9_1[] = {696.336f, 713.89f, 716.336f, 713.89f, 736.336f, 705.89f};
// A triangle whose tip at x 788 lies inside the 780 to 800 track drawn by frame_MAIN_draw_11.
const float p10_0[] = {788.0f, 764.328f, 799.2763f, 760.2238f, 799.2763f, 768.4322f};
// An open chevron 20 wide whose apex sits 6 below its ends.
const float p12_0[] = {627.293f, 602.0f, 637.293f, 596.0f, 647.293f, 602.0f};
// The eight major-tick triangles of frame_MAIN_draw_13 are identical, each with its apex at radius
// 112 and its base at 120. The rotation set before each fill is what places them.
const float p13_0[] = {0.0f, 112.0f, -4.0f, 120.0f, 4.0f, 120.0f};
const float p13_1[] = {0.0f, 112.0f, -4.0f, 120.0f, 4.0f, 120.0f};
const float p13_2[] = {0.0f, 112.0f, -4.0f, 120.0f, 4.0f, 120.0f};
const float p13_3[] = {0.0f, 112.0f, -4.0f, 120.0f, 4.0f, 120.0f};
const float p13_4[] = {0.0f, 112.0f, -4.0f, 120.0f, 4.0f, 120.0f};
const float p13_5[] = {0.0f, 112.0f, -4.0f, 120.0f, 4.0f, 120.0f};
const float p13_6[] = {0.0f, 112.0f, -4.0f, 120.0f, 4.0f, 120.0f};
const float p13_7[] = {0.0f, 112.0f, -4.0f, 120.0f, 4.0f, 120.0f};
// A triangle with its apex at y 810.653, on the attitude centre's x of 666.336, and a 14-wide base
// 12 below.
const float p15_0[] = {666.336f, 810.653f, 659.336f, 798.653f, 673.336f, 798.653f};
// Two 18 by 3 bars and a four-point pointer from x 370 to 376. They are filled inside the 376 to
// 394 by 706 to 746 outline that frame_MAIN_draw_18 draws.
const float p18_0[] = {376.0f, 706.0f, 394.0f, 706.0f, 394.0f, 709.0f, 376.0f, 709.0f};
const float p18_1[] = {376.0f, 743.0f, 394.0f, 743.0f, 394.0f, 746.0f, 376.0f, 746.0f};
const float p18_2[] = {370.0f, 722.0f, 376.0f, 725.0f, 376.0f, 728.0f, 370.0f, 731.0f};
// The arrowhead of the long needle has its tip at 84 on the y axis and a 10-wide base at 70, where
// the 4-wide shaft ends.
const float p20_0[] = {0.0f, 84.0f, -5.0f, 70.0f, 5.0f, 70.0f};
// Pointer pieces along the x axis: the body from 0 to −70, a taper to −88, a tail from 0 to 22,
// and end caps reaching −96 and 30.
const float p21_0[] = {0.0f, -4.0f, -70.0f, -4.0f, -70.0f, 4.0f, 0.0f, 4.0f};
const float p21_1[] = {-70.0f, -3.0f, -88.0f, -1.5f, -88.0f, 1.5f, -70.0f, 3.0f};
const float p21_2[] = {0.0f, -5.0f, 22.0f, -6.0f, 22.0f, 6.0f, 0.0f, 5.0f};
const float p21_3[] = {-88.0f, -1.5f, -96.0f, 0.0f, -88.0f, 1.5f};
const float p21_4[] = {22.0f, -6.0f, 30.0f, 0.0f, 22.0f, 6.0f};
// A 4 by 10 tab that starts at the pivot and extends toward +y.
const float p22_0[] = {-2.0f, 0.0f, 2.0f, 0.0f, 2.0f, 10.0f, -2.0f, 10.0f};
// Seven points whose last one repeats the first, 14 floats in all, passed with an explicit count
// of 7.
const float p25_0[] = {0.0f, -3.0f, -60.0f, -3.0f, -74.0f, 0.0f, -60.0f, 3.0f, 0.0f, 3.0f, 6.0f, 0.0f, 0.0f, -3.0f};
// This is the DME face octagon, 220 wide, spanning 273.765 to 493.765.
const float p31_0[] = {493.765f, 420.5635f, 429.3285f, 485.0f, 338.2015f, 485.0f, 273.765f, 420.5635f, 273.765f, 329.4365f, 338.2015f, 265.0f, 429.3285f, 265.0f, 493.765f, 329.4365f};
// These are the triangles of p3_* moved to the DME centre (383.765, 358.672). Each coordinate
// differs from its p3_* partner by (−778.285, −72.236).
const float p33_0[] = {383.765f, 430.672f, 386.8432f, 439.1292f, 380.6868f, 439.1292f};
const float p33_1[] = {332.8533f, 409.5837f, 329.0497f, 417.7405f, 324.6965f, 413.3873f};
const float p33_2[] = {311.765f, 358.672f, 303.3078f, 361.7502f, 303.3078f, 355.5938f};
const float p33_3[] = {332.8533f, 307.7603f, 324.6965f, 303.9567f, 329.0497f, 299.6035f};
const float p33_4[] = {383.765f, 286.672f, 380.6868f, 278.2148f, 386.8432f, 278.2148f};
const float p33_5[] = {434.6767f, 307.7603f, 438.4803f, 299.6035f, 442.8335f, 303.9567f};
const float p33_6[] = {455.765f, 358.672f, 464.2222f, 355.5938f, 464.2222f, 361.7502f};
const float p33_7[] = {434.6767f, 409.5837f, 442.8335f, 413.3873f, 438.4803f, 417.7405f};
// Two 30 by 20 outlines spanning y 270 to 290.
const float p33_8[] = {290.0f, 270.0f, 320.0f, 270.0f, 320.0f, 290.0f, 290.0f, 290.0f};
const float p33_9[] = {447.5f, 270.0f, 477.5f, 270.0f, 477.5f, 290.0f, 447.5f, 290.0f};
// p34_* and p35_* repeat p4_* and p5_* value for value, for the DME needles.
const float p34_0[] = {20.0f, -3.0f, 52.0f, -3.0f, 52.0f, 3.0f, 20.0f, 3.0f};
const float p34_1[] = {52.0f, -6.0f, 64.0f, 0.0f, 52.0f, 6.0f};
const float p35_0[] = {-0.3142f, 59.9992f, -5.0335f, 46.8186f, 4.5429f, 46.8687f};
const float p35_1[] = {0.2618f, -49.9993f, -3.1092f, -59.414f, 3.7312f, -59.3782f};
const float p35_2[] = {-3.599f, 47.8649f, 3.0976f, 47.8999f, 4.249f, -45.8033f, 0.2723f, -51.9993f, -3.7692f, -45.8453f};
// Four triangles on the diagonals from the HSI centre (666.51, 363.196), about 114 out. Worked
// example: 747.1202 − 666.51 = 443.8062 − 363.196 = 80.61.
const float p38_0[] = {747.1202f, 443.8062f, 739.8697f, 440.4252f, 743.7392f, 436.5557f};
const float p38_1[] = {585.8998f, 443.8062f, 589.2808f, 436.5557f, 593.1503f, 440.4252f};
const float p38_2[] = {585.8998f, 282.5858f, 593.1503f, 285.9668f, 589.2808f, 289.8363f};
const float p38_3[] = {747.1202f, 282.5858f, 743.7392f, 289.8363f, 739.8697f, 285.9668f};
// An open chevron drawn as a polyline, rising 16 to the centre's x and falling back, 24 wide.
// p38_5 is a smaller one 8 lower.
const float p38_4[] = {654.51f, 357.196f, 666.51f, 373.196f, 678.51f, 357.196f};
const float p38_5[] = {660.51f, 349.196f, 666.51f, 353.196f, 672.51f, 349.196f};
// A hexagon of radius 6 centred at (666.51, 481.196). That is 118 above the HSI centre, on the
// radius-118 ring drawn at the end of frame_MAIN_draw_38.
const float p38_6[] = {672.51f, 481.196f, 669.51f, 486.3922f, 663.51f, 486.3922f, 660.51f, 481.196f, 663.51f, 475.9998f, 669.51f, 475.9998f};
// The course-pointer head, local to the rotating dial: its tip is at 60 on the x axis and its body
// reaches back to 44.
const float p40_0[] = {60.0f, 0.0f, 50.0f, 6.0f, 44.0f, 6.0f, 44.0f, -6.0f, 50.0f, -6.0f};
// The two halves of the course pointer, 44 to 66 on the left and 44 to 62 on the right. p42_2 is
// the tail outline from −58 to −70.
const float p42_0[] = {-44.0f, 2.0f, -60.0f, 2.0f, -66.0f, 0.0f, -60.0f, -2.0f, -44.0f, -2.0f};
const float p42_1[] = {44.0f, 2.0f, 56.0f, 2.0f, 62.0f, 0.0f, 56.0f, -2.0f, 44.0f, -2.0f};
const float p42_2[] = {-70.0f, 0.0f, -64.0f, 5.0f, -58.0f, 5.0f, -58.0f, -5.0f, -64.0f, -5.0f};
// The heading-bug triangle, local to its dial, with its apex at radius 100 and its base at
// 108.457.
const float p43_0[] = {0.0f, 100.0f, 3.0782f, 108.4572f, -3.0782f, 108.4572f};
// A triangle whose tip at (780, 412.15) points toward −x, with its base at 787.5175.
const float p44_0[] = {780.0f, 412.15f, 787.5175f, 409.4138f, 787.5175f, 414.8862f};
// The switch lever pieces above the pivot (84.5119, 676.871): shaft, cap and highlight, with the
// lever running 26 to 702.871.
const float p47_0[] = {81.5119f, 676.871f, 87.5119f, 676.871f, 88.5119f, 702.871f, 80.5119f, 702.871f};
const float p47_1[] = {80.5119f, 702.871f, 88.5119f, 702.871f, 89.5119f, 706.871f, 79.5119f, 706.871f};
const float p47_2[] = {83.5119f, 678.871f, 85.5119f, 678.871f, 86.0119f, 700.871f, 83.0119f, 700.871f};
// The same pieces with every y negated. frame_MAIN_draw_48 flips the y axis before using them,
// which turns −676.871 back into 676.871 and sends the lever 26 toward −y, to 650.871.
const float p48_0[] = {81.5119f, -676.871f, 87.5119f, -676.871f, 88.5119f, -650.871f, 80.5119f, -650.871f};
const float p48_1[] = {80.5119f, -650.871f, 88.5119f, -650.871f, 89.5119f, -646.871f, 79.5119f, -646.871f};
const float p48_2[] = {83.5119f, -674.871f, 85.5119f, -674.871f, 86.0119f, -652.871f, 83.0119f, -652.871f};
// A tape pointer pentagon pointing to x 874 at y 711.3, the y of the tape strip's first long tick.
const float p49_0[] = {874.0f, 711.3f, 884.0f, 716.0f, 892.0f, 716.0f, 892.0f, 706.6f, 884.0f, 706.6f};
const float p49_1[] = {874.0f, 600.0f, 880.0f, 596.0f, 880.0f, 604.0f};
const float p51_0[] = {894.0f, 711.3f, 902.0f, 716.3f, 902.0f, 706.3f};
const float p51_1[] = {949.0f, 711.3f, 941.0f, 716.3f, 941.0f, 706.3f};
const float p51_2[] = {875.0f, 770.0f, 880.0f, 774.0f, 885.0f, 770.0f};
const float p51_3[] = {874.0f, 650.0f, 892.0f, 650.0f, 892.0f, 655.0f, 874.0f, 655.0f};
const float p51_4[] = {874.0f, 767.0f, 892.0f, 767.0f, 892.0f, 772.0f, 874.0f, 772.0f};
const float p51_5[] = {874.0f, 700.0f, 878.0f, 700.0f, 878.0f, 722.0f, 874.0f, 722.0f};
const float p51_6[] = {902.0f, 716.3f, 940.0f, 716.3f, 944.0f, 711.3f, 940.0f, 706.3f, 902.0f, 706.3f};
const float p51_7[] = {878.0f, 660.0f, 888.0f, 660.0f, 890.0f, 665.0f, 883.0f, 670.0f, 876.0f, 665.0f};
// A hexagon of radius 10 centred at (942.046, 384.398), 45 below the vertical-speed centre.
const float p53_0[] = {952.046f, 384.398f, 947.046f, 393.0583f, 937.046f, 393.0583f, 932.046f, 384.398f, 937.046f, 375.7377f, 947.046f, 375.7377f};
// The needle tip, running from −68 to −80 on the x axis, beyond the 70-long body.
const float p54_0[] = {-68.0f, -4.0f, -80.0f, 0.0f, -68.0f, 4.0f};

}  // namespace

// Draws the fixed panel in call order, so later shapes cover earlier ones. The order is: the panel
// and its two bands, the octagon bezels, thirty-two screw heads, twenty grooved rows, fourteen
// outlined buttons with one label each, and rows of lettering. Antialiasing is off for the fills
// and turned on before the lines, and all the text after that inherits the setting.
void frame_MAIN_draw_0(gnode* node) {
  // Every routine starts the same way: colours are looked up through the node's frame instance, so
  // each instance draws with its own frame's colour rows, and the node's layer is selected before
  // any drawing call.
  frame_instance* f = frame_of(node);
  KX_select_layer(layer_of(node));
  KX_set_antialias(0);
  // Every routine selects texture 0 again before each fill colour, so no fill depends on what an
  // earlier routine left selected.
  KX_set_texture(texture(0));
  KX_set_fill_color(color(f, 14));
  // fill_rect takes x0, y0, x1, y1, so the panel spans 25.7289 to 1244.67 across and 181.425 to
  // 910.658 in y.
  KX_prim_fill_rect(25.7289f, 181.425f, 1244.67f, 910.658f);
  KX_set_texture(texture(0));
  KX_set_fill_color(color(f, 13));
  // Two bands in colour index 13 are drawn over the panel fill, one at each end of its y range:
  // 18.575 tall at the low end and 20.658 at the high end.
  KX_prim_fill_rect(25.7289f, 181.425f, 1244.67f, 200.0f);
  KX_prim_fill_rect(25.7289f, 890.0f, 1244.67f, 910.658f);
  KX_set_texture(texture(0));
  KX_set_fill_color(color(f, 12));
  KX_prim_fill_polygon8(p0_0);
  KX_prim_fill_polygon8(p0_1);
  KX_prim_fill_polygon8(p0_2);
  KX_prim_fill_polygon8(p0_3);
  KX_prim_fill_polygon8(p0_4);
  KX_prim_fill_polygon8(p0_5);
  KX_prim_fill_polygon8(p0_6);
  KX_prim_fill_polygon8(p0_7);
  // The inset octagons p0_8 to p0_11 fill inside the first four outer ones.
  KX_prim_fill_polygon8(p0_8);
  KX_prim_fill_polygon8(p0_9);
  KX_prim_fill_polygon8(p0_10);
  KX_prim_fill_polygon8(p0_11);
  KX_set_texture(texture(0));
  KX_set_fill_color(color(f, 27));
  // The resolution is set before every circle, so each circle here uses 40 steps whatever order
  // the calls end up in.
  KX_prim_set_circle_resolution(40);
  // Each instrument gets four screws at the corners of a square. These four sit at (1162.05 ±
  // 78.6586, 430.908 ± 78.6586) around the ADF centre, and the next groups of four repeat the
  // pattern for the other seven instruments.
  KX_prim_fill_circle(1240.7086f, 509.5666f, 4.0f);
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(1083.3914f, 509.5666f, 4.0f);
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(1083.3914f, 352.2494f, 4.0f);
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(1240.7086f, 352.2494f, 4.0f);
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(773.2505f, 822.1955f, 4.0f);
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(559.4215f, 822.1955f, 4.0f);
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(559.4215f, 608.3665f, 4.0f);
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(773.2505f, 608.3665f, 4.0f);
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(458.1237f, 759.6217f, 4.0f);
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(277.8963f, 759.6217f, 4.0f);
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(277.8963f, 579.3943f, 4.0f);
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(458.1237f, 579.3943f, 4.0f);
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(1165.3508f, 722.7308f, 4.0f);
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(1027.8892f, 722.7308f, 4.0f);
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(1027.8892f, 585.2692f, 4.0f);
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(1165.3508f, 585.2692f, 4.0f);
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(473.8787f, 465.1137f, 4.0f);
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(293.6513f, 465.1137f, 4.0f);
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(293.6513f, 284.8863f, 4.0f);
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(473.8787f, 284.8863f, 4.0f);
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(784.5032f, 468.5832f, 4.0f);
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(573.7288f, 468.5832f, 4.0f);
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(573.7288f, 257.8088f, 4.0f);
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(784.5032f, 257.8088f, 4.0f);
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(1013.5041f, 498.8561f, 4.0f);
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(872.9879f, 498.8561f, 4.0f);
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(872.9879f, 358.3399f, 4.0f);
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(1013.5041f, 358.3399f, 4.0f);
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(987.2675f, 752.6675f, 4.0f);
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(834.5325f, 752.6675f, 4.0f);
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(834.5325f, 599.9325f, 4.0f);
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(987.2675f, 599.9325f, 4.0f);
  KX_set_texture(texture(0));
  // The same 32 centres are drawn again at radius 2 in colour index 8, after the radius-4 heads,
  // so the smaller dot lies on top of each head.
  KX_set_fill_color(color(f, 8));
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(1240.7086f, 509.5666f, 2.0f);
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(1083.3914f, 509.5666f, 2.0f);
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(1083.3914f, 352.2494f, 2.0f);
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(1240.7086f, 352.2494f, 2.0f);
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(773.2505f, 822.1955f, 2.0f);
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(559.4215f, 822.1955f, 2.0f);
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(559.4215f, 608.3665f, 2.0f);
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(773.2505f, 608.3665f, 2.0f);
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(458.1237f, 759.6217f, 2.0f);
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(277.8963f, 759.6217f, 2.0f);
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(277.8963f, 579.3943f, 2.0f);
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(458.1237f, 579.3943f, 2.0f);
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(1165.3508f, 722.7308f, 2.0f);
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(1027.8892f, 722.7308f, 2.0f);
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(1027.8892f, 585.2692f, 2.0f);
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(1165.3508f, 585.2692f, 2.0f);
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(473.8787f, 465.1137f, 2.0f);
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(293.6513f, 465.1137f, 2.0f);
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(293.6513f, 284.8863f, 2.0f);
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(473.8787f, 284.8863f, 2.0f);
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(784.5032f, 468.5832f, 2.0f);
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(573.7288f, 468.5832f, 2.0f);
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(573.7288f, 257.8088f, 2.0f);
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(784.5032f, 257.8088f, 2.0f);
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(1013.5041f, 498.8561f, 2.0f);
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(872.9879f, 498.8561f, 2.0f);
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(872.9879f, 358.3399f, 2.0f);
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(1013.5041f, 358.3399f, 2.0f);
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(987.2675f, 752.6675f, 2.0f);
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(834.5325f, 752.6675f, 2.0f);
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(834.5325f, 599.9325f, 2.0f);
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(987.2675f, 599.9325f, 2.0f);
  KX_set_antialias(1);
  KX_set_pen_linestyle(linestyle(0));
  KX_set_pen_color(color(f, 17));
  // Twenty rows 33 apart, starting at y 215, each 100 long. The second set in colour index 7
  // repeats each row 1 higher, from 216 to 843, giving a two-tone line for every row.
  KX_prim_draw_line(40.0f, 215.0f, 140.0f, 215.0f);
  KX_prim_draw_line(40.0f, 248.0f, 140.0f, 248.0f);
  KX_prim_draw_line(40.0f, 281.0f, 140.0f, 281.0f);
  KX_prim_draw_line(40.0f, 314.0f, 140.0f, 314.0f);
  KX_prim_draw_line(40.0f, 347.0f, 140.0f, 347.0f);
  KX_prim_draw_line(40.0f, 380.0f, 140.0f, 380.0f);
  KX_prim_draw_line(40.0f, 413.0f, 140.0f, 413.0f);
  KX_prim_draw_line(40.0f, 446.0f, 140.0f, 446.0f);
  KX_prim_draw_line(40.0f, 479.0f, 140.0f, 479.0f);
  KX_prim_draw_line(40.0f, 512.0f, 140.0f, 512.0f);
  KX_prim_draw_line(40.0f, 545.0f, 140.0f, 545.0f);
  KX_prim_draw_line(40.0f, 578.0f, 140.0f, 578.0f);
  KX_prim_draw_line(40.0f, 611.0f, 140.0f, 611.0f);
  KX_prim_draw_line(40.0f, 644.0f, 140.0f, 644.0f);
  KX_prim_draw_line(40.0f, 677.0f, 140.0f, 677.0f);
  KX_prim_draw_line(40.0f, 710.0f, 140.0f, 710.0f);
  KX_prim_draw_line(40.0f, 743.0f, 140.0f, 743.0f);
  KX_prim_draw_line(40.0f, 776.0f, 140.0f, 776.0f);
  KX_prim_draw_line(40.0f, 809.0f, 140.0f, 809.0f);
  KX_prim_draw_line(40.0f, 842.0f, 140.0f, 842.0f);
  KX_set_pen_linestyle(linestyle(0));
  KX_set_pen_color(color(f, 7));
  KX_prim_draw_line(40.0f, 216.0f, 140.0f, 216.0f);
  KX_prim_draw_line(40.0f, 249.0f, 140.0f, 249.0f);
  KX_prim_draw_line(40.0f, 282.0f, 140.0f, 282.0f);
  KX_prim_draw_line(40.0f, 315.0f, 140.0f, 315.0f);
  KX_prim_draw_line(40.0f, 348.0f, 140.0f, 348.0f);
  KX_prim_draw_line(40.0f, 381.0f, 140.0f, 381.0f);
  KX_prim_draw_line(40.0f, 414.0f, 140.0f, 414.0f);
  KX_prim_draw_line(40.0f, 447.0f, 140.0f, 447.0f);
  KX_prim_draw_line(40.0f, 480.0f, 140.0f, 480.0f);
  KX_prim_draw_line(40.0f, 513.0f, 140.0f, 513.0f);
  KX_prim_draw_line(40.0f, 546.0f, 140.0f, 546.0f);
  KX_prim_draw_line(40.0f, 579.0f, 140.0f, 579.0f);
  KX_prim_draw_line(40.0f, 612.0f, 140.0f, 612.0f);
  KX_prim_draw_line(40.0f, 645.0f, 140.0f, 645.0f);
  KX_prim_draw_line(40.0f, 678.0f, 140.0f, 678.0f);
  KX_prim_draw_line(40.0f, 711.0f, 140.0f, 711.0f);
  KX_prim_draw_line(40.0f, 744.0f, 140.0f, 744.0f);
  KX_prim_draw_line(40.0f, 777.0f, 140.0f, 777.0f);
  KX_prim_draw_line(40.0f, 810.0f, 140.0f, 810.0f);
  KX_prim_draw_line(40.0f, 843.0f, 140.0f, 843.0f);
  KX_set_pen_linestyle(linestyle(0));
  KX_set_pen_color(color(f, 4));
  // Fourteen 28 by 27 outlines, 72 apart from x 156. The fourteen labels drawn next fall one
  // inside each.
  KX_prim_draw_rect(156.0f, 855.0f, 184.0f, 882.0f);
  KX_prim_draw_rect(228.0f, 855.0f, 256.0f, 882.0f);
  KX_prim_draw_rect(300.0f, 855.0f, 328.0f, 882.0f);
  KX_prim_draw_rect(372.0f, 855.0f, 400.0f, 882.0f);
  KX_prim_draw_rect(444.0f, 855.0f, 472.0f, 882.0f);
  KX_prim_draw_rect(516.0f, 855.0f, 544.0f, 882.0f);
  KX_prim_draw_rect(588.0f, 855.0f, 616.0f, 882.0f);
  KX_prim_draw_rect(660.0f, 855.0f, 688.0f, 882.0f);
  KX_prim_draw_rect(732.0f, 855.0f, 760.0f, 882.0f);
  KX_prim_draw_rect(804.0f, 855.0f, 832.0f, 882.0f);
  KX_prim_draw_rect(876.0f, 855.0f, 904.0f, 882.0f);
  KX_prim_draw_rect(948.0f, 855.0f, 976.0f, 882.0f);
  KX_prim_draw_rect(1020.0f, 855.0f, 1048.0f, 882.0f);
  KX_prim_draw_rect(1092.0f, 855.0f, 1120.0f, 882.0f);
  KX_set_pen_linestyle(linestyle(0));
  KX_set_pen_color(color(f, 2));
  KX_select_font(font(1), 0);
  // Labels are drawn under a 0.8 scale, so their positions are given in pre-scale units. Worked
  // example: "DH" at (202.965, 1079.6656) lands at (162.372, 863.733), inside the first outline,
  // 156 to 184 by 855 to 882. The labels step 90 before scaling and 72 after, matching the outline
  // spacing.
  KX_prim_push_scale(0.8f, 0.8f);
  KX_draw_text(202.965f, 1079.6656f, "DH");
  // Each push has its own pop, so the next label starts again from the unscaled matrix.
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.8f, 0.8f);
  KX_draw_text(292.965f, 1079.6656f, "12");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.8f, 0.8f);
  // One-character labels start 5.6638 further right than a two-character label in the same slot
  // would: 382.965 + 5.6638 = 388.6288.
  KX_draw_text(388.6288f, 1079.6656f, "1");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.8f, 0.8f);
  KX_draw_text(478.6288f, 1079.6656f, "2");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.8f, 0.8f);
  KX_draw_text(568.6288f, 1079.6656f, "3");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.8f, 0.8f);
  KX_draw_text(658.6288f, 1079.6656f, "4");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.8f, 0.8f);
  KX_draw_text(748.6288f, 1079.6656f, "5");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.8f, 0.8f);
  KX_draw_text(838.6288f, 1079.6656f, "6");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.8f, 0.8f);
  KX_draw_text(928.6288f, 1079.6656f, "7");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.8f, 0.8f);
  KX_draw_text(1018.6288f, 1079.6656f, "8");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.8f, 0.8f);
  KX_draw_text(1108.6288f, 1079.6656f, "9");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.8f, 0.8f);
  KX_draw_text(1192.965f, 1079.6656f, "10");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.8f, 0.8f);
  KX_draw_text(1282.965f, 1079.6656f, "11");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.8f, 0.8f);
  // Worked example: "GWT" lands at 1367.3012 × 0.8 = 1093.84, inside the last outline, 1092 to
  // 1120.
  KX_draw_text(1367.3012f, 1079.6656f, "GWT");
  KX_prim_pop_matrix();
  KX_select_font(font(0), 0);
  KX_set_pen_linestyle(linestyle(0));
  KX_set_pen_color(color(f, 22));
  // These number strings use font 0 in colour index 22. At 0.6, (183.3333, 1289) maps to (110,
  // 773.4), and the second string sits 40 lower, at (110, 733.4).
  KX_prim_push_scale(0.6f, 0.6f);
  KX_draw_text(183.3333f, 1289.0f, "1058");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.6f, 0.6f);
  KX_draw_text(183.3333f, 1222.3333f, "0858");
  KX_prim_pop_matrix();
  KX_select_font(font(1), 0);
  KX_set_pen_linestyle(linestyle(0));
  KX_set_pen_color(color(f, 2));
  // These are drawn with no scale: the letters of the first word are 20 apart in x, and the
  // vertical word steps 16 in y.
  KX_draw_text(176.1288f, 224.0406f, "N");
  KX_draw_text(196.1288f, 224.0406f, "6");
  KX_draw_text(216.1288f, 224.0406f, "2");
  KX_draw_text(856.1288f, 554.0406f, "A");
  KX_draw_text(856.1288f, 538.0406f, "L");
  KX_draw_text(856.1288f, 522.0406f, "T");
  KX_draw_text(856.1288f, 506.0406f, "I");
  KX_draw_text(856.1288f, 490.0406f, "T");
  KX_draw_text(856.1288f, 474.0406f, "U");
  KX_set_pen_linestyle(linestyle(0));
  KX_set_pen_color(color(f, 23));
  // At 0.6, labels step 123.333 before scaling and 74 after. Worked example: "BEAM" lands at
  // (47.48, 248.42) and "GEN" at (124.88, 248.42). The second row starts 23.333 lower before
  // scaling, which is 14 after.
  KX_prim_push_scale(0.6f, 0.6f);
  KX_draw_text(79.1374f, 414.0406f, "BEAM");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.6f, 0.6f);
  KX_draw_text(208.1345f, 414.0406f, "GEN");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.6f, 0.6f);
  KX_draw_text(331.4679f, 414.0406f, "AFT");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.6f, 0.6f);
  KX_draw_text(454.8012f, 414.0406f, "RES");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.6f, 0.6f);
  KX_draw_text(578.1345f, 414.0406f, "SUL");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.6f, 0.6f);
  KX_draw_text(701.4679f, 414.0406f, "GRS");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.6f, 0.6f);
  KX_draw_text(824.8012f, 414.0406f, "THB");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.6f, 0.6f);
  KX_draw_text(953.7983f, 414.0406f, "MF");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.6f, 0.6f);
  KX_draw_text(1060.1403f, 414.0406f, "POWER");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.6f, 0.6f);
  KX_draw_text(1189.1374f, 414.0406f, "GEAR");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.6f, 0.6f);
  KX_draw_text(1323.7983f, 414.0406f, "ML");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.6f, 0.6f);
  KX_draw_text(1430.1403f, 414.0406f, "PITCH");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.6f, 0.6f);
  KX_draw_text(1559.1374f, 414.0406f, "INFO");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.6f, 0.6f);
  KX_draw_text(1688.1345f, 414.0406f, "BUS");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.6f, 0.6f);
  KX_draw_text(1811.4679f, 414.0406f, "HUG");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.6f, 0.6f);
  KX_draw_text(1934.8012f, 414.0406f, "REF");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.6f, 0.6f);
  KX_draw_text(84.8012f, 390.7073f, "REF");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.6f, 0.6f);
  KX_draw_text(213.7983f, 390.7073f, "XL");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.6f, 0.6f);
  KX_draw_text(337.1317f, 390.7073f, "YL");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.6f, 0.6f);
  KX_draw_text(460.465f, 390.7073f, "WL");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.6f, 0.6f);
  KX_draw_text(583.7983f, 390.7073f, "GS");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.6f, 0.6f);
  KX_draw_text(707.1317f, 390.7073f, "GS");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.6f, 0.6f);
  KX_draw_text(824.8012f, 390.7073f, "TAS");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.6f, 0.6f);
  KX_draw_text(948.1345f, 390.7073f, "OFF");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.6f, 0.6f);
  KX_draw_text(1077.1317f, 390.7073f, "ON");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.6f, 0.6f);
  KX_draw_text(1189.1374f, 390.7073f, "REAR");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.6f, 0.6f);
  KX_draw_text(1306.807f, 390.7073f, "FRAME");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.6f, 0.6f);
  KX_draw_text(1435.8041f, 390.7073f, "TURB");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.6f, 0.6f);
  KX_draw_text(1559.1374f, 390.7073f, "ROLL");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.6f, 0.6f);
  KX_draw_text(1688.1345f, 390.7073f, "CUT");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.6f, 0.6f);
  KX_draw_text(1817.1317f, 390.7073f, "QS");
  KX_prim_pop_matrix();
  KX_select_font(font(0), 0);
  KX_set_pen_linestyle(linestyle(0));
  KX_set_pen_color(color(f, 22));
  // At 0.5, (2083, 1709) maps to (1041.5, 854.5), and the four numbers step 90, which is 45 after
  // scaling.
  KX_prim_push_scale(0.5f, 0.5f);
  KX_draw_text(2083.0f, 1709.0f, "001");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.5f, 0.5f);
  KX_draw_text(2173.0f, 1709.0f, "002");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.5f, 0.5f);
  KX_draw_text(2263.0f, 1709.0f, "003");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.5f, 0.5f);
  KX_draw_text(2353.0f, 1709.0f, "004");
  KX_prim_pop_matrix();
  KX_select_font(font(1), 0);
  KX_set_pen_linestyle(linestyle(0));
  KX_set_pen_color(color(f, 2));
  // At 0.7, "SET" lands at (73.86, 615.83) and "TEST" at (69.90, 725.83).
  KX_prim_push_scale(0.7f, 0.7f);
  KX_draw_text(105.5155f, 879.7549f, "SET");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.7f, 0.7f);
  KX_draw_text(99.8517f, 1036.8978f, "TEST");
  KX_prim_pop_matrix();
}

// Fills only the ADF face octagon p1_0 in colour index 0; no pen or font is set.
void frame_MAIN_draw_1(gnode* node) {
  frame_instance* f = frame_of(node);
  KX_select_layer(layer_of(node));
  KX_set_antialias(0);
  KX_set_texture(texture(0));
  KX_set_fill_color(color(f, 0));
  KX_prim_fill_polygon8(p1_0);
}

// The moving card of ADF_dl3 is drawn about the dial's pivot at 0,0, so the dial can turn it. It
// sets neither antialias nor a fill and uses only the pen, so its lines inherit the antialias
// setting in force when the routine starts.
void frame_MAIN_draw_2(gnode* node) {
  frame_instance* f = frame_of(node);
  KX_select_layer(layer_of(node));
  KX_set_pen_linestyle(linestyle(0));
  KX_set_pen_color(color(f, 2));
  KX_prim_set_circle_resolution(40);
  // A ring of radius 69.942 carries 72 ticks 5 degrees apart, each running inward from the ring.
  // Ticks end at radius 56.242 every 30 degrees (13.7 long), at 59.942 every 10 degrees (10 long),
  // and at 61.442 otherwise (8.5 long). Worked example: at 5 degrees the outer end is (69.6758,
  // 6.0958), which is 69.942 × (cos 5°, sin 5°).
  KX_prim_draw_circle(0.0f, 0.0f, 69.942f);
  KX_prim_draw_line(69.942f, 0.0f, 56.242f, 0.0f);
  KX_prim_draw_line(69.6758f, 6.0958f, 61.2082f, 5.355f);
  KX_prim_draw_line(68.8794f, 12.1453f, 59.0313f, 10.4088f);
  KX_prim_draw_line(67.5588f, 18.1023f, 59.3484f, 15.9024f);
  KX_prim_draw_line(65.724f, 23.9216f, 56.3271f, 20.5014f);
  KX_prim_draw_line(63.389f, 29.5588f, 55.6854f, 25.9665f);
  KX_prim_draw_line(60.5715f, 34.971f, 48.707f, 28.121f);
  KX_prim_draw_line(57.2931f, 40.1171f, 50.3303f, 35.2417f);
  KX_prim_draw_line(53.5787f, 44.9579f, 45.9182f, 38.53f);
  KX_prim_draw_line(49.4565f, 49.4565f, 43.4461f, 43.4461f);
  KX_prim_draw_line(44.9579f, 53.5787f, 38.53f, 45.9182f);
  KX_prim_draw_line(40.1171f, 57.2931f, 35.2417f, 50.3303f);
  KX_prim_draw_line(34.971f, 60.5715f, 28.121f, 48.707f);
  KX_prim_draw_line(29.5588f, 63.389f, 25.9665f, 55.6854f);
  KX_prim_draw_line(23.9216f, 65.724f, 20.5014f, 56.3271f);
  KX_prim_draw_line(18.1023f, 67.5588f, 15.9024f, 59.3484f);
  KX_prim_draw_line(12.1453f, 68.8794f, 10.4088f, 59.0313f);
  KX_prim_draw_line(6.0958f, 69.6758f, 5.355f, 61.2082f);
  KX_prim_draw_line(0.0f, 69.942f, 0.0f, 56.242f);
  KX_prim_draw_line(-6.0958f, 69.6758f, -5.355f, 61.2082f);
  KX_prim_draw_line(-12.1453f, 68.8794f, -10.4088f, 59.0313f);
  KX_prim_draw_line(-18.1023f, 67.5588f, -15.9024f, 59.3484f);
  KX_prim_draw_line(-23.9216f, 65.724f, -20.5014f, 56.3271f);
  KX_prim_draw_line(-29.5588f, 63.389f, -25.9665f, 55.6854f);
  KX_prim_draw_line(-34.971f, 60.5715f, -28.121f, 48.707f);
  KX_prim_draw_line(-40.1171f, 57.2931f, -35.2417f, 50.3303f);
  KX_prim_draw_line(-44.9579f, 53.5787f, -38.53f, 45.9182f);
  KX_prim_draw_line(-49.4565f, 49.4565f, -43.4461f, 43.4461f);
  KX_prim_draw_line(-53.5787f, 44.9579f, -45.9182f, 38.53f);
  KX_prim_draw_line(-57.2931f, 40.1171f, -50.3303f, 35.2417f);
  KX_prim_draw_line(-60.5715f, 34.971f, -48.707f, 28.121f);
  KX_prim_draw_line(-63.389f, 29.5588f, -55.6854f, 25.9665f);
  KX_prim_draw_line(-65.724f, 23.9216f, -56.3271f, 20.5014f);
  KX_prim_draw_line(-67.5588f, 18.1023f, -59.3484f, 15.9024f);
  KX_prim_draw_line(-68.8794f, 12.1453f, -59.0313f, 10.4088f);
  KX_prim_draw_line(-69.6758f, 6.0958f, -61.2082f, 5.355f);
  KX_prim_draw_line(-69.942f, 0.0f, -56.242f, 0.0f);
  KX_prim_draw_line(-69.6758f, -6.0958f, -61.2082f, -5.355f);
  KX_prim_draw_line(-68.8794f, -12.1453f, -59.0313f, -10.4088f);
  KX_prim_draw_line(-67.5588f, -18.1023f, -59.3484f, -15.9024f);
  KX_prim_draw_line(-65.724f, -23.9216f, -56.3271f, -20.5014f);
  KX_prim_draw_line(-63.389f, -29.5588f, -55.6854f, -25.9665f);
  KX_prim_draw_line(-60.5715f, -34.971f, -48.707f, -28.121f);
  KX_prim_draw_line(-57.2931f, -40.1171f, -50.3303f, -35.2417f);
  KX_prim_draw_line(-53.5787f, -44.9579f, -45.9182f, -38.53f);
  KX_prim_draw_line(-49.4565f, -49.4565f, -43.4461f, -43.4461f);
  KX_prim_draw_line(-44.9579f, -53.5787f, -38.53f, -45.9182f);
  KX_prim_draw_line(-40.1171f, -57.2931f, -35.2417f, -50.3303f);
  KX_prim_draw_line(-34.971f, -60.5715f, -28.121f, -48.707f);
  KX_prim_draw_line(-29.5588f, -63.389f, -25.9665f, -55.6854f);
  KX_prim_draw_line(-23.9216f, -65.724f, -20.5014f, -56.3271f);
  KX_prim_draw_line(-18.1023f, -67.5588f, -15.9024f, -59.3484f);
  KX_prim_draw_line(-12.1453f, -68.8794f, -10.4088f, -59.0313f);
  KX_prim_draw_line(-6.0958f, -69.6758f, -5.355f, -61.2082f);
  KX_prim_draw_line(0.0f, -69.942f, 0.0f, -56.242f);
  KX_prim_draw_line(6.0958f, -69.6758f, 5.355f, -61.2082f);
  KX_prim_draw_line(12.1453f, -68.8794f, 10.4088f, -59.0313f);
  KX_prim_draw_line(18.1023f, -67.5588f, 15.9024f, -59.3484f);
  KX_prim_draw_line(23.9216f, -65.724f, 20.5014f, -56.3271f);
  KX_prim_draw_line(29.5588f, -63.389f, 25.9665f, -55.6854f);
  KX_prim_draw_line(34.971f, -60.5715f, 28.121f, -48.707f);
  KX_prim_draw_line(40.1171f, -57.2931f, 35.2417f, -50.3303f);
  KX_prim_draw_line(44.9579f, -53.5787f, 38.53f, -45.9182f);
  KX_prim_draw_line(49.4565f, -49.4565f, 43.4461f, -43.4461f);
  KX_prim_draw_line(53.5787f, -44.9579f, 45.9182f, -38.53f);
  KX_prim_draw_line(57.2931f, -40.1171f, 50.3303f, -35.2417f);
  KX_prim_draw_line(60.5715f, -34.971f, 48.707f, -28.121f);
  KX_prim_draw_line(63.389f, -29.5588f, 55.6854f, -25.9665f);
  KX_prim_draw_line(65.724f, -23.9216f, 56.3271f, -20.5014f);
  KX_prim_draw_line(67.5588f, -18.1023f, 59.3484f, -15.9024f);
  KX_prim_draw_line(68.8794f, -12.1453f, 59.0313f, -10.4088f);
  KX_prim_draw_line(69.6758f, -6.0958f, 61.2082f, -5.355f);
  KX_select_font(font(1), 0);
  // The label sequence opens with one push_scale and closes with one pop_matrix. Between them,
  // twelve labels are placed by KX_prim_restore_rotate, whose argument falls by 300 from 3300 to
  // 300. The "33" is drawn first, before any rotate call.
  KX_prim_push_scale(0.6f, 0.6f);
  KX_draw_text(-9.535f, 68.8721f, "33");
  KX_prim_restore_rotate(3300);
  // The letters get no scale call and are drawn at 41.3232. The numbers are drawn after
  // KX_prim_scale(0.6, 0.6) at 68.8721, and 68.8721 × 0.6 = 41.3233, so both sit on the same
  // radius. Two-character numbers start at −9.535 and single characters at −3.8712.
  KX_draw_text(-3.8712f, 41.3232f, "N");
  KX_prim_restore_rotate(3000);
  KX_prim_scale(0.6f, 0.6f);
  KX_draw_text(-3.8712f, 68.8721f, "3");
  KX_prim_restore_rotate(2700);
  KX_prim_scale(0.6f, 0.6f);
  KX_draw_text(-3.8712f, 68.8721f, "6");
  KX_prim_restore_rotate(2400);
  KX_draw_text(-3.8712f, 41.3232f, "E");
  KX_prim_restore_rotate(2100);
  KX_prim_scale(0.6f, 0.6f);
  KX_draw_text(-9.535f, 68.8721f, "12");
  KX_prim_restore_rotate(1800);
  KX_prim_scale(0.6f, 0.6f);
  KX_draw_text(-9.535f, 68.8721f, "15");
  KX_prim_restore_rotate(1500);
  KX_draw_text(-3.8712f, 41.3232f, "S");
  KX_prim_restore_rotate(1200);
  KX_prim_scale(0.6f, 0.6f);
  KX_draw_text(-9.535f, 68.8721f, "21");
  KX_prim_restore_rotate(900);
  KX_prim_scale(0.6f, 0.6f);
  KX_draw_text(-9.535f, 68.8721f, "24");
  KX_prim_restore_rotate(600);
  KX_draw_text(-3.8712f, 41.3232f, "W");
  KX_prim_restore_rotate(300);
  KX_prim_scale(0.6f, 0.6f);
  KX_draw_text(-9.535f, 68.8721f, "30");
  KX_prim_pop_matrix();
}

// The fixed ADF marks: eight triangles at 45-degree steps around the centre, then a 4 by 8 bar
// from 82 to 90 above it (512.908 to 520.908 against 430.908).
void frame_MAIN_draw_3(gnode* node) {
  frame_instance* f = frame_of(node);
  KX_select_layer(layer_of(node));
  KX_set_antialias(0);
  KX_set_texture(texture(0));
  KX_set_fill_color(color(f, 2));
  KX_prim_fill_polygon3(p3_0);
  KX_prim_fill_polygon3(p3_1);
  KX_prim_fill_polygon3(p3_2);
  KX_prim_fill_polygon3(p3_3);
  KX_prim_fill_polygon3(p3_4);
  KX_prim_fill_polygon3(p3_5);
  KX_prim_fill_polygon3(p3_6);
  KX_prim_fill_polygon3(p3_7);
  KX_prim_fill_rect(1160.05f, 512.908f, 1164.05f, 520.908f);
}

// The moving part of ADF_dl2, drawn about its pivot. A line through the pivot from −40 to 40 is
// drawn first, then the bar and head in the same colour index 22. The line inherits whatever
// antialias setting the routine starts with; only the fills after it switch antialiasing off.
void frame_MAIN_draw_4(gnode* node) {
  frame_instance* f = frame_of(node);
  KX_select_layer(layer_of(node));
  KX_set_pen_linestyle(linestyle(0));
  KX_set_pen_color(color(f, 22));
  KX_prim_draw_line(-40.0f, 0.0f, 40.0f, 0.0f);
  KX_set_antialias(0);
  KX_set_texture(texture(0));
  KX_set_fill_color(color(f, 22));
  KX_prim_fill_polygon4(p4_0);
  KX_prim_fill_polygon3(p4_1);
}

// The moving part of ADF_dl1, drawn about its pivot: two filled triangles and the five-point
// outline between them, all in colour index 2.
void frame_MAIN_draw_5(gnode* node) {
  frame_instance* f = frame_of(node);
  KX_select_layer(layer_of(node));
  KX_set_antialias(0);
  KX_set_texture(texture(0));
  KX_set_fill_color(color(f, 2));
  KX_prim_fill_polygon3(p5_0);
  KX_prim_fill_polygon3(p5_1);
  KX_set_pen_linestyle(linestyle(0));
  KX_set_pen_color(color(f, 2));
  KX_prim_draw_polygon5(p5_2);
}

void frame_MAIN_draw_6(gnode* node) {
  frame_instance* f = frame_of(node);
  KX_select_layer(layer_of(node));
  KX_set_antialias(0);
  KX_set_pen_linestyle(linestyle(0));
  KX_set_pen_color(color(f, 0));
  KX_prim_set_circle_resolution(40);
  KX_prim_draw_circle(1162.05f, 430.908f, 7.0f);
  KX_set_texture(texture(0));
  KX_set_fill_color(color(f, 2));
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(1162.05f, 430.908f, 5.0f);
  KX_set_pen_linestyle(linestyle(0));
  KX_set_pen_color(color(f, 2));
  KX_prim_set_circle_resolution(40);
  KX_prim_draw_arc(1162.05f, 430.908f, 86.0f, 200.0f, 340.0f);
  KX_set_antialias(1);
  KX_set_pen_linestyle(linestyle(0));
  KX_set_pen_color(color(f, 2));
  KX_prim_draw_line(1082.05f, 354.908f, 1102.05f, 354.908f);
  KX_prim_draw_line(1222.05f, 354.908f, 1242.05f, 354.908f);
  KX_select_font(font(1), 0);
  KX_draw_text(1142.1788f, 384.9486f, "A");
  KX_draw_text(1158.1788f, 384.9486f, "D");
  KX_draw_text(1174.1788f, 384.9486f, "F");
}

// Fills the attitude face octagon p7_0 in colour index 0.
void frame_MAIN_draw_7(gnode* node) {
  frame_instance* f = frame_of(node);
  KX_select_layer(layer_of(node));
  KX_set_antialias(0);
  KX_set_texture(texture(0));
  KX_set_fill_color(color(f, 0));
  KX_prim_fill_polygon8(p7_0);
}

// The moving ball of adi_adi, in coordinates about its pivot. Every primitive is wrapped in
// KX_prim_box_overlaps_clip and is skipped when its box lies outside the clip, so of the ball's
// 587.4 total height only what overlaps the clip is drawn.
void frame_MAIN_draw_8(gnode* node) {
  frame_instance* f = frame_of(node);
  KX_select_layer(layer_of(node));
  KX_set_antialias(0);
  KX_set_texture(texture(0));
  KX_set_fill_color(color(f, 19));
  // The box test takes xmin, xmax, ymin, ymax, while fill_rect takes x0, y0, x1, y1. So the fill
  // (−150, 0, 150, 293.7) is guarded by the box (−150, 150, 0, 293.7); keep the two orders apart
  // when adding shapes.
  if (KX_prim_box_overlaps_clip(-150.0f, 150.0f, 0.0f, 293.7f)) KX_prim_fill_rect(-150.0f, 0.0f, 150.0f, 293.7f);
  KX_set_texture(texture(0));
  KX_set_fill_color(color(f, 24));
  if (KX_prim_box_overlaps_clip(-150.0f, 150.0f, -293.7f, 0.0f)) KX_prim_fill_rect(-150.0f, -293.7f, 150.0f, 0.0f);
  KX_set_antialias(1);
  KX_set_pen_linestyle(linestyle(0));
  KX_set_pen_color(color(f, 2));
  // The horizon comes first, then 18 ladder lines on each side, 11.9494 apart (215.09 / 18). They
  // alternate between 30 and 60 long; the 60-long lines fall on even steps, 23.8989 apart. A
  // line's test box has equal ymin and ymax.
  if (KX_prim_box_overlaps_clip(-150.0f, 150.0f, 0.0f, 0.0f)) KX_prim_draw_line(-150.0f, 0.0f, 150.0f, 0.0f);
  if (KX_prim_box_overlaps_clip(-30.0f, 30.0f, 215.09f, 215.09f)) KX_prim_draw_line(-30.0f, 215.09f, 30.0f, 215.09f);
  if (KX_prim_box_overlaps_clip(-15.0f, 15.0f, 203.1406f, 203.1406f)) KX_prim_draw_line(-15.0f, 203.1406f, 15.0f, 203.1406f);
  if (KX_prim_box_overlaps_clip(-30.0f, 30.0f, 191.1911f, 191.1911f)) KX_prim_draw_line(-30.0f, 191.1911f, 30.0f, 191.1911f);
  if (KX_prim_box_overlaps_clip(-15.0f, 15.0f, 179.2417f, 179.2417f)) KX_prim_draw_line(-15.0f, 179.2417f, 15.0f, 179.2417f);
  if (KX_prim_box_overlaps_clip(-30.0f, 30.0f, 167.2922f, 167.2922f)) KX_prim_draw_line(-30.0f, 167.2922f, 30.0f, 167.2922f);
  if (KX_prim_box_overlaps_clip(-15.0f, 15.0f, 155.3428f, 155.3428f)) KX_prim_draw_line(-15.0f, 155.3428f, 15.0f, 155.3428f);
  if (KX_prim_box_overlaps_clip(-30.0f, 30.0f, 143.3933f, 143.3933f)) KX_prim_draw_line(-30.0f, 143.3933f, 30.0f, 143.3933f);
  if (KX_prim_box_overlaps_clip(-15.0f, 15.0f, 131.4439f, 131.4439f)) KX_prim_draw_line(-15.0f, 131.4439f, 15.0f, 131.4439f);
  if (KX_prim_box_overlaps_clip(-30.0f, 30.0f, 119.4944f, 119.4944f)) KX_prim_draw_line(-30.0f, 119.4944f, 30.0f, 119.4944f);
  if (KX_prim_box_overlaps_clip(-15.0f, 15.0f, 107.545f, 107.545f)) KX_prim_draw_line(-15.0f, 107.545f, 15.0f, 107.545f);
  if (KX_prim_box_overlaps_clip(-30.0f, 30.0f, 95.5956f, 95.5956f)) KX_prim_draw_line(-30.0f, 95.5956f, 30.0f, 95.5956f);
  if (KX_prim_box_overlaps_clip(-15.0f, 15.0f, 83.6461f, 83.6461f)) KX_prim_draw_line(-15.0f, 83.6461f, 15.0f, 83.6461f);
  if (KX_prim_box_overlaps_clip(-30.0f, 30.0f, 71.6967f, 71.6967f)) KX_prim_draw_line(-30.0f, 71.6967f, 30.0f, 71.6967f);
  if (KX_prim_box_overlaps_clip(-15.0f, 15.0f, 59.7472f, 59.7472f)) KX_prim_draw_line(-15.0f, 59.7472f, 15.0f, 59.7472f);
  if (KX_prim_box_overlaps_clip(-30.0f, 30.0f, 47.7978f, 47.7978f)) KX_prim_draw_line(-30.0f, 47.7978f, 30.0f, 47.7978f);
  if (KX_prim_box_overlaps_clip(-15.0f, 15.0f, 35.8483f, 35.8483f)) KX_prim_draw_line(-15.0f, 35.8483f, 15.0f, 35.8483f);
  if (KX_prim_box_overlaps_clip(-30.0f, 30.0f, 23.8989f, 23.8989f)) KX_prim_draw_line(-30.0f, 23.8989f, 30.0f, 23.8989f);
  if (KX_prim_box_overlaps_clip(-15.0f, 15.0f, 11.9494f, 11.9494f)) KX_prim_draw_line(-15.0f, 11.9494f, 15.0f, 11.9494f);
  if (KX_prim_box_overlaps_clip(-30.0f, 30.0f, -215.09f, -215.09f)) KX_prim_draw_line(-30.0f, -215.09f, 30.0f, -215.09f);
  if (KX_prim_box_overlaps_clip(-15.0f, 15.0f, -203.1406f, -203.1406f)) KX_prim_draw_line(-15.0f, -203.1406f, 15.0f, -203.1406f);
  if (KX_prim_box_overlaps_clip(-30.0f, 30.0f, -191.1911f, -191.1911f)) KX_prim_draw_line(-30.0f, -191.1911f, 30.0f, -191.1911f);
  if (KX_prim_box_overlaps_clip(-15.0f, 15.0f, -179.2417f, -179.2417f)) KX_prim_draw_line(-15.0f, -179.2417f, 15.0f, -179.2417f);
  if (KX_prim_box_overlaps_clip(-30.0f, 30.0f, -167.2922f, -167.2922f)) KX_prim_draw_line(-30.0f, -167.2922f, 30.0f, -167.2922f);
  if (KX_prim_box_overlaps_clip(-15.0f, 15.0f, -155.3428f, -155.3428f)) KX_prim_draw_line(-15.0f, -155.3428f, 15.0f, -155.3428f);
  if (KX_prim_box_overlaps_clip(-30.0f, 30.0f, -143.3933f, -143.3933f)) KX_prim_draw_line(-30.0f, -143.3933f, 30.0f, -143.3933f);
  if (KX_prim_box_overlaps_clip(-15.0f, 15.0f, -131.4439f, -131.4439f)) KX_prim_draw_line(-15.0f, -131.4439f, 15.0f, -131.4439f);
  if (KX_prim_box_overlaps_clip(-30.0f, 30.0f, -119.4944f, -119.4944f)) KX_prim_draw_line(-30.0f, -119.4944f, 30.0f, -119.4944f);
  if (KX_prim_box_overlaps_clip(-15.0f, 15.0f, -107.545f, -107.545f)) KX_prim_draw_line(-15.0f, -107.545f, 15.0f, -107.545f);
  if (KX_prim_box_overlaps_clip(-30.0f, 30.0f, -95.5956f, -95.5956f)) KX_prim_draw_line(-30.0f, -95.5956f, 30.0f, -95.5956f);
  if (KX_prim_box_overlaps_clip(-15.0f, 15.0f, -83.6461f, -83.6461f)) KX_prim_draw_line(-15.0f, -83.6461f, 15.0f, -83.6461f);
  if (KX_prim_box_overlaps_clip(-30.0f, 30.0f, -71.6967f, -71.6967f)) KX_prim_draw_line(-30.0f, -71.6967f, 30.0f, -71.6967f);
  if (KX_prim_box_overlaps_clip(-15.0f, 15.0f, -59.7472f, -59.7472f)) KX_prim_draw_line(-15.0f, -59.7472f, 15.0f, -59.7472f);
  if (KX_prim_box_overlaps_clip(-30.0f, 30.0f, -47.7978f, -47.7978f)) KX_prim_draw_line(-30.0f, -47.7978f, 30.0f, -47.7978f);
  if (KX_prim_box_overlaps_clip(-15.0f, 15.0f, -35.8483f, -35.8483f)) KX_prim_draw_line(-15.0f, -35.8483f, 15.0f, -35.8483f);
  if (KX_prim_box_overlaps_clip(-30.0f, 30.0f, -23.8989f, -23.8989f)) KX_prim_draw_line(-30.0f, -23.8989f, 30.0f, -23.8989f);
  if (KX_prim_box_overlaps_clip(-15.0f, 15.0f, -11.9494f, -11.9494f)) KX_prim_draw_line(-15.0f, -11.9494f, 15.0f, -11.9494f);
  KX_set_antialias(0);
  KX_prim_set_circle_resolution(40);
  // Each 60-long line gets radius-2 end caps drawn with antialiasing off. The left cap runs from
  // 90 to 270. The right cap runs from 270 to 450, which keeps the end angle above the start while
  // spanning through 0.
  if (KX_prim_box_overlaps_clip(-32.0f, -28.0f, 213.09f, 217.09f)) KX_prim_draw_arc(-30.0f, 215.09f, 2.0f, 90.0f, 270.0f);
  if (KX_prim_box_overlaps_clip(28.0f, 32.0f, 213.09f, 217.09f)) KX_prim_draw_arc(30.0f, 215.09f, 2.0f, 270.0f, 450.0f);
  if (KX_prim_box_overlaps_clip(-32.0f, -28.0f, 189.1911f, 193.1911f)) KX_prim_draw_arc(-30.0f, 191.1911f, 2.0f, 90.0f, 270.0f);
  if (KX_prim_box_overlaps_clip(28.0f, 32.0f, 189.1911f, 193.1911f)) KX_prim_draw_arc(30.0f, 191.1911f, 2.0f, 270.0f, 450.0f);
  if (KX_prim_box_overlaps_clip(-32.0f, -28.0f, 165.2922f, 169.2922f)) KX_prim_draw_arc(-30.0f, 167.2922f, 2.0f, 90.0f, 270.0f);
  if (KX_prim_box_overlaps_clip(28.0f, 32.0f, 165.2922f, 169.2922f)) KX_prim_draw_arc(30.0f, 167.2922f, 2.0f, 270.0f, 450.0f);
  if (KX_prim_box_overlaps_clip(-32.0f, -28.0f, 141.3933f, 145.3933f)) KX_prim_draw_arc(-30.0f, 143.3933f, 2.0f, 90.0f, 270.0f);
  if (KX_prim_box_overlaps_clip(28.0f, 32.0f, 141.3933f, 145.3933f)) KX_prim_draw_arc(30.0f, 143.3933f, 2.0f, 270.0f, 450.0f);
  if (KX_prim_box_overlaps_clip(-32.0f, -28.0f, 117.4944f, 121.4944f)) KX_prim_draw_arc(-30.0f, 119.4944f, 2.0f, 90.0f, 270.0f);
  if (KX_prim_box_overlaps_clip(28.0f, 32.0f, 117.4944f, 121.4944f)) KX_prim_draw_arc(30.0f, 119.4944f, 2.0f, 270.0f, 450.0f);
  if (KX_prim_box_overlaps_clip(-32.0f, -28.0f, 93.5956f, 97.5956f)) KX_prim_draw_arc(-30.0f, 95.5956f, 2.0f, 90.0f, 270.0f);
  if (KX_prim_box_overlaps_clip(28.0f, 32.0f, 93.5956f, 97.5956f)) KX_prim_draw_arc(30.0f, 95.5956f, 2.0f, 270.0f, 450.0f);
  if (KX_prim_box_overlaps_clip(-32.0f, -28.0f, 69.6967f, 73.6967f)) KX_prim_draw_arc(-30.0f, 71.6967f, 2.0f, 90.0f, 270.0f);
  if (KX_prim_box_overlaps_clip(28.0f, 32.0f, 69.6967f, 73.6967f)) KX_prim_draw_arc(30.0f, 71.6967f, 2.0f, 270.0f, 450.0f);
  if (KX_prim_box_overlaps_clip(-32.0f, -28.0f, 45.7978f, 49.7978f)) KX_prim_draw_arc(-30.0f, 47.7978f, 2.0f, 90.0f, 270.0f);
  if (KX_prim_box_overlaps_clip(28.0f, 32.0f, 45.7978f, 49.7978f)) KX_prim_draw_arc(30.0f, 47.7978f, 2.0f, 270.0f, 450.0f);
  if (KX_prim_box_overlaps_clip(-32.0f, -28.0f, 21.8989f, 25.8989f)) KX_prim_draw_arc(-30.0f, 23.8989f, 2.0f, 90.0f, 270.0f);
  if (KX_prim_box_overlaps_clip(28.0f, 32.0f, 21.8989f, 25.8989f)) KX_prim_draw_arc(30.0f, 23.8989f, 2.0f, 270.0f, 450.0f);
  if (KX_prim_box_overlaps_clip(-32.0f, -28.0f, -217.09f, -213.09f)) KX_prim_draw_arc(-30.0f, -215.09f, 2.0f, 90.0f, 270.0f);
  if (KX_prim_box_overlaps_clip(28.0f, 32.0f, -217.09f, -213.09f)) KX_prim_draw_arc(30.0f, -215.09f, 2.0f, 270.0f, 450.0f);
  if (KX_prim_box_overlaps_clip(-32.0f, -28.0f, -193.1911f, -189.1911f)) KX_prim_draw_arc(-30.0f, -191.1911f, 2.0f, 90.0f, 270.0f);
  if (KX_prim_box_overlaps_clip(28.0f, 32.0f, -193.1911f, -189.1911f)) KX_prim_draw_arc(30.0f, -191.1911f, 2.0f, 270.0f, 450.0f);
  if (KX_prim_box_overlaps_clip(-32.0f, -28.0f, -169.2922f, -165.2922f)) KX_prim_draw_arc(-30.0f, -167.2922f, 2.0f, 90.0f, 270.0f);
  if (KX_prim_box_overlaps_clip(28.0f, 32.0f, -169.2922f, -165.2922f)) KX_prim_draw_arc(30.0f, -167.2922f, 2.0f, 270.0f, 450.0f);
  if (KX_prim_box_overlaps_clip(-32.0f, -28.0f, -145.3933f, -141.3933f)) KX_prim_draw_arc(-30.0f, -143.3933f, 2.0f, 90.0f, 270.0f);
  if (KX_prim_box_overlaps_clip(28.0f, 32.0f, -145.3933f, -141.3933f)) KX_prim_draw_arc(30.0f, -143.3933f, 2.0f, 270.0f, 450.0f);
  if (KX_prim_box_overlaps_clip(-32.0f, -28.0f, -121.4944f, -117.4944f)) KX_prim_draw_arc(-30.0f, -119.4944f, 2.0f, 90.0f, 270.0f);
  if (KX_prim_box_overlaps_clip(28.0f, 32.0f, -121.4944f, -117.4944f)) KX_prim_draw_arc(30.0f, -119.4944f, 2.0f, 270.0f, 450.0f);
  if (KX_prim_box_overlaps_clip(-32.0f, -28.0f, -97.5956f, -93.5956f)) KX_prim_draw_arc(-30.0f, -95.5956f, 2.0f, 90.0f, 270.0f);
  if (KX_prim_box_overlaps_clip(28.0f, 32.0f, -97.5956f, -93.5956f)) KX_prim_draw_arc(30.0f, -95.5956f, 2.0f, 270.0f, 450.0f);
  if (KX_prim_box_overlaps_clip(-32.0f, -28.0f, -73.6967f, -69.6967f)) KX_prim_draw_arc(-30.0f, -71.6967f, 2.0f, 90.0f, 270.0f);
  if (KX_prim_box_overlaps_clip(28.0f, 32.0f, -73.6967f, -69.6967f)) KX_prim_draw_arc(30.0f, -71.6967f, 2.0f, 270.0f, 450.0f);
  if (KX_prim_box_overlaps_clip(-32.0f, -28.0f, -49.7978f, -45.7978f)) KX_prim_draw_arc(-30.0f, -47.7978f, 2.0f, 90.0f, 270.0f);
  if (KX_prim_box_overlaps_clip(28.0f, 32.0f, -49.7978f, -45.7978f)) KX_prim_draw_arc(30.0f, -47.7978f, 2.0f, 270.0f, 450.0f);
  if (KX_prim_box_overlaps_clip(-32.0f, -28.0f, -25.8989f, -21.8989f)) KX_prim_draw_arc(-30.0f, -23.8989f, 2.0f, 90.0f, 270.0f);
  if (KX_prim_box_overlaps_clip(28.0f, 32.0f, -25.8989f, -21.8989f)) KX_prim_draw_arc(30.0f, -23.8989f, 2.0f, 270.0f, 450.0f);
  KX_set_antialias(1);
  KX_select_font(font(1), 0);
  // Labels are drawn under a 0.7 scale. Worked example: (−82.8571, 301.3121) becomes (−58.0,
  // 210.918), the low corner of the tested box, which is 15 wide and 8 tall. The right-hand
  // label's x, 51.4286, becomes 36.0. Each label stands beside a 60-long line, one every 23.8989,
  // numbered in tens.
  if (KX_prim_box_overlaps_clip(-58.0f, -43.0f, 210.9184f, 218.9184f)) {
    KX_prim_push_scale(0.7f, 0.7f);
    KX_draw_text(-82.8571f, 301.3121f, "9O");
    KX_prim_pop_matrix();
  }
  if (KX_prim_box_overlaps_clip(36.0f, 51.0f, 210.9184f, 218.9184f)) {
    KX_prim_push_scale(0.7f, 0.7f);
    KX_draw_text(51.4286f, 301.3121f, "9O");
    KX_prim_pop_matrix();
  }
  if (KX_prim_box_overlaps_clip(-58.0f, -43.0f, 187.0195f, 195.0195f)) {
    KX_prim_push_scale(0.7f, 0.7f);
    KX_draw_text(-82.8571f, 267.1708f, "8O");
    KX_prim_pop_matrix();
  }
  if (KX_prim_box_overlaps_clip(36.0f, 51.0f, 187.0195f, 195.0195f)) {
    KX_prim_push_scale(0.7f, 0.7f);
    KX_draw_text(51.4286f, 267.1708f, "8O");
    KX_prim_pop_matrix();
  }
  if (KX_prim_box_overlaps_clip(-58.0f, -43.0f, 163.1207f, 171.1207f)) {
    KX_prim_push_scale(0.7f, 0.7f);
    KX_draw_text(-82.8571f, 233.0295f, "7O");
    KX_prim_pop_matrix();
  }
  if (KX_prim_box_overlaps_clip(36.0f, 51.0f, 163.1207f, 171.1207f)) {
    KX_prim_push_scale(0.7f, 0.7f);
    KX_draw_text(51.4286f, 233.0295f, "7O");
    KX_prim_pop_matrix();
  }
  if (KX_prim_box_overlaps_clip(-58.0f, -43.0f, 139.2218f, 147.2218f)) {
    KX_prim_push_scale(0.7f, 0.7f);
    KX_draw_text(-82.8571f, 198.8882f, "6O");
    KX_prim_pop_matrix();
  }
  if (KX_prim_box_overlaps_clip(36.0f, 51.0f, 139.2218f, 147.2218f)) {
    KX_prim_push_scale(0.7f, 0.7f);
    KX_draw_text(51.4286f, 198.8882f, "6O");
    KX_prim_pop_matrix();
  }
  if (KX_prim_box_overlaps_clip(-58.0f, -43.0f, 115.3229f, 123.3229f)) {
    KX_prim_push_scale(0.7f, 0.7f);
    KX_draw_text(-82.8571f, 164.747f, "5O");
    KX_prim_pop_matrix();
  }
  if (KX_prim_box_overlaps_clip(36.0f, 51.0f, 115.3229f, 123.3229f)) {
    KX_prim_push_scale(0.7f, 0.7f);
    KX_draw_text(51.4286f, 164.747f, "5O");
    KX_prim_pop_matrix();
  }
  if (KX_prim_box_overlaps_clip(-58.0f, -43.0f, 91.424f, 99.424f)) {
    KX_prim_push_scale(0.7f, 0.7f);
    KX_draw_text(-82.8571f, 130.6057f, "4O");
    KX_prim_pop_matrix();
  }
  if (KX_prim_box_overlaps_clip(36.0f, 51.0f, 91.424f, 99.424f)) {
    KX_prim_push_scale(0.7f, 0.7f);
    KX_draw_text(51.4286f, 130.6057f, "4O");
    KX_prim_pop_matrix();
  }
  if (KX_prim_box_overlaps_clip(-58.0f, -43.0f, 67.5251f, 75.5251f)) {
    KX_prim_push_scale(0.7f, 0.7f);
    KX_draw_text(-82.8571f, 96.4644f, "3O");
    KX_prim_pop_matrix();
  }
  if (KX_prim_box_overlaps_clip(36.0f, 51.0f, 67.5251f, 75.5251f)) {
    KX_prim_push_scale(0.7f, 0.7f);
    KX_draw_text(51.4286f, 96.4644f, "3O");
    KX_prim_pop_matrix();
  }
  if (KX_prim_box_overlaps_clip(-58.0f, -43.0f, 43.6262f, 51.6262f)) {
    KX_prim_push_scale(0.7f, 0.7f);
    KX_draw_text(-82.8571f, 62.3232f, "2O");
    KX_prim_pop_matrix();
  }
  if (KX_prim_box_overlaps_clip(36.0f, 51.0f, 43.6262f, 51.6262f)) {
    KX_prim_push_scale(0.7f, 0.7f);
    KX_draw_text(51.4286f, 62.3232f, "2O");
    KX_prim_pop_matrix();
  }
  if (KX_prim_box_overlaps_clip(-58.0f, -43.0f, 19.7273f, 27.7273f)) {
    KX_prim_push_scale(0.7f, 0.7f);
    KX_draw_text(-82.8571f, 28.1819f, "1O");
    KX_prim_pop_matrix();
  }
  if (KX_prim_box_overlaps_clip(36.0f, 51.0f, 19.7273f, 27.7273f)) {
    KX_prim_push_scale(0.7f, 0.7f);
    KX_draw_text(51.4286f, 28.1819f, "1O");
    KX_prim_pop_matrix();
  }
  // The labels below the horizon mirror those above. Worked example: −313.2308 × 0.7 = −219.2616,
  // the low edge of the tested box.
  if (KX_prim_box_overlaps_clip(-58.0f, -43.0f, -219.2616f, -211.2616f)) {
    KX_prim_push_scale(0.7f, 0.7f);
    KX_draw_text(-82.8571f, -313.2308f, "9O");
    KX_prim_pop_matrix();
  }
  if (KX_prim_box_overlaps_clip(36.0f, 51.0f, -219.2616f, -211.2616f)) {
    KX_prim_push_scale(0.7f, 0.7f);
    KX_draw_text(51.4286f, -313.2308f, "9O");
    KX_prim_pop_matrix();
  }
  if (KX_prim_box_overlaps_clip(-58.0f, -43.0f, -195.3627f, -187.3627f)) {
    KX_prim_push_scale(0.7f, 0.7f);
    KX_draw_text(-82.8571f, -279.0895f, "8O");
    KX_prim_pop_matrix();
  }
  if (KX_prim_box_overlaps_clip(36.0f, 51.0f, -195.3627f, -187.3627f)) {
    KX_prim_push_scale(0.7f, 0.7f);
    KX_draw_text(51.4286f, -279.0895f, "8O");
    KX_prim_pop_matrix();
  }
  if (KX_prim_box_overlaps_clip(-58.0f, -43.0f, -171.4638f, -163.4638f)) {
    KX_prim_push_scale(0.7f, 0.7f);
    KX_draw_text(-82.8571f, -244.9483f, "7O");
    KX_prim_pop_matrix();
  }
  if (KX_prim_box_overlaps_clip(36.0f, 51.0f, -171.4638f, -163.4638f)) {
    KX_prim_push_scale(0.7f, 0.7f);
    KX_draw_text(51.4286f, -244.9483f, "7O");
    KX_prim_pop_matrix();
  }
  if (KX_prim_box_overlaps_clip(-58.0f, -43.0f, -147.5649f, -139.5649f)) {
    KX_prim_push_scale(0.7f, 0.7f);
    KX_draw_text(-82.8571f, -210.807f, "6O");
    KX_prim_pop_matrix();
  }
  if (KX_prim_box_overlaps_clip(36.0f, 51.0f, -147.5649f, -139.5649f)) {
    KX_prim_push_scale(0.7f, 0.7f);
    KX_draw_text(51.4286f, -210.807f, "6O");
    KX_prim_pop_matrix();
  }
  if (KX_prim_box_overlaps_clip(-58.0f, -43.0f, -123.666f, -115.666f)) {
    KX_prim_push_scale(0.7f, 0.7f);
    KX_draw_text(-82.8571f, -176.6657f, "5O");
    KX_prim_pop_matrix();
  }
  if (KX_prim_box_overlaps_clip(36.0f, 51.0f, -123.666f, -115.666f)) {
    KX_prim_push_scale(0.7f, 0.7f);
    KX_draw_text(51.4286f, -176.6657f, "5O");
    KX_prim_pop_matrix();
  }
  if (KX_prim_box_overlaps_clip(-58.0f, -43.0f, -99.7671f, -91.7671f)) {
    KX_prim_push_scale(0.7f, 0.7f);
    KX_draw_text(-82.8571f, -142.5245f, "4O");
    KX_prim_pop_matrix();
  }
  if (KX_prim_box_overlaps_clip(36.0f, 51.0f, -99.7671f, -91.7671f)) {
    KX_prim_push_scale(0.7f, 0.7f);
    KX_draw_text(51.4286f, -142.5245f, "4O");
    KX_prim_pop_matrix();
  }
  if (KX_prim_box_overlaps_clip(-58.0f, -43.0f, -75.8682f, -67.8682f)) {
    KX_prim_push_scale(0.7f, 0.7f);
    KX_draw_text(-82.8571f, -108.3832f, "3O");
    KX_prim_pop_matrix();
  }
  if (KX_prim_box_overlaps_clip(36.0f, 51.0f, -75.8682f, -67.8682f)) {
    KX_prim_push_scale(0.7f, 0.7f);
    KX_draw_text(51.4286f, -108.3832f, "3O");
    KX_prim_pop_matrix();
  }
  if (KX_prim_box_overlaps_clip(-58.0f, -43.0f, -51.9693f, -43.9693f)) {
    KX_prim_push_scale(0.7f, 0.7f);
    KX_draw_text(-82.8571f, -74.2419f, "2O");
    KX_prim_pop_matrix();
  }
  if (KX_prim_box_overlaps_clip(36.0f, 51.0f, -51.9693f, -43.9693f)) {
    KX_prim_push_scale(0.7f, 0.7f);
    KX_draw_text(51.4286f, -74.2419f, "2O");
    KX_prim_pop_matrix();
  }
  if (KX_prim_box_overlaps_clip(-58.0f, -43.0f, -28.0705f, -20.0705f)) {
    KX_prim_push_scale(0.7f, 0.7f);
    KX_draw_text(-82.8571f, -40.1006f, "1O");
    KX_prim_pop_matrix();
  }
  if (KX_prim_box_overlaps_clip(36.0f, 51.0f, -28.0705f, -20.0705f)) {
    KX_prim_push_scale(0.7f, 0.7f);
    KX_draw_text(51.4286f, -40.1006f, "1O");
    KX_prim_pop_matrix();
  }
}

void frame_MAIN_draw_9(gnode* node) {
  frame_instance* f = frame_of(node);
  KX_select_layer(layer_of(node));
  KX_set_antialias(0);
  KX_set_texture(texture(0));
  KX_set_fill_color(color(f, 0));
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(562.336f, 819.281f, 4.0f);
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(770.336f, 819.281f, 4.0f);
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(562.336f, 611.281f, 4.0f);
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(770.336f, 611.281f, 4.0f);
  KX_set_pen_linestyle(linestyle(0));
  KX_set_pen_color(color(f, 2));
  KX_prim_draw_rect(569.192f, 617.908f, 763.48f, 812.653f);
  KX_prim_draw_rect(566.0f, 615.0f, 766.6f, 815.5f);
  KX_set_texture(texture(0));
  KX_set_fill_color(color(f, 2));
  KX_prim_fill_polygon4(p9_0);
  KX_set_antialias(1);
  // The wing lines use line style 3 and turn antialiasing on. The left wing runs from 70 to 30
  // left of the centre, and the right one is the polyline p9_1.
  KX_set_pen_linestyle(linestyle(3));
  KX_set_pen_color(color(f, 2));
  KX_prim_draw_line(596.336f, 713.89f, 636.336f, 713.89f);
  KX_prim_draw_polyline3(p9_1);
}

// The moving part of adi_sc1, drawn in panel coordinates rather than about 0,0, unlike the dial
// needles. Its tip at x 788 falls inside the 780 to 800 track that frame_MAIN_draw_11 outlines.
void frame_MAIN_draw_10(gnode* node) {
  frame_instance* f = frame_of(node);
  KX_select_layer(layer_of(node));
  KX_set_antialias(0);
  KX_set_texture(texture(0));
  KX_set_fill_color(color(f, 2));
  KX_prim_fill_polygon3(p10_0);
}

// The track outline for adi_sc1, 20 wide and 138 tall.
void frame_MAIN_draw_11(gnode* node) {
  frame_instance* f = frame_of(node);
  KX_select_layer(layer_of(node));
  KX_set_antialias(0);
  KX_set_pen_linestyle(linestyle(0));
  KX_set_pen_color(color(f, 2));
  KX_prim_draw_rect(780.0f, 632.0f, 800.0f, 770.0f);
}

// The moving part of adi_sc2: the chevron p12_0 in line style 2. It makes no antialias or texture
// call, so it inherits both settings.
void frame_MAIN_draw_12(gnode* node) {
  frame_instance* f = frame_of(node);
  KX_select_layer(layer_of(node));
  KX_set_pen_linestyle(linestyle(2));
  KX_set_pen_color(color(f, 2));
  KX_prim_draw_polyline3(p12_0);
}

// The fixed tick arc around the attitude centre (666.336, 713.89). Each tick pushes the matrix,
// translates to the centre, rotates and pops, so no rotation carries over to the next tick.
// Translating before rotating makes each shape turn about the centre rather than the origin. The
// fill colour is set once, before all fifty ticks.
void frame_MAIN_draw_13(gnode* node) {
  frame_instance* f = frame_of(node);
  KX_select_layer(layer_of(node));
  KX_set_antialias(0);
  KX_set_pen_linestyle(linestyle(0));
  KX_set_pen_color(color(f, 0));
  KX_prim_set_circle_resolution(40);
  KX_prim_draw_circle(666.336f, 713.89f, 100.0f);
  KX_set_texture(texture(0));
  KX_set_fill_color(color(f, 2));
  KX_prim_push_matrix();
  KX_prim_translate(666.336f, 713.89f);
  // There are fifty ticks, with arguments from −600 to 600 about 24.49 apart (1200 / 49). Every
  // seventh one, at −600, −429, −257, −86, 86, 257, 429 and 600, is a major tick with a triangle
  // and a 2-wide bar from 104 to 111. The rest are 1.6-wide bars from 106 to 112.
  KX_prim_rotate(-600);
  KX_prim_fill_polygon3(p13_0);
  KX_prim_fill_rect(-1.0f, 104.0f, 1.0f, 111.0f);
  KX_prim_pop_matrix();
  KX_prim_push_matrix();
  KX_prim_translate(666.336f, 713.89f);
  KX_prim_rotate(-576);
  KX_prim_fill_rect(-0.8f, 106.0f, 0.8f, 112.0f);
  KX_prim_pop_matrix();
  KX_prim_push_matrix();
  KX_prim_translate(666.336f, 713.89f);
  KX_prim_rotate(-551);
  KX_prim_fill_rect(-0.8f, 106.0f, 0.8f, 112.0f);
  KX_prim_pop_matrix();
  KX_prim_push_matrix();
  KX_prim_translate(666.336f, 713.89f);
  KX_prim_rotate(-527);
  KX_prim_fill_rect(-0.8f, 106.0f, 0.8f, 112.0f);
  KX_prim_pop_matrix();
  KX_prim_push_matrix();
  KX_prim_translate(666.336f, 713.89f);
  KX_prim_rotate(-502);
  KX_prim_fill_rect(-0.8f, 106.0f, 0.8f, 112.0f);
  KX_prim_pop_matrix();
  KX_prim_push_matrix();
  KX_prim_translate(666.336f, 713.89f);
  KX_prim_rotate(-478);
  KX_prim_fill_rect(-0.8f, 106.0f, 0.8f, 112.0f);
  KX_prim_pop_matrix();
  KX_prim_push_matrix();
  KX_prim_translate(666.336f, 713.89f);
  KX_prim_rotate(-453);
  KX_prim_fill_rect(-0.8f, 106.0f, 0.8f, 112.0f);
  KX_prim_pop_matrix();
  KX_prim_push_matrix();
  KX_prim_translate(666.336f, 713.89f);
  KX_prim_rotate(-429);
  KX_prim_fill_polygon3(p13_1);
  KX_prim_fill_rect(-1.0f, 104.0f, 1.0f, 111.0f);
  KX_prim_pop_matrix();
  KX_prim_push_matrix();
  KX_prim_translate(666.336f, 713.89f);
  KX_prim_rotate(-404);
  KX_prim_fill_rect(-0.8f, 106.0f, 0.8f, 112.0f);
  KX_prim_pop_matrix();
  KX_prim_push_matrix();
  KX_prim_translate(666.336f, 713.89f);
  KX_prim_rotate(-380);
  KX_prim_fill_rect(-0.8f, 106.0f, 0.8f, 112.0f);
  KX_prim_pop_matrix();
  KX_prim_push_matrix();
  KX_prim_translate(666.336f, 713.89f);
  KX_prim_rotate(-355);
  KX_prim_fill_rect(-0.8f, 106.0f, 0.8f, 112.0f);
  KX_prim_pop_matrix();
  KX_prim_push_matrix();
  KX_prim_translate(666.336f, 713.89f);
  KX_prim_rotate(-331);
  KX_prim_fill_rect(-0.8f, 106.0f, 0.8f, 112.0f);
  KX_prim_pop_matrix();
  KX_prim_push_matrix();
  KX_prim_translate(666.336f, 713.89f);
  KX_prim_rotate(-306);
  KX_prim_fill_rect(-0.8f, 106.0f, 0.8f, 112.0f);
  KX_prim_pop_matrix();
  KX_prim_push_matrix();
  KX_prim_translate(666.336f, 713.89f);
  KX_prim_rotate(-282);
  KX_prim_fill_rect(-0.8f, 106.0f, 0.8f, 112.0f);
  KX_prim_pop_matrix();
  KX_prim_push_matrix();
  KX_prim_translate(666.336f, 713.89f);
  KX_prim_rotate(-257);
  KX_prim_fill_polygon3(p13_2);
  KX_prim_fill_rect(-1.0f, 104.0f, 1.0f, 111.0f);
  KX_prim_pop_matrix();
  KX_prim_push_matrix();
  KX_prim_translate(666.336f, 713.89f);
  KX_prim_rotate(-233);
  KX_prim_fill_rect(-0.8f, 106.0f, 0.8f, 112.0f);
  KX_prim_pop_matrix();
  KX_prim_push_matrix();
  KX_prim_translate(666.336f, 713.89f);
  KX_prim_rotate(-208);
  KX_prim_fill_rect(-0.8f, 106.0f, 0.8f, 112.0f);
  KX_prim_pop_matrix();
  KX_prim_push_matrix();
  KX_prim_translate(666.336f, 713.89f);
  KX_prim_rotate(-184);
  KX_prim_fill_rect(-0.8f, 106.0f, 0.8f, 112.0f);
  KX_prim_pop_matrix();
  KX_prim_push_matrix();
  KX_prim_translate(666.336f, 713.89f);
  KX_prim_rotate(-159);
  KX_prim_fill_rect(-0.8f, 106.0f, 0.8f, 112.0f);
  KX_prim_pop_matrix();
  KX_prim_push_matrix();
  KX_prim_translate(666.336f, 713.89f);
  KX_prim_rotate(-135);
  KX_prim_fill_rect(-0.8f, 106.0f, 0.8f, 112.0f);
  KX_prim_pop_matrix();
  KX_prim_push_matrix();
  KX_prim_translate(666.336f, 713.89f);
  KX_prim_rotate(-110);
  KX_prim_fill_rect(-0.8f, 106.0f, 0.8f, 112.0f);
  KX_prim_pop_matrix();
  KX_prim_push_matrix();
  KX_prim_translate(666.336f, 713.89f);
  KX_prim_rotate(-86);
  KX_prim_fill_polygon3(p13_3);
  KX_prim_fill_rect(-1.0f, 104.0f, 1.0f, 111.0f);
  KX_prim_pop_matrix();
  KX_prim_push_matrix();
  KX_prim_translate(666.336f, 713.89f);
  KX_prim_rotate(-61);
  KX_prim_fill_rect(-0.8f, 106.0f, 0.8f, 112.0f);
  KX_prim_pop_matrix();
  KX_prim_push_matrix();
  KX_prim_translate(666.336f, 713.89f);
  KX_prim_rotate(-37);
  KX_prim_fill_rect(-0.8f, 106.0f, 0.8f, 112.0f);
  KX_prim_pop_matrix();
  KX_prim_push_matrix();
  KX_prim_translate(666.336f, 713.89f);
  KX_prim_rotate(-12);
  KX_prim_fill_rect(-0.8f, 106.0f, 0.8f, 112.0f);
  KX_prim_pop_matrix();
  KX_prim_push_matrix();
  KX_prim_translate(666.336f, 713.89f);
  KX_prim_rotate(12);
  KX_prim_fill_rect(-0.8f, 106.0f, 0.8f, 112.0f);
  KX_prim_pop_matrix();
  KX_prim_push_matrix();
  KX_prim_translate(666.336f, 713.89f);
  KX_prim_rotate(37);
  KX_prim_fill_rect(-0.8f, 106.0f, 0.8f, 112.0f);
  KX_prim_pop_matrix();
  KX_prim_push_matrix();
  KX_prim_translate(666.336f, 713.89f);
  KX_prim_rotate(61);
  KX_prim_fill_rect(-0.8f, 106.0f, 0.8f, 112.0f);
  KX_prim_pop_matrix();
  KX_prim_push_matrix();
  KX_prim_translate(666.336f, 713.89f);
  KX_prim_rotate(86);
  KX_prim_fill_polygon3(p13_4);
  KX_prim_fill_rect(-1.0f, 104.0f, 1.0f, 111.0f);
  KX_prim_pop_matrix();
  KX_prim_push_matrix();
  KX_prim_translate(666.336f, 713.89f);
  KX_prim_rotate(110);
  KX_prim_fill_rect(-0.8f, 106.0f, 0.8f, 112.0f);
  KX_prim_pop_matrix();
  KX_prim_push_matrix();
  KX_prim_translate(666.336f, 713.89f);
  KX_prim_rotate(135);
  KX_prim_fill_rect(-0.8f, 106.0f, 0.8f, 112.0f);
  KX_prim_pop_matrix();
  KX_prim_push_matrix();
  KX_prim_translate(666.336f, 713.89f);
  KX_prim_rotate(159);
  KX_prim_fill_rect(-0.8f, 106.0f, 0.8f, 112.0f);
  KX_prim_pop_matrix();
  KX_prim_push_matrix();
  KX_prim_translate(666.336f, 713.89f);
  KX_prim_rotate(184);
  KX_prim_fill_rect(-0.8f, 106.0f, 0.8f, 112.0f);
  KX_prim_pop_matrix();
  KX_prim_push_matrix();
  KX_prim_translate(666.336f, 713.89f);
  KX_prim_rotate(208);
  KX_prim_fill_rect(-0.8f, 106.0f, 0.8f, 112.0f);
  KX_prim_pop_matrix();
  KX_prim_push_matrix();
  KX_prim_translate(666.336f, 713.89f);
  KX_prim_rotate(233);
  KX_prim_fill_rect(-0.8f, 106.0f, 0.8f, 112.0f);
  KX_prim_pop_matrix();
  KX_prim_push_matrix();
  KX_prim_translate(666.336f, 713.89f);
  KX_prim_rotate(257);
  KX_prim_fill_polygon3(p13_5);
  KX_prim_fill_rect(-1.0f, 104.0f, 1.0f, 111.0f);
  KX_prim_pop_matrix();
  KX_prim_push_matrix();
  KX_prim_translate(666.336f, 713.89f);
  KX_prim_rotate(282);
  KX_prim_fill_rect(-0.8f, 106.0f, 0.8f, 112.0f);
  KX_prim_pop_matrix();
  KX_prim_push_matrix();
  KX_prim_translate(666.336f, 713.89f);
  KX_prim_rotate(306);
  KX_prim_fill_rect(-0.8f, 106.0f, 0.8f, 112.0f);
  KX_prim_pop_matrix();
  KX_prim_push_matrix();
  KX_prim_translate(666.336f, 713.89f);
  KX_prim_rotate(331);
  KX_prim_fill_rect(-0.8f, 106.0f, 0.8f, 112.0f);
  KX_prim_pop_matrix();
  KX_prim_push_matrix();
  KX_prim_translate(666.336f, 713.89f);
  KX_prim_rotate(355);
  KX_prim_fill_rect(-0.8f, 106.0f, 0.8f, 112.0f);
  KX_prim_pop_matrix();
  KX_prim_push_matrix();
  KX_prim_translate(666.336f, 713.89f);
  KX_prim_rotate(380);
  KX_prim_fill_rect(-0.8f, 106.0f, 0.8f, 112.0f);
  KX_prim_pop_matrix();
  KX_prim_push_matrix();
  KX_prim_translate(666.336f, 713.89f);
  KX_prim_rotate(404);
  KX_prim_fill_rect(-0.8f, 106.0f, 0.8f, 112.0f);
  KX_prim_pop_matrix();
  KX_prim_push_matrix();
  KX_prim_translate(666.336f, 713.89f);
  KX_prim_rotate(429);
  KX_prim_fill_polygon3(p13_6);
  KX_prim_fill_rect(-1.0f, 104.0f, 1.0f, 111.0f);
  KX_prim_pop_matrix();
  KX_prim_push_matrix();
  KX_prim_translate(666.336f, 713.89f);
  KX_prim_rotate(453);
  KX_prim_fill_rect(-0.8f, 106.0f, 0.8f, 112.0f);
  KX_prim_pop_matrix();
  KX_prim_push_matrix();
  KX_prim_translate(666.336f, 713.89f);
  KX_prim_rotate(478);
  KX_prim_fill_rect(-0.8f, 106.0f, 0.8f, 112.0f);
  KX_prim_pop_matrix();
  KX_prim_push_matrix();
  KX_prim_translate(666.336f, 713.89f);
  KX_prim_rotate(502);
  KX_prim_fill_rect(-0.8f, 106.0f, 0.8f, 112.0f);
  KX_prim_pop_matrix();
  KX_prim_push_matrix();
  KX_prim_translate(666.336f, 713.89f);
  KX_prim_rotate(527);
  KX_prim_fill_rect(-0.8f, 106.0f, 0.8f, 112.0f);
  KX_prim_pop_matrix();
  KX_prim_push_matrix();
  KX_prim_translate(666.336f, 713.89f);
  KX_prim_rotate(551);
  KX_prim_fill_rect(-0.8f, 106.0f, 0.8f, 112.0f);
  KX_prim_pop_matrix();
  KX_prim_push_matrix();
  KX_prim_translate(666.336f, 713.89f);
  KX_prim_rotate(576);
  KX_prim_fill_rect(-0.8f, 106.0f, 0.8f, 112.0f);
  KX_prim_pop_matrix();
  KX_prim_push_matrix();
  KX_prim_translate(666.336f, 713.89f);
  KX_prim_rotate(600);
  KX_prim_fill_polygon3(p13_7);
  KX_prim_fill_rect(-1.0f, 104.0f, 1.0f, 111.0f);
  KX_prim_pop_matrix();
}

// The moving part of adi_sc3: a 12-long line at x 596.197 in panel coordinates, in line style 2.
void frame_MAIN_draw_14(gnode* node) {
  frame_instance* f = frame_of(node);
  KX_select_layer(layer_of(node));
  KX_set_pen_linestyle(linestyle(2));
  KX_set_pen_color(color(f, 2));
  KX_prim_draw_line(596.197f, 598.0f, 596.197f, 610.0f);
}

// The fixed attitude side marks: six pairs of 8-long lines, 24 apart from y 640 to 760, at x 550
// to 558 and 774 to 782. The lines are followed by the triangle p15_0 near the top of the face.
void frame_MAIN_draw_15(gnode* node) {
  frame_instance* f = frame_of(node);
  KX_select_layer(layer_of(node));
  KX_set_pen_linestyle(linestyle(0));
  KX_set_pen_color(color(f, 2));
  KX_prim_draw_line(774.0f, 640.0f, 782.0f, 640.0f);
  KX_prim_draw_line(550.0f, 640.0f, 558.0f, 640.0f);
  KX_prim_draw_line(774.0f, 664.0f, 782.0f, 664.0f);
  KX_prim_draw_line(550.0f, 664.0f, 558.0f, 664.0f);
  KX_prim_draw_line(774.0f, 688.0f, 782.0f, 688.0f);
  KX_prim_draw_line(550.0f, 688.0f, 558.0f, 688.0f);
  KX_prim_draw_line(774.0f, 712.0f, 782.0f, 712.0f);
  KX_prim_draw_line(550.0f, 712.0f, 558.0f, 712.0f);
  KX_prim_draw_line(774.0f, 736.0f, 782.0f, 736.0f);
  KX_prim_draw_line(550.0f, 736.0f, 558.0f, 736.0f);
  KX_prim_draw_line(774.0f, 760.0f, 782.0f, 760.0f);
  KX_prim_draw_line(550.0f, 760.0f, 558.0f, 760.0f);
  KX_set_antialias(0);
  KX_set_texture(texture(0));
  KX_set_fill_color(color(f, 2));
  KX_prim_fill_polygon3(p15_0);
}

// The airspeed bezel: a radius-106 outline and a radius-104 fill on the airspeed centre (369.214,
// 676.563).
void frame_MAIN_draw_16(gnode* node) {
  frame_instance* f = frame_of(node);
  KX_select_layer(layer_of(node));
  KX_set_antialias(0);
  KX_set_pen_linestyle(linestyle(0));
  KX_set_pen_color(color(f, 0));
  KX_prim_set_circle_resolution(40);
  KX_prim_draw_circle(369.214f, 676.563f, 106.0f);
  KX_set_texture(texture(0));
  KX_set_fill_color(color(f, 5));
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(369.214f, 676.563f, 104.0f);
}

void frame_MAIN_draw_17(gnode* node) {
  frame_instance* f = frame_of(node);
  KX_select_layer(layer_of(node));
  KX_set_pen_linestyle(linestyle(0));
  KX_set_pen_color(color(f, 2));
  KX_select_font(font(1), 0);
  KX_prim_push_scale(0.85f, 0.74f);
  KX_draw_text(-9.5f, -5.5f, field_text(node));
  KX_prim_pop_matrix();
}

// The fixed airspeed dial around (369.214, 676.563): an outer and an inner ring of ticks, the
// numerals and words, outlined windows with filled marks inside, and the circle and arc over the
// outer tick ends.
void frame_MAIN_draw_18(gnode* node) {
  frame_instance* f = frame_of(node);
  KX_select_layer(layer_of(node));
  KX_set_pen_linestyle(linestyle(0));
  KX_set_pen_color(color(f, 2));
  // The 91 outer-ring ticks run inward from radius 100. The first ends at 88 (12 long), and every
  // tenth tick after it repeats that length, while the rest end at 93 (7 long). Worked example:
  // for the first tick, (366.9453 − 369.214, 776.5373 − 676.563) = (−2.27, 99.97), radius 100.
  KX_prim_draw_line(366.9453f, 776.5373f, 367.2175f, 764.5403f);
  KX_prim_draw_line(373.1768f, 776.4845f, 372.8994f, 769.4899f);
  KX_prim_draw_line(379.3929f, 776.0436f, 378.6804f, 769.08f);
  KX_prim_draw_line(385.5696f, 775.2164f, 384.4247f, 768.3107f);
  KX_prim_draw_line(391.6827f, 774.0061f, 390.1098f, 767.1851f);
  KX_prim_draw_line(397.7085f, 772.4174f, 395.7139f, 765.7076f);
  KX_prim_draw_line(403.6237f, 770.4564f, 401.215f, 763.8839f);
  KX_prim_draw_line(409.4052f, 768.1308f, 406.5918f, 761.7211f);
  KX_prim_draw_line(415.0307f, 765.4496f, 411.8235f, 759.2276f);
  KX_prim_draw_line(420.4782f, 762.4232f, 416.8897f, 756.413f);
  KX_prim_draw_line(425.7267f, 759.0634f, 418.9452f, 749.1633f);
  KX_prim_draw_line(430.7557f, 755.3832f, 426.4478f, 749.8658f);
  KX_prim_draw_line(435.5457f, 751.3969f, 430.9025f, 746.1585f);
  KX_prim_draw_line(440.0781f, 747.1199f, 435.1176f, 742.1809f);
  KX_prim_draw_line(444.3353f, 742.569f, 439.0768f, 737.9486f);
  KX_prim_draw_line(448.3008f, 737.7617f, 442.7647f, 733.4778f);
  KX_prim_draw_line(451.9591f, 732.7168f, 446.1669f, 728.786f);
  KX_prim_draw_line(455.2961f, 727.4538f, 449.2704f, 723.8914f);
  KX_prim_draw_line(458.2988f, 721.9931f, 452.0629f, 718.813f);
  KX_prim_draw_line(460.9555f, 716.3561f, 454.5336f, 713.5706f);
  KX_prim_draw_line(463.256f, 710.5645f, 451.971f, 706.4843f);
  KX_prim_draw_line(465.1913f, 704.6408f, 458.4729f, 702.6754f);
  KX_prim_draw_line(466.7538f, 698.6082f, 459.926f, 697.065f);
  KX_prim_draw_line(467.9375f, 692.4899f, 461.0269f, 691.375f);
  KX_prim_draw_line(468.7379f, 686.3097f, 461.7712f, 685.6274f);
  KX_prim_draw_line(469.1517f, 680.0917f, 462.1561f, 679.8447f);
  KX_prim_draw_line(469.1775f, 673.86f, 462.18f, 674.0492f);
  KX_prim_draw_line(468.815f, 667.6388f, 461.8429f, 668.2635f);
  KX_prim_draw_line(468.0657f, 661.4523f, 461.1461f, 662.51f);
  KX_prim_draw_line(466.9326f, 655.3244f, 460.0923f, 656.8111f);
  KX_prim_draw_line(465.4199f, 649.279f, 453.8752f, 652.5531f);
  KX_prim_draw_line(463.5337f, 643.3396f, 456.9313f, 645.6652f);
  KX_prim_draw_line(461.2811f, 637.5292f, 454.8364f, 640.2615f);
  KX_prim_draw_line(458.6711f, 631.8703f, 452.4091f, 634.9988f);
  KX_prim_draw_line(455.7136f, 626.3851f, 449.6586f, 629.8975f);
  KX_prim_draw_line(452.4202f, 621.0947f, 446.5957f, 624.9775f);
  KX_prim_draw_line(448.8036f, 616.0197f, 443.2324f, 620.2577f);
  KX_prim_draw_line(444.878f, 611.1798f, 439.5815f, 615.7567f);
  KX_prim_draw_line(440.6586f, 606.5939f, 435.6574f, 611.4917f);
  KX_prim_draw_line(436.1616f, 602.2797f, 431.4753f, 607.4795f);
  KX_prim_draw_line(431.4047f, 598.2539f, 423.9418f, 607.651f);
  KX_prim_draw_line(426.4063f, 594.5323f, 422.4029f, 600.2744f);
  KX_prim_draw_line(421.1858f, 591.1292f, 417.5478f, 597.1096f);
  KX_prim_draw_line(415.7634f, 588.0579f, 412.505f, 594.2533f);
  KX_prim_draw_line(410.1603f, 585.3303f, 407.2941f, 591.7166f);
  KX_prim_draw_line(404.3982f, 582.957f, 401.9353f, 589.5095f);
  KX_prim_draw_line(398.4994f, 580.9473f, 396.4494f, 587.6404f);
  KX_prim_draw_line(392.4869f, 579.3088f, 390.8578f, 586.1166f);
  KX_prim_draw_line(386.384f, 578.0481f, 385.1821f, 584.9441f);
  KX_prim_draw_line(380.2144f, 577.1699f, 379.4444f, 584.1274f);
  KX_prim_draw_line(374.0021f, 576.6777f, 373.4276f, 588.6639f);
  KX_prim_draw_line(367.7712f, 576.5734f, 367.8722f, 583.5727f);
  KX_prim_draw_line(361.546f, 576.8574f, 362.0827f, 583.8368f);
  KX_prim_draw_line(355.3505f, 577.5287f, 356.3209f, 584.4611f);
  KX_prim_draw_line(349.2088f, 578.5845f, 350.6092f, 585.443f);
  KX_prim_draw_line(343.1448f, 580.0208f, 344.9697f, 586.7787f);
  KX_prim_draw_line(337.1821f, 581.832f, 339.4243f, 588.4632f);
  KX_prim_draw_line(331.3438f, 584.0112f, 333.9947f, 590.4898f);
  KX_prim_draw_line(325.6525f, 586.5497f, 328.7018f, 592.8506f);
  KX_prim_draw_line(320.1304f, 589.4378f, 323.5662f, 595.5366f);
  KX_prim_draw_line(314.7989f, 592.6643f, 321.3287f, 602.7321f);
  KX_prim_draw_line(309.6787f, 596.2166f, 313.8462f, 601.8408f);
  KX_prim_draw_line(304.7898f, 600.0809f, 309.2995f, 605.4346f);
  KX_prim_draw_line(300.151f, 604.2422f, 304.9854f, 609.3046f);
  KX_prim_draw_line(295.7804f, 608.6843f, 300.9208f, 613.4359f);
  KX_prim_draw_line(291.695f, 613.3901f, 297.1214f, 617.8122f);
  KX_prim_draw_line(287.9107f, 618.3412f, 293.6019f, 622.4168f);
  KX_prim_draw_line(284.4421f, 623.5185f, 290.3761f, 627.2316f);
  KX_prim_draw_line(281.3027f, 628.9017f, 287.4565f, 632.238f);
  KX_prim_draw_line(278.5047f, 634.47f, 284.8544f, 637.4165f);
  KX_prim_draw_line(276.059f, 640.2017f, 287.2376f, 644.5651f);
  KX_prim_draw_line(273.975f, 646.0747f, 280.6417f, 648.2089f);
  KX_prim_draw_line(272.2609f, 652.0661f, 279.0476f, 653.7809f);
  KX_prim_draw_line(270.9233f, 658.1526f, 277.8037f, 659.4413f);
  KX_prim_draw_line(269.9674f, 664.3106f, 276.9147f, 665.1683f);
  KX_prim_draw_line(269.397f, 670.5162f, 276.3842f, 670.9395f);
  KX_prim_draw_line(269.2142f, 676.7453f, 276.2142f, 676.7325f);
  KX_prim_draw_line(269.4197f, 682.9737f, 276.4053f, 682.5249f);
  KX_prim_draw_line(270.0128f, 689.1771f, 276.9569f, 688.2941f);
  KX_prim_draw_line(270.9911f, 695.3316f, 277.8667f, 694.0178f);
  KX_prim_draw_line(272.3509f, 701.4132f, 283.9744f, 698.4312f);
  KX_prim_draw_line(274.0868f, 707.3983f, 280.7457f, 705.2398f);
  KX_prim_draw_line(276.1922f, 713.2636f, 282.7037f, 710.6946f);
  KX_prim_draw_line(278.6588f, 718.9865f, 284.9976f, 716.0168f);
  KX_prim_draw_line(281.477f, 724.5445f, 287.6186f, 721.1858f);
  KX_prim_draw_line(284.636f, 729.9163f, 290.5565f, 726.1815f);
  KX_prim_draw_line(288.1235f, 735.0808f, 293.7998f, 730.9845f);
  KX_prim_draw_line(291.9259f, 740.0181f, 297.336f, 735.5762f);
  KX_prim_draw_line(296.0284f, 744.7089f, 301.1514f, 739.9387f);
  KX_prim_draw_line(300.4151f, 749.1351f, 305.231f, 744.0551f);
  KX_prim_draw_line(305.069f, 753.2795f, 312.7664f, 744.0735f);
  // The 45 inner-ring ticks run from radius 84 to 80. Worked example: (372.5428 − 369.214, 760.497
  // − 676.563) = (3.33, 83.93).
  KX_prim_draw_line(372.5428f, 760.497f, 372.3842f, 756.5002f);
  KX_prim_draw_line(382.9527f, 759.4319f, 382.2984f, 755.4857f);
  KX_prim_draw_line(393.1494f, 757.0807f, 392.0096f, 753.2465f);
  KX_prim_draw_line(402.9746f, 753.48f, 401.367f, 749.8173f);
  KX_prim_draw_line(412.276f, 748.6856f, 410.2254f, 745.2512f);
  KX_prim_draw_line(420.909f, 742.7719f, 418.4474f, 739.6191f);
  KX_prim_draw_line(428.7398f, 735.8308f, 425.9053f, 733.0085f);
  KX_prim_draw_line(435.6469f, 727.9699f, 432.4834f, 725.522f);
  KX_prim_draw_line(441.523f, 719.3113f, 438.0797f, 717.2756f);
  KX_prim_draw_line(446.2769f, 709.9892f, 442.6072f, 708.3975f);
  KX_prim_draw_line(449.8349f, 700.1484f, 445.9958f, 699.0253f);
  KX_prim_draw_line(452.1418f, 689.9416f, 448.1928f, 689.3045f);
  KX_prim_draw_line(453.1617f, 679.5271f, 449.1642f, 679.386f);
  KX_prim_draw_line(452.8788f, 669.0667f, 448.8948f, 669.4236f);
  KX_prim_draw_line(451.2976f, 658.7226f, 447.3889f, 659.5721f);
  KX_prim_draw_line(448.4425f, 648.6553f, 444.6698f, 649.9843f);
  KX_prim_draw_line(444.3579f, 639.0212f, 440.7797f, 640.8089f);
  KX_prim_draw_line(439.1072f, 629.9696f, 435.7789f, 632.1884f);
  KX_prim_draw_line(432.7718f, 621.6411f, 429.7452f, 624.2565f);
  KX_prim_draw_line(425.45f, 614.165f, 422.7721f, 617.1363f);
  KX_prim_draw_line(417.2555f, 607.6572f, 414.9679f, 610.9384f);
  KX_prim_draw_line(408.3155f, 602.2187f, 406.4536f, 605.7589f);
  KX_prim_draw_line(398.7687f, 597.934f, 397.3613f, 601.6782f);
  KX_prim_draw_line(388.7632f, 594.8695f, 387.8323f, 598.7597f);
  KX_prim_draw_line(378.4543f, 593.0728f, 378.0143f, 597.0485f);
  KX_prim_draw_line(368.0021f, 592.5717f, 368.0598f, 596.5713f);
  KX_prim_draw_line(357.5686f, 593.3741f, 358.1232f, 597.3355f);
  KX_prim_draw_line(347.3159f, 595.4675f, 348.3587f, 599.3292f);
  KX_prim_draw_line(337.403f, 598.8194f, 338.9178f, 602.5215f);
  KX_prim_draw_line(327.9838f, 603.3778f, 329.9471f, 606.8628f);
  KX_prim_draw_line(319.2044f, 609.072f, 321.5858f, 612.2858f);
  KX_prim_draw_line(311.2011f, 615.8135f, 313.9636f, 618.7063f);
  KX_prim_draw_line(304.0981f, 623.4978f, 307.1988f, 626.0247f);
  KX_prim_draw_line(298.0056f, 632.0056f, 301.3965f, 634.1274f);
  KX_prim_draw_line(293.0182f, 641.2049f, 296.6466f, 642.8886f);
  KX_prim_draw_line(289.2132f, 650.9528f, 293.0228f, 652.1724f);
  KX_prim_draw_line(286.6498f, 661.0983f, 290.5815f, 661.8347f);
  KX_prim_draw_line(285.3677f, 671.4837f, 289.3604f, 671.7256f);
  KX_prim_draw_line(285.3868f, 681.948f, 289.3786f, 681.6915f);
  KX_prim_draw_line(286.7068f, 692.3286f, 290.6357f, 691.5779f);
  KX_prim_draw_line(289.3072f, 702.4646f, 293.1122f, 701.2312f);
  KX_prim_draw_line(293.1476f, 712.1987f, 296.7698f, 710.5018f);
  KX_prim_draw_line(298.1685f, 721.3797f, 301.5516f, 719.2456f);
  KX_prim_draw_line(304.292f, 729.8653f, 307.3835f, 727.3271f);
  KX_prim_draw_line(311.4229f, 737.5236f, 314.1749f, 734.6207f);
  KX_select_font(font(1), 0);
  // At 0.75, "200" at (536.7897, 820.9479) lands at (402.59, 615.71). The two words use 0.7
  // instead.
  KX_prim_push_scale(0.75f, 0.75f);
  KX_draw_text(536.7897f, 820.9479f, "200");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.75f, 0.75f);
  KX_draw_text(546.4288f, 967.9651f, "60");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.75f, 0.75f);
  KX_draw_text(567.3669f, 928.766f, "100");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.75f, 0.75f);
  KX_draw_text(572.6295f, 905.4815f, "120");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.75f, 0.75f);
  KX_draw_text(571.9842f, 881.6183f, "140");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.75f, 0.75f);
  KX_draw_text(565.471f, 858.6521f, "160");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.75f, 0.75f);
  KX_draw_text(553.4926f, 838.0031f, "180");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.75f, 0.75f);
  KX_draw_text(415.5074f, 969.7725f, "450");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.75f, 0.75f);
  KX_draw_text(384.0979f, 919.9808f, "400");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.75f, 0.75f);
  KX_draw_text(387.6577f, 861.2178f, "350");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.75f, 0.75f);
  KX_draw_text(424.848f, 815.5818f, "300");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.75f, 0.75f);
  KX_draw_text(481.6831f, 800.2347f, "250");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.7f, 0.7f);
  KX_draw_text(506.586f, 917.7021f, "MACH");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.7f, 0.7f);
  KX_draw_text(483.9308f, 997.7021f, "AIRSPEED");
  KX_prim_pop_matrix();
  // The window outlines match the shapes filled next. The 376 to 394 by 706 to 746 outline holds
  // the two 18 by 3 bars p18_0 and p18_1 at its ends, plus the pointer p18_2 at its side.
  KX_set_antialias(0);
  KX_set_pen_linestyle(linestyle(0));
  KX_set_pen_color(color(f, 11));
  KX_prim_draw_rect(376.0f, 706.0f, 394.0f, 746.0f);
  KX_prim_draw_rect(350.0f, 720.0f, 380.0f, 733.0f);
  KX_prim_draw_rect(352.0f, 623.0f, 385.0f, 636.0f);
  KX_set_texture(texture(0));
  KX_set_fill_color(color(f, 17));
  KX_prim_fill_polygon4(p18_0);
  KX_prim_fill_polygon4(p18_1);
  KX_prim_fill_polygon4(p18_2);
  KX_set_pen_linestyle(linestyle(0));
  KX_set_pen_color(color(f, 2));
  // The radius-100 circle traces the outer tick ends. The arc at radius 92 runs from −158.6778 to
  // −87.2556.
  KX_prim_set_circle_resolution(40);
  KX_prim_draw_circle(369.214f, 676.563f, 100.0f);
  KX_prim_set_circle_resolution(40);
  KX_prim_draw_arc(369.214f, 676.563f, 92.0f, -158.6778f, -87.2556f);
}

// The moving strip of air_spd_tp3, in panel coordinates. Its digits sit 14.136 apart at x 381.246,
// and each is drawn only when KX_prim_yrange_overlaps_clip passes for its y up to y + 11.9188.
// Only y is tested, since every digit shares one x.
void frame_MAIN_draw_19(gnode* node) {
  frame_instance* f = frame_of(node);
  KX_select_layer(layer_of(node));
  KX_set_pen_linestyle(linestyle(0));
  KX_set_pen_color(color(f, 2));
  KX_select_font(font(1), 0);
  // Reading upward, the strip shows 0, 9, 8 … 1, 0. The two zeros are ten steps apart: 719.9701 −
  // 578.6101 = 141.36 = 10 × 14.136.
  if (KX_prim_yrange_overlaps_clip(578.6101f, 590.5289f)) KX_draw_text(381.246f, 578.6101f, "0");
  if (KX_prim_yrange_overlaps_clip(719.9701f, 731.8889f)) KX_draw_text(381.246f, 719.9701f, "0");
  if (KX_prim_yrange_overlaps_clip(705.8341f, 717.7529f)) KX_draw_text(381.246f, 705.8341f, "1");
  if (KX_prim_yrange_overlaps_clip(691.6981f, 703.6169f)) KX_draw_text(381.246f, 691.6981f, "2");
  if (KX_prim_yrange_overlaps_clip(677.5621f, 689.4809f)) KX_draw_text(381.246f, 677.5621f, "3");
  if (KX_prim_yrange_overlaps_clip(663.4261f, 675.3449f)) KX_draw_text(381.246f, 663.4261f, "4");
  if (KX_prim_yrange_overlaps_clip(649.2901f, 661.2089f)) KX_draw_text(381.246f, 649.2901f, "5");
  if (KX_prim_yrange_overlaps_clip(635.1541f, 647.0729f)) KX_draw_text(381.246f, 635.1541f, "6");
  if (KX_prim_yrange_overlaps_clip(621.0181f, 632.9369f)) KX_draw_text(381.246f, 621.0181f, "7");
  if (KX_prim_yrange_overlaps_clip(606.8821f, 618.8009f)) KX_draw_text(381.246f, 606.8821f, "8");
  if (KX_prim_yrange_overlaps_clip(592.7461f, 604.6649f)) KX_draw_text(381.246f, 592.7461f, "9");
}

// The moving needle of air_spd_dl2, drawn about its pivot along +y. It is a 4-wide shaft to 70, a
// 2-wide inlay to 66 in colour index 26 drawn over the shaft, and the arrowhead out to 84.
void frame_MAIN_draw_20(gnode* node) {
  frame_instance* f = frame_of(node);
  KX_select_layer(layer_of(node));
  KX_set_antialias(0);
  KX_set_texture(texture(0));
  KX_set_fill_color(color(f, 2));
  KX_prim_fill_rect(-2.0f, 0.0f, 2.0f, 70.0f);
  KX_set_texture(texture(0));
  KX_set_fill_color(color(f, 26));
  KX_prim_fill_rect(-1.0f, 0.0f, 1.0f, 66.0f);
  KX_set_texture(texture(0));
  KX_set_fill_color(color(f, 2));
  KX_prim_fill_polygon3(p20_0);
}

// The moving pointer of air_spd_dl1, drawn about its pivot along the x axis. The body is in colour
// index 25 and the taper, tail and left cap in 23. The right cap, a 20-long crossbar and the
// radius-6 hub come last, in 26.
void frame_MAIN_draw_21(gnode* node) {
  frame_instance* f = frame_of(node);
  KX_select_layer(layer_of(node));
  KX_set_antialias(0);
  KX_set_texture(texture(0));
  KX_set_fill_color(color(f, 25));
  KX_prim_fill_polygon4(p21_0);
  KX_set_texture(texture(0));
  KX_set_fill_color(color(f, 23));
  KX_prim_fill_polygon4(p21_1);
  KX_prim_fill_polygon4(p21_2);
  KX_prim_fill_polygon3(p21_3);
  KX_set_texture(texture(0));
  KX_set_fill_color(color(f, 26));
  KX_prim_fill_polygon3(p21_4);
  KX_prim_fill_rect(-10.0f, -1.0f, 10.0f, 1.0f);
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(0.0f, 0.0f, 6.0f);
}

// The moving part of the knob air_spd_kb1: the 4 by 10 tab p22_0. frame_MAIN_create gives this
// knob no plug binding.
void frame_MAIN_draw_22(gnode* node) {
  frame_instance* f = frame_of(node);
  KX_select_layer(layer_of(node));
  KX_set_antialias(0);
  KX_set_texture(texture(0));
  KX_set_fill_color(color(f, 2));
  KX_prim_fill_polygon4(p22_0);
}

// A single "0" at 0.7, landing at (306.50, 642.39).
void frame_MAIN_draw_23(gnode* node) {
  frame_instance* f = frame_of(node);
  KX_select_layer(layer_of(node));
  KX_set_pen_linestyle(linestyle(0));
  KX_set_pen_color(color(f, 2));
  KX_select_font(font(1), 0);
  KX_prim_push_scale(0.7f, 0.7f);
  KX_draw_text(437.8631f, 917.7021f, "0");
  KX_prim_pop_matrix();
}

// The fixed altimeter dial around (1096.22, 654.391): bezel, fifty ticks, numerals, windows, inner
// rings and a top arc.
void frame_MAIN_draw_24(gnode* node) {
  frame_instance* f = frame_of(node);
  KX_select_layer(layer_of(node));
  KX_set_antialias(0);
  KX_set_pen_linestyle(linestyle(0));
  KX_set_pen_color(color(f, 0));
  KX_prim_set_circle_resolution(40);
  KX_prim_draw_circle(1096.22f, 654.391f, 84.0f);
  KX_set_texture(texture(0));
  KX_set_fill_color(color(f, 5));
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(1096.22f, 654.391f, 82.0f);
  KX_set_antialias(1);
  KX_set_pen_linestyle(linestyle(0));
  KX_set_pen_color(color(f, 2));
  // The ticks run inward from radius 80: 10 long for the first and every fifth after it, 5 long
  // otherwise. Worked example: the first ends at 724.3909, 70 above the centre, and the second
  // ends at radius 75.
  KX_prim_draw_line(1096.3596f, 734.3909f, 1096.3422f, 724.3909f);
  KX_prim_draw_line(1106.3852f, 733.7426f, 1105.7498f, 728.7831f);
  KX_prim_draw_line(1116.2504f, 731.8428f, 1114.9985f, 727.0021f);
  KX_prim_draw_line(1125.7997f, 728.7216f, 1123.951f, 724.0759f);
  KX_prim_draw_line(1134.8826f, 724.4282f, 1132.4662f, 720.0508f);
  KX_prim_draw_line(1143.3557f, 719.0302f, 1137.4637f, 710.9503f);
  KX_prim_draw_line(1151.0855f, 712.6128f, 1147.6564f, 708.974f);
  KX_prim_draw_line(1157.95f, 705.2773f, 1154.0918f, 702.0969f);
  KX_prim_draw_line(1163.8409f, 697.1392f, 1159.6146f, 694.4674f);
  KX_prim_draw_line(1168.6655f, 688.327f, 1164.1377f, 686.206f);
  KX_prim_draw_line(1172.3476f, 678.9795f, 1162.8316f, 675.906f);
  KX_prim_draw_line(1174.829f, 669.2443f, 1169.916f, 668.316f);
  KX_prim_draw_line(1176.0708f, 659.2749f, 1171.0801f, 658.9696f);
  KX_prim_draw_line(1176.0532f, 649.2284f, 1171.0637f, 649.5511f);
  KX_prim_draw_line(1174.7767f, 639.2634f, 1169.8669f, 640.2088f);
  KX_prim_draw_line(1172.2613f, 629.5369f, 1162.7561f, 632.6436f);
  KX_prim_draw_line(1168.5466f, 620.2024f, 1164.0262f, 622.3392f);
  KX_prim_draw_line(1163.6913f, 611.407f, 1159.4744f, 614.0935f);
  KX_prim_draw_line(1157.772f, 603.2896f, 1153.925f, 606.4834f);
  KX_prim_draw_line(1150.8819f, 595.978f, 1147.4655f, 599.6288f);
  KX_prim_draw_line(1143.1298f, 589.5877f, 1137.2661f, 597.6881f);
  KX_prim_draw_line(1134.6379f, 584.2193f, 1132.2368f, 588.605f);
  KX_prim_draw_line(1125.5401f, 579.9576f, 1123.7076f, 584.6097f);
  KX_prim_draw_line(1115.9799f, 576.8697f, 1114.7449f, 581.7148f);
  KX_prim_draw_line(1106.1081f, 575.0044f, 1105.4901f, 579.9661f);
  KX_prim_draw_line(1096.0804f, 574.3911f, 1096.0978f, 584.3911f);
  KX_prim_draw_line(1086.0548f, 575.0394f, 1086.6902f, 579.9989f);
  KX_prim_draw_line(1076.1896f, 576.9392f, 1077.4415f, 581.7799f);
  KX_prim_draw_line(1066.6403f, 580.0604f, 1068.489f, 584.7061f);
  KX_prim_draw_line(1057.5574f, 584.3538f, 1059.9738f, 588.7312f);
  KX_prim_draw_line(1049.0843f, 589.7518f, 1054.9763f, 597.8317f);
  KX_prim_draw_line(1041.3545f, 596.1692f, 1044.7836f, 599.808f);
  KX_prim_draw_line(1034.49f, 603.5047f, 1038.3482f, 606.6851f);
  KX_prim_draw_line(1028.5991f, 611.6428f, 1032.8254f, 614.3146f);
  KX_prim_draw_line(1023.7745f, 620.455f, 1028.3023f, 622.576f);
  KX_prim_draw_line(1020.0924f, 629.8025f, 1029.6084f, 632.876f);
  KX_prim_draw_line(1017.611f, 639.5377f, 1022.524f, 640.466f);
  KX_prim_draw_line(1016.3692f, 649.5071f, 1021.3599f, 649.8124f);
  KX_prim_draw_line(1016.3868f, 659.5536f, 1021.3763f, 659.2309f);
  KX_prim_draw_line(1017.6633f, 669.5186f, 1022.5731f, 668.5732f);
  KX_prim_draw_line(1020.1787f, 679.2451f, 1029.6839f, 676.1384f);
  KX_prim_draw_line(1023.8934f, 688.5796f, 1028.4138f, 686.4428f);
  KX_prim_draw_line(1028.7487f, 697.375f, 1032.9656f, 694.6885f);
  KX_prim_draw_line(1034.668f, 705.4924f, 1038.515f, 702.2986f);
  KX_prim_draw_line(1041.5581f, 712.804f, 1044.9745f, 709.1532f);
  KX_prim_draw_line(1049.3102f, 719.1943f, 1055.1739f, 711.0939f);
  KX_prim_draw_line(1057.8021f, 724.5627f, 1060.2032f, 720.177f);
  KX_prim_draw_line(1066.8999f, 728.8244f, 1068.7324f, 724.1723f);
  KX_prim_draw_line(1076.4601f, 731.9123f, 1077.6951f, 727.0672f);
  KX_prim_draw_line(1086.3319f, 733.7776f, 1086.9499f, 728.8159f);
  // Two 40-long lines, one 30 above and one 36 below the centre, plus a 4-long stub rising from
  // the upper one.
  KX_prim_draw_line(1076.22f, 684.391f, 1116.22f, 684.391f);
  KX_prim_draw_line(1076.22f, 618.391f, 1116.22f, 618.391f);
  KX_prim_draw_line(1096.22f, 684.391f, 1096.22f, 688.391f);
  KX_select_font(font(1), 0);
  // Numerals are drawn at 0.9: "4" at (1254.5456, 665.3389) lands at (1129.09, 598.81). "ALT" uses
  // 0.6 and lands at (1057.10, 664.82).
  KX_prim_push_scale(0.9f, 0.9f);
  KX_draw_text(1254.5456f, 665.3389f, "4");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.9f, 0.9f);
  KX_draw_text(1214.0308f, 652.253f, "5");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.6f, 0.6f);
  KX_draw_text(1761.8345f, 1108.0256f, "ALT");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.9f, 0.9f);
  KX_draw_text(1214.2712f, 790.0305f, "O");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.9f, 0.9f);
  KX_draw_text(1173.5619f, 665.4802f, "6");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.9f, 0.9f);
  KX_draw_text(1254.7401f, 776.8033f, "1");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.9f, 0.9f);
  KX_draw_text(1279.7053f, 742.3152f, "2");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.9f, 0.9f);
  KX_draw_text(1279.631f, 699.7396f, "3");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.9f, 0.9f);
  KX_draw_text(1148.5967f, 699.9683f, "7");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.9f, 0.9f);
  KX_draw_text(1148.671f, 742.5439f, "8");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.9f, 0.9f);
  KX_draw_text(1173.7565f, 776.9446f, "9");
  KX_prim_pop_matrix();
  KX_set_antialias(0);
  KX_set_pen_linestyle(linestyle(0));
  KX_set_pen_color(color(f, 11));
  // The window at 1180 to 1205 by 530 to 550 holds the altimeter_of3 text, which
  // frame_MAIN_draw_29 places at (1191.50, 539.30).
  KX_prim_draw_rect(1110.0f, 668.0f, 1135.0f, 691.0f);
  KX_prim_draw_rect(1053.0f, 616.0f, 1090.0f, 633.0f);
  KX_prim_draw_rect(1105.0f, 616.0f, 1142.0f, 633.0f);
  KX_prim_draw_rect(1180.0f, 530.0f, 1205.0f, 550.0f);
  KX_prim_draw_rect(1108.0f, 666.0f, 1137.0f, 693.0f);
  KX_set_pen_linestyle(linestyle(0));
  KX_set_pen_color(color(f, 17));
  // Rings in colour index 17 at radius 78 and 4, a radius-3 dot filling the small ring, then an
  // arc of radius 86 from 60 to 120 in colour index 2.
  KX_prim_set_circle_resolution(40);
  KX_prim_draw_circle(1096.22f, 654.391f, 78.0f);
  KX_prim_set_circle_resolution(40);
  KX_prim_draw_circle(1096.22f, 654.391f, 4.0f);
  KX_set_texture(texture(0));
  KX_set_fill_color(color(f, 17));
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(1096.22f, 654.391f, 3.0f);
  KX_set_pen_linestyle(linestyle(0));
  KX_set_pen_color(color(f, 2));
  KX_prim_set_circle_resolution(40);
  KX_prim_draw_arc(1096.22f, 654.391f, 86.0f, 60.0f, 120.0f);
}

// The moving pointer of altimeter_dl1, drawn about its pivot: a 20-long line along +x and the
// seven-point shape p25_0.
void frame_MAIN_draw_25(gnode* node) {
  frame_instance* f = frame_of(node);
  KX_select_layer(layer_of(node));
  KX_set_pen_linestyle(linestyle(0));
  KX_set_pen_color(color(f, 2));
  KX_prim_draw_line(0.0f, 0.0f, 20.0f, 0.0f);
  KX_set_antialias(0);
  KX_set_texture(texture(0));
  KX_set_fill_color(color(f, 2));
  // The count 7 must match the 14 floats of p25_0. The fixed-size forms, such as
  // KX_prim_fill_polygon3, carry the count in their name instead.
  KX_prim_fill_polygon(7, p25_0);
}

// The 21.47 by 19.752 box around the altimeter_of1 window, drawn as four separate lines.
void frame_MAIN_draw_26(gnode* node) {
  frame_instance* f = frame_of(node);
  KX_select_layer(layer_of(node));
  KX_set_pen_linestyle(linestyle(0));
  KX_set_pen_color(color(f, 2));
  KX_prim_draw_line(1111.76f, 669.71f, 1133.23f, 669.71f);
  KX_prim_draw_line(1111.76f, 689.462f, 1133.23f, 689.462f);
  KX_prim_draw_line(1111.76f, 669.71f, 1111.76f, 689.462f);
  KX_prim_draw_line(1133.23f, 669.71f, 1133.23f, 689.462f);
}

// Text of the two four-character altimeter fields, relative to the parent field. Worked example:
// at 0.9, (−20.5, −5.5) becomes (−18.45, −4.95).
void frame_MAIN_draw_27(gnode* node) {
  frame_instance* f = frame_of(node);
  KX_select_layer(layer_of(node));
  KX_set_pen_linestyle(linestyle(0));
  KX_set_pen_color(color(f, 2));
  KX_select_font(font(1), 0);
  KX_prim_push_scale(0.9f, 0.9f);
  KX_draw_text(-20.5f, -5.5f, field_text(node));
  KX_prim_pop_matrix();
}

void frame_MAIN_draw_28(gnode* node) {
  frame_instance* f = frame_of(node);
  KX_select_layer(layer_of(node));
  KX_set_pen_linestyle(linestyle(0));
  KX_set_pen_color(color(f, 2));
  KX_select_font(font(1), 0);
  if (KX_prim_yrange_overlaps_clip(526.6145f, 536.1495f)) {
    KX_prim_push_scale(0.8f, 0.8f);
    KX_draw_text(1393.59f, 658.2681f, "OO");
    KX_prim_pop_matrix();
  }
  // Labels are 14.8204 apart after scaling (18.5255 before), with "OO" at both ends of the strip:
  // 674.8185 − 526.6145 = 148.204, ten steps.
  if (KX_prim_yrange_overlaps_clip(674.8185f, 684.3535f)) {
    KX_prim_push_scale(0.8f, 0.8f);
    KX_draw_text(1393.59f, 843.5231f, "OO");
    KX_prim_pop_matrix();
  }
  if (KX_prim_yrange_overlaps_clip(659.9981f, 669.5331f)) {
    KX_prim_push_scale(0.8f, 0.8f);
    KX_draw_text(1393.59f, 824.9976f, "1O");
    KX_prim_pop_matrix();
  }
  if (KX_prim_yrange_overlaps_clip(645.1777f, 654.7127f)) {
    KX_prim_push_scale(0.8f, 0.8f);
    KX_draw_text(1393.59f, 806.4721f, "2O");
    KX_prim_pop_matrix();
  }
  if (KX_prim_yrange_overlaps_clip(630.3573f, 639.8923f)) {
    KX_prim_push_scale(0.8f, 0.8f);
    KX_draw_text(1393.59f, 787.9466f, "3O");
    KX_prim_pop_matrix();
  }
  if (KX_prim_yrange_overlaps_clip(615.5369f, 625.0719f)) {
    KX_prim_push_scale(0.8f, 0.8f);
    KX_draw_text(1393.59f, 769.4211f, "4O");
    KX_prim_pop_matrix();
  }
  if (KX_prim_yrange_overlaps_clip(600.7165f, 610.2515f)) {
    KX_prim_push_scale(0.8f, 0.8f);
    KX_draw_text(1393.59f, 750.8956f, "5O");
    KX_prim_pop_matrix();
  }
  if (KX_prim_yrange_overlaps_clip(585.8961f, 595.4311f)) {
    KX_prim_push_scale(0.8f, 0.8f);
    KX_draw_text(1393.59f, 732.3701f, "6O");
    KX_prim_pop_matrix();
  }
  if (KX_prim_yrange_overlaps_clip(571.0757f, 580.6107f)) {
    KX_prim_push_scale(0.8f, 0.8f);
    KX_draw_text(1393.59f, 713.8446f, "7O");
    KX_prim_pop_matrix();
  }
  if (KX_prim_yrange_overlaps_clip(556.2553f, 565.7903f)) {
    KX_prim_push_scale(0.8f, 0.8f);
    KX_draw_text(1393.59f, 695.3191f, "8O");
    KX_prim_pop_matrix();
  }
  if (KX_prim_yrange_overlaps_clip(541.4349f, 550.9699f)) {
    KX_prim_push_scale(0.8f, 0.8f);
    KX_draw_text(1393.59f, 676.7936f, "9O");
    KX_prim_pop_matrix();
  }
}

// Text of altimeter_of3, placed in panel coordinates rather than relative to the field. Worked
// example: at 1.89 by 0.63, (630.425, 856.036) becomes (1191.50, 539.30), inside the window that
// frame_MAIN_draw_24 outlines.
void frame_MAIN_draw_29(gnode* node) {
  frame_instance* f = frame_of(node);
  KX_select_layer(layer_of(node));
  KX_set_pen_linestyle(linestyle(0));
  KX_set_pen_color(color(f, 2));
  KX_select_font(font(1), 0);
  KX_prim_push_scale(1.89f, 0.63f);
  KX_draw_text(630.425f, 856.036f, field_text(node));
  KX_prim_pop_matrix();
}

// A 2 by 6 mark from 78 to 84 above the altimeter centre.
void frame_MAIN_draw_30(gnode* node) {
  frame_instance* f = frame_of(node);
  KX_select_layer(layer_of(node));
  KX_set_antialias(0);
  KX_set_texture(texture(0));
  KX_set_fill_color(color(f, 2));
  KX_prim_fill_rect(1095.22f, 732.391f, 1097.22f, 738.391f);
}

// The fixed DME face: the octagon, two 80 by 27 windows inside a 176 by 35 outline, and eight
// 8-long marks at 45-degree steps starting at radius 80 around (383.765, 358.672). On a diagonal,
// 80 / √2 = 56.5685, which gives 440.3335.
void frame_MAIN_draw_31(gnode* node) {
  frame_instance* f = frame_of(node);
  KX_select_layer(layer_of(node));
  KX_set_antialias(0);
  KX_set_texture(texture(0));
  KX_set_fill_color(color(f, 0));
  KX_prim_fill_polygon8(p31_0);
  KX_set_pen_linestyle(linestyle(0));
  KX_set_pen_color(color(f, 2));
  KX_prim_draw_rect(300.0f, 455.0f, 380.0f, 482.0f);
  KX_prim_draw_rect(388.0f, 455.0f, 468.0f, 482.0f);
  KX_prim_draw_rect(296.0f, 451.0f, 472.0f, 486.0f);
  KX_set_antialias(1);
  KX_set_pen_linestyle(linestyle(0));
  KX_set_pen_color(color(f, 2));
  KX_prim_draw_line(463.765f, 358.672f, 471.765f, 358.672f);
  KX_prim_draw_line(440.3335f, 415.2405f, 445.9904f, 420.8974f);
  KX_prim_draw_line(383.765f, 438.672f, 383.765f, 446.672f);
  KX_prim_draw_line(327.1965f, 415.2405f, 321.5396f, 420.8974f);
  KX_prim_draw_line(303.765f, 358.672f, 295.765f, 358.672f);
  KX_prim_draw_line(327.1965f, 302.1035f, 321.5396f, 296.4466f);
  KX_prim_draw_line(383.765f, 278.672f, 383.765f, 270.672f);
  KX_prim_draw_line(440.3335f, 302.1035f, 445.9904f, 296.4466f);
}

// Value for value the same drawing as frame_MAIN_draw_2. ADF_dl3 and dme_dl3 are also bound to the
// same member with the same scale and offset.
void frame_MAIN_draw_32(gnode* node) {
  frame_instance* f = frame_of(node);
  KX_select_layer(layer_of(node));
  KX_set_pen_linestyle(linestyle(0));
  KX_set_pen_color(color(f, 2));
  KX_prim_set_circle_resolution(40);
  KX_prim_draw_circle(0.0f, 0.0f, 69.942f);
  KX_prim_draw_line(69.942f, 0.0f, 56.242f, 0.0f);
  KX_prim_draw_line(69.6758f, 6.0958f, 61.2082f, 5.355f);
  KX_prim_draw_line(68.8794f, 12.1453f, 59.0313f, 10.4088f);
  KX_prim_draw_line(67.5588f, 18.1023f, 59.3484f, 15.9024f);
  KX_prim_draw_line(65.724f, 23.9216f, 56.3271f, 20.5014f);
  KX_prim_draw_line(63.389f, 29.5588f, 55.6854f, 25.9665f);
  KX_prim_draw_line(60.5715f, 34.971f, 48.707f, 28.121f);
  KX_prim_draw_line(57.2931f, 40.1171f, 50.3303f, 35.2417f);
  KX_prim_draw_line(53.5787f, 44.9579f, 45.9182f, 38.53f);
  KX_prim_draw_line(49.4565f, 49.4565f, 43.4461f, 43.4461f);
  KX_prim_draw_line(44.9579f, 53.5787f, 38.53f, 45.9182f);
  KX_prim_draw_line(40.1171f, 57.2931f, 35.2417f, 50.3303f);
  KX_prim_draw_line(34.971f, 60.5715f, 28.121f, 48.707f);
  KX_prim_draw_line(29.5588f, 63.389f, 25.9665f, 55.6854f);
  KX_prim_draw_line(23.9216f, 65.724f, 20.5014f, 56.3271f);
  KX_prim_draw_line(18.1023f, 67.5588f, 15.9024f, 59.3484f);
  KX_prim_draw_line(12.1453f, 68.8794f, 10.4088f, 59.0313f);
  KX_prim_draw_line(6.0958f, 69.6758f, 5.355f, 61.2082f);
  KX_prim_draw_line(0.0f, 69.942f, 0.0f, 56.242f);
  KX_prim_draw_line(-6.0958f, 69.6758f, -5.355f, 61.2082f);
  KX_prim_draw_line(-12.1453f, 68.8794f, -10.4088f, 59.0313f);
  KX_prim_draw_line(-18.1023f, 67.5588f, -15.9024f, 59.3484f);
  KX_prim_draw_line(-23.9216f, 65.724f, -20.5014f, 56.3271f);
  KX_prim_draw_line(-29.5588f, 63.389f, -25.9665f, 55.6854f);
  KX_prim_draw_line(-34.971f, 60.5715f, -28.121f, 48.707f);
  KX_prim_draw_line(-40.1171f, 57.2931f, -35.2417f, 50.3303f);
  KX_prim_draw_line(-44.9579f, 53.5787f, -38.53f, 45.9182f);
  KX_prim_draw_line(-49.4565f, 49.4565f, -43.4461f, 43.4461f);
  KX_prim_draw_line(-53.5787f, 44.9579f, -45.9182f, 38.53f);
  KX_prim_draw_line(-57.2931f, 40.1171f, -50.3303f, 35.2417f);
  KX_prim_draw_line(-60.5715f, 34.971f, -48.707f, 28.121f);
  KX_prim_draw_line(-63.389f, 29.5588f, -55.6854f, 25.9665f);
  KX_prim_draw_line(-65.724f, 23.9216f, -56.3271f, 20.5014f);
  KX_prim_draw_line(-67.5588f, 18.1023f, -59.3484f, 15.9024f);
  KX_prim_draw_line(-68.8794f, 12.1453f, -59.0313f, 10.4088f);
  KX_prim_draw_line(-69.6758f, 6.0958f, -61.2082f, 5.355f);
  KX_prim_draw_line(-69.942f, 0.0f, -56.242f, 0.0f);
  KX_prim_draw_line(-69.6758f, -6.0958f, -61.2082f, -5.355f);
  KX_prim_draw_line(-68.8794f, -12.1453f, -59.0313f, -10.4088f);
  KX_prim_draw_line(-67.5588f, -18.1023f, -59.3484f, -15.9024f);
  KX_prim_draw_line(-65.724f, -23.9216f, -56.3271f, -20.5014f);
  KX_prim_draw_line(-63.389f, -29.5588f, -55.6854f, -25.9665f);
  KX_prim_draw_line(-60.5715f, -34.971f, -48.707f, -28.121f);
  KX_prim_draw_line(-57.2931f, -40.1171f, -50.3303f, -35.2417f);
  KX_prim_draw_line(-53.5787f, -44.9579f, -45.9182f, -38.53f);
  KX_prim_draw_line(-49.4565f, -49.4565f, -43.4461f, -43.4461f);
  KX_prim_draw_line(-44.9579f, -53.5787f, -38.53f, -45.9182f);
  KX_prim_draw_line(-40.1171f, -57.2931f, -35.2417f, -50.3303f);
  KX_prim_draw_line(-34.971f, -60.5715f, -28.121f, -48.707f);
  KX_prim_draw_line(-29.5588f, -63.389f, -25.9665f, -55.6854f);
  KX_prim_draw_line(-23.9216f, -65.724f, -20.5014f, -56.3271f);
  KX_prim_draw_line(-18.1023f, -67.5588f, -15.9024f, -59.3484f);
  KX_prim_draw_line(-12.1453f, -68.8794f, -10.4088f, -59.0313f);
  KX_prim_draw_line(-6.0958f, -69.6758f, -5.355f, -61.2082f);
  KX_prim_draw_line(0.0f, -69.942f, 0.0f, -56.242f);
  KX_prim_draw_line(6.0958f, -69.6758f, 5.355f, -61.2082f);
  KX_prim_draw_line(12.1453f, -68.8794f, 10.4088f, -59.0313f);
  KX_prim_draw_line(18.1023f, -67.5588f, 15.9024f, -59.3484f);
  KX_prim_draw_line(23.9216f, -65.724f, 20.5014f, -56.3271f);
  KX_prim_draw_line(29.5588f, -63.389f, 25.9665f, -55.6854f);
  KX_prim_draw_line(34.971f, -60.5715f, 28.121f, -48.707f);
  KX_prim_draw_line(40.1171f, -57.2931f, 35.2417f, -50.3303f);
  KX_prim_draw_line(44.9579f, -53.5787f, 38.53f, -45.9182f);
  KX_prim_draw_line(49.4565f, -49.4565f, 43.4461f, -43.4461f);
  KX_prim_draw_line(53.5787f, -44.9579f, 45.9182f, -38.53f);
  KX_prim_draw_line(57.2931f, -40.1171f, 50.3303f, -35.2417f);
  KX_prim_draw_line(60.5715f, -34.971f, 48.707f, -28.121f);
  KX_prim_draw_line(63.389f, -29.5588f, 55.6854f, -25.9665f);
  KX_prim_draw_line(65.724f, -23.9216f, 56.3271f, -20.5014f);
  KX_prim_draw_line(67.5588f, -18.1023f, 59.3484f, -15.9024f);
  KX_prim_draw_line(68.8794f, -12.1453f, 59.0313f, -10.4088f);
  KX_prim_draw_line(69.6758f, -6.0958f, 61.2082f, -5.355f);
  KX_select_font(font(1), 0);
  KX_prim_push_scale(0.6f, 0.6f);
  KX_draw_text(-9.535f, 68.8721f, "33");
  KX_prim_restore_rotate(3300);
  KX_draw_text(-3.8712f, 41.3232f, "N");
  KX_prim_restore_rotate(3000);
  KX_prim_scale(0.6f, 0.6f);
  KX_draw_text(-3.8712f, 68.8721f, "3");
  KX_prim_restore_rotate(2700);
  KX_prim_scale(0.6f, 0.6f);
  KX_draw_text(-3.8712f, 68.8721f, "6");
  KX_prim_restore_rotate(2400);
  KX_draw_text(-3.8712f, 41.3232f, "E");
  KX_prim_restore_rotate(2100);
  KX_prim_scale(0.6f, 0.6f);
  KX_draw_text(-9.535f, 68.8721f, "12");
  KX_prim_restore_rotate(1800);
  KX_prim_scale(0.6f, 0.6f);
  KX_draw_text(-9.535f, 68.8721f, "15");
  KX_prim_restore_rotate(1500);
  KX_draw_text(-3.8712f, 41.3232f, "S");
  KX_prim_restore_rotate(1200);
  KX_prim_scale(0.6f, 0.6f);
  KX_draw_text(-9.535f, 68.8721f, "21");
  KX_prim_restore_rotate(900);
  KX_prim_scale(0.6f, 0.6f);
  KX_draw_text(-9.535f, 68.8721f, "24");
  KX_prim_restore_rotate(600);
  KX_draw_text(-3.8712f, 41.3232f, "W");
  KX_prim_restore_rotate(300);
  KX_prim_scale(0.6f, 0.6f);
  KX_draw_text(-9.535f, 68.8721f, "30");
  KX_prim_pop_matrix();
}

// The ADF marks of frame_MAIN_draw_3 moved to the DME centre, plus two 30 by 20 outlines and the 4
// by 8 bar from 82 to 90 above the centre.
void frame_MAIN_draw_33(gnode* node) {
  frame_instance* f = frame_of(node);
  KX_select_layer(layer_of(node));
  KX_set_antialias(0);
  KX_set_texture(texture(0));
  KX_set_fill_color(color(f, 2));
  KX_prim_fill_polygon3(p33_0);
  KX_prim_fill_polygon3(p33_1);
  KX_prim_fill_polygon3(p33_2);
  KX_prim_fill_polygon3(p33_3);
  KX_prim_fill_polygon3(p33_4);
  KX_prim_fill_polygon3(p33_5);
  KX_prim_fill_polygon3(p33_6);
  KX_prim_fill_polygon3(p33_7);
  KX_set_pen_linestyle(linestyle(0));
  KX_set_pen_color(color(f, 2));
  KX_prim_draw_polygon4(p33_8);
  KX_prim_draw_polygon4(p33_9);
  KX_set_texture(texture(0));
  KX_set_fill_color(color(f, 2));
  KX_prim_fill_rect(381.765f, 440.672f, 385.765f, 448.672f);
}

// The same as frame_MAIN_draw_4, for dme_dl2, including the line drawn before antialiasing is set.
void frame_MAIN_draw_34(gnode* node) {
  frame_instance* f = frame_of(node);
  KX_select_layer(layer_of(node));
  KX_set_pen_linestyle(linestyle(0));
  KX_set_pen_color(color(f, 22));
  KX_prim_draw_line(-40.0f, 0.0f, 40.0f, 0.0f);
  KX_set_antialias(0);
  KX_set_texture(texture(0));
  KX_set_fill_color(color(f, 22));
  KX_prim_fill_polygon4(p34_0);
  KX_prim_fill_polygon3(p34_1);
}

// The same as frame_MAIN_draw_5, for dme_dl1.
void frame_MAIN_draw_35(gnode* node) {
  frame_instance* f = frame_of(node);
  KX_select_layer(layer_of(node));
  KX_set_antialias(0);
  KX_set_texture(texture(0));
  KX_set_fill_color(color(f, 2));
  KX_prim_fill_polygon3(p35_0);
  KX_prim_fill_polygon3(p35_1);
  KX_set_pen_linestyle(linestyle(0));
  KX_set_pen_color(color(f, 2));
  KX_prim_draw_polygon5(p35_2);
}

// The fixed DME lettering, two 44 by 34 outlines and the hub. Here the radius-5 fill comes before
// the radius-7 outline, the reverse of the ADF hub, so the outline is drawn last.
void frame_MAIN_draw_36(gnode* node) {
  frame_instance* f = frame_of(node);
  KX_select_layer(layer_of(node));
  KX_set_pen_linestyle(linestyle(0));
  KX_set_pen_color(color(f, 2));
  KX_select_font(font(1), 0);
  KX_prim_push_scale(0.7f, 0.7f);
  // At 0.7 the letters step 17.1428, which is 12 after scaling; "R" lands at (302.29, 275.83).
  KX_draw_text(431.8431f, 394.0406f, "R");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.7f, 0.7f);
  KX_draw_text(448.9859f, 394.0406f, "V");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.7f, 0.7f);
  KX_draw_text(466.1288f, 394.0406f, "O");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.6f, 0.6f);
  KX_draw_text(540.1403f, 734.0406f, "DME-1");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.6f, 0.6f);
  KX_draw_text(686.807f, 734.0406f, "DME-2");
  KX_prim_pop_matrix();
  KX_set_antialias(0);
  KX_set_pen_linestyle(linestyle(0));
  KX_set_pen_color(color(f, 0));
  KX_prim_draw_rect(286.0f, 262.0f, 330.0f, 296.0f);
  KX_prim_draw_rect(437.0f, 262.0f, 481.0f, 296.0f);
  KX_set_texture(texture(0));
  KX_set_fill_color(color(f, 2));
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(383.765f, 358.672f, 5.0f);
  KX_set_pen_linestyle(linestyle(0));
  KX_set_pen_color(color(f, 0));
  KX_prim_set_circle_resolution(40);
  KX_prim_draw_circle(383.765f, 358.672f, 7.0f);
}

// Text of the two DME fields, relative to the parent field, in font 2 with no scale, starting at
// (−27, −6.5).
void frame_MAIN_draw_37(gnode* node) {
  frame_instance* f = frame_of(node);
  KX_select_layer(layer_of(node));
  KX_set_pen_linestyle(linestyle(0));
  KX_set_pen_color(color(f, 2));
  KX_select_font(font(2), 0);
  KX_draw_text(-27.0f, -6.5f, field_text(node));
}

// The fixed HSI rose around (666.51, 363.196): twelve marks 30 degrees apart from radius 100 to
// 112, two rows of five dots, windows, corner triangles and screws, labels, the centre chevrons
// and hexagon, and finally the radius-118 ring.
void frame_MAIN_draw_38(gnode* node) {
  frame_instance* f = frame_of(node);
  KX_select_layer(layer_of(node));
  KX_set_pen_linestyle(linestyle(0));
  KX_set_pen_color(color(f, 2));
  // The first mark runs from 766.51 to 778.51, 100 to 112 right of the centre. The 30-degree mark
  // starts at 753.1125 = 666.51 + 100 cos 30°.
  KX_prim_draw_line(766.51f, 363.196f, 778.51f, 363.196f);
  KX_prim_draw_line(753.1125f, 413.196f, 763.5048f, 419.196f);
  KX_prim_draw_line(716.51f, 449.7985f, 722.51f, 460.1908f);
  KX_prim_draw_line(666.51f, 463.196f, 666.51f, 475.196f);
  KX_prim_draw_line(616.51f, 449.7985f, 610.51f, 460.1908f);
  KX_prim_draw_line(579.9075f, 413.196f, 569.5152f, 419.196f);
  KX_prim_draw_line(566.51f, 363.196f, 554.51f, 363.196f);
  KX_prim_draw_line(579.9075f, 313.196f, 569.5152f, 307.196f);
  KX_prim_draw_line(616.51f, 276.5935f, 610.51f, 266.2012f);
  KX_prim_draw_line(666.51f, 263.196f, 666.51f, 251.196f);
  KX_prim_draw_line(716.51f, 276.5935f, 722.51f, 266.2012f);
  KX_prim_draw_line(753.1125f, 313.196f, 763.5048f, 307.196f);
  // Five 6-long dots, 20 apart from x 626.51 to 706.51. One row sits above the centre starting at
  // 368.196, and it is mirrored below, ending at 358.196.
  KX_prim_draw_line(626.51f, 368.196f, 626.51f, 374.196f);
  KX_prim_draw_line(646.51f, 368.196f, 646.51f, 374.196f);
  KX_prim_draw_line(666.51f, 368.196f, 666.51f, 374.196f);
  KX_prim_draw_line(686.51f, 368.196f, 686.51f, 374.196f);
  KX_prim_draw_line(706.51f, 368.196f, 706.51f, 374.196f);
  KX_prim_draw_line(626.51f, 352.196f, 626.51f, 358.196f);
  KX_prim_draw_line(646.51f, 352.196f, 646.51f, 358.196f);
  KX_prim_draw_line(666.51f, 352.196f, 666.51f, 358.196f);
  KX_prim_draw_line(686.51f, 352.196f, 686.51f, 358.196f);
  KX_prim_draw_line(706.51f, 352.196f, 706.51f, 358.196f);
  KX_set_antialias(0);
  KX_set_pen_linestyle(linestyle(0));
  KX_set_pen_color(color(f, 2));
  KX_prim_draw_rect(560.0f, 470.0f, 625.0f, 497.0f);
  KX_prim_draw_rect(712.0f, 470.0f, 780.0f, 497.0f);
  KX_prim_draw_rect(760.0f, 240.0f, 798.0f, 262.0f);
  KX_prim_draw_rect(560.0f, 240.0f, 598.0f, 262.0f);
  KX_set_texture(texture(0));
  KX_set_fill_color(color(f, 2));
  KX_prim_fill_polygon3(p38_0);
  KX_prim_fill_polygon3(p38_1);
  KX_prim_fill_polygon3(p38_2);
  KX_prim_fill_polygon3(p38_3);
  KX_set_texture(texture(0));
  KX_set_fill_color(color(f, 0));
  KX_prim_set_circle_resolution(40);
  // Screws at x 548 and 788 and y 248 and 488, the corners of a 240 square.
  KX_prim_fill_circle(548.0f, 248.0f, 4.0f);
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(788.0f, 248.0f, 4.0f);
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(548.0f, 488.0f, 4.0f);
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(788.0f, 488.0f, 4.0f);
  KX_set_antialias(1);
  KX_set_pen_linestyle(linestyle(0));
  KX_set_pen_color(color(f, 2));
  KX_select_font(font(1), 0);
  // At 0.6, "MAG" at (1283.1345, 412.374) lands at (769.88, 247.42), inside the 760 to 798 by 240
  // to 262 window.
  KX_prim_push_scale(0.6f, 0.6f);
  KX_draw_text(960.9736f, 760.7073f, "MILES");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.6f, 0.6f);
  KX_draw_text(1228.1345f, 760.7073f, "SEC");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.6f, 0.6f);
  KX_draw_text(1283.1345f, 412.374f, "MAG");
  KX_prim_pop_matrix();
  // The chevrons are drawn with the pen, and with antialiasing still on from the labels. The
  // hexagon after them switches antialiasing off.
  KX_prim_draw_polyline3(p38_4);
  KX_prim_draw_polyline3(p38_5);
  KX_set_antialias(0);
  KX_set_texture(texture(0));
  KX_set_fill_color(color(f, 2));
  KX_prim_fill_polygon6(p38_6);
  KX_set_pen_linestyle(linestyle(0));
  KX_set_pen_color(color(f, 0));
  KX_prim_set_circle_resolution(40);
  KX_prim_draw_circle(666.51f, 363.196f, 118.0f);
}

// The moving card of hsi_dl2, drawn about its pivot. It uses the tick pattern of frame_MAIN_draw_2
// on a radius-92 ring, with ticks ending at 78.3, 82 and 83.5 for lengths 13.7, 10 and 8.5.
void frame_MAIN_draw_39(gnode* node) {
  frame_instance* f = frame_of(node);
  KX_select_layer(layer_of(node));
  KX_set_pen_linestyle(linestyle(0));
  KX_set_pen_color(color(f, 2));
  KX_prim_set_circle_resolution(40);
  KX_prim_draw_circle(0.0f, 0.0f, 92.0f);
  KX_prim_draw_line(92.0f, 0.0f, 78.3f, 0.0f);
  KX_prim_draw_line(91.6499f, 8.0183f, 83.1823f, 7.2775f);
  KX_prim_draw_line(90.6023f, 15.9756f, 80.7542f, 14.2392f);
  KX_prim_draw_line(88.8652f, 23.8114f, 80.6548f, 21.6114f);
  KX_prim_draw_line(86.4517f, 31.4659f, 77.0548f, 28.0457f);
  KX_prim_draw_line(83.3803f, 38.8809f, 75.6767f, 35.2886f);
  KX_prim_draw_line(79.6743f, 46.0f, 67.8098f, 39.15f);
  KX_prim_draw_line(75.362f, 52.769f, 68.3992f, 47.8936f);
  KX_prim_draw_line(70.4761f, 59.1365f, 62.8156f, 52.7086f);
  KX_prim_draw_line(65.0538f, 65.0538f, 59.0434f, 59.0434f);
  KX_prim_draw_line(59.1365f, 70.4761f, 52.7086f, 62.8156f);
  KX_prim_draw_line(52.769f, 75.362f, 47.8936f, 68.3992f);
  KX_prim_draw_line(46.0f, 79.6743f, 39.15f, 67.8098f);
  KX_prim_draw_line(38.8809f, 83.3803f, 35.2886f, 75.6767f);
  KX_prim_draw_line(31.4659f, 86.4517f, 28.0457f, 77.0548f);
  KX_prim_draw_line(23.8114f, 88.8652f, 21.6114f, 80.6548f);
  KX_prim_draw_line(15.9756f, 90.6023f, 14.2392f, 80.7542f);
  KX_prim_draw_line(8.0183f, 91.6499f, 7.2775f, 83.1823f);
  KX_prim_draw_line(0.0f, 92.0f, 0.0f, 78.3f);
  KX_prim_draw_line(-8.0183f, 91.6499f, -7.2775f, 83.1823f);
  KX_prim_draw_line(-15.9756f, 90.6023f, -14.2392f, 80.7542f);
  KX_prim_draw_line(-23.8114f, 88.8652f, -21.6114f, 80.6548f);
  KX_prim_draw_line(-31.4659f, 86.4517f, -28.0457f, 77.0548f);
  KX_prim_draw_line(-38.8809f, 83.3803f, -35.2886f, 75.6767f);
  KX_prim_draw_line(-46.0f, 79.6743f, -39.15f, 67.8098f);
  KX_prim_draw_line(-52.769f, 75.362f, -47.8936f, 68.3992f);
  KX_prim_draw_line(-59.1365f, 70.4761f, -52.7086f, 62.8156f);
  KX_prim_draw_line(-65.0538f, 65.0538f, -59.0434f, 59.0434f);
  KX_prim_draw_line(-70.4761f, 59.1365f, -62.8156f, 52.7086f);
  KX_prim_draw_line(-75.362f, 52.769f, -68.3992f, 47.8936f);
  KX_prim_draw_line(-79.6743f, 46.0f, -67.8098f, 39.15f);
  KX_prim_draw_line(-83.3803f, 38.8809f, -75.6767f, 35.2886f);
  KX_prim_draw_line(-86.4517f, 31.4659f, -77.0548f, 28.0457f);
  KX_prim_draw_line(-88.8652f, 23.8114f, -80.6548f, 21.6114f);
  KX_prim_draw_line(-90.6023f, 15.9756f, -80.7542f, 14.2392f);
  KX_prim_draw_line(-91.6499f, 8.0183f, -83.1823f, 7.2775f);
  KX_prim_draw_line(-92.0f, 0.0f, -78.3f, 0.0f);
  KX_prim_draw_line(-91.6499f, -8.0183f, -83.1823f, -7.2775f);
  KX_prim_draw_line(-90.6023f, -15.9756f, -80.7542f, -14.2392f);
  KX_prim_draw_line(-88.8652f, -23.8114f, -80.6548f, -21.6114f);
  KX_prim_draw_line(-86.4517f, -31.4659f, -77.0548f, -28.0457f);
  KX_prim_draw_line(-83.3803f, -38.8809f, -75.6767f, -35.2886f);
  KX_prim_draw_line(-79.6743f, -46.0f, -67.8098f, -39.15f);
  KX_prim_draw_line(-75.362f, -52.769f, -68.3992f, -47.8936f);
  KX_prim_draw_line(-70.4761f, -59.1365f, -62.8156f, -52.7086f);
  KX_prim_draw_line(-65.0538f, -65.0538f, -59.0434f, -59.0434f);
  KX_prim_draw_line(-59.1365f, -70.4761f, -52.7086f, -62.8156f);
  KX_prim_draw_line(-52.769f, -75.362f, -47.8936f, -68.3992f);
  KX_prim_draw_line(-46.0f, -79.6743f, -39.15f, -67.8098f);
  KX_prim_draw_line(-38.8809f, -83.3803f, -35.2886f, -75.6767f);
  KX_prim_draw_line(-31.4659f, -86.4517f, -28.0457f, -77.0548f);
  KX_prim_draw_line(-23.8114f, -88.8652f, -21.6114f, -80.6548f);
  KX_prim_draw_line(-15.9756f, -90.6023f, -14.2392f, -80.7542f);
  KX_prim_draw_line(-8.0183f, -91.6499f, -7.2775f, -83.1823f);
  KX_prim_draw_line(0.0f, -92.0f, 0.0f, -78.3f);
  KX_prim_draw_line(8.0183f, -91.6499f, 7.2775f, -83.1823f);
  KX_prim_draw_line(15.9756f, -90.6023f, 14.2392f, -80.7542f);
  KX_prim_draw_line(23.8114f, -88.8652f, 21.6114f, -80.6548f);
  KX_prim_draw_line(31.4659f, -86.4517f, 28.0457f, -77.0548f);
  KX_prim_draw_line(38.8809f, -83.3803f, 35.2886f, -75.6767f);
  KX_prim_draw_line(46.0f, -79.6743f, 39.15f, -67.8098f);
  KX_prim_draw_line(52.769f, -75.362f, 47.8936f, -68.3992f);
  KX_prim_draw_line(59.1365f, -70.4761f, 52.7086f, -62.8156f);
  KX_prim_draw_line(65.0538f, -65.0538f, 59.0434f, -59.0434f);
  KX_prim_draw_line(70.4761f, -59.1365f, 62.8156f, -52.7086f);
  KX_prim_draw_line(75.362f, -52.769f, 68.3992f, -47.8936f);
  KX_prim_draw_line(79.6743f, -46.0f, 67.8098f, -39.15f);
  KX_prim_draw_line(83.3803f, -38.8809f, 75.6767f, -35.2886f);
  KX_prim_draw_line(86.4517f, -31.4659f, 77.0548f, -28.0457f);
  KX_prim_draw_line(88.8652f, -23.8114f, 80.6548f, -21.6114f);
  KX_prim_draw_line(90.6023f, -15.9756f, 80.7542f, -14.2392f);
  KX_prim_draw_line(91.6499f, -8.0183f, 83.1823f, -7.2775f);
  KX_select_font(font(1), 0);
  KX_prim_push_scale(0.6f, 0.6f);
  // Numbers start at 105.6354 before the 0.6 scale, which is 63.38 after, the same radius at which
  // the letters are drawn unscaled.
  KX_draw_text(-9.535f, 105.6354f, "33");
  KX_prim_restore_rotate(3300);
  KX_draw_text(-3.8712f, 63.3812f, "N");
  KX_prim_restore_rotate(3000);
  KX_prim_scale(0.6f, 0.6f);
  KX_draw_text(-3.8712f, 105.6354f, "3");
  KX_prim_restore_rotate(2700);
  KX_prim_scale(0.6f, 0.6f);
  KX_draw_text(-3.8712f, 105.6354f, "6");
  KX_prim_restore_rotate(2400);
  KX_draw_text(-3.8712f, 63.3812f, "E");
  KX_prim_restore_rotate(2100);
  KX_prim_scale(0.6f, 0.6f);
  KX_draw_text(-9.535f, 105.6354f, "12");
  KX_prim_restore_rotate(1800);
  KX_prim_scale(0.6f, 0.6f);
  KX_draw_text(-9.535f, 105.6354f, "15");
  KX_prim_restore_rotate(1500);
  KX_draw_text(-3.8712f, 63.3812f, "S");
  KX_prim_restore_rotate(1200);
  KX_prim_scale(0.6f, 0.6f);
  KX_draw_text(-9.535f, 105.6354f, "21");
  KX_prim_restore_rotate(900);
  KX_prim_scale(0.6f, 0.6f);
  KX_draw_text(-9.535f, 105.6354f, "24");
  KX_prim_restore_rotate(600);
  KX_draw_text(-3.8712f, 63.3812f, "W");
  KX_prim_restore_rotate(300);
  KX_prim_scale(0.6f, 0.6f);
  KX_draw_text(-9.535f, 105.6354f, "30");
  // The pop has to come before the circles; otherwise they would be drawn under the label matrix,
  // scaled and turned.
  KX_prim_pop_matrix();
  KX_set_antialias(0);
  KX_set_pen_linestyle(linestyle(0));
  KX_set_pen_color(color(f, 2));
  KX_prim_set_circle_resolution(40);
  // Rings at radius 60, 40 and 20, and four radius-2 dots at radius 50 on the axes.
  KX_prim_draw_circle(0.0f, 0.0f, 60.0f);
  KX_prim_set_circle_resolution(40);
  KX_prim_draw_circle(0.0f, 0.0f, 40.0f);
  KX_prim_set_circle_resolution(40);
  KX_prim_draw_circle(0.0f, 0.0f, 20.0f);
  KX_set_texture(texture(0));
  KX_set_fill_color(color(f, 2));
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(50.0f, 0.0f, 2.0f);
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(0.0f, 50.0f, 2.0f);
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(-50.0f, 0.0f, 2.0f);
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(0.0f, -50.0f, 2.0f);
}

// Part of hsi_dl1's moving node: the outline of the course-pointer head, local to the dial.
void frame_MAIN_draw_40(gnode* node) {
  frame_instance* f = frame_of(node);
  KX_select_layer(layer_of(node));
  KX_set_antialias(0);
  KX_set_pen_linestyle(linestyle(0));
  KX_set_pen_color(color(f, 2));
  KX_prim_draw_polygon5(p40_0);
}

// The moving part of hsi_sc1, which sits inside hsi_dl1's moving node. Its 60-long line at y
// 42.003 is therefore local to the turning dial.
void frame_MAIN_draw_41(gnode* node) {
  frame_instance* f = frame_of(node);
  KX_select_layer(layer_of(node));
  KX_set_pen_linestyle(linestyle(2));
  KX_set_pen_color(color(f, 2));
  KX_prim_draw_line(-30.0f, 42.003f, 30.0f, 42.003f);
}

// Also in hsi_dl1's moving node: the two filled pointer halves, a line joining their inner ends
// from −44 to 44 with antialiasing on, and the tail outline with it off.
void frame_MAIN_draw_42(gnode* node) {
  frame_instance* f = frame_of(node);
  KX_select_layer(layer_of(node));
  KX_set_antialias(0);
  KX_set_texture(texture(0));
  KX_set_fill_color(color(f, 2));
  KX_prim_fill_polygon5(p42_0);
  KX_prim_fill_polygon5(p42_1);
  KX_set_antialias(1);
  KX_set_pen_linestyle(linestyle(0));
  KX_set_pen_color(color(f, 2));
  KX_prim_draw_line(-44.0f, 0.0f, 44.0f, 0.0f);
  KX_set_antialias(0);
  KX_set_pen_linestyle(linestyle(0));
  KX_set_pen_color(color(f, 2));
  KX_prim_draw_polygon5(p42_2);
}

// The moving part of hsi_dl3: the triangle p43_0, from radius 100 to 108.457 about the dial's
// pivot.
void frame_MAIN_draw_43(gnode* node) {
  frame_instance* f = frame_of(node);
  KX_select_layer(layer_of(node));
  KX_set_antialias(0);
  KX_set_texture(texture(0));
  KX_set_fill_color(color(f, 2));
  KX_prim_fill_polygon3(p43_0);
}

// The moving part of hsi_sc2, in panel coordinates: the triangle p44_0.
void frame_MAIN_draw_44(gnode* node) {
  frame_instance* f = frame_of(node);
  KX_select_layer(layer_of(node));
  KX_set_antialias(0);
  KX_set_texture(texture(0));
  KX_set_fill_color(color(f, 2));
  KX_prim_fill_polygon3(p44_0);
}

// Text of the two three-character HSI fields, in font 3, relative to the parent field. Worked
// example: at 0.96 by 0.64, (−24, −8) becomes (−23.04, −5.12).
void frame_MAIN_draw_45(gnode* node) {
  frame_instance* f = frame_of(node);
  KX_select_layer(layer_of(node));
  KX_set_pen_linestyle(linestyle(0));
  KX_set_pen_color(color(f, 2));
  KX_select_font(font(3), 0);
  KX_prim_push_scale(0.96f, 0.64f);
  KX_draw_text(-24.0f, -8.0f, field_text(node));
  KX_prim_pop_matrix();
}

void frame_MAIN_draw_46(gnode* node) {
  frame_instance* f = frame_of(node);
  KX_select_layer(layer_of(node));
  KX_set_antialias(0);
  KX_set_pen_linestyle(linestyle(0));
  KX_set_pen_color(color(f, 10));
  KX_prim_set_circle_resolution(40);
  KX_prim_draw_circle(84.5119f, 676.871f, 14.0f);
  KX_set_pen_linestyle(linestyle(0));
  KX_set_pen_color(color(f, 16));
  KX_prim_set_circle_resolution(40);
  KX_prim_draw_circle(84.5119f, 676.871f, 10.0f);
  KX_set_antialias(1);
  KX_set_pen_linestyle(linestyle(0));
  KX_set_pen_color(color(f, 11));
  KX_prim_draw_line(68.5119f, 706.0f, 100.5119f, 706.0f);
  KX_prim_draw_line(68.5119f, 647.0f, 100.5119f, 647.0f);
  KX_set_antialias(0);
  KX_set_texture(texture(0));
  KX_set_fill_color(color(f, 13));
  KX_prim_fill_rect(69.5119f, 642.5f, 99.5119f, 646.0f);
  KX_set_texture(texture(0));
  KX_set_fill_color(color(f, 3));
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(84.5119f, 676.871f, 8.0f);
}

// State node 2 of switch_sw1. It draws the lever running toward +y from the pivot, its cap, a
// radius-5 half-disc from 0 to 180 at the lever's end 706.871, and a radius-4 pivot dot drawn
// last.
void frame_MAIN_draw_47(gnode* node) {
  frame_instance* f = frame_of(node);
  KX_select_layer(layer_of(node));
  KX_set_antialias(0);
  KX_set_texture(texture(0));
  KX_set_fill_color(color(f, 6));
  KX_prim_fill_polygon4(p47_0);
  KX_set_texture(texture(0));
  KX_set_fill_color(color(f, 7));
  KX_prim_fill_polygon4(p47_1);
  KX_prim_fill_polygon4(p47_2);
  KX_set_texture(texture(0));
  KX_set_fill_color(color(f, 3));
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_sector(84.5119f, 706.871f, 5.0f, 0.0f, 180.0f);
  KX_set_texture(texture(0));
  KX_set_fill_color(color(f, 8));
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(84.5119f, 676.871f, 4.0f);
}

// State node 1 of switch_sw1. The lever is drawn from the negated p48_* arrays under a (1, −1)
// scale, so in panel terms it runs from the pivot toward −y: −650.871 flips to 650.871, 26 from
// the pivot like the lever of state 2. The closing pop removes the flip.
void frame_MAIN_draw_48(gnode* node) {
  frame_instance* f = frame_of(node);
  KX_select_layer(layer_of(node));
  KX_prim_push_scale(1.0f, -1.0f);
  KX_set_antialias(0);
  KX_set_texture(texture(0));
  KX_set_fill_color(color(f, 16));
  KX_prim_fill_polygon4(p48_0);
  KX_set_texture(texture(0));
  KX_set_fill_color(color(f, 15));
  KX_prim_fill_polygon4(p48_1);
  KX_prim_fill_polygon4(p48_2);
  KX_set_texture(texture(0));
  KX_set_fill_color(color(f, 12));
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_sector(84.5119f, -646.871f, 5.0f, 180.0f, 360.0f);
  KX_set_texture(texture(0));
  KX_set_fill_color(color(f, 8));
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(84.5119f, -676.871f, 4.0f);
  KX_prim_pop_matrix();
}

// The fixed frame of the altitude tape. It draws an outline, an inner window, and the readout box
// at 880 to 942 by 580 to 606, where frame_MAIN_draw_52 writes alt_of1, then the pointer shapes.
void frame_MAIN_draw_49(gnode* node) {
  frame_instance* f = frame_of(node);
  KX_select_layer(layer_of(node));
  KX_set_antialias(0);
  KX_set_pen_linestyle(linestyle(0));
  KX_set_pen_color(color(f, 0));
  KX_prim_draw_rect(872.758f, 578.287f, 949.022f, 774.287f);
  KX_prim_draw_rect(893.645f, 650.298f, 949.022f, 772.289f);
  KX_prim_draw_rect(880.0f, 580.0f, 942.0f, 606.0f);
  KX_set_texture(texture(0));
  KX_set_fill_color(color(f, 2));
  KX_prim_fill_polygon5(p49_0);
  KX_prim_fill_polygon3(p49_1);
}

// The moving strip of alt_tp1, in panel coordinates. Shapes use the _culled forms of the
// primitives, while labels use an explicit y-range test.
void frame_MAIN_draw_50(gnode* node) {
  frame_instance* f = frame_of(node);
  KX_select_layer(layer_of(node));
  KX_set_antialias(0);
  KX_set_texture(texture(0));
  KX_set_fill_color(color(f, 0));
  KX_prim_fill_rect_culled(893.645f, 372.909f, 949.022f, 731.3f);
  KX_set_antialias(1);
  KX_set_pen_linestyle(linestyle(0));
  KX_set_pen_color(color(f, 2));
  // The left ticks are 3.18391 apart, 101 of them from 711.3 down to 392.909 (318.391 / 100 per
  // step). Every tenth is 14 long, every fifth 9, and the rest 5.
  KX_prim_draw_line_culled(893.645f, 711.3f, 907.645f, 711.3f);
  KX_prim_draw_line_culled(893.645f, 708.1161f, 898.645f, 708.1161f);
  KX_prim_draw_line_culled(893.645f, 704.9322f, 898.645f, 704.9322f);
  KX_prim_draw_line_culled(893.645f, 701.7483f, 898.645f, 701.7483f);
  KX_prim_draw_line_culled(893.645f, 698.5644f, 898.645f, 698.5644f);
  KX_prim_draw_line_culled(893.645f, 695.3804f, 902.645f, 695.3804f);
  KX_prim_draw_line_culled(893.645f, 692.1965f, 898.645f, 692.1965f);
  KX_prim_draw_line_culled(893.645f, 689.0126f, 898.645f, 689.0126f);
  KX_prim_draw_line_culled(893.645f, 685.8287f, 898.645f, 685.8287f);
  KX_prim_draw_line_culled(893.645f, 682.6448f, 898.645f, 682.6448f);
  KX_prim_draw_line_culled(893.645f, 679.4609f, 907.645f, 679.4609f);
  KX_prim_draw_line_culled(893.645f, 676.277f, 898.645f, 676.277f);
  KX_prim_draw_line_culled(893.645f, 673.0931f, 898.645f, 673.0931f);
  KX_prim_draw_line_culled(893.645f, 669.9092f, 898.645f, 669.9092f);
  KX_prim_draw_line_culled(893.645f, 666.7253f, 898.645f, 666.7253f);
  KX_prim_draw_line_culled(893.645f, 663.5413f, 902.645f, 663.5413f);
  KX_prim_draw_line_culled(893.645f, 660.3574f, 898.645f, 660.3574f);
  KX_prim_draw_line_culled(893.645f, 657.1735f, 898.645f, 657.1735f);
  KX_prim_draw_line_culled(893.645f, 653.9896f, 898.645f, 653.9896f);
  KX_prim_draw_line_culled(893.645f, 650.8057f, 898.645f, 650.8057f);
  KX_prim_draw_line_culled(893.645f, 647.6218f, 907.645f, 647.6218f);
  KX_prim_draw_line_culled(893.645f, 644.4379f, 898.645f, 644.4379f);
  KX_prim_draw_line_culled(893.645f, 641.254f, 898.645f, 641.254f);
  KX_prim_draw_line_culled(893.645f, 638.0701f, 898.645f, 638.0701f);
  KX_prim_draw_line_culled(893.645f, 634.8862f, 898.645f, 634.8862f);
  KX_prim_draw_line_culled(893.645f, 631.7022f, 902.645f, 631.7022f);
  KX_prim_draw_line_culled(893.645f, 628.5183f, 898.645f, 628.5183f);
  KX_prim_draw_line_culled(893.645f, 625.3344f, 898.645f, 625.3344f);
  KX_prim_draw_line_culled(893.645f, 622.1505f, 898.645f, 622.1505f);
  KX_prim_draw_line_culled(893.645f, 618.9666f, 898.645f, 618.9666f);
  KX_prim_draw_line_culled(893.645f, 615.7827f, 907.645f, 615.7827f);
  KX_prim_draw_line_culled(893.645f, 612.5988f, 898.645f, 612.5988f);
  KX_prim_draw_line_culled(893.645f, 609.4149f, 898.645f, 609.4149f);
  KX_prim_draw_line_culled(893.645f, 606.231f, 898.645f, 606.231f);
  KX_prim_draw_line_culled(893.645f, 603.0471f, 898.645f, 603.0471f);
  KX_prim_draw_line_culled(893.645f, 599.8631f, 902.645f, 599.8631f);
  KX_prim_draw_line_culled(893.645f, 596.6792f, 898.645f, 596.6792f);
  KX_prim_draw_line_culled(893.645f, 593.4953f, 898.645f, 593.4953f);
  KX_prim_draw_line_culled(893.645f, 590.3114f, 898.645f, 590.3114f);
  KX_prim_draw_line_culled(893.645f, 587.1275f, 898.645f, 587.1275f);
  KX_prim_draw_line_culled(893.645f, 583.9436f, 907.645f, 583.9436f);
  KX_prim_draw_line_culled(893.645f, 580.7597f, 898.645f, 580.7597f);
  KX_prim_draw_line_culled(893.645f, 577.5758f, 898.645f, 577.5758f);
  KX_prim_draw_line_culled(893.645f, 574.3919f, 898.645f, 574.3919f);
  KX_prim_draw_line_culled(893.645f, 571.208f, 898.645f, 571.208f);
  KX_prim_draw_line_culled(893.645f, 568.024f, 902.645f, 568.024f);
  KX_prim_draw_line_culled(893.645f, 564.8401f, 898.645f, 564.8401f);
  KX_prim_draw_line_culled(893.645f, 561.6562f, 898.645f, 561.6562f);
  KX_prim_draw_line_culled(893.645f, 558.4723f, 898.645f, 558.4723f);
  KX_prim_draw_line_culled(893.645f, 555.2884f, 898.645f, 555.2884f);
  KX_prim_draw_line_culled(893.645f, 552.1045f, 907.645f, 552.1045f);
  KX_prim_draw_line_culled(893.645f, 548.9206f, 898.645f, 548.9206f);
  KX_prim_draw_line_culled(893.645f, 545.7367f, 898.645f, 545.7367f);
  KX_prim_draw_line_culled(893.645f, 542.5528f, 898.645f, 542.5528f);
  KX_prim_draw_line_culled(893.645f, 539.3689f, 898.645f, 539.3689f);
  KX_prim_draw_line_culled(893.645f, 536.1849f, 902.645f, 536.1849f);
  KX_prim_draw_line_culled(893.645f, 533.001f, 898.645f, 533.001f);
  KX_prim_draw_line_culled(893.645f, 529.8171f, 898.645f, 529.8171f);
  KX_prim_draw_line_culled(893.645f, 526.6332f, 898.645f, 526.6332f);
  KX_prim_draw_line_culled(893.645f, 523.4493f, 898.645f, 523.4493f);
  KX_prim_draw_line_culled(893.645f, 520.2654f, 907.645f, 520.2654f);
  KX_prim_draw_line_culled(893.645f, 517.0815f, 898.645f, 517.0815f);
  KX_prim_draw_line_culled(893.645f, 513.8976f, 898.645f, 513.8976f);
  KX_prim_draw_line_culled(893.645f, 510.7137f, 898.645f, 510.7137f);
  KX_prim_draw_line_culled(893.645f, 507.5298f, 898.645f, 507.5298f);
  KX_prim_draw_line_culled(893.645f, 504.3458f, 902.645f, 504.3458f);
  KX_prim_draw_line_culled(893.645f, 501.1619f, 898.645f, 501.1619f);
  KX_prim_draw_line_culled(893.645f, 497.978f, 898.645f, 497.978f);
  KX_prim_draw_line_culled(893.645f, 494.7941f, 898.645f, 494.7941f);
  KX_prim_draw_line_culled(893.645f, 491.6102f, 898.645f, 491.6102f);
  KX_prim_draw_line_culled(893.645f, 488.4263f, 907.645f, 488.4263f);
  KX_prim_draw_line_culled(893.645f, 485.2424f, 898.645f, 485.2424f);
  KX_prim_draw_line_culled(893.645f, 482.0585f, 898.645f, 482.0585f);
  KX_prim_draw_line_culled(893.645f, 478.8746f, 898.645f, 478.8746f);
  KX_prim_draw_line_culled(893.645f, 475.6907f, 898.645f, 475.6907f);
  KX_prim_draw_line_culled(893.645f, 472.5068f, 902.645f, 472.5068f);
  KX_prim_draw_line_culled(893.645f, 469.3228f, 898.645f, 469.3228f);
  KX_prim_draw_line_culled(893.645f, 466.1389f, 898.645f, 466.1389f);
  KX_prim_draw_line_culled(893.645f, 462.955f, 898.645f, 462.955f);
  KX_prim_draw_line_culled(893.645f, 459.7711f, 898.645f, 459.7711f);
  KX_prim_draw_line_culled(893.645f, 456.5872f, 907.645f, 456.5872f);
  KX_prim_draw_line_culled(893.645f, 453.4033f, 898.645f, 453.4033f);
  KX_prim_draw_line_culled(893.645f, 450.2194f, 898.645f, 450.2194f);
  KX_prim_draw_line_culled(893.645f, 447.0355f, 898.645f, 447.0355f);
  KX_prim_draw_line_culled(893.645f, 443.8516f, 898.645f, 443.8516f);
  KX_prim_draw_line_culled(893.645f, 440.6676f, 902.645f, 440.6676f);
  KX_prim_draw_line_culled(893.645f, 437.4837f, 898.645f, 437.4837f);
  KX_prim_draw_line_culled(893.645f, 434.2998f, 898.645f, 434.2998f);
  KX_prim_draw_line_culled(893.645f, 431.1159f, 898.645f, 431.1159f);
  KX_prim_draw_line_culled(893.645f, 427.932f, 898.645f, 427.932f);
  KX_prim_draw_line_culled(893.645f, 424.7481f, 907.645f, 424.7481f);
  KX_prim_draw_line_culled(893.645f, 421.5642f, 898.645f, 421.5642f);
  KX_prim_draw_line_culled(893.645f, 418.3803f, 898.645f, 418.3803f);
  KX_prim_draw_line_culled(893.645f, 415.1964f, 898.645f, 415.1964f);
  KX_prim_draw_line_culled(893.645f, 412.0125f, 898.645f, 412.0125f);
  KX_prim_draw_line_culled(893.645f, 408.8285f, 902.645f, 408.8285f);
  KX_prim_draw_line_culled(893.645f, 405.6446f, 898.645f, 405.6446f);
  KX_prim_draw_line_culled(893.645f, 402.4607f, 898.645f, 402.4607f);
  KX_prim_draw_line_culled(893.645f, 399.2768f, 898.645f, 399.2768f);
  KX_prim_draw_line_culled(893.645f, 396.0929f, 898.645f, 396.0929f);
  KX_prim_draw_line_culled(893.645f, 392.909f, 907.645f, 392.909f);
  // The right-hand ticks fall on every second step, 6.36782 apart. There are 49 of them, each
  // 5.022 long, reaching the strip's right edge at 949.022.
  KX_prim_draw_line_culled(944.0f, 704.9322f, 949.022f, 704.9322f);
  KX_prim_draw_line_culled(944.0f, 698.5644f, 949.022f, 698.5644f);
  KX_prim_draw_line_culled(944.0f, 692.1965f, 949.022f, 692.1965f);
  KX_prim_draw_line_culled(944.0f, 685.8287f, 949.022f, 685.8287f);
  KX_prim_draw_line_culled(944.0f, 679.4609f, 949.022f, 679.4609f);
  KX_prim_draw_line_culled(944.0f, 673.0931f, 949.022f, 673.0931f);
  KX_prim_draw_line_culled(944.0f, 666.7253f, 949.022f, 666.7253f);
  KX_prim_draw_line_culled(944.0f, 660.3574f, 949.022f, 660.3574f);
  KX_prim_draw_line_culled(944.0f, 653.9896f, 949.022f, 653.9896f);
  KX_prim_draw_line_culled(944.0f, 647.6218f, 949.022f, 647.6218f);
  KX_prim_draw_line_culled(944.0f, 641.254f, 949.022f, 641.254f);
  KX_prim_draw_line_culled(944.0f, 634.8862f, 949.022f, 634.8862f);
  KX_prim_draw_line_culled(944.0f, 628.5183f, 949.022f, 628.5183f);
  KX_prim_draw_line_culled(944.0f, 622.1505f, 949.022f, 622.1505f);
  KX_prim_draw_line_culled(944.0f, 615.7827f, 949.022f, 615.7827f);
  KX_prim_draw_line_culled(944.0f, 609.4149f, 949.022f, 609.4149f);
  KX_prim_draw_line_culled(944.0f, 603.0471f, 949.022f, 603.0471f);
  KX_prim_draw_line_culled(944.0f, 596.6792f, 949.022f, 596.6792f);
  KX_prim_draw_line_culled(944.0f, 590.3114f, 949.022f, 590.3114f);
  KX_prim_draw_line_culled(944.0f, 583.9436f, 949.022f, 583.9436f);
  KX_prim_draw_line_culled(944.0f, 577.5758f, 949.022f, 577.5758f);
  KX_prim_draw_line_culled(944.0f, 571.208f, 949.022f, 571.208f);
  KX_prim_draw_line_culled(944.0f, 564.8401f, 949.022f, 564.8401f);
  KX_prim_draw_line_culled(944.0f, 558.4723f, 949.022f, 558.4723f);
  KX_prim_draw_line_culled(944.0f, 552.1045f, 949.022f, 552.1045f);
  KX_prim_draw_line_culled(944.0f, 545.7367f, 949.022f, 545.7367f);
  KX_prim_draw_line_culled(944.0f, 539.3689f, 949.022f, 539.3689f);
  KX_prim_draw_line_culled(944.0f, 533.001f, 949.022f, 533.001f);
  KX_prim_draw_line_culled(944.0f, 526.6332f, 949.022f, 526.6332f);
  KX_prim_draw_line_culled(944.0f, 520.2654f, 949.022f, 520.2654f);
  KX_prim_draw_line_culled(944.0f, 513.8976f, 949.022f, 513.8976f);
  KX_prim_draw_line_culled(944.0f, 507.5298f, 949.022f, 507.5298f);
  KX_prim_draw_line_culled(944.0f, 501.1619f, 949.022f, 501.1619f);
  KX_prim_draw_line_culled(944.0f, 494.7941f, 949.022f, 494.7941f);
  KX_prim_draw_line_culled(944.0f, 488.4263f, 949.022f, 488.4263f);
  KX_prim_draw_line_culled(944.0f, 482.0585f, 949.022f, 482.0585f);
  KX_prim_draw_line_culled(944.0f, 475.6907f, 949.022f, 475.6907f);
  KX_prim_draw_line_culled(944.0f, 469.3228f, 949.022f, 469.3228f);
  KX_prim_draw_line_culled(944.0f, 462.955f, 949.022f, 462.955f);
  KX_prim_draw_line_culled(944.0f, 456.5872f, 949.022f, 456.5872f);
  KX_prim_draw_line_culled(944.0f, 450.2194f, 949.022f, 450.2194f);
  KX_prim_draw_line_culled(944.0f, 443.8516f, 949.022f, 443.8516f);
  KX_prim_draw_line_culled(944.0f, 437.4837f, 949.022f, 437.4837f);
  KX_prim_draw_line_culled(944.0f, 431.1159f, 949.022f, 431.1159f);
  KX_prim_draw_line_culled(944.0f, 424.7481f, 949.022f, 424.7481f);
  KX_prim_draw_line_culled(944.0f, 418.3803f, 949.022f, 418.3803f);
  KX_prim_draw_line_culled(944.0f, 412.0125f, 949.022f, 412.0125f);
  KX_prim_draw_line_culled(944.0f, 405.6446f, 949.022f, 405.6446f);
  KX_prim_draw_line_culled(944.0f, 399.2768f, 949.022f, 399.2768f);
  KX_select_font(font(1), 0);
  // At 0.75, 942.4 × 0.75 = 706.8, the low bound of the test. Labels are 31.8391 apart, one per
  // long tick. "OOO", "1OO", "9OO" and "1000" are each drawn twice, at 1214.6667 and 1215.2, which
  // is 0.4 apart after scaling.
  if (KX_prim_yrange_overlaps_clip(706.8f, 715.8f)) {
    KX_prim_push_scale(0.75f, 0.75f);
    KX_draw_text(1214.6667f, 942.4f, "OOO");
    KX_prim_pop_matrix();
  }
  if (KX_prim_yrange_overlaps_clip(706.8f, 715.8f)) {
    KX_prim_push_scale(0.75f, 0.75f);
    KX_draw_text(1215.2f, 942.4f, "OOO");
    KX_prim_pop_matrix();
  }
  if (KX_prim_yrange_overlaps_clip(674.9609f, 683.9609f)) {
    KX_prim_push_scale(0.75f, 0.75f);
    KX_draw_text(1214.6667f, 899.9479f, "1OO");
    KX_prim_pop_matrix();
  }
  if (KX_prim_yrange_overlaps_clip(674.9609f, 683.9609f)) {
    KX_prim_push_scale(0.75f, 0.75f);
    KX_draw_text(1215.2f, 899.9479f, "1OO");
    KX_prim_pop_matrix();
  }
  if (KX_prim_yrange_overlaps_clip(643.1218f, 652.1218f)) {
    KX_prim_push_scale(0.75f, 0.75f);
    KX_draw_text(1214.6667f, 857.4957f, "2OO");
    KX_prim_pop_matrix();
  }
  if (KX_prim_yrange_overlaps_clip(611.2827f, 620.2827f)) {
    KX_prim_push_scale(0.75f, 0.75f);
    KX_draw_text(1214.6667f, 815.0436f, "3OO");
    KX_prim_pop_matrix();
  }
  if (KX_prim_yrange_overlaps_clip(579.4436f, 588.4436f)) {
    KX_prim_push_scale(0.75f, 0.75f);
    KX_draw_text(1214.6667f, 772.5915f, "4OO");
    KX_prim_pop_matrix();
  }
  if (KX_prim_yrange_overlaps_clip(547.6045f, 556.6045f)) {
    KX_prim_push_scale(0.75f, 0.75f);
    KX_draw_text(1214.6667f, 730.1393f, "5OO");
    KX_prim_pop_matrix();
  }
  if (KX_prim_yrange_overlaps_clip(515.7654f, 524.7654f)) {
    KX_prim_push_scale(0.75f, 0.75f);
    KX_draw_text(1214.6667f, 687.6872f, "6OO");
    KX_prim_pop_matrix();
  }
  if (KX_prim_yrange_overlaps_clip(483.9263f, 492.9263f)) {
    KX_prim_push_scale(0.75f, 0.75f);
    KX_draw_text(1214.6667f, 645.2351f, "7OO");
    KX_prim_pop_matrix();
  }
  if (KX_prim_yrange_overlaps_clip(452.0872f, 461.0872f)) {
    KX_prim_push_scale(0.75f, 0.75f);
    KX_draw_text(1214.6667f, 602.7829f, "8OO");
    KX_prim_pop_matrix();
  }
  if (KX_prim_yrange_overlaps_clip(420.2481f, 429.2481f)) {
    KX_prim_push_scale(0.75f, 0.75f);
    KX_draw_text(1214.6667f, 560.3308f, "9OO");
    KX_prim_pop_matrix();
  }
  if (KX_prim_yrange_overlaps_clip(420.2481f, 429.2481f)) {
    KX_prim_push_scale(0.75f, 0.75f);
    KX_draw_text(1215.2f, 560.3308f, "9OO");
    KX_prim_pop_matrix();
  }
  if (KX_prim_yrange_overlaps_clip(388.409f, 397.409f)) {
    KX_prim_push_scale(0.75f, 0.75f);
    KX_draw_text(1214.6667f, 517.8787f, "1000");
    KX_prim_pop_matrix();
  }
  if (KX_prim_yrange_overlaps_clip(388.409f, 397.409f)) {
    KX_prim_push_scale(0.75f, 0.75f);
    KX_draw_text(1215.2f, 517.8787f, "1000");
    KX_prim_pop_matrix();
  }
}

// The fixed overlay of the altitude tape: markers at y 711.3 on both sides of the strip, bars, the
// readout outline p51_6 between the markers, and small marks lower down.
void frame_MAIN_draw_51(gnode* node) {
  frame_instance* f = frame_of(node);
  KX_select_layer(layer_of(node));
  KX_set_antialias(0);
  KX_set_texture(texture(0));
  KX_set_fill_color(color(f, 23));
  KX_prim_fill_polygon3(p51_0);
  KX_prim_fill_polygon3(p51_1);
  KX_prim_fill_polygon3(p51_2);
  KX_set_texture(texture(0));
  KX_set_fill_color(color(f, 0));
  KX_prim_fill_polygon4(p51_3);
  KX_prim_fill_polygon4(p51_4);
  KX_prim_fill_polygon4(p51_5);
  KX_set_pen_linestyle(linestyle(0));
  KX_set_pen_color(color(f, 2));
  KX_prim_draw_polygon5(p51_6);
  KX_set_texture(texture(0));
  KX_set_fill_color(color(f, 2));
  KX_prim_fill_rect(874.0f, 610.0f, 876.0f, 640.0f);
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(883.0f, 625.0f, 2.5f);
  KX_prim_fill_polygon5(p51_7);
}

// Text of alt_of1, in panel coordinates, in font 1 with no scale. It lands inside the 880 to 942
// by 580 to 606 box drawn by frame_MAIN_draw_49.
void frame_MAIN_draw_52(gnode* node) {
  frame_instance* f = frame_of(node);
  KX_select_layer(layer_of(node));
  KX_set_pen_linestyle(linestyle(0));
  KX_set_pen_color(color(f, 2));
  KX_select_font(font(1), 0);
  KX_draw_text(884.968f, 584.96f, field_text(node));
}

// The fixed vertical-speed dial around (942.046, 429.398): scale marks, numerals, rings and arcs,
// the hexagon and the hub.
void frame_MAIN_draw_53(gnode* node) {
  frame_instance* f = frame_of(node);
  KX_select_layer(layer_of(node));
  KX_set_pen_linestyle(linestyle(0));
  KX_set_pen_color(color(f, 2));
  // Seventeen marks run inward from radius 80, each either 12 or 6 long. Worked example: the first
  // starts at (868.2969 − 942.046, 460.3992 − 429.398) = (−73.75, 31.00), radius 80, and ends at
  // radius 68.
  KX_prim_draw_line(868.2969f, 460.3992f, 879.3593f, 455.7491f);
  KX_prim_draw_line(876.8425f, 475.75f, 881.7328f, 472.2736f);
  KX_prim_draw_line(888.5328f, 488.8652f, 896.5598f, 479.9451f);
  KX_prim_draw_line(902.8041f, 499.1122f, 905.7473f, 493.8837f);
  KX_prim_draw_line(918.968f, 505.997f, 922.4297f, 494.5071f);
  KX_prim_draw_line(927.5186f, 508.0679f, 928.6082f, 502.1677f);
  KX_prim_draw_line(936.245f, 509.1874f, 937.1151f, 497.219f);
  KX_prim_draw_line(945.0414f, 509.3419f, 944.5921f, 497.3503f);
  KX_prim_draw_line(953.8017f, 508.5296f, 952.0383f, 496.6598f);
  KX_prim_draw_line(962.4198f, 506.7602f, 959.3637f, 495.1559f);
  KX_prim_draw_line(970.7915f, 504.0552f, 966.4796f, 492.8566f);
  KX_prim_draw_line(978.8155f, 500.4473f, 976.0578f, 495.1186f);
  KX_prim_draw_line(986.3948f, 495.9801f, 979.7425f, 485.9928f);
  KX_prim_draw_line(999.8592f, 484.6938f, 995.5233f, 480.5466f);
  KX_prim_draw_line(1010.5353f, 470.7406f, 1000.2619f, 464.5392f);
  KX_prim_draw_line(1017.9082f, 454.7934f, 1012.2185f, 452.8888f);
  KX_prim_draw_line(1021.6222f, 437.6214f, 1009.6858f, 436.3879f);
  // A second set of ten marks, 2 long, from radius 84 to 86.
  KX_prim_draw_line(864.6095f, 461.9493f, 862.7658f, 462.7243f);
  KX_prim_draw_line(877.3333f, 482.9542f, 875.7925f, 484.2293f);
  KX_prim_draw_line(895.5882f, 499.3814f, 894.4821f, 501.0477f);
  KX_prim_draw_line(917.8141f, 509.8269f, 917.2372f, 511.7419f);
  KX_prim_draw_line(942.1112f, 513.398f, 942.1127f, 515.398f);
  KX_prim_draw_line(966.4026f, 509.7893f, 966.9826f, 511.7033f);
  KX_prim_draw_line(988.6123f, 499.3092f, 989.721f, 500.9738f);
  KX_prim_draw_line(1006.8417f, 482.8537f, 1008.3845f, 484.1265f);
  KX_prim_draw_line(1019.5329f, 461.8291f, 1021.3778f, 462.6013f);
  KX_prim_draw_line(1025.601f, 438.0326f, 1027.5904f, 438.2382f);
  KX_select_font(font(1), 0);
  // Numerals at 0.9: "1" at (1066.0026, 531.29) lands at (959.40, 478.16).
  KX_prim_push_scale(0.9f, 0.9f);
  KX_draw_text(1066.0026f, 531.29f, "1");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.9f, 0.9f);
  KX_draw_text(1078.572f, 524.7851f, "2");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.9f, 0.9f);
  KX_draw_text(1098.0185f, 504.4533f, "4");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.9f, 0.9f);
  KX_draw_text(1106.9496f, 477.7739f, "6");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.9f, 0.9f);
  KX_draw_text(999.7388f, 519.0536f, "4");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.9f, 0.9f);
  KX_draw_text(1024.256f, 532.8543f, "2");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.9f, 0.9f);
  KX_draw_text(1038.1735f, 535.4243f, "1");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.9f, 0.9f);
  KX_draw_text(1053.595f, 533.4691f, ".5");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.9f, 0.9f);
  KX_draw_text(1039.5958f, 535.5488f, ".5");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.9f, 0.9f);
  KX_draw_text(1052.3164f, 534.8944f, "O");
  KX_prim_pop_matrix();
  KX_set_antialias(0);
  KX_set_pen_linestyle(linestyle(0));
  KX_set_pen_color(color(f, 0));
  KX_prim_set_circle_resolution(40);
  // Rings at radius 84 and 88, then arcs at 90 and 92 from 5.9 to 157.2, in colour indices 11 and
  // 14.
  KX_prim_draw_circle(942.046f, 429.398f, 84.0f);
  KX_set_pen_linestyle(linestyle(0));
  KX_set_pen_color(color(f, 17));
  KX_prim_set_circle_resolution(40);
  KX_prim_draw_circle(942.046f, 429.398f, 88.0f);
  KX_set_pen_linestyle(linestyle(0));
  KX_set_pen_color(color(f, 11));
  KX_prim_set_circle_resolution(40);
  KX_prim_draw_arc(942.046f, 429.398f, 90.0f, 5.9f, 157.2f);
  KX_set_pen_linestyle(linestyle(0));
  KX_set_pen_color(color(f, 14));
  KX_prim_set_circle_resolution(40);
  KX_prim_draw_arc(942.046f, 429.398f, 92.0f, 5.9f, 157.2f);
  KX_set_texture(texture(0));
  KX_set_fill_color(color(f, 5));
  KX_prim_fill_polygon6(p53_0);
  KX_set_texture(texture(0));
  KX_set_fill_color(color(f, 0));
  KX_prim_set_circle_resolution(40);
  KX_prim_fill_circle(942.046f, 429.398f, 6.0f);
}

// The moving needle of vert_spd_dl1, drawn about its pivot along −x: a 70 by 4 outline, a 3-wide
// fill from −68 to 10, and the tip out to −80.
void frame_MAIN_draw_54(gnode* node) {
  frame_instance* f = frame_of(node);
  KX_select_layer(layer_of(node));
  KX_set_antialias(0);
  KX_set_pen_linestyle(linestyle(0));
  KX_set_pen_color(color(f, 2));
  KX_prim_draw_rect(-70.0f, -2.0f, 0.0f, 2.0f);
  KX_set_texture(texture(0));
  KX_set_fill_color(color(f, 2));
  KX_prim_fill_rect(-68.0f, -1.5f, 10.0f, 1.5f);
  KX_prim_fill_polygon3(p54_0);
}

// At 0.6, "VERTICAL" lands at (935.94, 453.82) and "SPEED" at (946.13, 441.82), 12 below it.
void frame_MAIN_draw_55(gnode* node) {
  frame_instance* f = frame_of(node);
  KX_select_layer(layer_of(node));
  KX_set_pen_linestyle(linestyle(0));
  KX_set_pen_color(color(f, 2));
  KX_select_font(font(1), 0);
  KX_prim_push_scale(0.6f, 0.6f);
  KX_draw_text(1559.8923f, 756.3706f, "VERTICAL");
  KX_prim_pop_matrix();
  KX_prim_push_scale(0.6f, 0.6f);
  KX_draw_text(1576.8836f, 736.3706f, "SPEED");
  KX_prim_pop_matrix();
}
