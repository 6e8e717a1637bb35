// Event generation and action execution: loading the initial ATNs, one
// engine iteration per main pass, and the generators that turn input into
// ATN events (posted with priority 0, the root window and widget names last).
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "kernel/atn/atn.h"
#include "kernel/atn/atn_internal.h"
#include "kernel/events/events.h"
#include "kernel/main/runtime_flags.h"
#include "support/util/msg.h"

// Starts at 1. KX_execute_actions clears it and sets it again if the engine still has work. Each
// engine event sets it, and loading with neither a program nor an engine clears it.
int32_t KX_atn_pending = 1;
// When set, loading runs its first handler list instead of the engine. Every generator also runs
// its compiled handlers before posting to the engine.
atn_program_record* KX_atn_program = nullptr;

namespace {

// Guards KX_execute_actions against being called again from an action it is running.
bool executing = false;
// Value carried by the next button, switch, rotor or menu event; each such event resets it to 0.
int32_t event_state_value = 0;
// Value carried by the next audio event, reset after it.
int32_t audio_state_value = 0;
// Value carried by the next video event, reset after it.
int32_t video_state_value = 0;
// Appended as the next-to-last text of every engine event; snprintf truncates names longer than 79
// characters.
char root_window[80] = "";
// Appended as the last text of every engine event, with the same 79-character limit.
char root_widget[80] = "";
// Highest value of each program counter, and so how deep generator calls of one kind may nest
// their compiled handlers.
int32_t nesting_limit = 2;

// One row per generated event: its kind, the field of its handler list in
// atn_program_record, its event number for the peers, and where each of the
// generator's own texts goes among the event's parameters (1-based).
struct event_def {
  // Index into atn_event_kinds.
  int kind;
  // Selects counter counters[field - 1] and handler list lists[field]. No row uses 2, which leaves
  // lists[2] as the shared fallback.
  int8_t field;
  // Sent to the remote table, and the key that KX_store_event_variables looks rows up by.
  int32_t number;
  int8_t argc;
  // Argument i of KX_store_event_variables goes to parameter param_of_arg[i]; only the first argc
  // entries are read.
  int8_t param_of_arg[4];
};

// Row order of kEvents; each EV_ value indexes its own row.
enum : int {
  EV_EVENT, EV_BUTTON, EV_SWITCH, EV_POTENTIOMETER, EV_KNOB, EV_ROTOR, EV_MENU_HIGHLIGHT, EV_MENU_SELECT,
  EV_LOCATOR_DOWN, EV_LOCATOR_DRAG, EV_LOCATOR_RELEASE, EV_SELECT, EV_FOCUS_OUT, EV_FOCUS_IN,
  EV_TEXT_FIELD_KEY, EV_KEY, EV_FIELD, EV_SERIAL, EV_NODEVICE, EV_MOUSE_UP, EV_MOUSE_DOWN, EV_AUDIO,
  EV_VIDEO, EV_COUNT
};

// Rows must stay in EV_ order. EVENT's {2, 1} puts the first stored argument in parameter 2 and
// the second in parameter 1. FIELD's {1, 2, 4, 5} skips parameter 3, the validity text, and the
// mouse rows skip parameter 1, the empty placeholder.
constexpr event_def kEvents[EV_COUNT] = {
    {ATN_KIND_EVENT, 1, 100003, 2, {2, 1}},
    {ATN_KIND_BUTTON, 3, 100008, 3, {1, 2, 3}},
    {ATN_KIND_SWITCH, 19, 100004, 3, {1, 2, 3}},
    {ATN_KIND_POTENTIOMETER, 4, 100007, 2, {1, 2}},
    {ATN_KIND_KNOB, 5, 100006, 2, {1, 2}},
    {ATN_KIND_ROTOR, 6, 100005, 3, {1, 2, 3}},
    {ATN_KIND_MENU_HIGHLIGHT, 7, 100027, 3, {1, 2, 3}},
    {ATN_KIND_MENU_SELECT, 8, 100026, 3, {1, 2, 3}},
    {ATN_KIND_LOCATOR_DOWN, 9, 100023, 3, {1, 2, 3}},
    {ATN_KIND_LOCATOR_DRAG, 10, 100024, 3, {1, 2, 3}},
    {ATN_KIND_LOCATOR_RELEASE, 11, 100025, 3, {1, 2, 3}},
    {ATN_KIND_SELECT, 12, 100002, 2, {1, 2}},
    {ATN_KIND_TEXT_FIELD_FOCUS_OUT, 13, 100033, 2, {1, 2}},
    {ATN_KIND_TEXT_FIELD_FOCUS_IN, 14, 100032, 2, {1, 2}},
    {ATN_KIND_TEXT_FIELD_KEY, 15, 100034, 3, {1, 2, 3}},
    {ATN_KIND_KEY, 16, 100001, 2, {1, 2}},
    {ATN_KIND_FIELD, 17, 100011, 4, {1, 2, 4, 5}},
    {ATN_KIND_SERIAL, 18, 100015, 2, {1, 2}},
    {ATN_KIND_NODEVICE, 20, 100028, 3, {1, 2, 3}},
    {ATN_KIND_MOUSE_UP, 21, 100030, 3, {2, 3, 4}},
    {ATN_KIND_MOUSE_DOWN, 22, 100029, 3, {2, 3, 4}},
    {ATN_KIND_AUDIO, 23, 100035, 3, {1, 2, 3}},
    {ATN_KIND_VIDEO, 24, 100036, 3, {1, 2, 3}},
};

// Runs the compiled handlers of an event's kind, nesting at most as deep as
// the limit allows.
void run_program_handlers(const event_def& def, const char* const* params, int count) {
  atn_program_record* program = KX_atn_program;
  // This kind's remaining nesting budget. At 0 the event neither runs handlers nor stores its
  // parameters. With limit 2, a handler may raise the same kind once more, and the third level is
  // skipped.
  uint8_t* counter = &program->counters[def.field - 1];
  if (*counter == 0) return;
  // Parameters are stored before the handlers run, so the handlers can read them.
  atn_store_event_params(def.kind, params, count);
  KX_event_counter_down(counter);
  // A kind with no handler list, or an empty one, falls back to lists[2].
  const atn_handler* list = program->lists[def.field];
  if (!list || !list[0]) list = program->lists[2];
  for (; list && *list; ++list) (*list)();
  // Restores the budget, capped at the limit, after the handlers return.
  KX_event_counter_up(counter);
}

// Steps 3 and 4 of every generator: the compiled handlers, then the engine.
// params are the event's texts after its kind, without the window names.
void generate(int which, const char* const* params, int count) {
  // Compiled handlers run before the engine sees the event, and both get the same texts.
  const event_def& def = kEvents[which];
  if (KX_atn_program) run_program_handlers(def, params, count);
  if (kx_atn_engine) {
    // Seven slots: at most five params (FIELD) plus the two root names. For SELECT, count is 2, so
    // t holds device, object, window and widget, and post_event gets 5 texts counting the kind.
    const char* t[7] = {};
    for (int i = 0; i < count; ++i) t[i] = params[i];
    t[count] = root_window;
    t[count + 1] = root_widget;
    // Texts beyond the count are passed but never read.
    kx_atn_engine->post_event(0, count + 3, atn_event_kinds[def.kind], t[0], t[1], t[2], t[3], t[4], t[5], t[6]);
    // Set after posting even inside an iteration, since KX_execute_actions clears the flag before
    // it iterates.
    KX_atn_pending = 1;
  }
}

// When true, each generator also sends its event number and its raw arguments, with numbers
// unformatted, to the remote table.
bool remote_events() { return KX_remote_ar_table && KX_remote_ar_table->send_remote_event; }

// Room for any float or double with "%f": up to 309 digits before the
// point of a double, 39 of a float, and six after it.
using number_text = char[320];

// snprintf keeps every result within the buffer and terminated.
void format_long(number_text out, long value) { snprintf(out, sizeof(number_text), "%ld", value); }
void format_float(number_text out, double value) { snprintf(out, sizeof(number_text), "%f", value); }

// Generators of a device (or object) and a code that carry a state value.
void generate_coded(int which, const char* device, const char* code, int32_t* state_value) {
  // The state value becomes the third text as a decimal: 7 gives "7".
  number_text state;
  format_long(state, *state_value);
  const char* params[] = {device, code, state};
  generate(which, params, 3);
  if (remote_events())
    KX_remote_ar_table->send_remote_event(kEvents[which].number, device, code, static_cast<long>(*state_value));
  *state_value = 0;
}

// Generators of a device and one or two float values.
void generate_valued(int which, const char* device, int count, double x, double y) {
  number_text a, b;
  format_float(a, x);
  // y is formatted even when count is 1, but it is then not passed, since generate reads only
  // device and a.
  format_float(b, y);
  const char* params[] = {device, a, b};
  // A knob at 0.5 gives the texts "dev" and "0.500000"; a locator adds y as a third text.
  generate(which, params, 1 + count);
  if (!remote_events()) return;
  if (count == 1) {
    KX_remote_ar_table->send_remote_event(kEvents[which].number, device, x);
  } else {
    KX_remote_ar_table->send_remote_event(kEvents[which].number, device, x, y);
  }
}

// Generators of two texts and nothing else.
void generate_pair(int which, const char* first, const char* second) {
  const char* params[] = {first, second};
  generate(which, params, 2);
  if (remote_events()) KX_remote_ar_table->send_remote_event(kEvents[which].number, first, second);
}

// Names buttons 0 to 2. Any other value is written as a decimal into the caller's fallback, which
// must outlive the returned pointer.
const char* mouse_button_name(long button, number_text fallback) {
  static const char* const names[] = {"LEFT_MOUSE_BUTTON", "MIDDLE_MOUSE_BUTTON", "RIGHT_MOUSE_BUTTON"};
  if (button >= 0 && button < 3) return names[button];
  format_long(fallback, button);
  return fallback;
}

void generate_mouse(int which, long button, long x, long y) {
  number_text b, xt, yt;
  format_long(b, button);
  format_long(xt, x);
  format_long(yt, y);
  // The empty first text keeps button, x and y at parameters 2 to 4, matching the mouse rows of
  // kEvents.
  const char* params[] = {"", b, xt, yt};
  generate(which, params, 4);
  if (remote_events()) KX_remote_ar_table->send_remote_event(kEvents[which].number, button, x, y);
}

// Turns null into an empty text, so no generator passes null on.
const char* text(const char* t) { return t ? t : ""; }

}  // namespace

