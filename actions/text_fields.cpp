// Text Field routines: attributes by code, focus, text insertion and
// replacement, and the shared key tables.
#include "actions/text_fields.h"

#include <climits>
#include <cstring>

#include "actions/core/ar_wrapper.h"
#include "actions/core/dispatch.h"
#include "display/classes/text_field/text_field.h"
#include "display/frames/frame_colors.h"
#include "display/model/frame_instance.h"
#include "display/model/frame_template.h"
#include "display/frames/frames.h"
#include "display/model/attributes.h"
#include "display/update/redraw.h"
#include "graphics/port/font_front.h"
#include "support/util/mem.h"
#include "support/util/msg.h"

namespace {

// One pair of an attribute list: the code and what goes with it.
struct tf_attr {
  int32_t code;
  const char* text;  // colour and font names, the text
  int32_t value;  // the integer codes
  void* out;  // where TF_Get_Values writes
};
struct attr_list {
  int32_t count = 0;
  tf_attr items[KX_TF_MAX_ATTRS];
};

// The variadic list of the local call in progress: every member of a
// collection gets the whole of it, read once.
const attr_list* pending_set = nullptr;
const attr_list* pending_get = nullptr;
struct action_list {
  int32_t count = 0;
  uint8_t codes[KX_TF_MAX_ACTIONS];
};
const action_list* pending_actions = nullptr;

enum class value_kind { none, text, integer };

value_kind set_kind(int32_t code) {
  switch (code) {
    case KX_TF_ATTR_TEXT_COLOR:
    case KX_TF_ATTR_BACKGROUND_COLOR:
    case KX_TF_ATTR_FONT:
    case KX_TF_ATTR_TEXT_COLOR2:
    case KX_TF_ATTR_FOCUS_COLOR:
    case KX_TF_ATTR_BORDER_LIGHT:
    case KX_TF_ATTR_BORDER_DARK:
    case KX_TF_ATTR_BAR_TROUGH:
    case KX_TF_ATTR_BAR_LIGHT:
    case KX_TF_ATTR_BAR_DARK:
    case KX_TF_ATTR_TEXT:
      return value_kind::text;
    case 6:
    case KX_TF_ATTR_LENGTH:
      return value_kind::none;
    default:
      return code >= 1 && code <= KX_TF_ATTR_MULTI_LINE ? value_kind::integer : value_kind::none;
  }
}

// The codes TF_Get_Values writes through an address.
bool get_takes_address(int32_t code) {
  switch (code) {
    case KX_TF_ATTR_BACKGROUND:
    case KX_TF_ATTR_FOCUS_WIDTH:
    case KX_TF_ATTR_BORDER_WIDTH:
    case KX_TF_ATTR_SCROLL_BARS:
    case KX_TF_ATTR_MULTI_LINE:
      return true;
    default:
      return code >= KX_TF_ATTR_BAR_BEVEL && code <= KX_TF_ATTR_LENGTH;
  }
}

void too_many(const char* routine) {
  KX_PRINT_ERROR("Run warning : %s: more than %d attributes, the rest are ignored\n", routine,
                 static_cast<int>(KX_TF_MAX_ATTRS));
}

// A list that a 0 code ends, each code followed by what `read_value` takes
// for it; past the room for the codes the rest is left unread.
template <typename NextCode, typename ReadValue>
void read_list(attr_list& list, const char* routine, NextCode next_code, ReadValue read_value) {
  for (;;) {
    const int32_t code = next_code();
    if (code == 0) break;
    if (list.count == KX_TF_MAX_ATTRS) {
      too_many(routine);
      break;
    }
    tf_attr& a = list.items[list.count++];
    a = tf_attr{code, nullptr, 0, nullptr};
    read_value(a);
  }
}

// A local call works on the whole list its caller read; a peer's call, or
// one without a list, on the one entry its arguments carry, which `add`
// puts into `single` when it is one to keep.
template <typename List, typename Add>
const List* worked_on(const ar_call& c, const List* pending, List& single, Add add) {
  if (!c.from_peer && pending) return pending;
  add(single);
  return &single;
}

// A routine called may call another of the same kind: the list of the
// call outside it comes back after.
template <typename List>
void call_with_list(const List*& pending, const List& list, ar_id id, ar_value* a) {
  const List* saved = pending;
  pending = &list;
  KX_call_ar(id, a);
  pending = saved;
}

}  // namespace

void TF_Set_Values(const char* frame, const char* field, ...) {
  va_list ap;
  va_start(ap, field);
  KX_tf_set_values_va(frame, field, ap);
  va_end(ap);
}

void KX_tf_set_values_va(const char* frame, const char* field, va_list ap) {
  attr_list list;
  read_list(list, "TF_Set_Values", [&] { return va_arg(ap, int32_t); }, [&](tf_attr& a) {
    switch (set_kind(a.code)) {
      case value_kind::text:
        a.text = va_arg(ap, const char*);
        break;
      case value_kind::integer:
        a.value = va_arg(ap, int32_t);
        break;
      case value_kind::none:
        break;
    }
  });
  const tf_attr first = list.count > 0 ? list.items[0] : tf_attr{};
  ar_value a[] = {{.text = frame}, {.text = field}, {.i = first.code}, {.text = first.text}, {.i = first.value}};
  call_with_list(pending_set, list, AR_TF_Set_Values, a);
}

