// Event variables: predefined global variables that the event hook fills
// from an event before each transition action, so that the action can read
// the device, code, value or position of the event that triggered it.
#include <cstdlib>
#include <cstring>

#include "kernel/atn/atn_globals.h"
#include "kernel/atn/atn_internal.h"
#include "kernel/main/kernel_services.h"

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

enum value_kind : char { TEXT, INTEGER, FLOAT };

// The predefined event variables, in the order they are created.
enum variable : int8_t {
  NODEVX_VAL, NODEVY_VAL, KNOB_VAL, POTEN_VAL, LOCX_VAL, LOCY_VAL, FIELD_VAL, FIELD_TRM, SERIAL_VAL,
  CODE_VAL, DEVICE_LU, DEVICE_NAME, STATE_VAL, EVENT_TIME, SIM_ERROR, MOUSE_BUTN, MOUSEX_VAL, MOUSEY_VAL,
  TEXT_FIELD_KEYSYM, TEXT_FIELD_KEY, VARIABLE_COUNT
};
constexpr value_kind kKindOf[VARIABLE_COUNT] = {
    FLOAT, FLOAT, FLOAT,   FLOAT,   FLOAT,   FLOAT,   TEXT,    INTEGER, TEXT,    TEXT,
    TEXT,  TEXT,  INTEGER, INTEGER, INTEGER, INTEGER, INTEGER, INTEGER, INTEGER, INTEGER,
};
atn_global_ref variables[VARIABLE_COUNT] = {
    {"NodevX_Val", nullptr, 0}, {"NodevY_Val", nullptr, 0}, {"Knob_Val", nullptr, 0},
    {"Poten_Val", nullptr, 0},  {"LocX_Val", nullptr, 0},   {"LocY_Val", nullptr, 0},
    {"Field_Val", nullptr, 0},  {"Field_Trm", nullptr, 0},  {"Serial_Val", nullptr, 0},
    {"Code_Val", nullptr, 0},   {"Device_LU", nullptr, 0},  {"Device_Name", nullptr, 0},
    {"State_Val", nullptr, 0},  {"Event_Time", nullptr, 0}, {"Sim_Error", nullptr, 0},
    {"Mouse_Butn", nullptr, 0}, {"MouseX_Val", nullptr, 0}, {"MouseY_Val", nullptr, 0},
    {"Text_Field_KeySym", nullptr, 0}, {"Text_Field_Key", nullptr, 0},
};

struct variable_store {
  int8_t param;  // 1 for the first text after the kind; 0 stores the empty text
  variable target;
};

struct kind_stores {
  variable_store stores[4];
  int8_t count;
  int8_t window;  // the window name's parameter; the widget name follows it
};

// What the hook stores for each kind of atn_event_kinds, in that order.
constexpr kind_stores kButtonLike = {{{1, DEVICE_NAME}, {2, CODE_VAL}, {3, STATE_VAL}}, 3, 4};
constexpr kind_stores kDeviceCode = {{{1, DEVICE_NAME}, {2, CODE_VAL}}, 2, 3};
constexpr kind_stores kLocator = {{{1, DEVICE_NAME}, {2, LOCX_VAL}, {3, LOCY_VAL}}, 3, 4};
constexpr kind_stores kMouse = {{{0, DEVICE_NAME}, {2, MOUSE_BUTN}, {3, MOUSEX_VAL}, {4, MOUSEY_VAL}}, 4, 5};
constexpr kind_stores kLuName = {{{1, DEVICE_LU}, {2, DEVICE_NAME}}, 2, 3};

constexpr kind_stores kKindStores[ATN_KIND_COUNT] = {
    kButtonLike,                                                            // BUTTON
    kButtonLike,                                                            // SWITCH
    kButtonLike,                                                            // ROTOR
    {{{1, CODE_VAL}, {2, DEVICE_NAME}}, 2, 3},                              // EVENT
    kButtonLike,                                                            // MENU_HIGHLIGHT
    kButtonLike,                                                            // MENU_SELECT
    kDeviceCode,                                                            // NETWORK_NODE
    kDeviceCode,                                                            // NETWORK_LINK
    {{{1, DEVICE_NAME}, {2, KNOB_VAL}}, 2, 3},                              // KNOB
    {{{1, DEVICE_NAME}, {2, POTEN_VAL}}, 2, 3},                             // POTENTIOMETER
    kLocator,                                                               // LOCATOR_DOWN
    kLocator,                                                               // LOCATOR_DRAG
    kLocator,                                                               // LOCATOR_RELEASE
    {{{1, DEVICE_LU}, {2, DEVICE_NAME}, {4, FIELD_VAL}, {5, FIELD_TRM}}, 4, 6},  // FIELD
    {{{1, DEVICE_NAME}, {2, SERIAL_VAL}}, 2, 3},                            // SERIAL
    {{{0, DEVICE_NAME}, {2, NODEVX_VAL}, {3, NODEVY_VAL}}, 3, 4},           // NODEVICE
    kMouse,                                                                 // MOUSE_UP
    kMouse,                                                                 // MOUSE_DOWN
    kLuName,                                                                // SELECT
    {{{1, CODE_VAL}, {2, DEVICE_LU}}, 2, 3},                                // KEY
    kLuName,                                                                // TEXT_FIELD_FOCUS_OUT
    kLuName,                                                                // TEXT_FIELD_FOCUS_IN
    {{{1, DEVICE_LU}, {2, DEVICE_NAME}, {3, TEXT_FIELD_KEY}}, 3, 4},        // TEXT_FIELD_KEY
    kButtonLike,                                                            // AUDIO
    kButtonLike,                                                            // VIDEO
};

// atoi; the short decimal texts that events carry (states, codes, mouse
// positions) are converted here, without the library's general parse.
int32_t to_integer(const char* text) {
  const char* p = text;
  const bool negative = *p == '-';
  if (negative) ++p;
  int32_t value = 0;
  int digits = 0;
  for (; *p >= '0' && *p <= '9' && digits < 9; ++p, ++digits) value = value * 10 + (*p - '0');
  if (digits > 0 && *p == '\0') return negative ? -value : value;
  return static_cast<int32_t>(atoi(text));
}

// Numbers are converted as the standard text-to-integer and text-to-double
// conversions do: 0 for a text that is no number.
void store(variable v, const char* text) {
  switch (kKindOf[v]) {
    case TEXT: atn_store_text_ref(&variables[v], text); break;
    case INTEGER: atn_store_integer_ref(&variables[v], to_integer(text)); break;
    case FLOAT: atn_store_float_ref(&variables[v], static_cast<float>(atof(text))); break;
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
  for (int8_t i = 0; i < row.count; ++i) {
    const variable_store& v = row.stores[i];
    if (v.param <= count) store(v.target, v.param ? atn_or_empty(params[v.param - 1]) : "");
  }
  return row.window;
}

// Through the public stores, so that they are traced when the trace is on.
void atn_create_event_variables(bool with_event_time) {
  for (int v = 0; v < VARIABLE_COUNT; ++v) {
    if (!with_event_time && v == EVENT_TIME) continue;
    const char* name = variables[v].name;
    switch (kKindOf[v]) {
      case TEXT: Store_String_Global(name, ""); break;
      case INTEGER: Store_Integer_Global(name, 0); break;
      case FLOAT: Store_Float_Global(name, 0); break;
    }
  }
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
  if (window + 1 <= count && kx_display)
    kx_display->Set_Root_Crt(atn_or_empty(params[window - 1]), atn_or_empty(params[window]));
}
