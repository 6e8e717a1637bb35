// Event variables: predefined global variables that the event hook fills
// from an event before each transition action, so that the action can read
// the device, code, value or position of the event that triggered it.
#include <cstdlib>
#include <cstring>

#include "kernel/atn/atn_globals.h"
#include "kernel/atn/atn_internal.h"

const char* const atn_event_kinds[ATN_KIND_COUNT] = {
    "BUTTON",        "SWITCH",          "ROTOR",         "EVENT",
    "MENU_HIGHLIGHT", "MENU_SELECT",    "NETWORK_NODE",  "NETWORK_LINK",
    "KNOB",          "POTENTIOMETER",   "LOCATOR_DOWN",  "LOCATOR_DRAG",
    "LOCATOR_RELEASE", "FIELD",         "SERIAL",        "NODEVICE",
    "MOUSE_UP",      "MOUSE_DOWN",      "SELECT",        "KEY",
    "TEXT_FIELD_FOCUS_OUT", "TEXT_FIELD_FOCUS_IN", "TEXT_FIELD_KEY", "AUDIO",
    "VIDEO",
};

namespace {

enum store_kind : char { TEXT, INTEGER, FLOAT, EMPTY_TEXT };

struct variable_store {
  const char* name;
  store_kind kind;
  int8_t param;  // 1 for the first text after the kind
};

struct kind_stores {
  variable_store stores[4];
  int8_t window;  // the window name's parameter; the widget name follows it
};

constexpr variable_store kNone = {nullptr, TEXT, 0};

// What the hook stores for each kind of atn_event_kinds, in that order.
constexpr kind_stores kButtonLike = {{{"Device_Name", TEXT, 1}, {"Code_Val", TEXT, 2}, {"State_Val", INTEGER, 3}, kNone}, 4};
constexpr kind_stores kDeviceCode = {{{"Device_Name", TEXT, 1}, {"Code_Val", TEXT, 2}, kNone, kNone}, 3};
constexpr kind_stores kLocator = {{{"Device_Name", TEXT, 1}, {"LocX_Val", FLOAT, 2}, {"LocY_Val", FLOAT, 3}, kNone}, 4};
constexpr kind_stores kMouse = {{{"Device_Name", EMPTY_TEXT, 0}, {"Mouse_Butn", INTEGER, 2}, {"MouseX_Val", INTEGER, 3}, {"MouseY_Val", INTEGER, 4}}, 5};
constexpr kind_stores kLuName = {{{"Device_LU", TEXT, 1}, {"Device_Name", TEXT, 2}, kNone, kNone}, 3};

constexpr kind_stores kKindStores[ATN_KIND_COUNT] = {
    kButtonLike,                                                                   // BUTTON
    kButtonLike,                                                                   // SWITCH
    kButtonLike,                                                                   // ROTOR
    {{{"Code_Val", TEXT, 1}, {"Device_Name", TEXT, 2}, kNone, kNone}, 3},          // EVENT
    kButtonLike,                                                                   // MENU_HIGHLIGHT
    kButtonLike,                                                                   // MENU_SELECT
    kDeviceCode,                                                                   // NETWORK_NODE
    kDeviceCode,                                                                   // NETWORK_LINK
    {{{"Device_Name", TEXT, 1}, {"Knob_Val", FLOAT, 2}, kNone, kNone}, 3},         // KNOB
    {{{"Device_Name", TEXT, 1}, {"Poten_Val", FLOAT, 2}, kNone, kNone}, 3},        // POTENTIOMETER
    kLocator,                                                                      // LOCATOR_DOWN
    kLocator,                                                                      // LOCATOR_DRAG
    kLocator,                                                                      // LOCATOR_RELEASE
    {{{"Device_LU", TEXT, 1}, {"Device_Name", TEXT, 2}, {"Field_Val", TEXT, 4}, {"Field_Trm", INTEGER, 5}}, 6},  // FIELD
    {{{"Device_Name", TEXT, 1}, {"Serial_Val", TEXT, 2}, kNone, kNone}, 3},        // SERIAL
    {{{"Device_Name", EMPTY_TEXT, 0}, {"NodevX_Val", FLOAT, 2}, {"NodevY_Val", FLOAT, 3}, kNone}, 4},  // NODEVICE
    kMouse,                                                                        // MOUSE_UP
    kMouse,                                                                        // MOUSE_DOWN
    kLuName,                                                                       // SELECT
    {{{"Code_Val", TEXT, 1}, {"Device_LU", TEXT, 2}, kNone, kNone}, 3},            // KEY
    kLuName,                                                                       // TEXT_FIELD_FOCUS_OUT
    kLuName,                                                                       // TEXT_FIELD_FOCUS_IN
    {{{"Device_LU", TEXT, 1}, {"Device_Name", TEXT, 2}, {"Text_Field_Key", INTEGER, 3}, kNone}, 4},  // TEXT_FIELD_KEY
    kButtonLike,                                                                   // AUDIO
    kButtonLike,                                                                   // VIDEO
};

// The predefined variables in the order they are created.
constexpr variable_store kPredefined[] = {
    {"NodevX_Val", FLOAT, 0},   {"NodevY_Val", FLOAT, 0},   {"Knob_Val", FLOAT, 0},
    {"Poten_Val", FLOAT, 0},    {"LocX_Val", FLOAT, 0},     {"LocY_Val", FLOAT, 0},
    {"Field_Val", TEXT, 0},     {"Field_Trm", INTEGER, 0},  {"Serial_Val", TEXT, 0},
    {"Code_Val", TEXT, 0},      {"Device_LU", TEXT, 0},     {"Device_Name", TEXT, 0},
    {"State_Val", INTEGER, 0},  {"Event_Time", INTEGER, 0}, {"Sim_Error", INTEGER, 0},
    {"Mouse_Butn", INTEGER, 0}, {"MouseX_Val", INTEGER, 0}, {"MouseY_Val", INTEGER, 0},
    {"Text_Field_KeySym", INTEGER, 0}, {"Text_Field_Key", INTEGER, 0},
};

void store(const variable_store& v, const char* text) {
  switch (v.kind) {
    case TEXT: Store_String_Global(v.name, text); break;
    case EMPTY_TEXT: Store_String_Global(v.name, ""); break;
    case INTEGER: Store_Integer_Global(v.name, static_cast<int32_t>(atoi(text))); break;
    case FLOAT: Store_Float_Global(v.name, static_cast<float>(atof(text))); break;
  }
}

// Stores with the action-routine trace off, so the stores are not traced.
class trace_off {
 public:
  trace_off() : saved_(KX_trace_logic) { KX_trace_logic = 0; }
  ~trace_off() { KX_trace_logic = saved_; }

