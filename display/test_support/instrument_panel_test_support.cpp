/*
 * Builds the test frame "INSTR" and the single report log that its tests read.
 * load_instrument_frame sets a builder that instr_create runs while the frame's constructor is
 * active, so a test's objects and static nodes become the frame's contents. Three sources feed
 * report_log in the order they happen: sends from the probe channel's "Sent" log, user-input trace
 * lines through msg_trace_hook, and ATN events through logging_engine. Sends go in lazily, just
 * before each later entry and on every read or clear, so a send always comes before the trace or
 * event that follows it. InstrumentTest::SetUp installs the hooks and TearDown removes them.
 */
#include <cstdarg>
#include <cstdio>
#include <cctype>
#include <cmath>
#include <cstring>

#include "display/test_support/instrument_panel_test_support.h"
#include "display/classes/class_table.h"
#include "display/classes/field/field_case_test_support.h"
#include "display/model/lookup.h"
#include "display/model/node_tree.h"
#include "display/test_support/probe_channel_test_support.h"
#include "display/update/redraw.h"
#include "graphics/kxgl/record_backend_test_support.h"
#include "kernel/atn/atn.h"
#include "kernel/events/events.h"
#include "kernel/input/input_devices.h"
#include "kernel/main/runtime_flags.h"
#include "support/util/msg.h"

