// Dialog order and highlight: fields, Graphical Objects and Text Fields of a
// CRT form a keyboard dialog, a chain ordered by rank through which the
// arrow and page keys move a highlight and from which Select or End
// generates the SELECT event; objects can also be selected by alias.
#pragma once

#include <cstdint>

struct gobject;
struct gnode;
struct crt_record;
struct frame_instance;
struct dialog_record;

// What a dialog object (field, Graphical Object, Text Field) keeps of the
// dialog; each such class embeds one and tells where (its class record).
struct dialog_member {
  const dialog_record* record;
  gobject* previous;  // in the CRT's dialog chain
  gobject* next;
  gobject* next_in_frame;  // the frame's ordered or unordered list
  gnode* highlight_node;
  int32_t rank;  // a lower rank comes first
  const char* const* aliases;  // ended by an empty text; null: none
  uint8_t highlighted;
};

// Dialog keys (keysyms).
enum : uint32_t {
  KX_KEY_UP = 0xFF52,
  KX_KEY_DOWN = 0xFF54,
  KX_KEY_PRIOR = 0xFF55,
  KX_KEY_NEXT = 0xFF56,
  KX_KEY_END = 0xFF57,
  KX_KEY_SELECT = 0xFF60,
};

dialog_member* KX_dialog_member(gobject* object);

void KX_dialog_init(gobject* object);
void KX_dialog_register(gobject* object);
void KX_dialog_remove_frame(frame_instance* frame);
void KX_set_object_hilite(gobject* object, int on);
void KX_dialog_key(crt_record* crt, uint32_t key);
gobject* KX_find_dialog_alias(crt_record* crt, const char* name);
void KX_select_object_by_alias(crt_record* crt, const char* name);