 private:
  int32_t saved_;
};

}  // namespace

int atn_event_kind(const char* text) {
  if (!text) return -1;
  for (int k = 0; k < ATN_KIND_COUNT; ++k)
    if (strcmp(text, atn_event_kinds[k]) == 0) return k;
  return -1;
}

int atn_store_event_params(int kind, const char* const* params, int count) {
  if (kind < 0 || kind >= ATN_KIND_COUNT) return -1;
  const kind_stores& row = kKindStores[kind];
  // An event with fewer texts than its kind has (a list transition's pseudo
  // event) stores the values it has and leaves the others as they are.
  for (const variable_store& v : row.stores) {
    if (!v.name) break;
    if (v.kind == EMPTY_TEXT || v.param <= count) store(v, v.param ? atn_or_empty(params[v.param - 1]) : "");
  }
  return row.window;
}

void atn_create_event_variables(bool with_event_time) {
  for (const variable_store& v : kPredefined)
    if (with_event_time || strcmp(v.name, "Event_Time") != 0) store(v, "");
}

void __atn_init_event_handler() {
  {
    trace_off quiet;
    atn_create_event_variables(true);
  }
  __atn_set_event_hook(__atn_event_hook);
  __atn_reset_clock();
}

void __atn_event_hook(atn_string_list* strings) {
  if (!strings) return;
  const int kind = atn_event_kind(strings->text);
  if (kind < 0) return;
  trace_off quiet;
  const char* params[8];
  int count = 0;
  for (const atn_string_list* s = strings->next; s && count < 8; s = s->next) params[count++] = s->text;
  const int window = atn_store_event_params(kind, params, count);
  if (window + 1 <= count && atn_set_root_crt)
    atn_set_root_crt(atn_or_empty(params[window - 1]), atn_or_empty(params[window]));
}

int (*atn_set_root_crt)(const char* window, const char* widget) = nullptr;
