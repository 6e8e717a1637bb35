// One constant record per object class: the only way the core reaches what
// a class does. An empty slot means the default; a record names the slots
// it fills (designated initialisers), and must name its code, its name, its
// flag word and its plug count. The first thirteen words
// are the common layout of a class record; the slots after them hold what
// the core would otherwise decide by class code.
#pragma once

#include <cstddef>
#include <cstdint>

#include "display/model/gnode.h"
#include "kernel/main/class_code.h"

struct dialog_member;
struct input_area;
struct input_record;
struct Pixel_Rect;

// Which pointer events make an object of a class an active record (grab)
// and which reach its user-input slot as notify, active and end (bit values
// of the pointer events). A class whose row is not defined takes no pointer
// input.
struct class_behaviour {
  uint16_t grab = 0, notify = 0, active = 0, end = 0;
  int32_t defined = 0;
};

// What the core asks of a class beyond its operation slots.
enum : uint32_t {
  // Holds a table of the names below it (frames, References, CRTs): lookups
  // search it.
  KX_CLASS_HOLDS_NAMES = 1u << 0,
  // Draws on its frame's layer 1 of its own, whatever its children use.
  KX_CLASS_DRAWS_ON_LAYER = 1u << 1,
  // Its moving part draws on its frame's layer 1.
  KX_CLASS_MOVING_ON_LAYER = 1u << 2,
  // A held drag that leaves the object's clip rectangle goes on, clamped to
  // the rectangle's edge.
  KX_CLASS_CLAMPS_DRAG = 1u << 3,
  // Help mode can pick it although it takes no pointer input.
  KX_CLASS_HELP_PICKS = 1u << 4,
  // A member of the keyboard dialog that keeps the keyboard focus: always
  // ordered, never highlighted by node, told when it gains or loses focus.
  KX_CLASS_TAKES_FOCUS = 1u << 5,
  // A frame: its own objects' name table, layers, active list and transform
  // root; it lies on a CRT or inside a Reference, never among objects.
  KX_CLASS_IS_FRAME = 1u << 6,
  // A screen (its object is a crt_record): frames are placed on it, and it
  // keeps their keyboard edit, dialog, layers and background.
  KX_CLASS_IS_CRT = 1u << 7,
  // Shows one frame inside the frame it lies in: that frame registers in it
  // and belongs, for input, erasing and channels, to the frame around it.
  KX_CLASS_EMBEDS_FRAME = 1u << 8,
  // Target frames may be loaded into it, and its Object Receive plug sets
  // their intensity.
  KX_CLASS_TAKES_TARGETS = 1u << 9,
  // Its plugs are the data of an outside driver: its channels go through
  // shared memory even without the communication options, every read of
  // them counts as new, and the driver is run after its system plugs.
  KX_CLASS_DRIVER_PLUGS = 1u << 10,
};

// What Drive_Menu reads of a Menu.
struct menu_drive_view {
  int32_t item_count;
  const char* const* item_codes;  // item 1 first: the code its events carry
  uint8_t highlight_events;  // highlighting generates events
  uint8_t select_unhighlights;  // selecting removes the highlight
  int32_t current_item;  // 1..item_count
};

// The plug directions of a class with one plug.
inline constexpr int32_t KX_ONE_RECEIVE_PLUG[1] = {1};
inline constexpr int32_t KX_ONE_SEND_PLUG[1] = {0};

struct class_record {
  ::class_code class_code;
  const char* class_name;
  int32_t own_viewport;  // descriptive only
  int32_t plug_count;
  const int32_t* plug_directions = nullptr;  // per plug: 1 receive, 0 send
  // Pointer input: the class's active record, what the event means to it,
  // and the position in the object's coordinates with the input part hit.
  void (*user_input)(input_record* record, int notify, int active, int end, float x, float y,
                     int part) = nullptr;
  void (*receive_plugs)(gobject* object) = nullptr;
  void (*draw)(gnode* object) = nullptr;
  void (*draw_moving)(gnode* node) = nullptr;
  gnode* (*get_state_node)(gobject* object, int n, int* shown) = nullptr;
  gnode* (*get_moving_node)(gobject* object) = nullptr;
  void (*draw_state)(gnode* node) = nullptr;
  void (*send_initial_plugs)(gobject* object) = nullptr;

