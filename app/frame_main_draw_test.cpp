/*
 * Tests the static draw routines of frame MAIN by running each one against a recording renderer
 * and classifying what it recorded. SetUp gives the frame 28 colour rows whose indexes are 100
 * plus the row, registers four fonts named after the font records whose draw_text only logs, and
 * points a static node at the frame. run() clears the attributes, the record and the text log,
 * calls one routine through the routines table, and hands the calls to analyse(). analyse()
 * replays the matrix calls and merges in the logged texts by their position. From that it yields
 * shape counts, colour rows, texts, fonts, rotations and a bounding box, which the tests compare
 * with the expected table, glyph tables, extents and cull boxes.
 */
#include "app/frame_main_draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/stroke_fonts.h"
#include "display/classes/field/field_private.h"
#include "graphics/port/font_front.h"
#include "display/classes/field/field.h"
#include "graphics/fnt/font_io.h"
#include "graphics/gil/gil_test_support.h"
#include "graphics/kxgl/font.h"

// The template's rows and the field glue live with the frame's constructor;
// these stand in where the test program is linked without it.
__attribute__((weak)) frame_texture_row frame_MAIN_textures[1] = {};
__attribute__((weak)) frame_linestyle_row frame_MAIN_linestyles[5] = {};
__attribute__((weak)) frame_font_row frame_MAIN_fonts[4] = {};
// These are weak definitions, so a strong definition linked into the program replaces them. This
// one ignores its node and returns "88" every time.
__attribute__((weak)) const char* frame_MAIN::field_text(gnode*) { return "88"; }

