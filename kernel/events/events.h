// Event generation and action execution: the runtime's side of the ATN
// engine. The object classes, the input layer and the channels turn input
// into ATN events here; the main pass runs the engine through
// KX_execute_actions while KX_atn_pending is set.
#pragma once

#include <cstdint>

// ATN work flag: set by every generator that posted an event and by Get_Atn;
// starts set so that the first pass runs the deferred initial starts.
extern int32_t KX_atn_pending;

void KX_init_load_atns();
void KX_execute_actions();

// Installs the event service the runtime body and the input layer call
// (kernel/main/kernel_services.h).
void events_install();

// The root window and widget names end every event; the window name
// prefixes every trace line ("%s:").
void KX_set_root_window_names(const char* window, const char* widget);
void KX_print_trace_prefix();
void KX_set_event_state_value(int32_t value);

void Generate_Event(const char* device, const char* name);
void Generate_Button(const char* device, const char* code);
void Generate_Switch(const char* device, const char* code);
void Generate_Potentiometer(const char* device, float value);
void Generate_Knob(const char* device, float value);
void Generate_Rotor(const char* device, const char* code);
void Generate_Menu_Highlight(const char* menu, const char* item);
void Generate_Menu_Select(const char* menu, const char* item);
void Generate_Locator_Down(const char* device, float x, float y);
void Generate_Locator_Drag(const char* device, float x, float y);
void Generate_Locator_Release(const char* device, float x, float y);
void Generate_Select(const char* device_lu, const char* object);
void Generate_Text_Field_Focus_Out(const char* device_lu, const char* field);
void Generate_Text_Field_Focus_In(const char* device_lu, const char* field);
void Generate_Text_Field_Key(const char* device_lu, const char* field, int key);
void Generate_Key(const char* device_lu, const char* key);
void Generate_Field(char valid, const char* device_lu, const char* field, const char* value, long terminator);
void Generate_Serial(const char* device, const char* value);
void Generate_No_Device(const char* name, float x, float y);
void Generate_Mouse_Up(long button, long x, long y);
void Generate_Mouse_Down(long button, long x, long y);
void Generate_Audio(const char* object, const char* code);
void Generate_Video(const char* object, const char* code);
void KX_generate_event(const char* name);
void KX_generate_field_noterm(char valid, const char* device_lu, const char* field, const char* value);

// An application may bring compiled event handlers instead of ATN units.
// lists[0] is the start list, lists[1..24] the handlers per event kind (1
// EVENT, 2 the default list, 3 BUTTON, ... 24 VIDEO); each is a null-ended
// array of functions; counters[k - 1] bounds the nesting of lists[k].
using atn_handler = void (*)();
struct atn_program_record {
  const atn_handler* lists[25];
  uint8_t counters[24];
};
extern atn_program_record* KX_atn_program;

void KX_store_event_variables(int32_t event_number, ...);
void KX_event_counter_down(uint8_t* counter);
void KX_event_counter_up(uint8_t* counter);
void KX_reset_event_counters();
int32_t KX_set_event_nesting_limit(int32_t limit);
void KX_register_event_variables();

// Tests only: back to the state at process start.
void KX_events_reset_for_tests();