// ---- Engine driving ------------------------------------------------------------

void KX_init_load_atns() {
  // A compiled program replaces the engine: its init handlers run, and no ATN is loaded.
  if (KX_atn_program) {
    for (const atn_handler* f = KX_atn_program->lists[0]; f && *f; ++f) (*f)();
    return;
  }
  if (!kx_atn_engine) {
    KX_atn_pending = 0;
    return;
  }
  // Counts the null-terminated unit table; a null table gives 0.
  KX_atn_unit_count = 0;
  for (atn_unit* const* u = KX_atn_units; u && *u; ++u) ++KX_atn_unit_count;
  // The engine's event handling is set up before any ATN is loaded.
  kx_atn_engine->init_event_handler();
  ATN_TRACED(KX_MSG_TRACE(67, 1, ">>> Begin loading -init_load ATNs:\n"));
  // Each init-list entry is loaded with an empty unit name. The tests show this matches the entry
  // against unit file names.
  for (const char* const* name = KX_atn_init_list; name && *name; ++name) Get_Atn("", *name);
  ATN_TRACED(KX_MSG_TRACE(67, 2, ">>> End loading -init_load ATNs.\n"));
}

void KX_execute_actions() {
  if (executing) {
    KX_MSG_ERROR(67, 3, "WARNING: not allowed to call KX_execute_actions() from an ATN program\n");
    return;
  }
  executing = true;
  // Cleared before iterating, so events posted during the iteration set it again on their own.
  KX_atn_pending = 0;
  if (kx_atn_engine) {
    kx_atn_engine->iterate();
    // Also set when the engine reports work left for the next pass.
    if (kx_atn_engine->work_pending()) KX_atn_pending = 1;
  }
  executing = false;
}