namespace {

using Counts = std::map<std::string, int>;
using draw_fn = void (*)(gnode*);

// Entry n is frame_MAIN_draw_n, so run() can call a routine by its number; the order must follow
// the numbering.
const draw_fn routines[56] = {
    frame_MAIN_draw_0,  frame_MAIN_draw_1,  frame_MAIN_draw_2,  frame_MAIN_draw_3,  frame_MAIN_draw_4,
    frame_MAIN_draw_5,  frame_MAIN_draw_6,  frame_MAIN_draw_7,  frame_MAIN_draw_8,  frame_MAIN_draw_9,
    frame_MAIN_draw_10, frame_MAIN_draw_11, frame_MAIN_draw_12, frame_MAIN_draw_13, frame_MAIN_draw_14,
    frame_MAIN_draw_15, frame_MAIN_draw_16, frame_MAIN_draw_17, frame_MAIN_draw_18, frame_MAIN_draw_19,
    frame_MAIN_draw_20, frame_MAIN_draw_21, frame_MAIN_draw_22, frame_MAIN_draw_23, frame_MAIN_draw_24,
    frame_MAIN_draw_25, frame_MAIN_draw_26, frame_MAIN_draw_27, frame_MAIN_draw_28, frame_MAIN_draw_29,
    frame_MAIN_draw_30, frame_MAIN_draw_31, frame_MAIN_draw_32, frame_MAIN_draw_33, frame_MAIN_draw_34,
    frame_MAIN_draw_35, frame_MAIN_draw_36, frame_MAIN_draw_37, frame_MAIN_draw_38, frame_MAIN_draw_39,
    frame_MAIN_draw_40, frame_MAIN_draw_41, frame_MAIN_draw_42, frame_MAIN_draw_43, frame_MAIN_draw_44,
    frame_MAIN_draw_45, frame_MAIN_draw_46, frame_MAIN_draw_47, frame_MAIN_draw_48, frame_MAIN_draw_49,
    frame_MAIN_draw_50, frame_MAIN_draw_51, frame_MAIN_draw_52, frame_MAIN_draw_53, frame_MAIN_draw_54,
    frame_MAIN_draw_55};

// The routines that draw their Output Field's text.
const std::set<int> field_routines = {17, 27, 29, 37, 45, 52};

// Row n here names the logging font that SetUp registers as frame_MAIN_fonts row n. analyse() and
// the glyph test find a text's metrics and glyphs by matching the logged name against these
// records.
const KX_font_record* const font_rows[4] = {&kx_lcd_16segs_font, &kx_t1_font, &kx_t3_font, &kx_t4_font};

// ---- What reached the renderer -------------------------------------------------

struct Affine {
  // Maps x' = a*x + c*y + tx and y' = b*x + d*y + ty; the identity is the default.
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  // The result applies m first and then this. Example: a translate by (10,0) then a scale by 2
  // maps (1,0) to (2,0), then to (12,0).
  Affine then(const Affine& m) const {  // this * m
    return {a * m.a + c * m.b, b * m.a + d * m.b, a * m.c + c * m.d, b * m.c + d * m.d, a * m.tx + c * m.ty + tx,
            b * m.tx + d * m.ty + ty};
  }
  void apply(double x, double y, double* ox, double* oy) const {
    *ox = a * x + c * y + tx;
    *oy = b * x + d * y + ty;
  }
};

struct Box {
  // The bounds start inverted, so the first add() sets both ends of each axis, and empty() stays
  // true until something is added.
  double x1 = 1e30, x2 = -1e30, y1 = 1e30, y2 = -1e30;
  void add(double x, double y) {
    x1 = std::min(x1, x), x2 = std::max(x2, x), y1 = std::min(y1, y), y2 = std::max(y2, y);
  }
  bool empty() const { return x1 > x2; }
};

struct drawn_text {
  // The size of the call record when the text was drawn. analyse() uses it to place the text under
  // the matrix current at that moment.
  size_t at;  // number of recorded calls before it
  std::string font, text;
  float x, y;
};
std::vector<drawn_text> texts;

// Replaces each test font's draw_text, so text is logged and never rendered. A negative length
// means the text runs to its terminating zero. Only the start position is kept; the renderer,
// surface and last argument are ignored.
void log_text(Kxgl_Font* font, Kxgl_Renderer*, Kxgl_Surface*, const char* text, int32_t length, float* x, float* y,
              uint8_t) {
  texts.push_back({kxgl_record_calls().size(), font->name,
                   std::string(text, length < 0 ? std::string(text).size() : size_t(length)), *x, *y});
}

// Commas and semicolons become spaces. A word is kept only if strtod consumes all of it, so "3,
// 4;5" gives {3, 4, 5} and a name such as "fill" is dropped.
std::vector<double> numbers(const std::string& args) {
  std::vector<double> out;
  std::string s = args;
  for (char& ch : s)
    if (ch == ',' || ch == ';') ch = ' ';
  std::istringstream in(s);
  std::string word;
  while (in >> word) {
    char* end = nullptr;
    double v = strtod(word.c_str(), &end);
    if (end && *end == 0) out.push_back(v);
  }
  return out;
}

// Points of a draw call: its arguments after the ';'.
std::vector<std::pair<double, double>> points_of(const std::string& args) {
  // With no ';' in the arguments, find returns npos, and npos + 1 wraps to 0, so the whole string
  // is read.
  std::vector<double> v = numbers(args.substr(args.find(';') + 1));
  std::vector<std::pair<double, double>> out;
  // An odd trailing number has no partner and is dropped.
  for (size_t i = 0; i + 1 < v.size(); i += 2) out.push_back({v[i], v[i + 1]});
  return out;
}

// Exact equality is required, so a rotated or skewed four-point shape counts as a quad and not a
// rect.
bool is_rect(const std::vector<std::pair<double, double>>& p) {
  // The order the layer's rectangles take: (x1,y1) (x1,y2) (x2,y2) (x2,y1).
  return p.size() == 4 && p[0].first == p[1].first && p[1].second == p[2].second && p[2].first == p[3].first &&
         p[3].second == p[0].second;
}

// colors holds colour rows (the index less 100), texts keeps drawing order, and box is in the
// coordinates that the placement maps to.
struct Analysis {
  Counts counts;
  std::set<int> colors;
  std::vector<std::string> texts;
  std::set<std::string> fonts;
  int rotations = 0;
  Box box;
};

// Fills come in these fixed counts; outlines in 3 to 5 points.
const char* const shape_names[9] = {"", "", "", "triangle", "quad", "pentagon", "hexagon", "", "octagon"};

// Classifies the recorded calls into the shapes of the layer's primitives
// (a circle, arc or sector is a push, translate and equal scale around one
// point list), and follows the matrix to bound everything in the frame.
Analysis analyse(const Affine& placement) {
  // The matrix starts at the placement, so everything is bounded in the frame's coordinates rather
  // than the routine's.
  Analysis a;
  std::vector<Affine> stack;
  Affine m = placement;
  const auto& calls = kxgl_record_calls();
  size_t next_text = 0;
  // This is the stack size just after the push that opened the group; it is -1 while no group is
  // open.
  int circle_depth = -1;  // stack depth of an open circle group
  bool circle_counted = false;
  // Consumes every logged text recorded at or before call `at`. Called before call `at` is
  // processed, it applies exactly the matrix built by the calls preceding the text.
  auto text_until = [&](size_t at) {
    for (; next_text < texts.size() && texts[next_text].at <= at; ++next_text) {
      const drawn_text& t = texts[next_text];
      a.counts["text"]++;
      a.texts.push_back(t.text);
      a.fonts.insert(t.font);
      for (const KX_font_record* f : font_rows) {
        if (t.font != f->name) continue;
        // This is the text's width; the box adds the four corners of a w by metrics[0] rectangle
        // from the start point. Example: three characters with metrics[1] = 10 and metrics[4] = 2
        // give w = 2*12 + 10 = 34.
        const double w = (t.text.size() - 1) * double(f->metrics[1] + f->metrics[4]) + f->metrics[1];
        for (double dx : {0.0, w})
          for (double dy : {0.0, double(f->metrics[0])}) {
            double x, y;
            m.apply(t.x + dx, t.y + dy, &x, &y);
            a.box.add(x, y);
          }
      }
    }
  };
  for (size_t i = 0; i < calls.size(); ++i) {
    text_until(i);
    const std::string& slot = calls[i].slot;
    const std::string& args = calls[i].args;
    if (slot == "push_matrix") {
      stack.push_back(m);
      // A push followed by a translate and then a scale with equal, non-unit factors opens a
      // circle group. A plain push/translate, or a scale of 1, opens none.
      if (i + 2 < calls.size() && calls[i + 1].slot == "translate" && calls[i + 2].slot == "scale") {
        std::vector<double> s = numbers(calls[i + 2].args);
        if (s.size() >= 2 && s[0] == s[1] && s[0] != 1) {
          circle_depth = int(stack.size());
          circle_counted = false;
        }
      }
    } else if (slot == "pop_matrix") {
      // The depth is compared before popping, so only the pop that matches the group's own push
      // closes it.
      if (int(stack.size()) == circle_depth) circle_depth = -1;
      if (!stack.empty()) m = stack.back(), stack.pop_back();
    } else if (slot == "translate") {
      std::vector<double> v = numbers(args);
      m = m.then({1, 0, 0, 1, v[0], v[1]});
    } else if (slot == "scale") {
      std::vector<double> v = numbers(args);
      m = m.then({v[0], 0, 0, v[1], 0, 0});
    } else if (slot == "rotate") {
      a.rotations++;
      // The argument is in tenths of a degree: 900 becomes 90 degrees, that is pi/2 radians.
      const double r = numbers(args)[0] / 10 * M_PI / 180;
      m = m.then({std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 0, 0});
    } else if (slot == "set_color") {
      // SetUp gave row n the index 100 + n, so subtracting 100 recovers the row.
      a.colors.insert(int(numbers(args)[0]) - 100);
    } else if (slot == "draw_polyline" || slot == "draw_closed_polyline" || slot == "draw_polygon") {
      auto p = points_of(args);
      // Every point widens the box, including points inside circle groups and points of shapes
      // that get no count.
      for (auto& [x, y] : p) {
        double fx, fy;
        m.apply(x, y, &fx, &fy);
        a.box.add(fx, fy);
      }
      const size_t n = p.size();
      std::string kind;
      // Inside a circle group, an open polyline is an arc, and a closed polyline is a circle only
      // at 40 points. A polygon is a filled circle at 40 points. Any other polygon counts one
      // filled sector, and only if nothing earlier in the group was counted.
      if (circle_depth >= 0) {
        if (slot == "draw_polyline") {
          kind = "arc";
        } else if (slot == "draw_closed_polyline") {
          kind = n == 40 ? "circle" : "sector outline";
        } else if (n == 40) {
          kind = "filled circle";
        } else if (!circle_counted) {
          kind = "filled sector";  // a sector may come in several pieces
        }
        circle_counted = true;
      } else if (slot == "draw_polyline") {
        // Two points make a line; 3 points give "polyline3"; more than 5 give a plain "polyline".
        kind = n == 2 ? "line" : n <= 5 ? "polyline" + std::to_string(n) : "polyline";
      } else {
        const bool fill = slot == "draw_polygon";
        const bool named = n < 9 && *shape_names[n] && (fill || n <= 5);
        const std::string shape = is_rect(p) ? "rect" : named ? shape_names[n] : "polygon";
        // A filled rect is "filled rect", an outlined one is "rect", and a 5-point outline is
        // "pentagon outline". Six- and eight-point outlines are not named, so they become "polygon
        // outline".
        kind = fill ? "filled " + shape : shape == "rect" ? "rect" : shape + " outline";
      }
      if (!kind.empty()) a.counts[kind]++;
    }
  }
  // Takes in any texts drawn after the last recorded call.
  text_until(calls.size());
  return a;
}

// ---- The frame the routines draw in ----------------------------------------------

class FrameMainDraw : public gil_test::GilTest {
 protected:
  std::unique_ptr<frame_instance> frame = std::make_unique<frame_instance>();
  // frame->colors points into this array, so the rows live as long as the fixture.
  Frame_Color colors[28] = {};
  static_gnode node{};

