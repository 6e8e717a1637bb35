// Tests only: a frame "INSTR" whose constructor builds whatever objects the
// test gives it, with static drawing routines that note what they draw, and
// an ATN engine that records the events posted, with the trace lines and the
// plug values sent, in one log.
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "display/classes/field/field.h"
#include "display/classes/locator.h"
#include "display/model/field_edit_record.h"
#include "display/test_support/test_panel_test_support.h"

// The static routines: each notes "draw:<object>" (the object it belongs
// to, with "/moving" or "/state" inside a moving part or state node) and fills the unit square around its origin in the given colour.
gnode_draw_fn instrument_draw_routine();
// Adds a static node drawn by that routine (or the one given) on the frame's
// layer triple entry (0 under, 1 animation, 2 over); the builder calls it.
void add_static(uint32_t layer_index = 1, gnode_draw_fn draw = nullptr);
// Adds the states 1 to count to the object being built, each empty or, when
// drawn, holding a static node on the animation layer.
void add_states(int32_t count, bool drawn = false);

// Ends the object being built after giving it a moving part that holds one
// static node on the animation layer.
void end_object_with_moving_part();

// Registers "INSTR" (beside "PANEL"); loads it on the CRT with a window of
// size x size units, build running inside its constructor.
void register_instrument_frame();
frame_instance* load_instrument_frame(crt_record* crt, std::function<void()> build, float size = 1000);
// The "INSTR" template itself, for a test that gives it colour or font rows
// (after registering, before loading).
frame_template& instrument_frame_template();

// Everything the user input of a class reported since the frame was
// loaded, in order: "send:<plug>=<value>", "trace:<text>" and
// "event:<kind>|<parameters...>".
std::vector<std::string> reports();
void clear_reports();
// Report lines with each value (a number after '=' or '|') put through round
// and printed whole, so that the pointer's pixel grid does not show in what
// a test expects.
std::string round_values(const std::string& line, double (*round)(double));
std::vector<std::string> round_values(const std::vector<std::string>& lines, double (*round)(double));

// One step of a Locator's gesture: its event ("DOWN", "DRAG" or "RELEASE")
// with the values it reports.
struct locator_step {
  const char* event;
  int x, y;
};
// A Locator over the whole 1000 x 1000 frame, its moving part at (500, 500),
// reporting presses, drags and releases: limits 100..900 on both axes around
// the origin (500, 500), ranges 80, so that a unit of the frame is a tenth of
// a value unit. The first of areas is its sensitive area.
locator_desc test_locator_desc(const char* name, const input_area* areas, int32_t value_mode, int32_t motion_mode);

// What a Locator named name reports for the steps, each in the order its
// class reports them: the sends of x, y and the held state (0 on the
// release), the user input trace, then the event.
std::vector<std::string> locator_reports(const char* name, std::initializer_list<locator_step> steps);

// Whether the point at (where a moving part stands) lies within tolerance of
// (x, y) both ways; when not, the message says where it is.
testing::AssertionResult near_point(std::pair<float, float> at, float x, float y, float tolerance);

// One read of a hardware input device bound to the object, through the
// kernel's device input as the program installs it.
void device_read(gnode* object, float v1, float v2 = 0, float v3 = 0);

struct field_case;

class InstrumentTest : public DisplayTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Loads "INSTR" on the root CRT; build runs inside its constructor and
  // creates the objects (whose memory the test keeps).
  frame_instance* load(std::function<void()> build);
  // Loads "INSTR" again, built anew: a frame loaded already is not built
  // again, so the one that reload loaded before is removed first.
  frame_instance* reload(std::function<void()> build);
  bool reloaded() const { return reloaded_; }
  // Loads "INSTR" with one object that create makes, given a static node on
  // the under layer and one on the animation layer inside its moving part,
  // so that a test sees what stays and what moves.
  frame_instance* load_moving_object(std::function<void()> create);
  // Loads "INSTR" with the field alone (an Input Field or an Output Field).
  frame_instance* load_field(field_case& c, bool input);
  // One redraw of the root CRT; the notes of what was drawn.
  std::vector<std::string> redraw_notes();

 private:
  bool reloaded_ = false;
};