namespace {

// Holds entries such as "send:0=500", "trace:..." and "event:...", in the order they arrived.
std::vector<std::string> report_log;

// KX_alloc_frame_instance allocates this layout, since its size goes into the template. frame must
// be the first member, because instr_create treats the returned frame pointer as the whole block.
struct instr_block {
  frame_instance frame;
  static_gnode statics[32];
  Plug_Entry plugs[16];
};

// Is set only while KX_get_frame_on_crt runs inside load_instrument_frame, and is null at any
// other time.
std::function<void()> builder;
// This is the index that the next add_static gives its node. instr_create sets it back to 0 for
// each frame built, so the indexes count from 0 into the 32 statics.
int32_t next_static = 0;
// Counts the entries of probe_sent() already copied into report_log, so each send is logged once.
size_t sends_logged = 0;

// Plug values sent since the last entry go into the log ahead of it.
void log_sends() {
  const std::vector<probe_send>& sent = probe_sent();
  for (; sends_logged < sent.size(); ++sends_logged) {
    const probe_send& s = sent[sends_logged];
    char value[64];
    // %g drops trailing zeros. For example, plug 2 with value 1 gives "send:2=1".
    snprintf(value, sizeof value, "%g", s.value);
    report_log.push_back("send:" + std::to_string(s.plug) + "=" + value);
  }
}

// Is installed as msg_trace_hook. Every formatted line goes to captured_traces, but only
// user-input lines go into the report log.
int log_trace(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  const std::string line = printed_text(format, ap);
  va_end(ap);
  captured_traces.push_back(line);
  // Only the classes' own line: the generator's and the action routines'
  // traces are other modules' business.
  if (line.find("== USER INPUT ==>") == std::string::npos) return 0;
  log_sends();
  report_log.push_back(std::string("trace:") + line);
  return 0;
}

// count includes kind at index 0. With count 6, i runs from 1 to 3, so three strings are appended,
// and the last two arguments are never read.
void log_event(uint32_t, int32_t count, const char* kind, ...) {
  log_sends();
  std::string text = std::string("event:") + kind;
  va_list ap;
  va_start(ap, kind);
  // The root window and widget names end every event: left out.
  for (int32_t i = 1; i < count - 2; ++i) text += std::string("|") + va_arg(ap, const char*);
  va_end(ap);
  report_log.push_back(text);
}

void nothing() {}
void iterate() {}
int no_work() { return 0; }

// Only log_event does anything here. The first three slots do no work, and the rest are null.
const kx_atn_engine_service logging_engine = {
    nothing, iterate, no_work, log_event, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

// The owner is the nearest ancestor that is an object, and the suffix comes from the immediate
// parent alone. The note records how many calls the recording back-end had taken before this fill,
// so a test can tell the order of draws.
void draw_noted(gnode* node) {
  gnode* parent = KX_get_gnode_parent(node);
  gnode* owner = parent;
  while (owner && !KX_is_object(owner)) owner = KX_get_gnode_parent(owner);
  const gobject* o = KX_as_object(owner);
  const char* part = parent && parent->kind == KX_NODE_MOVING ? "/moving" : parent && parent->kind == KX_NODE_STATE ? "/state" : "";
  draw_notes.push_back({drawn(o && o->name ? o->name : "?") + part, kxgl_record_calls().size()});
  KX_prim_fill_rect(-0.5f, -0.5f, 0.5f, 0.5f);
}

frame_template instr_template;
frame_desc instr_desc;

frame_instance* instr_create(frame_instance* block, int32_t kind, int32_t instance) {
  // A block given by the caller is reused, and otherwise a new one is allocated from the template.
  auto* b = reinterpret_cast<instr_block*>(block ? block : KX_alloc_frame_instance(&instr_template));
  next_static = 0;
  KX_frame_create(&b->frame, &instr_desc, instance, kind, 16, b->plugs, b->statics);
  if (builder) builder();
  // Runs after the builder and closes the object node that is still open.
  KX_end_object_gnode();
  return &b->frame;
}

}  // namespace

// Sends are flushed first, so any values sent after the last trace or event still show up at the
// end.
std::vector<std::string> reports() {
  log_sends();
  return report_log;
}

// Sends are flushed before clearing, so that pending sends are marked as seen and do not come back
// later.
void clear_reports() {
  log_sends();
  report_log.clear();
}

std::string round_values(const std::string& line, double (*round)(double)) {
  std::string out;
  size_t i = 0;
  while (i < line.size()) {
    const char ch = line[i];
    // A number is only recognised right after '=' or '|'. For example, "trace:== USER" stays
    // unchanged, and in "event:LOCATOR_DOWN|loc|..." the name is kept.
    const bool after_mark = i > 0 && (line[i - 1] == '=' || line[i - 1] == '|');
    if (!after_mark || !(std::isdigit(static_cast<unsigned char>(ch)) || ch == '-')) {
      out += ch;
      ++i;
      continue;
    }
    size_t used = 0;
    const double v = std::stod(line.substr(i), &used);
    char text[32];
    // Adding 0.0 turns -0.0 into 0.0, so -0.4 under std::round prints "0" and not "-0". For
    // example, "send:0=12.6" becomes "send:0=13".
    snprintf(text, sizeof text, "%.0f", round(v) + 0.0);
    out += text;
    i += used;
  }
  return out;
}

std::vector<std::string> round_values(const std::vector<std::string>& lines, double (*round)(double)) {
  std::vector<std::string> out;
  for (const std::string& l : lines) out.push_back(round_values(l, round));
  return out;
}

locator_desc test_locator_desc(const char* name, const input_area* areas, int32_t value_mode, int32_t motion_mode) {
  static const node_transform centre = {500, 500, 1, 1, 0, KX_TRANSFORM_TRANSLATE};
  locator_desc d{};
  d.head = object_head(name, 0, 1000, 0, 1000, areas);
  d.transform = &centre;
  d.down_event = d.drag_event = d.release_event = 1;
  d.value_mode = value_mode;
  d.motion_mode = motion_mode;
  d.limit_x1 = d.limit_y1 = 100;
  d.limit_x2 = d.limit_y2 = 900;
  d.origin_x = d.origin_y = 500;
  d.range_x = d.range_y = 80;
  return d;
}

std::vector<std::string> locator_reports(const char* name, std::initializer_list<locator_step> steps) {
  std::vector<std::string> out;
  for (const locator_step& s : steps) {
    const std::string x = std::to_string(s.x), y = std::to_string(s.y);
    // Only a release reports the held state as 0.
    const bool held = std::string(s.event) != "RELEASE";
    out.insert(out.end(), {"send:0=" + x, "send:1=" + y, held ? "send:2=1" : "send:2=0", "trace:== USER INPUT ==> \n",
                           "event:LOCATOR_" + std::string(s.event) + "|" + name + "|" + x + "|" + y});
  }
  return out;
}

void device_read(gnode* object, float v1, float v2, float v3) {
  display_classes_install();
  KX_dispatch_device_input(object, v1, v2, v3);
  // After the dispatch the hook is set back to null, so it holds nothing past this one read.
  kx_device_input = nullptr;
}

gnode_draw_fn instrument_draw_routine() { return draw_noted; }

void add_static(uint32_t layer_index, gnode_draw_fn draw) {
  // A null draw falls back to draw_noted.
  KX_init_static_gnode(next_static++, draw ? draw : draw_noted, layer_index);
}

void add_states(int32_t count, bool drawn) {
  for (int32_t k = 1; k <= count; ++k) {
    KX_begin_state_gnode(k, nullptr);
    if (drawn) add_static(1);
    KX_end_state_gnode();
  }
}

testing::AssertionResult near_point(std::pair<float, float> at, float x, float y, float tolerance) {
  if (std::fabs(at.first - x) <= tolerance && std::fabs(at.second - y) <= tolerance) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "at (" << at.first << ", " << at.second << "), not within " << tolerance
                                     << " of (" << x << ", " << y << ")";
}

void end_object_with_moving_part() {
  KX_begin_moving_gnode();
  add_static(1);
  KX_end_moving_gnode();
  KX_end_object_gnode();
}

void register_instrument_frame() {
  instr_template = test_template("INSTR", sizeof(instr_block), instr_create);
  // The array is null-terminated and keeps the address of instr_template, so reassigning the
  // template on a later call still reaches the registry.
  static frame_template* const templates[] = {&panel_template, &instr_template, nullptr};
  KX_register_frame_templates(templates);
  KX_set_first_frame_pending();
}

frame_template& instrument_frame_template() { return instr_template; }

frame_instance* load_instrument_frame(crt_record* crt, std::function<void()> build, float size) {
  // The description is rebuilt for each load, with its window set to 0..size on both axes.
  instr_desc = frame_desc{};
  instr_desc.head = object_head("INSTR", 0, size, 0, size);
  instr_desc.tmpl = &instr_template;
  instr_desc.window[1] = instr_desc.window[3] = size;
  instr_desc.fit = 1;
  builder = std::move(build);
  KX_get_frame_on_crt(crt, "", "INSTR", 0, FOREGROUND_FRAME);
  // Cleared so that a later construction of "INSTR" (for example, one not started by this
  // function) builds nothing.
  builder = nullptr;
  // The frame is looked up by name in the CRT's name table.
  return static_cast<frame_instance*>(KX_find_in_table(&crt->names, "INSTR"));
}

void InstrumentTest::SetUp() {
  DisplayTest::SetUp();
  register_instrument_frame();
  // Both the log and the send cursor are reset, so reports count from this test.
  report_log.clear();
  sends_logged = 0;
  kx_atn_engine = &logging_engine;
  msg_trace_hook = log_trace;
  // With trace logic on, the classes emit the user-input trace lines that log_trace picks up.
  KX_trace_logic = 1;
}

void InstrumentTest::TearDown() {
  builder = nullptr;
  kx_atn_engine = nullptr;
  KX_trace_logic = 0;
  DisplayTest::TearDown();
}

frame_instance* InstrumentTest::load(std::function<void()> build) {
  frame_instance* f = load_instrument_frame(root, std::move(build));
  // The first redraw happens here, and then its drawing, sends, reports and traces are thrown
  // away, so a test sees only what happens after loading.
  redraw(root);
  clear_drawing_log();
  log_sends();
  report_log.clear();
  captured_traces.clear();
  return f;
}

frame_instance* InstrumentTest::reload(std::function<void()> build) {
  // The first call removes nothing, so a frame loaded earlier through load() stays registered and
  // is not built again.
  if (reloaded_) KX_remove_named_frame("", "INSTR");
  reloaded_ = true;
  return load(std::move(build));
}

frame_instance* InstrumentTest::load_moving_object(std::function<void()> create) {
  return load([&] {
    create();
    // The under-layer node is added before the moving part, so it belongs to the object and not to
    // the part.
    add_static(0);
    end_object_with_moving_part();
  });
}

frame_instance* InstrumentTest::load_field(field_case& c, bool input) {
  return load([&] {
    (input ? KX_input_field_create : KX_output_field_create)(&c.field, &c.desc, c.text.get(), c.recall.get(),
                                                           c.format.get(), nullptr);
    add_static(1);
    KX_end_object_gnode();
  });
}

std::vector<std::string> InstrumentTest::redraw_notes() {
  clear_drawing_log();
  redraw(root);
  log_sends();
  return notes();
}

field_item template_item(const char* picture, int16_t width, int16_t offset, int16_t type) {
  field_item i{};
  i.picture = picture;
  i.width = width;
  i.offset = offset;
  i.type = type;
  return i;
}

std::vector<field_item> date_items() {
  // Makes an 8-character picture "II/II/II": three 2-digit unsigned items at offsets 0, 3 and 6,
  // with '/' literals at 2 and 5.
  return {template_item("II", 2, 0, KX_ITEM_UNSIGNED), template_item("/", 1, 2, KX_ITEM_LITERAL),
          template_item("II", 2, 3, KX_ITEM_UNSIGNED), template_item("/", 1, 5, KX_ITEM_LITERAL),
          template_item("II", 2, 6, KX_ITEM_UNSIGNED)};
}

field_case::field_case(std::vector<field_item> template_items, int16_t width, int32_t justification,
                       uint8_t zero_fill, const char* initial)
    : items(std::move(template_items)) {
  desc.head = object_head("fld", 0, 100, 0, 100);
  desc.initial_text = initial;
  desc.zero_fill = zero_fill;
  desc.width = width;
  desc.item_count = static_cast<int16_t>(items.size());
  desc.items = items.data();
  desc.dialog = &dialog;
  dialog.input_style = &style;
  dialog.mode = 2;
  dialog.justification = justification;
  dialog.half_width = 20;
  style.echo = 1;
  // Each buffer gets one byte beyond the width for the terminator.
  text = std::make_unique<char[]>(static_cast<size_t>(width) + 1);
  recall = std::make_unique<char[]>(static_cast<size_t>(width) + 1);
  format = std::make_unique<char[]>(KX_FIELD_FORMAT_SIZE);
}