// ---- Root window names and trace prefix ---------------------------------------

void KX_set_root_window_names(const char* window, const char* widget) {
  snprintf(root_window, sizeof root_window, "%s", text(window));
  snprintf(root_widget, sizeof root_widget, "%s", text(widget));
}

void KX_print_trace_prefix() {
  // Nothing is printed when no root window is named.
  if (root_window[0]) KX_PRINT_TRACE("%s:", root_window);
}

// Consumed and reset by the next coded event.
void KX_set_event_state_value(int32_t value) { event_state_value = value; }

// ---- Generators ------------------------------------------------------------------

void Generate_Event(const char* device, const char* name) {
  device = text(device);
  name = text(name);
  ATN_TRACED(KX_MSG_TRACE(67, 4, "Generate_Event(\"%s\")\n", name));
  // The name is the first parameter and the device the second; the remote table gets only the
  // name.
  const char* params[] = {name, device};
  generate(EV_EVENT, params, 2);
  if (remote_events()) KX_remote_ar_table->send_remote_event(kEvents[EV_EVENT].number, name);
}

void Generate_Button(const char* device, const char* code) {
  ATN_TRACED(KX_MSG_TRACE(67, 5, "Generate_Button(\"%s\", \"%s\")\n", text(device), text(code)));
  generate_coded(EV_BUTTON, text(device), text(code), &event_state_value);
}

