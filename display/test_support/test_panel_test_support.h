// Tests only: a frame template built by hand the way the code generator
// builds them, a root CRT made the way the window layer makes it, and one
// redraw of a CRT the way the update cycle does it.
#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "display/frames/crt.h"
#include "display/frames/frames.h"
#include "display/classes/graphic_object_private.h"
#include "display/classes/reference.h"
#include "display/plugs/plugs.h"

struct input_area;

// Frame "PANEL": main_go (background colour 3, static on the under layer)
// holds needle (its own transform, static on the animation layer) and lamp
// (background colour 9, static on the over layer); the Reference "ref"
// embeds frame "INNER" with inner_go (static on the animation layer).
struct panel_block {
  frame_instance frame;
  static_gnode statics[4];
  Plug_Entry plugs[4];
  graphic_object main_go;
  graphic_object needle;
  graphic_object lamp;
  reference_object ref;
  frame_instance inner;
  static_gnode inner_statics[2];
  graphic_object inner_go;
};

// Frame "BAY" holds a CRT object, "viewer", over 20..60 x 20..60 of its
// window of 0..100 x 0..100: a display within a display.
struct bay_block {
  frame_instance frame;
  crt_record viewer;
};

extern frame_template panel_template;
extern frame_template bay_template;
extern frame_desc panel_desc;
extern frame_desc inner_desc;
extern graphic_desc main_go_desc, needle_desc, lamp_desc, inner_go_desc;
extern node_transform needle_transform;

// A description's head as the code generator writes one: the object read
// every iteration, over x1..x2 x y1..y2 of its frame, taking input in the
// areas given.
object_desc object_head(const char* name, float x1 = 0, float x2 = 0, float y1 = 0, float y2 = 0,
                        const input_area* areas = nullptr);

// A frame's description as the code generator writes one, its window
// low..high both ways, fitted to its parent's or not.
frame_desc square_frame_desc(const object_desc& head, frame_template* tmpl, float low, float high, bool fit);
// A CRT over the square x1..x2 of its parent, in world units.
crt_desc square_crt_desc(const char* name, float x1, float x2);

// A frame template as the code generator writes one, with the colour rows
// given.
frame_template test_template(const char* name, uint32_t size, frame_constructor constructor,
                             Frame_Color* colors = nullptr, int32_t color_count = 0);

crt_record* make_root_crt(float size = 1000.0f);
// Registers the panel template and makes the next KX_get_frame set up the
// default window's layers again.
void register_panel();
panel_block* panel(const char* name = "PANEL", crt_record* crt = nullptr);
bay_block* bay();
// Draws the CRT when it is dirty, as one update-cycle redraw does.
void redraw(crt_record* crt);
// What a print hook called with the format and arguments prints (up to 511
// characters).
std::string printed_text(const char* format, va_list ap);
// Every static routine sets fill colour 1 and notes "draw:<object name>
// fill=<colour>", the colour its fills take (an override wins), with
// " culled" while a cull box is set.
std::string drawn(const std::string& object);
// The notes of the static routines, each with the length of the graphics
// library's call log when it was made.
struct draw_note {
  std::string text;
  size_t calls_before;
};
extern std::vector<draw_note> draw_notes;
// The notes that start with the prefix.
std::vector<std::string> notes(const std::string& prefix = "draw:");
// The library's calls of the given slots (without the object label) with
// the notes in their places among them; the notes alone for no slots.
std::vector<std::string> drawing_log(const std::vector<std::string>& slots);
// Forgets the notes and the library's call log.
void clear_drawing_log();
// A note of what a drawing routine of a test drew.
void note_drawing(const std::string& text);
// The display modules around the core back at their start.
void display_modules_reset_for_tests();
// The graphics interface layer as the display start-up leaves it, over a
// recording driver of 1000 x 1000 pixels that starts anew, in RGB mode with
// the default layers 0, 1 and 2.
void start_recording_gil();
// The graphics interface layer, the font front end and the recording driver
// ended, so that the next test starts from nothing.
void stop_recording_gil();
// A row of the graphics interface layer's colour table.
struct gil_color_row {
  int16_t index;
  int32_t red, green, blue;
};
// The graphics interface layer started in RGB mode on the current driver the
// way the program starts it, with colour 0 black, then the colours
// define_colors defines, the default layers 0, 1 and 2 and the colour map
// loaded.
void start_rgb_gil(const std::function<void()>& define_colors);
void define_gil_colors(std::initializer_list<gil_color_row> rows);

// A millisecond clock the test moves by hand: the time base reads
// test_clock_ms, from a fresh start, between install_test_clock and
// remove_test_clock (which gives back the clock it replaced).
extern int64_t test_clock_ms;
void install_test_clock(int64_t start_ms);
void remove_test_clock();

// Each test starts with fresh neighbours, the graphics interface layer in RGB
// mode over a recording driver of 1000 x 1000 pixels with the default layers
// 0, 1 and 2, the panel registered and a root CRT of 1000 x 1000 design units
// on those pixels; error and trace texts are captured.
class DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The error texts printed since the last call.
  std::vector<std::string> take_errors();
  // An object for a test's frames to link into the node tree. TearDown frees
  // the root CRT, which walks the tree, after the test body has returned: a
  // local of the body would be gone by then, a kept object is freed after.
  template <class T, class... Args>
  T& keep(Args&&... args) {
    T* object = new T(std::forward<Args>(args)...);
    kept.emplace_back(object, [](void* p) { delete static_cast<T*>(p); });
    return *object;
  }
  crt_record* root = nullptr;

 private:
  std::vector<std::unique_ptr<void, void (*)(void*)>> kept;
};

// A DisplayTest with PANEL loaded on the root CRT's foreground.
class PanelTest : public DisplayTest {
 protected:
  void SetUp() override;
  panel_block* p = nullptr;
};

extern std::vector<std::string> captured_errors;
extern std::vector<std::string> captured_traces;
