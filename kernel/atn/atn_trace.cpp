// The engine trace: every transition that runs, with the event it matched,
// printed when the option trace_logic_full is given.
#include <climits>

#include "kernel/atn/atn_internal.h"

int32_t atn_trace_switch = 1;

namespace {

// How many parameters the trace shows for each kind of atn_event_kinds.
constexpr int8_t kTracedParams[ATN_KIND_COUNT] = {
    2, 2, 2, 1, 2, 2, 0, 0,  // BUTTON SWITCH ROTOR EVENT MENU_HIGHLIGHT MENU_SELECT NETWORK_NODE NETWORK_LINK
    2, 2, 3, 3, 3, 4, 2, 3,  // KNOB POTENTIOMETER LOCATOR_DOWN LOCATOR_DRAG LOCATOR_RELEASE FIELD SERIAL NODEVICE
    4, 4, 2, 2, 2, 2, 3, 2,  // MOUSE_UP MOUSE_DOWN SELECT KEY TEXT_FIELD_FOCUS_OUT TEXT_FIELD_FOCUS_IN TEXT_FIELD_KEY AUDIO
    2,                       // VIDEO
};

bool full_trace() { return KX_trace_logic_full && msg_trace_hook; }

void trace_item(const char* text) { KX_MSG_TRACE(78, 13, "%s ", atn_or_empty(text)); }

void trace_next_state(const atn_context* context) {
  const atn_descriptor* atn = context->instance->atn;
  switch (const int32_t code = context->transition->next_state) {
    case ATN_NEXT_STATE:
    case ATN_COMPUTED_STATE: KX_MSG_TRACE(78, 7, " \"NEXT_STATE\"\n"); break;
    case ATN_SAME_STATE: KX_MSG_TRACE(78, 8, " \"SAME_STATE\"\n"); break;
    case ATN_PREVIOUS_STATE: KX_MSG_TRACE(78, 9, " \"PREVIOUS_STATE\"\n"); break;
    case ATN_RETURN: KX_MSG_TRACE(78, 10, " \"RETURN\"\n"); break;
    case ATN_EXIT: KX_MSG_TRACE(78, 11, " \"EXIT\"\n"); break;
    case ATN_NO_CHANGE: KX_MSG_TRACE(78, 12, "%s\n", atn_state_name(atn, context->state)); break;
    default: KX_MSG_TRACE(78, 12, "%s\n", atn_state_name(atn, code)); break;
  }
}

}  // namespace

void __atn_suppress_trace(int flag) { atn_trace_switch = flag == 0 ? 1 : 0; }

void __atn_trace_event(const atn_string_list* strings) {
  if (!full_trace() || !strings) return;
  const int kind = atn_event_kind(strings->text);
  // A kind the trace does not know shows all its texts.
  int left = kind < 0 ? INT_MAX : kTracedParams[kind];
  trace_item(strings->text);
  for (const atn_string_list* s = strings->next; s && left > 0; s = s->next, --left) trace_item(s->text);
}

void __atn_trace_transition(const atn_context* context) {
  if (!full_trace()) return;
  const atn_descriptor* atn = context->instance->atn;
  KX_MSG_TRACE(78, 1, "\n");
  KX_print_trace_prefix();
  KX_MSG_TRACE(78, 2, " ATN TRACE ==> UNIT : %s\n", atn->unit ? atn_or_empty(atn->unit->name) : "");
  KX_print_trace_prefix();
  KX_MSG_TRACE(78, 3, "               ATN : %s\n", atn->name);
  KX_print_trace_prefix();
  KX_MSG_TRACE(78, 4, "               STATE : %s\n", atn_state_name(atn, context->state));
  if (context->event) {
    KX_print_trace_prefix();
    KX_MSG_TRACE(78, 5, "               EVENT MATCHED : ");
    __atn_trace_event(context->event->strings);
    KX_MSG_TRACE(78, 1, "\n");
  }
  if (context->transition) {
    KX_print_trace_prefix();
    KX_MSG_TRACE(78, 6, "               NEXT STATE :");
    trace_next_state(context);
    KX_print_trace_prefix();
    if (context->transition->consume) {
      KX_MSG_TRACE(78, 14, "               EVENT CONSUMED\n");
    } else {
      KX_MSG_TRACE(78, 15, "               EVENT NOT CONSUMED\n\n");
    }
  }
}