void Generate_Switch(const char* device, const char* code) {
  ATN_TRACED(KX_MSG_TRACE(67, 6, "Generate_Switch(\"%s\", \"%s\")\n", text(device), text(code)));
  generate_coded(EV_SWITCH, text(device), text(code), &event_state_value);
}

void Generate_Potentiometer(const char* device, float value) {
  ATN_TRACED(KX_MSG_TRACE(67, 7, "Generate_Potentiometer(\"%s\", %f)\n", text(device), value));
  generate_valued(EV_POTENTIOMETER, text(device), 1, value, 0);
}

void Generate_Knob(const char* device, float value) {
  ATN_TRACED(KX_MSG_TRACE(67, 8, "Generate_Knob(\"%s\", %f)\n", text(device), value));
  generate_valued(EV_KNOB, text(device), 1, value, 0);
}

void Generate_Rotor(const char* device, const char* code) {
  ATN_TRACED(KX_MSG_TRACE(67, 9, "Generate_Rotor(\"%s\", \"%s\")\n", text(device), text(code)));
  generate_coded(EV_ROTOR, text(device), text(code), &event_state_value);
}

void Generate_Menu_Highlight(const char* menu, const char* item) {
  ATN_TRACED(KX_MSG_TRACE(67, 10, "Generate_Menu_Highlight(\"%s\", \"%s\")\n", text(menu), text(item)));
  generate_coded(EV_MENU_HIGHLIGHT, text(menu), text(item), &event_state_value);
}

void Generate_Menu_Select(const char* menu, const char* item) {
  ATN_TRACED(KX_MSG_TRACE(67, 11, "Generate_Menu_Select(\"%s\", \"%s\")\n", text(menu), text(item)));
  generate_coded(EV_MENU_SELECT, text(menu), text(item), &event_state_value);
}

void Generate_Locator_Down(const char* device, float x, float y) {
  ATN_TRACED(KX_MSG_TRACE(67, 12, "Generate_Locator_Down(\"%s\", %f, %f)\n", text(device), x, y));
  generate_valued(EV_LOCATOR_DOWN, text(device), 2, x, y);
}

void Generate_Locator_Drag(const char* device, float x, float y) {
  ATN_TRACED(KX_MSG_TRACE(67, 13, "Generate_Locator_Drag(\"%s\", %f, %f)\n", text(device), x, y));
  generate_valued(EV_LOCATOR_DRAG, text(device), 2, x, y);
}