  uint32_t flags = 0;
  class_behaviour pointer_input = {};
  // The class's own mutable cell, defined beside its record, for what
  // Define_Class_Input_Behaviour made of its pointer input: once defined it
  // stands over pointer_input. Null for a class that takes no pointer input.
  class_behaviour* input_redefined = nullptr;
  // The class's code in Define_Class_Input_Behaviour (a P_ code); -1: it has
  // none.
  int32_t input_code = -1;
  // What a message calls the class when an object found is not of it; null:
  // no message names it.
  const char* message_name = nullptr;
  // Another class a lookup may take an object of this class for: it has
  // all that class's records and operations.
  ::class_code found_as = KX_CLASS_NONE;
  // One read of a hardware input device bound to the object: the driver's
  // three values, which the class maps onto its own range.
  void (*device_value)(gobject* object, float v1, float v2, float v3) = nullptr;
  // Where an object of a dialog class keeps its dialog membership.
  dialog_member* (*dialog_member_of)(gobject* object) = nullptr;
  // For a class that draws inside a viewport of its own: the viewport that
  // clips a node below the object, reached through child; null: none.
  const Pixel_Rect* (*clip_viewport)(gobject* object, const gnode* child) = nullptr;
  // The value that picks the object's help row; without it, -1.
  int32_t (*help_value)(gobject* object) = nullptr;
  // A class that keeps its sensitive area in its own record (one area, never
  // a list) rather than in its description, and whether the area moves with
  // the object's moving part.
  const input_area* (*pointer_area)(gobject* object) = nullptr;
  bool (*pointer_area_moves)(gobject* object) = nullptr;
  // Keyboard focus gained (1) or lost (0) by a KX_CLASS_TAKES_FOCUS class.
  void (*focus_changed)(gobject* object, int gained) = nullptr;
  // A class edited through its CRT's field edit record that takes the keys
  // itself (all but Page Up and Page Down) while it is being edited.
  void (*edited_key)(gobject* object, int32_t key) = nullptr;
  // A class that keeps its transforms itself: told of each queued change
  // (first: the first of the queue), and asked to apply them; its origin
  // is then the object's own (0, 0).
  void (*transform_queued)(gobject* object, uint32_t code, bool first) = nullptr;
  void (*apply_transforms)(gobject* object) = nullptr;
  // The action routines' drives of the classes whose value does not come
  // through one of the other slots: a Rotor's position, a Barchart's value.
  void (*drive_position)(gobject* object, int32_t position) = nullptr;
  void (*drive_value)(gobject* object, float value) = nullptr;
  // A Menu: what its drive reads (false: no description), and its current
  // item set with the highlight on (1) or off (0).
  bool (*menu_view)(gobject* object, menu_drive_view* view) = nullptr;
  void (*menu_set_state)(gobject* object, int32_t item, int32_t highlight) = nullptr;
  // Told of each connection of one of its plugs, before it is made.
  void (*plug_connected)(gobject* object, int32_t plug) = nullptr;
};

// The class code of an object node, KX_CLASS_NONE for any other node.
inline class_code KX_class_code(const gnode* node) {
  return KX_is_object(node) ? static_cast<const gobject*>(node)->cls->class_code : KX_CLASS_NONE;
}
// Whether a node is an object of a class with all of the flags given.
inline bool KX_class_has(const gnode* node, uint32_t flags) {
  return KX_is_object(node) && (static_cast<const gobject*>(node)->cls->flags & flags) == flags;
}
inline bool KX_is_frame(const gnode* node) { return KX_class_has(node, KX_CLASS_IS_FRAME); }
inline bool KX_is_crt(const gnode* node) { return KX_class_has(node, KX_CLASS_IS_CRT); }
// Whether a lookup that asks for a class may give an object of cls.
inline bool KX_class_answers_for(const class_record* cls, ::class_code wanted) {
  return wanted == KX_CLASS_ANY || cls->class_code == wanted || (wanted != KX_CLASS_NONE && cls->found_as == wanted);
}

// The one list of the classes, one record per class code in code order;
// the classes' layer (display/classes/class_table.cpp) provides it.
extern const class_record* const KX_class_table[];
extern const size_t KX_class_count;

// The class of a code; null when no class has it.
const class_record* KX_find_class(class_code code);