  void SetUp() override {
    GilTest::SetUp();
    open(1300, 1000);
    start_graphics();
    // Colour row n is index 100 + n; the fonts are loggers named as the rows.
    for (int i = 0; i < 28; ++i) {
      // The colour index for row n is 100 + n. analyse() relies on this offset to turn set_color
      // arguments back into rows.
      KX_def_color(int16_t(100 + i), i, i, i);
      colors[i].color_index = int16_t(100 + i);
    }
    frame->colors = colors;
    frame->color_count = 28;
    Kxgl_Font_Manager* manager = debugw_get_graphics_system()->font_manager;
    ASSERT_NE(manager, nullptr);
    for (int row = 0; row < 4; ++row) {
      // A fresh font named after font_rows[row], whose drawing goes to log_text. The index the
      // manager returns is written into the template's font row, so frame_MAIN::font(row) selects
      // it.
      Kxgl_Font* font = kxgl_font_new(sizeof(Kxgl_Font), font_rows[row]->name, KXGL_DEVICE_ANY);
      font->draw_text = log_text;
      frame_MAIN_fonts[row].font_index = int16_t(manager->add_font(manager, font));
    }
    frame_MAIN_textures[0].texture_index = 0;
    // Line-style row n gets index n, and the single texture row gets index 0.
    for (int row = 0; row < 5; ++row) frame_MAIN_linestyles[row].linestyle_index = int16_t(row);
    node.kind = KX_NODE_STATIC;
    node.frame = frame.get();
    // layer_of() reads the frame's layers entry at this index, here the second one.
    node.layer_index = 1;
  }
  void TearDown() override {
    // Resets the font selection and the cull box, which a routine or the culling test may leave
    // set.
    KX_select_font(-1, 0);
    KX_prim_set_cull_box(nullptr);
    GilTest::TearDown();
  }