void Generate_Locator_Release(const char* device, float x, float y) {
  ATN_TRACED(KX_MSG_TRACE(67, 14, "Generate_Locator_Release(\"%s\", %f, %f)\n", text(device), x, y));
  generate_valued(EV_LOCATOR_RELEASE, text(device), 2, x, y);
}

void Generate_Select(const char* device_lu, const char* object) {
  ATN_TRACED(KX_MSG_TRACE(67, 15, "Generate_Select(\"%s\", \"%s\")\n", text(device_lu), text(object)));
  generate_pair(EV_SELECT, text(device_lu), text(object));
}

void Generate_Text_Field_Focus_Out(const char* device_lu, const char* field) {
  ATN_TRACED(KX_MSG_TRACE(67, 23, "Generate_Text_Field_Focus_Out(\"%s\", \"%s\")\n", text(device_lu), text(field)));
  generate_pair(EV_FOCUS_OUT, text(device_lu), text(field));
}

void Generate_Text_Field_Focus_In(const char* device_lu, const char* field) {
  ATN_TRACED(KX_MSG_TRACE(67, 24, "Generate_Text_Field_Focus_In(\"%s\", \"%s\")\n", text(device_lu), text(field)));
  generate_pair(EV_FOCUS_IN, text(device_lu), text(field));
}

void Generate_Text_Field_Key(const char* device_lu, const char* field, int key) {
  device_lu = text(device_lu);
  field = text(field);
  ATN_TRACED(KX_MSG_TRACE(67, 25, "Generate_Text_Field_Key(\"%s\", %s)\n", device_lu, field));
  number_text k;
  // The key code is passed as a decimal text.
  format_long(k, key);
  const char* params[] = {device_lu, field, k};
  generate(EV_TEXT_FIELD_KEY, params, 3);
  if (remote_events())
    KX_remote_ar_table->send_remote_event(kEvents[EV_TEXT_FIELD_KEY].number, device_lu, field, static_cast<long>(key));
}

void Generate_Key(const char* device_lu, const char* key) {
  device_lu = text(device_lu);
  key = text(key);
  ATN_TRACED(KX_MSG_TRACE(67, 16, "Generate_Key(\"%s\", %s)\n", device_lu, key));
  // The key comes before the device here, while the remote call sends the device first.
  const char* params[] = {key, device_lu};
  generate(EV_KEY, params, 2);
  if (remote_events()) KX_remote_ar_table->send_remote_event(kEvents[EV_KEY].number, device_lu, key);
}

void Generate_Field(char valid, const char* device_lu, const char* field, const char* value, long terminator) {
  device_lu = text(device_lu);
  field = text(field);
  value = text(value);
  // The validity becomes the third text, between field and value.
  const char* validity = valid ? "VALID" : "INVALID";
  ATN_TRACED(KX_MSG_TRACE(67, 17, "Generate_Field(%s, \"%s\", \"%s\", \"%s\")\n", validity, device_lu, field, value));
  number_text term;
  format_long(term, terminator);
  // Five texts, the most any generator passes, which is why generate has seven slots.
  const char* params[] = {device_lu, field, validity, value, term};
  generate(EV_FIELD, params, 5);
  // The remote side gets valid as 0 or 1, and no terminator.
  if (remote_events())
    KX_remote_ar_table->send_remote_event(kEvents[EV_FIELD].number, device_lu, field, value,
                                          static_cast<long>(valid != 0));
}

void Generate_Serial(const char* device, const char* value) {
  ATN_TRACED(KX_MSG_TRACE(67, 18, "Generate_Serial(\"%s\", \"%s\")\n", text(device), text(value)));
  generate_pair(EV_SERIAL, text(device), text(value));
}

void Generate_No_Device(const char* name, float x, float y) {
  ATN_TRACED(KX_MSG_TRACE(67, 19, "Generate_No_Device(\"%s\", %f, %f)\n", text(name), x, y));
  generate_valued(EV_NODEVICE, text(name), 2, x, y);
}

void Generate_Mouse_Up(long button, long x, long y) {
  number_text fallback;
  // The fallback lives in this frame, so the returned name stays valid through the trace call.
  ATN_TRACED(KX_PRINT_TRACE("Generate_Mouse_Up(%s, %ld, %ld)\n", mouse_button_name(button, fallback), x, y));
  generate_mouse(EV_MOUSE_UP, button, x, y);
}