void TF_Get_Values(const char* frame, const char* field, ...) {
  attr_list list;
  va_list ap;
  va_start(ap, field);
  read_list(list, "TF_Get_Values", [&] { return va_arg(ap, int32_t); }, [&](tf_attr& a) {
    if (get_takes_address(a.code)) a.out = va_arg(ap, void*);
  });
  va_end(ap);
  const tf_attr first = list.count > 0 ? list.items[0] : tf_attr{};
  // The row's one output stands for the list's first; the list itself is
  // what the body reads, null addresses skipped.
  int32_t unused = 0;
  ar_value a[] = {{.text = frame}, {.text = field}, {.i = first.code}, {.out = first.out ? first.out : &unused}};
  call_with_list(pending_get, list, AR_TF_Get_Values, a);
}

const char* TF_Get_String_Value(const char* frame, const char* field, int32_t code) {
  const char* text = AR_CALL(TF_Get_String_Value, frame, field, code);
  return text ? text : "";
}

void TF_Set_Focus(const char* frame, const char* field, uint8_t on) { return AR_CALL(TF_Set_Focus, frame, field, on); }

void TF_Insert_Text(const char* frame, const char* field, int32_t position, const char* text) {
  return AR_CALL(TF_Insert_Text, frame, field, position, text);
}

void TF_Replace_Text(const char* frame, const char* field, int32_t first, int32_t last, const char* text) {
  return AR_CALL(TF_Replace_Text, frame, field, first, last, text);
}

void TF_Set_Display_Mask(uint32_t first, uint32_t count, uint8_t flag) {
  return AR_CALL(TF_Set_Display_Mask, first, count, flag);
}

void TF_Set_Generate_Event_Mask(uint32_t first, uint32_t count, uint8_t flag) {
  return AR_CALL(TF_Set_Generate_Event_Mask, first, count, flag);
}

void TF_Set_Key_Bindings(uint32_t first, uint32_t count, ...) {
  action_list list;
  va_list ap;
  va_start(ap, count);
  while (list.count < KX_TF_MAX_ACTIONS) {
    const int32_t code = va_arg(ap, int32_t);
    if (code == 0) break;
    list.codes[list.count++] = static_cast<uint8_t>(code);
  }
  va_end(ap);
  ar_value a[] = {
      {.i = static_cast<int32_t>(first)}, {.i = static_cast<int32_t>(count)}, {.i = list.count ? list.codes[0] : 0}};
  call_with_list(pending_actions, list, AR_TF_Set_Key_Bindings, a);
}

intptr_t ar_tf_set_values(ar_call& c) {
  if (!KX_tf_has_record(c.object)) return 0;
  attr_list single;
  const attr_list* list = worked_on(c, pending_set, single, [&](attr_list& l) {
    const int32_t code = c.args[2].i;
    if (code != 0) l.items[l.count++] = tf_attr{code, c.args[3].text, c.args[4].i, nullptr};
  });
  for (int32_t i = 0; i < list->count; ++i) {
    const tf_attr& a = list->items[i];
    KX_tf_set_attribute(c.object, a.code, a.text, a.value);
  }
  KX_tf_redraw(c.object);
  return 0;
}

intptr_t ar_tf_get_values(ar_call& c) {
  if (!KX_tf_has_record(c.object)) return 0;
  attr_list single;
  const attr_list* list = worked_on(c, pending_get, single, [&](attr_list& l) {
    // Peers read the text through TF_Get_String_Value: their one word has
    // no room for it.
    const int32_t code = c.args[2].i;
    if (get_takes_address(code) && code != KX_TF_ATTR_TEXT) {
      l.items[l.count++] = tf_attr{code, nullptr, 0, c.args[3].out};
    }
  });
  for (int32_t i = 0; i < list->count; ++i) {
    const tf_attr& a = list->items[i];
    if (a.out && (a.code == KX_TF_ATTR_TEXT || get_takes_address(a.code))) KX_tf_get_attribute(c.object, a.code, a.out);
  }
  return 0;
}

intptr_t ar_tf_get_string_value(ar_call& c) {
  const char* text = KX_tf_has_record(c.object) && c.args[2].i == KX_TF_ATTR_TEXT ? KX_tf_text(c.object) : nullptr;
  return ar_text(text ? text : "");
}

// The flag, the third argument, prints as "TRUE" or "FALSE".
const char* ar_tf_flag_word(int index, const ar_value* args, char*) {
  if (index != 2) return nullptr;
  return args[2].i ? "TRUE" : "FALSE";
}

intptr_t ar_tf_set_focus(ar_call& c) {
  gobject* o = c.object;
  if (!KX_tf_takes_input(o)) return 0;
  if (c.args[2].i) {
    KX_tf_focus_in(o);
  } else {
    KX_tf_focus_out(o);
  }
  KX_tf_redraw(o);
  return 0;
}

intptr_t ar_tf_insert_text(ar_call& c) {
  KX_tf_insert_text(c.object, c.args[2].i, c.args[3].text);
  return 0;
}

intptr_t ar_tf_replace_text(ar_call& c) {
  KX_tf_replace_text(c.object, c.args[2].i, c.args[3].i, c.args[4].text);
  return 0;
}

intptr_t ar_tf_set_key_masks(ar_call& c) {
  KX_tf_set_key_masks(static_cast<uint32_t>(c.args[0].i), static_cast<uint32_t>(c.args[1].i),
                      static_cast<uint8_t>(c.args[2].i != 0), c.row->id == AR_TF_Set_Display_Mask ? 1 : 0);
  return 0;
}

intptr_t ar_tf_set_key_bindings(ar_call& c) {
  action_list single;
  const action_list* list = worked_on(c, pending_actions, single, [&](action_list& l) {
    const auto code = static_cast<uint8_t>(c.args[2].i);
    if (code != 0) l.codes[l.count++] = code;
  });
  const auto count = static_cast<uint32_t>(c.args[1].i);
  KX_tf_bind_keys(static_cast<uint32_t>(c.args[0].i), count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(count),
                  list->codes, list->count);
  return 0;
}