  Analysis run(int routine, const Affine& placement = {}) {
    // Attributes from the previous routine would otherwise change colours and fonts. The record
    // and log are cleared so analyse() sees only this routine's calls.
    KX_reset_draw_attributes();
    kxgl_record_clear();
    texts.clear();
    routines[routine](&node);
    return analyse(placement);
  }
};

// ---- The prototype's table of routines --------------------------------------------

struct expected_routine {
  int routine;
  // Compared as a whole map, so any missing or extra kind of primitive fails.
  Counts counts;
  // Kept ascending, because it is compared against the set's iteration order.
  std::vector<int> colors;
  std::vector<std::string> texts;
};

// The twelve compass labels. Routines 2, 32 and 39 turn each label after the first into place,
// which gives their 11 rotations.
const std::vector<std::string> card_labels = {"33", "N", "3", "6", "E", "12", "15", "S", "21", "24", "W", "30"};
std::vector<std::string> pitch_labels() {
  std::vector<std::string> half;
  // Each of 9 down to 1 is added twice with an "O" after it. The half repeated gives 36 labels,
  // starting "9O", "9O", "8O".
  for (int p = 9; p >= 1; --p) half.insert(half.end(), 2, std::to_string(p) + "O");
  std::vector<std::string> all = half;
  all.insert(all.end(), half.begin(), half.end());
  return all;
}

const std::vector<expected_routine>& table() {
  // Built once on the first call. There is one row per routine except the six in field_routines,
  // whose text comes from the field and is checked separately.
  static const std::vector<expected_routine> rows = {
      {0,
       {{"line", 458}, {"filled circle", 80}, {"text", 62}, {"filled quad", 22}, {"filled rect", 19},
        {"polyline3", 13}, {"filled octagon", 12}, {"rect", 12}, {"filled sector", 8}, {"circle", 7}, {"arc", 4},
        {"polyline5", 3}, {"polyline4", 2}, {"filled hexagon", 2}, {"triangle outline", 2}, {"polygon outline", 1},
        {"filled triangle", 1}, {"filled pentagon", 1}},
       {0, 1, 2, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 18, 20, 21, 22, 23, 26, 27},
       {"DH",    "12",  "1",   "2",   "3",   "4",     "5",    "6",    "7",     "8",    "9",   "10",  "11",
        "GWT",   "1058", "0858", "N",  "6",   "2",     "A",    "L",    "T",     "I",    "T",   "U",   "BEAM",
        "GEN",   "AFT", "RES", "SUL", "GRS", "THB",   "MF",   "POWER", "GEAR", "ML",   "PITCH", "INFO", "BUS",
        "HUG",   "REF", "REF", "XL",  "YL",  "WL",    "GS",   "GS",   "TAS",   "OFF",  "ON",  "REAR", "FRAME",
        "TURB",  "ROLL", "CUT", "QS", "001", "002",   "003",  "004",  "SET",   "TEST"}},
      {1, {{"filled octagon", 1}}, {0}, {}},
      {2, {{"circle", 1}, {"line", 72}, {"text", 12}}, {2}, card_labels},
      {3, {{"filled triangle", 8}, {"filled rect", 1}}, {2}, {}},
      {4, {{"line", 1}, {"filled quad", 1}, {"filled triangle", 1}}, {22}, {}},
      {5, {{"filled triangle", 2}, {"pentagon outline", 1}}, {2}, {}},
      {6, {{"circle", 1}, {"filled circle", 1}, {"arc", 1}, {"line", 2}, {"text", 3}}, {0, 2}, {"A", "D", "F"}},
      {7, {{"filled octagon", 1}}, {0}, {}},
      {8, {{"filled rect", 2}, {"line", 37}, {"arc", 36}, {"text", 36}}, {2, 19, 24}, pitch_labels()},
      {9, {{"filled circle", 4}, {"rect", 2}, {"filled quad", 1}, {"line", 1}, {"polyline3", 1}}, {0, 2}, {}},
      {10, {{"filled triangle", 1}}, {2}, {}},
      {11, {{"rect", 1}}, {2}, {}},
      {12, {{"polyline3", 1}}, {2}, {}},
      {13, {{"circle", 1}, {"filled rect", 55}, {"filled triangle", 8}}, {0, 2}, {}},
      {14, {{"line", 1}}, {2}, {}},
      {15, {{"line", 12}, {"filled triangle", 1}}, {2}, {}},
      {16, {{"circle", 1}, {"filled circle", 1}}, {0, 5}, {}},
      {18,
       {{"line", 136}, {"text", 14}, {"rect", 3}, {"filled quad", 3}, {"circle", 1}, {"arc", 1}},
       {2, 11, 17},
       {"200", "60", "100", "120", "140", "160", "180", "450", "400", "350", "300", "250", "MACH", "AIRSPEED"}},
      {19, {{"text", 11}}, {2}, {"0", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}},
      {20, {{"filled rect", 2}, {"filled triangle", 1}}, {2, 26}, {}},
      {21,
       {{"filled quad", 3}, {"filled triangle", 2}, {"filled rect", 1}, {"filled circle", 1}},
       {23, 25, 26},
       {}},
      {22, {{"filled quad", 1}}, {2}, {}},
      {23, {{"text", 1}}, {2}, {"0"}},
      {24,
       {{"line", 53}, {"text", 11}, {"rect", 5}, {"circle", 3}, {"filled circle", 1}, {"arc", 1}},
       {0, 2, 5, 11, 17},
       {"4", "5", "ALT", "O", "6", "1", "2", "3", "7", "8", "9"}},
      {25, {{"line", 1}, {"filled polygon", 1}}, {2}, {}},
      {26, {{"line", 4}}, {2}, {}},
      {28, {{"text", 11}}, {2}, {"OO", "OO", "1O", "2O", "3O", "4O", "5O", "6O", "7O", "8O", "9O"}},
      {30, {{"filled rect", 1}}, {2}, {}},
      {31, {{"line", 8}, {"rect", 3}, {"filled octagon", 1}}, {0, 2}, {}},
      {32, {{"circle", 1}, {"line", 72}, {"text", 12}}, {2}, card_labels},
      {33, {{"filled triangle", 8}, {"quad outline", 2}, {"filled rect", 1}}, {2}, {}},
      {34, {{"line", 1}, {"filled quad", 1}, {"filled triangle", 1}}, {22}, {}},
      {35, {{"filled triangle", 2}, {"pentagon outline", 1}}, {2}, {}},
      {36,
       {{"text", 5}, {"rect", 2}, {"filled circle", 1}, {"circle", 1}},
       {0, 2},
       {"R", "V", "O", "DME-1", "DME-2"}},
      {38,
       {{"line", 22}, {"rect", 4}, {"filled triangle", 4}, {"filled circle", 4}, {"text", 3}, {"polyline", 2},
        {"filled hexagon", 1}, {"circle", 1}},
       {0, 2},
       {"MILES", "SEC", "MAG"}},
      {39, {{"circle", 4}, {"filled circle", 4}, {"line", 72}, {"text", 12}}, {2}, card_labels},
      {40, {{"pentagon outline", 1}}, {2}, {}},
      {41, {{"line", 1}}, {2}, {}},
      {42, {{"filled pentagon", 2}, {"line", 1}, {"pentagon outline", 1}}, {2}, {}},
      {43, {{"filled triangle", 1}}, {2}, {}},
      {44, {{"filled triangle", 1}}, {2}, {}},
      {46, {{"circle", 2}, {"line", 2}, {"filled rect", 1}, {"filled circle", 1}}, {3, 10, 11, 13, 16}, {}},
      {47, {{"filled quad", 3}, {"filled sector", 1}, {"filled circle", 1}}, {3, 6, 7, 8}, {}},
      {48, {{"filled quad", 3}, {"filled sector", 1}, {"filled circle", 1}}, {8, 12, 15, 16}, {}},
      {49, {{"rect", 3}, {"filled pentagon", 1}, {"filled triangle", 1}}, {0, 2}, {}},
      {50,
       {{"line", 150}, {"filled rect", 1}, {"text", 15}},
       {0, 2},
       {"OOO", "OOO", "1OO", "1OO", "2OO", "3OO", "4OO", "5OO", "6OO", "7OO", "8OO", "9OO", "9OO", "1000", "1000"}},
      {51,
       {{"filled triangle", 3}, {"filled quad", 3}, {"pentagon outline", 1}, {"filled rect", 1},
        {"filled circle", 1}, {"filled pentagon", 1}},
       {0, 2, 23},
       {}},
      {53,
       {{"line", 27}, {"text", 10}, {"circle", 2}, {"arc", 2}, {"filled hexagon", 1}, {"filled circle", 1}},
       {0, 2, 5, 11, 14, 17},
       {"1", "2", "4", "6", "4", "2", "1", ".5", ".5", "O"}},
      {54, {{"rect", 1}, {"filled rect", 1}, {"filled triangle", 1}}, {2}, {}},
      {55, {{"text", 2}}, {2}, {"VERTICAL", "SPEED"}},
  };
  return rows;
}

// Routines 37 and 45 are field routines and are not in the table, so table rows only ever expect
// "t1". Routine 0 adds "lcd_16segs".
std::string font_of(int routine) {
  if (routine == 37) return "t3";
  if (routine == 45) return "t4";
  return "t1";
}

TEST_F(FrameMainDraw, EachRoutineDrawsItsPrimitivesColoursAndTexts) {
  for (const expected_routine& row : table()) {
    SCOPED_TRACE("routine " + std::to_string(row.routine));
    Analysis a = run(row.routine);
    EXPECT_EQ(a.counts, row.counts);
    EXPECT_EQ(std::vector<int>(a.colors.begin(), a.colors.end()), row.colors);
    EXPECT_EQ(a.texts, row.texts);
    std::set<std::string> fonts;
    // A routine that draws no text must select no logging font either.
    if (!row.texts.empty()) fonts.insert(font_of(row.routine));
    if (row.routine == 0) fonts.insert("lcd_16segs");
    EXPECT_EQ(a.fonts, fonts);
    // The compass cards turn each label after the first into place; the
    // ADI's roll scale places its marks by 50 turns.
    const int turns = row.routine == 13 ? 50 : row.routine == 2 || row.routine == 32 || row.routine == 39 ? 11 : 0;
    EXPECT_EQ(a.rotations, turns);
  }
}

TEST_F(FrameMainDraw, EveryCharacterOfTheTextsHasAGlyphInItsFont) {
  for (int routine = 0; routine < 56; ++routine) {
    // Field routines are skipped, since their text depends on the field.
    if (field_routines.count(routine)) continue;
    run(routine);
    for (const drawn_text& t : texts) {
      for (const KX_font_record* f : font_rows) {
        if (t.font != f->name) continue;
        const auto* glyphs = static_cast<const KX_stroke_font_index*>(f->glyph_index)->glyphs;
        for (char ch : t.text) {
          const Glyph_Record* g = glyphs[uint8_t(ch)];
          // A glyph counts as present when it has a kind or a following record.
          EXPECT_TRUE(g->kind != 0 || g->next) << routine << " " << t.font << " '" << ch << "'";
          // The sixteen-segment font shows unknown characters as all segments.
          if (t.font == std::string("lcd_16segs")) {
            // lcd_16segs falls back to glyph 0's record for unknown characters, so sharing that
            // record means no glyph of its own.
            EXPECT_NE(g, glyphs[0]) << routine << " '" << ch << "'";
          }
        }
      }
    }
  }
}

// The Output Field routines draw their parent field's text in white, in
// their font and scale, at a fixed place in the field's coordinates; one
// routine serves two fields with two texts.
TEST_F(FrameMainDraw, FieldRoutinesDrawTheirFieldsTextInPlace) {
  struct row {
    int routine;
    const char* font;
    double sx, sy, x, y;
  };
  // x and y are the text's lower corner in the field's coordinates before scaling. For routine 17
  // the expected box.x1 is -9.5 * 0.85 = -8.075 and box.y1 is -5.5 * 0.74 = -4.07.
  const row rows[] = {{17, "t1", 0.85, 0.74, -9.5, -5.5},       {27, "t1", 0.9, 0.9, -20.5, -5.5},
                      {29, "t1", 1.89, 0.63, 630.425, 856.036}, {37, "t3", 1, 1, -27, -6.5},
                      {45, "t4", 0.96, 0.64, -24, -8},          {52, "t1", 1, 1, 884.968, 584.96}};
  auto field = std::make_unique<field_object>();
  // Five bytes hold "88" now and "123" later; the field reads this buffer directly.
  char text[5] = "88";
  field->text = text;
  // The routines reach the field text through the node's parent.
  node.parent = field.get();
  for (const row& r : rows) {
    SCOPED_TRACE("routine " + std::to_string(r.routine));
    Analysis a = run(r.routine);
    EXPECT_EQ(a.texts, std::vector<std::string>{"88"});
    EXPECT_EQ(a.fonts, std::set<std::string>{r.font});
    // Only colour row 2 is selected.
    EXPECT_EQ(a.colors, std::set<int>{2});
    EXPECT_NEAR(a.box.x1, r.x * r.sx, 1e-3);
    EXPECT_NEAR(a.box.y1, r.y * r.sy, 1e-3);
    // The scale applies to the text's size as well as to its place.
    const KX_font_record* f = r.font == std::string("t1") ? &kx_t1_font : r.font == std::string("t3") ? &kx_t3_font
                                                                                                        : &kx_t4_font;
    // The box height equals the font height times sy, so the scale reached the glyph size and not
    // only the position.
    EXPECT_NEAR(a.box.y2 - a.box.y1, f->metrics[0] * r.sy, 1e-3);
  }
  // The buffer is changed in place, and the next run must show the new text, so the text is read
  // on every call.
  strcpy(text, "123");
  EXPECT_EQ(run(17).texts, std::vector<std::string>{"123"});
  node.parent = nullptr;
}

// ---- Extents ---------------------------------------------------------------------

struct extent {
  double x1, x2, y1, y2;
};
const extent main_go = {25.7289, 1244.67, 181.425, 910.658}, adf = {1063.13, 1260.96, 331.995, 529.821},
             adi = {528.698, 803.306, 593.233, 837.329}, airspeed = {253.309, 479.527, 556.704, 782.922},
             altimeter = {1011.83, 1181.41, 569.198, 738.783}, dme = {284.852, 482.678, 259.759, 490.936},
             hsi = {532.977, 800.848, 229.663, 497.936}, switch_go = {67.2279, 101.796, 642.469, 711.273},
             lever = {78.3599, 90.3599, 643.743, 708.831}, alt_go = {872.758, 949.022, 578.287, 774.287},
             vert_spd = {857.156, 1029.34, 337.726, 519.47};

struct placed {
  int routine;
  extent box;
  // The placement translates to this point after rotating.
  double x = 0, y = 0;  // a moving part's pivot
  // In tenths of a degree, as in the recorded rotate calls: 913 - 1793 = -880 is -88 degrees.
  int rotation = 0;     // its start: the initial angle less the drawn one
};

Affine placement_of(const placed& p) {
  const double r = p.rotation / 10.0 * M_PI / 180;
  // Rotates the routine's coordinates first, then moves them to the pivot.
  return Affine{1, 0, 0, 1, p.x, p.y}.then({std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 0, 0});
}

// The ball and the tapes are clipped to their windows when drawn and are
// left out; so are the field texts, placed by their fields.
const std::vector<placed> placements = {
    {0, main_go},
    {1, adf},
    {2, adf, 1162.05, 430.908, -2},
    {3, adf},
    {4, adf, 1162.05, 430.909, 0},
    {5, adf, 1162.05, 430.909, 0},
    {6, adf},
    {7, adi},
    {9, adi},
    {10, adi},
    {11, adi},
    {12, adi},
    {13, adi},
    {14, adi},
    {15, adi},
    {16, airspeed},
    {18, airspeed},
    {20, airspeed, 369.214, 676.563, 0},
    {21, airspeed, 367.51, 674.099, 913 - 1793},
    {22, airspeed, 366.418, 669.813, 2077 - 2356},
    {23, airspeed},
    {24, altimeter},
    {25, altimeter, 1096.22, 654.391, 899 - 1806},
    {26, altimeter},
    {30, altimeter},
    {31, dme},
    {32, dme, 383.765, 358.672, 894 - 897},
    {33, dme},
    {34, dme, 383.765, 358.672, 0},
    {35, dme, 383.765, 358.672, 0},
    {36, dme},
    {38, hsi},
    {39, hsi, 666.51, 363.196, 895 - 897},
    {40, hsi, 666.667, 363.873, 901 - 30},
    {41, hsi, 666.667, 363.873, 901 - 30},
    {42, hsi, 666.667, 363.873, 901 - 30},
    {43, hsi, 666.667, 363.873, 0},
    {44, hsi},
    {46, switch_go},
    {47, lever},
    {48, lever},
    {49, alt_go},
    {51, alt_go},
    {53, vert_spd},
    {54, vert_spd, 942.046, 429.398, 1572 - 1803},
    {55, vert_spd},
};

TEST_F(FrameMainDraw, EveryRoutineStaysInsideItsObjectsExtent) {
  for (const placed& p : placements) {
    SCOPED_TRACE("routine " + std::to_string(p.routine));
    Analysis a = run(p.routine, placement_of(p));
    // ASSERT ends the test here, so a routine that draws nothing fails instead of passing every
    // bound trivially.
    ASSERT_FALSE(a.box.empty());
    // The extents are given to a hundredth, which this slack absorbs.
    const double slack = 0.01;
    EXPECT_GE(a.box.x1, p.box.x1 - slack);
    EXPECT_LE(a.box.x2, p.box.x2 + slack);
    EXPECT_GE(a.box.y1, p.box.y1 - slack);
    EXPECT_LE(a.box.y2, p.box.y2 + slack);
  }
}

// Each field's text, as wide as its template, stays inside its instrument
// where the field's transform places it.
TEST_F(FrameMainDraw, FieldTextsStayInsideTheirInstruments) {
  struct row {
    int routine;
    extent box;
    double x, y, sx, sy;  // the field's transform
    const char* text;
  };
  // Each text is as long as its template. Routines 17, 27, 37 and 45 appear twice because each
  // serves two fields at different places.
  const row rows[] = {
      {17, airspeed, 365.271, 726.46, 1.27193, 1, "88"},       {17, airspeed, 368.467, 629.46, 1, 1, "88"},
      {27, altimeter, 1070.27, 624.844, 0.98, 0.92, "8888"},   {27, altimeter, 1122.19, 624.844, 1.03839, 0.92, "8888"},
      {29, altimeter, 0, 0, 0.903525, 1.25, "88"},             {37, dme, 339.637, 467.537, 1.15687, 1, "8888"},
      {37, dme, 428.944, 467.537, 1.11639, 1, "8888"},         {45, hsi, 591.44, 486.996, 1.0663, 1, "888"},
      {45, hsi, 745.294, 486.996, 1.07735, 1, "888"},          {52, alt_go, 0, 0, 1, 1, "888"},
  };
  auto field = std::make_unique<field_object>();
  // snprintf stops at eight bytes; the longest text here is four characters.
  char text[8];
  field->text = text;
  node.parent = field.get();
  for (const row& r : rows) {
    SCOPED_TRACE("routine " + std::to_string(r.routine) + " at " + std::to_string(r.x));
    snprintf(text, sizeof text, "%s", r.text);
    // Scales by (sx, sy) first, then translates, so a point p lands at (x + sx*p.x, y + sy*p.y).
    Analysis a = run(r.routine, Affine{1, 0, 0, 1, r.x, r.y}.then({r.sx, 0, 0, r.sy, 0, 0}));
    ASSERT_FALSE(a.box.empty());
    EXPECT_GE(a.box.x1, r.box.x1);
    EXPECT_LE(a.box.x2, r.box.x2);
    EXPECT_GE(a.box.y1, r.box.y1);
    EXPECT_LE(a.box.y2, r.box.y2);
  }
  node.parent = nullptr;
}

// The lever's "off" picture is its "on" picture turned over about the
// switch's pivot, in other colours.
TEST_F(FrameMainDraw, TheSwitchsOffLeverIsItsOnLeverMirrored) {
  const double pivot_y = 676.287;
  Analysis on = run(47), off = run(48);
  EXPECT_EQ(on.counts, off.counts);
  EXPECT_NEAR(off.box.x1, on.box.x1, 1e-3);
  EXPECT_NEAR(off.box.x2, on.box.x2, 1e-3);
  // Reflection about y = pivot_y swaps the edges. If "on" reaches pivot_y + 25 at the top, "off"
  // must reach pivot_y - 25 at the bottom.
  EXPECT_NEAR(off.box.y1, 2 * pivot_y - on.box.y2, 1e-3);
  EXPECT_NEAR(off.box.y2, 2 * pivot_y - on.box.y1, 1e-3);
  EXPECT_GT(on.box.y2 - pivot_y, 20);  // "on" stands up, "off" hangs down
}

// The ball and the tapes are far larger than their windows: what lies
// outside the window is not sent.
TEST_F(FrameMainDraw, BallAndTapesSkipWhatLiesOutsideTheirWindows) {
  struct row {
    int routine;
    // Ordered x1, x2, y1, y2, as the extents are.
    float box[4];  // the cull box, in the routine's coordinates
    int most_texts;
    int most_lines;
  };
  const row rows[] = {
      // The ball pitched down by 50 degrees: only the upper rungs show.
      {8, {-97, 97, 120 - 97, 120 + 97}, 18, 18},
      {19, {379.257f, 391.235f, 709.429f, 742.43f}, 3, 0},
      {28, {1111.76f, 1133.23f, 669.71f, 689.462f}, 3, 0},
      {50, {893.645f, 949.022f, 650.298f, 772.289f}, 8, 60},
  };
  for (const row& r : rows) {
    SCOPED_TRACE("routine " + std::to_string(r.routine));
    // Set just for this run and cleared right after, so the next row starts unculled.
    KX_prim_set_cull_box(r.box);
    Analysis a = run(r.routine);
    KX_prim_set_cull_box(nullptr);
    // At least one text must survive, so culling cannot pass by drawing nothing.
    EXPECT_GT(a.counts["text"], 0);
    EXPECT_LE(a.counts["text"], r.most_texts);
    // A missing "line" entry reads as 0, so a routine that draws no lines passes this check.
    EXPECT_LE(a.counts["line"], r.most_lines);
    if (r.routine == 8) {
      // Exactly 18 texts must survive for the ball: the upper rungs' labels only.
      EXPECT_EQ(a.counts["text"], 18);
      EXPECT_EQ(a.counts["filled rect"], 1);  // the sky, not the ground
    }
  }
}

}  // namespace