void Generate_Mouse_Down(long button, long x, long y) {
  number_text fallback;
  ATN_TRACED(KX_PRINT_TRACE("Generate_Mouse_Down(%s, %ld, %ld)\n", mouse_button_name(button, fallback), x, y));
  generate_mouse(EV_MOUSE_DOWN, button, x, y);
}

void Generate_Audio(const char* object, const char* code) {
  ATN_TRACED(KX_MSG_TRACE(67, 26, "Generate_Audio(\"%s\", \"%s\")\n", text(object), text(code)));
  generate_coded(EV_AUDIO, text(object), text(code), &audio_state_value);
}

void Generate_Video(const char* object, const char* code) {
  ATN_TRACED(KX_MSG_TRACE(67, 27, "Generate_Video(\"%s\", \"%s\")\n", text(object), text(code)));
  generate_coded(EV_VIDEO, text(object), text(code), &video_state_value);
}

void KX_generate_event(const char* name) { Generate_Event("", name); }

void KX_generate_field_noterm(char valid, const char* device_lu, const char* field, const char* value) {
  // Passes -1 as the terminator, which becomes the text "-1".
  Generate_Field(valid, device_lu, field, value, -1);
}

// ---- ATN program record support ----------------------------------------------------

void KX_store_event_variables(int32_t event_number, ...) {
  // Looks the event up by number; an unknown number stores nothing.
  const event_def* def = nullptr;
  for (const event_def& d : kEvents)
    if (d.number == event_number) def = &d;
  if (!def) return;
  const char* params[5] = {};
  if (def->kind == ATN_KIND_FIELD) params[2] = "VALID";  // not stored, only counted
  // Mouse events keep parameter 1 empty, as generate_mouse does.
  if (def->kind == ATN_KIND_MOUSE_UP || def->kind == ATN_KIND_MOUSE_DOWN) params[0] = "";
  va_list args;
  va_start(args, event_number);
  // count ends at the highest parameter filled. FIELD fills 1, 2, 4 and 5, so count is 5, with
  // parameter 3 preset. EVENT fills 2 then 1, so count is 2.
  int count = 0;
  for (int i = 0; i < def->argc; ++i) {
    const int param = def->param_of_arg[i];
    // Each variadic argument is read as a const char*, so callers must pass texts.
    params[param - 1] = va_arg(args, const char*);
    if (param > count) count = param;
  }
  va_end(args);
  // Stores only: no handler runs and nothing is posted.
  atn_store_event_params(def->kind, params, count);
}

void KX_event_counter_down(uint8_t* counter) {
  // Stops at 0, and does nothing for null.
  if (counter && *counter > 0) --*counter;
}

void KX_event_counter_up(uint8_t* counter) {
  // Stops at the limit, so extra ups cannot raise the budget beyond it.
  if (counter && *counter < nesting_limit) ++*counter;
}

void KX_reset_event_counters() {
  if (!KX_atn_program) return;
  // Every kind gets its full budget back.
  for (uint8_t& counter : KX_atn_program->counters) counter = static_cast<uint8_t>(nesting_limit);
}

int32_t KX_set_event_nesting_limit(int32_t limit) {
  const int32_t previous = nesting_limit;
  // A non-positive limit keeps the old one, yet the counters are still reset.
  if (limit > 0) nesting_limit = limit;
  KX_reset_event_counters();
  // The previous limit lets the caller restore it.
  return previous;
}

void KX_register_event_variables() {
  // The event variables are created before the counters are filled.
  atn_create_event_variables(false);
  KX_reset_event_counters();
}

// Restores this file's state to its initial values for tests; the program counters and the unit
// count are left unchanged.
void KX_events_reset_for_tests() {
  KX_atn_pending = 1;
  KX_atn_program = nullptr;
  executing = false;
  event_state_value = audio_state_value = video_state_value = 0;
  root_window[0] = root_widget[0] = '\0';
  nesting_limit = 2;
}
